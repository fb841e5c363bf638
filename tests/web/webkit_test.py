#!/usr/bin/python3
"""divizev.html in WebKit (the engine family of Safari): Debian's WebKitGTK
MiniBrowser on the display of $DISPLAY, driven by selenium's WebKitGTK driver
through WebKitWebDriver. Served by a static server on 127.0.0.1, the page is
ready, a click starts it, the music is handed to Web Audio, the frame at 3 s
(stepped clock) is within 30 dB PSNR of the native program's frame of the
same moment, and Escape ends it with "play again". The sound device is
whatever PULSE_SERVER names (run it under tests/web/null_sink.sh).

usage: webkit_test.py PAGE DIVIZEV NATIVE
  NATIVE: the native frames native_frames.py captured
Exit status 77 (skipped) when PAGE does not exist."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402
from web_test import psnr  # noqa: E402

WEBDRIVER = '/usr/bin/WebKitWebDriver'
# webkit2gtk-driver's browser: the MiniBrowser of Debian's WebKitGTK.
MINIBROWSER = next(iter(sorted(glob.glob('/usr/lib/*/webkit2gtk-*/MiniBrowser'))), None)
PAGE = DIVIZEV = NATIVE = None
SIZE = (320, 240)
FPS = 30
MOMENT_MS = 3000
MIN_PSNR_DB = 30.0


def webkit(width, height):
    """A MiniBrowser whose viewport is width x height CSS pixels."""
    options = webdriver.WebKitGTKOptions()
    if MINIBROWSER is None or not os.path.exists(WEBDRIVER):
        raise AssertionError(f'{WEBDRIVER} or WebKitGTK\'s MiniBrowser is missing '
                             '(scripts/deps.sh installs webkit2gtk-driver)')
    options.binary_location = MINIBROWSER
    options.add_argument('--automation')
    driver = webdriver.WebKitGTK(executable_path=WEBDRIVER, options=options)
    try:
        driver.set_script_timeout(60)
        # The window's size includes its frame: grow it by what the frame takes.
        driver.set_window_rect(width=width, height=height)
        inner = driver.execute_script('return [window.innerWidth, window.innerHeight]')
        driver.set_window_rect(width=2 * width - inner[0], height=2 * height - inner[1])
    except BaseException:
        driver.quit()
        raise
    return driver


class WebKitPage(unittest.TestCase):
    def test_plays_the_show(self):
        work = tempfile.mkdtemp(prefix='divizev-webkit-test-')
        self.addCleanup(shutil.rmtree, work, True)
        folder = os.path.dirname(os.path.abspath(PAGE))
        driver = webkit(*SIZE)
        self.addCleanup(driver.quit)
        viewport = tuple(driver.execute_script('return [window.innerWidth, window.innerHeight]'))
        # The native program's frame of the same moment at the viewport's
        # size: the one captured for every browser test when the window came
        # out at its size, else a capture of its own made while the browser
        # draws.
        capture = None
        if viewport == SIZE:
            native = browser.native_frame(NATIVE, 'show', MOMENT_MS)
        else:
            video = os.path.join(work, 'native.mkv')
            capture = subprocess.Popen([DIVIZEV, '--capture', video, '--size',
                                        f'{viewport[0]}x{viewport[1]}', '--fps', str(FPS),
                                        '--seconds', str(MOMENT_MS / 1000 + 0.5)],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            self.addCleanup(capture.kill)

        with browser.static_server(folder) as base:
            started = time.monotonic()
            driver.get(browser.page_url(base, f'fixed={FPS}&stop={MOMENT_MS}'))
            browser.wait_for_state(driver, 'ready', timeout=60)
            print(f'ready after {time.monotonic() - started:.2f} s')
            # The start screen's own button starts the show.
            start = driver.find_element('id', 'start')
            self.assertEqual(start.text, 'Start the show')
            start.click()
            browser.wait_for_state(driver, 'stopped', timeout=browser.STEPPED_TIMEOUT)
            shot = os.path.join(work, 'webkit.png')
            driver.save_screenshot(shot)
            # The music starts at the show's 1 s cue and plays on.
            deadline = time.monotonic() + 60
            while int(driver.execute_script('return document.body.dataset.audioFrames')) == 0:
                self.assertLess(time.monotonic(), deadline, 'no sound handed to Web Audio')
                time.sleep(0.1)
            # Input is read by the running show: let it go on, then Escape.
            driver.execute_script('divizevResume(-1)')
            browser.wait_for_state(driver, 'playing', timeout=60)
            driver.find_element('tag name', 'body').send_keys(Keys.ESCAPE)
            browser.wait_for_state(driver, 'ended', timeout=60)
            self.assertTrue(driver.find_element('id', 'again').is_displayed(),
                            'no "play again" after the end')

        if capture is not None:
            _, errors = capture.communicate(timeout=browser.STEPPED_TIMEOUT)
            self.assertEqual(capture.returncode, 0, f'the native capture failed:\n{errors}')
            native = os.path.join(work, 'native.png')
            subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-nostdin', '-i', video,
                            '-vf', f'select=eq(n\\,{MOMENT_MS * FPS // 1000})', '-vsync', '0',
                            '-frames:v', '1', native], check=True)
        db = psnr(shot, native)
        print(f'frame at {MOMENT_MS} ms ({viewport[0]}x{viewport[1]}): PSNR {db:.1f} dB')
        self.assertGreaterEqual(db, MIN_PSNR_DB, f'the frame at {MOMENT_MS} ms')


if __name__ == '__main__':
    PAGE, DIVIZEV, NATIVE = browser.main(__doc__, 3)
    browser.run_tests()
