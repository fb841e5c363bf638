// The page's sound worklet (platform/web/page/worklet.js) in node, without a
// browser: it plays the replayer's 48 kHz frames at the output's rate. At
// 48 kHz the frames pass through untouched; at 44.1 and 96 kHz tones inside
// the audible band keep their level and frequency, and tones the lower rate
// cannot hold are filtered out rather than folded back. Its position reports
// map output frames to music frames, and a skip drops music up to a frame in
// steps the replayer can follow.
//
// usage: node worklet_test.js WORKLET
'use strict';
const assert = require('assert');
const fs = require('fs');

const source = fs.readFileSync(process.argv[2], 'utf8');
const BLOCK = 128;          // frames per process() call, as in Web Audio
const SEGMENT = 1024;       // frames per segment from the replayer
const INPUT_RATE = 48000;

// One worklet at output rate `rate`, opened for 48 kHz input; `reports`
// collects what it posts to the page.
function makeOutput(rate) {
  let made = null;
  const reports = [];
  const scope = {
    sampleRate: rate,
    currentFrame: 0,
    AudioWorkletProcessor: class { constructor() { this.port = {postMessage: (m) => reports.push(m)}; } },
    registerProcessor: (name, processor) => { made = new processor(); },
  };
  const run = new Function(...Object.keys(scope), 'scope', source.replace(
      /\bcurrentFrame\b/g, 'scope.currentFrame'));
  run(...Object.values(scope), scope);
  made.port.onmessage({data: {type: 'open', stream: 1, rate: INPUT_RATE}});
  return {
    reports,
    send(left, right) { made.port.onmessage({data: {type: 'data', left, right}}); },
    message(data) { made.port.onmessage({data}); },
    // Plays `blocks` blocks; the output, left channel.
    play(blocks) {
      const out = new Float32Array(blocks * BLOCK);
      for (let b = 0; b < blocks; b++) {
        const left = new Float32Array(BLOCK);
        const right = new Float32Array(BLOCK);
        made.process([], [[left, right]]);
        scope.currentFrame += BLOCK;
        out.set(left, b * BLOCK);
      }
      return out;
    },
  };
}

// Input frames made by f(i) for i = 0 .. count - 1, handed over in segments.
function feed(output, count, f) {
  for (let at = 0; at < count; at += SEGMENT) {
    const left = new Float32Array(SEGMENT);
    for (let i = 0; i < SEGMENT; i++) left[i] = f(at + i);
    output.send(left, left.slice());
  }
}

// Level (dB against the input's amplitude) and frequency of a tone, from the
// output's middle part: peak level, and zero crossings for the frequency.
function measure(out, rate, amplitude) {
  const part = out.subarray(out.length / 4, (3 * out.length) / 4);
  let peak = 0;
  let crossings = 0;
  for (let i = 0; i < part.length; i++) {
    peak = Math.max(peak, Math.abs(part[i]));
    if (i > 0 && part[i - 1] < 0 && part[i] >= 0) crossings++;
  }
  return {db: 20 * Math.log10(peak / amplitude), hz: (crossings * rate) / part.length};
}

// The output rate, the tone, and what must come out: level within [low,
// high] dB, and the same frequency where it passes.
const CASES = [
  {rate: 44100, hz: 1000, low: -0.1, high: 0.1},
  {rate: 44100, hz: 15000, low: -0.1, high: 0.1},
  {rate: 44100, hz: 23000, low: -Infinity, high: -70},   // would fold to 21.1 kHz
  {rate: 96000, hz: 440, low: -0.1, high: 0.1},
  {rate: 96000, hz: 18000, low: -0.1, high: 0.1},
  {rate: 48000, hz: 1000, low: -0.01, high: 0.01},
];
for (const c of CASES) {
  const output = makeOutput(c.rate);
  const amplitude = 0.5;
  feed(output, INPUT_RATE, (i) => amplitude * Math.sin((2 * Math.PI * c.hz * i) / INPUT_RATE));
  output.message({type: 'start'});
  const out = output.play(Math.floor((0.9 * c.rate) / BLOCK));
  const {db, hz} = measure(out, c.rate, amplitude);
  const name = `${c.hz} Hz at ${c.rate} Hz`;
  assert.ok(db >= c.low && db <= c.high, `${name}: level ${db.toFixed(2)} dB`);
  if (c.low > -1) assert.ok(Math.abs(hz - c.hz) < c.hz * 0.01 + 20, `${name}: came out at ${hz} Hz`);
  console.log(`ok: ${name}: ${db.toFixed(2)} dB`);
}

// At the replayer's own rate every frame passes untouched, and the frames
// the replayer may write over are reported as played.
{
  const output = makeOutput(48000);
  const frames = 4 * SEGMENT;
  const value = (i) => (((i * 7919) % 65536) - 32768) / 32768;
  feed(output, frames, value);
  output.message({type: 'start'});
  const out = output.play(frames / BLOCK + 2);
  for (let i = 0; i < frames; i++) assert.strictEqual(out[i], Math.fround(value(i)), `frame ${i}`);
  assert.strictEqual(output.reports.at(-1).played, frames);
  assert.ok(output.reports.at(-1).starved, 'running dry is reported');
  console.log('ok: 48 kHz passes frame for frame');
}

// The reports tell where the music is: input frame `position` plays at
// output frame `frame`; a skip moves it forward and the counted frames with it.
for (const rate of [44100, 48000, 96000]) {
  const output = makeOutput(rate);
  feed(output, INPUT_RATE, () => 0);
  output.message({type: 'start'});
  output.play(Math.ceil((0.25 * rate) / BLOCK));
  for (const report of output.reports) {
    const expected = report.frame * (INPUT_RATE / rate);
    assert.ok(Math.abs(report.position - expected) < 1e-6 * expected + 1e-9,
              `${rate} Hz: music frame ${report.position} at output frame ${report.frame}`);
  }
  // A skip drops music in steps the replayer's ring of 16 segments of 1024
  // frames can follow: its writer learns from the count played, modulo the
  // ring, which segments are free, so a step of a whole ring would look like
  // none.
  const before = output.reports.length;
  output.message({type: 'skip', to: 30000});
  output.play(8);
  const steps = output.reports.slice(before - 1);
  for (let i = 1; i < steps.length; i++) {
    assert.ok(steps[i].played - steps[i - 1].played < 16 * SEGMENT,
              `${rate} Hz: one step dropped ${steps[i].played - steps[i - 1].played} frames`);
  }
  const last = output.reports.at(-1);
  assert.ok(last.position >= 30000 && last.played >= 30000, `${rate} Hz: skip reached ${last.position}`);
  console.log(`ok: positions at ${rate} Hz`);
}
