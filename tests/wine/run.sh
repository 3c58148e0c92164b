#!/usr/bin/env bash
# Runs a Windows program under Wine in the tests' prefix (WINEPREFIX and
# WINEPATH come from CTest).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"
wine_use_prefix_display
exec "$WINE" "$@"
