#!/usr/bin/env node
// Benchmark of divizev.html in Chromium (headless, software WebGL on
// SwiftShader) and Firefox ESR (on the X display, software WebGL), both
// driven by puppeteer-core, animation frames at the display's 60 Hz as in a
// browser someone watches. Reports, for each browser:
//   - frames per second drawn, paced, in the fly-by and on a greeting page,
//     on a desktop (800 x 600) and a phone (390 x 844 CSS pixels at density 3,
//     touch, mobile): the show runs on its stepped clock (?fixed) from a held
//     moment to a later one, so every animation frame draws one show frame,
//     and the page's own times of the two moments give the rate;
//   - click to first frame and to first sound segment played;
//   - the drift of the music heard against the picture over a run (5 minutes
//     by default) with one core kept busy: showMs - 1000 - musicMs, from
//     document.body.dataset.showMs and .musicMs where the page has them; else
//     the page's clock since the start against the frames the output
//     reports played (what the page's show clock follows today); beside it
//     the largest single step of the show clock from one frame to the next
//     and the most it ever moved further than real time in one
//     (dataset.largestStepMs and largestLeapMs), and the skips of the music.
// Progress goes to stderr, the report to stdout. bench/web/run.sh runs it on
// Xvfb with a PulseAudio null sink as the sound device.
//
// usage: web_bench.js [--page build/web/divizev.html] [--npm build/npm]
//                     [--browsers chromium,firefox] [--drift-seconds 300]
//                     [--busy 1]
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '..', '..');
const options = {
  page: path.join(ROOT, 'build', 'web', 'divizev.html'),
  npm: path.join(ROOT, 'build', 'npm'),
  browsers: 'chromium,firefox',
  'drift-seconds': '300',
  busy: '1',
};
for (let i = 2; i < process.argv.length; i += 2) {
  const name = process.argv[i].replace(/^--/, '');
  if (!(name in options) || i + 1 >= process.argv.length) {
    console.error(`web_bench.js: unknown or incomplete argument ${process.argv[i]}\n` +
                  'usage: web_bench.js [--page PAGE] [--npm DIR] [--browsers chromium,firefox] ' +
                  '[--drift-seconds N] [--busy CORES]');
    process.exit(2);
  }
  options[name] = process.argv[i + 1];
}
const DRIFT_SECONDS = Number(options['drift-seconds']);
const BUSY_CORES = Number(options.busy);

const EXECUTABLES = {chromium: '/usr/bin/chromium', firefox: '/usr/bin/firefox-esr'};
const CHROMIUM_FLAGS = [
  '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--hide-scrollbars', '--force-color-profile=srgb', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-dev-shm-usage',
  '--autoplay-policy=user-gesture-required', '--window-size=1000,1000'];
const VIEWPORTS = {
  'desktop 800x600': {width: 800, height: 600, deviceScaleFactor: 1},
  'phone 390x844@3': {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
};
// (scene, stepped clock in frames per second, show time held at first, show
// time measured up to): 120 frames each. The cross-fade steps per frame, so
// the greeting is reached in larger steps.
const SCENES = [
  {name: 'fly-by', fps: 10, from: 1000, to: 13000},
  {name: 'greeting', fps: 5, from: 60000, to: 84000},
];

const progress = (text) => process.stderr.write(`[${new Date().toISOString().slice(11, 19)}] ${text}\n`);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const fileUrl = (query) => 'file://' + path.resolve(options.page) + (query ? '?' + query : '');

let puppeteer;

const launch = async (name, viewport) => {
  const common = {executablePath: EXECUTABLES[name], defaultViewport: viewport,
                  protocolTimeout: 600000};
  const browser = name === 'chromium' ?
    // Puppeteer's defaults would mute the sound, whose clock is measured.
    await puppeteer.launch({...common, browser: 'chrome', headless: true, args: CHROMIUM_FLAGS,
                            ignoreDefaultArgs: ['--mute-audio']}) :
    await puppeteer.launch({...common, browser: 'firefox', protocol: 'webDriverBiDi',
                            headless: false});
  const page = (await browser.pages())[0] || await browser.newPage();
  await page.setViewport(viewport);
  return {browser, page};
};

const waitForState = async (page, wanted, timeoutMs) => {
  const deadline = Date.now() + timeoutMs;
  let seen;
  while (Date.now() < deadline) {
    seen = await page.evaluate(() => document.body.dataset.state);
    if (seen === wanted) return;
    if (seen === 'error') break;
    await sleep(50);
  }
  throw new Error(`page state ${seen}, waited ${timeoutMs} ms for ${wanted}`);
};

// A click, or a tap where the viewport has touch.
const start = async (page, viewport) => {
  if (viewport.hasTouch) {
    await page.tap('#overlay');
  } else {
    await page.click('#overlay');
  }
};

// Frames per second drawing `scene` paced at the display's rate, and the
// size of the canvas's backing store.
const frameRate = async (name, viewport, scene) => {
  const {browser, page} = await launch(name, viewport);
  try {
    await page.goto(fileUrl(`fixed=${scene.fps}&stop=${scene.from}`));
    await waitForState(page, 'ready', 60000);
    await start(page, viewport);
    await waitForState(page, 'stopped', 600000);
    await page.evaluate((to) => divizevResume(to), scene.to);
    await sleep(100);
    await waitForState(page, 'stopped', 600000);
    const [began, ended, store] = await page.evaluate(() => {
      const canvas = document.getElementById('divizev');
      return [divizevTimes.playing, divizevTimes.stopped, [canvas.width, canvas.height]];
    });
    const frames = (scene.to - scene.from) * scene.fps / 1000;
    return {fps: frames * 1000 / (ended - began), store};
  } finally {
    await browser.close();
  }
};

// Keeps `cores` cores busy until the returned function is called.
const keepBusy = (cores) => {
  const children = [];
  for (let i = 0; i < cores; i++) {
    children.push(childProcess.spawn(process.execPath, ['-e', 'for (;;) {}'], {stdio: 'ignore'}));
  }
  return () => children.forEach((child) => child.kill());
};

// Click to first frame and first sound, and the drift of the music heard
// against the picture, sampled every 5 s over `seconds` of a real-time run.
const drift = async (name, seconds) => {
  const viewport = VIEWPORTS['desktop 800x600'];
  const {browser, page} = await launch(name, viewport);
  const stopBusy = keepBusy(BUSY_CORES);
  try {
    await page.goto(fileUrl(''));
    await waitForState(page, 'ready', 60000);
    await start(page, viewport);
    const deadline = Date.now() + 20000;
    let times;
    while (!(times = await page.evaluate(() => ({...divizevTimes}))).firstSound) {
      if (Date.now() > deadline) throw new Error('no first frame or sound within 20 s of the click');
      await sleep(50);
    }
    const result = {toFrame: times.firstFrame - times.gesture, toSound: times.firstSound - times.gesture,
                    samples: [], source: null};
    const began = Date.now();
    let nextReport = 30;
    while (Date.now() - began < seconds * 1000) {
      await sleep(5000);
      const sample = await page.evaluate(() => {
        const data = document.body.dataset;
        const rate = divizevAudio.context ? divizevAudio.context.sampleRate : 48000;
        return {now: performance.now(), playing: divizevTimes.playing, state: data.state,
                showMs: data.showMs, musicMs: data.musicMs, gaps: Number(data.audioGaps || 0),
                played: divizevAudio.playedFrames(), rate, step: data.largestStepMs,
                leap: data.largestLeapMs, skips: data.musicSkips,
                refused: Number(data.timestampsRefused || 0),
                refusedWorst: Number(data.timestampWorstMs || 0)};
      });
      if (sample.state !== 'playing') throw new Error(`the show is ${sample.state}, not playing`);
      let value;
      if (sample.showMs !== undefined && sample.musicMs !== undefined && Number(sample.musicMs) >= 0) {
        value = Number(sample.showMs) - 1000 - Number(sample.musicMs);
        result.source = 'dataset.showMs and musicMs';
      } else {
        value = (sample.now - sample.playing) - 1000 - sample.played * 1000 / sample.rate;
        result.source = result.source || 'page clock since the start against frames played';
      }
      const at = (Date.now() - began) / 1000;
      result.samples.push({at, drift: value, gaps: sample.gaps});
      result.step = sample.step === undefined ? NaN : Number(sample.step);
      result.leap = sample.leap === undefined ? NaN : Number(sample.leap);
      result.skips = sample.skips === undefined ? NaN : Number(sample.skips);
      result.refused = sample.refused;
      result.refusedWorst = sample.refusedWorst;
      if (at >= nextReport) {
        progress(`  ${name} drift at ${at.toFixed(0)} s: ${value.toFixed(1)} ms`);
        nextReport += 30;
      }
    }
    return result;
  } finally {
    stopBusy();
    await browser.close();
  }
};

// The drift at `seconds` into the run (the last sample before it), or NaN
// when the run was shorter.
const driftAt = (samples, seconds) => {
  if (!samples.length || samples[samples.length - 1].at < seconds - 3) return NaN;
  const near = samples.filter((s) => s.at <= seconds + 3);
  return near[near.length - 1].drift;
};
const ms = (value) => Number.isNaN(value) ? '-' : `${value >= 0 ? '+' : ''}${value.toFixed(1)} ms`;

const main = async () => {
  if (!fs.existsSync(options.page)) {
    console.error(`${options.page}: not built (scripts/build.sh web)`);
    return 1;
  }
  const module = path.join(path.resolve(options.npm), 'node_modules', 'puppeteer-core');
  if (!fs.existsSync(module)) {
    console.error(`${module} is missing: run scripts/npm.sh`);
    return 1;
  }
  if (!process.env.DISPLAY) {
    console.error('Firefox needs a display for WebGL: run bench/web/run.sh, or under xvfb-run');
    return 1;
  }
  puppeteer = require(module);
  const browsers = options.browsers.split(',');
  const lines = [];
  const report = (text) => { lines.push(text); console.log(text); };
  report(`divizev.html: ${fs.statSync(options.page).size} bytes; ${os.cpus().length} cores, ` +
         `load average ${os.loadavg().map((v) => v.toFixed(2)).join(' ')}`);
  for (const name of browsers) {
    if (!(name in EXECUTABLES)) throw new Error(`unknown browser ${name} (chromium or firefox)`);
    report(`\n${name}: frames per second drawn at 60 Hz pacing (goal 60)`);
    for (const [label, viewport] of Object.entries(VIEWPORTS)) {
      for (const scene of SCENES) {
        progress(`${name} ${label} ${scene.name}...`);
        try {
          const {fps, store} = await frameRate(name, viewport, scene);
          report(`  ${label.padEnd(16)} ${scene.name.padEnd(9)} ${fps.toFixed(1).padStart(6)} fps` +
                 `  (canvas ${store[0]}x${store[1]})`);
        } catch (error) {
          report(`  ${label.padEnd(16)} ${scene.name.padEnd(9)} failed: ${error.message}`);
        }
      }
    }
    progress(`${name}: a ${DRIFT_SECONDS} s run with ${BUSY_CORES} busy core(s) for the drift...`);
    try {
      const d = await drift(name, DRIFT_SECONDS);
      report(`  click to first frame ${d.toFrame.toFixed(0)} ms, to first sound played ` +
             `${d.toSound.toFixed(0)} ms (the music's cue is at 1000 ms)`);
      // The first sample (5 s in, the music playing) holds the start
      // latency; the drift is how far it moves from there.
      const base = d.samples.length ? d.samples[0].drift : NaN;
      const worst = d.samples.reduce((m, s) => Math.max(m, Math.abs(s.drift - base)), 0);
      const gaps = d.samples.length ? d.samples[d.samples.length - 1].gaps : 0;
      report(`  music against picture (picture ahead > 0), ${BUSY_CORES} busy core(s), from ` +
             `${d.source}:`);
      report(`    ${ms(base)} 5 s in; since then ${ms(driftAt(d.samples, 60) - base)} at 1 min, ` +
             `${ms(driftAt(d.samples, 120) - base)} at 2 min, ` +
             `${ms(driftAt(d.samples, DRIFT_SECONDS) - base)} at ${DRIFT_SECONDS} s; largest ` +
             `${worst.toFixed(1)} ms (goal within 16.7 ms); ${gaps} frames of silence filled in`);
      report(`    show clock: largest single step ${Number.isNaN(d.step) ? '-' : d.step + ' ms'} ` +
             `from one frame to the next, at most ${Number.isNaN(d.leap) ? '-' : d.leap + ' ms'} ` +
             `further than real time in one; ${Number.isNaN(d.skips) ? '-' : d.skips} skip(s) ` +
             `of the music; ${d.refused} output timestamp(s) not taken` +
             (d.refused ? ` (the farthest ${d.refusedWorst} ms off)` : ''));
    } catch (error) {
      report(`  drift run failed: ${error.message}`);
    }
  }
  return 0;
};

main().then((status) => process.exit(status), (error) => {
  console.error(`web_bench.js: ${error.stack || error}`);
  process.exit(1);
});
