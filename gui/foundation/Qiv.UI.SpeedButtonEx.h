// The flat tool button of title bars and panels, with an optional rounded look. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Panel.h"

#include <QToolButton>

class QAction;

class TQivSpeedButton : public QToolButton
{
  Q_OBJECT

public:
  explicit TQivSpeedButton(QWidget* pParent = nullptr);

  // A new button on pParent (which owns it) for pAction: the action's picture without a
  // caption, enabled as the action, flat, at the right end of the buttons already there.
  static TQivSpeedButton* CreateForAction(QAction* pAction, QWidget* pParent);

  bool Flat() const { return autoRaise(); }
  void SetFlat(bool pFlat) { setAutoRaise(pFlat); }
  TPanelStyle Style() const { return fStyle; }
  void SetStyle(TPanelStyle pStyle);

protected:
  void paintEvent(QPaintEvent* pEvent) override;

private:
  TPanelStyle fStyle = TPanelStyle::Normal;
};
