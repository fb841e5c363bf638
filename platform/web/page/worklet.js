// divizev's sound output in the audio thread: plays the segments the page
// sends in the order they come, counts the frames played and tells the page
// after each segment, so the replayer can render the next one. Frames it
// had to fill with silence while playing are counted as gaps.
class DivizevOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;
    this.played = 0;
    this.gaps = 0;
    this.playing = false;
    this.stream = 0;
    this.port.onmessage = (event) => {
      const message = event.data;
      if (message.type === 'open') {
        this.queue = [];
        this.offset = 0;
        this.played = 0;
        this.gaps = 0;
        this.playing = false;
        this.stream = message.stream;
      } else if (message.type === 'data') {
        this.queue.push(message);
      } else if (message.type === 'start') {
        this.playing = true;
      } else if (message.type === 'stop') {
        this.playing = false;
        this.queue = [];
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    if (!this.playing) return true;
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    let done = 0;
    while (done < left.length && this.queue.length > 0) {
      const segment = this.queue[0];
      const count = Math.min(left.length - done, segment.left.length - this.offset);
      left.set(segment.left.subarray(this.offset, this.offset + count), done);
      right.set(segment.right.subarray(this.offset, this.offset + count), done);
      done += count;
      this.offset += count;
      this.played += count;
      if (this.offset === segment.left.length) {
        this.queue.shift();
        this.offset = 0;
        this.port.postMessage({stream: this.stream, played: this.played, gaps: this.gaps});
      }
    }
    this.gaps += left.length - done;
    return true;
  }
}
registerProcessor('divizev-output', DivizevOutput);
