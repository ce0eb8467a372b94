#!/usr/bin/env bash
# Installs the Debian packages the program, its build and its tests need; only those
# that are missing. Safe to run any number of times.
set -euo pipefail

PACKAGES=(
  # build (CI builds with clang too)
  cmake g++ make pkg-config clang-14
  # toolkit
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev qt6-l10n-tools libqt6svg6 qt6-qpa-plugins
  # speech and encoders (RHVoice from Debian's non-free component)
  libespeak-ng-dev espeak-ng-data librhvoice-dev rhvoice-russian libsndfile1-dev libmp3lame-dev
  libavformat-dev libavcodec-dev libavutil-dev libsoxr-dev
  # one loudness for every voice (EBU R128)
  libebur128-dev
  # books and tags
  libzip-dev libtag1-dev
  # the window manager's close request on X11
  libxcb1-dev
  # Qt's own dialogs in Russian
  qt6-translations-l10n
  # document conversion
  libreoffice-writer-nogui
  # packaging: the icons from the SVG, the Debian package's dependencies, the metainfo's check
  librsvg2-bin dpkg-dev appstream desktop-file-utils
  # fonts for the interface
  fonts-liberation fonts-dejavu-core
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  pulseaudio pulseaudio-utils xvfb xauth x11-utils imagemagick xdotool
  ffmpeg sox libsox-fmt-all espeak-ng rhvoice lame time python3-dbusmock dbus-daemon trayer openbox zip unzip
  # the read-along books, checked as EPUB readers' publishers check them
  epubcheck
  # the accessibility bus, read as a screen reader reads it
  at-spi2-core
  # the package's copyright file, read as Debian reads it
  python3-debian
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
NEED_UPDATE=0

# Debian's non-free component, for the RHVoice packages: a sources file of our own that
# repeats the machine's own Debian archive entries (their URIs, suites and key) with the
# component non-free. Nothing is written when such an entry already lists non-free.
nonfree_sources() {
  local out=/etc/apt/sources.list.d/zvuchar-non-free.sources
  local entries
  # deb822 files: one stanza per blank-line-separated block.
  entries=$(for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$f" != "$out" ] && cat "$f" && echo
    done | awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris ~ /debian/ && uris !~ /security/ && comps ~ /(^| )main( |$)/)
          printf "%s|%s|%s|%s\n", uris, suites, key, comps
        types = uris = suites = key = comps = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]*#/ { next }
      /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
      /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
      /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
      /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0 }
      /^Signed-By:/ { sub(/^Signed-By:[ \t]*/, ""); key = $0 }
      END { flush() }')
  # The one-line format: "deb [options] URI suite components...".
  local lines
  lines=$({ cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } | awk '
      $1 == "deb" {
        i = 2; key = ""
        if ($2 ~ /^\[/) {
          for (; i <= NF; i++) {
            if ($i ~ /^\[?signed-by=/) { key = $i; sub(/^\[?signed-by=/, "", key); sub(/\]$/, "", key) }
            if ($i ~ /\]$/) { i++; break }
          }
        }
        uri = $i; suite = $(i + 1); comps = ""
        for (j = i + 2; j <= NF; j++) comps = comps " " $j
        if (uri ~ /debian/ && uri !~ /security/ && comps ~ / main( |$)/)
          printf "%s|%s|%s|%s\n", uri, suite, key, comps
      }')
  local all
  all=$(printf '%s\n%s\n' "$entries" "$lines" | grep -v '^$' || true)
  if [ -z "$all" ]; then
    echo "setup: no Debian archive entry found in the system's sources; RHVoice is left out"
    return 1
  fi
  if echo "$all" | awk -F'|' '$4 ~ /(^| )non-free( |$)/ { found = 1 } END { exit !found }'; then
    return 0
  fi
  local text=""
  while IFS='|' read -r uris suites key comps; do
    text+="Types: deb"$'\n'"URIs: $uris"$'\n'"Suites: $suites"$'\n'"Components: non-free"$'\n'
    [ -n "$key" ] && text+="Signed-By: $key"$'\n'
    text+=$'\n'
  done <<<"$all"
  if [ ! -f "$out" ] || [ "$(cat "$out")" != "$(printf '%s' "$text")" ]; then
    printf '%s' "$text" | $SUDO tee "$out.tmp" >/dev/null && $SUDO mv "$out.tmp" "$out"
    NEED_UPDATE=1
  fi
}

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

# Without the non-free component the RHVoice packages cannot be installed: the program
# then speaks with espeak-ng alone.
if ! nonfree_sources; then
  rh=(librhvoice-dev rhvoice-russian rhvoice)
  kept=()
  for p in "${missing[@]}"; do
    case " ${rh[*]} " in *" $p "*) ;; *) kept+=("$p") ;; esac
  done
  missing=("${kept[@]}")
  [ ${#missing[@]} -eq 0 ] && exit 0
fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
