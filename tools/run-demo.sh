#!/usr/bin/env bash
# Starts both programs. The flasher runs against a simulated controller: zdu-sim on a
# pseudo-terminal mapped as COM2, and tornavel in a fresh working folder that holds a sample
# image (sample.bin). Beside it mirandol starts in a fresh working folder of its own, filled
# by prepare-mirandol-demo.sh with a firmware set and simulated modules on COM3 to COM20.
# The programs are taken from build/bin, or from the folder named by TORNAVEL_BIN.
set -euo pipefail

bin="${TORNAVEL_BIN:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run-demo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it in a desktop session" >&2
  exit 1
fi
for program in tornavel mirandol zdu-sim sample-image; do
  if [[ ! -x "$bin/$program" ]]; then
    echo "run-demo: $bin/$program is missing; build first (cmake --build build)" >&2
    exit 1
  fi
done

bin="$(cd "$bin" && pwd)"  # the programs start in the working folder
work="$(mktemp -d "${TMPDIR:-/tmp}/tornavel-demo.XXXXXX")"
"$bin/sample-image" "$work/sample.bin"

"$bin/zdu-sim" --log "$work/zdu-sim.log" >"$work/zdu-sim.out" &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true; wait "$simulator" 2>/dev/null || true' EXIT

device=""
for _ in $(seq 50); do
  device="$(head -n 1 "$work/zdu-sim.out" 2>/dev/null || true)"
  [[ -n "$device" ]] && break
  sleep 0.1
done
if [[ -z "$device" ]]; then
  echo "run-demo: zdu-sim did not start" >&2
  exit 1
fi

echo "run-demo: controller on $device as COM2; working folder $work (open sample.bin there)"

mirandol_work="$(mktemp -d "${TMPDIR:-/tmp}/mirandol-demo.XXXXXX")"
# Models, firmware set and simulated modules on COM3 to COM20; the map names those ports.
mirandol_ports="$("$(dirname "$0")/prepare-mirandol-demo.sh" "$mirandol_work")"
echo "run-demo: mirandol in working folder $mirandol_work (modules COM3 to COM20 in sim-modules)"
(cd "$mirandol_work" && SERIALCOMM="$mirandol_ports" MODULE_SIM_DIR="$mirandol_work/sim-modules" \
  exec "$bin/mirandol") &
downloader=$!

status=0
(cd "$work" && SERIALCOMM="COM2=$device" exec "$bin/tornavel") || status=$?
wait "$downloader" || status=$?
exit "$status"
