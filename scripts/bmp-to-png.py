#!/usr/bin/env python3
"""Converts a 32-bit bitmap as the panel writes it (rows bottom-up, blue-green-red-alpha) to an
RGB PNG: python3 bmp-to-png.py IN.bmp OUT.png. Only the standard library is needed."""
import struct
import sys
import zlib


def main(source, target):
    data = open(source, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _planes, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 32 or height <= 0 or width <= 0:
        sys.exit(f"{source}: not a bottom-up 32-bit bitmap")
    rows = []
    for y in range(height - 1, -1, -1):
        row = data[offset + y * width * 4: offset + (y + 1) * width * 4]
        pixels = bytearray(3 * width)
        pixels[0::3] = row[2::4]
        pixels[1::3] = row[1::4]
        pixels[2::3] = row[0::4]
        rows.append(b"\0" + bytes(pixels))

    def chunk(kind, body):
        crc = zlib.crc32(kind + body) & 0xFFFFFFFF
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    open(target, "wb").write(png)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: bmp-to-png.py IN.bmp OUT.png")
    main(sys.argv[1], sys.argv[2])
