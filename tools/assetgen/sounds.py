"""Sound effects and music, encoded with lame.

Effects are sox synthesis, General MIDI instruments played by FluidSynth (an entry's "gm" notes), or both
mixed; music is rendered from the scores in music/. sox runs with -R (repeatable noise and dither) and the
renderer's settings are pinned, so the same manifest gives the same bytes.
"""
import math
import os
import re
import subprocess
import tempfile

RATE = 44100
SFX_PEAK_DB = -3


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


# Steps of the major scale in semitones: the clear pops of a combo climb it, the eighth an octave up.
COMBO_STEPS = [0, 2, 4, 5, 7, 9, 11, 12]


def sfx_args(s):
    p = s["preset"]
    ms = s.get("ms")
    if "combo" in s:
        s = dict(s, freq=s["freq"] * 2 ** (COMBO_STEPS[s["combo"] - 1] / 12))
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


SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"  # Debian's fluid-soundfont-gm, named, not the default link
MUSIC_LUFS = -18.0
MUSIC_CEILING_DB = -1.0
TAIL = 4.0  # seconds the last notes and the reverb ring past the loop's end; they fold onto its start
HERE = os.path.dirname(os.path.abspath(__file__))

# Every renderer setting that could change a sample is given, so that one machine always writes the same bytes:
# the sample clock drives the MIDI player, one thread, the whole soundfont loaded up front, float output
# (no dither noise).
FLUIDSYNTH = ["fluidsynth", "-q", "-n", "-i", "-r", str(RATE), "-g", "0.4",
              "-o", "synth.cpu-cores=1", "-o", "player.timing-source=sample", "-o", "synth.dynamic-sample-loading=0",
              "-o", "synth.polyphony=256", "-T", "raw", "-O", "float"]


def render_midi(mid, out_f32, seconds):
    """Stereo 32-bit float samples of the MIDI file, exactly `seconds` long (silence pads a short render)."""
    subprocess.run(FLUIDSYNTH + ["-R", "1", "-C", "1", "-F", out_f32, SOUNDFONT, mid], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    frames = round(seconds * RATE)
    have = os.path.getsize(out_f32) // 8
    with open(out_f32, "r+b") as f:
        if have >= frames:
            f.truncate(frames * 8)
        else:
            f.seek(0, 2)
            f.write(bytes((frames - have) * 8))


def _f32(path):
    return ["-t", "f32", "-r", str(RATE), "-c", "2", path]


def render_score(s, tmp):
    """The piece as a float file whose end runs on into its start: the tail that rings past the loop's end is
    mixed onto the first seconds, as it would sound when the loop comes round."""
    import midi
    import score
    path = os.path.join(HERE, s["score"])
    with open(path, encoding="utf-8") as f:
        sc = score.parse(f.read(), s["name"])
    ev, end = score.events(sc)
    tempo_us = round(60_000_000 / sc.tempo)
    loop = end / midi.PPQ * tempo_us / 1e6
    mid = os.path.join(tmp, "piece.mid")
    midi.write(mid, ev, tempo_us, end + round(TAIL * 1e6 / tempo_us * midi.PPQ))
    whole = os.path.join(tmp, "whole.f32")
    render_midi(mid, whole, loop + TAIL)
    frames = round(loop * RATE)
    body, tail, folded = (os.path.join(tmp, n) for n in ("body.f32", "tail.f32", "loop.f32"))
    sox = ["sox", "-R", "-D"]
    subprocess.run(sox + _f32(whole) + _f32(body) + ["trim", "0", f"{frames}s"], check=True)
    subprocess.run(sox + _f32(whole) + _f32(tail) + ["trim", f"{frames}s"], check=True)
    subprocess.run(sox + ["-m", "-v", "1"] + _f32(body) + ["-v", "1"] + _f32(tail) + _f32(folded), check=True)
    return folded


def _peak(path):
    stat = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True, check=True).stderr
    return max(abs(float(re.search(r"Maximum amplitude:\s+(-?[\d.]+)", stat).group(1))),
               abs(float(re.search(r"Minimum amplitude:\s+(-?[\d.]+)", stat).group(1))))


def _encode_music(probe, gain, wav, out_mp3):
    subprocess.run(["sox", "-R", "-D", probe, "-b", "16", wav, "gain", f"{gain:.3f}"], check=True)
    # Joint stereo at lame's fast quality: three long pieces would otherwise add most of the asset build's time.
    subprocess.run(["lame", "--quiet", "-b", "128", "-m", "j", "-q", "7", wav, out_mp3], check=True)


def music_mp3(s, tmp, out_mp3):
    """The loop at MUSIC_LUFS as the player hears it: the encoder takes some loudness off (about 0.4 dB at
    128 kbit/s), so the level is measured again on the MP3 and set once more when it strayed."""
    import loudness
    folded = render_score(s, tmp)
    probe = os.path.join(tmp, "probe.wav")
    subprocess.run(["sox", "-R", "-D"] + _f32(folded) + ["-e", "floating-point", "-b", "32", probe], check=True)
    gain = MUSIC_LUFS - loudness.integrated(probe)
    wav = os.path.join(tmp, "music.wav")
    _encode_music(probe, gain, wav, out_mp3)
    off = MUSIC_LUFS - loudness.integrated(out_mp3)
    if abs(off) > 0.1:
        gain += off
        _encode_music(probe, gain, wav, out_mp3)
    peak = _peak(wav)
    if peak > 10 ** (MUSIC_CEILING_DB / 20):
        raise RuntimeError(f"{s['name']}: {gain:.1f} dB of gain to reach {MUSIC_LUFS} LUFS clips it (peak "
                           f"{20 * math.log10(peak):.1f} dBFS); soften its loudest part in the score")


SLOT = 1.5  # seconds between the effects' notes in the one render they share; longer than any effect


def _key(freq):
    return round(69 + 12 * math.log2(freq / 440))


def _gm_notes(s):
    """An effect's instrument notes, [program or "drums", key or "pop", velocity, start ms, length ms]; "pop"
    is the key nearest the effect's (combo-raised) pop frequency, "pop+4" a major third above it."""
    f = s["freq"] * 2 ** (COMBO_STEPS[s["combo"] - 1] / 12) if "combo" in s else s.get("freq", 440)
    for program, key, velocity, start, length in s["gm"]:
        if isinstance(key, str):
            base, _, up = key.partition("+")
            key = _key(f) + (int(up) if up else 0)
        yield program, key, velocity, start, length


def render_gm_layers(sounds, tmp):
    """The instrument layer of every effect that has one, from a single FluidSynth run (the soundfont loads
    once): each effect's notes sit in a slot of their own, dry, and are cut out again. {name: wav path}."""
    import midi
    layered = [s for s in sounds if s["kind"] == "sfx" and "gm" in s]
    if not layered:
        return {}
    channels, events = {}, []
    for i, s in enumerate(layered):
        for program, key, velocity, start, length in _gm_notes(s):
            if program == "drums":
                ch = 9
            else:
                if program not in channels:
                    channels[program] = next(c for c in range(16) if c != 9 and c not in channels.values())
                    events.append(midi.program(channels[program], program))
                ch = channels[program]
            tick = round((i * SLOT + start / 1000) * 2 * midi.PPQ)  # 120 beats a minute: a beat is 0.5 s
            events.extend(midi.note(tick, round(length / 1000 * 2 * midi.PPQ), ch, key, velocity))
    mid, whole = os.path.join(tmp, "effects.mid"), os.path.join(tmp, "effects.f32")
    midi.write(mid, events, 500_000, round(len(layered) * SLOT * 2 * midi.PPQ))
    # Dry: no reverb or chorus, so that no effect rings into the next one's slot.
    subprocess.run(FLUIDSYNTH + ["-R", "0", "-C", "0", "-F", whole, SOUNDFONT, mid], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    out = {}
    for i, s in enumerate(layered):
        wav = os.path.join(tmp, s["name"] + ".gm.wav")
        ms = s.get("ms") or 350
        subprocess.run(["sox", "-R", "-D"] + _f32(whole) + ["-e", "floating-point", "-b", "32", wav,
                        "remix", "1,2", "trim", f"{round(i * SLOT * RATE)}s", f"{round(ms / 1000 * RATE)}s"],
                       check=True)
        out[s["name"]] = wav
    return out


def sfx_wav(s, tmp, wav, gm_layer=None):
    """The effect at SFX_PEAK_DB: the synthesised layer, the instrument layer or both mixed, then a soft
    start and a fade to its end so that a cut-off note never clicks."""
    layers = []
    if "preset" in s:
        synth = os.path.join(tmp, "synth.wav")
        _sox(sfx_args(s), synth)
        layers.append((synth, s.get("synth_level", 1.0)))
    if gm_layer:
        layers.append((gm_layer, s.get("gm_level", 1.0)))
    raw = os.path.join(tmp, "raw.wav")
    if len(layers) == 1:
        subprocess.run(["sox", "-R", "-D", layers[0][0], "-e", "floating-point", "-b", "32", raw], check=True)
    else:
        mix = []
        for path, level in layers:
            mix += ["-v", str(level), path]
        subprocess.run(["sox", "-R", "-D", "-m"] + mix + ["-c", "1", "-e", "floating-point", "-b", "32", raw],
                       check=True)
    length = float(subprocess.run(["soxi", "-D", raw], capture_output=True, text=True, check=True).stdout)
    subprocess.run(["sox", "-R", "-D", raw, "-b", "16", wav, "fade", "q", "0.003", f"{length:.4f}",
                    f"{length * 0.45:.4f}", "gain", "-n", str(SFX_PEAK_DB)], check=True, stderr=subprocess.PIPE)


def make(s, out_mp3, gm_layer=None):
    with tempfile.TemporaryDirectory() as tmp:
        if s["kind"] == "music":
            music_mp3(s, tmp, out_mp3)
            return
        wav = os.path.join(tmp, "out.wav")
        sfx_wav(s, tmp, wav, gm_layer)
        subprocess.run(["lame", "--quiet", "-b", "128", "-m", "m", wav, out_mp3], check=True)
