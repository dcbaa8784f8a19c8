// The file group editor on Qt Widgets (TFileGroupsEditFrame): the groups as a sorted list
// on the left under an edit for a new group's name with "Add &Type" and "&Remove", and the
// selected group's extensions in a pattern list control on the right ("Associated file
// extensions"). Its popup menu edits the caption (F2, in place), the description, removes
// the group and resets every group to the built-in ones.
//
// What is edited and which names and patterns are taken is the core's
// (windows/options/Korvalin.UI.FileGroupEdit.Core.h); the frame shows it, asks the
// questions through the program's dialogs (TDialog, TDoNotAskAgainDialog) and hands the
// answers to the core. The core is borrowed: SetEditor hands in the core of a new showing.
//
// Main thread only.
#pragma once

#include "windows/options/Korvalin.UI.FileGroupEdit.Core.h"

#include <QWidget>
#include <functional>

class QAction;
class QLineEdit;
class QPushButton;
class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;
class TQivBalloonHint;
class TQivPatternManager;

class TFileGroupsEditFrame : public QWidget
{
  Q_OBJECT

public:
  explicit TFileGroupsEditFrame(QWidget* pParent = nullptr);
  // Frees the balloon, a window of its own that no widget owns.
  ~TFileGroupsEditFrame() override;

  // Shows pEditor's groups (nil: none) and selects its selected group.
  void SetEditor(TFileGroupsEditCore* pEditor);
  TFileGroupsEditCore* Editor() const { return fEditor; }
  // Rebuilds the list (pRebuild) and loads the selected group's patterns (pLoad).
  void RefreshTree(bool pRebuild, bool pLoad);

  bool ConfirmDelete() const { return fConfirmDelete; }
  void SetConfirmDelete(bool pValue) { fConfirmDelete = pValue; }
  // Asks for a group's description; false when the user cancelled. An input box unless
  // replaced.
  std::function<bool(QString& pDescription)> AskDescription;

  QTreeWidget* Tree() const { return fTree; }
  QLineEdit* CaptionEdit() const { return fCaptionEdit; }
  QPushButton* AddButton() const { return fAddButton; }
  QPushButton* RemoveButton() const { return fRemoveButton; }
  TQivPatternManager* PatternManager() const { return fPatterns; }
  // The balloon at the caption edit when a ";" was typed (hides itself after 2000 ms).
  TQivBalloonHint* BalloonHint() const { return fBalloonHint; }
  // The icon of a pattern's file type (the unknown file's when none is registered).
  static int PatternImageIndex(const QString& pPattern);
  QAction* AddGroupAction() const { return fAddGroupAction; }
  QAction* RemoveGroupAction() const { return fRemoveGroupAction; }
  QAction* EditCaptionAction() const { return fEditCaptionAction; }
  QAction* EditGroupDescriptionAction() const { return fEditGroupDescription; }
  QAction* ResetToDefaultAction() const { return fResetToDefaultAction; }

  // The payload a drag of the pattern list's row pRow carries (nil without a selected group
  // or such a row); the caller owns it.
  QMimeData* PatternDragData(int pRow) const;

Q_SIGNALS:
  // After any change of a group or its patterns.
  void Changed();

protected:
  // Drags of a pattern start in the pattern list and end on another group of the tree.
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  // The caption of the group at a point of the tree's viewport; empty where no group is.
  QString GroupAt(const QPoint& pPosition) const;
  void AddGroupActionExecute();
  void RemoveGroupActionExecute();
  void EditGroupDescriptionExecute();
  void ResetToDefaultActionExecute();
  void TreeItemChanged(QTreeWidgetItem* pItem);
  void TreeCurrentChanged();
  void CheckNewPattern(QString& pInsert, bool& pReject);
  void StorePatterns();
  void CaptionEditChange();
  void UpdateActions();
  void ShowGroupIcons();

  TFileGroupsEditCore* fEditor = nullptr;
  QPoint fDragStart{-1, -1}; // where the left button went down in the pattern list
  int fDragRow = -1;         // the row it went down on
  bool fConfirmDelete = true;
  bool fIsUpdating = false;
  QTreeWidget* fTree;
  QLineEdit* fCaptionEdit;
  QPushButton* fAddButton;
  QPushButton* fRemoveButton;
  TQivPatternManager* fPatterns;
  TQivBalloonHint* fBalloonHint;
  QAction* fAddGroupAction;
  QAction* fRemoveGroupAction;
  QAction* fEditGroupDescription;
  QAction* fEditCaptionAction;
  QAction* fResetToDefaultAction;
};
