// The folder list shown for scripts/screenshot: a folder of the caller's (a generated tree)
// with the parent-folder row, check boxes through a selection list of its own (one file and
// one folder checked) and one row selected; returned once every row has its values and icon.
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>
#include <memory>

std::unique_ptr<QDialog> SampleShellListWindow(const QString& pFolder);
// Opens over the shown sample window the menu of its selected row, or with pBackground the
// menu of the empty area (the clipboard holding a file, so that Paste is on); the menu.
QWidget* OpenSampleShellListMenu(QDialog* pWindow, bool pBackground);
// Opens the drop menu of a drag with the right button over the first folder row of the
// list in pWindow: every effect allowed, moving the default; the menu, or nil.
QWidget* OpenSampleShellListDropMenu(QDialog* pWindow);
// On a window of SampleShellListWindow: sorted by size, the largest first, the attributes
// shown, the header's menu of columns open over the list. The menu; nil without a list.
QWidget* OpenShellListHeaderMenu(QDialog* pWindow);

// The folder list in thumbnail mode over a folder "pictures" it makes in pFolder (gradients
// of several colours and sizes, a text file and a folder);
// returned once the shown rows have their thumbnails.
std::unique_ptr<QDialog> SampleShellListThumbnailsWindow(const QString& pFolder);
// The same list while files are dragged over it: the first folder row highlighted as the
// drop target.
std::unique_ptr<QDialog> SampleShellListDropWindow(const QString& pFolder);
// The folder list over pFolder with hidden entries shown (a hidden file it makes there
// drawn ghosted) and the colours of compressed (blue) and encrypted (green) rows on: the
// first files are given those kinds, which the temporary folder's file system keeps for none.
std::unique_ptr<QDialog> SampleShellListKindsWindow(const QString& pFolder);
// The folder list over pFolder with a background picture (a drawn emblem) at its bottom
// right, behind the rows.
std::unique_ptr<QDialog> SampleShellListBackgroundWindow(const QString& pFolder);
