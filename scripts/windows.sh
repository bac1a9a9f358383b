#!/usr/bin/env bash
# Builds the i686 product and its x86_64 twin with mingw-w64 (CMakePresets.json), then runs the
# Windows test suite on both: the twin under wine64, the product under 32-bit Wine, run by the
# kernel where it runs 32-bit code and on qemu user-mode emulation where it does not
# (scripts/setup_wine32.sh; the log names the route), the dialog tests on a private Xvfb
# display. The product's frames are compared with the native build's, which this builds first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/windows_env.sh
source scripts/ctest_notes.sh
windows_packages
scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native --target native_frames
windows_build x86_64
windows_build i686
# Each Wine gets a display of its own, started before its boot: Wine's desktop keeps the display
# it started with, and the two desktops stay apart. A test
# that hangs (a dialog nobody closes) fails after its preset's timeout instead of holding CI.
# The twin first: it fails in a minute where an emulated product takes several. A test whose
# Wine did not start runs once more (scripts/wine_run.sh); the notes after each run list those
# repeats and the lookup paths the differential test compared.
xvfb_start
wine_boot
ctest_noted "$WIN64_BUILD" "$(cpu_lookup_paths)" --preset x86_64 -j "$(nproc)"
windows_cleanup
xvfb_start
wine32_boot
route=$(wine32_route)
# Natively the product has the processor's lookup paths; qemu's processor has SSE2 and no
# AVX-512 (its AVX2 depends on qemu's version).
expected="scalar sse2bytes sse2words"
[ "$route" != native ] || expected=$(cpu_lookup_paths)
echo "windows.sh: the product's tests run on route $route"
start=$SECONDS
ctest_noted "$WIN32_BUILD" "$expected" --preset i686 -j "$(nproc)"
echo "windows.sh: the product's tests passed on route $route in $((SECONDS - start)) s"
