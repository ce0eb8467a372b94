#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Starts a private PulseAudio
# with a null sink for the tests that make sound, and stops it. Tests that need a real
# X server start their own (Xvfb -displayfd), so none is shared.
#   bash scripts/test.sh [ctest arguments, e.g. -R speech_]
# The build script's variables apply (ZV_JOBS, ZV_SANITIZE, ZV_WERROR); with
# ZV_SANITIZE the tests run from the sanitizer build's own folder and any report fails
# the test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
source scripts/build-dir.sh

# A sanitizer report ends the test with a failure and a stack trace.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_stack_use_after_return=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# die_after_fork=0: the tests start helper programs (fork, then exec).
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$PWD/scripts/tsan.supp}"

WORK=$(mktemp -d /tmp/zvuchar-test.XXXXXX)
PA_PID=""
cleanup() {
  [ -n "$PA_PID" ] && kill "$PA_PID" 2>/dev/null || true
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

cd "$BUILD_DIR"
ctest --output-on-failure -j"${ZV_TEST_JOBS:-4}" "$@"
