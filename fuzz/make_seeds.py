#!/usr/bin/env python3
"""Writes the hand-made seeds that this script owns: those of the SDL
backend's target (programs that draw, load, play and read input the way the
backend sees it, some with options behind them; the target replays the
program seeds as well) and those of the start-up's (paths in the input form
of startup_fuzzer.cpp), into fuzz/corpus/sdl/ and fuzz/corpus/startup/, one
file per seed, named by the first 16 hex digits of its SHA-1. It touches no
other corpus: those are kept as files in the repository (fuzz/README.md
says what each holds). Run from anywhere. A seed taken out of a list here
stays on disk until its file is removed by hand."""
import hashlib
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")

# Options behind a program (fuzz_support.h): a zero byte, then the run's
# length, the keys (two bytes, with the mouse buttons), the mouse position,
# the screen-size mask.
LONG_RUN = b"\0\xff"
ALL_KEYS = b"\0\x01\xff\x3f\x80\x80"
THREE_SCREENS = b"\0\x01\x01\x01\x01\x01\x07"

SDL_SEEDS = [
    # Images with and without alpha, the palette one, the corrupt one, under
    # blending, at a scale, after a screen change.
    b"x=10 y=20 G0; G1; G2; G3; GA50; G0,100,100; GA-1; G1,5,5; GA100; GM2; G2,1,1; GF;",
    b"GS320,200; G0; GC; GB; GF; GS1024,768; G1,0,0; GF; GS640,480; GT0,0,\"x\"; GF;"
    + THREE_SCREENS,
    # Boxes and pixels at the screen's edges and beyond.
    b"x=-5 y=-5 x1=700 y1=500 r=255 GB; x=639 y=479 GP; x=640 GP; x=2147483647 x1=2147483647 GB; GF;",
    # Texts: two-byte characters, a drawn line break, an empty text, a long one.
    b'GT10,10,"\x82\xa0\x82\xa2\\nline"; GT0,0,""; GT5,5,"'
    + b"\x88\x9f" * 400 + b'"; GT1,1,12345; GF;',
    # Sounds: the WAV, the Ogg, the corrupt one, loops, stops; music likewise.
    b"S0; S1; S2; SL0; SL1; SS0; SS1; SM0; SM1; SM2; SM-1; SM5; S0; S0; S0; S0;",
    # Frames with a wait, keys and the mouse read while held.
    b"GW16; c=0 [ c+1 u=KUP; s=KSh; m=KMX; n=KMY; l=KML; GC; G0,m,n; GF; c<30 ]" + ALL_KEYS,
    # Drawing without a flip for a long run.
    b"[ GB; G0; GT0,0,\"t\"; ]" + LONG_RUN,
    # Table lines and the string buffer drawn.
    b"TL0; TG0,0,0; TG2,0,20; TB2; TBS0; TBI7; TBG5,5; GF;",
    # A string buffer grown past 4,000 bytes, a line wider than any texture,
    # drawn from its start, its middle, its end and off the screen.
    b"TL2; TB0; i=0 [ TBS0; TBI-2147483647; i+1 c=i c<400 c] "
    b"TBG0,5; TBG-20000,25; TBG-32000,45; TBG600,65; TBG-99999,85; GF;",
]

STARTUP_SEEDS = [
    b"\x04p.txt",  # a program in the working folder
    b"\x0c\x01/\x08\x00m/qorvel",  # one folder down; debug.ini in the system's folder
    b"\x05\x05/\x08",  # a Shift-JIS folder name whose last byte is 0x5C
    b"\x44",  # the default program
    b"\x26\x01/b/c/p.txt\x00m\\qorvel",  # absolute; a backslash in the module path
    b"\x06\x02/\x02/\x02/\x08\x00\x07/\x04/q",  # up to the tree's top; system in dt/
    b'\x04"p.txt"',  # quotes are part of the name
    b"\x00missing.txt",  # no program file
    b"\x84\x06/\x81/\x08\x00\x07/\x95\\q",  # UTF-8, and a lead byte before separators
    b"\x07\x09/\x08",  # a long folder name
    b"\x1c\x01\\\x08",  # a backslash between folder and name
]

def write(target, datas):
    out = os.path.join(CORPUS, target)
    os.makedirs(out, exist_ok=True)
    count = 0
    for data in datas:
        name = hashlib.sha1(data).hexdigest()[:16]
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        count += 1
    print(f"{count} seeds in {out}", file=sys.stderr)


def main():
    write("sdl", SDL_SEEDS)
    write("startup", STARTUP_SEEDS)


if __name__ == "__main__":
    main()
