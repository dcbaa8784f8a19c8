// TQivStringListView: a captioned group box around a rounded panel holding a one-column list
// of entries, with a small bar of Add, Delete, Move up, Move down and Menu speed buttons in its
// top-right corner. The control
// moves the selected entries itself (by the buttons or by dragging inside the list); adding and
// deleting are the owner's, through the click signals. The buttons' pictures are the named
// icons (light variants while the palette is dark). Main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.Panel.h"
#include "gui/foundation/Qiv.UI.VirtualTree.h"

#include <QWidget>

class QMenu;
class TQivGroupBox;
class TQivSpeedButton;

class TQivStringListView : public QWidget
{
  Q_OBJECT

public:
  static constexpr int cButtonSize = 27;

  explicit TQivStringListView(QWidget* pParent = nullptr);

  TVirtualStringTreeEx* ListView() const { return fListView; }
  TQivGroupBox* GroupBox() const { return fGroupBox; }
  TQivRoundablePanel* ContentPanel() const { return fContentPanel; }
  QWidget* ButtonPanel() const { return fButtonPanel; }
  TQivSpeedButton* ButtonAdd() const { return fButtonAdd; }
  TQivSpeedButton* ButtonDelete() const { return fButtonDelete; }
  TQivSpeedButton* MoveUpButton() const { return fMoveUpButton; }
  TQivSpeedButton* MoveDownButton() const { return fMoveDownButton; }
  TQivSpeedButton* MenuButton() const { return fMenuButton; }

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
  // Rounded: the content panel is rounded, framed and kept off the group box's edges;
  // Normal: a plain panel filling the group box.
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
  TQivSpeedButton* MakeButton(const QString& pName);
  void ApplyButtonImages();
  void AlignButtons();

  TQivGroupBox* fGroupBox = nullptr;
  TQivRoundablePanel* fContentPanel = nullptr;
  QWidget* fButtonPanel = nullptr;
  TVirtualStringTreeEx* fListView = nullptr;
  TQivSpeedButton* fButtonAdd = nullptr;
  TQivSpeedButton* fButtonDelete = nullptr;
  TQivSpeedButton* fMoveUpButton = nullptr;
  TQivSpeedButton* fMoveDownButton = nullptr;
  TQivSpeedButton* fMenuButton = nullptr;
  QMenu* fPopupMenu = nullptr;
  bool fShowCheckboxes = false;
  TPanelStyle fStyle = TPanelStyle::Normal;
};
