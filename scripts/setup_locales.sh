#!/usr/bin/env bash
# Builds the German locale the number-text tests switch to: its decimal separator is ','.
set -euo pipefail
if locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    exit 0
fi
if ! command -v localedef >/dev/null || [ ! -e /usr/share/i18n/locales/de_DE ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends locales >/dev/null
fi
localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
