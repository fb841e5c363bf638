#!/usr/bin/python3
"""divizev.html in headless Chromium when its WebGL context is lost while the
show goes on (a GPU reset does not pause the music): the page loses the
context (WEBGL_lose_context) in the fly-by and on a greeting page, the show
runs on without a picture for a while, the context comes back, and a moment
later the picture is the show's at that moment: the native program's frame
of it, which a page that never lost its context matches (web_test.py holds
an unbroken page against the same frames).

The page steps the show clock by whole frames (?fixed) and holds the
picture at the compared moments (?stop, then divizevResume), so the moments
are the same frame on any machine at any load; nothing here is timed.

usage: context_test.py PAGE NATIVE [TEST...]
  PAGE    build/web/divizev.html
  NATIVE  the native frames native_frames.py captured
  TEST    test names (LostContext.test_...); all without
Exit status 77 (skipped) when PAGE does not exist."""
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402
from web_test import psnr  # noqa: E402

PAGE = NATIVE = None
FPS = 30
SIZE = (320, 240)
MIN_PSNR_DB = 30.0
# Show times (ms, whole frames at 30 fps): the context goes at `lose`, the
# show runs on without it until `back`, where the browser gives it back; the
# picture is compared at `compare`, a little later, a moment the native
# frames hold (native_frames.py).
MOMENTS = {
    'flyby': {'lose': 10000, 'back': 11000, 'compare': 12000},
    'greeting': {'lose': 31000, 'back': 32000, 'compare': 33000},
}


def hold_at(driver, ms):
    """Lets the held show go on to the frame at show time `ms` and waits
    there."""
    driver.execute_script(f'divizevResume({ms})')
    browser.wait_for_state(driver, 'stopped', timeout=300)
    shown = browser.dataset(driver, 'showMs')
    if shown < ms:
        raise AssertionError(f'held at {shown} ms, not at {ms} ms')


def wait_for_context_back(driver):
    """Waits while the page says its context is lost; fails unless it then
    says 'restored' (the picture made again). The wait is a guard against a
    context never given back, not a bound on how long it takes."""
    deadline = time.monotonic() + 120
    while browser.dataset(driver, 'context') == 'lost':
        if time.monotonic() > deadline:
            raise AssertionError('the browser did not give the context back')
        time.sleep(0.05)
    seen = browser.dataset(driver, 'context')
    if seen != 'restored':
        message = driver.execute_script("return document.getElementById('message').textContent")
        raise AssertionError(f'context {seen!r} after the loss (message {message!r})')


class LostContext(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='divizev-context-test-')
        self.addCleanup(shutil.rmtree, self.work, True)

    def shot(self, driver, name):
        path = os.path.join(self.work, name + '.png')
        with open(path, 'wb') as f:
            f.write(browser.screenshot_png(driver))
        return path

    def open_held(self, driver, first_ms):
        driver.get(browser.file_url(PAGE, f'fixed={FPS}&stop={first_ms}'))
        browser.wait_for_state(driver, 'ready', timeout=60)
        driver.find_element('id', 'overlay').click()
        browser.wait_for_state(driver, 'stopped', timeout=300)

    def test_a_context_lost_while_the_show_runs_comes_back_with_the_show_s_picture(self):
        with browser.chromium(*SIZE) as driver:
            moments = sorted(MOMENTS.items(), key=lambda item: item[1]['lose'])
            self.open_held(driver, moments[0][1]['lose'])
            driver.execute_script(
                "window.lose = document.getElementById('divizev').getContext('webgl')"
                ".getExtension('WEBGL_lose_context');")
            for i, (name, times) in enumerate(moments):
                with self.subTest(moment=name):
                    if i > 0:
                        hold_at(driver, times['lose'])
                    # The context goes while the show runs on to `back`,
                    # drawing a second of frames into nothing.
                    driver.execute_script(f"divizevResume({times['back']}); lose.loseContext();")
                    browser.wait_for_state(driver, 'stopped', timeout=300)
                    # Given back while the show runs on to the compared moment.
                    driver.execute_script(
                        f"lose.restoreContext(); divizevResume({times['compare']});")
                    wait_for_context_back(driver)
                    browser.wait_for_state(driver, 'stopped', timeout=300)
                    after = self.shot(driver, 'after-' + name)
                    native = browser.native_frame(NATIVE, 'show', times['compare'])
                    value = psnr(native, after)
                    print(f'{name}: {value:.1f} dB against the native frame')
                    self.assertGreaterEqual(value, MIN_PSNR_DB,
                                            f'{name}: not the show\'s picture at '
                                            f'{times["compare"]} ms')
            self.assertFalse(driver.find_element('id', 'overlay').is_displayed())
            self.assertEqual(browser.console_errors(driver), [])


if __name__ == '__main__':
    PAGE, NATIVE = browser.main(__doc__, 2)
    browser.run_tests()
