#!/usr/bin/env python3
"""Makes the game's data folder from the player's verified dump.

Run by the setup window as
  setup.py --rom ROM --no-build --oracle ORACLE --workdir WORK --out OUT
           --sha1 DIGEST --stamp STAMP
in the kit folder. Progress goes to standard output as
"setup: progress STEP/STEPS" lines, everything else as plain lines; exit code 0
means OUT holds a "qv_assets.dat" with the data stamp and the ROM excerpts.

The dump is checked as the program checks it: 4,194,304 bytes (a leading
512-byte copier header is dropped) with the build's SHA-1. The digest and the
data stamp are settings of the build: --sha1 and --stamp, else the
"kit_settings.txt" the build writes beside this script in its copy of the kit
("rom_sha1=..." and "data_stamp=0x..." lines). Without a digest nothing is
made. The oracle is not used.

What it makes: the asset container ("QVAS", version 1: a 12-byte header, a
directory of 16-byte entries {kind, index, offset, size}, then the payloads)
with the data stamp (kind 38) and the dump's excerpts (kind 37, indexed by
their file offset). The excerpts are the ranges listed in tools/excerpts.txt
("OFFSET LENGTH" a line, decimal or 0x hex) when the kit has one, else the
whole dump in 32 KB pieces. The table pack (kinds 64-67) is copied in from
--tables (a container that holds one) or from OUT/qv_tables.dat when either is
there; the kit has no generator for it, nor for the converted assets (the
palettes, maps, scripts and sheets) or "qv_wide.dat".

A container already in OUT is never made poorer: every record of it that the
kit does not make (the table pack, converted assets) is carried into the new
one, which is read back and checked before it replaces the old. Records of
another build's data stamp are not carried: the kit then refuses and the old
container stays.
"""

import argparse
import hashlib
import os
import struct
import sys

DUMP_SIZE = 4194304
COPIER_HEADER = 512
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


class SetupError(Exception):
    pass


def write_container(path, entries, old):
    """Writes beside the target, reads it back and only then renames it over
    the target: a half-made or poorer file never takes the old one's place."""
    head = struct.pack("<4sII", b"QVAS", 1, len(entries))
    at = 12 + 16 * len(entries)
    directory = b""
    for kind, index, data in entries:
        directory += struct.pack("<IIII", kind, index, at, len(data))
        at += len(data)
    tmp = path + ".part"
    try:
        with open(tmp, "wb") as f:
            f.write(head)
            f.write(directory)
            for _, _, data in entries:
                f.write(data)
            f.flush()
            os.fsync(f.fileno())
        back = read_container(tmp)
        if back != entries:
            raise SetupError("the new container did not read back whole; the old one stays")
        lost = {k for k, _, _ in old or []} - {k for k, _, _ in back}
        if lost:
            raise SetupError("the new container would lose the old one's records of kind %s; the old one stays"
                             % ", ".join(str(k) for k in sorted(lost)))
        os.replace(tmp, path)
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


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


def kit_settings(kit):
    """The build's settings written beside the script ({} when there are none)."""
    found = {}
    try:
        with open(os.path.join(kit, "tools", "kit_settings.txt"), encoding="utf-8") as f:
            for line in f:
                name, sep, value = line.strip().partition("=")
                if sep:
                    found[name.strip()] = value.strip()
    except OSError:
        pass
    return found


def checked_dump(raw, digest):
    """The dump inside raw (past a copier header), or a SetupError."""
    if len(raw) % 1024 == COPIER_HEADER:
        raw = raw[COPIER_HEADER:]
    if len(raw) != DUMP_SIZE:
        raise SetupError("the ROM holds %d bytes, not %d" % (len(raw), DUMP_SIZE))
    got = hashlib.sha1(raw).hexdigest()
    if got != digest:
        raise SetupError("the ROM is not the supported dump (SHA-1 %s, this build takes %s)" % (got, digest))
    return raw


def stamp_of(entries):
    for kind, index, data in entries:
        if kind == KIND_STAMP and index == 0 and len(data) == 8:
            return struct.unpack("<Q", data)[0]
    return None


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rom", required=True)
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--oracle")
    ap.add_argument("--workdir", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--tables")
    ap.add_argument("--sha1")
    ap.add_argument("--stamp", type=lambda v: int(v, 0))
    args = ap.parse_args(argv)

    kit = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    settings = kit_settings(kit)
    digest = args.sha1 if args.sha1 is not None else settings.get("rom_sha1")
    if digest is None:
        print("setup: no dump digest: run the kit the build puts beside the program (its kit_settings.txt "
              "holds the digest), or give --sha1", file=sys.stderr)
        return 1
    digest = digest.lower()
    if not digest:
        print("setup: this build takes no dump until its digest is set (configure it with "
              "-DQV_ROM_SHA1=<40 lower-case hex digits>)", file=sys.stderr)
        return 1
    stamp = args.stamp
    if stamp is None:
        stamp = int(settings.get("data_stamp", "0"), 0) or DEFAULT_STAMP
    steps = 4
    progress(0, steps)
    try:
        with open(args.rom, "rb") as f:
            raw = f.read(DUMP_SIZE + COPIER_HEADER + 1)
    except OSError as e:
        print("setup: cannot read the ROM: %s" % e, file=sys.stderr)
        return 1
    try:
        dump = checked_dump(raw, digest)
    except SetupError as e:
        print("setup: %s" % e, file=sys.stderr)
        return 1
    os.makedirs(args.workdir, exist_ok=True)
    progress(1, steps)

    target = os.path.join(args.out, "qv_assets.dat")
    old = read_container(target) if os.path.exists(target) else None
    if os.path.exists(target) and old is None:
        print("setup: %s cannot be read as a container; it is replaced" % target, flush=True)
    # What the kit does not make is carried over from the container it replaces.
    kept = [e for e in old or [] if e[0] not in (KIND_EXCERPT, KIND_STAMP)]
    converted = [e for e in kept if not KIND_PACK_FIRST <= e[0] <= KIND_PACK_LAST]
    if converted and stamp_of(old) != stamp:
        print("setup: %s holds %d record(s) that this kit cannot make, without this build's data stamp "
              "(another build's data); it stays as it is (move it away to make a new one)"
              % (target, len(converted)), file=sys.stderr)
        return 1

    try:
        ranges = excerpt_ranges(kit)
    except (OSError, ValueError) as e:
        print("setup: %s" % e, file=sys.stderr)
        return 1
    entries = [(KIND_STAMP, 0, struct.pack("<Q", stamp))]
    for off, length in ranges:
        entries.append((KIND_EXCERPT, off, dump[off:off + length]))
    print("setup: %d ROM excerpts" % len(ranges), flush=True)
    progress(2, steps)

    old_pack = [e for e in kept if KIND_PACK_FIRST <= e[0] <= KIND_PACK_LAST]
    pack_from = args.tables or os.path.join(args.out, "qv_tables.dat")
    pack = None
    if args.tables or not old_pack:
        pack = read_container(pack_from) if os.path.exists(pack_from) else None
        pack = [e for e in pack or [] if KIND_PACK_FIRST <= e[0] <= KIND_PACK_LAST] or None
    if pack:
        kept = [e for e in kept if not KIND_PACK_FIRST <= e[0] <= KIND_PACK_LAST]
        entries += pack
        print("setup: table pack taken from %s" % pack_from, flush=True)
    elif old_pack:
        print("setup: table pack kept from %s" % target, flush=True)
    else:
        print("setup: no table pack here; the data folder needs qv_tables.dat beside the container", flush=True)
    entries += kept
    progress(3, steps)

    try:
        os.makedirs(args.out, exist_ok=True)
        write_container(target, entries, old)
    except SetupError as e:
        print("setup: %s" % e, file=sys.stderr)
        return 1
    except OSError as e:
        print("setup: cannot write the container: %s" % e, file=sys.stderr)
        return 1
    progress(4, steps)
    print("setup: done", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
