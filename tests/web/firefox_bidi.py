"""The browser driver's Firefox side: Debian's Firefox ESR headless, driven through WebDriver BiDi
over a WebSocket client of our own, answering the driver's commands as the Chromium side does.
What BiDi has no means for here (the processor figures, the screencast, touch screens, scripts
off, a key's letter apart from its place, Print Screen and so its downloads) answers an error."""
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time

from browser_driver import Escaped, Protocol

FIREFOX = '/usr/bin/firefox-esr'
START_DEADLINE = 60
ANSWER_DEADLINE = 60
LISTENING = 'WebDriver BiDi listening on ws://'
# A key event's dispatch in the page, about a frame at the most (2-13 ms seen on a loaded machine).
DISPATCH_MILLISECONDS = 16
# The profile's own settings: no first-run pages, nothing of the browser's reaches the network,
# and a page in a background tab keeps its timers, as Chromium is told.
PREFERENCES = {
    'browser.shell.checkDefaultBrowser': False,
    'datareporting.policy.dataSubmissionEnabled': False,
    'toolkit.telemetry.reportingpolicy.firstRun': False,
    'app.update.disabledForTesting': True,
    'network.captive-portal-service.enabled': False,
    'network.connectivity-service.enabled': False,
    'dom.min_background_timeout_value': 0,
    'dom.timeout.enable_budget_timer_throttling': False,
}
# WebDriver's characters for the keys the driver names by KeyboardEvent.code.
KEYS = {
    'Space': '\ue00d', 'ArrowLeft': '\ue012', 'ArrowRight': '\ue014', 'ArrowUp': '\ue013',
    'ArrowDown': '\ue015', 'Escape': '\ue00c', 'F12': '\ue03c', 'Enter': '\ue007', 'Tab': '\ue004',
    'KeyF': 'f', 'KeyP': 'p',
}
# The protocol's modifier bits as tap gives them (Alt 1, Ctrl 2, Meta 4, Shift 8), as keys.
SHIFT = '\ue008'
MODIFIERS = ((1, '\ue00a'), (2, '\ue009'), (4, '\ue03d'), (8, SHIFT))
OPCODE_TEXT = 1
OPCODE_CLOSE = 8
OPCODE_PING = 9
OPCODE_PONG = 10


class WebSocket:
    """A client's end of one WebSocket: text messages whole, pings answered."""

    def __init__(self, host, port, path):
        self.socket = socket.create_connection((host, port), timeout=ANSWER_DEADLINE)
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall(('GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n'
                             'Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n'
                             'Sec-WebSocket-Version: 13\r\n\r\n' % (path, host, port, key)).encode())
        self.buffer = b''
        while b'\r\n\r\n' not in self.buffer:
            self.buffer += self.Read()
        head, self.buffer = self.buffer.split(b'\r\n\r\n', 1)
        if b' 101 ' not in head.split(b'\r\n')[0]:
            raise RuntimeError('no WebSocket: ' + head.split(b'\r\n')[0].decode())

    def Read(self):
        chunk = self.socket.recv(1 << 20)
        if not chunk:
            raise RuntimeError('the browser went away')
        return chunk

    def Take(self, count):
        while len(self.buffer) < count:
            self.buffer += self.Read()
        taken, self.buffer = self.buffer[:count], self.buffer[count:]
        return taken

    # A client masks every frame it sends.
    def SendFrame(self, opcode, payload):
        head = bytes([0x80 | opcode])
        if len(payload) < 126:
            head += bytes([0x80 | len(payload)])
        elif len(payload) < 1 << 16:
            head += bytes([0x80 | 126]) + struct.pack('>H', len(payload))
        else:
            head += bytes([0x80 | 127]) + struct.pack('>Q', len(payload))
        mask = os.urandom(4)
        self.socket.sendall(head + mask + bytes(byte ^ mask[i % 4]
                                                for i, byte in enumerate(payload)))

    def Send(self, text):
        self.SendFrame(OPCODE_TEXT, text.encode())

    def Receive(self):
        message = b''
        while True:
            first, second = self.Take(2)
            length = second & 0x7f
            if length == 126:
                length = struct.unpack('>H', self.Take(2))[0]
            elif length == 127:
                length = struct.unpack('>Q', self.Take(8))[0]
            payload = self.Take(length)
            opcode = first & 0x0f
            if opcode == OPCODE_PING:
                self.SendFrame(OPCODE_PONG, payload)
                continue
            if opcode == OPCODE_CLOSE:
                raise RuntimeError('the browser closed the connection')
            if opcode == OPCODE_PONG:
                continue
            message += payload
            if first & 0x80:
                return message.decode()

    def Close(self):
        self.socket.close()


# A BiDi remote value as JSON would have carried it: what has no JSON form is null or {}.
def Plain(value):
    kind = value.get('type')
    if kind in ('string', 'boolean'):
        return value['value']
    if kind == 'number':
        return value['value'] if not isinstance(value['value'], str) else None
    if kind == 'bigint':
        return int(value['value'])
    if kind == 'array':
        return [Plain(item) for item in value.get('value', [])]
    if kind == 'object':
        return {key if isinstance(key, str) else str(Plain(key)): Plain(item)
                for key, item in value.get('value', [])}
    if kind in ('undefined', 'null'):
        return None
    return {}


class Browser(Protocol):
    def __init__(self, width, height):
        super().__init__()
        # The profile and the home Firefox sees live in the test's build folder, not the user's.
        self.profile = tempfile.mkdtemp(prefix='torvak-firefox-', dir=os.getcwd())
        home = os.path.join(self.profile, 'home')
        os.mkdir(home)
        with open(os.path.join(self.profile, 'user.js'), 'w') as file:
            for name, value in PREFERENCES.items():
                file.write('user_pref(%s, %s);\n' % (json.dumps(name), json.dumps(value)))
        environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + '/.config',
                           XDG_CACHE_HOME=home + '/.cache', XDG_DATA_HOME=home + '/.local/share',
                           MOZ_CRASHREPORTER_DISABLE='1', MOZ_HEADLESS_WIDTH=str(width),
                           MOZ_HEADLESS_HEIGHT=str(height))
        self.log = os.path.join(self.profile, 'firefox.log')
        with open(self.log, 'wb') as log:
            self.process = subprocess.Popen(
                [FIREFOX, '--headless', '--no-remote', '--profile', self.profile,
                 '--remote-debugging-port', '0', 'about:blank'],
                env=environment, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.socket = None

    def Port(self):
        end = time.monotonic() + START_DEADLINE
        while time.monotonic() < end:
            with open(self.log, errors='replace') as log:
                for line in log:
                    if LISTENING in line:
                        return int(line.split(LISTENING)[1].split(':')[1])
            if self.process.poll() is not None:
                raise RuntimeError('Firefox ended at its start')
            time.sleep(0.05)
        raise RuntimeError('Firefox did not listen within %d s' % START_DEADLINE)

    def Post(self, method, params=None):
        message = self.Numbered(method, params)
        self.socket.Send(json.dumps(message))
        return message['id']

    def Read(self):
        return json.loads(self.socket.Receive())

    @staticmethod
    def IsEvent(message):
        return message.get('type') == 'event'

    @staticmethod
    def Failure(reply):
        if reply.get('type') != 'error':
            return None
        return '%s %s' % (reply.get('error'), reply.get('message'))

    # The console's lines, the page's exceptions and its alerts, answered at once.
    def Note(self, event):
        method = event['method']
        params = event.get('params', {})
        if method == 'log.entryAdded':
            prefix = 'exception: ' if params.get('type') == 'javascript' else ''
            self.console.append(prefix + (params.get('text') or ''))
        elif method == 'browsingContext.userPromptOpened':
            self.alerts.append(params.get('message', ''))
            self.Post('browsingContext.handleUserPrompt',
                      {'context': params['context'], 'accept': True})

    def Attach(self):
        self.socket = WebSocket('127.0.0.1', self.Port(), '/session')
        self.Send('session.new', {'capabilities': {
            'alwaysMatch': {'unhandledPromptBehavior': {'default': 'ignore'}}}})
        self.Send('session.subscribe',
                  {'events': ['log.entryAdded', 'browsingContext.userPromptOpened']})
        self.page = self.Send('browsingContext.getTree', {'maxDepth': 0})['contexts'][0]['context']
        # The first key of a session costs the browser most: spent here, on the blank page, so
        # that the page's first tap is held no longer than its next.
        self.Keys([{'type': 'keyDown', 'value': SHIFT}, {'type': 'keyUp', 'value': SHIFT}])

    def Keys(self, actions):
        self.Send('input.performActions', {'context': self.page, 'actions': [
            {'type': 'key', 'id': 'keyboard', 'actions': actions}]})

    # The viewport's PNG in base64, or the rectangle `clip` (x, y, width, height) of it.
    def Screenshot(self, clip):
        shape = {'context': self.page, 'origin': 'viewport'}
        if clip:
            x, y, width, height = clip
            shape['clip'] = {'type': 'box', 'x': x, 'y': y, 'width': width, 'height': height}
        return self.Send('browsingContext.captureScreenshot', shape)['data']

    def Quit(self):
        try:
            if self.socket:
                self.Send('browser.close')
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()
            self.process.wait()
        if self.socket:
            self.socket.Close()
        shutil.rmtree(self.profile, ignore_errors=True)


def Key(code):
    if code not in KEYS:
        raise RuntimeError('WebDriver has no key for ' + code)
    return KEYS[code]


def Run(browser, address, words):
    do = words[0]
    if do == 'open':
        browser.Send('browsingContext.navigate',
                     {'context': browser.page, 'url': address, 'wait': 'complete'})
        return []
    if do == 'key':
        key = Key(words[2])
        sent = '%.6f %.6f' % (time.monotonic(), time.time())
        browser.Keys([{'type': 'keyDown' if words[1] == 'down' else 'keyUp', 'value': key}])
        return [sent]
    # WebDriver names a key by its character alone: its place and letter cannot differ.
    if do == 'tap':
        key = Key(words[1])
        if len(words) > 3 and words[3] != key:
            raise RuntimeError('WebDriver cannot send %s at the place of %s' % (words[3], words[1]))
        held = [modifier for bit, modifier in MODIFIERS
                if len(words) > 4 and int(words[4]) & bit]
        # The browser keeps the time, as a round trip each way would hold the key a frame or two
        # longer than asked; its own dispatch of the key up, a turn of the page's event loop,
        # takes up to a frame of it.
        pause = max(0, int(words[2]) - DISPATCH_MILLISECONDS)
        browser.Keys([{'type': 'keyDown', 'value': value} for value in held + [key]] +
                     [{'type': 'pause', 'duration': pause}] +
                     [{'type': 'keyUp', 'value': value} for value in [key] + held[::-1]])
        return []
    if do == 'resize':
        if len(words) > 4 and words[4]:
            raise RuntimeError('no %s screen through WebDriver BiDi' % words[4])
        browser.Send('browsingContext.setViewport', {
            'context': browser.page,
            'viewport': {'width': int(words[1]), 'height': int(words[2])},
            'devicePixelRatio': float(words[3]) if len(words) > 3 else 1})
        return []
    # Another tab in front, as a player switching tabs has it, and back.
    if do == 'hide':
        browser.other_tab = browser.Send('browsingContext.create', {'type': 'tab'})['context']
        return []
    if do == 'show':
        browser.Send('browsingContext.activate', {'context': browser.page})
        browser.Send('browsingContext.close', {'context': browser.other_tab})
        return []
    if do == 'prelude':
        browser.Send('script.addPreloadScript',
                     {'functionDeclaration': '() => { %s }' % ' '.join(words[1:])})
        return []
    if do == 'console':
        # A round trip first, so that what the page did by now has been seen.
        Evaluate(browser, '0')
        return [str(len(browser.console))] + [Escaped(line) for line in browser.console]
    if do == 'alerts':
        Evaluate(browser, '0')
        return [str(len(browser.alerts))] + [Escaped(alert) for alert in browser.alerts]
    if do == 'eval':
        return [json.dumps(Evaluate(browser, ' '.join(words[1:])))]
    if do in ('touch', 'untouch', 'touchtap', 'cast', 'uncast', 'cpu', 'noscript', 'downloads'):
        raise RuntimeError('%s: not in the Firefox driver' % do)
    raise RuntimeError('unknown command ' + do)


def Evaluate(browser, expression):
    result = browser.Send('script.evaluate', {
        'expression': expression, 'target': {'context': browser.page}, 'awaitPromise': False,
        'resultOwnership': 'none'})
    if result.get('type') == 'exception':
        raise RuntimeError('exception: ' + result['exceptionDetails'].get('text', ''))
    return Plain(result['result'])
