#!/usr/bin/env bash
# The Debian package from `cpack -G DEB`, unpacked into a throw-away root and run there
# with nothing of the build tree: its dependencies, its files, `zvuchar --version` and a
# short recording in fragments (the worker found in ../libexec/zvuchar from the program).
#   package_test.sh BUILD_DIR SANITIZE VERSION
set -euo pipefail
build=$1 sanitize=$2 version=$3
if [ -n "$sanitize" ]; then
  # A sanitized program needs the sanitizer's run-time beside it and is no product.
  echo "skipped: a package of a sanitizer build ($sanitize) is no package anyone installs"
  exit 77
fi
work=$(mktemp -d /tmp/zvuchar-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
suggests=$(dpkg-deb -f "$deb" Suggests)
for lib in libespeak-ng1 libqt6widgets6 libmp3lame0 libsndfile1 libavcodec; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q librhvoice5 <<<"$suggests" || fail "Suggests lacks RHVoice: $suggests"
grep -qi rhvoice <<<"$depends" && fail "RHVoice must not be a dependency: $depends"

root=$work/root
dpkg-deb -x "$deb" "$root"
[ -x "$root/usr/libexec/zvuchar/zvuchar-synth" ] || fail "no worker in libexec/zvuchar"
[ -e "$root/usr/bin/zvuchar-synth" ] && fail "the worker is in bin/"
file "$root/usr/bin/zvuchar" | grep -q ", stripped" || fail "the program is not stripped"
for f in usr/share/doc/zvuchar/LICENSE usr/share/doc/zvuchar/copyright usr/share/man/man1/zvuchar.1.gz \
         usr/share/applications/zvuchar.desktop usr/share/icons/hicolor/scalable/apps/zvuchar.svg; do
  [ -s "$root/$f" ] || fail "missing $f"
done
grep -q "GNU GENERAL PUBLIC LICENSE" "$root/usr/share/doc/zvuchar/LICENSE" || fail "LICENSE is not the GPL"
# The manual page as Debian has them: compressed at the most (-9), with no name or time
# in the gzip header (-n), and only that.
man=$root/usr/share/man/man1/zvuchar.1.gz
[ -e "$root/usr/share/man/man1/zvuchar.1" ] && fail "the manual page is installed uncompressed"
gzip -t "$man" || fail "the manual page is no gzip file"
header=$(od -An -tx1 -N10 "$man" | tr -d ' \n')
[ "${header:0:6}" = 1f8b08 ] || fail "the manual page is no deflated gzip file: $header"
(( (16#${header:6:2} & 16#08) == 0 )) || fail "the manual page's gzip header holds a file name"
[ "${header:8:8}" = 00000000 ] || fail "the manual page's gzip header holds a time: $header"
[ "${header:16:2}" = 02 ] || fail "the manual page is not compressed at the most (-9): $header"
zcat "$man" | grep -q '^\.TH ZVUCHAR 1' || fail "the manual page does not begin as one"
# The copyright file in Debian's machine-readable format, read by Debian's own parser,
# which refuses one that is not.
/usr/bin/python3 - "$root/usr/share/doc/zvuchar/copyright" <<'PY' || fail "the copyright file is not machine-readable"
import sys
from debian.copyright import Copyright
with open(sys.argv[1], encoding="utf-8") as f:
    c = Copyright(f, strict=True)
assert c.header.format, "no Format field"
files = list(c.all_files_paragraphs())
assert files and files[0].files == ("*",), files
assert files[0].license.synopsis == "GPL-3+", files[0].license
licence = c.all_license_paragraphs()
text = next(p.license.text for p in licence if p.license.synopsis == "GPL-3+")
assert "GNU General Public License" in text and "/usr/share/common-licenses/GPL-3" in text
PY
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/zvuchar.png
  file "$png" | grep -q "PNG image data, $size x $size" || fail "bad icon $png: $(file "$png")"
done
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null ||
  fail "the installed metainfo does not validate"

# What the package put there; the program, run as the tests run it (as root, often), adds
# nothing to it.
(cd "$root" && find . | sort) >"$work/installed"

# Nothing of the build tree, no display.
run() { env -i HOME="$work/home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$root/usr/bin/zvuchar" "$@"; }
mkdir -p "$work/home" "$work/book"
out=$(run --version) || fail "--version failed"
head -n1 <<<"$out" | grep -qx "zvuchar $version" || fail "--version said: $out"
grep -q "^espeak-ng " <<<"$out" || fail "--version names no espeak-ng: $out"
for i in $(seq 30); do
  echo "Над рекой стоял туман, и лодки медленно шли к берегу. Дети слушали молча."
done >"$work/book/Книга.txt"
run --record "$work/book/Книга.txt" --voice "Русский" --format WAV --quality 0 \
  --fragment 600 --jobs 1 --progress=json >"$work/progress" 2>"$work/err" ||
  { cat "$work/err"; fail "the recording failed"; }
tail -n1 "$work/progress" | grep -q '"percent":100.0' || fail "progress did not end at 100"
count=$(ls "$work/book" | grep -c '\.WAV$' || true)
[ "$count" -ge 3 ] || fail "expected several fragments, got: $(ls "$work/book")"
[ -e "$work/home/.config/zvuchar/zvuchar.INI" ] && fail "the command line wrote a settings file"

# The window, ended as a session's end ends it: its settings go to the user's
# configuration folder, never beside the installed program.
env -i HOME="$work/home" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  DBUS_SYSTEM_BUS_ADDRESS="${DBUS_SYSTEM_BUS_ADDRESS:-unix:path=/nonexistent}" \
  "$root/usr/bin/zvuchar" >"$work/window.log" 2>&1 &
window=$!
sleep 3  # its message loop runs
kill -TERM "$window"
wait "$window" || { cat "$work/window.log"; fail "the window did not end well"; }
[ -s "$work/home/.config/zvuchar/zvuchar.INI" ] ||
  fail "the window wrote no settings into ~/.config/zvuchar: $(find "$work/home" -type f)"
(cd "$root" && find . | sort) | diff "$work/installed" - >"$work/added" ||
  fail "the program wrote into the installed tree: $(grep '^[<>]' "$work/added")"
echo "package test: $(basename "$deb") passed"
