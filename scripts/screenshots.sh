#!/usr/bin/env bash
# Makes the README's pictures: the settings dialog as Wine shows it on a private Xvfb display
# (docs/settings-dialog.png), a frame of the sample sequence (docs/sample-frame.png) and the
# sample's lamp-lit room with the default settings and with clip 1 (docs/lamp-default.png,
# docs/lamp-clip-1.png), and the window setting's plot (scripts/window_plot.sh,
# docs/window-grey.png).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows_env.sh
windows_packages imagemagick locales
windows_build x86_64 --target plugin_host
# The dialog's Japanese texts render only under Wine's code page 932: a Japanese locale.
locales=$WIN64_BUILD/locale
[ -d "$locales/ja_JP.UTF-8" ] || { mkdir -p "$locales" && localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8"; }
export LOCPATH=$locales
export LC_ALL=ja_JP.UTF-8
xvfb_start
wine_boot
mkdir -p docs out
host=$WIN64_BUILD/tools/host/plugin_host.exe
rm -f "$WIN64_BUILD/tools/host/voravoz_orera.ini"  # the dialog shows the defaults

"$WINE" "$host" --config >/dev/null 2>&1 &
config_pid=$!
shot=out/screen.png
for _ in $(seq 100); do
    sleep 0.1
    import -window root "$shot"
    # The bare root window is black; anything brighter is the dialog.
    [ "$(convert "$shot" -format '%[fx:mean>0]' info:)" = 1 ] && break
done
sleep 0.5  # let the dialog finish painting
import -window root "$shot"
convert "$shot" -trim +repage docs/settings-dialog.png
kill "$config_pid"

"$WINE" "$host" --defaults --sample out/sample >/dev/null
convert out/sample/frames/sunmove01_000120.bmp -scale 200% docs/sample-frame.png
convert out/sample/frames/lamp_000000.bmp -scale 200% docs/lamp-default.png
mkdir -p out/clip-1
"$WINE" "$host" --defaults --clip 1 --out out/clip-1 out/sample/lamp.hdr 0 >/dev/null
convert out/clip-1/lamp_000000.bmp -scale 200% docs/lamp-clip-1.png
rm -f "$WIN64_BUILD/tools/host/voravoz_orera.ini"  # the next run starts from the defaults again
echo "wrote docs/settings-dialog.png, docs/sample-frame.png, docs/lamp-default.png and" \
    "docs/lamp-clip-1.png"
scripts/window_plot.sh
