#!/usr/bin/env bash
# Installs the Debian packages the program, its build and its tests need; only those
# that are missing. Safe to run any number of times.
set -euo pipefail

PACKAGES=(
  # build
  cmake g++ make pkg-config
  # toolkit
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev qt6-l10n-tools libqt6svg6 qt6-qpa-plugins
  # speech and encoders
  libespeak-ng-dev espeak-ng-data libsndfile1-dev libmp3lame-dev
  libavformat-dev libavcodec-dev libavutil-dev libsoxr-dev
  # books and tags
  libzip-dev libtag1-dev
  # the window manager's close request on X11
  libxcb1-dev
  # Qt's own dialogs in Russian
  qt6-translations-l10n
  # document conversion
  libreoffice-writer-nogui
  # fonts for the interface
  fonts-liberation fonts-dejavu-core
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  pulseaudio pulseaudio-utils xvfb xauth x11-utils imagemagick xdotool
  ffmpeg sox libsox-fmt-all espeak-ng lame time python3-dbusmock dbus-daemon trayer openbox zip unzip
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
