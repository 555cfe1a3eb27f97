#!/usr/bin/python3
"""The browser tests' driver: serves a folder on 127.0.0.1, runs Debian's Chromium headless on it
and drives it through the DevTools protocol over a pipe (or Firefox ESR through WebDriver BiDi,
firefox_bidi.py), taking one command a line on standard input and answering each with "ok" and its
lines, or with "error WHY".

    browser_driver.py FOLDER PAGE WIDTH HEIGHT [chromium|firefox]

Commands: open | shot PATH [X Y WIDTH HEIGHT] | key down|up CODE | tap CODE MILLISECONDS [KEY [MODIFIERS]] |
touch ID X Y | untouch ID | touchtap ID X Y MILLISECONDS | header NAME VALUE | hide | show | resize WIDTH HEIGHT [RATIO [mobile|touch]] | prelude SCRIPT | noscript | downloads FOLDER | cast FOLDER | uncast |
network LATENCY KBITS|offline | installable | cpu | console | alerts | eval EXPRESSION | quit.
The folder is served as scripts/play-web serves it (its Site handler). The console, the alerts and cpu answer a count, then one line each
(newlines written as \\n); eval answers the value in JSON; shot the monotonic seconds before and
after; key the monotonic and the calendar second it was sent.
"""
import base64
import functools
import importlib.machinery
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

CHROMIUM = '/usr/bin/chromium'
# Quiet: nothing of the browser's own reaches the network or changes between runs.
CHROMIUM_OPTIONS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                    '--disable-background-networking', '--disable-component-update',
                    '--disable-sync', '--remote-debugging-pipe', '--mute-audio',
                    '--disable-background-timer-throttling', '--disable-renderer-backgrounding']
# The protocol's key events carry the Windows key code beside the DOM names.
KEYS = {
    'Space': (' ', 32), 'ArrowLeft': ('ArrowLeft', 37), 'ArrowRight': ('ArrowRight', 39),
    'ArrowUp': ('ArrowUp', 38), 'ArrowDown': ('ArrowDown', 40), 'Escape': ('Escape', 27),
    'F12': ('F12', 123), 'PrintScreen': ('PrintScreen', 44), 'KeyF': ('f', 70), 'KeyP': ('p', 80),
    'Enter': ('Enter', 13), 'Tab': ('Tab', 9),
}
LOAD_DEADLINE = 30


PLAY_WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts',
                        'play-web')
PLAY_WEB_MODULE = importlib.machinery.SourceFileLoader('play_web', PLAY_WEB).load_module()


class Quiet(PLAY_WEB_MODULE.Site):
    # Sent with every answer from now on (the header command), as a site's server might.
    extra_headers = {}
    # With the network off the server answers nothing: the connection closes unanswered, which
    # is a network error to the browser, whichever of its parts asks.
    offline = False

    def handle(self):
        if not Quiet.offline:
            super().handle()

    def end_headers(self):
        for name, value in Quiet.extra_headers.items():
            self.send_header(name, value)
        super().end_headers()


def Serve(folder):
    handler = functools.partial(Quiet, directory=folder)
    server = PLAY_WEB_MODULE.Server(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Protocol:
    """What both browsers' protocols share: numbered commands, each one's reply waited for, and
    the events that come among the replies handed to Note. A protocol brings Post (sends a
    command, gives its id), Read (the next message), IsEvent and Failure (a reply's error, or
    None)."""

    def __init__(self):
        self.next_id = 0
        self.replies = {}
        self.console = []
        self.alerts = []

    def Numbered(self, method, params):
        self.next_id += 1
        return {'id': self.next_id, 'method': method, 'params': params or {}}

    def Send(self, method, params=None, **options):
        wanted = self.Post(method, params, **options)
        while wanted not in self.replies:
            self.Receive()
        reply = self.replies.pop(wanted)
        failure = self.Failure(reply)
        if failure is not None:
            raise RuntimeError('%s: %s' % (method, failure))
        return reply.get('result', {})

    def Receive(self):
        message = self.Read()
        if self.IsEvent(message):
            self.Note(message)
        else:
            self.replies[message['id']] = message


class Browser(Protocol):
    def __init__(self, width, height):
        super().__init__()
        self.profile = tempfile.mkdtemp(prefix='torvak-chromium-')
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        options = list(CHROMIUM_OPTIONS)
        if os.geteuid() == 0:
            options.append('--no-sandbox')
        options += ['--user-data-dir=' + self.profile, '--window-size=%d,%d' % (width, height),
                    'about:blank']

        def Pipes():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        self.process = subprocess.Popen([CHROMIUM] + options, preexec_fn=Pipes, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b''
        self.events = []
        self.session = None
        self.cast = None
        # The fingers on the emulated touch screen, by id: where each is.
        self.touches = {}

    def Post(self, method, params=None, session=True):
        message = self.Numbered(method, params)
        if session and self.session:
            message['sessionId'] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b'\0')
        return message['id']

    def Read(self):
        while b'\0' not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError('the browser went away')
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(message)

    @staticmethod
    def IsEvent(message):
        return 'method' in message

    @staticmethod
    def Failure(reply):
        return reply['error'] if 'error' in reply else None

    # Events are kept as they come: the console's lines and the alerts, answered at once.
    def Note(self, event):
        method = event['method']
        params = event.get('params', {})
        if method == 'Runtime.consoleAPICalled':
            self.console.append(' '.join(str(argument.get('value', ''))
                                         for argument in params.get('args', [])))
        elif method == 'Runtime.exceptionThrown':
            details = params.get('exceptionDetails', {})
            self.console.append('exception: ' + details.get('exception', {}).get(
                'description', details.get('text', '')))
        elif method == 'Page.screencastFrame' and self.cast:
            path = '%s/%.6f.png' % (self.cast, params['metadata']['timestamp'])
            with open(path, 'wb') as file:
                file.write(base64.b64decode(params['data']))
            self.Post('Page.screencastFrameAck', {'sessionId': params['sessionId']})
        elif method == 'Page.javascriptDialogOpening':
            self.alerts.append(params.get('message', ''))
            self.Post('Page.handleJavaScriptDialog', {'accept': True})
        else:
            self.events.append(event)

    def WaitFor(self, method, deadline):
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            for event in self.events:
                if event['method'] == method:
                    self.events.remove(event)
                    return event
            self.Receive()
        raise RuntimeError('no %s within %d s' % (method, deadline))

    def Attach(self):
        targets = self.Send('Target.getTargets', session=False)['targetInfos']
        self.page = next(target for target in targets if target['type'] == 'page')['targetId']
        self.session = self.Send('Target.attachToTarget',
                                 {'targetId': self.page, 'flatten': True},
                                 session=False)['sessionId']
        for domain in ('Page.enable', 'Runtime.enable'):
            self.Send(domain)

    # The page's PNG in base64, or the rectangle `clip` (x, y, width, height) of it.
    def Screenshot(self, clip):
        shape = {'format': 'png'}
        if clip:
            x, y, width, height = clip
            shape['clip'] = {'x': x, 'y': y, 'width': width, 'height': height, 'scale': 1}
        return self.Send('Page.captureScreenshot', shape)['data']

    def Quit(self):
        try:
            self.Send('Browser.close', session=False)
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def Escaped(text):
    return text.replace('\\', '\\\\').replace('\n', '\\n')


def Run(browser, address, words):
    do = words[0]
    if do == 'open':
        browser.events = []
        browser.Send('Page.navigate', {'url': address})
        browser.WaitFor('Page.loadEventFired', LOAD_DEADLINE)
        return []
    if do == 'key':
        key, code = KEYS[words[2]]
        sent = '%.6f %.6f' % (time.monotonic(), time.time())
        browser.Send('Input.dispatchKeyEvent', {
            'type': 'keyDown' if words[1] == 'down' else 'keyUp', 'code': words[2], 'key': key,
            'windowsVirtualKeyCode': code, 'nativeVirtualKeyCode': code})
        return [sent]
    # A key by its place, with another layout's letter and held modifiers where given.
    if do == 'tap':
        key, code = KEYS.get(words[1], ('', 0))
        keys = {'code': words[1], 'key': words[3] if len(words) > 3 else key,
                'windowsVirtualKeyCode': code, 'nativeVirtualKeyCode': code,
                'modifiers': int(words[4]) if len(words) > 4 else 0}
        browser.Send('Input.dispatchKeyEvent', dict(keys, type='keyDown'))
        time.sleep(int(words[2]) / 1000)
        browser.Send('Input.dispatchKeyEvent', dict(keys, type='keyUp'))
        return []
    if do == 'resize':
        kind = words[4] if len(words) > 4 else ''
        browser.Send('Emulation.setDeviceMetricsOverride', {
            'width': int(words[1]), 'height': int(words[2]),
            'deviceScaleFactor': float(words[3]) if len(words) > 3 else 1,
            'mobile': kind in ('mobile', 'touch')})
        browser.Send('Emulation.setTouchEmulationEnabled',
                     {'enabled': kind == 'touch', 'maxTouchPoints': 5})
        return []
    # Down and up again after MILLISECONDS as the driver keeps the time, as tap does for keys.
    if do == 'touchtap':
        Run(browser, address, ['touch'] + words[1:4])
        time.sleep(int(words[4]) / 1000)
        return Run(browser, address, ['untouch', words[1]])
    # Each change of a finger is one event that lists every finger still down, as a screen's are.
    if do in ('touch', 'untouch'):
        finger = int(words[1])
        if do == 'touch':
            kind = 'touchMove' if finger in browser.touches else 'touchStart'
            browser.touches[finger] = (float(words[2]), float(words[3]))
        else:
            kind = 'touchEnd'
            del browser.touches[finger]
        browser.Send('Input.dispatchTouchEvent', {'type': kind, 'touchPoints': [
            {'x': x, 'y': y, 'id': id} for id, (x, y) in browser.touches.items()]})
        return []
    # Another tab in front, as a player switching tabs has it, and back.
    if do == 'hide':
        browser.other_tab = browser.Send('Target.createTarget', {'url': 'about:blank'},
                                         session=False)['targetId']
        browser.Send('Target.activateTarget', {'targetId': browser.other_tab}, session=False)
        return []
    if do == 'show':
        browser.Send('Target.activateTarget', {'targetId': browser.page}, session=False)
        browser.Send('Target.closeTarget', {'targetId': browser.other_tab}, session=False)
        return []
    # Every frame the page shows from now on, as FOLDER/<its time in seconds>.png.
    if do == 'cast':
        browser.cast = words[1]
        browser.Send('Page.startScreencast', {'format': 'png', 'everyNthFrame': 1})
        return []
    if do == 'uncast':
        browser.Send('Page.stopScreencast')
        browser.cast = None
        return []
    # Processor seconds of each of the browser's processes so far.
    if do == 'cpu':
        processes = browser.Send('SystemInfo.getProcessInfo', session=False)['processInfo']
        return [str(len(processes))] + ['%s %d %.3f' % (process['type'], process['id'],
                                                        process['cpuTime'])
                                        for process in processes]
    # A network of LATENCY milliseconds each way and KBITS kilobits a second, or none at all.
    if do == 'network':
        Quiet.offline = words[1] == 'offline'
        conditions = {'offline': Quiet.offline, 'latency': 0, 'downloadThroughput': -1,
                      'uploadThroughput': -1}
        if not Quiet.offline:
            rate = int(words[2]) * 1000 / 8
            conditions.update(latency=int(words[1]), downloadThroughput=rate,
                              uploadThroughput=rate)
        browser.Send('Network.enable')
        browser.Send('Network.emulateNetworkConditions', conditions)
        return []
    # Why the browser would not offer to install the page, one reason a line.
    if do == 'installable':
        errors = browser.Send('Page.getInstallabilityErrors')['installabilityErrors']
        return [str(len(errors))] + [error['errorId'] for error in errors]
    # What the next loads run before the page's own scripts, or that they run no script at all.
    if do == 'prelude':
        browser.Send('Page.addScriptToEvaluateOnNewDocument', {'source': ' '.join(words[1:])})
        return []
    if do == 'noscript':
        browser.Send('Emulation.setScriptExecutionDisabled', {'value': True})
        return []
    if do == 'downloads':
        browser.Send('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': words[1]},
                     session=False)
        return []
    if do == 'console':
        # A round trip first, so that what the page did by now has been seen.
        browser.Send('Runtime.evaluate', {'expression': '0'})
        return [str(len(browser.console))] + [Escaped(line) for line in browser.console]
    if do == 'alerts':
        browser.Send('Runtime.evaluate', {'expression': '0'})
        return [str(len(browser.alerts))] + [Escaped(alert) for alert in browser.alerts]
    if do == 'eval':
        result = browser.Send('Runtime.evaluate', {'expression': ' '.join(words[1:]),
                                                   'returnByValue': True})
        return [json.dumps(result.get('result', {}).get('value'))]
    raise RuntimeError('unknown command ' + do)


def Answer(lines):
    sys.stdout.write(''.join(line + '\n' for line in lines))
    sys.stdout.flush()


def Shot(browser, words):
    clip = [float(word) for word in words[2:]] if len(words) == 6 else None
    start = time.monotonic()
    data = browser.Screenshot(clip)
    end = time.monotonic()
    with open(words[1], 'wb') as file:
        file.write(base64.b64decode(data))
    return ['%.6f %.6f' % (start, end)]


# The server's part, and the screenshot's file and times, are the same whichever browser asks.
def RunOn(engine, browser, address, words):
    if words[0] == 'header':
        Quiet.extra_headers[words[1]] = ' '.join(words[2:])
        return []
    if words[0] == 'shot':
        return Shot(browser, words)
    return engine.Run(browser, address, words)


def Main():
    folder, page, width, height = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
    engine = sys.modules[__name__]
    if len(sys.argv) > 5 and sys.argv[5] == 'firefox':
        import firefox_bidi as engine
    server = Serve(folder)
    address = 'http://127.0.0.1:%d/%s' % (server.server_address[1], page)
    browser = engine.Browser(int(width), int(height))
    try:
        browser.Attach()
        RunOn(engine, browser, address, ['resize', width, height])
        Answer(['ok ' + address])
        for line in sys.stdin:
            words = line.split()
            if not words or words[0] == 'quit':
                break
            try:
                Answer(['ok'] + RunOn(engine, browser, address, words))
            except (RuntimeError, KeyError, IndexError, OSError) as error:
                Answer(['error ' + Escaped(str(error))])
    finally:
        browser.Quit()
        server.shutdown()


if __name__ == '__main__':
    Main()
