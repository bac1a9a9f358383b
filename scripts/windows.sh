#!/usr/bin/env bash
# Builds the i686 product and its x86_64 twin with mingw-w64 (CMakePresets.json), then runs the
# Windows test suite on both: the twin under wine64, the product under 32-bit Wine on qemu
# user-mode emulation (scripts/setup_wine32.sh), the dialog tests on a private Xvfb display.
# The product's frames are compared with the native build's, which this builds first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows_env.sh
windows_packages
scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target native_frames
windows_build x86_64
windows_build i686
# Each Wine gets a display of its own, started before its boot: Wine's desktop keeps the display
# it started with, and the two desktops stay apart. A test
# that hangs (a dialog nobody closes) fails after its preset's timeout instead of holding CI.
# The twin first: it fails in a minute where the product takes several. Their presets run a
# failed test once more: under load a Wine process has once failed to start at all (exit after
# 0.05 s, no output), which says nothing about the module; a real fault fails both runs.
xvfb_start
wine_boot
ctest --preset x86_64 -j "$(nproc)"
windows_cleanup
xvfb_start
wine32_boot
ctest --preset i686 -j "$(nproc)"
