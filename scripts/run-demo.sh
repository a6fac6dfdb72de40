#!/usr/bin/env bash
# Builds everything and starts the programs against the simulated devices.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec tools/run-demo.sh
