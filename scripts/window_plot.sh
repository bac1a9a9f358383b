#!/usr/bin/env bash
# Makes the README's plot of the window setting (docs/window-grey.png): the mean grey of every
# frame of the sample's lights01.hdr ... lights60.hdr, one frame an image, played through the
# x86_64 twin in the stand-in host under wine64 with the defaults, with clip 1, and with clip 1
# and window 15. Prints, for each, the largest step between neighbouring frames and how many
# steps exceed 5 codes. Run by scripts/screenshots.sh; installs gnuplot when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows_env.sh
windows_packages gnuplot-nox
windows_build x86_64 --target plugin_host
wine_boot
host=$WIN64_BUILD/tools/host/plugin_host.exe
out=out/window
mkdir -p "$out" docs
"$WINE" "$host" --defaults --sample out/sample >/dev/null

# One column of mean greys per setting; the host's header diagnostics ("0,11") are dropped.
grey() {
    "$WINE" "$host" --defaults --dupnum 1 "$@" --grey out/sample/lights01.hdr |
        tr -d '\r' | sed -n 's/^  frame \([0-9]*\): mean grey \(.*\)$/\1 \2/p'
}
grey >"$out/defaults.dat"
grey --clip 1 >"$out/clip-1.dat"
grey --clip 1 --window 15 >"$out/clip-1-window-15.dat"
rm -f "$WIN64_BUILD/tools/host/voravoz_orera.ini"  # the next run starts from the defaults again

for name in defaults clip-1 clip-1-window-15; do
    awk -v name="$name" 'NR > 1 { d = $2 - last; if (d < 0) d = -d; if (d > top) top = d;
                                  if (d > 5) big++ }
                         { last = $2 }
                         END { printf "%-17s largest step %6.2f, steps above 5: %d of %d\n",
                               name, top, big, NR - 1 }' "$out/$name.dat"
done

gnuplot <<EOF
set terminal pngcairo size 800,360 font "DejaVu Sans,10"
set output "docs/window-grey.png"
set xlabel "image (one frame each)"
set ylabel "mean grey of the frame"
set yrange [0:255]
set xrange [0:59]
set key outside right top
set grid
plot "$out/defaults.dat" using 1:2 with linespoints pt 7 ps 0.5 lw 1.5 title "defaults", \
     "$out/clip-1.dat" using 1:2 with linespoints pt 5 ps 0.5 lw 1.5 title "clip 1", \
     "$out/clip-1-window-15.dat" using 1:2 with linespoints pt 9 ps 0.6 lw 2 \
         title "clip 1, window 15"
EOF
echo "wrote docs/window-grey.png"
