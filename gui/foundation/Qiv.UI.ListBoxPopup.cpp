/*
 * Builds a window whose list fills it inside a one-pixel margin; an event filter on the list's
 * viewport makes the current row follow the mouse.
 */
#include "gui/foundation/Qiv.UI.ListBoxPopup.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>

TQivListBoxPopup::TQivListBoxPopup(QWidget* pOwner)
    : TQivAutoHideForm(pOwner)
    , fDropdown(new QListWidget(this))
{
  setObjectName(QStringLiteral("TextHighlightingPopup"));
  setWindowTitle(QStringLiteral("TextHighlightingPopup"));
  setAccessibleName(ResStr("Earlier searches"));
  SetBorderWidth(1);
  setFocusPolicy(Qt::NoFocus);
  resize(189, 375);
  fDropdown->setObjectName(QStringLiteral("Dropdown"));
  fDropdown->setAccessibleName(ResStr("Earlier searches"));
  fDropdown->setFrameShape(QFrame::NoFrame);
  fDropdown->setUniformItemSizes(true);
  // Without tracking, Qt sends moves only while a button is held, and eventFilter would miss plain
  // hovering.
  fDropdown->setMouseTracking(true);
  fDropdown->setFocusPolicy(Qt::NoFocus);
  fDropdown->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fDropdown->viewport()->installEventFilter(this);
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(1, 1, 1, 1);
  lLayout->addWidget(fDropdown);
}

int TQivListBoxPopup::ItemHeight() const
{
  // A font 12 pixels high gives max(15, 14) = 15; one 20 high gives 22.
  return qMax(15, fDropdown->fontMetrics().height() + 2);
}

bool TQivListBoxPopup::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == fDropdown->viewport() && pEvent->type() == QEvent::MouseMove) {
    const QPoint lAt = static_cast<QMouseEvent*>(pEvent)->position().toPoint();
    // A repeated move at the same point is ignored, so a row made current by other means stays
    // current until the pointer really moves.
    if (lAt != fOldPosition) {
      fOldPosition = lAt;
      QListWidgetItem* lItem = fDropdown->itemAt(lAt);
      fDropdown->setCurrentItem(lItem);
      if (!lItem)
        fDropdown->setCurrentRow(-1);
    }
  }
  return TQivAutoHideForm::eventFilter(pWatched, pEvent);
}
