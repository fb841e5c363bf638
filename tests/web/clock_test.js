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
const WAIT_MS = 1000;

async function main() {
  const {HeardFrame, ShowClock, musicFrame, JOIN_MS, SKIP_LEAD_MS, CATCH_UP_MS,
         TIMESTAMP_TOLERANCE_MS, TIMESTAMP_PERSIST_MS} =
      await import(pathToFileURL(process.argv[2]).href);

  // ---- HeardFrame: the output frame heard now ----------------------------
  // A 96 kHz output whose timestamps say the frame heard is 960 frames (10
  // ms) behind the one rendered.
  const at96k = (currentTime, stamp, nowMs) =>
    ({rate: 96000, currentTime, stamp, nowMs, latencyS: 0.02});
  const heardCases = [
    // what, output, expected frame
    ['the timestamp\'s frame', at96k(1.01, {contextTime: 1.0, performanceTime: 500}, 500), 96000],
    ['carried on from the timestamp', at96k(1.02, {contextTime: 1.0, performanceTime: 500}, 505),
     96480],
    ['carried on at most the lead', at96k(1.5, {contextTime: 1.0, performanceTime: 500}, 900),
     96000 + LEAD_MS * 96],
    ['never past the frame rendered', at96k(1.004, {contextTime: 1.0, performanceTime: 500}, 515),
     96384],
    ['without timestamps, the latency off the output clock', at96k(1.02, null, 0), 96000],
  ];
  for (const [what, output, expected] of heardCases) {
    const got = new HeardFrame().read(output, LEAD_MS);
    assert.ok(Math.abs(got - expected) < 1e-6, `${what}: frame ${got}, not ${expected}`);
  }
  // One timestamp 9.9 s behind the output's clock among good ones is not
  // taken: the frame rendered less the usual distance stands in for it. The
  // output saying so for longer than TIMESTAMP_PERSIST_MS is believed.
  {
    const heard = new HeardFrame();
    const good = (s, nowMs) => at96k(s + 0.01, {contextTime: s, performanceTime: nowMs}, nowMs);
    assert.ok(Math.abs(heard.read(good(43.0, 500), LEAD_MS) - 43.0 * 96000) < 1e-6);
    const odd = at96k(43.026, {contextTime: 43.016 - 9.9, performanceTime: 516}, 516);
    assert.ok(Math.abs(heard.read(odd, LEAD_MS) - 43.016 * 96000) < 1e-6, 'an odd timestamp taken');
    assert.strictEqual(heard.refused, 1);
    assert.ok(Math.abs(heard.worstMs - 9900) < 1, `worst ${heard.worstMs}`);
    assert.ok(Math.abs(heard.read(good(43.032, 532), LEAD_MS) - 43.032 * 96000) < 1e-6);
    // Within the tolerance the timestamp is taken as it is.
    const near = at96k(43.058, {contextTime: 43.048 - (TIMESTAMP_TOLERANCE_MS - 5) / 1000,
                                performanceTime: 548}, 548);
    assert.ok(Math.abs(heard.read(near, LEAD_MS) -
                       (43.048 - (TIMESTAMP_TOLERANCE_MS - 5) / 1000) * 96000) < 1e-6);
    assert.strictEqual(heard.refused, 1);
    heard.read(good(43.064, 564), LEAD_MS);
    // A latency that has changed for good: 200 ms more from now on.
    const later = (s, nowMs) => at96k(s + 0.21, {contextTime: s, performanceTime: nowMs}, nowMs);
    let t = 44.0;
    let now = 1500;
    assert.ok(Math.abs(heard.read(later(t, now), LEAD_MS) - (t + 0.2) * 96000) < 1e-6);
    for (; now - 1500 < TIMESTAMP_PERSIST_MS; now += 16, t += 0.016) heard.read(later(t, now), LEAD_MS);
    assert.ok(Math.abs(heard.read(later(t, now), LEAD_MS) - t * 96000) < 1e-6,
              'a lasting change of latency is never believed');
  }
  console.log(`ok: heard frames (${heardCases.length} cases, an odd timestamp, a new latency)`);

  // ---- musicFrame: where in the music that frame is -----------------------
  // Input frame 48000 plays at output frame 96000, half an input frame per
  // output frame.
  const report = {position: 48000, frame: 96000, step: 0.5, end: 60000, starved: false};
  const musicCases = [
    ['at the report', report, 96000, 1e6, 48000],
    ['after it', report, 97000, 1e6, 48500],
    ['never past what was handed over', report, 97000, 48100, 48100],
    ['a starved output holds at its end', {...report, starved: true, end: 48010}, 97000, 1e6, 48010],
    ['before the first frame', {...report, position: 0}, 90000, 1e6, -1],
    ['no report yet', null, 96000, 1e6, -1],
  ];
  for (const [what, given, outputFrame, handed, expected] of musicCases) {
    const got = musicFrame(given, outputFrame, handed);
    assert.ok(Math.abs(got - expected) < 1e-6, `${what}: frame ${got}, not ${expected}`);
  }
  console.log(`ok: music frames (${musicCases.length} cases)`);

  // ---- ShowClock: the show time of each frame ---------------------------
  // Steps of [page time, music heard (ms) or null, expected show time,
  // expected skip (music ms) or -1]; music is of stream 1 unless said.
  const heard = (ms, skipping = false, stream = 1) => ({ms, stream, skipping, latencyMs: 40});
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
      // The skip has come: the picture follows the music again, catching up
      // with it a little at a time.
      [3048, heard(2000 + 40 + SKIP_LEAD_MS, true), 3048 + CATCH_UP_MS, -1],
      [3064, heard(2016 + 40 + SKIP_LEAD_MS), 3064 + 2 * CATCH_UP_MS, -1],
      [3080, heard(2032 + 40 + SKIP_LEAD_MS), 3080 + 3 * CATCH_UP_MS, -1],
      [3096, heard(2048 + 40 + SKIP_LEAD_MS), 3096 + 4 * CATCH_UP_MS, -1],
      [3112, heard(2064 + 40 + SKIP_LEAD_MS), CUE_MS + 2064 + 40 + SKIP_LEAD_MS, -1]],
    'music within the join distance is waited for, not skipped': [
      [0, null, 0, -1], [1300, null, 1300, -1],
      [1316, heard(1300 - CUE_MS - JOIN_MS + 1), 1300, -1]],
    // The reading of the long run that read 9.9 s behind, once: the music
    // being followed is never skipped; the picture holds for that frame.
    'one reading far behind the music followed skips nothing': [
      [0, null, 0, -1], [1000, heard(0), 1000, -1], [42716, heard(41716), 42716, -1],
      [42732, heard(41732 - 9900), 42716, -1], [42748, heard(41748), 42748, -1]],
    // One reading far ahead moves the picture a little ahead of real time,
    // and the picture waits there for the music.
    'one reading far ahead moves the picture at most a little further': [
      [0, null, 0, -1], [1000, heard(0), 1000, -1], [2000, heard(1000), 2000, -1],
      [2016, heard(11016), 2016 + CATCH_UP_MS, -1], [2032, heard(1032), 2016 + CATCH_UP_MS, -1],
      [2048, heard(1048), 2016 + CATCH_UP_MS, -1], [2064, heard(1064), 2064, -1]],
    'a page that drew nothing for a minute moves on by the minute': [
      [0, null, 0, -1], [1000, heard(0), 1000, -1], [61000, heard(60000), 61000, -1]],
    // The music starts at the cue: the picture waits there for its first
    // frame heard (the output's latency), so it starts with the music...
    'the picture waits at the cue for the first frame heard': [
      [0, null, 0, -1], [1000, null, 1000, -1], [1100, heard(-1), 1000, -1],
      [1400, heard(-1), 1000, -1], [1416, heard(0), 1000, -1], [1432, heard(16), 1016, -1]],
    // ...but an output that plays nothing for WAIT_MS holds it no longer
    // (the picture goes on from where it waited); its music joins later by
    // a skip.
    'an output that plays nothing holds the picture for a while only': [
      [0, null, 0, -1], [1000, null, 1000, -1], [1001, heard(-1), 1000, -1],
      [1000 + WAIT_MS, heard(-1), 1000, -1], [1001 + WAIT_MS, heard(-1), 1001, -1],
      [1500 + WAIT_MS, heard(-1), 1500, -1],
      [2000 + WAIT_MS, heard(0), 2000, 1500 - CUE_MS + 40 + SKIP_LEAD_MS]],
    'a new stream that starts behind the picture is joined by a skip': [
      [0, null, 0, -1], [1000, heard(0), 1000, -1], [5000, heard(4000), 5000, -1],
      [5016, heard(0, false, 2), 5016, 5000 - CUE_MS + 40 + SKIP_LEAD_MS]],
  };
  for (const [what, steps] of Object.entries(runs)) {
    const clock = new ShowClock(CUE_MS, WAIT_MS);
    for (const [i, [now, music, value, skipTo]] of steps.entries()) {
      if (i === 0) clock.restart();
      const got = clock.read(now, music);
      assert.deepStrictEqual(got, {value, skipTo}, `${what}: step ${i} at page time ${now}`);
    }
  }
  console.log(`ok: show clock (${Object.keys(runs).length} runs)`);

  // A restart is a new run: show time 0 at its first reading however late
  // that comes, the music of the last run not followed.
  const clock = new ShowClock(CUE_MS, WAIT_MS);
  clock.read(0, null);
  clock.read(5000, heard(4000));
  clock.restart();
  assert.deepStrictEqual(clock.read(9000, null), {value: 0, skipTo: -1});
  assert.deepStrictEqual(clock.read(9010, null), {value: 10, skipTo: -1});
  assert.deepStrictEqual(clock.read(9026, heard(4016)), {value: 26 + CATCH_UP_MS, skipTo: -1});
  console.log('ok: a restart starts from zero');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
