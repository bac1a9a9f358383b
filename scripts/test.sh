#!/usr/bin/env bash
# Every test: the formatting check, the native build, the decoder's limit checks under mutation,
# the two Windows builds under Wine (the i686 product under 32-bit Wine, natively or on qemu as
# the kernel allows), the sanitizers and a fuzz smoke run. Builds are CMakePresets.json's presets.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ctest_notes.sh
scripts/setup.sh
scripts/check_format.sh
cmake --preset native >/dev/null
cmake --build --preset native
ctest_noted build "$(cpu_lookup_paths)" --preset native -j "$(nproc)"
scripts/mutants.py  # every limit check of the decoder pinned by a test: no mutant survives
scripts/windows.sh
scripts/sanitize.sh
scripts/fuzz.sh smoke  # each fuzz target about a minute on its corpus
