#!/usr/bin/env python3
"""Writes the page's copy of the built-in font: only the characters the
game's text atlas packs (the ranges in platform/render/assets/font.cpp), so
a phone downloads a fifth of the font and draws every letter the same.

    font_subset.py FONT.ttf FONT_CPP OUT.ttf
"""
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont


def atlas_ranges(font_cpp):
    text = open(font_cpp, encoding="utf-8").read()
    block = re.search(r"kRanges\[\]\s*=\s*\{(.*?)\n\};", text, re.S)
    if not block:
        sys.exit(f"font_subset: no kRanges in {font_cpp}")
    pairs = re.findall(r"\{\s*0x([0-9A-Fa-f]+)\s*,\s*0x([0-9A-Fa-f]+)\s*\}", block.group(1))
    if not pairs:
        sys.exit(f"font_subset: kRanges in {font_cpp} holds no ranges")
    return [(int(a, 16), int(b, 16)) for a, b in pairs]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, font_cpp, out = sys.argv[1:]
    wanted = {c for a, b in atlas_ranges(font_cpp) for c in range(a, b + 1)}
    options = subset.Options()
    options.layout_features = ["*"]   # kerning and the rest, for the kept letters
    options.legacy_kern = True        # the old kern table, the one the atlas reads
    options.drop_tables += ["MATH", "FFTM"]
    options.name_IDs = ["*"]          # the font's names and licence, as they are
    options.notdef_outline = True
    options.hinting = False           # the atlas rasterises without hints
    font = subset.load_font(source, options)
    full = set(font.getBestCmap())
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(wanted))
    subsetter.subset(font)
    subset.save_font(font, out, options)
    # Every letter the atlas would have found in the whole font is there,
    # and every kerning pair between two of them.
    kept_font = TTFont(out)
    kept = set(kept_font.getBestCmap())
    lost = sorted((wanted & full) - kept)
    if lost:
        sys.exit("font_subset: lost " + ", ".join(f"U+{c:04X}" for c in lost[:10]))
    if kern_pairs(kept_font) != kern_pairs(TTFont(source), kept):
        sys.exit("font_subset: the kerning of the kept letters changed")


def kern_pairs(font, among=None):
    """The kern table's pairs by character, of characters in `among` if given."""
    by_glyph = {}
    for c, g in font.getBestCmap().items():
        by_glyph.setdefault(g, []).append(c)
    pairs = {}
    for table in font["kern"].kernTables if "kern" in font else []:
        for (left, right), value in table.kernTable.items():
            for a in by_glyph.get(left, []):
                for b in by_glyph.get(right, []):
                    if among is None or (a in among and b in among):
                        pairs[(a, b)] = value
    return pairs


if __name__ == "__main__":
    main()
