#!/usr/bin/env python3
"""Wraps a PNG image in an ICO file (one 256x256 entry holding the PNG bytes, as Windows Vista and
later read it). Usage: png_to_ico.py INPUT.png OUTPUT.ico"""

import struct
import sys


def main() -> int:
    src, dst = sys.argv[1], sys.argv[2]
    png = open(src, "rb").read()
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        print(f"{src}: not a PNG file", file=sys.stderr)
        return 1
    width, height = struct.unpack(">II", png[16:24])
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), 6 + 16)
    with open(dst, "wb") as out:
        out.write(header + entry + png)
    return 0


if __name__ == "__main__":
    sys.exit(main())
