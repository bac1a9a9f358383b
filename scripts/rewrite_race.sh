#!/usr/bin/env bash
# A live in-place rewrite against frame requests (tools/host/rewrite_race.cpp): a native writer
# rewrites a 1920x1080 file over and over (truncate, then 256 KiB writes WRITE_PAUSE_US apart,
# VERSION_PAUSE_MS after each version) while the plug-in of the chosen build requests a frame
# of it N times: natively, or the x86_64 twin's module under wine64. Prints how many requests
# gave version A, version B, a failure, or a mixed frame; exits non-zero when any was mixed.
# usage: scripts/rewrite_race.sh [native|x86_64] [N] [WRITE_PAUSE_US] [VERSION_PAUSE_MS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-native} n=${2:-4000} write_pause=${3:-100} version_pause=${4:-20}
cmake --preset native >/dev/null
cmake --build --preset native --target rewrite_race >/dev/null
race=build/tools/host/rewrite_race
if [ "$build" = x86_64 ]; then
    source scripts/windows_env.sh
    windows_packages
    windows_build x86_64 --target rewrite_race >/dev/null
    wine_boot
    read_race() { "$WINE" "$WIN64_BUILD/tools/host/rewrite_race.exe" read "$@"; }
else
    read_race() { "$race" read "$@"; }
fi
dir=$PWD/out/rewrite_race
mkdir -p "$dir"
"$race" make "$dir"
"$race" write "$dir" 86400 "$write_pause" "$version_pause" >/dev/null &
writer=$!
trap 'kill "$writer"; if declare -F windows_cleanup >/dev/null; then windows_cleanup; fi' EXIT
echo "writer: 256 KiB writes ${write_pause} us apart, ${version_pause} ms between versions"
# Every header read also prints its lines' byte ranges ("0,11"), the decoder's diagnostics.
read_race "$dir" "$n" | tr -d '\r' | { grep -v -E '^[0-9]+,[0-9]+$' || true; }
