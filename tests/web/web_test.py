#!/usr/bin/python3
"""divizev.html in headless Chromium (software WebGL): served by a static
server on 127.0.0.1 and opened from file://. It waits for a gesture, starts
on a click, ends on Escape with "play again"; its frames at four moments
match the native program's capture of the same moments; the sound it hands
to Web Audio is the offline render sample for sample, and it plays on without
a gap while the show draws and behind another tab; without WebGL it says so.
No console errors in any run.

usage: web_test.py PAGE DIVIZEV XMRENDER NATIVE [TEST...]
  PAGE      build/web/divizev.html
  DIVIZEV   the native program (its folder holds data/)
  XMRENDER  the offline renderer
  NATIVE    the native frames native_frames.py captured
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

PAGE = DIVIZEV = XMRENDER = NATIVE = None
FPS = 30
# The window of the cases that play the show in real time: small, so that
# software WebGL drawing 60 frames a second leaves the machine to the rest of
# the suite; what they check (the sound, the clock, the page's states) does
# not depend on the picture's size.
SIZE = (320, 240)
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
        with browser.static_server(folder) as base, \
                browser.chromium(*SIZE, paced=True) as driver:
            started = time.monotonic()
            driver.get(browser.page_url(base))
            browser.wait_for_state(driver, 'ready', timeout=60)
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
            browser.wait_for_state(driver, 'playing', timeout=60)
            # The music starts at the one-second cue.
            deadline = time.monotonic() + 60
            while int(driver.execute_script('return document.body.dataset.audioFrames')) == 0:
                self.assertLess(time.monotonic(), deadline, 'no sound handed to Web Audio')
                time.sleep(0.1)
            self.assertEqual(browser.state(driver), 'playing')

            driver.find_element('tag name', 'body').send_keys('\ue00c')  # Escape
            browser.wait_for_state(driver, 'ended', timeout=60)
            again = driver.find_element('id', 'again')
            self.assertTrue(again.is_displayed(), 'no "play again" after the end')
            again.click()
            browser.wait_for_state(driver, 'playing', timeout=60)
            self.assertNoConsoleErrors(driver)

    def test_frames_from_disk_match_the_native_capture(self):
        frames = sorted(MOMENTS.items(), key=lambda item: item[1])
        # The native program's frames of the same moments on the same clock.
        natives = {ms: browser.native_frame(NATIVE, 'show', ms) for _, ms in frames}
        first = frames[0][1]
        with browser.chromium(*FRAME_SIZE) as driver:
            driver.get(browser.file_url(PAGE, f'fixed={FPS}&stop={first}'))
            browser.wait_for_state(driver, 'ready', timeout=60)
            driver.find_element('id', 'overlay').click()
            results = []
            for i, (name, ms) in enumerate(frames):
                if i > 0:
                    driver.execute_script(f'divizevResume({ms})')
                browser.wait_for_state(driver, 'stopped', timeout=browser.STEPPED_TIMEOUT)
                shot = os.path.join(self.work, f'web-{name}.png')
                with open(shot, 'wb') as f:
                    f.write(browser.screenshot_png(driver))
                results.append((name, ms, psnr(shot, natives[ms])))
            self.assertNoConsoleErrors(driver)
        for name, ms, db in results:
            print(f'{name} at {ms} ms: PSNR {db:.1f} dB')
        for name, ms, db in results:
            self.assertGreaterEqual(db, MIN_PSNR_DB, f'{name} at {ms} ms')

    def test_music_is_the_offline_render_sample_for_sample(self):
        frames_wanted = 48000 * 4
        reference = os.path.join(self.work, 'music.wav')
        # The show plays its own module by the show's own rules.
        subprocess.run([XMRENDER, '--rules', 'show', '--seconds', '5',
                        os.path.join(os.path.dirname(DIVIZEV), MUSIC), reference],
                       check=True, stdout=subprocess.DEVNULL)
        with wave.open(reference, 'rb') as wav:
            self.assertEqual((wav.getframerate(), wav.getnchannels(), wav.getsampwidth()),
                             (48000, 2, 2))
            expected = wav.readframes(frames_wanted)

        folder = os.path.dirname(os.path.abspath(PAGE))
        # Frames at the display's rate: a page drawing without pause leaves
        # its sound's messages too little room to check the output for gaps.
        with browser.static_server(folder) as base, \
                browser.chromium(*SIZE, paced=True) as driver:
            driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                   {'source': browser.STALL_METER_SCRIPT})
            # The picture holds just after the music's cue; the music plays on.
            driver.get(browser.page_url(base, 'stop=1100&record=1'))
            browser.wait_for_state(driver, 'ready', timeout=60)
            driver.find_element('id', 'overlay').click()
            browser.wait_for_state(driver, ('playing', 'stopped'), timeout=60)
            # Gaps from here on (the music starts at the 1 s cue).
            count_gaps = 'return Number(document.body.dataset.audioGaps || 0)'
            gaps_before = driver.execute_script(count_gaps)
            driver.execute_script('testStall(true)')
            got = b''
            deadline = time.monotonic() + 60
            while len(got) < len(expected):
                self.assertLess(time.monotonic(), deadline,
                                f'only {len(got) // 4} frames handed to Web Audio')
                time.sleep(0.5)
                got += base64.b64decode(driver.execute_script('return divizevTakeRecording()'))
            gaps = driver.execute_script(count_gaps) - gaps_before
            stall = driver.execute_script('return testStall()')
            self.assertNoConsoleErrors(driver)
        got = got[:len(expected)]
        if got != expected:
            first = next(i for i in range(len(got)) if got[i] != expected[i])
            self.fail(f'the sound differs from the offline render from frame {first // 4} on')
        # Without a fault the output runs dry only when the machine keeps the
        # page from feeding it (the sound stays the offline render all the same).
        print(f'{gaps} frames of gaps; the page\'s thread stalled {stall:.0f} ms at most')
        if stall < browser.EXCUSING_STALL_MS:
            self.assertEqual(gaps, 0, 'the output ran dry while playing')

    def test_music_keeps_up_while_drawing_and_in_a_background_tab(self):
        # Frames at the display's rate, as in a browser someone watches: the
        # sound is fed from its own messages, not from animation frames, so
        # it plays on without a gap while the show draws and while another
        # tab is in front (which stops the animation frames).
        folder = os.path.dirname(os.path.abspath(PAGE))
        with browser.static_server(folder) as base, \
                browser.chromium(*SIZE, paced=True) as driver:
            driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                   {'source': browser.STALL_METER_SCRIPT})
            driver.get(browser.page_url(base))
            browser.wait_for_state(driver, 'ready', timeout=60)
            driver.find_element('id', 'overlay').click()
            browser.wait_for_state(driver, 'playing', timeout=60)
            # The music played and the output's own clock, in seconds: both
            # slow down together on a busy machine, so their advances compare.
            played = ('return [divizevAudio.playedFrames() / 48000, '
                      'divizevAudio.context.currentTime]')
            # New gaps in the output since the last look, unless the machine
            # stalled the page's thread meanwhile (then the output may run dry
            # on any page).
            driver.execute_script('window.testGapsSeen = '
                                  'Number(document.body.dataset.audioGaps || 0); testStall(true)')
            gaps = ('const now = Number(document.body.dataset.audioGaps || 0);'
                    'const fresh = testStall(true) < arguments[0] ? now - testGapsSeen : 0;'
                    'testGapsSeen = now; return fresh;')
            deadline = time.monotonic() + 60
            while driver.execute_script(played)[0] < 2.0:
                self.assertLess(time.monotonic(), deadline, 'the music is not playing along')
                time.sleep(0.2)
            self.assertEqual(driver.execute_script(gaps, browser.EXCUSING_STALL_MS), 0,
                             'the output ran dry while drawing')

            # Another tab in front, until the output has run at least four
            # times what the page keeps ahead: fed from animation frames
            # the music would stop there. The page hears of what was played
            # a little late (more so on a busy machine), so half of the
            # output's run is asked for, which a stopped feed cannot reach.
            show = driver.current_window_handle
            away = 0.0
            while away < 4 * browser.MUSIC_AHEAD_S:
                before = driver.execute_script(played)
                driver.switch_to.new_window('tab')
                driver.get('about:blank')
                time.sleep(4 * browser.MUSIC_AHEAD_S + 0.5)
                driver.close()
                driver.switch_to.window(show)
                after = driver.execute_script(played)
                away = after[1] - before[1]
                self.assertGreater(after[0] - before[0], away / 2,
                                   f'the music did not play on behind another tab: '
                                   f'{after[0] - before[0]:.2f} s played in {away:.2f} s of output')
                self.assertEqual(driver.execute_script(gaps, browser.EXCUSING_STALL_MS), 0,
                                 'the output ran dry behind another tab')
            self.assertEqual(browser.state(driver), 'playing')
            self.assertNoConsoleErrors(driver)

    def test_without_webgl_the_page_says_so(self):
        with browser.chromium(*SIZE, webgl=False) as driver:
            driver.get(browser.file_url(PAGE))
            browser.wait_for_state(driver, 'error', timeout=60)
            message = driver.find_element('id', 'message')
            self.assertTrue(message.is_displayed())
            self.assertIn('WebGL', message.text)
            self.assertFalse(driver.find_element('id', 'divizev').is_displayed())


# One frame at 60 Hz, in ms: how far picture and music may be apart.
FRAME_MS = 1000 / 60
# The page's pixel budget for the canvas' backing store (page.js).
PIXEL_BUDGET = 1280 * 960


def offset_ms(driver):
    """showMs - 1000 - musicMs of the frame drawn last: how far the picture
    is ahead of the music heard (the music starts at the show's 1000 ms cue)."""
    show, music = browser.dataset(driver, 'showMs', 'musicMs')
    return show - 1000 - music, show, music


def wait_for_music(driver, timeout=60.0, at_least_ms=0.0):
    """Waits until the music is heard (past `at_least_ms`); returns musicMs."""
    deadline = time.monotonic() + timeout
    while True:
        music = browser.dataset(driver, 'musicMs')
        if music > at_least_ms:
            return music
        if time.monotonic() > deadline:
            note = driver.execute_script("return document.getElementById('note').textContent")
            raise AssertionError(f'no music heard (musicMs {music}, state '
                                 f'{browser.state(driver)!r}, note {note!r})')
        time.sleep(0.1)


def in_step(offset):
    return abs(offset) <= FRAME_MS


def wait_in_step(driver, what, music_ms=3000.0, timeout=120.0):
    """Waits until picture and music are within a frame of each other, as
    they must be before the music has played on `music_ms` (a picture ahead
    waits for the music, one behind catches up). Bounded in the music's own
    time, which a busy machine slows down together with the picture, and in
    real time only by a limit no working page comes near; the benchmark
    (bench/web) reports how far apart they are."""
    deadline = time.monotonic() + timeout
    first = None
    while True:
        offset, show, music = offset_ms(driver)
        if in_step(offset):
            return
        if music >= 0:
            first = music if first is None else first
            if music - first > music_ms:
                raise AssertionError(f'{what}: picture and music apart for {music - first:.0f} ms '
                                     f'of music: picture at {show} ms, music at {music} ms')
        if time.monotonic() > deadline:
            raise AssertionError(f'{what}: picture and music not in step within {timeout} s: '
                                 f'picture at {show} ms, music at {music} ms')
        time.sleep(0.05)


class Starting(unittest.TestCase):
    """The first inputs a viewer may give, at the output rates of common sound
    devices: the show starts where it should, with its music, never stuck."""

    def press(self, driver, key):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(driver).key_down(key).key_up(key).perform()

    def test_first_inputs_at_each_output_rate(self):
        from selenium.webdriver.common.keys import Keys
        click = lambda driver: driver.find_element('id', 'overlay').click()  # noqa: E731
        tap = lambda driver: browser.tap(driver, SIZE[0] / 2, SIZE[1] / 2)  # noqa: E731
        # What comes first, whether it starts the show, and whether it may
        # leave the sound waiting for a later gesture (keys that browsers do
        # not count as one).
        inputs = [
            ('click', [click], True, False),
            ('tap', [tap], True, False),
            ('letter', [lambda d: self.press(d, 'a')], True, False),
            ('shift', [lambda d: self.press(d, Keys.SHIFT)], True, True),
            ('escape', [lambda d: self.press(d, Keys.ESCAPE)], False, False),
            ('escape then click', [lambda d: self.press(d, Keys.ESCAPE), click], True, False),
            ('f', [lambda d: self.press(d, 'f')], True, False),
        ]
        for rate in (44100, 48000):
            with browser.chromium(*SIZE, paced=True) as driver:
                driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                       {'source': browser.output_rate_script(rate)})
                driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                       {'enabled': True, 'maxTouchPoints': 1})
                for name, steps, starts, may_wait in inputs:
                    with self.subTest(rate=rate, input=name):
                        driver.get(browser.file_url(PAGE))
                        browser.wait_for_state(driver, 'ready', timeout=60)
                        for step in steps:
                            step(driver)
                            time.sleep(0.2)
                        if not starts:
                            time.sleep(1.5)
                            self.assertEqual(browser.state(driver), 'ready', 'started')
                            continue
                        browser.wait_for_state(driver, 'playing', timeout=60)
                        if may_wait and browser.dataset(driver, 'musicMs') < 0:
                            # A silent start says so, and a gesture brings the music in.
                            time.sleep(1.0)
                            if not driver.execute_script('return divizevAudio.running()'):
                                self.assertIn('tap, click or key',
                                              driver.find_element('id', 'note').text)
                                driver.find_element('id', 'divizev').click()
                        wait_for_music(driver)
                        self.assertEqual(
                            driver.execute_script('return divizevAudio.context.sampleRate'), rate)
                        self.assertEqual(browser.state(driver), 'playing')
                        # Picture and music come into step (the picture waits
                        # for the output's latency at the cue, and a late
                        # music joins at the picture's moment).
                        wait_in_step(driver, 'after the start')
                self.assertEqual(browser.console_errors(driver), [])

    def test_a_click_while_unpacking_is_remembered(self):
        with browser.chromium(*SIZE, paced=True) as driver:
            # Unpacking as slow as on a slow phone: inflating waits until the
            # test lets it go (a timed hold could end before the click on a
            # busy machine).
            driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': (
                'const held = new Promise((resolve) => { window.testLetUnpackingGo = resolve; });'
                'const Inflate = window.DecompressionStream;'
                'window.DecompressionStream = function (format) {'
                '  const inner = new Inflate(format);'
                '  const hold = new TransformStream({start: () => held});'
                '  return {writable: inner.writable, readable: inner.readable.pipeThrough(hold)};'
                '};')})
            driver.get(browser.file_url(PAGE))
            driver.find_element('id', 'overlay').click()
            self.assertEqual(browser.state(driver), 'loading', 'unpacked before the click')
            self.assertIn('starts when it is ready', driver.find_element('id', 'message').text)
            driver.execute_script('testLetUnpackingGo()')
            browser.wait_for_state(driver, 'playing', timeout=60)
            wait_for_music(driver)


class MusicIsTheClock(unittest.TestCase):
    """The show's clock follows the music being heard, within a frame, across
    what browsers do to a page and its sound output."""

    def start(self, driver):
        driver.get(browser.file_url(PAGE))
        browser.wait_for_state(driver, 'ready', timeout=60)
        driver.find_element('id', 'overlay').click()
        browser.wait_for_state(driver, 'playing', timeout=60)
        wait_for_music(driver, at_least_ms=2000)

    def test_a_frozen_tab_and_a_suspended_output_hold_picture_and_music_together(self):
        with browser.chromium(*SIZE, paced=True) as driver:
            self.start(driver)
            wait_in_step(driver, 'before')

            # The browser freezes a tab in the background (for longer than
            # the music the page keeps ahead); the viewer comes back to
            # it (another tab in front and back makes it visible).
            driver.execute_cdp_cmd('Page.setWebLifecycleState', {'state': 'frozen'})
            time.sleep(3)
            driver.execute_cdp_cmd('Page.setWebLifecycleState', {'state': 'active'})
            show = driver.current_window_handle
            driver.switch_to.new_window('tab')
            driver.close()
            driver.switch_to.window(show)
            driver.execute_cdp_cmd('Page.bringToFront', {})
            wait_for_music(driver, timeout=60,
                           at_least_ms=browser.dataset(driver, 'musicMs') + 300)
            wait_in_step(driver, 'after a frozen tab')

            # Once the output has stopped, the picture waits for the music,
            # and the page asks for a gesture.
            # (Frames under way when it stopped still land, late on a busy
            # machine: the picture is taken as held once it has stood still
            # for a second.)
            driver.execute_async_script(
                'divizevAudio.context.suspend().then(arguments[arguments.length - 1])')
            deadline = time.monotonic() + 30
            held, since = browser.dataset(driver, 'showMs'), time.monotonic()
            while time.monotonic() - since < 1.0:
                self.assertLess(time.monotonic(), deadline, 'the picture ran on without the music')
                time.sleep(0.1)
                now = browser.dataset(driver, 'showMs')
                if now != held:
                    held, since = now, time.monotonic()
            time.sleep(3)
            self.assertLess(browser.dataset(driver, 'showMs') - held, 200,
                            'the picture ran on without the music')
            self.assertIn('tap, click or press a key', driver.find_element('id', 'note').text)
            driver.find_element('id', 'divizev').click()
            wait_for_music(driver, timeout=60,
                           at_least_ms=browser.dataset(driver, 'musicMs') + 500)
            wait_in_step(driver, 'after a suspended output')
            self.assertFalse(driver.find_element('id', 'note').is_displayed())
            self.assertEqual(browser.console_errors(driver), [])


class LostContext(unittest.TestCase):
    def test_a_lost_and_restored_context_brings_the_same_picture_back(self):
        work = tempfile.mkdtemp(prefix='divizev-web-test-')
        self.addCleanup(shutil.rmtree, work, True)
        with browser.chromium(*FRAME_SIZE) as driver:
            driver.get(browser.file_url(PAGE, f'fixed={FPS}&stop=4000'))
            browser.wait_for_state(driver, 'ready', timeout=60)
            driver.find_element('id', 'overlay').click()
            browser.wait_for_state(driver, 'stopped', timeout=browser.STEPPED_TIMEOUT)
            before = os.path.join(work, 'before.png')
            with open(before, 'wb') as f:
                f.write(browser.screenshot_png(driver))
            driver.execute_script(
                "window.lose = document.getElementById('divizev').getContext('webgl')"
                ".getExtension('WEBGL_lose_context'); lose.loseContext();")
            time.sleep(0.5)
            driver.execute_script('lose.restoreContext()')
            deadline = time.monotonic() + 60
            while browser.dataset(driver, 'context') != 'restored':
                self.assertLess(time.monotonic(), deadline, 'the context did not come back')
                time.sleep(0.1)
            time.sleep(0.3)
            after = os.path.join(work, 'after.png')
            with open(after, 'wb') as f:
                f.write(browser.screenshot_png(driver))
            self.assertGreaterEqual(psnr(before, after), 50.0, 'not the picture from before')
            # The show goes on from there.
            driver.execute_script('divizevResume(4500)')
            browser.wait_for_state(driver, 'stopped', timeout=60)
            self.assertFalse(driver.find_element('id', 'overlay').is_displayed())
            self.assertEqual(browser.console_errors(driver), [])


class Phone(unittest.TestCase):
    def assertWithinTheBudget(self, driver, what):
        """The canvas is the 4:3 picture alone, at the phone's density, within
        the page's pixel budget."""
        width, height, css = driver.execute_script(
            "const c = document.getElementById('divizev'); const r = c.getBoundingClientRect();"
            'return [c.width, c.height, [r.width, r.height]];')
        self.assertLessEqual(width * height, PIXEL_BUDGET, what)
        self.assertAlmostEqual(css[0] / css[1], 4 / 3, places=2, msg=what)
        self.assertAlmostEqual(width / css[0], 3, delta=0.01, msg=what)

    def test_a_phone_starts_and_ends_by_touch_within_the_pixel_budget(self):
        folder = os.path.dirname(os.path.abspath(PAGE))
        with browser.static_server(folder) as base, \
                browser.chromium(390, 844, paced=True) as driver:
            driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                   {'source': browser.STALL_METER_SCRIPT})
            browser.emulate_phone(driver)
            driver.get(browser.page_url(base))
            browser.wait_for_state(driver, 'ready', timeout=60)
            # Upright, the start screen suggests turning the phone.
            self.assertTrue(driver.find_element('id', 'turn').is_displayed())
            browser.tap(driver, 195, 700)
            browser.wait_for_state(driver, 'playing', timeout=60)
            time.sleep(1.0)
            self.assertWithinTheBudget(driver, 'upright')

            # Turned sideways and back, beside a busy core: the canvas is
            # made again each time, and on a slow phone the page's thread is
            # held up for most of a second (here by a script, for 0.7 s).
            # The music plays on through it: no gap, unless the page's
            # thread was held up longer than the music it keeps ahead.
            wait_for_music(driver)
            busy = subprocess.Popen([sys.executable, '-c', 'while True: pass'])
            self.addCleanup(busy.kill)
            driver.execute_script('window.testGapsSeen = '
                                  'Number(document.body.dataset.audioGaps || 0); testStall(true)')
            for turn, (width, height) in enumerate([(844, 390), (390, 844)] * 2):
                with self.subTest(turn=turn, viewport=(width, height)):
                    browser.emulate_phone(driver, width, height)
                    driver.execute_script(
                        'const until = performance.now() + 700; while (performance.now() < until) {}')
                    wait_for_music(driver, at_least_ms=browser.dataset(driver, 'musicMs') + 1500)
                    stall, gaps = driver.execute_script(
                        'const now = Number(document.body.dataset.audioGaps || 0);'
                        'const fresh = now - testGapsSeen; testGapsSeen = now;'
                        'return [testStall(true), fresh];')
                    print(f'turned to {width}x{height}: {gaps:.0f} frames of gaps, the page '
                          f'held up at most {stall:.0f} ms')
                    if stall < browser.EXCUSING_STALL_MS:
                        self.assertEqual(gaps, 0, f'the music broke off as the phone turned '
                                                  f'(the page held up at most {stall:.0f} ms)')
            busy.kill()
            self.assertWithinTheBudget(driver, 'turned back upright')

            controls = driver.find_element('id', 'controls')
            self.assertFalse(controls.is_displayed())
            browser.tap(driver, 195, 422)
            time.sleep(0.5)
            names = [b.get_attribute('textContent')
                     for b in controls.find_elements('tag name', 'button')]
            # Started upright, the show may have entered full screen.
            full = driver.execute_script('return Boolean(document.fullscreenElement)')
            self.assertEqual(names, ['Leave full screen' if full else 'Full screen', 'End the show'])
            self.assertTrue(driver.find_element('id', 'end').is_displayed())
            browser.tap_element(driver, 'end')
            browser.wait_for_state(driver, 'ended', timeout=60)
            browser.tap_element(driver, 'again')
            browser.wait_for_state(driver, 'playing', timeout=60)
            self.assertEqual(browser.console_errors(driver), [])


class WithoutWebAudio(unittest.TestCase):
    def test_without_web_audio_the_show_runs_silent_and_says_so(self):
        with browser.chromium(*SIZE, paced=True) as driver:
            driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': (
                'delete window.AudioContext; delete window.webkitAudioContext; '
                'delete window.AudioWorkletNode;')})
            driver.get(browser.file_url(PAGE))
            browser.wait_for_state(driver, 'ready', timeout=60)
            driver.find_element('id', 'overlay').click()
            browser.wait_for_state(driver, 'playing', timeout=60)
            note = driver.find_element('id', 'note')
            self.assertTrue(note.is_displayed())
            self.assertIn('without its music', note.text)
            # The show goes on past the music's cue without sound.
            time.sleep(2.0)
            self.assertEqual(browser.state(driver), 'playing')
            self.assertEqual(driver.execute_script('return document.body.dataset.audioFrames'), '0')
            self.assertEqual(browser.console_errors(driver), [])



if __name__ == '__main__':
    PAGE, DIVIZEV, XMRENDER, NATIVE = browser.main(__doc__, 4)
    browser.run_tests()
