// TQivListBoxPopup: the drop-down list of the styled search box, a borderless window with
// one list that follows the pointer (the entry under it becomes the selected one). It never
// takes the focus: the user goes on typing in the edit while it shows. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Form.AutoHide.h"

#include <QPoint>

class QListWidget;

class TQivListBoxPopup : public TQivAutoHideForm
{
  Q_OBJECT

public:
  explicit TQivListBoxPopup(QWidget* pOwner = nullptr);

  QListWidget* Dropdown() const { return fDropdown; }
  // The height of one entry.
  int ItemHeight() const;

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  QListWidget* fDropdown;
  QPoint fOldPosition;
};
