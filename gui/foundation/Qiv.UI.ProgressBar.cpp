/*
 * Drives a progress bar through ranges, steps and a busy mode, and reports changes of position and
 * visibility to the launcher entry. Stepping first ends the busy mode, then moves the value,
 * updates the launcher and lets pending painting happen. While the bar is busy the real maximum
 * waits in fMax, because Qt's own range is then 0 to 0.
 */
#include "gui/foundation/Qiv.UI.ProgressBar.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "gui/foundation/Qiv.UI.TaskbarProgress.h"

TQivProgressBar::TQivProgressBar(QWidget* pParent)
    : QProgressBar(pParent)
{
  setObjectName(QStringLiteral("QivProgressBar"));
  setAccessibleName(ResStr("Progress"));
  setRange(0, 100);
  setValue(0);
}

void* TQivProgressBar::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return pQuery.Cast(this);
}

void TQivProgressBar::SetMax(int32_t pValue)
{
  // Setting Qt's maximum now would end the busy display.
  if (fMarquee)
    fMax = pValue;
  else
    setMaximum(pValue);
}

void TQivProgressBar::SetPosition(int32_t pPosition)
{
  setValue(pPosition);
  UpdateTaskbar();
}

void TQivProgressBar::SetMarquee(bool pValue)
{
  if (pValue == fMarquee)
    return;
  fMarquee = pValue;
  if (pValue) {
    fMax = maximum();
    setRange(0, 0);
  } else {
    setRange(0, fMax);
  }
  UpdateTaskbar();
}

void TQivProgressBar::StepIt(int32_t pDelta, const QString&, const QString&)
{
  StepBy(pDelta);
}

void TQivProgressBar::StepIt()
{
  SetMarquee(false);
  StepBy(fStep);
}

void TQivProgressBar::StepBy(int32_t pDelta)
{
  SetMarquee(false);
  // Qt ignores a value above the maximum, so the sum is capped: 95 plus 10 of 100 gives 100.
  setValue(qMin(value() + pDelta, maximum()));
  UpdateTaskbar();
  TApplicationHelper::ProcessPaintMessages();
}

void TQivProgressBar::Show()
{
  fCancelled = false;
  setVisible(true);
  UpdateTaskbar();
}

void TQivProgressBar::Close()
{
  setValue(0);
  setVisible(false);
  UpdateTaskbar();
}

void TQivProgressBar::SetShowInTaskbar(bool pValue)
{
  if (pValue == fShowInTaskbar)
    return;
  fShowInTaskbar = pValue;
  // UpdateTaskbar returns early once the flag is off, so the entry is cleared directly.
  if (!pValue)
    TTaskbarProgress::Update(0, false);
  else
    UpdateTaskbar();
}

void TQivProgressBar::RemoveBorder()
{
  const bool lVisible = isVisible();
  setVisible(false);
  setStyleSheet(QStringLiteral("QProgressBar { border: none; }"));
  setVisible(lVisible);
}

void TQivProgressBar::UpdateTaskbar()
{
  if (!fShowInTaskbar)
    return;
  const bool lShown = isVisibleTo(parentWidget() ? parentWidget() : this) && !isHidden();
  const int lMax = maximum();
  TTaskbarProgress::Update(fMarquee || lMax <= 0 ? 0.0 : static_cast<double>(value()) / lMax, lShown);
}
