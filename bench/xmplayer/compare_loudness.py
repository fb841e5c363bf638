#!/usr/bin/python3
"""How closely xmrender's renders follow Debian's xmp over time: every module
of the XM corpus (scripts/corpus.sh) rendered to its end by both (48 kHz,
xmp with linear interpolation), each render's loudness envelope taken in
100 ms windows (RMS of left + right, in dBFS), and the envelopes compared.

    bench/xmplayer/compare_loudness.py [--rules tracker|show] [--xmrender PATH]
                                       [--keep DIR] [CORPUS_DIR]

Per module it prints both lengths, the mean absolute difference of the two
envelopes in dB over the windows where either render is above -50 dBFS, and
the share of those windows within 3 dB; then the means over the corpus. A
lower difference and a higher share mean closer agreement. --keep keeps the
WAV files in DIR (xmp's are reused from there on the next run)."""
import argparse
import array
import math
import os
import shutil
import subprocess
import sys
import tempfile
import warnings

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
RATE = 48000
WINDOW = RATE // 10  # frames
FLOOR_DB = -50.0
CLOSE_DB = 3.0

with warnings.catch_warnings():
    warnings.simplefilter('ignore', DeprecationWarning)
    try:
        import audioop  # fast RMS where Python still has it
    except ImportError:
        audioop = None


def envelope(path):
    """The RMS of every 100 ms window of a 16-bit stereo WAV, in dBFS."""
    with open(path, 'rb') as f:
        data = f.read()
    at = 12
    pcm = b''
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], 'little')
        if tag == b'data':
            pcm = data[at + 8:at + 8 + size]
            break
        at += 8 + size + (size & 1)
    step = WINDOW * 4
    out = []
    for start in range(0, len(pcm) - step + 1, step):
        chunk = pcm[start:start + step]
        if audioop:
            rms = audioop.rms(chunk, 2)
        else:
            samples = array.array('h', chunk)
            rms = math.sqrt(sum(s * s for s in samples) / len(samples))
        out.append(20 * math.log10(max(rms, 1e-3) / 32768))
    return out, len(pcm) / 4 / RATE


def compare(ours, peer):
    n = min(len(ours), len(peer))
    diffs = [abs(ours[i] - peer[i]) for i in range(n) if max(ours[i], peer[i]) > FLOOR_DB]
    # Windows only one render has count as far apart as the louder one is loud.
    for longer in (ours, peer):
        diffs += [l - FLOOR_DB for l in longer[n:] if l > FLOOR_DB]
    if not diffs:
        return 0.0, 1.0
    return sum(diffs) / len(diffs), sum(d <= CLOSE_DB for d in diffs) / len(diffs)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--rules', choices=['tracker', 'show'], default='tracker')
    ap.add_argument('--xmrender', default=os.path.join(ROOT, 'build', 'release', 'xmrender'))
    ap.add_argument('--keep')
    ap.add_argument('corpus', nargs='?', default=os.path.join(ROOT, 'build', 'xm-corpus'))
    args = ap.parse_args()
    if not shutil.which('xmp'):
        sys.exit('xmp is not installed (apt-get install -y xmp)')
    if not os.access(args.xmrender, os.X_OK):
        sys.exit(f'{args.xmrender} is not built (scripts/build.sh release xmrender)')
    modules = sorted(f for f in os.listdir(args.corpus) if f.endswith('.xm'))
    if not modules:
        sys.exit(f'no modules in {args.corpus} (scripts/corpus.sh)')
    work = args.keep or tempfile.mkdtemp(prefix='loudness-')
    os.makedirs(work, exist_ok=True)
    print(f'rules: {args.rules}')
    print(f"{'module':52} {'ours s':>8} {'xmp s':>8} {'mean dB':>8} {'<=3 dB':>7}")
    means, shares = [], []
    try:
        for name in modules:
            src = os.path.join(args.corpus, name)
            base = os.path.join(work, name[:-3])
            ours_wav, peer_wav = f'{base}.{args.rules}.wav', f'{base}.xmp.wav'
            subprocess.run([args.xmrender, '--rules', args.rules, src, ours_wav], check=True)
            if not os.path.exists(peer_wav):
                subprocess.run(['xmp', '-q', '--norc', '-d', 'wav', '-f', str(RATE), '-i',
                                'linear', '-o', peer_wav, src], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            ours, ours_s = envelope(ours_wav)
            peer, peer_s = envelope(peer_wav)
            mean, share = compare(ours, peer)
            means.append(mean)
            shares.append(share)
            print(f'{name:52} {ours_s:8.2f} {peer_s:8.2f} {mean:8.2f} {100 * share:6.1f}%')
    finally:
        if not args.keep:
            shutil.rmtree(work)
    print(f'corpus mean: {sum(means) / len(means):.2f} dB, '
          f'{100 * sum(shares) / len(shares):.1f}% of windows within {CLOSE_DB:.0f} dB')


if __name__ == '__main__':
    main()
