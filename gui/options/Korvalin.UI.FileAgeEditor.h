// The file-age interval editor on Qt Widgets: a scroll area with one row per interval border
// of the editor core (windows/options/Korvalin.UI.FileAgeEditor.Core.h), each with a count
// (1 to 99999), a unit ("days", "weeks", "months", "years") and the buttons "+" (a second
// row with the same value) and "-" (not for the only row). The rows only show the core: a
// change goes to the core at once, and the rows are made again when rows come or go.
//
// Every control is named for assistive technology after its row ("Interval 2: count"), and
// the tab order runs row by row, left to right.
//
// Main thread only. The core is borrowed: SetEditor hands in the core of a new showing.
#pragma once

#include "windows/options/Korvalin.UI.FileAgeEditor.Core.h"

#include <QScrollArea>

class QVBoxLayout;
class QWidget;

class TFileAgesEditor : public QScrollArea
{
  Q_OBJECT

public:
  explicit TFileAgesEditor(QWidget* pParent = nullptr);

  // Shows pEditor's rows (nil: none).
  void SetEditor(TFileAgesEditorCore* pEditor);
  TFileAgesEditorCore* Editor() const { return fEditor; }
  // The row widgets, top to bottom.
  QList<QWidget*> RowWidgets() const { return fRows; }
  // Focuses the count of a row.
  void FocusRow(int pRow);

private:
  void Rebuild();
  QWidget* MakeRow(int pRow);

  TFileAgesEditorCore* fEditor = nullptr;
  QWidget* fContent = nullptr;
  QVBoxLayout* fLayout = nullptr;
  QList<QWidget*> fRows;
};
