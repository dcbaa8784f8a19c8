#!/usr/bin/env python3
"""Tests of scripts/run: it sets up what the program needs, builds the program only, says
so, and runs it; and of scripts/setup: what it installs with and without --program, and
that it prints nothing on standard output.

TestRun.py <scripts folder>

scripts/run and scripts/build are copied into a fake checkout in a temporary folder, with a
scripts/setup that installs nothing, writes down its arguments and prints a line, and a
cmake first on PATH that writes down how it was called; its build step makes
build/app/korvalin, a program that prints its arguments. The real scripts/setup runs in a
fake checkout of its own, with stand-ins for dpkg-query (every package installed), node
and npm (which writes down how it was called, makes node_modules and prints a line) first on PATH.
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
        self.setup_calls = os.path.join(folder.name, "setup-calls")
        self.write(os.path.join(self.root, "scripts", "setup"),
                   '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\necho "setup: checked"\n' % self.setup_calls)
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
        # The setup of the program alone, its lines on standard error.
        self.assertIn("setup: checked", result.stderr)
        with open(self.setup_calls, encoding="utf-8") as stream:
            self.assertEqual(stream.read().splitlines(), ["--program"])
        with open(self.calls, encoding="utf-8") as stream:
            calls = stream.read().splitlines()
        build = os.path.join(self.root, "build")
        self.assertEqual(len(calls), 2, calls)
        self.assertEqual(calls[0], "-S %s -B %s -G Ninja" % (self.root, build))
        words = calls[1].split()
        self.assertEqual(words[:2], ["--build", build])
        self.assertEqual(words[-2:], ["--target", "korvalin"])
        self.assertEqual(words.count("--target"), 1)


FAKE_NPM = r"""#!/bin/sh
printf '%s\n' "$*" >>"$NPM_CALLS"
mkdir -p node_modules
echo "added 416 packages"
"""


class SetupScriptTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.root = os.path.join(folder.name, "checkout")
        os.makedirs(os.path.join(self.root, "scripts"))
        shutil.copy2(os.path.join(SCRIPTS, "setup"), os.path.join(self.root, "scripts", "setup"))
        self.peers = os.path.join(self.root, "tests", "peers")
        os.makedirs(self.peers)
        with open(os.path.join(self.peers, "package-lock.json"), "w", encoding="utf-8") as stream:
            stream.write('{"lockfileVersion": 3}\n')
        tools = os.path.join(folder.name, "tools")
        os.mkdir(tools)
        RunScriptTest.write(os.path.join(tools, "dpkg-query"), "#!/bin/sh\nprintf 'install ok installed'\n")
        RunScriptTest.write(os.path.join(tools, "node"), "#!/bin/sh\nexit 0\n")
        RunScriptTest.write(os.path.join(tools, "npm"), FAKE_NPM)
        self.npm_calls = os.path.join(folder.name, "npm-calls")
        self.environment = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"], NPM_CALLS=self.npm_calls)

    def setup(self, *arguments):
        return subprocess.run([os.path.join(self.root, "scripts", "setup"), *arguments],
                              capture_output=True, text=True, env=self.environment, timeout=120)

    def npm_calls_made(self):
        if not os.path.exists(self.npm_calls):
            return []
        with open(self.npm_calls, encoding="utf-8") as stream:
            return stream.read().splitlines()

    def test_the_program_alone_installs_no_npm_test_peers(self):
        result = self.setup("--program")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(self.npm_calls_made(), [])
        self.assertFalse(os.path.exists(os.path.join(self.peers, "node_modules")))

    def test_the_tests_get_the_npm_test_peers_once_and_its_lines_go_to_standard_error(self):
        result = self.setup()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertIn("installing the npm test peers", result.stderr)
        self.assertIn("added 416 packages", result.stderr)
        calls = self.npm_calls_made()
        self.assertEqual(len(calls), 1, calls)
        self.assertEqual(calls[0].split()[0], "ci")
        # Installed from this lock file: a second run only checks.
        again = self.setup()
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual((again.stdout, again.stderr), ("", ""))
        self.assertEqual(len(self.npm_calls_made()), 1)

    def test_an_unknown_option_is_refused(self):
        result = self.setup("--programme")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, "")
        self.assertIn("--programme", result.stderr)
        self.assertEqual(self.npm_calls_made(), [])


if __name__ == "__main__":
    SCRIPTS = sys.argv.pop(1)
    unittest.main()
