// Dialogs with sample content, shared by the window tests and korvalin_show_window (which
// shows them for scripts/screenshot).
#pragma once

#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.InputQuery.h"

// The task dialog of an existing log file (append, replace or cancel), with notes and the
// verification box: every part of a task dialog at once.
TTaskDialogProperties SampleTaskDialog();
// The message box of a question with three answers (TDialog::Show's window).
TTaskDialogProperties SampleMessageBox();
// The sign-in query of a user name with a password: two prompts, two fields, OK and Cancel.
TInputQueryRequest SampleInputQuery();
