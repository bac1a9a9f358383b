#!/usr/bin/env bash
# Builds everything natively and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/windows.sh  # the mingw product and its twin; tests under Wine
scripts/sanitize.sh
scripts/fuzz.sh smoke  # each fuzz target about a minute on its corpus
