/*
 * Builds a checkable popup menu from the caller's entries and wires each toggle to the caller's
 * callback, which may refuse it; the checked state then goes back without a second call.
 */
#include "gui/shell/Qiv.Shell.Controls.HeaderMenu.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>

QString AdditionalColumnsCaption()
{
  return ResStr("Additional...");
}

QMenu* CreateColumnHeaderMenu(QWidget* pOwner, const std::vector<TQivHeaderMenuItem>& pEntries,
                              TQivHeaderMenuToggle pOnToggle, std::function<void()> pOnMore)
{
  auto* lMenu = new QMenu(pOwner);
  lMenu->setAccessibleName(ResStr("Columns"));
  for (const TQivHeaderMenuItem& lEntry : pEntries) {
    QAction* lAction = lMenu->addAction(lEntry.Caption);
    lAction->setCheckable(true);
    lAction->setChecked(lEntry.Visible);
    lAction->setEnabled(lEntry.Enabled);
    // Connected after setChecked, so that filling in the initial marks does not call pOnToggle.
    QObject::connect(lAction, &QAction::toggled, lMenu, [lAction, lId = lEntry.Id, pOnToggle](bool pChecked) {
      if (pOnToggle && !pOnToggle(lId, pChecked)) {
        // refused: the mark shows the column's state again
        const QSignalBlocker lBlocker(lAction);
        // pChecked is the new state, so its negation is the old one; with signals unblocked this
        // would call pOnToggle again.
        lAction->setChecked(!pChecked);
      }
    });
  }
  if (pOnMore) {
    lMenu->addSeparator();
    QAction* lMore = lMenu->addAction(AdditionalColumnsCaption());
    QObject::connect(lMore, &QAction::triggered, lMenu, [pOnMore] { pOnMore(); });
  }
  return lMenu;
}
