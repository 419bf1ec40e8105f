"""Sound effects and music loops, synthesised with sox and encoded with lame.

sox runs with -R (repeatable noise and dither) so the same manifest gives the same bytes.
"""
import os
import random
import subprocess
import tempfile

RATE = 44100
SFX_PEAK_DB = -3
MUSIC_PEAK_DB = -9


def _sox(args, out):
    subprocess.run(["sox", "-R", "-D", "-n", "-r", str(RATE), "-c", "1", "-b", "16", out] + args, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _tone(dur, kind, freq, fade_in=0.005, fade_out=None, extra=()):
    fade_out = dur * 0.6 if fade_out is None else fade_out
    return ["synth", f"{dur:.4f}", kind, str(freq), "fade", "q", f"{fade_in:.4f}", f"{dur:.4f}",
            f"{fade_out:.4f}"] + list(extra)


def _chain(parts):
    args = []
    for i, p in enumerate(parts):
        if i:
            args.append(":")
        args += p
    return args


def sfx_args(s):
    p = s["preset"]
    ms = s.get("ms")
    if p == "click":
        return ["synth", "0.045", "sine", "1500-900", "fade", "q", "0.002", "0.045", "0.035"]
    if p == "pop":
        f = s["freq"]
        return ["synth", "0.12", "sine", f"{f * 1.6:.0f}-{f:.0f}", "fade", "q", "0.004", "0.12", "0.09"]
    if p == "pop_chord":
        f = s["freq"]
        return ["synth", "0.2", "sine", f"{f * 1.5:.0f}-{f:.0f}", "sine", f"{f * 2:.0f}-{f * 1.25:.0f}",
                "fade", "q", "0.004", "0.2", "0.15"]
    if p == "blip":
        d = (ms or 60) / 1000
        return ["synth", f"{d}", "square", str(s["freq"]), "lowpass", "3000", "fade", "q", "0.003", f"{d}",
                f"{d * 0.6:.4f}"]
    if p == "chime":
        d = (ms or 350) / 1000
        f = s["freq"]
        return ["synth", f"{d}", "sine", str(f), "sine", str(f * 2), "fade", "q", "0.005", f"{d}", f"{d * 0.85:.4f}"]
    if p == "whoosh":
        d = (ms or 200) / 1000
        band = "2500" if s.get("bright") else ("600" if s.get("low") else "1400")
        return ["synth", f"{d}", "pinknoise", "bandpass", band, "1.2q", "fade", "q", f"{d * 0.3:.4f}", f"{d}",
                f"{d * 0.6:.4f}"]
    if p == "thud":
        f = s["freq"]
        return ["synth", "0.11", "sine", f"{f * 1.5:.0f}-{f * 0.6:.0f}", "fade", "q", "0.003", "0.11", "0.09"]
    if p == "boom":
        d = (ms or 350) / 1000
        return ["synth", f"{d}", "brownnoise", "synth", f"{d}", "sine", "amod", "60-30", "lowpass", "900",
                "fade", "q", "0.004", f"{d}", f"{d * 0.85:.4f}"]
    if p == "zap":
        d = (ms or 300) / 1000
        return ["synth", f"{d}", "sawtooth", "1800-300", "lowpass", "4000", "tremolo", "40", "60",
                "fade", "q", "0.004", f"{d}", f"{d * 0.5:.4f}"]
    if p == "glass":
        return _chain([["synth", "0.05", "sine", "3100", "sine", "4650", "fade", "q", "0.002", "0.05", "0.04"],
                       ["synth", "0.18", "sine", "2600", "sine", "3900", "fade", "q", "0.002", "0.18", "0.16"]])
    if p == "clank":
        f = s.get("freq", 420)
        return ["synth", "0.22", "square", str(f), "square", str(f * 1.41), "lowpass", "2500",
                "fade", "q", "0.002", "0.22", "0.2"]
    if p == "sweep":
        d = (ms or 200) / 1000
        return ["synth", f"{d}", "sine", f"{s['from']}-{s['to']}", "fade", "q", "0.005", f"{d}", f"{d * 0.5:.4f}"]
    if p == "arpeggio":
        notes = s["notes"]
        d = (ms or 300) / 1000 / len(notes)
        kind = "sine" if s.get("soft") else "triangle"
        return _chain([_tone(d, kind, f, 0.004, d * 0.5) for f in notes])
    if p == "beeps":
        d = (ms or 300) / 1000 / 3
        return _chain([_tone(d * 0.6, "square", s["freq"], 0.004, d * 0.3, ["lowpass", "2500"]),
                       ["synth", f"{d * 0.4:.4f}", "sine", "0", "vol", "0"]] * 3)
    if p == "rattle":
        d = (ms or 300) / 1000
        return ["synth", f"{d}", "whitenoise", "bandpass", "900", "2q", "tremolo", "24", "90",
                "fade", "q", "0.01", f"{d}", f"{d * 0.4:.4f}"]
    raise ValueError(f"unknown sound preset {p!r}")


def freq(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


MOODS = {
    # chord roots (midi) and qualities per bar; melody instrument
    "cheerful": {"chords": [(60, "maj"), (67, "maj"), (69, "min"), (65, "maj")], "lead": "pluck", "step": 0.5},
    "calm": {"chords": [(65, "maj"), (60, "maj"), (62, "min"), (58, "maj")], "lead": "sine", "step": 1.0},
    "lively": {"chords": [(69, "min"), (65, "maj"), (60, "maj"), (67, "maj")], "lead": "pluck", "step": 0.5},
}


def music_parts(s):
    """Three voices (lead, bass, pad) of a loop whose length is exactly `bars` bars of four beats."""
    mood = MOODS[s["mood"]]
    beat = 60.0 / s["bpm"]
    rnd = random.Random(s["name"])
    lead, bass, pad = [], [], []
    for bar in range(s["bars"]):
        root, q = mood["chords"][bar % len(mood["chords"])]
        third = 4 if q == "maj" else 3
        tones = [root, root + third, root + 7, root + 12]
        step = mood["step"]
        t = 0.0
        while t < 4 - 1e-9:
            d = step * beat
            if rnd.random() < 0.18 and bar % 4 != 3:
                lead.append(["synth", f"{d:.4f}", "sine", "0", "vol", "0"])
            else:
                n = rnd.choice(tones) + (12 if s["mood"] != "calm" else 0)
                lead.append(_tone(d, mood["lead"], f"{freq(n):.2f}", 0.006, d * 0.7))
            t += step
        for k in range(2):
            d = 2 * beat
            bass.append(_tone(d, "sine", f"{freq(root - 24 + (7 if k else 0)):.2f}", 0.01, d * 0.5))
        d = 4 * beat
        pad.append(["synth", f"{d:.4f}", "triangle", f"{freq(tones[0] - 12):.2f}", "triangle",
                    f"{freq(tones[1] - 12):.2f}", "triangle", f"{freq(tones[2] - 12):.2f}",
                    "fade", "q", f"{d * 0.25:.4f}", f"{d:.4f}", f"{d * 0.3:.4f}"])
    return [_chain(lead), _chain(bass), _chain(pad)]


def make(s, out_mp3):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "out.wav")
        if s["kind"] == "music":
            voices = []
            for i, (args, vol) in enumerate(zip(music_parts(s), ("0.9", "0.7", "0.35"))):
                v = os.path.join(tmp, f"v{i}.wav")
                _sox(args + ["vol", vol], v)
                voices.append(v)
            subprocess.run(["sox", "-R", "-D", "-m"] + voices + [wav, "gain", "-n", str(MUSIC_PEAK_DB)], check=True,
                           stderr=subprocess.PIPE)
        else:
            raw = os.path.join(tmp, "raw.wav")
            _sox(sfx_args(s), raw)
            subprocess.run(["sox", "-R", "-D", raw, wav, "gain", "-n", str(SFX_PEAK_DB)], check=True,
                           stderr=subprocess.PIPE)
        subprocess.run(["lame", "--quiet", "-b", "128", "-m", "m", wav, out_mp3], check=True)
