#!/usr/bin/env python3
"""Generates the catalogue's Unicode tables from the Unicode Character Database.

  gen_unicode_tables.py --ucd DIR --out FILE

DIR holds the UCD text files (Debian's unicode-data package installs them in /usr/share/unicode):
  UnicodeData.txt            simple lower-case mappings (field 13)
  SpecialCasing.txt          unconditional full lower-case mappings (U+0130 -> i + U+0307, ...)
  DerivedCoreProperties.txt  Cased and Case_Ignorable, for the Final_Sigma rule
  PropList.txt               White_Space

FILE is a C++ fragment included by src/text/unicode_text.cpp. Every code point is looked up
through two stages: kStage1[cp >> kShift] names a block of kBlock entries in kStage2, whose entry
is an index into kRecords. A record gives the lower-case mapping (a code-point delta, or a string
in kSpecial) and the property flags. Identical blocks and identical records are shared.
"""

from __future__ import annotations

import argparse
import os
import sys

MAX_CP = 0x110000
SHIFT = 7
BLOCK = 1 << SHIFT

FLAG_WHITE_SPACE = 1
FLAG_CASED = 2
FLAG_CASE_IGNORABLE = 4


def ranges(path: str, prop: str):
    """Yields (first, last) code point ranges that have `prop` in a UCD property file."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            cps, name = (part.strip() for part in line.split(";")[:2])
            if name != prop:
                continue
            if ".." in cps:
                a, b = cps.split("..")
                yield int(a, 16), int(b, 16)
            else:
                yield int(cps, 16), int(cps, 16)


def utf8_len(cp: int) -> int:
    return 1 if cp < 0x80 else 2 if cp < 0x800 else 3 if cp < 0x10000 else 4


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--ucd", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()

    lower: dict[int, list[int]] = {}
    with open(os.path.join(a.ucd, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 15:
                continue
            if fields[13]:
                lower[int(fields[0], 16)] = [int(fields[13], 16)]

    # Unconditional full mappings replace the simple ones; conditional ones (a fifth field) are
    # either language-specific (not applied) or Final_Sigma, which the lower-casing code applies.
    with open(os.path.join(a.ucd, "SpecialCasing.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [x.strip() for x in line.split(";")]
            if len(fields) > 4 and fields[4]:
                continue
            cp = int(fields[0], 16)
            mapping = [int(x, 16) for x in fields[1].split()]
            if mapping == [cp]:
                lower.pop(cp, None)
            else:
                lower[cp] = mapping

    flags = bytearray(MAX_CP)
    for first, last in ranges(os.path.join(a.ucd, "PropList.txt"), "White_Space"):
        for cp in range(first, last + 1):
            flags[cp] |= FLAG_WHITE_SPACE
    core = os.path.join(a.ucd, "DerivedCoreProperties.txt")
    for prop, bit in (("Cased", FLAG_CASED), ("Case_Ignorable", FLAG_CASE_IGNORABLE)):
        for first, last in ranges(core, prop):
            for cp in range(first, last + 1):
                flags[cp] |= bit

    # The lower-casing code writes into a buffer sized for the worst growth; check it here.
    growth = max(sum(utf8_len(c) for c in m) / utf8_len(cp) for cp, m in lower.items())
    if growth > 1.5:
        sys.exit(f"lower-case growth {growth} exceeds the 3/2 the catalogue allows for")

    special: list[int] = []  # UTF-8 bytes of the multi-code-point mappings
    records: dict[tuple[int, int, int, int], int] = {(0, 0, 0, 0): 0}
    per_cp = [0] * MAX_CP
    for cp in range(MAX_CP):
        m = lower.get(cp)
        delta, s_off, s_len = 0, 0, 0
        if m is not None and len(m) == 1:
            delta = m[0] - cp
        elif m is not None:
            text = "".join(chr(c) for c in m).encode("utf-8")
            s_off, s_len = len(special), len(text)
            special.extend(text)
        key = (delta, s_off, s_len, flags[cp])
        if key not in records:
            records[key] = len(records)
        per_cp[cp] = records[key]
    if len(records) > 0xFFFF:
        sys.exit("too many distinct records")

    blocks: dict[tuple[int, ...], int] = {}
    stage1 = []
    stage2: list[int] = []
    for start in range(0, MAX_CP, BLOCK):
        block = tuple(per_cp[start:start + BLOCK])
        if block not in blocks:
            blocks[block] = len(blocks)
            stage2.extend(block)
        stage1.append(blocks[block])

    def rows(values, per_line=24):
        values = list(values)
        return "\n".join("    " + ", ".join(str(v) for v in values[i:i + per_line]) + ","
                         for i in range(0, len(values), per_line))

    # A direct table for the two-byte range (Latin, Greek, Cyrillic, ...), where most non-ASCII
    # letters of playlists are: the lower-case code point when it is a single one that also takes
    # two bytes, else 0 (the general path decides, as for capital sigma and Final_Sigma).
    two_byte = []
    for cp in range(0x80, 0x800):
        m = lower.get(cp, [cp])
        two_byte.append(m[0] if len(m) == 1 and 0x80 <= m[0] < 0x800 and cp != 0x03A3 else 0)

    record_type = "std::uint8_t" if len(records) <= 0x100 else "std::uint16_t"
    ordered = sorted(records.items(), key=lambda kv: kv[1])
    out = [
        "// Generated by tools/unicode/gen_unicode_tables.py from the Unicode Character Database.",
        "// Do not edit: the build regenerates it.",
        "// clang-format off",
        f"constexpr unsigned kShift = {SHIFT};",
        f"constexpr unsigned kBlock = {BLOCK};",
        f"constexpr std::uint8_t kFlagWhiteSpace = {FLAG_WHITE_SPACE};",
        f"constexpr std::uint8_t kFlagCased = {FLAG_CASED};",
        f"constexpr std::uint8_t kFlagCaseIgnorable = {FLAG_CASE_IGNORABLE};",
        "struct CaseRecord {",
        "  std::int32_t delta;           // lower case = code point + delta, when special_length is 0",
        "  std::uint16_t special_offset;  // else the UTF-8 bytes kSpecial[offset, offset + length)",
        "  std::uint8_t special_length;",
        "  std::uint8_t flags;",
        "};",
        f"constexpr CaseRecord kRecords[{len(ordered)}] = {{",
        "\n".join(f"    {{{d}, {o}, {n}, {fl}}}," for (d, o, n, fl), _ in ordered),
        "};",
        f"constexpr unsigned char kSpecial[{max(len(special), 1)}] = {{",
        rows(special or [0]),
        "};",
        f"constexpr std::uint16_t kStage1[{len(stage1)}] = {{",
        rows(stage1),
        "};",
        f"constexpr {record_type} kStage2[{len(stage2)}] = {{",
        rows(stage2),
        "};",
        f"constexpr std::uint16_t kTwoByteLower[{len(two_byte)}] = {{  // U+0080 to U+07FF",
        rows(two_byte, 16),
        "};",
        "// clang-format on",
        "",
    ]
    text = "\n".join(out)
    tmp = a.out + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, a.out)
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
