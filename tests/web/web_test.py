#!/usr/bin/python3
"""divizev.html in headless Chromium (software WebGL): served by a static
server on 127.0.0.1 and opened from file://. It waits for a gesture, starts
on a click, ends on Escape with "play again"; its frames at four moments
match the native program's capture of the same moments; the sound it hands
to Web Audio is the offline render sample for sample, and it plays on without
a gap while the show draws and behind another tab; without WebGL it says so.
No console errors in any run.

usage: web_test.py PAGE DIVIZEV XMRENDER [TEST...]
  PAGE      build/web/divizev.html
  DIVIZEV   the native program (its folder holds data/)
  XMRENDER  the offline renderer
  TEST      test names (WebPage.test_...); all without
Exit status 77 (skipped) when PAGE does not exist."""
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

PAGE = DIVIZEV = XMRENDER = None
FPS = 30
SIZE = (640, 480)
# The compared frames are small: software WebGL draws every frame up to the
# last moment, about a thousand of them.
FRAME_SIZE = (320, 240)
MUSIC = 'data/sound/vazurud_revozoda.xm'
# Show times (ms) of the compared frames, all whole frames at 30 fps: the
# fly-by, the rise with the ball and the plane, the cross-fade, and the
# first greeting page.
MOMENTS = {'flyby': 12000, 'rise': 24000, 'crossfade': 27300, 'greeting': 33000}
MIN_PSNR_DB = 30.0


def psnr(first, second):
    """PSNR in dB of two pictures of the same size (ffmpeg's psnr filter)."""
    result = subprocess.run(['ffmpeg', '-hide_banner', '-nostdin', '-i', first, '-i', second,
                             '-lavfi', '[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr',
                             '-f', 'null', '-'], capture_output=True, text=True)
    found = re.search(r'average:(\S+)', result.stderr)
    if result.returncode != 0 or found is None:
        raise AssertionError(f'ffmpeg could not compare {first} and {second}:\n{result.stderr}')
    return float('inf') if found.group(1) == 'inf' else float(found.group(1))


class WebPage(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='divizev-web-test-')
        self.addCleanup(shutil.rmtree, self.work, True)

    def assertNoConsoleErrors(self, driver):
        errors = browser.console_errors(driver)
        self.assertEqual(errors, [], 'console errors')

    def test_served_page_waits_for_click_plays_and_ends_on_escape(self):
        folder = os.path.dirname(os.path.abspath(PAGE))
        with browser.static_server(folder) as base, browser.chromium(*SIZE) as driver:
            started = time.monotonic()
            driver.get(browser.page_url(base))
            browser.wait_for_state(driver, 'ready', timeout=20)
            print(f'served page ready after {time.monotonic() - started:.2f} s')
            # Nothing starts by itself: no frames of sound without a gesture.
            time.sleep(1.0)
            self.assertEqual(browser.state(driver), 'ready')
            self.assertEqual(driver.execute_script('return document.body.dataset.audioFrames'), '0')
            # The start screen says what this is and how to start, with a
            # real button that takes the focus.
            overlay = driver.find_element('id', 'overlay').text
            self.assertIn('birthday greeting', overlay)
            self.assertIn('press any key to start', overlay)
            start = driver.find_element('id', 'start')
            self.assertEqual((start.tag_name, start.text), ('button', 'Start the show'))

            driver.find_element('id', 'overlay').click()
            browser.wait_for_state(driver, 'playing', timeout=10)
            # The music starts at the one-second cue.
            deadline = time.monotonic() + 10
            while int(driver.execute_script('return document.body.dataset.audioFrames')) == 0:
                self.assertLess(time.monotonic(), deadline, 'no sound handed to Web Audio')
                time.sleep(0.1)
            self.assertEqual(browser.state(driver), 'playing')

            driver.find_element('tag name', 'body').send_keys('\ue00c')  # Escape
            browser.wait_for_state(driver, 'ended', timeout=10)
            again = driver.find_element('id', 'again')
            self.assertTrue(again.is_displayed(), 'no "play again" after the end')
            again.click()
            browser.wait_for_state(driver, 'playing', timeout=10)
            self.assertNoConsoleErrors(driver)

    def test_frames_from_disk_match_the_native_capture(self):
        # The native program's capture of the same moments on the same clock,
        # made while the browser draws.
        video = os.path.join(self.work, 'native.mkv')
        seconds = max(MOMENTS.values()) / 1000 + 0.5
        capture = subprocess.Popen([DIVIZEV, '--capture', video, '--size',
                                    f'{FRAME_SIZE[0]}x{FRAME_SIZE[1]}', '--fps', str(FPS),
                                    '--seconds', str(seconds)],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.addCleanup(capture.kill)
        frames = sorted(MOMENTS.items(), key=lambda item: item[1])
        first = frames[0][1]
        with browser.chromium(*FRAME_SIZE) as driver:
            driver.get(browser.file_url(PAGE, f'fixed={FPS}&stop={first}'))
            browser.wait_for_state(driver, 'ready', timeout=20)
            driver.find_element('id', 'overlay').click()
            results = []
            for i, (name, ms) in enumerate(frames):
                if i > 0:
                    driver.execute_script(f'divizevResume({ms})')
                browser.wait_for_state(driver, 'stopped', timeout=120)
                shot = os.path.join(self.work, f'web-{name}.png')
                with open(shot, 'wb') as f:
                    f.write(browser.screenshot_png(driver))
                results.append((name, ms, shot))
            self.assertNoConsoleErrors(driver)
        _, errors = capture.communicate(timeout=300)
        self.assertEqual(capture.returncode, 0, f'the native capture failed:\n{errors}')
        for i, (name, ms, shot) in enumerate(results):
            native = os.path.join(self.work, f'native-{name}.png')
            subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-nostdin', '-i', video,
                            '-vf', f'select=eq(n\\,{ms * FPS // 1000})', '-vsync', '0',
                            '-frames:v', '1', native], check=True)
            results[i] = (name, ms, psnr(shot, native))
        for name, ms, db in results:
            print(f'{name} at {ms} ms: PSNR {db:.1f} dB')
        for name, ms, db in results:
            self.assertGreaterEqual(db, MIN_PSNR_DB, f'{name} at {ms} ms')

    def test_music_is_the_offline_render_sample_for_sample(self):
        frames_wanted = 48000 * 4
        reference = os.path.join(self.work, 'music.wav')
        subprocess.run([XMRENDER, '--seconds', '5', os.path.join(os.path.dirname(DIVIZEV), MUSIC),
                        reference], check=True, stdout=subprocess.DEVNULL)
        with wave.open(reference, 'rb') as wav:
            self.assertEqual((wav.getframerate(), wav.getnchannels(), wav.getsampwidth()),
                             (48000, 2, 2))
            expected = wav.readframes(frames_wanted)

        folder = os.path.dirname(os.path.abspath(PAGE))
        # Frames at the display's rate: a page drawing without pause leaves
        # its sound's messages too little room to check the output for gaps.
        with browser.static_server(folder) as base, \
                browser.chromium(*SIZE, paced=True) as driver:
            # The picture holds just after the music's cue; the music plays on.
            driver.get(browser.page_url(base, 'stop=1100&record=1'))
            browser.wait_for_state(driver, 'ready', timeout=20)
            driver.find_element('id', 'overlay').click()
            got = b''
            deadline = time.monotonic() + 30
            while len(got) < len(expected):
                self.assertLess(time.monotonic(), deadline,
                                f'only {len(got) // 4} frames handed to Web Audio')
                time.sleep(0.5)
                got += base64.b64decode(driver.execute_script('return divizevTakeRecording()'))
            gaps = driver.execute_script('return document.body.dataset.audioGaps')
            self.assertNoConsoleErrors(driver)
        got = got[:len(expected)]
        if got != expected:
            first = next(i for i in range(len(got)) if got[i] != expected[i])
            self.fail(f'the sound differs from the offline render from frame {first // 4} on')
        self.assertEqual(gaps, '0', 'the output ran dry while playing')

    def test_music_keeps_up_while_drawing_and_in_a_background_tab(self):
        # Frames at the display's rate, as in a browser someone watches: the
        # sound is fed from its own messages, not from animation frames, so
        # it plays on without a gap while the show draws and while another
        # tab is in front (which stops the animation frames).
        folder = os.path.dirname(os.path.abspath(PAGE))
        with browser.static_server(folder) as base, \
                browser.chromium(*SIZE, paced=True) as driver:
            driver.get(browser.page_url(base))
            browser.wait_for_state(driver, 'ready', timeout=20)
            driver.find_element('id', 'overlay').click()
            browser.wait_for_state(driver, 'playing', timeout=10)
            played = 'return divizevAudio.playedFrames() / 48000'
            gaps = 'return Number(document.body.dataset.audioGaps || 0)'
            time.sleep(4)
            before = driver.execute_script(played)
            self.assertGreater(before, 2.0, 'the music is not playing along')
            self.assertEqual(driver.execute_script(gaps), 0, 'the output ran dry while drawing')

            show = driver.current_window_handle
            driver.switch_to.new_window('tab')
            driver.get('about:blank')
            away = time.monotonic()
            time.sleep(5)
            driver.switch_to.window(show)
            seconds_away = time.monotonic() - away
            after = driver.execute_script(played)
            self.assertGreater(after - before, seconds_away - 1.0,
                               'the music did not play on behind another tab')
            self.assertEqual(driver.execute_script(gaps), 0, 'the output ran dry behind another tab')
            self.assertEqual(browser.state(driver), 'playing')
            self.assertNoConsoleErrors(driver)

    def test_without_webgl_the_page_says_so(self):
        with browser.chromium(*SIZE, webgl=False) as driver:
            driver.get(browser.file_url(PAGE))
            browser.wait_for_state(driver, 'error', timeout=20)
            message = driver.find_element('id', 'message')
            self.assertTrue(message.is_displayed())
            self.assertIn('WebGL', message.text)
            self.assertFalse(driver.find_element('id', 'divizev').is_displayed())


class WithoutWebAudio(unittest.TestCase):
    def test_without_web_audio_the_show_runs_silent_and_says_so(self):
        with browser.chromium(*SIZE) as driver:
            driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': (
                'delete window.AudioContext; delete window.webkitAudioContext; '
                'delete window.AudioWorkletNode;')})
            driver.get(browser.file_url(PAGE))
            browser.wait_for_state(driver, 'ready', timeout=20)
            driver.find_element('id', 'overlay').click()
            browser.wait_for_state(driver, 'playing', timeout=10)
            note = driver.find_element('id', 'note')
            self.assertTrue(note.is_displayed())
            self.assertIn('without its music', note.text)
            # The show goes on past the music's cue without sound.
            time.sleep(2.0)
            self.assertEqual(browser.state(driver), 'playing')
            self.assertEqual(driver.execute_script('return document.body.dataset.audioFrames'), '0')
            self.assertEqual(browser.console_errors(driver), [])


class Timed(unittest.TextTestResult):
    def startTest(self, test):
        self.began = time.monotonic()
        super().startTest(test)

    def stopTest(self, test):
        super().stopTest(test)
        self.stream.writeln(f'  ({time.monotonic() - self.began:.1f} s)')


if __name__ == '__main__':
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    PAGE, DIVIZEV, XMRENDER = (os.path.abspath(arg) for arg in sys.argv[1:4])
    if not os.path.isfile(PAGE):
        print(f'SKIPPED: {PAGE} is not built (scripts/build.sh web)')
        sys.exit(77)
    del sys.argv[1:4]
    unittest.main(verbosity=2, testRunner=unittest.TextTestRunner(resultclass=Timed, verbosity=2))
