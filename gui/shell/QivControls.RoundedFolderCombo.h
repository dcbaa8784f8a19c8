// TQivRoundedFolderCombo: the folder combo box inside a rounded panel, as the dialogs that ask
// for a folder to scan show it. The box fills the panel and is clipped to a rounded rectangle
// one pixel inside it, so the panel's frame shows around it; the panel keeps the box's height
// (a control binder), and layouts keep that height. The box's options and events are reached
// through the panel under the same names with the prefix FolderCombo.
//
// Main thread only.
#pragma once

#include "gui/foundation/Qiv.UI.Panel.h"
#include "gui/shell/Qiv.UI.Shell.ItemFactory.h"

#include <QtGlobal>
#include <functional>

class TControlBinder;
class TQivFolderCombo;

class TQivRoundedFolderCombo : public TQivRoundablePanel
{
  Q_OBJECT

public:
  // The panel's height at 96 dpi.
  static constexpr int cDefaultHeight = 23;
  // The corner diameter of the box's rounded clip at 96 dpi.
  static constexpr int cComboCornerDiameter = 4;

  explicit TQivRoundedFolderCombo(TQivItemIdListFactory pFactory, QWidget* pParent = nullptr);
  ~TQivRoundedFolderCombo() override;

  TQivFolderCombo* FolderCombo() const { return fFolderCombo; }
  TControlBinder* ControlBinder() const { return fControlBinder; }

  bool FolderComboIncludeDrives() const;
  void SetFolderComboIncludeDrives(bool pValue);
  bool FolderComboIncludeClouds() const;
  void SetFolderComboIncludeClouds(bool pValue);
  bool FolderComboIncludeMyDocuments() const;
  void SetFolderComboIncludeMyDocuments(bool pValue);
  bool FolderComboIncludeRemovableDrives() const;
  void SetFolderComboIncludeRemovableDrives(bool pValue);
  bool FolderComboIncludeMobileDevices() const;
  void SetFolderComboIncludeMobileDevices(bool pValue);
  // Entries shown at once in the open list.
  int DropDownCount() const;
  void SetDropDownCount(int pValue);
  // Runs before the box's list opens (the box's own drop-down handler).
  void SetOnFolderComboDropDown(std::function<void()> pHandler);

  // As wide as the box asks, as high as the panel is (cDefaultHeight, or the box's height
  // that the binder applied): layouts keep that height.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

Q_SIGNALS:
  // A key was pressed in the box, before the box handles it.
  void FolderComboKeyDown(int pKey, Qt::KeyboardModifiers pModifiers);
  // The user chose the entry pIndex from the box's list.
  void FolderComboSelect(int pIndex);

protected:
  void UpdateRoundedRegion() override;
  void resizeEvent(QResizeEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  TQivFolderCombo* fFolderCombo;  // owned (child)
  TControlBinder* fControlBinder; // owned (child)
};
