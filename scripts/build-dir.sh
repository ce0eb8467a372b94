# Sourced by the build and test scripts: the build folder. $ZV_BUILD_DIR when set;
# otherwise build/, or build-<sanitizers>/ for a sanitizer build ($ZV_SANITIZE, for
# example "address,undefined" gives build-address-undefined/), so that one never
# overwrites the other.
if [ -n "${ZV_BUILD_DIR:-}" ]; then
  BUILD_DIR="$ZV_BUILD_DIR"
elif [ -n "${ZV_SANITIZE:-}" ]; then
  BUILD_DIR="build-${ZV_SANITIZE//,/-}"
else
  BUILD_DIR="build"
fi
