#!/usr/bin/env bash
# Times this checkout's frames beside those of a baseline commit, both built with the same
# preset and flags and timed on the same files (the frame timer's sample scene and noisy room
# at 1920x1080 and 3840x2160). Five rounds; in each, both builds' frame timers run once on every
# file, in alternating order, and each pair of medians gives one ratio. The table shows the
# median and range of the five ratios, new / baseline, for: each path against the baseline's
# scalar path (what processors without AVX-512 VBMI run there), AVX-512 VBMI against its
# baseline, and the selected path against the baseline's selected one.
#
# Usage: scripts/compare_frames.sh [native | x86_64 | i686] [baseline commit, default f4fe056]
# The Windows builds run under Wine: the x86_64 twin under wine64, the i686 product under the
# 32-bit loader (emulated on a kernel that runs no 32-bit code, which makes its times the
# emulator's).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-native}
base_commit=${2:-f4fe056}
rounds=5
root=$PWD
base_dir=$root/build-compare/base-$base_commit
files_dir=$root/build-compare/files-$build

[ -d "$base_dir" ] || git worktree add --detach "$base_dir" "$base_commit" >/dev/null

# Configures and builds the frame timer of the checkout in $1; prints the command that runs it.
build_timer() {
    local dir=$1
    case $build in
        native)
            (cd "$dir" && cmake --preset bench >/dev/null &&
                cmake --build build-bench --target frame_timer >/dev/null)
            echo "$dir/build-bench/bench/frame_timer"
            ;;
        x86_64 | i686)
            local out=build-win64
            [ "$build" = i686 ] && out=build-win32
            (cd "$dir" && cmake --preset "$build" -DVORAVOZ_BENCH=ON >/dev/null &&
                cmake --build "$out" --target frame_timer >/dev/null)
            echo "$WINE_LOADER $dir/$out/bench/frame_timer.exe"
            ;;
        *)
            echo "unknown build $build" >&2
            return 1
            ;;
    esac
}

if [ "$build" != native ]; then
    source scripts/windows_env.sh
    windows_packages
    if [ "$build" = x86_64 ]; then
        WINE_LOADER=$WINE
        wine_boot
    else
        WINE_LOADER=/usr/lib/wine/wine
        export WINEPREFIX=$WIN32_BUILD/wineprefix
        wine32_boot
    fi
fi
new_timer=$(build_timer "$root")
base_timer=$(build_timer "$base_dir")

mkdir -p "$files_dir"
cd "$files_dir"
$new_timer >/dev/null  # writes the four files, and warms the page cache
files=(frame_timer_sample_1920x1080.hdr frame_timer_noisy_1920x1080.hdr
    frame_timer_sample_3840x2160.hdr frame_timer_noisy_3840x2160.hdr)

# One line per measurement: round, build, file, measurement, median ms.
medians() {
    local round=$1 who=$2 timer=$3 file=$4
    $timer "$file" | awk -F'|' -v r="$round" -v w="$who" -v f="$file" '
        /^\| / && $3 ~ /frame,/ {
            m = $3; gsub(/^ +| +$/, "", m); sub(/ \(selected\)/, "", m)
            split($4, t, " "); print r "\t" w "\t" f "\t" m "\t" t[1]
            # The baseline marks nothing: it selects its last path, AVX-512 VBMI where it runs.
            if ($3 ~ /selected/ || w == "base") print r "\t" w "\t" f "\tselected\t" t[1]
        }'
}

log=$files_dir/medians.tsv
: >"$log"
for round in $(seq "$rounds"); do
    for file in "${files[@]}"; do
        if [ $((round % 2)) -eq 1 ]; then
            medians "$round" base "$base_timer" "$file" >>"$log"
            medians "$round" new "$new_timer" "$file" >>"$log"
        else
            medians "$round" new "$new_timer" "$file" >>"$log"
            medians "$round" base "$base_timer" "$file" >>"$log"
        fi
    done
done

# One row an image; a cell is the paths' ratio, new / baseline (below 1: faster than the baseline).
echo "| $build, new / $base_commit, median (range) of $rounds | selected / selected |" \
    "AVX-512 VBMI / AVX-512 VBMI | AVX2 / scalar | SSE2 / scalar | scalar / scalar |"
echo "|---|---:|---:|---:|---:|---:|"
awk -F'\t' '
    { ms[$1 SUBSEP $2 SUBSEP $3 SUBSEP $4] = $5 }
    function ratio(file, new, base,    r, n, i, j, v, t) {
        n = 0
        for (r = 1; r <= rounds; ++r) {
            if (!((r SUBSEP "new" SUBSEP file SUBSEP new) in ms)) return "-"
            if (!((r SUBSEP "base" SUBSEP file SUBSEP base) in ms)) return "-"
            v[++n] = ms[r, "new", file, new] / ms[r, "base", file, base]
        }
        for (i = 1; i <= n; ++i)
            for (j = i + 1; j <= n; ++j)
                if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        return sprintf("%.2f (%.2f-%.2f)", v[int((n + 1) / 2)], v[1], v[n])
    }
    END {
        n = split(files, order, " ")
        for (k = 1; k <= n; ++k) {
            f = order[k]
            printf "| %s | %s | %s | %s | %s | %s |\n", f, ratio(f, "selected", "selected"),
                ratio(f, "frame, AVX-512 VBMI lookups", "frame, AVX-512 VBMI lookups"),
                ratio(f, "frame, AVX2 lookups", "frame, scalar lookups"),
                ratio(f, "frame, SSE2 lookups", "frame, scalar lookups"),
                ratio(f, "frame, scalar lookups", "frame, scalar lookups")
        }
    }' rounds="$rounds" files="${files[*]}" "$log"
