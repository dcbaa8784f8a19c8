// The main window's scan dialogs with sample content, for korvalin_show_window (and so for
// scripts/screenshot).
#pragma once

#include "core/logging/Qiv.Dialogs.h"

// The question after an access-denied error in a sample folder, its box unticked.
TTaskDialogProperties SampleRestartQuestion();
// The long-scan hint with every option offered (users statistics, hard links, one thread).
TTaskDialogProperties SampleLongScanHint();
