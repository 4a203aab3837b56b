#!/usr/bin/env python3
"""deflate.py IN OUT: a payload the installer inflates, as its size (4 bytes,
little-endian) followed by the zlib stream of its bytes."""
import struct
import sys
import zlib

data = open(sys.argv[1], "rb").read()
with open(sys.argv[2], "wb") as out:
    out.write(struct.pack("<I", len(data)) + zlib.compress(data, 9))
