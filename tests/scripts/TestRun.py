#!/usr/bin/env python3
"""Tests of scripts/run: it builds the program only, says so, and runs it.

TestRun.py <scripts folder>

scripts/run and scripts/build are copied into a fake checkout in a temporary folder, with a
scripts/setup that installs nothing and a cmake first on PATH that writes down how it was
called; its build step makes build/app/korvalin, a program that prints its arguments.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True

SCRIPTS = None  # the real scripts folder, from the command line

FAKE_CMAKE = r"""#!/bin/sh
printf '%s\n' "$*" >>"$CMAKE_CALLS"
if [ "$1" = "--build" ]; then
  echo "[1/1] Linking CXX executable app/korvalin"
  mkdir -p "$2/app"
  printf '#!/bin/sh\nfor a in "$@"; do echo "korvalin: $a"; done\nexit 7\n' >"$2/app/korvalin"
  chmod +x "$2/app/korvalin"
fi
"""


class RunScriptTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.root = os.path.join(folder.name, "checkout")
        os.makedirs(os.path.join(self.root, "scripts"))
        for name in ["run", "build"]:
            shutil.copy2(os.path.join(SCRIPTS, name), os.path.join(self.root, "scripts", name))
        self.write(os.path.join(self.root, "scripts", "setup"), "#!/bin/sh\nexit 0\n")
        tools = os.path.join(folder.name, "tools")
        os.mkdir(tools)
        self.write(os.path.join(tools, "cmake"), FAKE_CMAKE)
        self.calls = os.path.join(folder.name, "cmake-calls")
        self.environment = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"], CMAKE_CALLS=self.calls)

    @staticmethod
    def write(path, text):
        with open(path, "w", encoding="utf-8") as stream:
            stream.write(text)
        os.chmod(path, 0o755)

    def test_builds_the_program_only_says_so_and_runs_it_with_its_arguments(self):
        result = subprocess.run([os.path.join(self.root, "scripts", "run"), "/NOGUI", "two words", "/x"],
                                capture_output=True, text=True, env=self.environment, timeout=120)
        # The program's output and exit code, and nothing of the build on standard output.
        self.assertEqual(result.returncode, 7, result.stderr)
        self.assertEqual(result.stdout, "korvalin: /NOGUI\nkorvalin: two words\nkorvalin: /x\n")
        self.assertIn("building korvalin", result.stderr)
        self.assertIn("[1/1] Linking CXX executable app/korvalin", result.stderr)
        with open(self.calls, encoding="utf-8") as stream:
            calls = stream.read().splitlines()
        build = os.path.join(self.root, "build")
        self.assertEqual(len(calls), 2, calls)
        self.assertEqual(calls[0], "-S %s -B %s -G Ninja" % (self.root, build))
        words = calls[1].split()
        self.assertEqual(words[:2], ["--build", build])
        self.assertEqual(words[-2:], ["--target", "korvalin"])
        self.assertEqual(words.count("--target"), 1)


if __name__ == "__main__":
    SCRIPTS = sys.argv.pop(1)
    unittest.main()
