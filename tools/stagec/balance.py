#!/usr/bin/env python3
"""Shot budgets and star scores from the bots' numbers (the rule is in docs/levels.md).

    build/blib-sim --report docs/levels.md > build/report.jsonl
    tools/stagec/balance.py build/report.jsonl --shots     # budgets from the greedy bot's shots to win
    tools/stagec/balance.py build/report.jsonl --stars     # stars from its score spread (after a new report)
    tools/stagec/balance.py build/report.jsonl --curve     # stages off the intended curve, changing nothing

Rewrites the `shots` or `stars` line of each levels/*.lvl in place and prints what changed; `--stages 21-60`
keeps it to a range (each designer balances their own stages). Timed stages keep their clock: their budget
is time, which the report does not measure.
"""
import argparse
import json
import math
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def sections(points):
    """Stage number -> (section index, place in the section, stages in the section)."""
    out, section, members = {}, 0, [[]]
    for p in points:
        if p.get("gate"):
            section += 1
            members.append([])
        else:
            members[section].append(p["stage"])
    for s, stages in enumerate(members):
        for k, n in enumerate(stages):
            out[n] = (s, k, len(stages))
    return out


def tightness(section, k, n):
    """The share of the budget the greedy bot's median win should use: low is easy."""
    if section == 0 and k < 3:
        return 0.35  # a new player's first stages
    if k == n - 1:
        return 0.80  # each section ends on its hardest stage
    start = 0.45 + 0.02 * section  # each section starts a little harder than the one before
    if section > 0 and k < 2:
        return start  # a breather after each gate
    rise = (k - 2) / max(1, n - 4)
    return min(0.78, start + 0.27 * rise)


def win_target(section, k, n):
    """The greedy bot's win rate wanted (low, high): it wins nearly every stage but the finales."""
    if k == n - 1:
        return 0.60, 0.90
    return 0.90, 1.00


def budget(stage, greedy, place, colours):
    section, k, n = place
    wins = greedy["win_shots"]
    if not wins:
        return math.ceil(stage["shots"] * 1.25)  # no win to measure from: loosen and measure again
    median = wins[len(wins) // 2]
    p90 = wins[min(len(wins) - 1, int(0.9 * (len(wins) - 1) + 0.5))]
    b = math.ceil(median / tightness(section, k, n))
    if k != n - 1:
        b = max(b, p90 + 2)  # only a finale may beat the greedy bot now and then
    return min(255, max(b, colours + 1, median + 1))


def stars(greedy, random_bot=None):
    """Two stars at the greedy median, three at its 90th percentile; one star for practically every win."""
    def r100(v):
        return max(100, int(round(v / 100.0)) * 100)
    two = r100(greedy["median_score"])
    three = max(r100(greedy["p90_score"]), two + 100)
    # The lowest winning score either bot made, less a tenth for wins poorer than any measured, rounded down:
    # a win below it is rare enough that a won level practically always shows a star.
    wins = list(greedy.get("win_scores", [])) + list((random_bot or {}).get("win_scores", []))
    one = int(0.9 * min(wins)) // 100 * 100 if wins else r100(0.6 * greedy["median_score"])
    return [max(100, min(one, two - 100)), two, three]


def stage_range(text):
    lo, _, hi = text.partition("-")
    return range(int(lo), int(hi or lo) + 1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("report")
    what = ap.add_mutually_exclusive_group(required=True)
    what.add_argument("--shots", action="store_true")
    what.add_argument("--stars", action="store_true")
    what.add_argument("--curve", action="store_true")
    ap.add_argument("--stages", type=stage_range, help="only these stages, e.g. 21-60")
    args = ap.parse_args()

    greedy, random_bot = {}, {}
    with open(args.report, encoding="utf-8") as f:
        for line in f:
            if line.startswith("{"):
                o = json.loads(line)
                (greedy if o["bot"] == "greedy" else random_bot)[o["stage"]] = o
    with open(os.path.join(ROOT, "data", "waypoints.json"), encoding="utf-8") as f:
        places = sections(json.load(f))

    if args.curve:
        off = 0
        for number in sorted(greedy):
            if number not in places or (args.stages and number not in args.stages):
                continue
            g = greedy[number]
            rate, (lo, hi) = g["wins"] / max(1, g["runs"]), win_target(*places[number])
            if not lo <= rate <= hi:
                off += 1
                print("stage %d: greedy wins %.0f%%, wanted %.0f-%.0f%%" % (number, 100 * rate, 100 * lo, 100 * hi))
        return 1 if off else 0

    for name in sorted(os.listdir(os.path.join(ROOT, "levels"))):
        if not name.endswith(".lvl"):
            continue
        path = os.path.join(ROOT, "levels", name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        number = int(re.search(r"^stage\s+(\d+)", text, re.M).group(1))
        if args.stages and number not in args.stages:
            continue
        g = greedy.get(number)
        if not g or number not in places:
            print("%s: no report for stage %d" % (name, number), file=sys.stderr)
            continue
        board = text.split("\nboard\n", 1)[1].split("\nend", 1)[0]
        colours = len({t[0] for t in board.split() if t[0] in "12345" and (len(t) == 1 or t[1].isalpha())})
        if args.shots:
            m = re.search(r"^shots\s+(\d+)(.*)$", text, re.M)
            if not m or "kept" in m.group(2):
                continue  # unlimited (a timed stage), or a budget that something else relies on
            new = budget(g, g, places[number], colours)
            text = text[:m.start(1)] + str(new) + text[m.end(1):]
            change = "shots %s -> %d" % (m.group(1), new)
        else:
            m = re.search(r"^stars\s+(\d+\s+\d+\s+\d+)(.*)$", text, re.M)
            if "kept" in m.group(2):
                continue
            new = " ".join(str(v) for v in stars(g, random_bot.get(number)))
            text = text[:m.start(1)] + new + text[m.end(1):]
            change = "stars %s -> %s" % (m.group(1), new)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        print("stage %d: %s" % (number, change))


if __name__ == "__main__":
    sys.exit(main())
