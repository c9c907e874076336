#!/usr/bin/env bash
# Tries the program without a logger: starts the simulated logger, points a
# COM number at its pseudo-terminal in the COM port mapping file of the
# current working directory, and starts the program there. When the program
# ends, the simulator stops and the mapping file is put back as it was.
#
#   scripts/try-with-simulator.sh [COM number (default 1)] [simulator options]
#
# Simulator options (ostrell-logger-sim --help): e.g. --set battery=12.4,
# --fault silence@GetIDN! to try a logger that does not answer one request.
set -euo pipefail
source "$(dirname "$0")/build-common.sh"
com=1
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then com=$1; shift; fi
if (( com < 1 || com > 256 )); then echo "COM number 1 to 256" >&2; exit 2; fi

configure
cmake --build "$build" -j"$(nproc)" --target ostrell-config ostrell_ui_file ostrell-logger-sim

map=ostrell_comports.txt
work=$(mktemp -d)
sim_pid=""
prog_pid=""
had_map=0
if [[ -e $map ]]; then had_map=1; cp -p "$map" "$work/saved-map"; fi
cleanup() {
  if [[ -n $prog_pid ]]; then kill "$prog_pid" 2>/dev/null || true; wait "$prog_pid" 2>/dev/null || true; fi
  if [[ -n $sim_pid ]]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  if (( had_map )); then cp -p "$work/saved-map" "$map"; else rm -f "$map"; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

"$build/bin/ostrell-logger-sim" --path-file "$work/device" "$@" >/dev/null &
sim_pid=$!
for _ in $(seq 100); do
  [[ -s $work/device ]] && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "the simulator did not start" >&2; exit 1; }
  sleep 0.05
done
device=$(cat "$work/device")

# Every other line of the file stays; only this COM number's line is replaced.
{
  if (( had_map )); then grep -v -i -E "^[[:space:]]*COM0*${com}[[:space:]]*=" "$work/saved-map" || true; fi
  echo "COM${com}=${device}"
} > "$work/new-map"
cp "$work/new-map" "$map"
echo "Simulated logger on ${device}, reached as COM${com}."
# Waited for in the background, so that a signal to this script still puts
# the mapping file back.
"$build/bin/ostrell-config" &
prog_pid=$!
status=0
wait "$prog_pid" || status=$?
prog_pid=""
exit "$status"
