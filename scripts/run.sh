#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in the current
# working directory (where it keeps its panel-state file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target ostrell-config ostrell_ui_file
exec "$root/build/bin/ostrell-config" "$@"
