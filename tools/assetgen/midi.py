"""A Standard MIDI File writer: one track (format 0), enough for the score compiler and the effects."""
import struct

PPQ = 480  # ticks per quarter note


def _vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def write(path, events, tempo_us, end_tick):
    """events: (tick, bytes of one channel message). Note-offs sort before note-ons at the same tick so that a
    repeated note is released before it strikes again. end_tick places the end of the track, which is where
    the renderer stops reading events (the tail after it rings out)."""
    order = sorted(events, key=lambda e: (e[0], 0 if (e[1][0] & 0xF0) in (0x80, 0xB0, 0xC0) else 1, e[1]))
    body = bytearray(b"\x00\xff\x51\x03" + tempo_us.to_bytes(3, "big"))
    last = 0
    for tick, msg in order:
        body += _vlq(tick - last) + msg
        last = tick
    body += _vlq(max(0, end_tick - last)) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ) + b"MTrk" + struct.pack(">I", len(body)) + body)


def note(tick, length, channel, key, velocity):
    return [(tick, bytes([0x90 | channel, key, velocity])), (tick + max(1, length), bytes([0x80 | channel, key, 0]))]


def program(channel, number):
    return (0, bytes([0xC0 | channel, number]))


def control(tick, channel, number, value):
    return (tick, bytes([0xB0 | channel, number, value]))
