#!/usr/bin/env python3
"""Print the shape of the tree that make-tree builds, without touching the disk.

    MakeTreeListing.py [--files N] [--dirs N] [--depth N] [--seed N]

Makes the same random choices as ../shared/tools/make-tree (without --dense and
--hostile), so the listing describes exactly the tree make-tree would create:
    D <parent index>                  one line per folder after the root (index 1, 2, ...)
    F <parent index> <ext> <size>     one line per file ("-" for no extension)
The root folder has index 0.
"""
import argparse, random

EXTS = [("txt", 12), ("jpg", 10), ("png", 6), ("log", 6), ("c", 5), ("h", 5), ("py", 4),
        ("so", 3), ("mp4", 2), ("zip", 2), ("pdf", 3), ("xml", 3), ("json", 3), ("", 4),
        ("tar.gz", 1), ("iso", 1), ("docx", 2), ("csv", 2), ("html", 2), ("md", 2)]

def size_for(rng):
    r = rng.random()
    if r < 0.55: return rng.randint(0, 4096)
    if r < 0.85: return rng.randint(4096, 1 << 20)
    if r < 0.98: return rng.randint(1 << 20, 64 << 20)
    return rng.randint(64 << 20, 4 << 30)

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--files", type=int, default=100000)
    ap.add_argument("--dirs", type=int, default=10000)
    ap.add_argument("--depth", type=int, default=8)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    dirs = [(0, 0)]
    out = []
    for i in range(a.dirs - 1):
        parent, d = rng.choice(dirs[-200:] if rng.random() < 0.7 else dirs)
        if d >= a.depth: parent, d = 0, 0
        dirs.append((len(dirs), d + 1))
        out.append("D %d" % parent)
    weights = [w for _, w in EXTS]
    for i in range(a.files):
        parent, _ = rng.choice(dirs)
        ext = rng.choices(EXTS, weights)[0][0]
        out.append("F %d %s %d" % (parent, ext or "-", size_for(rng)))
    print("\n".join(out))

if __name__ == "__main__":
    main()
