#!/usr/bin/env bash
# Starts the simulated logger with the scenario's "simulator" options, runs the
# scenario against its pseudo-terminal, and stops it again.
#   run-scenario.sh SIMULATOR RUNNER SCENARIO
set -euo pipefail
sim=$1 runner=$2 scenario=$3
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
"$sim" --scenario "$scenario" --path-file "$work/device" --transcript "$work/transcript" >/dev/null &
pid=$!
for _ in $(seq 200); do
  [ -s "$work/device" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "the simulator did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$work/device" ] || { echo "the simulator did not start" >&2; exit 1; }
"$runner" "$scenario" "$(cat "$work/device")" --transcript "$work/transcript"
