#!/usr/bin/env bash
# Builds the decoder benchmark (the bench preset, Release) and runs it, each measurement five
# times; the closing table (median and range of the five) goes to stderr. Then the window
# setting's costs through the table (bench/window_timer.cpp), its table on stderr too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
build-bench/bench/decode_bench --benchmark_repetitions=5 "$@"
build-bench/bench/window_timer >/dev/null  # standard output: the header reader's diagnostics
