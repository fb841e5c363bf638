#!/usr/bin/env node
// divizev.html in Debian's Firefox ESR on the display of $DISPLAY (Xvfb: its
// headless mode has no WebGL), driven over WebDriver BiDi by puppeteer-core.
//
//   plays_the_show: ready, a click starts it, the frame at 33 s (stepped
//     clock; the first greeting page) is within 30 dB PSNR of the native
//     program's frame of the same moment, the music is handed to Web Audio,
//     and Escape ends it.
//   without_a_sound_device_the_show_runs_silent_and_says_so: Firefox with
//     no sound server to reach; a click still starts the show, which plays
//     on without music and says so.
//
// The sound device of the first case is whatever PULSE_SERVER names (run it
// under tests/web/null_sink.sh).
//
// usage: firefox_test.js PAGE NATIVE NPM_DIR CASE
//   PAGE     build/web/divizev.html
//   NATIVE   the native frames tests/web/native_frames.py captured
//   NPM_DIR  where scripts/npm.sh installed puppeteer-core (build/npm)
//   CASE     one of the cases above
// Exit status 77 (skipped) when PAGE does not exist.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const FIREFOX = '/usr/bin/firefox-esr';
const SIZE = {width: 320, height: 240};
const FPS = 30;
const MOMENT_MS = 33000;
const MIN_PSNR_DB = 30;

const [pagePath, nativeDir, npmDir, caseName] = process.argv.slice(2);

const fail = (text) => {
  throw new Error(text);
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// PSNR in dB of two pictures of the same size (ffmpeg's psnr filter).
const psnr = (first, second) => {
  const result = childProcess.spawnSync('ffmpeg', [
    '-hide_banner', '-nostdin', '-i', first, '-i', second, '-lavfi',
    '[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr', '-f', 'null', '-'],
  {encoding: 'utf8'});
  const found = /average:(\S+)/.exec(result.stderr || '');
  if (result.status !== 0 || !found) fail(`ffmpeg could not compare ${first} and ${second}:\n${result.stderr}`);
  return found[1] === 'inf' ? Infinity : Number(found[1]);
};

const launch = async (puppeteer, env) => {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: FIREFOX,
    headless: false,
    env,
    defaultViewport: SIZE,
    protocolTimeout: 900000,
  });
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  return {browser, page, errors};
};

const state = (page) => page.evaluate(() => document.body.dataset.state);

// Waits until the page's state is one of `wanted`; fails with the state and
// message seen last.
const waitForState = async (page, wanted, timeoutMs) => {
  const list = Array.isArray(wanted) ? wanted : [wanted];
  const deadline = Date.now() + timeoutMs;
  let seen;
  while (Date.now() < deadline) {
    seen = await state(page);
    if (list.includes(seen)) return seen;
    if (seen === 'error' && !list.includes('error')) break;
    await sleep(100);
  }
  const message = await page.evaluate(() => document.getElementById('message')?.textContent);
  fail(`page state ${seen} (message "${message}"), waited ${timeoutMs} ms for ${list.join(' or ')}`);
};

const fileUrl = (file, query) => 'file://' + path.resolve(file) + (query ? '?' + query : '');

const cases = {
  async plays_the_show(puppeteer, work) {
    // The native program's frame of the same moment on the same clock.
    const native = path.join(path.resolve(nativeDir), `show-${MOMENT_MS}.png`);
    if (!fs.existsSync(native)) {
      fail(`${native} is missing: tests/web/native_frames.py PAGE DIVIZEV ${nativeDir} makes it ` +
           '(ctest runs it as web.native_frames first)');
    }
    const shot = path.join(work, 'firefox.png');
    let browser;
    try {
      const launched = await launch(puppeteer, process.env);
      browser = launched.browser;
      const {page, errors} = launched;
      const began = Date.now();
      await page.goto(fileUrl(pagePath, `fixed=${FPS}&stop=${MOMENT_MS}`));
      await waitForState(page, 'ready', 60000);
      console.log(`ready after ${Date.now() - began} ms`);
      await page.click('#overlay');
      await waitForState(page, ['playing', 'stopped'], 60000);
      const drawing = Date.now();
      // A limit for a hang, not a pace: software WebGL on a busy machine
      // takes minutes over the thousand frames.
      await waitForState(page, 'stopped', 900000);
      console.log(`${MOMENT_MS * FPS / 1000} frames drawn in ${Date.now() - drawing} ms`);
      await page.screenshot({path: shot});
      // The music starts at the show's 1 s cue and plays on while the
      // picture is held.
      const frames = Number(await page.evaluate(() => document.body.dataset.audioFrames));
      if (!(frames > 0)) fail(`no sound handed to Web Audio by the frame at ${MOMENT_MS / 1000} s`);
      // Input is read by the running show: let it go on, then Escape.
      await page.evaluate(() => divizevResume(-1));
      await waitForState(page, 'playing', 60000);
      await page.keyboard.press('Escape');
      await waitForState(page, 'ended', 60000);
      const again = await page.$('#again');
      if (!again || !(await again.isVisible())) fail('no "play again" after the end');
      if (errors.length) fail(`console errors: ${errors.join('\n')}`);
    } finally {
      if (browser) await browser.close();
    }
    const db = psnr(shot, native);
    console.log(`frame at ${MOMENT_MS} ms: PSNR ${db.toFixed(1)} dB against the native capture`);
    if (!(db >= MIN_PSNR_DB)) fail(`the frame at ${MOMENT_MS} ms is ${db.toFixed(1)} dB from the native capture (at least ${MIN_PSNR_DB} wanted)`);
  },

  async without_a_sound_device_the_show_runs_silent_and_says_so(puppeteer) {
    // No sound server to reach and no sound hardware: Firefox has no output
    // to start.
    const env = {...process.env, PULSE_SERVER: 'unix:/nonexistent/divizev-no-sound'};
    const {browser, page, errors} = await launch(puppeteer, env);
    try {
      await page.goto(fileUrl(pagePath, ''));
      await waitForState(page, 'ready', 60000);
      await page.click('#overlay');
      // The show starts silent when the sound cannot start within a second.
      await waitForState(page, 'playing', 60000);
      const note = await page.$('#note');
      const noteText = note ? await page.evaluate((element) => element.textContent, note) : '';
      if (!note || !(await note.isVisible()) || !/music|sound|silent/i.test(noteText)) {
        fail(`no note saying the show runs without its music (note: "${noteText}")`);
      }
      // It plays on past the music's cue.
      const before = await page.evaluate(() => divizevTimes.firstFrame);
      await sleep(2000);
      if ((await state(page)) !== 'playing') fail(`the silent show stopped: ${await state(page)}`);
      if (before === undefined) fail('no frame drawn in the silent show');
      if (errors.length) fail(`console errors: ${errors.join('\n')}`);
    } finally {
      await browser.close();
    }
  },
};

const main = async () => {
  if (!caseName || !(caseName in cases)) {
    console.error(`usage: firefox_test.js PAGE NATIVE NPM_DIR CASE\n  CASE: ${Object.keys(cases).join(', ')}`);
    return 2;
  }
  if (!fs.existsSync(pagePath)) {
    console.log(`SKIPPED: ${pagePath} is not built (scripts/build.sh web)`);
    return 77;
  }
  if (!process.env.DISPLAY) fail('Firefox needs a display for WebGL: run under xvfb-run');
  const module = path.join(path.resolve(npmDir), 'node_modules', 'puppeteer-core');
  if (!fs.existsSync(module)) fail(`${module} is missing: run scripts/npm.sh`);
  const puppeteer = require(module);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'divizev-firefox-test-'));
  const began = Date.now();
  try {
    await cases[caseName](puppeteer, work);
  } finally {
    fs.rmSync(work, {recursive: true, force: true});
  }
  console.log(`${caseName}: passed (${((Date.now() - began) / 1000).toFixed(1)} s)`);
  return 0;
};

main().then((status) => process.exit(status), (error) => {
  console.error(`${caseName}: FAILED: ${error.message}`);
  process.exit(1);
});
