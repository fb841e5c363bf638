// The show's clock on the page, without browser objects (tests/web/
// clock_test.js runs it in node): where in the music the output is now, from
// its last report and its own clock, and the show time each frame reads,
// which follows the music being heard.

// Music heard this far behind the picture (it started late, after a silent
// start) skips ahead to it rather than holding the picture.
export const JOIN_MS = 250;
// How far ahead of the picture such music is asked to join.
export const SKIP_LEAD_MS = 150;

// The music frame (at the replayer's rate, with its fraction) being heard
// now, or -1 before the first is heard. `report` is the worklet's last word:
// input frame `position` plays at output frame `frame`, then one input frame
// per `step` output frames, up to `end` when `starved`. `output` is the
// output's clock: {rate, currentTime (s), stamp: {contextTime (s),
// performanceTime (ms)} or null, nowMs, latencyS}. `handed` is the frames
// handed to the output; `leadMs` how far the output's last timestamp is
// carried on (outputs tell the time every few milliseconds; one running late
// on a busy machine stops the music, and a picture run on past it would have
// to wait for it).
export const heardFrame = (report, output, handed, leadMs) => {
  if (report === null) return -1;
  const rate = output.rate;
  // The output frame heard now; never past what has been rendered.
  let frame = output.currentTime * rate;
  const stamp = output.stamp;
  if (stamp && stamp.contextTime > 0 && stamp.performanceTime > 0) {
    const since = Math.min(output.nowMs - stamp.performanceTime, leadMs);
    frame = Math.min(frame, (stamp.contextTime + Math.max(0, since) / 1000) * rate);
  } else {
    frame -= output.latencyS * rate;
  }
  let position = report.position + (frame - report.frame) * report.step;
  if (report.starved) position = Math.min(position, report.end);
  position = Math.min(position, handed);
  return position < 0 ? -1 : position;
};

// The show's clock: the program reads it as its millisecond counter (0 at
// the run's start). While music is heard it is the music's position plus the
// cue, never going back: a picture ahead of the music waits for it, one
// behind catches up. Before the cue, without music, or while the output has
// not started, it runs on the page's clock from where it is.
export class ShowClock {
  constructor(cueMs) {
    this.cueMs = cueMs;
    this.restart(0);
  }

  // A new run starts at show time 0 at page time `nowMs`.
  restart(nowMs) {
    this.value = 0;
    this.pageAt = nowMs;
  }

  // The show time at page time `nowMs`, given the music heard (`music`:
  // {ms, skipping, latencyMs}, or null when none is heard). Returns {value,
  // skipTo}: skipTo is the music time (ms) the output should drop its music
  // up to (it came up late), else -1.
  read(nowMs, music) {
    let value = this.value + (nowMs - this.pageAt);
    let skipTo = -1;
    if (music !== null && music.ms >= 0) {
      const target = this.cueMs + music.ms;
      if (this.value - target > JOIN_MS && !music.skipping) {
        // The music came up late: it joins the picture a little ahead of
        // where it is (the skip takes a few blocks), and the picture waits
        // for it there.
        skipTo = this.value - this.cueMs + music.latencyMs + SKIP_LEAD_MS;
      } else if (!music.skipping || this.value - target <= JOIN_MS) {
        value = Math.max(this.value, target);
      }
    }
    this.value = value;
    this.pageAt = nowMs;
    return {value, skipTo};
  }
}
