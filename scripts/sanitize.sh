#!/usr/bin/env bash
# Every native test under AddressSanitizer + UndefinedBehaviorSanitizer (clang 14), in build-asan
# (the sanitize preset): any out-of-bounds access, leak or undefined behaviour fails the test
# that caused it. Then every native test under ThreadSanitizer, in build-tsan (the tsan preset):
# a data race or lock misuse among a frame's threads fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/install_packages.sh clang-14 libclang-rt-14-dev
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan
# ThreadSanitizer's fixed shadow layout does not fit the addresses that a kernel's wider address
# randomisation hands out ("unexpected memory mapping"): its tests run without it.
setarch "$(uname -m)" -R ctest --preset tsan -j "$(nproc)"
