// The main window's command that makes a portable installation: the user picks a folder
// (a removable drive or any folder) in the folder browser, the settings copy the program
// and its settings there (TQIVDiskSpaceGlobalOptions::CreatePortableInstance), and the
// outcome is shown: on success a dialog that can open the folder in the file manager, on
// failure the reason. The command is always available.
//
// Threads: main thread.
#pragma once

#include <QString>

class IMainWindowContext;
class TQIVDiskSpaceGlobalOptions;

// Adds "PortableAction" to pForm (while it makes its actions).
void CreatePortableAction(IMainWindowContext& pForm);

namespace PortableAction {

// The button ids of the success dialog.
inline constexpr int cContinue = 101;
inline constexpr int cOpen = 102;

// The copy into pFolder by pSettings and its outcome shown (the step after the folder
// browser). True when the copy was made.
bool CreateAt(TQIVDiskSpaceGlobalOptions& pSettings, const QString& pFolder);

} // namespace PortableAction
