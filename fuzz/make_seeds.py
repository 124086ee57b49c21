#!/usr/bin/env python3
"""Builds the seed corpus of the program fuzzer: every string literal of the
unit tests that could be a program (adjacent literals joined, C escapes
decoded), and every example program. Run from anywhere; writes
fuzz/corpus/program/, one file per distinct seed, named by its hash."""
import glob
import hashlib
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "fuzz", "corpus", "program")

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
JOINED = re.compile(r'(?:"(?:[^"\\\n]|\\.)*"\s*)+')


def decode(body):
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        n = body[i + 1]
        if n == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF)
            i += 2 + len(m.group(0))
            continue
        out += {"n": b"\n", "r": b"\r", "t": b"\t", "0": b"\0"}.get(n, n.encode())
        i += 2
    return bytes(out)


def seeds():
    for path in sorted(glob.glob(os.path.join(ROOT, "tests", "unit", "*.cpp"))):
        text = open(path, encoding="utf-8", errors="replace").read()
        for group in JOINED.finditer(text):
            data = b"".join(decode(m.group(1)) for m in LITERAL.finditer(group.group(0)))
            # Programs are short and hold a statement; skip names and messages.
            if len(data) >= 2 and not data.startswith(b"Error") and b"%" not in data[:1]:
                yield data
    examples = glob.glob(os.path.join(ROOT, "examples", "*.txt"))
    examples += glob.glob(os.path.join(ROOT, "examples", "*", "*.txt"))
    for path in sorted(examples):
        yield open(path, "rb").read()


def main():
    os.makedirs(OUT, exist_ok=True)
    count = 0
    for data in seeds():
        name = hashlib.sha1(data).hexdigest()[:16]
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        count += 1
    print(f"{count} seeds in {OUT}", file=sys.stderr)


if __name__ == "__main__":
    main()
