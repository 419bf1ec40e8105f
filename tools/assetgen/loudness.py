"""Integrated loudness (ITU-R BS.1770-4, in LUFS) of a sound file, for matching the pieces' levels.

sox applies the K-weighting (the standard's high shelf and high-pass, both biquads) and hands over 32-bit
floats; the gated mean square of 400 ms blocks overlapping by 75 % is summed here. Shared by the
generator and the asset test.
"""
import array
import math
import operator
import subprocess
import sys

RATE = 44100


def _k_weighting(rate):
    """The standard's two filters as sox biquads for `rate`: its coefficients are given for 48 kHz, so they
    are derived again from the analogue prototypes (shelf and high-pass frequencies, gains and Qs)."""
    f0, gain, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10 ** (gain / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf = [(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0]
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1 + k / q + k * k
    high = [1.0, -2.0, 1.0, 1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0]
    return ["biquad"] + [f"{c:.15g}" for c in shelf] + ["biquad"] + [f"{c:.15g}" for c in high]


K_WEIGHTING = _k_weighting(RATE)


def _squares(samples, channels, step):
    """Sum of squares of every `step` frames, all channels added."""
    sums = []
    width = step * channels
    for i in range(0, len(samples) - width + 1, width):
        block = samples[i:i + width]
        sums.append(sum(map(operator.mul, block, block)))
    return sums


def integrated(path):
    """LUFS of the file (any format sox reads), resampled to 44.1 kHz stereo as the game plays it."""
    raw = subprocess.run(["sox", "-D", path, "-t", "f32", "-r", str(RATE), "-c", "2", "-"] + K_WEIGHTING,
                         check=True, capture_output=True).stdout
    samples = array.array("f")
    samples.frombytes(raw)
    if sys.byteorder != "little":
        samples.byteswap()
    quarter = RATE // 10  # 100 ms: a gating block is four of these
    sub = _squares(samples, 2, quarter)
    blocks = [sum(sub[i:i + 4]) / (4 * quarter) for i in range(len(sub) - 3)]
    loud = [-0.691 + 10 * math.log10(b) for b in blocks if b > 0]
    ms = [b for b, l in zip([b for b in blocks if b > 0], loud) if l > -70]
    if not ms:
        return -math.inf
    relative = -0.691 + 10 * math.log10(sum(ms) / len(ms)) - 10
    gated = [b for b in ms if -0.691 + 10 * math.log10(b) > relative]
    return -0.691 + 10 * math.log10(sum(gated) / len(gated))


if __name__ == "__main__":
    for p in sys.argv[1:]:
        print(f"{p}: {integrated(p):.2f} LUFS")
