#!/usr/bin/env bash
# Soak through the plug-in's table in the native build (the soak preset): 10,000 handles (or
# the count given), opened, described, read frame by frame and closed; prints heap, resident
# size and open files, and fails when any of them grows. When scripts/sanitize.sh has made
# build-asan, a shorter soak there lets LeakSanitizer look for leaks as well.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset soak >/dev/null
cmake --build --preset soak
build-soak/fuzz/soak "${1:-10000}"
if [ -f build-asan/build.ninja ]; then
    cmake --build build-asan --target soak
    ASAN_OPTIONS=detect_leaks=1 build-asan/fuzz/soak 1000
fi
