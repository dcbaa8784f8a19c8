/*
 * Forwards calls by index to the panels of the status bar, looking the panel up anew on each call;
 * without one, reads give an empty text and writes are dropped.
 */
#include "gui/foundation/Qiv.UI.StatusBarView.h"

TQivStatusBarView::TQivStatusBarView(TQivStatusBar* pStatusBar)
    : fStatusBar(pStatusBar)
{
}

TQivStatusPanel* TQivStatusBarView::Panel(int pIndex) const
{
  return fStatusBar ? fStatusBar->Panel(pIndex) : nullptr;
}

int TQivStatusBarView::GetPanelCount()
{
  return fStatusBar ? int(fStatusBar->Panels().size()) : 0;
}

QString TQivStatusBarView::GetPanelText(int pIndex)
{
  const TQivStatusPanel* lPanel = Panel(pIndex);
  return lPanel ? lPanel->Text() : QString();
}

void TQivStatusBarView::SetPanelText(int pIndex, const QString& pText)
{
  // A link's text goes in trimmed. For panel 0 ChangeText puts a blank in front, which SetText
  // takes off again for a link.
  if (TQivStatusPanel* lPanel = Panel(pIndex))
    lPanel->ChangeText(lPanel->IsLink() ? pText.trimmed() : pText);
}

QString TQivStatusBarView::GetPanelHint(int pIndex)
{
  const TQivStatusPanel* lPanel = Panel(pIndex);
  return lPanel ? lPanel->Hint() : QString();
}

void TQivStatusBarView::SetPanelHint(int pIndex, const QString& pHint)
{
  if (TQivStatusPanel* lPanel = Panel(pIndex))
    lPanel->SetHint(pHint);
}

void TQivStatusBarView::SetPanelProgress(int pIndex, double pFraction)
{
  if (TQivStatusPanel* lPanel = Panel(pIndex))
    lPanel->SetProgress(pFraction);
}

void TQivStatusBarView::SetPanelClickHandler(int pIndex, std::function<void()> pHandler, int pImageIndex,
                                             bool pFormatAsLink)
{
  TQivStatusPanel* lPanel = Panel(pIndex);
  if (!lPanel)
    return;
  TQivStatusPanel::TClickHandler lHandler;
  // An empty handler must stay empty: wrapped in the lambda it would count as set, so the panel
  // could become a link and a click would call an empty function.
  if (pHandler)
    lHandler = [pHandler = std::move(pHandler)](TQivStatusPanel*) { pHandler(); };
  lPanel->SetClickHandler(std::move(lHandler), pImageIndex, pFormatAsLink);
}

void TQivStatusBarView::ResetPanel(int pIndex)
{
  if (TQivStatusPanel* lPanel = Panel(pIndex))
    lPanel->Reset();
}
