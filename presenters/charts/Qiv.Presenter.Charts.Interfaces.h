// The text form of a chart-like view, as the text exporter and the clipboard copies ask for
// it. The kind marker of charts (IChartPresenter) is in framework/Qiv.Presenter.Kinds.
// Interfaces.h, the picture export (IImageFileExportable) in reports/. Header only.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>
#include <cstdint>

// A view whose content can be written as text. pFormat is the exporter's format value: 2
// keeps the tabs between the values; what other values do is the view's to say. Main thread.
class IHasTextualRepresentation : public virtual IInterface
{
public:
  virtual QString GetTextualRepresentation(int32_t pFormat) = 0;
};
