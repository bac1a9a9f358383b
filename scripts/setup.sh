#!/usr/bin/env bash
# Installs what the native build and its tests need, on a fresh Debian machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_packages.sh cmake ninja-build g++ libgtest-dev libbenchmark-dev libstb-dev \
    imagemagick locales python3
scripts/setup_locales.sh
