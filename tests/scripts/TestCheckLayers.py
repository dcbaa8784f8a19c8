#!/usr/bin/env python3
"""Tests of scripts/check-layers on small fake trees, one case per row of CASES.

TestCheckLayers.py <path of check-layers>

Each case writes its files into a temporary folder (removed afterwards), runs the check on
it and compares the exit code and the exact offence lines.
"""

import contextlib
import importlib.machinery
import importlib.util
import io
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True

CHECK = None  # the script, loaded as a module from the path given on the command line

LOW_HIGH = "# bottom first\nlow\nhigh   # the top\n"
CLEAN = {
    "low/a.h": '#pragma once\n#include "low/b.h"\n#include <QString>\n',
    "low/b.h": "#pragma once\n",
    "high/c.cpp": '#include "high/c.h"\n#include "low/a.h"\n#include "Local.h"\n',
    "high/c.h": "#pragma once\n",
    "low/CMakeLists.txt": "korvalin_library(korvalin_low\n  SOURCES a.h b.h # (both)\n  LIBS Qt6::Core)\n",
    "high/CMakeLists.txt": "korvalin_library(korvalin_high\n  SOURCES c.h c.cpp\n"
                           "  LIBS korvalin_low $<TARGET_NAME_IF_EXISTS:korvalin_low> Qt6::Core)\n",
}


def tree(**changes):
    """CLEAN with files added (text) or removed (None)."""
    files = dict(CLEAN)
    for path, text in changes.items():
        path = path.replace("__", "/").replace("_dot_", ".")
        if text is None:
            files.pop(path, None)
        else:
            files[path] = text
    return files


# (name, layers file, files, exit code, offence lines)
CASES = [
    ("clean tree", LOW_HIGH, tree(), 0, []),
    ("exempt folders may include every layer", LOW_HIGH,
     tree(tests__t_dot_cpp='#include "high/c.h"\n', app__main_dot_cpp='#include "high/c.h"\n',
          bench__b_dot_cpp='#include "high/c.h"\n'), 0, []),
    ("a listed folder that does not exist yet", "low\nplanned\nhigh\n", tree(), 0, []),
    ("climbing include", LOW_HIGH,
     tree(low__b_dot_h='#pragma once\n\n  #  include "high/c.h"\n', high__c_dot_cpp='#include "high/c.h"\n'), 1,
     ['low/b.h:3: #include "high/c.h" climbs from low to high']),
    ("climbing include in an .inc file", LOW_HIGH,
     tree(low__t_dot_inc='#include "high/c.h"\n', high__c_dot_cpp='#include "high/c.h"\n'), 1,
     ['low/t.inc:1: #include "high/c.h" climbs from low to high']),
    ("cycle between two folders", LOW_HIGH,
     tree(low__b_dot_h='#include "high/c.h"\n'), 1,
     ['low/b.h:1: #include "high/c.h" climbs from low to high',
      "cycle: low -> high (low/b.h:1) -> low (high/c.cpp:2)"]),
    ("cycle over three folders", "low\nmid\nhigh\n",
     tree(mid__m_dot_h='#include "low/a.h"\n', high__c_dot_h='#include "mid/m.h"\n',
          low__b_dot_h='#include "high/c.h"\n', high__c_dot_cpp='#include "high/c.h"\n'), 1,
     ['low/b.h:1: #include "high/c.h" climbs from low to high',
      "cycle: low -> high (low/b.h:1) -> mid (high/c.h:1) -> low (mid/m.h:1)"]),
    ("unlisted source folder", LOW_HIGH,
     tree(extra__x_dot_cpp='#include "low/a.h"\n', extra__y_dot_h="#pragma once\n"), 1,
     ["extra: source folder not listed in the layers file"]),
    ("include of a folder that is not listed", LOW_HIGH,
     tree(low__b_dot_h='#include "tests/support/TestSupport.h"\n', tests__support__TestSupport_dot_h=""), 1,
     ['low/b.h:1: #include "tests/support/TestSupport.h" reaches a folder that is not listed']),
    ("library links a library above it", LOW_HIGH,
     tree(low__CMakeLists_dot_txt="# low\nkorvalin_library(korvalin_low\n  SOURCES a.h b.h\n"
                                  "  LIBS $<TARGET_NAME_IF_EXISTS:korvalin_high> Qt6::Core)\n"), 1,
     ["low/CMakeLists.txt:2: korvalin_low links korvalin_high, which climbs from low to high"]),
    ("a listed core covers every core subfolder", "core\nlow\nhigh\n",
     tree(core__base__x_dot_h="#pragma once\n", core__files__y_dot_h='#include "core/base/x.h"\n',
          low__b_dot_h='#include "core/files/y.h"\n'), 0, []),
    ("core subfolders listed one by one", "core/base\ncore/files\nlow\nhigh\n",
     tree(core__base__x_dot_h='#include "core/files/y.h"\n', core__files__y_dot_h="#pragma once\n",
          core__threading__t_dot_h='#include "core/base/x.h"\n',
          core__CMakeLists_dot_txt="korvalin_library(korvalin_core_base SOURCES base/x.h\n"
                                   "  LIBS korvalin_core_files)\n"), 1,
     ['core/base/x.h:1: #include "core/files/y.h" climbs from core/base to core/files',
      "core/CMakeLists.txt:1: korvalin_core_base links korvalin_core_files, which climbs from core/base to core/files",
      "core/threading: source folder not listed in the layers file"]),
    ("the form's header is for the form alone in its folder and below", LOW_HIGH,
     tree(high__Korvalin_dot_UI_dot_Main_dot_Form_dot_h='#pragma once\n#include "high/c.h"\n',
          high__Korvalin_dot_UI_dot_Main_dot_Form_dot_cpp='#include "high/Korvalin.UI.Main.Form.h"\n',
          high__Korvalin_dot_UI_dot_Main_dot_ListActions_dot_cpp='#include "high/c.h"\n'
                                                             '#include "high/Korvalin.UI.Main.Form.h"\n',
          high__sub__x_dot_cpp='#include "high/Korvalin.UI.Main.Form.h"\n',
          tests__high__t_dot_cpp='#include "high/Korvalin.UI.Main.Form.h"\n',
          app__main_dot_cpp='#include "high/Korvalin.UI.Main.Form.h"\n'), 1,
     ['high/Korvalin.UI.Main.ListActions.cpp:2: #include "high/Korvalin.UI.Main.Form.h" '
      "is only for Korvalin.UI.Main.Form.cpp",
      'high/sub/x.cpp:1: #include "high/Korvalin.UI.Main.Form.h" is only for Korvalin.UI.Main.Form.cpp']),
    ("folder listed twice", "low\nhigh\nlow\n", tree(), 1, ["{layers}:3: low is listed twice"]),
    ("libraries outside the widgets folders that link no widgets", LOW_HIGH + "widgets: gui\n", tree(), 0, []),
    ("a library of a widgets folder links Qt Widgets", LOW_HIGH + "widgets: high\n",
     tree(high__CMakeLists_dot_txt="korvalin_library(korvalin_high\n  SOURCES c.h c.cpp\n"
                                   "  LIBS korvalin_low Qt6::Widgets)\n"), 0, []),
    ("a library outside the widgets folders linking Qt Widgets, and one through it", LOW_HIGH + "widgets: gui\n",
     tree(low__CMakeLists_dot_txt="korvalin_library(korvalin_low\n  SOURCES a.h b.h\n  LIBS Qt6::Core)\n"
                                  "target_link_libraries(korvalin_low PRIVATE Qt6::Widgets) # the views\n"), 1,
     ["low/CMakeLists.txt:1: korvalin_low is outside gui/ but links Qt Widgets (korvalin_low -> Qt6::Widgets)",
      "high/CMakeLists.txt:1: korvalin_high is outside gui/ but links Qt Widgets "
      "(korvalin_high -> korvalin_low -> Qt6::Widgets)"]),
    ("Qt Print Support in a printing folder, and a library above linking it", LOW_HIGH + "widgets: gui\nprinting: low\n",
     tree(low__CMakeLists_dot_txt="korvalin_library(korvalin_low\n  SOURCES a.h b.h\n"
                                  "  LIBS Qt6::Core Qt6::PrintSupport)\n"), 0, []),
    ("Qt Print Support outside the printing folders", LOW_HIGH + "widgets: gui\nprinting: high\n",
     tree(low__CMakeLists_dot_txt="korvalin_library(korvalin_low\n  SOURCES a.h b.h\n"
                                  "  LIBS Qt6::Core Qt6::PrintSupport)\n"), 1,
     ["low/CMakeLists.txt:1: korvalin_low is outside gui/ but links Qt Widgets (korvalin_low -> Qt6::PrintSupport)",
      "high/CMakeLists.txt:1: korvalin_high is outside gui/ but links Qt Widgets "
      "(korvalin_high -> korvalin_low -> Qt6::PrintSupport)"]),
    ("folders under one parent listed as one run, sub-folders too", "low\ngui/a\ngui/a/x\ngui/b\nhigh\n", tree(), 0, []),
    ("a folder listed apart from the others under its parent", "low\ngui/a\nhigh\ngui/b\n", tree(), 1,
     ["{layers}:4: gui/b is listed apart from gui/a (high between them): the folders under gui/ are one run of layers"]),
    ("a sub-folder listed apart from its parent", "low\ngui/a\ngui/b\ngui/a/x\nhigh\n", tree(), 1,
     ["{layers}:4: gui/a/x is listed apart from gui/a (gui/b between them): the folders under gui/a/ "
      "are one run of layers"]),
]


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for name, layers, files, code, lines in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory(prefix="check-layers-") as root:
                for path, text in files.items():
                    os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(root, path), "w", encoding="utf-8") as stream:
                        stream.write(text)
                layers_file = os.path.join(root, "layers.txt")
                with open(layers_file, "w", encoding="utf-8") as stream:
                    stream.write(layers)
                output, errors = io.StringIO(), io.StringIO()
                with contextlib.redirect_stdout(output), contextlib.redirect_stderr(errors):
                    result = CHECK.main(["--root", root, "--layers", layers_file])
                self.assertEqual(result, code, output.getvalue() + errors.getvalue())
                expected = sorted(line.format(layers=layers_file) for line in lines)
                self.assertEqual(sorted(output.getvalue().splitlines()), expected)


def load(path):
    loader = importlib.machinery.SourceFileLoader("check_layers", path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


if __name__ == "__main__":
    CHECK = load(sys.argv.pop(1))
    unittest.main()
