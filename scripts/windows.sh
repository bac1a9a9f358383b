#!/usr/bin/env bash
# Builds the i686 product and its x86_64 twin with mingw-w64, then runs the Windows tests under
# Wine (the dialog tests on a private Xvfb display).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows_env.sh
windows_packages
windows_build
xvfb_start  # before the boot: Wine's desktop keeps the display it started with
wine_boot
# A test that hangs (a dialog nobody closes) fails after five minutes instead of holding CI.
ctest --test-dir "$WIN64_BUILD" --output-on-failure --timeout 300 -j "$(nproc)"
