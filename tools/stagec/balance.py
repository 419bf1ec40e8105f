#!/usr/bin/env python3
"""Shot budgets and star scores from the bots' numbers (the rule is in docs/levels.md).

    build/blib-sim --report docs/levels.md > build/report.jsonl
    tools/stagec/balance.py build/report.jsonl --shots     # budgets from the greedy bot's shots to win
    tools/stagec/balance.py build/report.jsonl --stars     # stars from its score spread (after a new report)

Rewrites the `shots` or `stars` line of each levels/*.lvl in place and prints what changed. Timed stages
keep their clock: their budget is time, which the report does not measure.
"""
import argparse
import json
import math
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GATE_EVERY = 20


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
    if section > 0 and k < 2:
        return 0.45  # a breather after each gate
    rise = (k - 2) / max(1, n - 4)
    return min(0.78, 0.45 + 0.27 * rise + 0.02 * section)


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


def stars(greedy):
    def r100(v):
        return max(100, int(round(v / 100.0)) * 100)
    two = r100(greedy["median_score"])
    one = min(r100(0.6 * greedy["median_score"]), two - 100)
    three = max(r100(greedy["p90_score"]), two + 100)
    return [max(100, one), two, three]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("report")
    what = ap.add_mutually_exclusive_group(required=True)
    what.add_argument("--shots", action="store_true")
    what.add_argument("--stars", action="store_true")
    args = ap.parse_args()

    greedy = {}
    with open(args.report, encoding="utf-8") as f:
        for line in f:
            if line.startswith("{"):
                o = json.loads(line)
                if o["bot"] == "greedy":
                    greedy[o["stage"]] = o
    with open(os.path.join(ROOT, "data", "waypoints.json"), encoding="utf-8") as f:
        places = sections(json.load(f))

    for name in sorted(os.listdir(os.path.join(ROOT, "levels"))):
        if not name.endswith(".lvl"):
            continue
        path = os.path.join(ROOT, "levels", name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        number = int(re.search(r"^stage\s+(\d+)", text, re.M).group(1))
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
            new = " ".join(str(v) for v in stars(g))
            text = text[:m.start(1)] + new + text[m.end(1):]
            change = "stars %s -> %s" % (m.group(1), new)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        print("stage %d: %s" % (number, change))


if __name__ == "__main__":
    main()
