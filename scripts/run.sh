#!/usr/bin/env bash
# Main job: builds the plug-in (the i686 product and its x86_64 twin), writes the built-in sample
# scene (a still, a short numbered sequence, a lamp-lit room) and plays it through the twin in
# the stand-in host under Wine: clip descriptions on the terminal, frames as .bmp under
# out/sample/frames.
# With arguments, plays that clip instead: scripts/run.sh [SETTINGS] FILE.hdr [FRAME...] (frames
# into out/; SETTINGS as in plugin_host's usage, e.g. --clip 1).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows_env.sh
windows_packages
windows_build i686 --target voravoz_orera
windows_build x86_64 --target plugin_host
wine_boot
mkdir -p out
host=$WIN64_BUILD/tools/host/plugin_host.exe
# Every header read also prints its lines' byte ranges ("0,11"), the decoder's diagnostics.
show() { tr -d '\r' | { grep -v -E '^[0-9]+,[0-9]+$' || true; }; }
if [ $# -gt 0 ]; then
    "$WINE" "$host" --out out "$@" | show
else
    "$WINE" "$host" --sample out/sample | show
fi
echo "settings used: $WIN64_BUILD/tools/host/voravoz_orera.ini (defaults when absent)"
echo "module to install in the editor's plug-in folder (32-bit): $WIN32_BUILD/plugin/voravoz_orera.aui"
