#!/usr/bin/env bash
# Builds the decoder benchmark in Release and runs it, each measurement five times; the
# closing table (median and range of the five) goes to stderr.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORAVOZ_TESTS=OFF >/dev/null
cmake --build build-bench --target decode_bench
build-bench/bench/decode_bench --benchmark_repetitions=5 "$@"
