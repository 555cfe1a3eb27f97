#!/usr/bin/python3
# Cuts a serif face to the characters given and names it TORVAK Serif, as IPA Mincho's licence
# asks of a changed face: the web build ships it beside the page, the Linux build links it in.
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

NAMES = {1: 'TORVAK Serif', 2: 'Regular', 4: 'TORVAK Serif', 6: 'TORVAKSerif'}
WINDOWS_PLATFORM, UNICODE_BMP, US_ENGLISH = 3, 1, 0x409

source, target, characters = sys.argv[1:]
font = TTFont(source)
options = subset.Options()
options.name_IDs = []
subsetter = subset.Subsetter(options)
subsetter.populate(text=characters)
subsetter.subset(font)
for name_id, text in NAMES.items():
    font['name'].setName(text, name_id, WINDOWS_PLATFORM, UNICODE_BMP, US_ENGLISH)
font.save(target)
