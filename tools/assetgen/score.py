"""Compiles a piece written in the score notation of tools/assetgen/music/*.score into MIDI events.

A score names its parts (General MIDI programs), then its sections (chords per bar, melodies written as
notes, accompaniment parts given a style), then the form: the order the sections play in. The piece loops,
so the form's last section leads back into its first. See music/README.md for the notation.
"""
import random
import re

import midi

NOTE_RE = re.compile(r"^(>?)([a-g])([#b]?)(-?\d)(?::([\d.]+))?$")
COMMENT_RE = re.compile(r"(^|\s)#.*$")
REST_RE = re.compile(r"^r(?::([\d.]+))?$")
CHORD_RE = re.compile(r"^([A-G])([#b]?)(maj7|m7|m|7|sus4|sus2|dim|6|add9)?(?:/([A-G])([#b]?))?$")
PITCH = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}
QUALITY = {None: (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "maj7": (0, 4, 7, 11), "m7": (0, 3, 7, 10),
           "sus4": (0, 5, 7), "sus2": (0, 2, 7), "dim": (0, 3, 6), "6": (0, 4, 7, 9), "add9": (0, 4, 7, 14)}
DRUMS = 9  # the General MIDI percussion channel


class ScoreError(ValueError):
    pass


def _accidental(a):
    return {"#": 1, "b": -1}.get(a, 0)


class Chord:
    def __init__(self, text):
        m = CHORD_RE.match(text)
        if not m:
            raise ScoreError(f"{text!r} is no chord (write C, Am, G7, Fmaj7, Dm7, Esus4, C/E ...)")
        self.root = PITCH[m.group(1).lower()] + _accidental(m.group(2))
        self.intervals = QUALITY[m.group(3)]
        self.bass = self.root if not m.group(4) else PITCH[m.group(4).lower()] + _accidental(m.group(5))

    def tones(self, low):
        """The chord's tones from the first root at or above `low` (a MIDI key)."""
        base = low + (self.root - low) % 12
        return [base + i for i in self.intervals]

    def bass_key(self, low):
        return low + (self.bass - low) % 12


def parse_notes(text, beats, where):
    """Bars separated by '|' of notes ('e5:1', '>c6:.5' accented, 'f#4', 'bb3') and rests ('r:2'). A note
    without a length keeps the one before it. Returns [(start beat, length, key or None, accent)]."""
    out, at, length = [], 0.0, 1.0
    for i, bar in enumerate(text.split("|")):
        start = i * beats
        at = start
        for tok in bar.split():
            m, r = NOTE_RE.match(tok), REST_RE.match(tok)
            if m:
                length = float(m.group(5)) if m.group(5) else length
                key = 12 * (int(m.group(4)) + 1) + PITCH[m.group(2)] + _accidental(m.group(3))
                out.append((at, length, key, bool(m.group(1))))
            elif r:
                length = float(r.group(1)) if r.group(1) else length
            else:
                raise ScoreError(f"{where}: {tok!r} is neither a note (e5:1) nor a rest (r:1)")
            at += length
        if abs(at - start - beats) > 1e-6 and bar.strip():
            raise ScoreError(f"{where}: bar {i + 1} holds {at - start:g} beats, not {beats}")
    return out


class Section:
    def __init__(self, name, bars):
        self.name, self.bars = name, bars
        self.chords = []      # per bar: [Chord, ...] sharing the bar equally
        self.melodies = {}    # part: notes as parse_notes gives them
        self.styles = {}      # part: accompaniment style
        self.volume = {}      # part: velocity scale


class Score:
    def __init__(self, name):
        self.name = name
        self.tempo = 120
        self.beats = 4
        self.parts = {}       # name: dict(program, channel, volume, pan, reverb, chorus)
        self.sections = {}
        self.form = []

    def beats_total(self):
        return sum(self.sections[s].bars for s in self.form) * self.beats

    def seconds(self):
        return self.beats_total() * 60.0 / self.tempo


def parse(text, name):
    sc = Score(name)
    cur = None
    for n, raw in enumerate(text.splitlines(), 1):
        line = COMMENT_RE.sub("", raw).strip()  # '#' after a space or at the start, not a sharp (g#5)
        if not line:
            continue
        where = f"{name}:{n}"
        word, _, rest = line.partition(" ")
        rest = rest.strip()
        try:
            if word == "tempo":
                sc.tempo = int(rest)
            elif word == "meter":
                sc.beats = int(rest.split("/")[0])
            elif word == "part":
                _part(sc, rest, where)
            elif word == "section":
                cur = _section(sc, rest, where)
            elif word == "form":
                sc.form = rest.split()
            elif cur is None:
                raise ScoreError(f"{where}: {word!r} outside a section")
            elif word == "chords":
                cur.chords = [[Chord(c) for c in bar.split()] for bar in rest.split("|")]
                if len(cur.chords) != cur.bars:
                    raise ScoreError(f"{where}: {len(cur.chords)} bars of chords in a section of {cur.bars}")
            elif word == "melody":
                _melody(sc, cur, rest, where)
            elif word == "drop":
                for p in rest.split():
                    cur.melodies.pop(p, None)
                    cur.styles.pop(p, None)
            elif word in sc.parts:
                style, *vol = rest.split()
                if style not in STYLES:
                    raise ScoreError(f"{where}: no style {style!r}; the styles are {sorted(STYLES)}")
                cur.styles[word] = style
                if vol:
                    cur.volume[word] = float(vol[0])
            else:
                raise ScoreError(f"{where}: {word!r} is neither a keyword nor a part")
        except (ValueError, KeyError) as e:
            if isinstance(e, ScoreError):
                raise
            raise ScoreError(f"{where}: {e}") from e
    missing = [s for s in sc.form if s not in sc.sections]
    if missing or not sc.form:
        raise ScoreError(f"{name}: the form names sections that are not written: {missing or 'none given'}")
    return sc


def _part(sc, rest, where):
    words = rest.split()
    p = {"volume": 100, "pan": 64, "reverb": 40, "chorus": 0}
    name = words[0]
    if words[1:2] == ["drums"]:
        p["channel"], p["program"] = DRUMS, 0
        kv = words[2:]
    else:
        used = {q["channel"] for q in sc.parts.values()}
        p["channel"] = next(c for c in range(16) if c != DRUMS and c not in used)
        kv = words[1:]
    for k, v in zip(kv[::2], kv[1::2]):
        if k not in ("program", "volume", "pan", "reverb", "chorus"):
            raise ScoreError(f"{where}: part setting {k!r} unknown")
        p[k] = int(v)
    sc.parts[name] = p


def _section(sc, rest, where):
    words = rest.split()
    name = words[0]
    if "from" in words:
        src = sc.sections[words[words.index("from") + 1]]
        s = Section(name, src.bars)
        s.chords = list(src.chords)
        s.melodies = dict(src.melodies)
        s.styles = dict(src.styles)
        s.volume = dict(src.volume)
    else:
        s = Section(name, int(words[words.index("bars") + 1]))
    sc.sections[name] = s
    return s


def _melody(sc, cur, rest, where):
    part, _, notes = rest.partition(" ")
    if part not in sc.parts:
        raise ScoreError(f"{where}: no part {part!r}")
    notes = notes.strip()
    if notes.startswith("@"):
        # '@A.lead +12': another section's melody, moved by semitones
        ref, *shift = notes[1:].split()
        sec, _, src = ref.partition(".")
        t = int(shift[0]) if shift else 0
        cur.melodies[part] = [(a, d, k + t, acc) for a, d, k, acc in sc.sections[sec].melodies[src]]
    else:
        cur.melodies[part] = parse_notes(notes, sc.beats, where)


# Accompaniment styles: each yields (start beat in the bar, length, key, velocity) for one bar.
def _bar_chords(chords, beats):
    share = beats / len(chords)
    return [(i * share, share, c) for i, c in enumerate(chords)]


def keys_block(chords, beats, bar, rnd):
    for at, share, c in _bar_chords(chords, beats):
        for k in c.tones(60):
            for b in ([0, 2] if share >= 4 else [0]):
                yield at + b, min(share, 2) * 0.95, k, 68


def keys_arp(chords, beats, bar, rnd):
    for at, share, c in _bar_chords(chords, beats):
        t = c.tones(55)
        seq = t + [t[0] + 12] + t[1:][::-1]
        for i in range(int(share * 2)):
            yield at + i * 0.5, 0.9, seq[i % len(seq)], 62 + (6 if i % 4 == 0 else 0)


def keys_off(chords, beats, bar, rnd):
    for at, share, c in _bar_chords(chords, beats):
        for i in range(int(share)):
            for k in c.tones(60):
                yield at + i + 0.5, 0.3, k, 64


def keys_whole(chords, beats, bar, rnd):
    for at, share, c in _bar_chords(chords, beats):
        for k in c.tones(53):
            yield at, share * 0.98, k, 56


def bass_root(chords, beats, bar, rnd):
    for at, share, c in _bar_chords(chords, beats):
        root = c.bass_key(36)
        yield at, min(share, 2) * 0.9, root, 92
        if share >= 4:
            yield at + 2, 1.8, c.tones(36)[2] if c.bass == c.root else root, 84


def bass_eighth(chords, beats, bar, rnd):
    for at, share, c in _bar_chords(chords, beats):
        root = c.bass_key(33)
        pattern = [0, 0, 12, 0, 7, 0, 12, 7]
        for i in range(int(share * 2)):
            yield at + i * 0.5, 0.42, root + pattern[i % 8], 94 if i % 2 == 0 else 80


def bass_walk(chords, beats, bar, rnd):
    for at, share, c in _bar_chords(chords, beats):
        t = c.tones(36)
        steps = [c.bass_key(36), t[1], t[2], t[1] + 12 if len(t) < 4 else t[3]]
        for i in range(int(share)):
            yield at + i, 0.9, steps[i % 4], 88 if i == 0 else 76


def bass_whole(chords, beats, bar, rnd):
    for at, share, c in _bar_chords(chords, beats):
        yield at, share * 0.95, c.bass_key(36), 84


KICK, SNARE, HAT, OPEN_HAT, RIDE, CRASH, SHAKER, STICK, TAMB, CLAP = 36, 38, 42, 46, 51, 49, 70, 37, 54, 39


def _fill(beats):
    for i in range(8):
        yield beats - 2 + i * 0.25, 0.2, SNARE, 60 + i * 6


def drums_light(chords, beats, bar, rnd):
    for b in range(beats):
        if b % 2 == 0:
            yield b, 0.2, KICK, 80
        yield b, 0.2, HAT, 58
        yield b + 0.5, 0.2, HAT, 44


def drums_pop(chords, beats, bar, rnd):
    for b in range(beats):
        yield b, 0.2, HAT, 62
        yield b + 0.5, 0.2, HAT, 48
        if b in (1, 3):
            yield b, 0.2, SNARE, 86
    yield 0, 0.2, KICK, 96
    yield 2, 0.2, KICK, 90
    yield 2.5, 0.2, KICK, 70
    yield 3, 0.2, TAMB, 50


def drums_drive(chords, beats, bar, rnd):
    for i in range(beats * 4):
        yield i * 0.25, 0.1, HAT, 66 if i % 4 == 0 else (52 if i % 2 == 0 else 38)
    for b in (0, 1.5, 2, 2.75):
        yield b, 0.2, KICK, 98
    for b in (1, 3):
        yield b, 0.2, SNARE, 92
        yield b, 0.2, CLAP, 50


def drums_brush(chords, beats, bar, rnd):
    for b in range(beats):
        yield b, 0.3, RIDE, 42 + (8 if b == 0 else 0)
        yield b + 0.5, 0.2, SHAKER, 34
    yield 0, 0.3, KICK, 54
    yield beats - 1, 0.2, STICK, 40


STYLES = {"block": keys_block, "arp": keys_arp, "off": keys_off, "whole": keys_whole, "root": bass_root,
          "eighth": bass_eighth, "walk": bass_walk, "hold": bass_whole, "light": drums_light, "pop": drums_pop,
          "drive": drums_drive, "brush": drums_brush}
FILLED = {"pop", "drive"}


def events(sc):
    """MIDI events of one pass through the form, and the tick where the loop ends."""
    tpb = midi.PPQ
    rnd = random.Random(sc.name)  # seeded by name: the same score always gives the same touch
    ev = []
    for name, p in sorted(sc.parts.items(), key=lambda kv: kv[1]["channel"]):
        ch = p["channel"]
        if ch != DRUMS:
            ev.append(midi.program(ch, p["program"]))
        for cc, key in ((7, "volume"), (10, "pan"), (91, "reverb"), (93, "chorus")):
            ev.append(midi.control(0, ch, cc, p[key]))

    def add(beat, length, ch, key, vel):
        vel = max(1, min(127, int(vel + rnd.randint(-5, 5))))
        ev.extend(midi.note(round(beat * tpb), round(length * tpb), ch, key, vel))

    at = 0.0
    for idx, sname in enumerate(sc.form):
        s = sc.sections[sname]
        for part, notes in s.melodies.items():
            ch, scale = sc.parts[part]["channel"], s.volume.get(part, 1.0)
            for start, length, key, accent in notes:
                vel = (96 if accent else 86) + (6 if start % sc.beats == 0 else 0)
                add(at + start, length * 0.94, ch, key, vel * scale)
        for part, style in s.styles.items():
            ch, scale = sc.parts[part]["channel"], s.volume.get(part, 1.0)
            for bar in range(s.bars):
                chords = s.chords[bar] if s.chords else [Chord("C")]
                hits = list(STYLES[style](chords, sc.beats, bar, rnd))
                if ch == DRUMS and style in FILLED and bar == s.bars - 1:
                    hits = [h for h in hits if h[0] < sc.beats - 2] + list(_fill(sc.beats))
                if ch == DRUMS and bar == 0 and style in FILLED:
                    hits.append((0, 0.5, CRASH, 78))
                for start, length, key, vel in hits:
                    add(at + bar * sc.beats + start, length, ch, key, vel * scale)
        at += s.bars * sc.beats
    return ev, round(at * tpb)
