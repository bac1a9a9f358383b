#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format-14 makes of it with the project's
# .clang-format (Debian bookworm's clang-format-14: other versions format some lines otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_packages.sh clang-format-14 git
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format-14 --dry-run --Werror "${files[@]}"; then
    echo "formatting differs: run clang-format-14 -i on the files above" >&2
    exit 1
fi
echo "formatting: ${#files[@]} files as .clang-format says"
