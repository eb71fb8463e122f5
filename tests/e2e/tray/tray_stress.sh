#!/usr/bin/env bash
# A long loop of starts on a core shared with CPU hogs (see tray_e2e.py starts_under_load): every
# start must register its tray item and every quit be answered. Not part of CTest; run by hand:
#   tests/e2e/tray/tray_stress.sh build/default/lintavel-dev [STARTS, default 100]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
binary="$(realpath "$1")"
starts="${2:-100}"
exec "$here/../harness/run-e2e" --no-fixture -- /usr/bin/python3 "$here/tray_e2e.py" starts_under_load "$binary" "$starts"
