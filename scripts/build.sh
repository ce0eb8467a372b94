#!/usr/bin/env bash
# Configures and builds into build/ (see build-dir.sh for the folder).
#   ZV_JOBS      parallel jobs (default: all processors)
#   ZV_SANITIZE  sanitizers to build with, e.g. "address,undefined" or "thread"
#                (a folder of its own; the benchmarks are left out)
#   ZV_WERROR    ON: every compiler warning is an error (CI builds so)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-dir.sh
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DZV_WERROR=${ZV_WERROR:-OFF}" "-DZV_SANITIZE=${ZV_SANITIZE:-}")
if [ -n "${ZV_SANITIZE:-}" ]; then args+=(-DZV_BUILD_BENCH=OFF); fi
cmake -S . -B "$BUILD_DIR" "${args[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j"${ZV_JOBS:-$(nproc)}"
