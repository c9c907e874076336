#!/usr/bin/env bash
# The exports' benchmark: installs mawk (the text file's yardstick) when it
# is missing, builds bench_exports and runs it on a 16 MiB read-out.
#   bench/export-bench.sh [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
if ! command -v mawk >/dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends mawk
fi
build="${BUILD_DIR:-$root/build}"
# A new folder is made for Ninja, as scripts/build-common.sh makes build/; one
# configured before keeps the generator it has.
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_exports
"$build/bin/bench_exports" --uir "$root/ui/Pendral_V2_6.uir" --mawk "$(command -v mawk)" \
  --runs "${1:-5}"
