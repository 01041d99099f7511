#!/usr/bin/env python3
"""Makes the game's data folder from the player's verified dump.

Run by the setup window as
  setup.py --rom ROM --no-build --oracle ORACLE --workdir WORK --out OUT
in the kit folder. Progress goes to standard output as
"setup: progress STEP/STEPS" lines, everything else as plain lines; exit code 0
means OUT holds a "qv_assets.dat" with the data stamp and the ROM excerpts.

What it makes: the asset container ("QVAS", version 1: a 12-byte header, a
directory of 16-byte entries {kind, index, offset, size}, then the payloads)
with the data stamp (kind 38) and the dump's excerpts (kind 37, indexed by
their file offset). The excerpts are the ranges listed in tools/excerpts.txt
("OFFSET LENGTH" a line, decimal or 0x hex) when the kit has one, else the
whole dump in 32 KB pieces. The table pack (kinds 64-67) is copied in from
--tables (a container that holds one) or from OUT/qv_tables.dat when either is
there; the kit has no generator for it, nor for the converted assets (the
palettes, maps, scripts and sheets) or "qv_wide.dat", which it leaves out.
"""

import argparse
import os
import struct
import sys

DUMP_SIZE = 4194304
PIECE = 32768
KIND_EXCERPT = 37
KIND_STAMP = 38
KIND_PACK_FIRST = 64
KIND_PACK_LAST = 67
DEFAULT_STAMP = 0x3130544144565100


def progress(step, steps):
    print("setup: progress %d/%d" % (step, steps), flush=True)


def read_container(path):
    """The (kind, index, bytes) entries of a container, or None."""
    try:
        with open(path, "rb") as f:
            image = f.read()
    except OSError:
        return None
    if len(image) < 12 or image[:4] != b"QVAS":
        return None
    count = struct.unpack_from("<I", image, 8)[0]
    if 12 + 16 * count > len(image):
        return None
    entries = []
    for k in range(count):
        kind, index, at, size = struct.unpack_from("<IIII", image, 12 + 16 * k)
        if at + size > len(image):
            return None
        entries.append((kind, index, image[at:at + size]))
    return entries


def write_container(path, entries):
    """Writes beside the target and renames over it, so a half-made file never stands."""
    head = struct.pack("<4sII", b"QVAS", 1, len(entries))
    at = 12 + 16 * len(entries)
    directory = b""
    for kind, index, data in entries:
        directory += struct.pack("<IIII", kind, index, at, len(data))
        at += len(data)
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        f.write(head)
        f.write(directory)
        for _, _, data in entries:
            f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, path)


def excerpt_ranges(kit):
    listed = os.path.join(kit, "tools", "excerpts.txt")
    if not os.path.exists(listed):
        return [(off, PIECE) for off in range(0, DUMP_SIZE, PIECE)]
    ranges = []
    with open(listed, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            off, length = (int(v, 0) for v in line.split())
            if off < 0 or length <= 0 or off + length > DUMP_SIZE:
                raise ValueError("excerpts.txt line %d: %s is outside the dump" % (n, line))
            ranges.append((off, length))
    return ranges


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rom", required=True)
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--oracle")
    ap.add_argument("--workdir", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--tables")
    ap.add_argument("--stamp", type=lambda v: int(v, 0), default=DEFAULT_STAMP)
    args = ap.parse_args(argv)

    kit = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    steps = 4
    progress(0, steps)
    try:
        with open(args.rom, "rb") as f:
            dump = f.read(DUMP_SIZE + 1)
    except OSError as e:
        print("setup: cannot read the ROM: %s" % e, file=sys.stderr)
        return 1
    if len(dump) != DUMP_SIZE:
        print("setup: the ROM holds %d bytes, not %d" % (len(dump), DUMP_SIZE), file=sys.stderr)
        return 1
    os.makedirs(args.workdir, exist_ok=True)
    progress(1, steps)

    try:
        ranges = excerpt_ranges(kit)
    except (OSError, ValueError) as e:
        print("setup: %s" % e, file=sys.stderr)
        return 1
    entries = [(KIND_STAMP, 0, struct.pack("<Q", args.stamp))]
    for off, length in ranges:
        entries.append((KIND_EXCERPT, off, dump[off:off + length]))
    print("setup: %d ROM excerpts" % len(ranges), flush=True)
    progress(2, steps)

    pack_from = args.tables or os.path.join(args.out, "qv_tables.dat")
    pack = read_container(pack_from) if os.path.exists(pack_from) else None
    if pack:
        entries += [e for e in pack if KIND_PACK_FIRST <= e[0] <= KIND_PACK_LAST]
        print("setup: table pack taken from %s" % pack_from, flush=True)
    else:
        print("setup: no table pack here; the data folder needs qv_tables.dat beside the container", flush=True)
    progress(3, steps)

    os.makedirs(args.out, exist_ok=True)
    try:
        write_container(os.path.join(args.out, "qv_assets.dat"), entries)
    except OSError as e:
        print("setup: cannot write the container: %s" % e, file=sys.stderr)
        return 1
    progress(4, steps)
    print("setup: done", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
