#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Starts a private PulseAudio
# with a null sink and an Xvfb display for the tests that need them, and stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR="${ZV_BUILD_DIR:-build}"

WORK=$(mktemp -d /tmp/zvuchar-test.XXXXXX)
PA_PID=""
XVFB_PID=""
cleanup() {
  [ -n "$PA_PID" ] && kill "$PA_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# Private sound server: its own runtime directory, so a user's server is neither
# needed nor disturbed.
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_RUNTIME_DIR" "$WORK/pulse-home"
chmod 700 "$XDG_RUNTIME_DIR"
export HOME_FOR_PULSE="$WORK/pulse-home"
HOME="$HOME_FOR_PULSE" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --use-pid-file=no --log-target=file:"$WORK/pulse.log" \
  --load="module-null-sink sink_name=zvnull" \
  --load="module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse-native auth-anonymous=1" \
  >/dev/null 2>&1 &
PA_PID=$!
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse-native"
for _ in $(seq 50); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl info >/dev/null 2>&1 || { echo "test: PulseAudio did not start"; cat "$WORK/pulse.log" || true; exit 1; }
pactl set-default-sink zvnull >/dev/null

# An X server for tests that need a real one (the tray, screenshots).
Xvfb :87 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
export ZV_TEST_DISPLAY=":87"

cd "$BUILD_DIR"
ctest --output-on-failure -j"${ZV_TEST_JOBS:-4}" "$@"
