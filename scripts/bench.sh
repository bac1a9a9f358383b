#!/usr/bin/env bash
# Builds the decoder benchmark (the bench preset, Release) and runs it, each measurement five
# times; the closing table (median and range of the five) goes to stderr. Then the window
# setting's costs through the table (bench/window_timer.cpp), its table on stderr too. Where the
# kernel runs 32-bit code, the product's own timing program follows: bench/frame_timer of the
# i686 build (the i686 preset) under 32-bit Wine, the same decoder as the user's module at the
# processor's speed. Where the kernel runs no 32-bit code it is left out (emulated, its times
# would be qemu's rather than the processor's), and the product's instructions a pixel are
# counted instead (scripts/count_instructions.sh): on one thread, and on 4 (a 1920x1080 frame's
# bands), every thread's summed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
build-bench/bench/decode_bench --benchmark_repetitions=5 "$@"
build-bench/bench/window_timer >/dev/null  # standard output: the header reader's diagnostics

source scripts/windows_env.sh
route=
if answer=$(kernel_runs_i386); then
    windows_packages
    windows_build i686 --target frame_timer
    wine32_boot
    route=$(wine32_route)
fi
if [ "$route" != native ]; then
    [ -z "$route" ] || answer="32-bit Wine here: $route"
    echo "bench.sh: the product's frame timer not run ($answer); its instructions a pixel instead:"
    VORAVOZ_EMULATE_I386=1 scripts/count_instructions.sh --threads 1,4
    exit 0
fi
echo "bench.sh: the product's frame timer, i686 under 32-bit Wine, route native:"
# The header reader also prints each header line's byte range; the table is the lines with '|'.
(cd "$WIN32_BUILD/bench" && WINEPREFIX=$WIN32_BUILD/wineprefix WINEARCH=win32 \
    "$WINE32" frame_timer.exe) | tr -d '\r' | grep '^|'
