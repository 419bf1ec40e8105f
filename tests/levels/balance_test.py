#!/usr/bin/env python3
"""The balancing rule's arithmetic: every measured win earns a star, thresholds ascend, the curve rises."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "stagec"))
import balance  # noqa: E402


def report(median, p90, wins):
    return {"median_score": median, "p90_score": p90, "win_scores": sorted(wins)}


class Stars(unittest.TestCase):
    def test_every_measured_win_earns_at_least_one_star(self):
        cases = [
            # greedy median, p90, its wins; the random bot's wins
            (20000, 30000, [4100, 15000, 26000], []),          # a win far below the median
            (20000, 30000, [19000, 25000], [2350]),            # the random bot's poor win sets the bar
            (9000, 9050, [8990, 9000, 9050], []),              # a narrow spread: thresholds still ascend
            (3000, 8000, [12000, 13000], []),                  # mostly lost: wins score above the median
            (15000, 20000, [], []),                            # never won: 60% of the median
        ]
        for median, p90, greedy_wins, random_wins in cases:
            with self.subTest(median=median, wins=greedy_wins + random_wins):
                one, two, three = balance.stars(report(median, p90, greedy_wins), report(0, 0, random_wins))
                self.assertTrue(100 <= one < two < three, (one, two, three))
                for score in greedy_wins + random_wins:
                    self.assertGreaterEqual(score, one)
                if not greedy_wins:
                    self.assertEqual(one, 9000)


class Curve(unittest.TestCase):
    def test_each_section_rises_from_a_breather_to_its_finale_and_starts_harder_than_the_last(self):
        for section in range(5):
            t = [balance.tightness(section, k, 20) for k in range(20)]
            self.assertEqual(t, sorted(t), section)
            self.assertEqual(t[-1], 0.80)
            if section:
                self.assertGreater(t[0], balance.tightness(section - 1, 0, 20) if section > 1 else 0.45 - 1e-9)
                self.assertLess(t[0], balance.tightness(section - 1, 18, 20), "no breather after gate %d" % section)

    def test_sections_come_from_the_gates_of_the_map(self):
        points = [{"stage": n} for n in range(1, 21)] + [{"gate": True}] + [{"stage": n} for n in range(21, 41)]
        places = balance.sections(points)
        self.assertEqual(places[20], (0, 19, 20))
        self.assertEqual(places[21], (1, 0, 20))
        self.assertEqual(places[40], (1, 19, 20))


if __name__ == "__main__":
    unittest.main()
