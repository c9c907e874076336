#!/usr/bin/env bash
# Installs what is missing, builds the program alone (in build/, which
# test.sh then reuses), and starts it in the current working directory,
# where it keeps its panel-state file.
set -euo pipefail
source "$(dirname "$0")/build-common.sh"
configure
cmake --build "$build" -j"$(nproc)" --target ostrell-config ostrell_ui_file
exec "$build/bin/ostrell-config" "$@"
