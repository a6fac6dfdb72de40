#!/usr/bin/env bash
# Fills a working folder for mirandol's demo: two models (one NOR, one NAND) with their model
# files and keep-lists, the download agent, a scatter file with its ROM images and a boot
# loader, BR.ini, the run settings that name them, and simulated modules on COM3 to COM20 in
# <folder>/sim-modules. Prints the SERIALCOMM map that names exactly those ports; start
# mirandol in the folder with that map and MODULE_SIM_DIR=<folder>/sim-modules.
#
# Usage: prepare-mirandol-demo.sh <folder>   (the folder is made if needed; existing files in
# it are replaced, other files are left alone)
set -euo pipefail

if [[ $# -ne 1 || -z "$1" ]]; then
  echo "usage: $0 <folder>" >&2
  exit 2
fi
mkdir -p "$1"
work="$(cd "$1" && pwd)"
modules="$work/sim-modules"
first_port=3
last_port=20

# Windows-style text files, as the programs and libraries of the bench write them.
crlf() { sed 's/$/\r/'; }

# A file of <size> bytes of a repeating pattern named after <tag>.
image() {
  local path="$1" tag="$2" size="$3" text="$2"
  while ((${#text} < size)); do text+="$text"; done
  printf '%s' "${text:0:size}" >"$path"
}

mkdir -p "$work/Name" "$work/Firmware"

crlf >"$work/Name/Project.ini" <<'EOF'
[Mobile Type]
List=DEMO_NOR;DEMO_NAND;
EOF
# The NOR model names its chip; the NAND model lets the library detect it.
crlf >"$work/Name/DEMO_NOR.ini" <<'EOF'
[SET]
Chip=7
Clock=1
FlashType=0
FatTypeNum=1
EOF
crlf >"$work/Name/DEMO_NAND.ini" <<'EOF'
[SET]
Chip=254
Clock=1
FlashType=1
FatTypeNum=2
EOF
# Files whose names contain an entry survive the clear after a download.
crlf >"$work/Type1.txt" <<'EOF'
NV,1,
CFG,2,
EOF
crlf >"$work/Type2.txt" <<'EOF'
NV,1,
EOF

crlf >"$work/TK_Unified_DA.bin" <<'EOF'
[Download Agent]
Format=1
Name=TK Unified DA
Version=1.0
Chips=
EOF
crlf >"$work/Firmware/scatter.txt" <<'EOF'
# Demo firmware: one ROM a line, name, load address, image file beside this file
SCATTER 1
FIRMWARE       0x00000000  FIRMWARE.bin
RESOURCE_ROM   0x00800000  RESOURCE.bin
EOF
image "$work/Firmware/FIRMWARE.bin" "DEMO-FIRMWARE" 65536
image "$work/Firmware/RESOURCE.bin" "DEMO-RESOURCE" 32768
image "$work/Firmware/BootLoader.bin" "DEMO-BOOT" 8192

crlf >"$work/BR.ini" <<'EOF'
[CalData]
Items=RF_CAL,IMEI,BARCODE
EOF

# Only the paths: every other setting takes its default.
crlf >"$work/RunConfig.ini" <<EOF
[RUN]
DownLoadFileName2=$work/Firmware/scatter.txt
BootLoader=$work/Firmware/BootLoader.bin
EOF

map=""
for ((port = first_port; port <= last_port; ++port)); do
  module="$modules/COM$port"
  rm -rf "$module"
  mkdir -p "$module/Z/NV" "$module/Z/sys" "$module/Z/user" "$module/CalData"
  # The file system lies below the hidden ports' default format areas (NOR from 0x00E00000,
  # NAND from 0x02000000), so a download formats the flash and the clear after it still finds
  # the NV files it keeps.
  crlf >"$module/Module.ini" <<EOF
[Module]
ChipCode=7
ClockCode=1
SoftwareVersion=DEMO_W01.00
Functions=ENG_MISC_QueryImeiSlot
FileSystemBegin=0x00C00000
FileSystemLength=0x00200000
EOF
  image "$module/Z/NV/NV01" "NV01-$port" 512
  image "$module/Z/NV/NV02" "NV02-$port" 512
  image "$module/Z/sys/CFG01" "CFG01-$port" 256
  image "$module/Z/user/photo.jpg" "PHOTO-$port" 4096
  image "$module/Z/user/notes.txt" "NOTES-$port" 128
  printf 'RF-CALIBRATION-%02d' "$port" >"$module/CalData/RF_CAL"
  printf '3520990000000%02d' "$port" >"$module/CalData/IMEI"
  printf 'DEMO%06d' "$port" >"$module/CalData/BARCODE"
  map+="${map:+;}COM$port=$module"
done
echo "$map"
