// The pattern list control (TQivPatternManager): a list of pattern strings with check boxes
// on the left and, on the right, an edit field with an Add and a Remove button. A context
// menu edits, checks, imports and exports the list; F2 renames in place, Ctrl+A selects
// all, Delete removes. What is stored, refused and written is the model's
// (windows/options/Qiv.UI.PatternManager.Core.h); this control shows it and hands the
// user's commands to it. Main thread.
#pragma once

#include "windows/options/Qiv.UI.PatternManager.Core.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListView;
class QMenu;
class TButtonEx;

class TQivPatternManager : public QWidget
{
  Q_OBJECT

public:
  explicit TQivPatternManager(QWidget* pParent = nullptr);

  TQivPatternListModel* Model() const { return fModel; }
  QListView* ListBox() const { return fListBox; }
  QLineEdit* Edit() const { return fEdit; }
  TButtonEx* AddButton() const { return fAddButton; }
  TButtonEx* RemoveButton() const { return fRemoveButton; }

  int RightPaneWidth() const { return fRightPaneWidth; }
  void SetRightPaneWidth(int pValue);
  bool ShowCheckBoxes() const { return fModel->ShowCheckBoxes(); }
  void SetShowCheckBoxes(bool pValue);
  bool AllowEdit() const { return fModel->AllowEdit(); }
  void SetAllowEdit(bool pValue);
  void SetSorted(bool pValue) { fModel->SetSorted(pValue); }

  // The model's list operations.
  void Clear() { fModel->Clear(); }
  int AddString(const QString& pString, bool pAutoCheck, int pImageIndex = 0);
  void Assign(const QStringList& pStrings, bool pCheckForDuplicates) { fModel->Assign(pStrings, pCheckForDuplicates); }
  QStringList GetStrings(bool pCheckedOnly, bool pAddUncheckedPrefix) const
  {
    return fModel->GetStrings(pCheckedOnly, pAddUncheckedPrefix);
  }
  int Count() const { return fModel->Count(); }
  bool Selected(int pRow) const;
  void SetSelected(int pRow, bool pValue);
  QList<int> SelectedRows() const;
  // The caption of the current item, empty when none.
  QString SelectedText() const;
  void CheckSelected(bool pCheckState) { fModel->CheckRows(SelectedRows(), pCheckState); }
  void CheckAll(bool pCheckState) { fModel->CheckAll(pCheckState); }
  // Sets the Add button's caption and widens the right pane by the caption's growth.
  void SetAddButtonCaption(const QString& pCaption);

  // The delete command: the selected rows go, the item index stays or moves to the last.
  void RemoveSelected();
  // The file dialogs and the model's pattern files; errors are shown, not raised.
  void ExportPatterns();
  void ImportPatterns();
  void ExportPatternsTo(const QString& pPath, bool pCheckedOnly);
  void ImportPatternsFrom(const QString& pPath);
  // The context menu, built on first use and dropped when the check boxes change.
  QMenu* ListPopupMenu();

  // The patterns in a dialog of their own with the message text. False on Cancel, pPatterns
  // unchanged; otherwise the checked patterns only (pReturnUncheckedPatternsOnly) or all,
  // unchecked ones prefixed.
  static bool ShowPatternDialog(QStringList& pPatterns, const QString& pMessageText, bool pReturnUncheckedPatternsOnly);

Q_SIGNALS:
  // After the list changed.
  void Changed();

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;

private:
  void AddButtonClick();
  void UpdateButtons(QObject* pSender = nullptr);
  void RenameSelected();
  void ShowError(const std::exception& pError);
  static QString ListSeparator();

  TQivPatternListModel* fModel;
  QListView* fListBox;
  QWidget* fPanel;
  QLineEdit* fEdit;
  TButtonEx* fAddButton;
  TButtonEx* fRemoveButton;
  QMenu* fListPopupMenu = nullptr;
  int fRightPaneWidth = 145;
};
