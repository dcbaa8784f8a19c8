#!/usr/bin/env python3
"""Tests of scripts/make-tree, the tree generator of the tests and benchmarks.

TestMakeTree.py <path of make-tree>

The generator runs as the tests and benchmarks run it (as a program, through its own
interpreter line), each time into a temporary folder of this test; the trees are read back
with lstat and compared with what the options ask for and with the generator's own listing.
"""

import hashlib
import os
import stat
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True

MAKE_TREE = None  # the script's path, from the command line

HOSTILE_FILES = 13  # names added by --hostile, besides its two links


def run(*arguments):
    return subprocess.run([MAKE_TREE, *arguments], capture_output=True, timeout=600)


def read_tree(root):
    """{relative path (bytes): (kind, size, blocks, link target or content digest)} of everything
    below root; contents of files up to 1 MiB only (the sparse ones reach 4 GiB)."""
    entries = {}
    base = os.fsencode(root)
    for folder, names, files in os.walk(base):
        for name in names + files:
            path = os.path.join(folder, name)
            status = os.lstat(path)
            relative = os.path.relpath(path, base)
            if stat.S_ISLNK(status.st_mode):
                entries[relative] = ("l", 0, 0, os.readlink(path))
            elif stat.S_ISDIR(status.st_mode):
                entries[relative] = ("d", 0, 0, None)
            else:
                digest = None
                if status.st_size <= 1 << 20:
                    with open(path, "rb") as stream:
                        digest = hashlib.sha256(stream.read()).hexdigest()
                entries[relative] = ("f", status.st_size, status.st_blocks, digest)
    return entries


def summary(output):
    """The generator's last line as a dict of ints."""
    return {key: int(value) for key, value in (part.split("=") for part in output.decode().split())}


class MakeTreeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def build(self, name, *options):
        result = run(self.path(name), *options)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return read_tree(self.path(name)), summary(result.stdout)

    def test_the_tree_has_the_shape_its_options_ask_for(self):
        # (options, files, folders, deepest level, dense, hostile)
        cases = [
            (["--files", "400", "--dirs", "60", "--seed", "5"], 400, 60, 8, False, False),
            (["--files", "300", "--dirs", "80", "--depth", "2", "--seed", "9"], 300, 80, 2, False, False),
            (["--files", "200", "--dirs", "20", "--seed", "3", "--dense"], 200, 20, 8, True, False),
            (["--files", "150", "--dirs", "10", "--seed", "7", "--hostile"], 150 + HOSTILE_FILES, 10, 8, False, True),
            (["--files", "0", "--dirs", "1"], 0, 1, 0, False, False),
        ]
        for number, (options, files, folders, deepest, dense, hostile) in enumerate(cases):
            with self.subTest(options=options):
                tree, printed = self.build("tree%d" % number, *options)
                found = [entry for entry in tree.values() if entry[0] == "f"]
                self.assertEqual(len(found), files)
                self.assertEqual(sum(1 for entry in tree.values() if entry[0] == "d") + 1, folders)
                self.assertEqual(printed, {"files": files, "folders": folders,
                                           "apparent_bytes": sum(entry[1] for entry in found)})
                levels = [path.count(b"/") + 1 for path, entry in tree.items() if entry[0] == "d"]
                self.assertLessEqual(max(levels, default=0), deepest)
                generated = [entry for path, entry in tree.items()
                             if entry[0] == "f" and os.path.basename(path).startswith(b"f")]
                allocated = sum(entry[2] * 512 for entry in generated)
                apparent = sum(entry[1] for entry in generated)
                if dense:
                    # Real bytes: every file of 8 KiB or more holds blocks, and they are not all zero.
                    self.assertTrue(all(entry[2] > 0 for entry in generated if entry[1] >= 8192))
                    self.assertGreaterEqual(allocated, apparent // 2)
                elif apparent:
                    self.assertLess(allocated, apparent // 100)  # sparse
                links = {path: entry[3] for path, entry in tree.items() if entry[0] == "l"}
                if hostile:
                    self.assertEqual(links, {b"link-to-dir": b"d00000", b"dangling-link": b"missing-target"})
                    for name in [b"new\nline.txt", b"back\\slash.txt", b"Case.txt", b"case.txt",
                                 b"-dash-first.txt", b"bad-\xff\xfe.bin", "unicodé-ñ-文件.txt".encode()]:
                        self.assertIn(name, tree)
                else:
                    self.assertEqual(links, {})

    def test_a_seed_gives_the_same_tree_every_time_and_another_seed_another(self):
        options = ["--files", "300", "--dirs", "40", "--dense", "--hostile"]
        first, _ = self.build("first", *options, "--seed", "4")
        again, _ = self.build("again", *options, "--seed", "4")
        other, _ = self.build("other", *options, "--seed", "5")
        self.assertEqual(first, again)
        self.assertNotEqual({path: entry[1:] for path, entry in first.items()},
                            {path: entry[1:] for path, entry in other.items()})

    def test_the_listing_describes_the_tree_the_same_options_build(self):
        options = ["--files", "500", "--dirs", "70", "--depth", "4", "--seed", "12"]
        tree, _ = self.build("tree", *options)
        listing = run("--list", *options)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        folders = [b""]  # folder paths by index, as the listing numbers them
        listed = []
        for line in listing.stdout.decode().splitlines():
            fields = line.split()
            if fields[0] == "D":
                folders.append(os.path.join(folders[int(fields[1])], b"d%05d" % (len(folders) - 1)))
            else:
                listed.append((folders[int(fields[1])], "" if fields[2] == "-" else fields[2], int(fields[3])))
        self.assertEqual(sorted(folders[1:]), sorted(path for path, entry in tree.items() if entry[0] == "d"))
        on_disk = []
        for path, entry in tree.items():
            if entry[0] == "f":
                name = os.path.basename(path).decode()
                on_disk.append((os.path.dirname(path), name.partition(".")[2], entry[1]))
        self.assertEqual(sorted(listed), sorted(on_disk))

    def test_bad_input_is_refused_and_changes_nothing(self):
        def non_empty(root):
            os.mkdir(root)
            with open(os.path.join(root, "f0000000.txt"), "w") as stream:
                stream.write("keep")

        def link_to_empty(root):
            os.mkdir(root + ".target")
            os.symlink(os.path.basename(root) + ".target", root)

        def a_file(root):
            with open(root, "w") as stream:
                stream.write("keep")

        # (what, set-up of DEST or None, options before DEST (None: no DEST), message)
        cases = [
            ("a folder that is not empty", non_empty, [], "is not empty"),
            ("a link to an empty folder", link_to_empty, [], "is a symbolic link"),
            ("a file", a_file, [], "is no folder"),
            ("a negative file count", None, ["--files", "-1"], "negative"),
            ("no folder at all", None, ["--dirs", "0"], "at least 1"),
            ("no depth", None, ["--depth", "0"], "at least 1"),
            ("a count that is no number", None, ["--files", "many"], "invalid count value"),
            ("a listing with a folder", None, ["--list"], "--list takes no DEST"),
            ("no folder named", None, None, "DEST is missing"),
        ]
        for number, (what, prepare, options, message) in enumerate(cases):
            with self.subTest(what):
                root = self.path("dest%d" % number)
                if prepare:
                    prepare(root)
                before = read_tree(self.folder.name)
                result = run(*(options or []), *([root] if options is not None else []))
                self.assertEqual(result.returncode, 2, result.stdout)
                self.assertIn(message, result.stderr.decode())
                self.assertEqual(read_tree(self.folder.name), before)

    def test_the_folder_may_be_missing_with_its_parents_or_empty(self):
        os.mkdir(self.path("empty"))
        for name in ["a/b/tree", "empty"]:
            with self.subTest(name):
                tree, printed = self.build(name, "--files", "10", "--dirs", "3")
                self.assertEqual(printed["files"], 10)
                self.assertEqual(len(tree), 12)


if __name__ == "__main__":
    MAKE_TREE = sys.argv.pop(1)
    unittest.main()
