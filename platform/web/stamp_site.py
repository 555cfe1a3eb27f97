#!/usr/bin/python3
"""scripts/build-web's last step: the page's own files and the program (torvak.js and torvak.wasm
from PROGRAM_FOLDER) put into FOLDER beside what it holds already (the face and its licence), the
icons from the art program's Windows icon, the program, its page script and the style sheet named
by their content, and the service worker with its release and the list of files it keeps.

    stamp_site.py SOURCE_ROOT PROGRAM_FOLDER FOLDER

A file named by its content can be kept for ever: a page of a new release asks for new names, so
no cache can pair it with an older program. index.html, sw.js and the manifest keep their names
(the browser asks for them by those) and say which names belong together.
"""
import hashlib
import json
import os
import shutil
import struct
import sys

HASH_DIGITS = 12
# Enough for a tab at any pixel ratio; the home screen's icon is the largest, a PNG.
FAVICON_SIZES = (16, 32)
ICON_FILE_TYPE = 1
ICON_DIRECTORY = '<3H'
ICON_ENTRY = '<4B2H2I'
HOME_ICON = 'icon-256.png'
PNG_SIGNATURE = b'\x89PNG'
WORKER = 'sw.js'
PAGE_FILES = ('index.html', 'page.css', 'start.js', 'manifest.webmanifest')
PROGRAM_FILES = ('torvak.js', 'torvak.wasm')


def Read(path):
    with open(path, 'rb') as file:
        return file.read()


def Write(path, data):
    with open(path, 'wb') as file:
        file.write(data)


def IconImages(icon):
    """Each image of a Windows icon file: its side (256 for the 0 that stands for it) and bytes."""
    count = struct.unpack_from(ICON_DIRECTORY, icon)[2]
    images = []
    for index in range(count):
        entry = struct.unpack_from(ICON_ENTRY, icon, struct.calcsize(ICON_DIRECTORY) +
                                   index * struct.calcsize(ICON_ENTRY))
        width, size, offset = entry[0] or 256, entry[6], entry[7]
        images.append((width, entry, icon[offset:offset + size]))
    return images


def WriteIcons(windows_icon, folder):
    images = IconImages(Read(windows_icon))
    kept = [image for image in images if image[0] in FAVICON_SIZES]
    favicon = struct.pack(ICON_DIRECTORY, 0, ICON_FILE_TYPE, len(kept))
    offset = struct.calcsize(ICON_DIRECTORY) + len(kept) * struct.calcsize(ICON_ENTRY)
    for _, entry, data in kept:
        favicon += struct.pack(ICON_ENTRY, *entry[:6], len(data), offset)
        offset += len(data)
    Write(os.path.join(folder, 'favicon.ico'), favicon + b''.join(data for _, _, data in kept))
    home = next(data for width, _, data in images if data.startswith(PNG_SIGNATURE))
    Write(os.path.join(folder, HOME_ICON), home)


def NameByContent(folder, name, referrers):
    """Renames `name` to carry its content's hash and puts the new name where each referrer
    quotes it once: `referrers` holds (file, (opening quote, closing quote)) pairs."""
    path = os.path.join(folder, name)
    stem, extension = os.path.splitext(name)
    digest = hashlib.sha256(Read(path)).hexdigest()[:HASH_DIGITS]
    renamed = '%s.%s%s' % (stem, digest, extension)
    os.rename(path, os.path.join(folder, renamed))
    for referrer, (before, after) in referrers:
        referrer_path = os.path.join(folder, referrer)
        text = Read(referrer_path).decode()
        if text.count(before + name + after) != 1:
            raise SystemExit('stamp_site: %s names %s not once' % (referrer, name))
        Write(referrer_path, text.replace(before + name + after, before + renamed + after).encode())


def WriteWorker(folder, template):
    files = sorted(os.listdir(folder))
    release = hashlib.sha256()
    for name in files:
        release.update(name.encode() + b'\0' + Read(os.path.join(folder, name)))
    text = Read(template).decode()
    text = text.replace('@RELEASE@', release.hexdigest()[:HASH_DIGITS])
    text = text.replace('@FILES@', json.dumps(files))
    Write(os.path.join(folder, WORKER), text.encode())


def Main():
    source_root, program_folder, folder = sys.argv[1:]
    page_source = os.path.join(source_root, 'platform', 'web')
    for name in PAGE_FILES:
        shutil.copy(os.path.join(page_source, name), folder)
    for name in PROGRAM_FILES:
        shutil.copy(os.path.join(program_folder, name), folder)
    WriteIcons(os.path.join(source_root, 'assets', 'torvak.ico'), folder)
    # The program's names first, as the files that name them change with them.
    page = ('index.html', ('"', '"'))
    NameByContent(folder, 'torvak.wasm', [('torvak.js', ('"', '"')), page])
    NameByContent(folder, 'torvak.js', [('start.js', ("'", "'")), page])
    NameByContent(folder, 'start.js', [page])
    NameByContent(folder, 'page.css', [page])
    WriteWorker(folder, os.path.join(page_source, WORKER + '.in'))


if __name__ == '__main__':
    Main()
