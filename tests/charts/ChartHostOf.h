// The chart host of a chart presenter as the widget it is: the presenters see it only
// through the chart component's contract, the window tests click and grab it.
#pragma once

#include "gui/charts/Qiv.UI.Charting.h"

// The host of pPresenter (a pointer or a Ref to a chart presenter), made on first use.
template <class TPresenterPointer>
TQivBaseChart* ChartHostOf(const TPresenterPointer& pPresenter)
{
  return dynamic_cast<TQivBaseChart*>(pPresenter->GetChart());
}
