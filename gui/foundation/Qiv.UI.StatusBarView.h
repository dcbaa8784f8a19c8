// The status presenters' bar contract over the window's status bar: panel texts, hints,
// progress and click handlers go to the TQivStatusPanel of the same index. The bar is not
// owned; once it is gone every call does nothing. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Statusbar.h"
#include "presenters/status/Qiv.Presenter.Status.h"

#include <QPointer>

class TQivStatusBarView : public TInterfacedObject, public virtual IStatusBarView
{
public:
  explicit TQivStatusBarView(TQivStatusBar* pStatusBar);

  int GetPanelCount() override;
  QString GetPanelText(int pIndex) override;
  void SetPanelText(int pIndex, const QString& pText) override;
  QString GetPanelHint(int pIndex) override;
  void SetPanelHint(int pIndex, const QString& pHint) override;
  void SetPanelProgress(int pIndex, double pFraction) override;
  void SetPanelClickHandler(int pIndex, std::function<void()> pHandler, int pImageIndex, bool pFormatAsLink) override;
  void ResetPanel(int pIndex) override;

private:
  TQivStatusPanel* Panel(int pIndex) const;

  QPointer<TQivStatusBar> fStatusBar;
};
