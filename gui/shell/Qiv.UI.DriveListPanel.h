// TQivDriveListPanel: the one-line bar of the search paths. It shows the checked entries of
// its drive list as a row of path labels with check boxes, sorted by path, and opens the
// drive list popup (TQivDriveListPopup) below itself. Labels and list stay in step: every
// checked entry has a label, a label's check box and its entry carry the same state, and
// removing a label unchecks its entry.
//
// The owner lists the drives (DriveList()->FullRefresh()) and adds its paths; the panel
// only mirrors the list.
//
// The labels sit in one row that wraps: those that do not fit go to further rows below the
// bar's edge, out of sight, and a "..." right of the row says so; the add button follows the
// last label of the first row.
//
// Labels are keyed by path, compared exactly (paths on this system differ by letter case);
// a trailing "/" is ignored when a label is looked up. The list reads its drives and their
// space on its own threads; the panel reads no mount itself (LocalDrivesOnly asks the mount
// table, never the path).
//
// Main thread only.
#pragma once

#include "core/base/Qiv.Core.h"
#include "gui/foundation/Qiv.UI.Panel.Popup.h"
#include "gui/shell/Qiv.UI.DriveListPopup.h"
#include "gui/shell/QivControls.PathLabel.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QMimeData;
class QToolButton;
class TQivDriveList;
class TQivGlobalOptions;
class TQivFlowLayout;
class TQivPathEdit;

// The label the panel makes: a path label that can be part of the panel's selection and be
// kept from in-place editing.
class TPathLabelEx : public TQivPathLabel
{
  Q_OBJECT

public:
  using TQivPathLabel::TQivPathLabel;

  bool Selected() const { return fSelected; }
  void SetSelected(bool pValue);
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool pValue) { fReadOnly = pValue; }

protected:
  void contextMenuEvent(QContextMenuEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;

private:
  bool fSelected = false;
  bool fReadOnly = false;
};

enum TSelection : uint8_t { slAll, slChecked, slUnchecked };

class TQivDriveListPanel : public TQivPopupPanel<TQivDriveListPopup>
{
  Q_OBJECT

public:
  explicit TQivDriveListPanel(QWidget* pParent = nullptr);
  ~TQivDriveListPanel() override;

  TQivDriveList* DriveList() const;
  QWidget* ContentPanel() const { return fContentPanel; }
  QToolButton* GetAddNewButton() const { return fAddNewButton; }

  // Adds pPath to the list (taken off the exclude list first), checked or not; an unchecked
  // path also gets a label with pShowUncheckedPathInPanel. A "::{" text is read as a shell
  // item and stands for its path.
  void AddPath(const QString& pPath, bool pChecked, bool pShowUncheckedPathInPanel = false);
  // AddPath for each, in one update: a text beginning with "-" loses that one character and
  // is added unchecked, every other one checked.
  void AddPaths(const QStringList& pPaths, bool pAddUncheckedPathsToPanel);
  // The paths of the labels: all, the checked or the unchecked ones (in no set order).
  QStringList GetPathsInPanel(TSelection pChecked) const;
  // Removes the label of pPath (a trailing "/" ignored); its entry is unchecked.
  virtual void DeletePathFromPanel(const QString& pPath);
  // Removes every label (and so unchecks their entries).
  void Clear();
  // Adds "/" checked when nothing is checked.
  void EnsurePathSelected();
  // Makes the labels anew from the list: one for each checked entry, none for a path the
  // list does not hold.
  void RefreshPathLabels();
  // The label of pPath; nil when there is none.
  TPathLabelEx* PathLabel(const QString& pPath) const;
  // The labels in row order.
  QList<TPathLabelEx*> PathLabels() const;

  bool AutoAdd() const { return fAutoAdd; }
  void SetAutoAdd(bool pValue) { fAutoAdd = pValue; }
  TDisplayType DisplayType() const { return fDisplayType; }
  void SetDisplayType(TDisplayType pValue) { fDisplayType = pValue; }
  // Only paths on local file systems are taken; the popup's typed entry starts at "/".
  bool LocalDrivesOnly() const { return fLocalDrivesOnly; }
  void SetLocalDrivesOnly(bool pValue);
  // Whether a path lies on a local file system (the mount table's kind of its mount); tests
  // set their own.
  using TLocalCheck = std::function<bool(const QString& pPath)>;
  void SetLocalCheck(TLocalCheck pCheck) { fLocalCheck = std::move(pCheck); }
  static bool IsLocalDrivePath(const QString& pPath);

  // Keeps the popup's height ("DriveListPanelHeight") and the list's columns
  // ("DriveList.Columns") in pSettings: the stored values are read at once, the settings
  // write them when they save. Until UnregisterSettings or the end of the panel.
  void RegisterSettings(TQivGlobalOptions* pSettings);
  void UnregisterSettings();

  // In-place editing of a label (F2, or a click on the focused selected label): the label
  // makes room for a path edit; Enter, Esc or leaving the edit commits. A path other than
  // an empty one or the untouched new-item caption is added checked.
  void BeginEditPathLabel(TPathLabelEx* pLabel);
  void CommitPathEdit();
  TQivPathEdit* PathEdit() const { return fPathEdit; }
  // The small button that removes the label under the pointer. A label of the first row is
  // hot from 20 pixels right of its left edge to 10 pixels past its right edge, 3 pixels
  // above and below it (its check box stays clear); over a hot label the button sits at the
  // label's right edge, elsewhere it is hidden.
  QToolButton* RemovePathLabelButton() const { return fRemovePathLabelButton; }
  // The label the button removes; nil while it is hidden.
  TPathLabelEx* RemovePathLabelTarget() const { return fRemoveTarget; }
  // The "..." right of the row, shown while labels wrapped below the first row.
  QLabel* Ellipsis() const { return fEllipsis; }
  // A widget of the row that wrapped below its first row (out of sight).
  static bool IsWrapped(const QWidget* pWidget);
  // Folders dropped on the bar (a file list of this computer, at most cMaxDropBytes of it)
  // are added checked.
  void DropPaths(const QMimeData* pData);
  bool PathEditShowing() const { return fPathEditShowing; }

  bool Restricted() const;
  void SetRestricted(bool pValue);
  bool PopupShowing() const;
  void SetPopupShowing(bool pValue);
  bool PopupHasBeenShown() const { return fPopupHasBeenShown; }
  // The grey hint centred in the row, until the popup was opened once, while the row has
  // room for it right of the add button.
  QString ExpandHint() const;

  // Nested updates: labels are made from check changes only after the last EndUpdate,
  // which makes them anew.
  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate();
  bool IsUpdating() const { return fUpdateCount > 0; }

  void TogglePopup() override;

Q_SIGNALS:
  void PathLabelAdded(TPathLabelEx* pPathLabel);
  void PathDeletedFromPanel(const QString& pPath);
  void PathLabelDblClicked(TPathLabelEx* pPathLabel);
  // A path was refused with LocalDrivesOnly.
  void LocalDrivesOnlyError(const QString& pPath);
  void DriveListCheckStateChanged(int pItemIndex, const QString& pPath, TQivSelectionState pCheckState);
  void BeforeEdit(const QString& pPath);
  void AfterEdit(const QString& pNewPath, const QString& pOldPath);

protected:
  // Makes the label of pPath at its sorted place; nil when it has one already.
  TPathLabelEx* CreatePathLabel(const QString& pPath, bool pChecked);
  void PopupShown() override;
  void resizeEvent(QResizeEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  void dragEnterEvent(QDragEnterEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;
  bool fDestroying = false;

private:
  QString KeyOf(const QString& pPath) const;
  void LabelCheckChanged(TPathLabelEx* pLabel);
  void ListCheckChanged(int pRow, const QString& pPath, TQivSelectionState pState);
  void RowsAdded(int pFirst, int pLast);
  void RowsRemoved(int pFirst, int pLast);
  void LabelClicked(TPathLabelEx* pLabel, Qt::KeyboardModifiers pModifiers);
  void LabelKey(TPathLabelEx* pLabel, QKeyEvent* pEvent);
  void LabelKeyUp(TPathLabelEx* pLabel, QKeyEvent* pEvent);
  void DeselectAll();
  void UpdateLayout();
  void PlaceAddButton();
  // The remove button over the label whose hot zone holds pAt (in the row's coordinates).
  void UpdateRemoveButton(const QPoint& pAt);
  int Scale(int pValue) const;

  QWidget* fContentPanel;
  TQivFlowLayout* fRow;
  QLabel* fEllipsis;
  QToolButton* fAddNewButton;
  QToolButton* fRemovePathLabelButton;
  QPointer<TPathLabelEx> fRemoveTarget;
  QAction* fAddNewAction;
  QMap<QString, TPathLabelEx*> fDriveListMapper;
  TPathLabelEx* fLastFocused = nullptr;
  bool fPopupHasBeenShown = false;
  bool fAutoAdd = false;
  TDisplayType fDisplayType = dtDisplayName;
  bool fLocalDrivesOnly = false;
  TLocalCheck fLocalCheck;
  Ref<TQivGlobalOptions> fSettings;
  TQivPathEdit* fPathEdit;
  bool fPathEditShowing = false;
  QString fPathBeforeEdit;
  int fUpdateCount = 0;
  bool fSyncing = false;
};
