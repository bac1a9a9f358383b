#!/usr/bin/env bash
# Every native test under AddressSanitizer + UndefinedBehaviorSanitizer (clang 14), in build-asan
# (the sanitize preset): any out-of-bounds access, leak or undefined behaviour fails the test
# that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/install_packages.sh clang-14 libclang-rt-14-dev
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)"
