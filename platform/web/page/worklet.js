// divizev's sound output in the audio thread: plays the segments the page
// sends (at the replayer's rate) in the order they come, at the rate the
// output runs at, and tells the page where in the music it is. Where the two
// rates are equal the frames pass through untouched; otherwise a windowed-sinc
// filter (Kaiser window, 64 taps, 512 phases between neighbouring input
// frames, interpolated) resamples them, its cut-off below the lower of the
// two Nyquist frequencies. Frames it has to fill with silence while playing
// are counted as gaps.

const HALF_TAPS = 32;             // taps on each side of the filter's centre
const PHASES = 512;               // kernel values per input frame of offset
const KAISER_BETA = 8.6;          // about 90 dB of stop-band attenuation
const PASS_FRACTION = 0.9;        // the cut-off, as a share of the lower Nyquist frequency
const RING_FRAMES = 1 << 15;      // input frames held; a power of two, above a segment + 2 HALF_TAPS
const REPORT_FRAMES = 1024;       // the page hears of the position at least every so many input frames
const SKIP_FRAMES = 8 * 1024;     // input frames a block may drop: well within the replayer's ring

// I0, the modified Bessel function of the first kind, order 0 (its series).
const besselI0 = (x) => {
  let sum = 1;
  let term = 1;
  for (let k = 1; k < 40; k++) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
};

// The low-pass kernel h(d) at offsets d = p / PHASES input frames,
// p = 0 .. HALF_TAPS * PHASES (it is even), scaled for unit gain.
const makeKernel = (cutoff) => {
  const table = new Float32Array(HALF_TAPS * PHASES + 2);
  const norm = besselI0(KAISER_BETA);
  for (let p = 0; p < table.length; p++) {
    const d = p / PHASES;
    const r = d / HALF_TAPS;
    const window = r >= 1 ? 0 : besselI0(KAISER_BETA * Math.sqrt(1 - r * r)) / norm;
    const t = Math.PI * cutoff * d;
    table[p] = cutoff * (d === 0 ? 1 : Math.sin(t) / t) * window;
  }
  return table;
};

class DivizevOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.left = new Float32Array(RING_FRAMES);
    this.right = new Float32Array(RING_FRAMES);
    this.kernel = null;
    this.kernelRate = 0;
    this.reset(0, sampleRate);
    this.port.onmessage = (event) => {
      const message = event.data;
      if (message.type === 'open') {
        this.reset(message.stream, message.rate);
      } else if (message.type === 'data') {
        this.queue.push(message);
      } else if (message.type === 'start') {
        this.playing = true;
      } else if (message.type === 'stop') {
        this.playing = false;
        this.queue = [];
        this.offset = 0;
      } else if (message.type === 'skip') {
        // Music that should have been heard already is dropped up to here.
        this.skipTo = Math.max(this.skipTo, message.to);
      }
    };
  }

  reset(stream, rate) {
    this.stream = stream;
    this.queue = [];
    this.offset = 0;
    this.playing = false;
    this.gaps = 0;
    this.starved = false;
    this.skipTo = 0;
    this.step = rate / sampleRate;  // input frames per output frame
    this.exact = rate === sampleRate;
    this.left.fill(0);
    this.right.fill(0);
    // Frames before the first are silence; `written` counts input frames
    // copied into the ring, `position` is the input frame (with its
    // fraction) at the centre of the next output frame.
    this.written = 0;
    this.position = 0;
    this.reported = -1;
    if (!this.exact && this.kernelRate !== rate) {
      this.kernel = makeKernel(PASS_FRACTION * Math.min(1, 1 / this.step));
      this.kernelRate = rate;
    }
  }

  // Moves queued input into the ring while it has room for it.
  fill() {
    const keep = Math.floor(this.position) - HALF_TAPS - 1;
    while (this.queue.length > 0) {
      const segment = this.queue[0];
      const room = RING_FRAMES - (this.written - keep);
      const count = Math.min(room, segment.left.length - this.offset);
      if (count <= 0) return;
      for (let i = 0; i < count; i++) {
        const at = (this.written + i) & (RING_FRAMES - 1);
        this.left[at] = segment.left[this.offset + i];
        this.right[at] = segment.right[this.offset + i];
      }
      this.written += count;
      this.offset += count;
      if (this.offset === segment.left.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
  }

  // Drops input towards skipTo, as far as it has come and at most
  // SKIP_FRAMES a block: the replayer writes into a ring of segments, and
  // learns from the frames played which of them it may write again, so it
  // must hear of the drop before a whole ring's worth has gone.
  skip() {
    const limit = Math.min(this.skipTo, this.position + SKIP_FRAMES);
    while (this.position < limit) {
      this.fill();
      const available = this.written - HALF_TAPS - 1;
      if (available <= this.position) return;
      this.position = Math.min(limit, available);
    }
  }

  // Tells the page the input frames consumed (`played`, which lets the
  // replayer render on) and where the music is: input frame `position` plays
  // at output frame `frame`, then one input frame per `step` output frames,
  // up to `end` (where the output ran dry when `starved`).
  report(force, blockPosition) {
    const played = Math.floor(this.position);
    if (!force && Math.floor(played / REPORT_FRAMES) === Math.floor(this.reported / REPORT_FRAMES)) {
      return;
    }
    this.reported = played;
    this.port.postMessage({stream: this.stream, played, position: blockPosition,
                           frame: this.blockFrame, step: this.step, end: this.position,
                           starved: this.starved, gaps: this.gaps});
  }

  process(inputs, outputs) {
    if (!this.playing) return true;
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    this.blockFrame = currentFrame;
    if (this.skipTo > this.position) this.skip();
    this.fill();
    const blockPosition = this.position;
    let done = 0;
    if (this.exact) {
      while (done < left.length && this.position < this.written) {
        const at = this.position & (RING_FRAMES - 1);
        left[done] = this.left[at];
        right[done] = this.right[at];
        this.position += 1;
        done += 1;
        if ((this.position & (RING_FRAMES / 4 - 1)) === 0) this.fill();
      }
    } else {
      const kernel = this.kernel;
      const mask = RING_FRAMES - 1;
      while (done < left.length) {
        const base = Math.floor(this.position);
        if (base + HALF_TAPS >= this.written) {
          this.fill();
          if (base + HALF_TAPS >= this.written) break;
        }
        const fraction = this.position - base;
        let sumLeft = 0;
        let sumRight = 0;
        // Input frames base + 1 - HALF_TAPS .. base + HALF_TAPS, at distance
        // |position - frame| from the centre.
        for (let k = 1 - HALF_TAPS; k <= HALF_TAPS; k++) {
          const phase = Math.abs(fraction - k) * PHASES;
          const p = phase | 0;
          const h = kernel[p] + (kernel[p + 1] - kernel[p]) * (phase - p);
          const at = (base + k) & mask;
          sumLeft += this.left[at] * h;
          sumRight += this.right[at] * h;
        }
        left[done] = sumLeft;
        right[done] = sumRight;
        this.position += this.step;
        done += 1;
      }
    }
    if (done < left.length) {
      left.fill(0, done);
      right.fill(0, done);
      this.gaps += left.length - done;
    }
    const starved = done < left.length;
    const changed = starved !== this.starved;
    this.starved = starved;
    this.report(changed || this.reported < 0, blockPosition);
    return true;
  }
}
registerProcessor('divizev-output', DivizevOutput);
