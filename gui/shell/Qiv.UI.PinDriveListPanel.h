// TQivPinDriveListPanel: the drive list panel with pins. A pinned path keeps its label in the
// row while its entry is unchecked, so that it stays one click away. The list gets a narrow
// first column "Pin" that shows the pin and toggles it on a click, the popup's menu gets
// "Pin to list" and "Unpin from list", and sorting by the pin column lists pinned entries
// first. Removing a pinned path's label unpins it. The owner keeps PinnedPaths; the panel
// stores nothing. Main thread only.
#pragma once

#include "core/shell/Qiv.Shell.Types.ColumnId.h"
#include "gui/shell/Qiv.UI.DriveListPanel.h"

#include <functional>

class TQivPinDriveListPanel : public TQivDriveListPanel
{
  Q_OBJECT

public:
  explicit TQivPinDriveListPanel(QWidget* pParent = nullptr);
  // The list outlives this part of the panel: its hooks into the panel go first.
  ~TQivPinDriveListPanel() override;

  // The pinned paths, sorted, without duplicates (compared exactly).
  const QStringList& PinnedPaths() const { return fPinnedPaths; }
  void SetPinnedPaths(const QStringList& pPaths);
  bool IsPinned(const QString& pPath) const;
  // Pins or unpins the entry of pPath; without one, with pCreateIfNotExist the path is added
  // unchecked first.
  void PinItem(const QString& pPath, bool pDoPin, bool pCreateIfNotExist);
  void PinItems(const QStringList& pPaths, bool pDoPin, bool pCreateIfNotExist);
  void DeletePathFromPanel(const QString& pPath) override;

  // The pin column is the list's first column on screen; hidden, no pins are drawn. Pinned
  // rows show the pin, the row under the pointer shows it greyed (a click there pins).
  bool PinColumnVisible() const;
  void SetPinColumnVisible(bool pValue);
  // Its position in the list's model, and its id.
  int PinColumn() const;
  static TShellColumnId PinColumnId();

  // Asked before a path is pinned (pDoPin true) or unpinned; may turn the decision round.
  std::function<void(const QString& pPath, bool& pDoPin)> OnPinPath;

  QAction* PinAction() const { return fPinAction; }
  QAction* UnpinAction() const { return fUnpinAction; }

  // Pinned before unpinned, then by path with digits compared as numbers.
  int ComparePinned(const QString& pLeft, const QString& pRight) const;
  // The list's row under the pointer; -1 when none.
  int HotRow() const { return fHotRow; }

Q_SIGNALS:
  // The popup's menu adapted its pin entries and is about to show.
  void DriveListContextPopup(QObject* pSender);

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void PinListItem(int pRow, bool pDoPin);
  void PinSelected(bool pDoPin);
  void AdaptMenu();
  void SetupPinColumn();
  void SetHotRow(int pRow);

  QStringList fPinnedPaths;
  QAction* fPinAction;
  QAction* fUnpinAction;
  int fHotRow = -1;
};
