// The path controls with sample content, for the screenshots (korvalin_show_window):
// "folder-combo" the folder combo box dropped down over sample drives and added folders,
// "rounded-folder-combo" the same box in its rounded panel, dropped down,
// "path-edit" path edits in file and folder mode, "path-label-menu" path labels of a file
// and a folder with the file's menu open, "thumbnail-image" thumbnail images of a picture
// and of a text file (its icon).
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

// The object name of the combo box whose open list is the picture.
inline constexpr const char* cOpenedFolderComboName = "FolderComboOpened";

std::unique_ptr<QDialog> SampleFolderCombo();
std::unique_ptr<QDialog> SampleRoundedFolderCombo();
std::unique_ptr<QDialog> SamplePathEdits();
// Path labels over a file and a folder made in pFolder.
std::unique_ptr<QDialog> SamplePathLabels(const QString& pFolder);
// Thumbnail images of a picture and of a text file made in pFolder; pReady runs once both
// pictures are there.
std::unique_ptr<QDialog> SampleThumbnailImages(const QString& pFolder, std::function<void(QWidget*)> pReady);
// Opens the menu of the first path label of pWindow inside it; the menu, or nil.
QWidget* OpenSamplePathLabelMenu(QWidget* pWindow);
