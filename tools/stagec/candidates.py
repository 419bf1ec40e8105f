#!/usr/bin/env python3
"""Candidate stages from a designer's recipe: one line per stage says what the stage is about (mode,
size, colours, which specials and buffs, how many targets); the board is grown from it with a seed.

    tools/stagec/candidates.py 40 58            # writes levels/040.lvl .. levels/058.lvl
    tools/stagec/candidates.py 44 --seed 7      # another board for stage 44

A candidate is a starting point: run `blib-stagec --check` and the bot report on it, look at it, try
another seed or edit the board by hand, then set its budget and stars with balance.py.
"""
import argparse
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# stage: (title, mode, rows, colours, {special code: count}, {buff letter: count}, targets, background, note)
# Specials: L lead, G glass, S stone, I iron, D dye, C colour changer, F flash, W/w wheels.
# Buffs: r reflect, i invisible, c chain, h hide, f frozen, a anchor.
R = {
    # Candy land (40-58): everything is known; two things at a time, then three.
    40: ("a sweet start", "top", 6, 4, {}, {}, 0, 3, "After the gate: a wide, easy board of four colours."),
    41: ("glass candy", "rescue", 7, 4, {"G": 4}, {}, 2, 3, "Glass shards around two pandas."),
    42: ("lead drops", "top", 7, 4, {"L": 2}, {"r": 3}, 0, 3, "Lead and reflecting bubbles together."),
    43: ("sugar rush", "timed", 7, 4, {"F": 1}, {}, 0, 3, "A flash in the middle of a quick board."),
    44: ("stone toffee", "rescue", 8, 4, {"S": 4}, {"c": 2}, 3, 3, "Stones shield the pandas; chains open rows."),
    45: ("melting", "down", 9, 4, {"D": 1, "G": 2}, {}, 0, 3, "A sinking board with a dye."),
    46: ("hidden sprinkles", "top", 8, 5, {}, {"h": 4, "i": 3}, 0, 3, "Five colours, some hidden."),
    47: ("frozen gum", "rescue", 8, 4, {"I": 2}, {"f": 4}, 2, 3, "Frozen bubbles and irons guard two pandas."),
    48: ("turning lollies", "top", 8, 4, {"W": 1, "w": 1}, {}, 0, 3, "Two wheels stir the top."),
    49: ("candy clock", "timed", 8, 5, {"C": 2}, {}, 0, 3, "Colour changers against the clock."),
    50: ("anchored sweets", "rescue", 9, 4, {"S": 2}, {"a": 2}, 3, 3, "Anchors hold the pandas' corner up."),
    51: ("chain of candy", "top", 8, 5, {"F": 1}, {"c": 3}, 0, 3, "Chains and a flash clear whole rows."),
    52: ("sinking sugar", "down", 10, 4, {"L": 2, "D": 1}, {"r": 2}, 0, 3, "A taller sinking board."),
    53: ("glass and stone", "rescue", 9, 5, {"G": 4, "S": 3}, {}, 3, 3, "Five colours, glass and stone."),
    54: ("sticky top", "top", 9, 5, {"I": 2}, {"h": 3, "f": 2}, 0, 3, "Hidden and frozen bubbles under the top."),
    55: ("caramel wheels", "rescue", 9, 4, {"W": 1, "w": 1}, {"i": 3}, 2, 3, "Wheels turn beside two pandas."),
    56: ("candy rush", "timed", 9, 5, {"F": 1, "D": 1}, {"c": 2}, 0, 3, "A crowded board against the clock."),
    57: ("dye works", "top", 9, 5, {"D": 2, "C": 1}, {"r": 3}, 0, 3, "Dyes and a changer mix the colours."),
    58: ("candy finale", "down", 12, 5, {"S": 2, "F": 1, "D": 1, "L": 1}, {"c": 2, "f": 2, "a": 1}, 0, 3,
         "Everything of the candy land, colours shuffled, on a sinking board."),
    # Snow fields (59-77): five colours throughout; ice and hidden bubbles.
    59: ("first snow", "top", 6, 4, {}, {"f": 2}, 0, 4, "After the gate: an easy board with a little ice."),
    60: ("snowed in", "rescue", 7, 4, {"G": 3}, {"f": 3}, 2, 4, "Pandas under ice and glass."),
    61: ("icicles", "top", 7, 5, {"I": 2}, {"f": 3}, 0, 4, "Irons and ice hang from the top."),
    62: ("cold snap", "timed", 7, 4, {"F": 1}, {"f": 2}, 0, 4, "A frozen board against the clock."),
    63: ("snow drift", "down", 9, 4, {"L": 2}, {"f": 3}, 0, 4, "A sinking board with lead and ice."),
    64: ("white-out", "top", 8, 5, {}, {"h": 5}, 0, 4, "Hidden colours everywhere."),
    65: ("igloo", "rescue", 8, 5, {"S": 4}, {"f": 2}, 3, 4, "Stone walls around three pandas."),
    66: ("sledge", "top", 8, 5, {"W": 1, "w": 1}, {"r": 3}, 0, 4, "Wheels and reflecting bubbles."),
    67: ("frost clock", "timed", 8, 5, {"C": 2}, {"f": 3}, 0, 4, "Changers and ice against the clock."),
    68: ("avalanche", "down", 10, 5, {"D": 1, "G": 3}, {"c": 2}, 0, 4, "Chains bring whole rows down."),
    69: ("ice cave", "rescue", 9, 5, {"I": 3}, {"f": 4, "a": 1}, 3, 4, "Irons, ice and an anchor in a cave."),
    70: ("snowflakes", "top", 9, 5, {"F": 2}, {"i": 4}, 0, 4, "Invisible bubbles and two flashes."),
    71: ("frozen lake", "rescue", 9, 5, {"G": 4}, {"f": 5}, 2, 4, "A sheet of ice over two pandas."),
    72: ("blizzard", "timed", 9, 5, {"L": 2, "D": 1}, {"h": 3}, 0, 4, "A busy board against the clock."),
    73: ("cold chains", "top", 9, 5, {"S": 2}, {"c": 3, "f": 2}, 0, 4, "Chains and ice under the top row."),
    74: ("snow wheels", "rescue", 10, 5, {"W": 1, "w": 1, "S": 2}, {}, 3, 4, "Wheels stir the pandas' corner."),
    75: ("thaw", "down", 11, 5, {"F": 1, "D": 1}, {"f": 4}, 0, 4, "Ice thaws as the board sinks."),
    76: ("deep freeze", "top", 10, 5, {"I": 2, "C": 1}, {"f": 4, "h": 2}, 0, 4, "Frozen and hidden, with a changer."),
    77: ("snow finale", "down", 12, 5, {"S": 2, "G": 2, "F": 1, "D": 1}, {"f": 3, "h": 2, "c": 2}, 0, 4,
         "Everything of the snow fields, colours shuffled, on a sinking board."),
    # Volcano (78-96): tall boards, wheels, iron and chains.
    78: ("warm rocks", "top", 7, 4, {"S": 2}, {}, 0, 5, "After the gate: an easy board with two stones."),
    79: ("lava flow", "rescue", 8, 4, {"L": 2, "G": 2}, {}, 2, 5, "Lead and glass above two pandas."),
    80: ("ash cloud", "top", 8, 5, {}, {"h": 4, "r": 2}, 0, 5, "Hidden and reflecting bubbles."),
    81: ("eruption", "timed", 8, 5, {"F": 2}, {"c": 2}, 0, 5, "Flashes and chains against the clock."),
    82: ("magma", "down", 10, 4, {"I": 2, "D": 1}, {}, 0, 5, "Irons in a sinking board."),
    83: ("fire wheels", "top", 9, 5, {"W": 1, "w": 1}, {"i": 3}, 0, 5, "Wheels among invisible bubbles."),
    84: ("crater", "rescue", 9, 5, {"S": 4, "I": 2}, {}, 3, 5, "Stone and iron around three pandas."),
    85: ("obsidian", "top", 9, 5, {"I": 3}, {"c": 3}, 0, 5, "Irons and chains under the top."),
    86: ("hot clock", "timed", 9, 5, {"C": 2, "L": 1}, {"h": 2}, 0, 5, "Changers and lead against the clock."),
    87: ("rockfall", "down", 11, 5, {"S": 2, "G": 3}, {"c": 2}, 0, 5, "Stones fall with what holds them."),
    88: ("smoke", "rescue", 10, 5, {"D": 1}, {"h": 4, "i": 3}, 3, 5, "Hidden bubbles hide three pandas."),
    89: ("lava lake", "top", 10, 5, {"F": 1, "D": 1}, {"f": 3, "r": 2}, 0, 5, "Ice in the heat, a dye and a flash."),
    90: ("anchored rocks", "rescue", 10, 5, {"S": 3}, {"a": 2, "c": 2}, 3, 5, "Anchors and chains by the pandas."),
    91: ("ember rush", "timed", 10, 5, {"F": 1, "D": 1, "G": 2}, {"c": 2}, 0, 5, "A tall board against the clock."),
    92: ("basalt", "top", 10, 5, {"I": 2, "W": 1}, {"h": 3, "f": 2}, 0, 5, "Iron, a wheel, hidden and frozen."),
    93: ("deep vent", "down", 12, 5, {"L": 2, "D": 1, "F": 1}, {"r": 3}, 0, 5, "A tall sinking board."),
    94: ("fire wheels two", "rescue", 10, 5, {"W": 1, "w": 1, "I": 2}, {"f": 2}, 3, 5, "Wheels and irons by the pandas."),
    95: ("cinders", "top", 11, 5, {"C": 2, "S": 2}, {"c": 2, "i": 3}, 0, 5, "Changers, stones, chains."),
    96: ("volcano finale", "down", 13, 5, {"S": 2, "I": 1, "F": 1, "D": 1, "L": 1}, {"c": 2, "f": 2, "h": 2, "a": 1},
         0, 5, "Everything of the volcano, colours shuffled, on a sinking board."),
    # Sky (97-100): the last four.
    97: ("above the clouds", "top", 8, 5, {"G": 2}, {"r": 2}, 0, 6, "After the last gate: a breather."),
    98: ("cloud pandas", "rescue", 10, 5, {"S": 2, "W": 1}, {"f": 2, "i": 2}, 3, 6, "Three pandas in the clouds."),
    99: ("storm clock", "timed", 10, 5, {"F": 1, "C": 1, "D": 1}, {"c": 2, "h": 2}, 0, 6, "The last race."),
    100: ("the summit", "down", 14, 5, {"S": 2, "I": 1, "F": 1, "D": 1, "L": 1, "W": 1}, {"c": 2, "f": 2, "h": 2, "a": 1},
          0, 6, "Everything the game has taught, colours shuffled, on a sinking board."),
}

UNBREAKABLE = set("SIWwP")


def cells(r, top_long):
    return 11 if (r % 2 == 0) == top_long else 10


def neighbours(r, c, top_long):
    long_row = cells(r, top_long) == 11
    left, right = (c - 1, c) if long_row else (c, c + 1)
    return [(r, c - 1), (r, c + 1), (r - 1, left), (r - 1, right), (r + 1, left), (r + 1, right)]


def grow(rows, colours, rnd, top_long):
    """Colour patches: each cell copies a neighbour above or beside it more often than not."""
    board = []
    for r in range(rows):
        row = []
        for c in range(cells(r, top_long)):
            near = [board[nr][nc] for nr, nc in neighbours(r, c, top_long)
                    if 0 <= nr < r and 0 <= nc < len(board[nr])] + ([row[-1]] if row else [])
            if near and rnd.random() < 0.62:
                row.append(rnd.choice(near))
            else:
                row.append(str(rnd.randint(1, colours)))
        board.append(row)
    return board


def place(board, rnd, code, rows, avoid_top, top_long):
    """A special on a free colour cell of the given rows."""
    spots = [(r, c) for r in rows for c in range(len(board[r])) if board[r][c] in "12345"]
    if avoid_top:
        spots = [(r, c) for r, c in spots if r > 0]
    if not spots:
        return None
    r, c = rnd.choice(spots)
    board[r][c] = code
    return r, c


def make(n, seed):
    title, mode, rows, colours, specials, buffs, targets, bg, note = R[n]
    rnd = random.Random("%d/%d" % (n, seed))
    top_long = True
    board = grow(rows, colours, rnd, top_long)
    lower = range(rows // 2, rows)
    upper = range(1, max(2, rows // 2))
    if mode == "rescue":
        # targets spread over the middle rows, each in its own part of the width, with a breakable bubble
        # below: the player has to dig, not just knock the bottom row off
        for k in range(targets):
            r = rnd.randrange(rows // 2, rows - 2)
            width = cells(r, top_long)
            c = rnd.randrange(k * width // targets, (k + 1) * width // targets)
            board[r][c] = "P"
    for code, count in specials.items():
        for _ in range(count):
            # unbreakables never in the top row: the top row must stay clearable in every mode
            where = lower if code in "SIWwG" and mode == "rescue" else range(1, rows)
            place(board, rnd, code, where, True, top_long)
    for letter, count in buffs.items():
        for _ in range(count):
            where = [(r, c) for r in range(1, rows) for c in range(len(board[r])) if board[r][c] in "12345"]
            if letter == "a":
                # an anchor on a stone or colour near the bottom: it holds up what hangs from it
                where = [(r, c) for r, c in where if r >= rows - 3]
            if where:
                r, c = rnd.choice(where)
                board[r][c] += letter
    if mode in ("timed", "down"):
        # a V of empty cells at the bottom gives the first shots somewhere to land
        r = rows - 1
        for c in range(3, cells(r, top_long) - 3):
            if board[r][c] in "12345":
                board[r][c] = "."
    out = ["# Stage %d: %s" % (n, title), "# %s" % note,
           "# Grown by tools/stagec/candidates.py (seed %d) from the stage's recipe, then checked and measured." % seed,
           "stage %d" % n, "mode %s" % mode]
    if mode == "timed":
        out.append("goal %d" % (60 + 5 * rows))
    out += ["top long", "shots unlimited" if mode == "timed" else "shots %d" % (rows * 4 + 6)]
    if mode != "timed":
        out.append("send random")
    out += ["stars 1000 2000 3000", "background %d" % bg]
    if n in (58, 77, 96, 100):
        out.append("shuffle yes")
        out.append("items Line=1 Board=1 Cover=1")
    else:
        out.append("items Line=1 Board=0 Cover=0")
    out.append("board")
    for r, row in enumerate(board):
        out.append(("  " if cells(r, top_long) == 11 else "    ") + "   ".join("%-1s" % v for v in row).replace("   ", "   "))
    out.append("end")
    return "\n".join(fmt(line) for line in out) + "\n"


def fmt(line):
    if not line.startswith("  "):
        return line
    indent = len(line) - len(line.lstrip())
    return " " * indent + "".join("%-4s" % v for v in line.split()).rstrip()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("first", type=int)
    ap.add_argument("last", type=int, nargs="?")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    for n in range(args.first, (args.last or args.first) + 1):
        path = os.path.join(ROOT, "levels", "%03d.lvl" % n)
        with open(path, "w", encoding="utf-8") as f:
            f.write(make(n, args.seed))
        print(path)


if __name__ == "__main__":
    main()
