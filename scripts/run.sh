#!/usr/bin/env bash
# Main job: builds the plug-in (the i686 product and its x86_64 twin), writes the built-in sample
# scene (a still, a short numbered sequence, a lamp-lit room) and plays it in the stand-in host:
# clip descriptions on the terminal, frames as .bmp under out/sample/frames. Where the kernel
# runs 32-bit code, the product itself plays: build-win32/plugin/voravoz_orera.aui, the very file
# a user installs, loaded by the i686 stand-in host under 32-bit Wine. Where it does not, its
# x86_64 twin plays under wine64 (the product would be emulated). It says which module played.
# With arguments, plays that clip instead: scripts/run.sh [SETTINGS] FILE.hdr [FRAME...] (frames
# into out/; SETTINGS as in plugin_host's usage, e.g. --clip 1). VORAVOZ_EMULATE_I386=1 takes the
# twin as where the kernel runs no 32-bit code (see scripts/setup_wine32.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows_env.sh
windows_packages
windows_build i686 --target voravoz_orera
route=
if answer=$(kernel_runs_i386); then
    windows_build i686 --target plugin_host
    wine32_boot
    route=$(wine32_route)
fi
echo "run.sh: $answer"
if [ "$route" = native ]; then
    loader=$WINE32 build=$WIN32_BUILD
    export WINEPREFIX=$WIN32_BUILD/wineprefix WINEARCH=win32
    played="the product (i686) under 32-bit Wine, run by the kernel itself"
else
    windows_build x86_64 --target plugin_host
    wine_boot
    loader=$WINE build=$WIN64_BUILD
    played="its x86_64 twin under wine64${route:+ (32-bit Wine here: $route)}"
fi
mkdir -p out
module=$build/plugin/voravoz_orera.aui
host=(--module "$module")
# Every header read also prints its lines' byte ranges ("0,11"), the decoder's diagnostics.
show() { tr -d '\r' | { grep -v -E '^[0-9]+,[0-9]+$' || true; }; }
if [ $# -gt 0 ]; then
    "$loader" "$build/tools/host/plugin_host.exe" "${host[@]}" --out out "$@" | show
else
    "$loader" "$build/tools/host/plugin_host.exe" "${host[@]}" --sample out/sample | show
fi
echo "module played: $module, $played"
echo "settings used: $build/tools/host/voravoz_orera.ini (defaults when absent)"
echo "module to install in the editor's plug-in folder (32-bit): $WIN32_BUILD/plugin/voravoz_orera.aui"
