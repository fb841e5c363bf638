#!/usr/bin/python3
"""divizev.html while a viewer acts on the running show, in Chromium with
frames paced at 60 Hz (software WebGL): "play again" at several moments
starts picture and music over together; two minutes beside a busy core pass
without the show clock leaping ahead of real time and with the music in step;
a phone's full-screen control says what it does and does it, and upright the
first greeting page says how to read the greeting larger. Every bound holds
at any load unless the behaviour is broken: times are compared with the real
time that passed, never with a fixed figure.

usage: live_test.py PAGE [TEST...]
  PAGE   build/web/divizev.html
  TEST   test names (PlayAgain.test_...); all without
Exit status 77 (skipped) when PAGE does not exist. DIVIZEV_LIVE_SHOTS=FOLDER
keeps screenshots of the end screen, the long run and the phone's greeting."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402


PAGE = None
# The window: small, so that software WebGL drawing 60 frames a second leaves
# the machine to the rest of the suite (the long run's busy core is its own);
# what these cases check does not depend on the picture's size.
SIZE = (320, 240)
CUE_MS = 1000
# A few frames at 60 Hz: how far picture and music may be apart, and how far
# the show clock may ever move further than real time from one frame to the
# next (it catches up with music heard ahead over a few frames).
FEW_FRAMES_MS = 4 * 1000 / 60
# The show time of the fly-by (past its cue at 9 s).
FLYBY_MS = 9500
# The phone's show steps its clock 10 frames a second to a moment of its
# first greeting page: the cross-fade steps once a frame (its 100 frames are
# 10 s of show time at this rate), so the pages begin at about 37.3 s.
PHONE_FPS = 10
GREETING_MS = 39000
SHOTS = os.environ.get('DIVIZEV_LIVE_SHOTS')  # a folder to keep screenshots in


def paced_chromium(width, height):
    """Chromium paced at 60 Hz: visible on the display when there is one (as
    a viewer's, its compositor paces the frames), else headless with paced
    frames."""
    return browser.chromium(width, height, paced=True, visible=True)


def keep_shot(driver, name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        with open(os.path.join(SHOTS, name + '.png'), 'wb') as f:
            f.write(browser.screenshot_png(driver))


def press(driver, key):
    from selenium.webdriver.common.action_chains import ActionChains
    ActionChains(driver).key_down(key).key_up(key).perform()


def wait_until(what, condition, timeout):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f'waited {timeout} s for {what}')
        time.sleep(0.05)


def start(driver, query=''):
    driver.get(browser.file_url(PAGE, query))
    browser.wait_for_state(driver, 'ready', timeout=60)


class PlayAgain(unittest.TestCase):
    """ "play again" is a new show, whenever and however it is asked for:
    the show time starts from zero, the music from its start, the two in
    step from their first frame."""

    def assertStartsOver(self, driver, what, before_ms, asked):
        """After "play again" at monotonic time `asked`: the show time
        restarts below where the last show was, neither picture nor music
        is ever further than the real time since, and once the music is
        heard they are in step."""
        browser.wait_for_state(driver, 'playing', timeout=20)
        first_show = None
        music_seen = None
        deadline = time.monotonic() + 20
        while True:
            show, music = browser.dataset(driver, 'showMs', 'musicMs')
            since_ms = (time.monotonic() - asked) * 1000
            if first_show is None and show > 0:
                first_show = show
            self.assertLessEqual(show, since_ms + FEW_FRAMES_MS,
                                 f'{what}: the show went on from {before_ms} ms ({show} ms '
                                 f'{since_ms:.0f} ms after play again)')
            self.assertLessEqual(music, since_ms,
                                 f'{what}: the music did not start over ({music} ms '
                                 f'{since_ms:.0f} ms after play again)')
            if music >= 0 and music_seen is None:
                music_seen = time.monotonic()
            if music_seen is not None and time.monotonic() - music_seen > 1.5:
                break
            self.assertLess(time.monotonic(), deadline, f'{what}: no music heard')
            time.sleep(0.05)
        self.assertLess(first_show, before_ms, f'{what}: the show time did not start over')
        for _ in range(5):
            show, music = browser.dataset(driver, 'showMs', 'musicMs')
            self.assertLessEqual(abs(show - CUE_MS - music), FEW_FRAMES_MS,
                                 f'{what}: picture at {show} ms, music at {music} ms')
            time.sleep(0.1)

    def test_play_again_at_any_moment_starts_picture_and_music_over_together(self):
        from selenium.webdriver.common.keys import Keys
        with paced_chromium(*SIZE) as driver:
            driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                   {'enabled': True, 'maxTouchPoints': 1})
            start(driver)
            asked = time.monotonic()
            driver.find_element('id', 'overlay').click()
            # When the show is ended, how long the end screen shows, and how
            # "play again" is asked for.
            moments = [
                ('during the fly-by, by click', FLYBY_MS, 0.0,
                 lambda: driver.find_element('id', 'again').click()),
                ('at once on the end screen, by tap', 2500, 0.0,
                 lambda: browser.tap_element(driver, 'again')),
                ('after a wait on the end screen, by key', 2500, 4.0,
                 lambda: press(driver, Keys.ENTER)),
                ('again at once, by click', 1500, 0.0,
                 lambda: driver.find_element('id', 'again').click()),
            ]
            self.assertStartsOver(driver, 'the first show', 10 ** 9, asked)
            for what, end_ms, wait_s, play_again in moments:
                with self.subTest(moment=what):
                    wait_until(f'show time {end_ms} ms',
                               lambda: browser.dataset(driver, 'showMs') >= end_ms, 120)
                    press(driver, Keys.ESCAPE)
                    browser.wait_for_state(driver, 'ended', timeout=20)
                    before = browser.dataset(driver, 'showMs')
                    keep_shot(driver, 'end-screen')
                    time.sleep(wait_s)
                    asked = time.monotonic()
                    play_again()
                    self.assertStartsOver(driver, what, before, asked)
            self.assertEqual(browser.console_errors(driver), [])


class LongRun(unittest.TestCase):
    def test_two_minutes_beside_a_busy_core_without_a_leap_and_in_step(self):
        busy = subprocess.Popen([sys.executable, '-c', 'while True: pass'])
        self.addCleanup(busy.kill)
        with paced_chromium(*SIZE) as driver:
            start(driver)
            driver.find_element('id', 'overlay').click()
            browser.wait_for_state(driver, 'playing', timeout=20)
            wait_until('the music', lambda: browser.dataset(driver, 'musicMs') > 2000, 30)
            # The music may have joined late once at its start; never after.
            skips = browser.dataset(driver, 'musicSkips')
            began = time.monotonic()
            first_music = browser.dataset(driver, 'musicMs')
            worst = 0.0
            while time.monotonic() - began < 120:
                show, music, state = browser.dataset(driver, 'showMs', 'musicMs', 'state')
                self.assertEqual(state, 'playing')
                offset = show - CUE_MS - music
                worst = max(worst, abs(offset))
                self.assertLessEqual(abs(offset), FEW_FRAMES_MS,
                                     f'picture at {show} ms, music at {music} ms')
                time.sleep(0.25)
            seconds = time.monotonic() - began
            step, leap, gaps, last_skips, music = browser.dataset(
                driver, 'largestStepMs', 'largestLeapMs', 'audioGaps', 'musicSkips', 'musicMs')
            keep_shot(driver, 'long-run')
            print(f'{seconds:.0f} s: largest step of the show clock {step:.0f} ms, largest '
                  f'leap past real time {leap:.0f} ms, picture and music at most {worst:.0f} ms '
                  f'apart, {gaps:.0f} frames of gaps, music {(music - first_music) / 1000:.1f} s')
            self.assertEqual(last_skips, skips, 'the music skipped while it was followed')
            self.assertLessEqual(leap, FEW_FRAMES_MS, 'the show clock leapt ahead of real time')
            self.assertGreater(music - first_music, 0, 'the music stood still')
            self.assertEqual(browser.console_errors(driver), [])


class Phone(unittest.TestCase):
    def test_full_screen_control_and_the_upright_greeting(self):
        with browser.chromium(390, 844, paced=True) as driver:
            # At density 1 software WebGL draws the frames up to the greeting
            # quickly; the picture's size on the page is the phone's.
            browser.emulate_phone(driver, density=1)
            start(driver, f'fixed={PHONE_FPS}&stop={GREETING_MS}')
            browser.tap(driver, 195, 700)
            browser.wait_for_state(driver, 'playing', timeout=20)
            fullscreen = 'return Boolean(document.fullscreenElement)'
            label = "return document.getElementById('fullscreen').textContent"
            # Each tap on the control does what it said and then says the
            # other thing.
            for _ in range(3):
                browser.tap(driver, 195, 422)
                wait_until('the controls', lambda: driver.find_element(
                    'id', 'fullscreen').is_displayed(), 10)
                was = driver.execute_script(fullscreen)
                said = driver.execute_script(label)
                self.assertEqual(said, 'Leave full screen' if was else 'Full screen')
                browser.tap_element(driver, 'fullscreen')
                wait_until('full screen to change',
                           lambda: driver.execute_script(fullscreen) != was, 10)
                self.assertEqual(driver.execute_script(label),
                                 'Full screen' if was else 'Leave full screen')
            # Upright, a greeting line is below 12 CSS pixels: the first
            # greeting page says how to see it larger.
            browser.wait_for_state(driver, 'stopped', timeout=300)
            hint = driver.find_element('id', 'read-hint')
            wait_until('the hint', lambda: float(hint.value_of_css_property('opacity')) > 0.99, 10)
            self.assertIn('Turn your phone sideways', hint.text)
            keep_shot(driver, 'phone-greeting')
            self.assertEqual(browser.console_errors(driver), [])


if __name__ == '__main__':
    PAGE, = browser.main(__doc__, 1)
    browser.run_tests()
