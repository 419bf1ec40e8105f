#!/usr/bin/env python3
"""The function-size lister finds each function with its name and lines, whatever its body holds."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import function_sizes  # noqa: E402

CASES = [
    # (what it shows, source, the functions found as (name, first line, last line))
    ("a plain function", "int f(int a) {\n  return a;\n}\n", [("f", 1, 3)]),
    ("braces in strings, characters and comments",
     'void f() {\n  g("}{", \'}\');\n  // }\n  /* { */\n  h("\\"}");\n}\nvoid k() {}\n',
     [("f", 1, 6), ("k", 7, 7)]),
    ("a raw string with a brace and a quote", 'void f() {\n  s = R"x(})" {)x";\n}\n', [("f", 1, 3)]),
    ("preprocessor lines, continued", "#define OPEN {\\\n  }\nvoid f() {\n  #pragma mark {\n}\n", [("f", 3, 5)]),
    ("lambdas and local classes count toward their function",
     "void f() {\n  auto g = [] {\n    return 1;\n  };\n  struct L { int m() { return 2; } };\n}\n",
     [("f", 1, 6)]),
    ("control statements are not functions", "void f() {\n  if (a) {\n  }\n  for (;;) {\n  }\n}\n",
     [("f", 1, 6)]),
    ("members, qualified names, destructors and operators",
     "namespace n {\nclass C : public B {\npublic:\n  int get() const override { return 1; }\n};\n"
     "C::~C() {\n}\nbool C::operator==(const C&) const {\n  return true;\n}\n"
     "int C::operator()(int) { return 0; }\n}\n",
     [("get", 4, 4), ("C::~C", 6, 7), ("C::operator ==", 8, 10), ("C::operator()", 11, 11)]),
    ("a name on the line after its return type",
     "static std::map<int, std::string>\nmake(int n) {\n  return {};\n}\n", [("make", 2, 4)]),
    ("a function returning a function type", "std::function<void(int)> make() {\n  return {};\n}\n",
     [("make", 1, 3)]),
    ("braced member initializers before the body",
     "C::C(int a)\n    : x_{a}, y_(a), z_{} {\n  go();\n}\n", [("C::C", 1, 4)]),
    ("values and tables are not functions",
     "const T kRows[] = {\n  {f(1), 2},\n};\nauto g = [](int) {\n  return 1;\n};\nenum class E : int { A, B };\n"
     "struct S { int v{3}; };\n",
     []),
    ("test macros are named by their arguments", "TEST_F(Suite, Name) {\n  EXPECT_TRUE(x);\n}\n",
     [("TEST_F(Suite, Name)", 1, 3)]),
    ("extern blocks are looked into", 'extern "C" {\nint f() { return 0; }\n}\n', [("f", 2, 2)]),
]


class FunctionSizesTest(unittest.TestCase):
    def test_cases(self):
        for what, source, expected in CASES:
            with self.subTest(what):
                self.assertEqual(list(function_sizes.functions(source)), expected)


if __name__ == "__main__":
    unittest.main()
