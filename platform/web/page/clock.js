// The show's clock on the page, without browser objects (tests/web/
// clock_test.js runs it in node): which output frame is heard now, read
// defensively from the output's timestamps and its own clock; where in the
// music that frame is; and the show time each frame reads, which follows the
// music being heard, never goes back and never leaps ahead of real time.

// Music first heard this far behind the picture (it came up late) skips
// ahead to it rather than holding the picture.
export const JOIN_MS = 250;
// How far ahead of the picture such music is asked to join.
export const SKIP_LEAD_MS = 150;
// A timestamp of the output that puts the frame heard this much further from
// the frame rendered than the output's timestamps usually do is not taken
// (a few frames at 60 Hz)...
export const TIMESTAMP_TOLERANCE_MS = 50;
// ...unless the output keeps saying so for this long: then its latency has
// changed (another device, another buffer size).
export const TIMESTAMP_PERSIST_MS = 500;
// How much further than the page's own clock the show may move in one
// reading while it follows the music (two frames at 60 Hz): music heard
// ahead of the picture is caught up with at that pace, never in one leap.
export const CATCH_UP_MS = 34;

// The only reason the page drops music: named here, counted on the page.
export const SKIP_CAUSE_LATE_START =
    'the music was first heard behind the picture (the output started late)';

// The output frame being heard now, from the output's clock: `output` is
// {rate, currentTime (s: the frame rendered next), stamp: {contextTime (s),
// performanceTime (ms)} or null, nowMs, latencyS}. Timestamps say which frame
// was heard when; they are carried on for `leadMs` at most (outputs give one
// every few milliseconds; one running late on a busy machine stops the music,
// and a picture run on past it would have to wait for it). A timestamp that
// disagrees with the output's own clock by more than a few frames (the frame
// heard jumping away from the frame rendered) is not taken unless the output
// keeps to it: the frame rendered less the usual distance stands in for it.
export class HeardFrame {
  constructor() {
    this.reset();
  }

  // A new output or a new stream: nothing known of its timestamps yet.
  reset() {
    this.lag = null;       // frames from the one heard to the one rendered, as usual
    this.oddSince = -1;    // page time of the first timestamp off the usual, in a row
    this.refused = 0;      // timestamps not taken
    this.worstMs = 0;      // the farthest a timestamp not taken was off the usual
  }

  read(output, leadMs) {
    const rate = output.rate;
    const rendered = output.currentTime * rate;
    const stamp = output.stamp;
    if (!stamp || !(stamp.contextTime > 0) || !(stamp.performanceTime > 0)) {
      return rendered - output.latencyS * rate;
    }
    const since = Math.min(Math.max(0, output.nowMs - stamp.performanceTime), leadMs);
    const heard = Math.min(rendered, (stamp.contextTime + since / 1000) * rate);
    const lag = rendered - heard;
    const tolerance = TIMESTAMP_TOLERANCE_MS * rate / 1000;
    if (this.lag === null || Math.abs(lag - this.lag) <= tolerance) {
      this.lag = lag;
      this.oddSince = -1;
      return heard;
    }
    if (this.oddSince < 0) this.oddSince = output.nowMs;
    if (output.nowMs - this.oddSince >= TIMESTAMP_PERSIST_MS) {
      this.lag = lag;
      this.oddSince = -1;
      return heard;
    }
    this.refused += 1;
    this.worstMs = Math.max(this.worstMs, Math.abs(lag - this.lag) * 1000 / rate);
    return rendered - this.lag;
  }
}

// The music frame (at the replayer's rate, with its fraction) at output frame
// `outputFrame`, or -1 before the first is heard. `report` is the worklet's
// last word: input frame `position` plays at output frame `frame`, then one
// input frame per `step` output frames, up to `end` when `starved`. Never
// past the frames handed to the output (`handed`).
export const musicFrame = (report, outputFrame, handed) => {
  if (report === null) return -1;
  let position = report.position + (outputFrame - report.frame) * report.step;
  if (report.starved) position = Math.min(position, report.end);
  position = Math.min(position, handed);
  return position < 0 ? -1 : position;
};

// The show's clock: the program reads it as its millisecond counter (0 at
// the run's start). Before the music is heard it runs on the page's clock,
// except that it holds where a stream of music has started playing until its
// first frame is heard, for `waitMs` at most (an output that plays nothing
// that long no longer holds the show). From the first reading of a stream of music within JOIN_MS of the picture
// on, it follows that music: the music's position plus the cue, never going
// back (a picture ahead of the music waits for it) and never moving more than
// CATCH_UP_MS further than the page's clock in one reading (one behind
// catches up over a few frames; a page that drew nothing for a while, as a
// hidden tab, moves on by all the time it missed). Music first heard further
// behind the picture is asked to skip ahead to it (SKIP_CAUSE_LATE_START);
// music being followed never is, whatever a reading says.
export class ShowClock {
  constructor(cueMs, waitMs) {
    this.cueMs = cueMs;
    this.waitMs = waitMs;
    this.restart();
  }

  // A new run: show time 0 at the next reading (the program's timer takes
  // its start from it, so the show time it counts is the clock's own).
  restart() {
    this.value = 0;
    this.pageAt = null;
    this.following = null;  // the stream of music followed
    this.waiting = null;    // the stream waited for, and since when
  }

  // The show time at page time `nowMs`, given the music (`music`: {ms,
  // stream, skipping, latencyMs}, ms -1 while a stream plays but none of it
  // is heard yet; null when no stream plays or the output is paused). Returns
  // {value, skipTo}: skipTo is the music time (ms) the output should drop
  // its music up to, else -1.
  read(nowMs, music) {
    const elapsed = this.pageAt === null ? 0 : Math.max(0, nowMs - this.pageAt);
    let value = this.value + elapsed;
    let skipTo = -1;
    if (music !== null && music.ms < 0 && this.following !== music.stream) {
      if (this.waiting === null || this.waiting.stream !== music.stream) {
        this.waiting = {stream: music.stream, since: nowMs};
      }
      if (nowMs - this.waiting.since < this.waitMs) value = this.value;
    } else if (music !== null && music.ms >= 0) {
      const target = this.cueMs + music.ms;
      if (this.following !== music.stream && this.value - target > JOIN_MS) {
        // SKIP_CAUSE_LATE_START: it joins the picture a little ahead of
        // where it is (the skip takes a few blocks); the picture runs on
        // until the music is there.
        if (!music.skipping) skipTo = this.value - this.cueMs + music.latencyMs + SKIP_LEAD_MS;
      } else {
        this.following = music.stream;
        value = Math.max(this.value, Math.min(target, this.value + elapsed + CATCH_UP_MS));
      }
    }
    this.value = value;
    this.pageAt = nowMs;
    return {value, skipTo};
  }
}
