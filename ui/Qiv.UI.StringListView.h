// TQivStringListView: a captioned frame around a one-column list of entries with a small bar
// of Add, Delete, Move up, Move down and Menu buttons in its top-right corner. The control
// moves the selected entries itself (by the buttons or by dragging inside the list); adding and
// deleting are the owner's, through the click signals. The buttons' pictures are the named
// icons (light variants while the palette is dark). Main thread only.
#pragma once

#include "ui/Qiv.UI.Panel.h" // TPanelStyle
#include "ui/Qiv.UI.VirtualTree.h"

#include <QWidget>

class QFrame;
class QGroupBox;
class QMenu;
class QToolButton;

class TQivStringListView : public QWidget
{
  Q_OBJECT

public:
  static constexpr int cButtonSize = 27;

  explicit TQivStringListView(QWidget* pParent = nullptr);

  TVirtualStringTreeEx* ListView() const { return fListView; }
  QFrame* ContentPanel() const { return fContentPanel; }
  QWidget* ButtonPanel() const { return fButtonPanel; }
  QToolButton* ButtonAdd() const { return fButtonAdd; }
  QToolButton* ButtonDelete() const { return fButtonDelete; }
  QToolButton* MoveUpButton() const { return fMoveUpButton; }
  QToolButton* MoveDownButton() const { return fMoveDownButton; }
  QToolButton* MenuButton() const { return fMenuButton; }

  QString Caption() const;
  void SetCaption(const QString& pValue);
  QString EmptyListMessage() const { return fListView->EmptyListMessage(); }
  void SetEmptyListMessage(const QString& pValue) { fListView->SetEmptyListMessage(pValue); }
  // The menu the Menu button opens (not owned; nullptr: none).
  QMenu* PopupMenu() const { return fPopupMenu; }
  void SetPopupMenu(QMenu* pValue) { fPopupMenu = pValue; }
  // New entries get a check box.
  bool ShowCheckboxes() const { return fShowCheckboxes; }
  void SetShowCheckboxes(bool pValue) { fShowCheckboxes = pValue; }
  TPanelStyle Style() const { return fStyle; }
  void SetStyle(TPanelStyle pValue);

  // Appends an entry (with a check box when ShowCheckboxes is on).
  TVirtualNode* AddEntry(const QString& pText);
  QStringList Entries() const;

  // Each selected entry one place up (in tree order) or down (in reverse order).
  void MoveSelectionUp();
  void MoveSelectionDown();
  // The selected entries, in tree order, before pTarget (pAfter false) or after it; nothing
  // without a target.
  void MoveSelectionTo(TVirtualNode* pTarget, bool pAfter);
  // Delete with a selection; Move up / down unless the first / last entry is selected.
  void UpdateButtonStates();

Q_SIGNALS:
  void ButtonAddClicked();
  void ButtonDeleteClicked();
  void ButtonUpClicked();
  void ButtonDownClicked();
  void ButtonMenuClicked();

protected:
  void resizeEvent(QResizeEvent* pEvent) override;
  void changeEvent(QEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  QToolButton* MakeButton(const QString& pName);
  void ApplyButtonImages();
  void AlignButtons();

  QGroupBox* fGroupBox = nullptr;
  QFrame* fContentPanel = nullptr;
  QWidget* fButtonPanel = nullptr;
  TVirtualStringTreeEx* fListView = nullptr;
  QToolButton* fButtonAdd = nullptr;
  QToolButton* fButtonDelete = nullptr;
  QToolButton* fMoveUpButton = nullptr;
  QToolButton* fMoveDownButton = nullptr;
  QToolButton* fMenuButton = nullptr;
  QMenu* fPopupMenu = nullptr;
  bool fShowCheckboxes = false;
  TPanelStyle fStyle = TPanelStyle::Normal;
};
