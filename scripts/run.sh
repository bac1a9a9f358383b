#!/usr/bin/env bash
# Renders the built-in sample scene (or the .hdr given) through the decoder to out/frame.bmp.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target render_hdr
mkdir -p out
input=""
[ $# -gt 0 ] && input=$(realpath "$1")
cd out && ../build/tools/render_hdr ${input:+"$input"} frame.bmp
