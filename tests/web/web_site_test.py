#!/usr/bin/python3
"""The page's folder as scripts/build-web makes it and scripts/play-web serves it: every name by
content is its content's, every file the page or the worker names is there, each compressed copy
is the file itself, and the server sends the copy the browser accepts with the caching its name
allows.

    web_site_test.py FOLDER
"""
import gzip
import hashlib
import http.client
import importlib.machinery
import json
import os
import re
import subprocess
import sys
import threading
import unittest
from http.server import ThreadingHTTPServer

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
PLAY_WEB = importlib.machinery.SourceFileLoader(
    'play_web', os.path.join(SOURCE, 'scripts', 'play-web')).load_module()
FOLDER = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(SOURCE, 'build', 'web')
COMPRESSED = ('.gz', '.br')


def Read(path):
    with open(path, 'rb') as file:
        return file.read()


def PlainFiles():
    return sorted(name for name in os.listdir(FOLDER) if not name.endswith(COMPRESSED))


def Named(pattern):
    return next(name for name in PlainFiles() if re.fullmatch(pattern, name))


class Folder(unittest.TestCase):
    def test_names_by_content_are_their_contents(self):
        named = [name for name in PlainFiles() if PLAY_WEB.NAMED_BY_CONTENT.search(name)]
        self.assertEqual(len(named), 4, named)
        for name in named:
            digest = hashlib.sha256(Read(os.path.join(FOLDER, name))).hexdigest()
            self.assertEqual(name.split('.')[1], digest[:12], name)

    def test_each_name_asked_for_is_there(self):
        index = Read(os.path.join(FOLDER, 'index.html')).decode()
        start = Read(os.path.join(FOLDER, Named(r'start\.[0-9a-f]{12}\.js'))).decode()
        program = Read(os.path.join(FOLDER, Named(r'torvak\.[0-9a-f]{12}\.js'))).decode()
        for text, pattern in ((index, r'(?:href|src)="([^"#:]+)"'),
                              (start, r"'(torvak\.[0-9a-f]{12}\.js)'"),
                              (program, r'"(torvak\.[0-9a-f]{12}\.wasm)"')):
            names = re.findall(pattern, text)
            self.assertTrue(names, pattern)
            for name in names:
                self.assertIn(name, PlainFiles())

    def test_the_worker_keeps_every_file_of_the_page(self):
        worker = Read(os.path.join(FOLDER, 'sw.js')).decode()
        kept = json.loads(re.search(r'var FILES = (\[.*\]);', worker).group(1))
        self.assertEqual(kept, [name for name in PlainFiles() if name != 'sw.js'])

    def test_each_compressed_copy_is_the_file(self):
        for name in PlainFiles():
            original = Read(os.path.join(FOLDER, name))
            self.assertEqual(gzip.decompress(Read(os.path.join(FOLDER, name + '.gz'))), original,
                             name)
            unbrotli = subprocess.run(['brotli', '-dc', os.path.join(FOLDER, name + '.br')],
                                      capture_output=True, check=True)
            self.assertEqual(unbrotli.stdout, original, name)


class Server(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        handler = lambda *arguments: PLAY_WEB.Site(*arguments, directory=FOLDER)
        cls.server = ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def Get(self, path, accepted):
        connection = http.client.HTTPConnection('127.0.0.1', self.server.server_address[1])
        connection.request('GET', path, headers={'Accept-Encoding': accepted} if accepted else {})
        answer = connection.getresponse()
        body = answer.read()
        connection.close()
        return answer, body

    def test_each_file_goes_out_as_the_browser_accepts_it(self):
        wasm = Named(r'torvak\.[0-9a-f]{12}\.wasm')
        cases = [
            ('/', 'gzip, deflate, br', 'index.html', 'br', 'text/html', 'no-cache'),
            ('/' + wasm, 'gzip, deflate', wasm, 'gzip', 'application/wasm', 'immutable'),
            ('/' + wasm, '', wasm, None, 'application/wasm', 'immutable'),
            ('/manifest.webmanifest', 'br;q=1.0', 'manifest.webmanifest', 'br',
             'application/manifest+json', 'no-cache'),
            ('/sw.js', 'identity', 'sw.js', None, 'javascript', 'no-cache'),
        ]
        for path, accepted, name, encoding, kind, caching in cases:
            with self.subTest(path=path, accepted=accepted):
                answer, body = self.Get(path, accepted)
                self.assertEqual(answer.status, 200)
                self.assertEqual(answer.getheader('Content-Encoding'), encoding)
                self.assertIn(kind, answer.getheader('Content-Type'))
                self.assertIn(caching, answer.getheader('Cache-Control'))
                self.assertEqual(answer.getheader('Vary'), 'Accept-Encoding')
                self.assertEqual(int(answer.getheader('Content-Length')), len(body))
                served = os.path.join(FOLDER, name) + {'br': '.br', 'gzip': '.gz'}.get(encoding, '')
                self.assertEqual(body, Read(served))

    def test_a_missing_file_is_not_found(self):
        answer, _ = self.Get('/torvak.wasm', 'br')
        self.assertEqual(answer.status, 404)


if __name__ == '__main__':
    unittest.main()
