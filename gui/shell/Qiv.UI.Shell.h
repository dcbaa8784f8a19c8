// Folders named on the clipboard added to a drive list: the local files of a copied file
// list, or the lines of a copied text (tab-separated fields each a path). The clipboard is
// read through the file-operation layer's bounded reader (file: URIs of this computer only).
//
// Main thread (shows modal dialogs).
#pragma once

#include <QString>
#include <functional>

class TQivDriveList;

// Adds each named folder that exists and is not listed yet (taking it off the exclude list
// first), checked when pChecked, and calls pOnPathAdded for it; then tells how many rows
// the list gained. A clipboard without any path shows "Clipboard does not contain any
// valid paths."; one that the reader refuses shows its error.
void ImportPathsFromClipboard(TQivDriveList* pList, bool pChecked,
                              const std::function<void(const QString&)>& pOnPathAdded = {});
