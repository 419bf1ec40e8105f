#!/usr/bin/env python3
"""Lists the longest C++ functions under the given folders.

    tools/function_sizes.py [--top N] [--over LINES] [--exclude DIR]... [PATH]...

PATH defaults to the source folders of the tree (engine game host server tools). Each function is
printed as "lines  file:line  name", longest first; a function's lines run from the line of its name
to its closing brace. With --over, every function longer than LINES is listed and the exit code is 1
when there is one.

It reads the code as tokens, so braces in strings, character literals, raw strings, comments and
preprocessor lines do not count. A body is a function's when its header (the words since the last
';', '{' or '}') has a parameter list and no '=' outside brackets. Lambdas and local classes count
toward the function that holds them; a lambda given to a variable outside any function is not listed.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".cc", ".h", ".hpp")
DEFAULT_ROOTS = ("engine", "game", "host", "server", "tools")
SKIPPED_FOLDERS = {".git", "build", "node_modules", "__pycache__"}

_IDENT = re.compile(r"[A-Za-z_]\w*")
_MACRO = re.compile(r"[A-Z][A-Z0-9_]+")
_NUMBER = re.compile(r"\.?\d(?:[\w.']|[eEpP][+-])*")
_PUNCT = ("->*", "<<=", ">>=", "...", "::", "->", "&&", "||", "<<", ">>", "<=", ">=", "==", "!=",
          "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "++", "--", ".*")
_RAW_PREFIX = re.compile(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(')
_TEXT_PREFIX = re.compile(r"(?:u8|u|U|L)?(['\"])")
_CONTROL = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype",
            "noexcept", "throw", "static_assert", "requires"}
_KINDS = {"class", "struct", "union", "enum"}


def _past_block_comment(text, i, line):
    """The line and the place just after the /* comment that starts at i (the end of text if unclosed)."""
    end = text.find("*/", i + 2)
    end = len(text) if end < 0 else end + 2
    return line + text.count("\n", i, end), end


def tokens(text):
    """Yields (token, line) with comments, literals and preprocessor lines left out (literals as '""')."""
    i, line, n = 0, 1, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "#" and at_line_start:
            # A directive runs to the end of the line, and on past escaped newlines.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    line += 1
                    i += 1
                elif text.startswith("/*", i):
                    line, i = _past_block_comment(text, i, line)
                    continue
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            line, i = _past_block_comment(text, i, line)
            continue
        raw = _RAW_PREFIX.match(text, i)
        if raw:
            close = ")" + raw.group(1) + '"'
            end = text.find(close, raw.end())
            end = n if end < 0 else end + len(close)
            yield '""', line
            line += text.count("\n", i, end)
            i = end
            continue
        quoted = _TEXT_PREFIX.match(text, i)
        if quoted:
            quote = quoted.group(1)
            j = quoted.end()
            while j < n and text[j] != quote and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            yield '""', line
            i = j + 1
            continue
        word = _IDENT.match(text, i)
        if word:
            yield word.group(0), line
            i = word.end()
            continue
        number = _NUMBER.match(text, i)
        if number:
            yield "0", line
            i = number.end()
            continue
        for p in _PUNCT:
            if text.startswith(p, i):
                yield p, line
                i += len(p)
                break
        else:
            yield c, line
            i += 1


def _depth_zero(header):
    """The header's tokens outside (), [], {} and template brackets (opening ones included), with their
    positions."""
    depth = angle = 0
    for k, (t, _) in enumerate(header):
        if t in "([{":
            if depth == 0 and angle == 0:
                yield k, t
            depth += 1
        elif t in ")]}":
            depth = max(0, depth - 1)
        elif depth == 0 and t == "<" and k > 0 and _IDENT.fullmatch(header[k - 1][0]) and \
                header[k - 1][0] != "operator":
            angle += 1
        elif depth == 0 and angle and t in (">", ">>"):
            angle = max(0, angle - len(t))
        elif depth == 0 and angle == 0:
            yield k, t


def _operator_name(header, k):
    """Where the name of an operator that ends just before position k starts, or None."""
    for back in (1, 2, 3):
        if k - back >= 0 and header[k - back][0] == "operator":
            return k - back
    return None


def _function_name(header):
    """The function's name and the line it is on, or None when the header opens no function."""
    outside = list(_depth_zero(header))
    words = [t for _, t in outside if t not in ("template", "typename", "export", "inline", "static",
                                                   "constexpr")]
    if not words or words[0] in _KINDS or words[0] in ("namespace", "extern", "using", "typedef"):
        return None
    for pos, (k, t) in enumerate(outside):
        if t == "=" and _operator_name(header, k + 1) is None:
            return None
        if t != "(":
            continue
        start = _operator_name(header, k)
        if start is None:
            prev = header[k - 1][0] if k > 0 else ""
            if not _IDENT.fullmatch(prev) or prev in _CONTROL:
                return None
            start = k - 1
        if start >= 1 and header[start - 1][0] == "~":
            start -= 1
        while start >= 2 and header[start - 1][0] == "::" and _IDENT.fullmatch(header[start - 2][0]):
            start -= 2
        name = "".join(t + " " if t == "operator" else t for t, _ in header[start:k]).strip()
        if name.endswith("operator"):
            # operator()(...): the first brackets are the name, the next ones the parameters.
            name += "()"
        if _MACRO.fullmatch(name):
            # A test or benchmark macro: its arguments name it.
            args = []
            for t, _ in header[k + 1:]:
                if t == ")":
                    break
                args.append(", " if t == "," else t)
            name = "%s(%s)" % (name, "".join(args))
        return name, header[start][1]
    return None


_QUALIFIERS = {"const", "override", "final", "noexcept", "mutable", "volatile", "try"}


def _opens_member_initializer(header):
    """Whether a '{' after this header belongs to a constructor's member list (": x_{0}")."""
    if not header or header[-1][0] in _QUALIFIERS:
        return False
    if not (_IDENT.fullmatch(header[-1][0]) or header[-1][0] == ">"):
        return False
    seen_close = False
    depth = 0
    for t, _ in header:
        if t in "([{":
            depth += 1
        elif t in ")]}":
            depth -= 1
            if depth == 0:
                seen_close = True
        elif t == ":" and depth == 0 and seen_close:
            return True
    return False


def functions(text):
    """Yields (name, first line, last line) for every function body outside another function."""
    # Each open brace: "function", "scope" (a namespace or class, whose members are looked at),
    # "member" (a constructor's braced member initializer, after which its header goes on) or
    # "other" (a body or value inside a function or an initializer, whose braces are only counted).
    stack = []
    header = []
    for t, ln in tokens(text):
        inside = any(kind in ("function", "member", "other") for kind, _ in stack)
        if t == "{":
            if inside:
                stack.append(("other", None))
            elif _opens_member_initializer(header):
                stack.append(("member", None))
                continue
            else:
                found = _function_name(header)
                words = [w for _, w in _depth_zero(header)]
                if found:
                    stack.append(("function", found))
                elif any(w in _KINDS or w in ("namespace", "extern") for w in words) and "=" not in words:
                    stack.append(("scope", None))
                else:
                    stack.append(("other", None))
            header = []
        elif t == "}":
            if stack:
                kind, what = stack.pop()
                if kind == "function":
                    yield what[0], what[1], ln
                if kind == "member":
                    header.append(("0", ln))
                    continue
            header = []
        elif inside:
            continue
        elif t == ";":
            header = []
        elif t == ":" and header and header[-1][0] in ("public", "private", "protected"):
            header = []
        else:
            header.append((t, ln))


def source_files(paths, excluded):
    excluded = [os.path.normpath(e) for e in excluded]
    for root in paths:
        if os.path.isfile(root):
            yield root
            continue
        for folder, dirs, files in os.walk(root):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_FOLDERS and not d.startswith("build")
                             and os.path.normpath(os.path.join(folder, d)) not in excluded)
            for f in sorted(files):
                if f.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(folder, f)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("paths", nargs="*", help="files or folders (default: %s)" % " ".join(DEFAULT_ROOTS))
    parser.add_argument("--top", type=int, default=15, help="how many to list (default 15)")
    parser.add_argument("--over", type=int, help="list every function longer than this; exit 1 if any")
    parser.add_argument("--exclude", action="append", default=[], help="a folder to leave out")
    args = parser.parse_args(argv)
    paths = args.paths or [p for p in DEFAULT_ROOTS if os.path.isdir(p)]
    found = []
    for path in source_files(paths, args.exclude):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name, first, last in functions(text):
            found.append((last - first + 1, path, first, name))
    found.sort(key=lambda x: (-x[0], x[1], x[2]))
    listed = [x for x in found if x[0] > args.over] if args.over is not None else found[:args.top]
    for lines, path, first, name in listed:
        print("%5d  %s:%d  %s" % (lines, path, first, name))
    return 1 if args.over is not None and listed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
