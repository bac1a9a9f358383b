#!/usr/bin/env bash
# Builds the decoder benchmark (the bench preset, Release) and runs it, each measurement five
# times; the closing table (median and range of the five) goes to stderr.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
build-bench/bench/decode_bench --benchmark_repetitions=5 "$@"
