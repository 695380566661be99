#!/usr/bin/env bash
# Regenerates the README's picture of the panel (docs/harrowPanel.png): a headless run of
# harrowPanel writes its last frame as a bitmap, which is converted to PNG.
set -euo pipefail
build_dir=${1:-build/default}
out=${2:-docs/harrowPanel.png}
bitmap="$(mktemp --suffix=.bmp)"
trap 'rm -f "$bitmap"' EXIT
"$build_dir/panel/harrowPanel" --headless --frames 3 --snapshot "$bitmap"
mkdir -p "$(dirname "$out")"
python3 - "$bitmap" "$out" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 10)
width, height, planes, bits = struct.unpack_from("<iiHH", data, 18)
assert bits == 32 and height > 0
rows = []
for y in range(height - 1, -1, -1):  # bitmap rows run bottom-up
    row = data[offset + y * width * 4: offset + (y + 1) * width * 4]
    pixels = bytearray()
    for x in range(width):
        b, g, r, _ = row[4 * x: 4 * x + 4]
        pixels += bytes((r, g, b))
    rows.append(b"\0" + bytes(pixels))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY
echo "panel picture written to $out"
