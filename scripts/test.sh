#!/usr/bin/env bash
# Installs what is missing, builds everything (in build/, reusing what run.sh
# built), and runs every test in parallel. CMake options such as
# -DOSTRELL_SANITIZE=ON build in a directory of their own (build-<options>).
set -euo pipefail
source "$(dirname "$0")/build-common.sh"
configure "$@"
cmake --build "$build" -j"$(nproc)"
# The Qt tests render offscreen: no display is needed.
export QT_QPA_PLATFORM=offscreen
cd "$build" && ctest --output-on-failure -j"$(nproc)"
