#!/usr/bin/python3
# Cuts a serif face to the characters of the game's GDI texts and names it TORVAK Serif, as IPA
# Mincho's licence asks of a changed face: the web build ships it beside the page, the Linux build
# links it in. With --characters it prints those characters, for the licence's note.
#
#     cut_serif.py SOURCE TARGET | cut_serif.py --characters
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

NAMES = {1: 'TORVAK Serif', 2: 'Regular', 4: 'TORVAK Serif', 6: 'TORVAKSerif'}
WINDOWS_PLATFORM, UNICODE_BMP, US_ENGLISH = 3, 1, 0x409
# "Game Over" and "SCORE " with eight digits.
CHARACTERS = 'Game OverSCORE0123456789'

if sys.argv[1:] == ['--characters']:
    print(CHARACTERS)
    sys.exit(0)
source, target = sys.argv[1:]
font = TTFont(source)
options = subset.Options()
options.name_IDs = []
subsetter = subset.Subsetter(options)
subsetter.populate(text=CHARACTERS)
subsetter.subset(font)
for name_id, text in NAMES.items():
    font['name'].setName(text, name_id, WINDOWS_PLATFORM, UNICODE_BMP, US_ENGLISH)
font.save(target)
