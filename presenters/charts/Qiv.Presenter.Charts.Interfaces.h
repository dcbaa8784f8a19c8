// The contracts through which the main window, the exporters and the clipboard copies reach
// chart-like views: the text form, the clipboard copy, and the release of a view's chart
// control. The kind marker of charts (IChartPresenter) is in framework/Qiv.Presenter.Kinds.
// Interfaces.h, the picture export (IImageFileExportable) in model/, zoom (IZoomable) in reports/drawn/.
// Header only.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"

#include <QString>
#include <cstdint>

// A view whose content can be written as text. pFormat is the exporter's format value: 2
// keeps the tabs between the values; what other values do is the view's to say. Main thread.
class IHasTextualRepresentation : public virtual IInterface
{
public:
  virtual QString GetTextualRepresentation(int32_t pFormat) = 0;
};

// What a copy to the clipboard puts there.
enum TCopyToClipBoardMode : uint8_t { ctmAuto, ctmImage, ctmText };
QIV_ENUM_NAMES(TCopyToClipBoardMode, "ctmAuto", "ctmImage", "ctmText");

// A view that copies its content to the clipboard; false when nothing was copied. Raises
// EUnknownEnumException for a mode the view cannot copy. Main thread.
class IToClipboardCopyable : public virtual IInterface
{
public:
  virtual bool CopyToClipboard(TCopyToClipBoardMode pMode) = 0;
};

// A view that holds a chart control of its own, which the main window has it let go of when
// the style changes (the next use creates one in the new style). Main thread.
class IOleControlHost : public virtual IInterface
{
public:
  virtual void ReleaseChartControl() = 0;
};
