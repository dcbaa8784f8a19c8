// The folder content preview with sample content for korvalin_show_window: a sample folder
// written into a temporary folder and scanned, listed in the open popup. Kept apart from
// the other samples: its list tree and the virtual tree control must not meet in one
// translation unit (both name their check marks TCheckState).
#pragma once

#include <QApplication>
#include <QWidget>
#include <functional>

// A sample folder written into pFolder: sub-folders and files of a few sizes (the status
// windows' samples scan it too).
void WriteSampleFolder(const QString& pFolder);

// Opens the preview and runs the application; pReportWhenPainted(painted, reported) is
// called once with the list's viewport and the popup, whose id is reported once painted.
int ShowFolderContentPreview(QApplication& pApplication,
                             const std::function<void(QWidget*, QWidget*)>& pReportWhenPainted);
