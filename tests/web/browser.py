"""Headless Chromium for divizev's page: software WebGL (SwiftShader), a fresh
profile, a static server on 127.0.0.1 without special headers, the viewport
set through DevTools, and helpers to wait for the page's show state."""
import base64
import contextlib
import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = shutil.which('chromium') or '/usr/bin/chromium'
# How long a page on the stepped clock may take to reach its moment before
# the test gives up: a limit for a hang, not a pace. Software WebGL draws the
# thousand frames to a greeting page in about half a minute on a quiet
# machine and in several minutes on a busy one.
STEPPED_TIMEOUT = 900
CHROMEDRIVER = shutil.which('chromedriver') or '/usr/bin/chromedriver'


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@contextlib.contextmanager
def static_server(folder):
    """Serves `folder` on 127.0.0.1 at a free port; yields the base URL."""
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f'http://127.0.0.1:{server.server_address[1]}'
    finally:
        server.shutdown()
        server.server_close()


@contextlib.contextmanager
def chromium(width=640, height=480, webgl=True, extra_flags=(), paced=False, visible=False):
    """A Chromium whose viewport is width x height CSS pixels at a device
    pixel ratio of 1; `webgl` False turns the 3D APIs off. Animation frames
    come as fast as the page draws them, unless `paced`: then at the
    display's rate, as in a browser someone watches (a page drawing without
    pause leaves its own event loop little room, its sound's among it).
    Headless, unless `visible` and there is a display: then a window on it,
    whose compositor paces the frames as a viewer's does, and whose sound
    waits for a gesture as a viewer's browser's does."""
    shown = visible and bool(os.environ.get('DISPLAY'))
    profile = tempfile.mkdtemp(prefix='divizev-chromium-')
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ('--no-sandbox', '--use-angle=swiftshader',
                 '--enable-unsafe-swiftshader', '--hide-scrollbars',
                 '--force-color-profile=srgb', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--no-first-run',
                 '--disable-dev-shm-usage', f'--user-data-dir={profile}', *extra_flags):
        options.add_argument(flag)
    if shown:
        options.add_argument('--autoplay-policy=user-gesture-required')
        options.add_argument('--window-position=0,0')
        options.add_argument(f'--window-size={width + 100},{height + 200}')
    else:
        options.add_argument('--headless=new')
        options.add_argument(f'--window-size={width + 100},{height + 100}')
    if not paced and not shown:
        # Animation frames as fast as the page draws them, not at 60 Hz.
        options.add_argument('--disable-gpu-vsync')
        options.add_argument('--disable-frame-rate-limit')
    if not webgl:
        options.add_argument('--disable-3d-apis')
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    # A script waits for the frame in progress, which software WebGL on a
    # busy machine can take long over.
    driver.set_script_timeout(300)
    try:
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def emulate_phone(driver, width=390, height=844, density=3):
    """Makes the page a phone held upright: a mobile viewport at `density`
    with touch input."""
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': width, 'height': height, 'deviceScaleFactor': density, 'mobile': True})
    driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                           {'enabled': True, 'maxTouchPoints': 5})


def output_rate_script(rate):
    """A script for Page.addScriptToEvaluateOnNewDocument that makes every
    AudioContext run at `rate`, as a sound device at that rate would."""
    return (f'(() => {{ const Base = window.AudioContext; '
            f'window.AudioContext = class extends Base {{ '
            f'constructor(options) {{ super({{...(options || {{}}), sampleRate: {rate}}}); }} }}; }})();')


# A script for Page.addScriptToEvaluateOnNewDocument that measures how long
# the page's thread was kept from its work: a worker (whose timers a
# background tab does not slow) sends it a message every 50 ms, and
# testStall() gives the longest wait between two arrivals since the last
# testStall(true) (which starts again). The page feeds its sound from that
# thread, so a stall as long as the music it keeps ahead lets the output run
# dry on any page; shorter ones must not. Needs the page served over http (a
# worker from a blob).
STALL_METER_SCRIPT = (
    '(() => { let longest = 0; let last = performance.now();'
    "  const tick = new Blob(['setInterval(() => postMessage(0), 50);']);"
    '  const worker = new Worker(URL.createObjectURL(tick));'
    '  worker.onmessage = () => { const now = performance.now();'
    '    longest = Math.max(longest, now - last); last = now; };'
    '  window.testStall = (restart) => { const was = Math.max(longest, performance.now() - last);'
    '    if (restart) { longest = 0; last = performance.now(); } return was; };'
    '})();')
# The music the page keeps rendered ahead of its output, in seconds: the
# replayer's ring in the browser, 64 segments of 1024 frames at 48 kHz.
MUSIC_AHEAD_S = 64 * 1024 / 48000
# The longest stall of the page's thread after which the output may have run
# dry without a fault of the page: what it keeps ahead, less what the output
# plays between two of its reports and what the page may be a frame late in
# hearing of them.
EXCUSING_STALL_MS = 1000


def tap(driver, x, y):
    """A tap at CSS pixel (x, y) of the viewport."""
    driver.execute_cdp_cmd('Input.synthesizeTapGesture', {'x': x, 'y': y})


def tap_element(driver, element_id):
    """A tap in the middle of the element with `element_id`."""
    x, y = driver.execute_script(
        'const r = document.getElementById(arguments[0]).getBoundingClientRect();'
        'return [r.x + r.width / 2, r.y + r.height / 2];', element_id)
    tap(driver, x, y)


def dataset(driver, *names):
    """Values of document.body.dataset, as numbers where they are."""
    values = driver.execute_script(
        'return arguments[0].map((name) => document.body.dataset[name]);', list(names))
    result = []
    for value in values:
        try:
            result.append(float(value))
        except (TypeError, ValueError):
            result.append(value)
    return result if len(result) > 1 else result[0]


def state(driver):
    return driver.execute_script('return document.body.dataset.state')


def wait_for_state(driver, wanted, timeout=60.0):
    """Waits until the page's state is one of `wanted` (a string or a tuple);
    returns it, or raises with the state it saw last."""
    wanted = (wanted,) if isinstance(wanted, str) else tuple(wanted)
    deadline = time.monotonic() + timeout
    seen = None
    while time.monotonic() < deadline:
        seen = state(driver)
        if seen in wanted:
            return seen
        if seen == 'error' and 'error' not in wanted:
            break
        time.sleep(0.05)
    message = driver.execute_script(
        "const m = document.getElementById('message'); return m ? m.textContent : ''")
    raise AssertionError(f'page state {seen!r} (message {message!r}), waited for {wanted}')


def screenshot_png(driver):
    """The viewport as PNG bytes."""
    shot = driver.execute_cdp_cmd('Page.captureScreenshot', {'format': 'png'})
    return base64.b64decode(shot['data'])


def console_errors(driver):
    return [entry for entry in driver.get_log('browser') if entry.get('level') == 'SEVERE']


def native_frame(folder, kind, ms):
    """The native program's frame at show time `ms` (kind 'show', or
    'greeting' with the greeting tests' own greeting) as native_frames.py
    captured it into `folder`; raises naming the file and how to make it."""
    path = os.path.join(folder, f'{kind}-{ms}.png')
    if not os.path.isfile(path):
        raise AssertionError(f'{path} is missing: tests/web/native_frames.py PAGE DIVIZEV '
                             f'{folder} makes it (ctest runs it as web.native_frames first)')
    return path


def page_url(base, query=''):
    return base + '/divizev.html' + (('?' + query) if query else '')


def file_url(path, query=''):
    return 'file://' + os.path.abspath(path) + (('?' + query) if query else '')


class Timed(unittest.TextTestResult):
    """Says how long each test took."""

    def startTest(self, test):
        self.began = time.monotonic()
        super().startTest(test)

    def stopTest(self, test):
        super().stopTest(test)
        self.stream.writeln(f'  ({time.monotonic() - self.began:.1f} s)')


def main(usage, count):
    """The test script's entry: takes the first `count` arguments (the page
    first) as absolute paths and returns them, then runs the tests named by
    the rest (all without). Exits with usage (status 2) when they are
    missing, and 77 (skipped) when the page is not built."""
    if len(sys.argv) <= count:
        print(usage, file=sys.stderr)
        sys.exit(2)
    paths = [os.path.abspath(arg) for arg in sys.argv[1:count + 1]]
    if not os.path.isfile(paths[0]):
        print(f'SKIPPED: {paths[0]} is not built (scripts/build.sh web)')
        sys.exit(77)
    del sys.argv[1:count + 1]
    return paths


def run_tests():
    unittest.main(verbosity=2, testRunner=unittest.TextTestRunner(resultclass=Timed, verbosity=2))
