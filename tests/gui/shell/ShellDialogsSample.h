// The shell dialogs with sample content, for the screenshots (korvalin_show_window):
// "browse-for-folder" the folder browser over a sample home made in the temporary folder,
// a folder chosen; "connect-to-server" the connection window filled in for a Windows share;
// "connect-to-server-command" the same without GVfs, showing the command; "shell-columns"
// the column chooser over the columns of a sample folder, two of them chosen.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

std::unique_ptr<QDialog> SampleBrowseForFolder(const QString& pFolder);
std::unique_ptr<QDialog> SampleConnectToServer(bool pWithGio);
std::unique_ptr<QDialog> SampleShellColumnSelection(const QString& pFolder);
