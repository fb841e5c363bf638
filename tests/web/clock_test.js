// The page's show clock (platform/web/page/clock.js) in node, without a
// browser: where in the music the output is from its reports and its own
// clock, and the show time the program reads each frame, which follows the
// music being heard, never goes back, and has late music join the picture.
//
// usage: node clock_test.js CLOCK_JS
'use strict';
const assert = require('assert');
const {pathToFileURL} = require('url');

const CUE_MS = 1000;
const LEAD_MS = 16;

async function main() {
  const {ShowClock, heardFrame, JOIN_MS, SKIP_LEAD_MS} =
      await import(pathToFileURL(process.argv[2]).href);

  // ---- heardFrame: the music frame heard now ----------------------------
  // The worklet said input frame 48000 plays at output frame 96000 (a 96 kHz
  // output: half an input frame per output frame).
  const report = {position: 48000, frame: 96000, step: 0.5, end: 60000, starved: false};
  const at96k = (currentTime, stamp, nowMs) =>
    ({rate: 96000, currentTime, stamp, nowMs, latencyS: 0.02});
  const cases = [
    // what, report, output, handed, expected frame
    ['the reported frame itself', report, at96k(1.0, {contextTime: 1.0, performanceTime: 500}, 500),
     1e6, 48000],
    ['carried on from the timestamp', report,
     at96k(1.1, {contextTime: 1.0, performanceTime: 500}, 510), 1e6, 48000 + 480],
    ['carried on at most the lead', report,
     at96k(1.5, {contextTime: 1.0, performanceTime: 500}, 900), 1e6,
     48000 + LEAD_MS * 48],
    ['never past the output clock', report,
     at96k(1.005, {contextTime: 1.0, performanceTime: 500}, 515), 1e6, 48000 + 240],
    ['without timestamps, the latency off the output clock', report, at96k(1.02, null, 0), 1e6,
     48000],
    ['never past what was handed over', report,
     at96k(1.1, {contextTime: 1.1, performanceTime: 600}, 600), 48100, 48100],
    ['a starved output holds at its end', {...report, starved: true, end: 48010},
     at96k(1.1, {contextTime: 1.1, performanceTime: 600}, 600), 1e6, 48010],
    ['before the first frame', {...report, position: 0},
     at96k(0.5, {contextTime: 0.5, performanceTime: 100}, 100), 1e6, -1],
    ['no report yet', null, at96k(1.0, null, 0), 1e6, -1],
  ];
  for (const [what, given, output, handed, expected] of cases) {
    const got = heardFrame(given, output, handed, LEAD_MS);
    assert.ok(Math.abs(got - expected) < 1e-6, `${what}: frame ${got}, not ${expected}`);
  }
  console.log(`ok: heard frames (${cases.length} cases)`);

  // ---- ShowClock: the show time of each frame ---------------------------
  // Steps of [page time, music heard (ms) or null, skipping, expected show
  // time, expected skip (music ms) or -1].
  const heard = (ms, skipping = false) => ({ms, skipping, latencyMs: 40});
  const runs = {
    'before the cue and without music the page clock runs': [
      [0, null, 0, -1], [16, null, 16, -1], [1016, null, 1016, -1]],
    'music heard leads the clock': [
      [0, null, 0, -1], [1000, heard(0), 1000, -1], [1016, heard(16), 1016, -1],
      [1032, heard(40), 1040, -1]],
    'a picture ahead of the music waits for it, never going back': [
      [0, null, 0, -1], [1100, null, 1100, -1], [1116, heard(10), 1100, -1],
      [1132, heard(60), 1100, -1], [1148, heard(116), 1116, -1]],
    'music that comes up late joins the picture ahead of it': [
      [0, null, 0, -1], [3000, null, 3000, -1],
      // Heard from its start, 2 s behind: it is asked to skip to the
      // picture's moment plus the output's latency and a lead, while the
      // picture runs on.
      [3016, heard(0), 3016, 3000 - CUE_MS + 40 + SKIP_LEAD_MS],
      [3032, heard(16, true), 3032, -1],
      // The skip has come within the join distance: the music leads again.
      [3048, heard(2000 + 40 + SKIP_LEAD_MS, true), CUE_MS + 2000 + 40 + SKIP_LEAD_MS, -1]],
    'music within the join distance is waited for, not skipped': [
      [0, null, 0, -1], [1300, null, 1300, -1], [1316, heard(1300 - CUE_MS - JOIN_MS + 1), 1300, -1]],
  };
  for (const [what, steps] of Object.entries(runs)) {
    const clock = new ShowClock(CUE_MS);
    for (const [i, [now, music, value, skipTo]] of steps.entries()) {
      if (i === 0) clock.restart(now);
      const got = clock.read(now, music);
      assert.deepStrictEqual(got, {value, skipTo}, `${what}: step ${i} at page time ${now}`);
    }
  }
  console.log(`ok: show clock (${Object.keys(runs).length} runs)`);

  // A restart is a new run: show time 0 from the page time of the restart.
  const clock = new ShowClock(CUE_MS);
  clock.restart(0);
  clock.read(5000, heard(4000));
  clock.restart(9000);
  assert.deepStrictEqual(clock.read(9010, null), {value: 10, skipTo: -1});
  console.log('ok: a restart starts from zero');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
