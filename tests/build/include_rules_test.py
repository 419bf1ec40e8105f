#!/usr/bin/env python3
"""The include check finds what crosses the layers and lets the rest through, on a tree of a few lines."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_rules  # noqa: E402

CASES = [
    # (file, line, the problem it should report, or None)
    ("engine/core/Node.cpp", '#include "engine/platform/Clock.h"', None),
    ("engine/core/Node.cpp", '#include "engine/render/Sprite.h"', "engine/core may include only"),
    ("engine/audio/Mixer.cpp", "#include <SDL2/SDL_mixer.h>", None),
    ("game/battle/Battle.cpp", "#include <SDL2/SDL.h>", "may use SDL2"),
    ("game/battle/Battle.cpp", '#include "tools/sim/Bot.h"', "game may include only"),
    ("game/battle/Battle.cpp", '#include "../board/Stage.h"', "not with .."),
    ("game/battle/Battle.cpp", '#include "Stage.h"', "from the project root"),
    ("game/battle/Battle.cpp", '#include "engine/physics/PhysicsWorld.h"', None),
    ("host/HostApp.cpp", '#include "game/ui/Pages.h"', "host may include only"),
    ("tools/stagec/main.cpp", '#include "game/battle/Battle.h"', "tools/stagec may include only"),
    ("server/main.cpp", "#include <sqlite3.h>", None),
    ("engine/widgets/Button.cpp", "#include <chipmunk/chipmunk.h>", "may use chipmunk"),
]


class IncludeRulesTest(unittest.TestCase):
    def test_cases(self):
        for path, line, problem in CASES:
            with self.subTest(path=path, line=line), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, os.path.dirname(path)))
                with open(os.path.join(root, path), "w") as f:
                    f.write("// a file\n" + line + "\n")
                found = include_rules.problems(root)
                if problem is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(f"{path}:2:", found[0])
                    self.assertIn(problem, found[0])


if __name__ == "__main__":
    unittest.main()
