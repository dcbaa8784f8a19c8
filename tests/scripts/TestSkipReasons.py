#!/usr/bin/env python3
"""Tests of scripts/skip-reasons, which prints the skipped tests of a run with their reasons.

TestSkipReasons.py <path of skip-reasons>

The result files are written into a temporary folder of this test in the shapes ctest
(--output-junit) and GoogleTest (GTEST_OUTPUT=xml:FOLDER/) write them: a passed, a skipped
and a failed case each, and the entries ctest skips or cannot start.
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True

SKIP_REASONS = None  # the script's path, from the command line


def gtest_output(name, body, verdict):
    return """Running main() from TestMain.cpp
Note: Google Test filter = %(name)s
[==========] Running 1 test from 1 test suite.
[----------] Global test environment set-up.
[ RUN      ] %(name)s
%(body)s[  %(verdict)s ] %(name)s (0 ms)
[==========] 1 test from 1 test suite ran. (0 ms total)
""" % {"name": name, "body": body, "verdict": verdict}


# ctest's JUnit file: one entry a GoogleTest case, a program skipped by its exit code, and an
# entry whose program is missing.
CTEST_JUNIT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="6" failures="2" disabled="1" skipped="3">
	<testcase name="Sizes.Parses" classname="Sizes.Parses" time="0.01" status="run">
		<system-out>%(passed)s</system-out>
	</testcase>
	<testcase name="xvfb.Window.Prints" classname="xvfb.Window.Prints" time="0.01" status="notrun">
		<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
		<system-out>%(skipped)s</system-out>
	</testcase>
	<testcase name="Sizes.Rounds" classname="Sizes.Rounds" time="0.01" status="fail">
		<failure message=""/>
		<system-out>%(failed)s</system-out>
	</testcase>
	<testcase name="scripts.Tool" classname="scripts.Tool" time="0.01" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>looking for the tool
the tool is not installed
</system-out>
	</testcase>
	<testcase name="Sizes.Gone" classname="Sizes.Gone" time="0" status="notrun">
		<skipped message="Unable to find executable"/>
		<system-out>Unable to find executable: build/tests/test_gone</system-out>
	</testcase>
	<testcase name="Sizes.Off" classname="Sizes.Off" time="0" status="disabled">
		<skipped message="Disabled"/>
	</testcase>
</testsuite>
""" % {
    "passed": gtest_output("Sizes.Parses", "", "     OK"),
    "skipped": gtest_output("Window.Prints",
                            "printing to a file\ntests/ui/TestPrint.cpp:40: Skipped\n"
                            "pdftotext is not installed &amp;\nthe text cannot be read back\n", "SKIPPED"),
    "failed": gtest_output("Sizes.Rounds", "tests/TestSizes.cpp:9: Failure\nExpected equality\n", "FAILED "),
}

# GoogleTest's file of one program that ran all its cases, and the one a listing of the
# cases writes (no results).
GTEST_RESULTS = """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="4" failures="1" disabled="0" errors="0" time="0" name="AllTests">
  <testsuite name="Trash" tests="2" failures="0" disabled="0" skipped="1" errors="0" time="0">
    <testcase name="Moves" file="tests/TestTrash.cpp" line="5" status="run" result="completed" time="0" classname="Trash" />
    <testcase name="KeepsAcl" file="tests/TestTrash.cpp" line="9" status="run" result="skipped" time="0" classname="Trash">
      <skipped message="tests/support/AclFixture.cpp:13&#x0A;setfacl and getfacl (package acl) are not installed"><![CDATA[tests/support/AclFixture.cpp:13
setfacl and getfacl (package acl) are not installed]]></skipped>
    </testcase>
  </testsuite>
  <testsuite name="Sizes/Units" tests="2" failures="1" disabled="0" skipped="1" errors="0" time="0">
    <testcase name="Reads/1" value_param="2" file="tests/TestSizes.cpp" line="20" status="run" result="skipped" time="0" classname="Sizes/Units">
      <skipped message="tests/TestSizes.cpp:21&#x0A;"><![CDATA[tests/TestSizes.cpp:21
]]></skipped>
    </testcase>
    <testcase name="Reads/2" value_param="3" file="tests/TestSizes.cpp" line="20" status="run" result="completed" time="0" classname="Sizes/Units">
      <failure message="tests/TestSizes.cpp:22&#x0A;Expected equality" type=""><![CDATA[tests/TestSizes.cpp:22
Expected equality]]></failure>
    </testcase>
  </testsuite>
</testsuites>
"""
GTEST_LISTING = """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="1" name="AllTests">
  <testsuite name="Other" tests="1">
    <testcase name="Runs" file="tests/TestOther.cpp" line="4" />
  </testsuite>
</testsuites>
"""
NOTHING_SKIPPED = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="1" failures="0" disabled="0" skipped="0">
	<testcase name="Sizes.Parses" classname="Sizes.Parses" time="0.01" status="run">
		<system-out>%s</system-out>
	</testcase>
</testsuite>
""" % gtest_output("Sizes.Parses", "", "     OK")

CTEST_LINES = [
    "NOT RUN  Sizes.Gone: Unable to find executable: build/tests/test_gone",
    "SKIPPED  scripts.Tool: the tool is not installed",
    "SKIPPED  xvfb.Window.Prints: pdftotext is not installed & / the text cannot be read back",
]
GTEST_LINES = [
    "SKIPPED  Sizes/Units.Reads/1: (no reason given)",
    "SKIPPED  Trash.KeepsAcl: setfacl and getfacl (package acl) are not installed",
]


class SkipReasonsTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.write("ctest.xml", CTEST_JUNIT)
        self.write("clean.xml", NOTHING_SKIPPED)
        self.write("gtest/test_trash.xml", GTEST_RESULTS)
        self.write("gtest/test_other.xml", GTEST_LISTING)
        self.write("gtest/notes.txt", "not a result file")
        os.mkdir(self.path("empty"))
        self.write("broken.xml", CTEST_JUNIT[:200])

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, text):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "w", encoding="utf-8") as stream:
            stream.write(text)

    def run_script(self, arguments):
        """Runs the script with arguments, the names of files and folders in this test's folder."""
        words = [word if word.startswith("--") else self.path(word) for word in arguments]
        return subprocess.run([SKIP_REASONS, *words], capture_output=True, text=True, timeout=120)

    def test_prints_each_skipped_test_with_its_reason_and_the_count(self):
        # (arguments, lines before the count, count)
        cases = [
            (["--ctest", "ctest.xml"], CTEST_LINES, "2 tests skipped, 1 not run"),
            (["--gtest", "gtest"], GTEST_LINES, "2 tests skipped"),
            (["--ctest", "ctest.xml", "--gtest", "gtest"],
             [CTEST_LINES[0], GTEST_LINES[0], GTEST_LINES[1], CTEST_LINES[1], CTEST_LINES[2]],
             "4 tests skipped, 1 not run"),
            (["--ctest", "clean.xml", "--gtest", "empty"], [], "0 tests skipped"),
        ]
        for arguments, lines, count in cases:
            with self.subTest(arguments):
                result = self.run_script(arguments)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.splitlines(), lines + [count])
                self.assertEqual(result.stderr, "")

    def test_a_missing_or_broken_result_file_is_an_error_and_the_others_are_listed(self):
        # (arguments, exit code, words on standard error, standard output)
        cases = [
            (["--ctest", "absent.xml", "--gtest", "gtest"], 1, "absent.xml", GTEST_LINES + ["2 tests skipped"]),
            (["--gtest", "absent", "--ctest", "clean.xml"], 1, "absent", ["0 tests skipped"]),
            (["--ctest", "broken.xml"], 1, "broken.xml", ["0 tests skipped"]),
            ([], 2, "--ctest", []),
        ]
        for arguments, code, words, lines in cases:
            with self.subTest(arguments):
                result = self.run_script(arguments)
                self.assertEqual(result.returncode, code, result.stdout)
                self.assertIn(words, result.stderr)
                self.assertEqual(result.stdout.splitlines(), lines)


if __name__ == "__main__":
    SKIP_REASONS = sys.argv.pop(1)
    unittest.main()
