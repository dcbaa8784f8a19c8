/*
 * Runs the chart host behind a presenter: makes it on first use, pushes the display settings into
 * it, keeps its zoom in range, stores segment colours and writes pictures. An update with neither
 * a host nor an element ends early; otherwise GetChart supplies the host, and _UpdateChartInternal
 * resets it before a subclass fills the series. Zoom changes made here raise fUpdating, so that
 * DoZoomChanged ignores the events they cause. Export borrows the live chart, alters it for the
 * picture and puts it back through destructors.
 */
#include "charts/Qiv.Presenter.Charts.MSChart.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "platform/Platform.Errors.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The settings object when there is one; nil otherwise (tests, early start-up).
TQIVDiskSpaceGlobalOptions* ChartSettingsOrNil()
{
  try {
    // Only EInvalidOperation is turned into nullptr, so callers can test a pointer; other
    // exceptions pass through.
    return TQIVDiskSpaceGlobalOptions::Instance();
  } catch (const EInvalidOperation&) {
    return nullptr;
  }
}

int64_t OpaqueChartColor(TColor pColor)
{
  return TColorHelper::ToARGB(pColor, 255);
}

} // namespace

TQIVDiskSpaceGlobalOptions* TQivChartBasePresenter::ChartSettings()
{
  return ChartSettingsOrNil();
}

TQivChartBasePresenter::TQivChartBasePresenter(const Ref<IQivChartViews>& pViews,
                                               const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                                               const TPresenterID& pPresenterID)
    : TChartBasePresenter(pPresenterManager, pPresenterID)
    , fViews(pViews)
{
  // Later code calls fViews without testing it, so a nil reference has to be refused here.
  if (!fViews)
    throw EArgumentException(ResStr("A chart presenter needs the views that make its chart."));
}

void TQivChartBasePresenter::Dispose()
{
  // The views are detached last, so they are still attached while the base class disposes.
  TChartBasePresenter::Dispose();
  fViews->Detach();
}

void TQivChartBasePresenter::Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  // A nil element still goes through once a host exists, so that a chart already on show can be
  // emptied.
  if (HasChart() || pToDisplay)
    TChartBasePresenter::Update(pToDisplay, pUpdateLevel);
}

IQivChartControl* TQivChartBasePresenter::GetChart()
{
  // The views are asked each time and no pointer is kept here, so a host destroyed by
  // ReleaseChartControl is replaced at the next call.
  if (IQivChartControl* lChart = fViews->GetChart())
    return lChart;
  // ChartKind is pure virtual, so GetChart must not be reached from this class's constructor or
  // destructor. Passing this makes the presenter the receiver of the host's events.
  IQivChartControl* lChart = fViews->CreateChart(ChartKind(), this);
  // The reset zoom is no change of the user's.
  const bool lUpdating = std::exchange(fUpdating, true);
  lChart->Reset();
  lChart->SetZoom(100);
  // The former value is restored instead of false, so a call from within another guarded zoom
  // change leaves that guard up.
  fUpdating = lUpdating;
  ConfigureChart(*lChart);
  return lChart;
}

void TQivChartBasePresenter::ReleaseChartControl()
{
  fViews->ReleaseChart();
}

void TQivChartBasePresenter::ApplyPlainBackground(IQivChartControl& pChart)
{
  // The same colour at both ends of the gradient gives a plain area.
  const int64_t lColor = pChart.IsDark() ? 0xFF1F1F1F : 0xFFFFFFFF;
  pChart.setBackground(lColor, lColor);
}

void TQivChartBasePresenter::ConfigureChart(IQivChartControl& pChart)
{
  const TQIVDiskSpaceGlobalOptions* lSettings = ChartSettingsOrNil();
  // The dark mode of a chart is the scheme of the palette its host shows, the one of the
  // window it sits in; the settings' UI style may say otherwise (Auto, KORVALIN_STYLE).
  const bool lDark = pChart.IsDark();
  pChart.setOption(qcoThreeD, lSettings && lSettings->Chart3D());
  pChart.setOption(qcoShowLegend, lSettings && lSettings->ChartShowLegend());
  // ChartShowGrid gates both directions: while it is off, the vertical and horizontal settings
  // have no effect.
  pChart.setOption(qcoVerticalGrid, lSettings && lSettings->ChartShowGrid() && lSettings->ChartVerticalGrid());
  pChart.setOption(qcoHorizontalGrid, lSettings && lSettings->ChartShowGrid() && lSettings->ChartHorizontalGrid());
  pChart.setOption(2, true);
  pChart.setOption(qcoDarkMode, lDark);
  // Counts as whole numbers, sizes with up to two decimals in the format's own unit text.
  const bool lFiles = TModelSettings::Current()->ViewMode == TViewTypeHelper::ToMetaData(vt_Files);
  // A size format that already starts with "{#,##0.##}" is left alone, so a unit text behind it
  // survives a refresh. "{#,##0}", left over from the files view, does not start that way and is
  // replaced.
  if (lFiles)
    pChart.SetAxisYFormat(QStringLiteral("{#,##0}"));
  else if (!pChart.GetAxisYFormat().startsWith(QLatin1String("{#,##0.##}")))
    pChart.SetAxisYFormat(QStringLiteral("{#,##0.##}"));
  // The gradient needs an element on show as well as the setting; an empty chart stays plain.
  if (GetCurrentHierarchicalObject() && lSettings && lSettings->ChartShowGradient())
    pChart.setBackground(lDark ? 0xFF122C53 : 0xFFFFFFFF, lDark ? 0xFF000000 : 0xFFC7DEF5);
  else
    ApplyPlainBackground(pChart);
  pChart.SetFontSize(static_cast<float>(std::abs(pChart.GetFont().pointSizeF())));
}

void TQivChartBasePresenter::RefreshChartOptions()
{
  // GetChart makes and configures a host if there is none; configuring it a second time sets the
  // same options again.
  ConfigureChart(*GetChart());
}

void TQivChartBasePresenter::_UpdateChartInternal()
{
  IQivChartControl* lChart = GetChart();
  lChart->Reset();
  // StepZoom counts on from the internal zoom, so that goes back to 100 together with the host's
  // Reset.
  SetInternalZoom(100);
  // The background may still be the gradient of the element shown before.
  if (!GetCurrentHierarchicalObject())
    ApplyPlainBackground(*lChart);
}

void TQivChartBasePresenter::UpdateTitle()
{
  GetChart()->SetTitle(GetChartTitle() + QLatin1String("\r\n") + GetViewTypeCaption());
}

QChar TQivChartBasePresenter::TextListSeparator()
{
  // Separating by the decimal sign would make a list ambiguous: 1,5 and 2,5 are written as
  // 1,5;2,5.
  return TFormatSettings::Current()->DecimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
}

QString TQivChartBasePresenter::GetViewTypeCaption()
{
  // The qualified call picks the inherited caption; unqualified, the method would call itself
  // without end.
  return QStringLiteral("(%1)").arg(TChartBasePresenter::GetViewTypeCaption());
}

int TQivChartBasePresenter::GetZoom()
{
  return HasChart() ? fViews->GetChart()->GetZoom() : 100;
}

void TQivChartBasePresenter::SetZoom(int pValue)
{
  IQivChartControl* lChart = GetChart();
  // Raised after GetChart, which handles the flag itself, and lowered on the exception path too,
  // since a flag left up would make DoZoomChanged ignore every later event.
  fUpdating = true;
  try {
    lChart->SetZoom(pValue);
  } catch (...) {
    fUpdating = false;
    throw;
  }
  fUpdating = false;
}

void TQivChartBasePresenter::DoZoomChanged()
{
  // Asks the views and not GetChart, so that an event cannot create a host.
  IQivChartControl* lChart = fViews->GetChart();
  if (fUpdating || !lChart)
    return;
  // Keeps the SetZoom calls below from re-entering this method.
  fUpdating = true;
  if (lChart->GetZoom() > GetMaxZoom())
    lChart->SetZoom(GetMaxZoom());
  else if (lChart->GetZoom() < GetMinZoom())
    lChart->SetZoom(GetMinZoom());
  // Read back after clamping: if the maximum were 200, a reported 250 would be set to 200 and 200
  // kept.
  SetInternalZoom(lChart->GetZoom());
  fUpdating = false;
}

void TQivChartBasePresenter::StepZoom(int32_t pPercent)
{
  IQivChartControl* lChart = GetChart();
  auto* lBars = dynamic_cast<IBarChart*>(lChart);
  fUpdating = true;
  // A reset to 100, and a chart without bars, go straight to the wanted zoom; only bar charts
  // step.
  if (pPercent == 100 || !lBars) {
    SetInternalZoom(100);
    lChart->SetZoom(pPercent == 100 ? 100 : std::clamp<int32_t>(pPercent, GetMinZoom(), GetMaxZoom()));
    SetInternalZoom(lChart->GetZoom());
    fUpdating = false;
    return;
  }
  const int32_t lStart = lBars->GetSegmentsPerInterval();
  // Only the direction of pPercent counts: from an internal zoom of 100, both 101 and 150 step by
  // +1.
  const int32_t lStep = GetInternalZoom() < pPercent ? 1 : -1;
  int32_t lZoom = GetInternalZoom();
  // One step may leave the bars per interval unchanged, so stepping goes on until the user sees a
  // difference. With 12 bars at 100, 101 and 102 and 11 bars at 103, the loop ends at 103, which
  // becomes the internal zoom.
  do {
    lZoom += lStep;
    lChart->SetZoom(lZoom);
  } while (lZoom <= GetMaxZoom() && lZoom >= GetMinZoom() && lBars->GetSegmentsPerInterval() == lStart);
  SetInternalZoom(lZoom);
  fUpdating = false;
}

bool TQivChartBasePresenter::CopyToClipboard(TCopyToClipBoardMode pMode)
{
  if (pMode != ctmAuto && pMode != ctmImage)
    throw EUnknownEnumException::CreateForValue(pMode);
  GetChart()->ExportToClipBoard();
  return true;
}

void TQivChartBasePresenter::ColorizeSegment(int32_t pSegment)
{
  TQIVDiskSpaceGlobalOptions* lSettings = ChartSettingsOrNil();
  if (!lSettings)
    return;
  const TColor lColor = lSettings->ChartColorizeColor();
  if (lColor != clNone) {
    // Paints the segment at once; the branches below only decide where the colour is remembered
    // for later fills.
    GetChart()->GetSeries()->SetSegmentColor(pSegment, OpaqueChartColor(lColor));
    if (pSegment == cChartFreeSpaceSegment)
      lSettings->SetChartFreeSpaceColor(lColor);
    else if (pSegment == cChartOthersSegment) {
      lSettings->SetChartOtherSliceColor(lColor);
      // The properties are read, changed and written back as a whole, so the threshold and labels
      // set elsewhere are kept.
      TOthersSegmentProperties lOthers = GetChart()->GetSeries()->GetOthersSegment();
      lOthers.SegmentColor = OpaqueChartColor(lColor);
      GetChart()->GetSeries()->SetOthersSegment(lOthers);
    } else
      StoreSegmentColor(pSegment);
  }
  // One chosen colour serves one segment. It is cleared last, because StoreSegmentColor reads it
  // from the settings.
  lSettings->SetChartColorizeColor(clNone);
}

void TQivChartBasePresenter::StoreSegmentColor(int32_t pSegment)
{
  TQIVDiskSpaceGlobalOptions* lSettings = ChartSettingsOrNil();
  if (!lSettings)
    return;
  QList<TColor> lColors = lSettings->ChartColor();
  // An empty palette has no slot to fill, and the remainder below would divide by zero.
  if (lColors.isEmpty())
    return;
  const auto lCount = static_cast<int32_t>(lColors.size());
  // Wraps the segment number into the palette. C++ keeps the sign in a remainder, hence the added
  // lCount: with 5 colours, segment 7 uses slot 2 and segment -1 uses slot 4.
  lColors[((pSegment % lCount) + lCount) % lCount] = lSettings->ChartColorizeColor();
  lSettings->SetChartColor(lColors);
}

void TQivChartBasePresenter::ResetColors()
{
  if (TQIVDiskSpaceGlobalOptions* lSettings = ChartSettingsOrNil())
    lSettings->ResetChartColors();
}

bool TQivChartBasePresenter::ExportToFile(const TExportOptions& pOptions)
{
  // On the main thread the call must be direct, since a blocking queued call to one's own thread
  // deadlocks. Without an application object there is nothing to queue to.
  if (IsMainThread() || !QCoreApplication::instance())
    return ExportOnMainThread(pOptions);
  bool lResult = false;
  const Ref<TQivChartBasePresenter> lSelf(this);
  // Blocks until the lambda has run, which keeps the reference to lResult valid. The main thread
  // must be handling events meanwhile and must not be waiting for this thread.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [lSelf, pOptions, &lResult] { lResult = lSelf->ExportOnMainThread(pOptions); },
      Qt::BlockingQueuedConnection);
  return lResult;
}

bool TQivChartBasePresenter::ExportOnMainThread(const TExportOptions& pOptions)
{
  // The picture is taken from the live chart, so the element to export has to be shown first.
  Update(Supports<IHierarchicalElement>(pOptions.Settings.HierarchicalObject()), ualFull);
  // From here on, every way out shows the manager's element again, exceptions and refused file
  // types included. Being declared before lScreenAgain, it is destroyed after it, so the screen
  // font and scroll bar are back before that update.
  struct TShowManagersElementAgain
  {
    TQivChartBasePresenter& Presenter;
    ~TShowManagersElementAgain()
    {
      if (const Ref<IPresenterManager<IHierarchicalElement>> lManager = Presenter.GetPresenterManager())
        Presenter.Update(lManager->GetCurrentHierarchicalObject(), ualFull);
    }
  } lAgain{*this};
  // Lower case lets "Chart.PNG" pass.
  const QString lSuffix = QFileInfo(pOptions.FilePath).suffix().toLower();
  if (lSuffix != QLatin1String("png") && lSuffix != QLatin1String("jpg") && lSuffix != QLatin1String("jpeg") &&
      lSuffix != QLatin1String("bmp"))
    return false;
  IQivChartControl* lChart = GetChart();
  // A size the host cannot make is refused there, with the reason.
  const QSize lSize = GetExportImageSize(pOptions, QSize(lChart->GetWidth(), lChart->GetHeight()));
  const bool lForPaper = pOptions.MediaType == cmPrinter || pOptions.MediaType == cmPDF;
  const float lScreenFontSize = lChart->GetFontSize();
  auto* lBars = dynamic_cast<IBarChart*>(lChart);
  const int32_t lSegmentsPerInterval = lBars ? lBars->GetSegmentsPerInterval() : 0;
  if (lForPaper) {
    // Scales the font from the screen's resolution to 254: size 8 at 96 DPI becomes 8 * 254 / 96,
    // about 21.2. The max keeps a reported DPI of 0 from dividing by zero.
    lChart->SetFontSize(static_cast<float>(lScreenFontSize * 254.0 / std::max(1, lChart->GetLogicalDpiY())));
    lChart->setOption(qcoShowScrollBar, false);
  }
  if (lBars && TRunMode::Unattended()) {
    // Every bar on the one picture.
    lChart->setOption(qcoShowScrollBar, false);
    lBars->SetSegmentsPerInterval(lChart->GetSeries()->GetValueCount());
  }
  // Undoes the two changes above under the same conditions, so both places must be changed
  // together. It holds bare pointers, so the host must not be released during the export.
  struct TScreenAgain
  {
    IQivChartControl* Chart;
    IBarChart* Bars;
    bool ForPaper;
    float FontSize;
    int32_t SegmentsPerInterval;
    ~TScreenAgain()
    {
      if (ForPaper) {
        Chart->SetFontSize(FontSize);
        Chart->setOption(qcoShowScrollBar, true);
      }
      if (Bars && TRunMode::Unattended()) {
        Chart->setOption(qcoShowScrollBar, true);
        Bars->SetSegmentsPerInterval(SegmentsPerInterval);
      }
    }
  } lScreenAgain{lChart, lBars, lForPaper, lScreenFontSize, lSegmentsPerInterval};
  // Only operating system errors end in a dialog and false; other exceptions reach the caller once
  // the destructors have restored the chart.
  try {
    lChart->ExportWithResolution(pOptions.FilePath, lSize.width(), lSize.height());
  } catch (const EOSError& lError) {
    TDialog::ShowError(ResStr("Error"),
                       SysErrorMessage(lError.ErrorCode) + QLatin1String("\r\n") +
                           Format(QStringLiteral("%s: %s"),
                                  {TMetaDataHelper::GetCaption(TViewTypeHelper::ToMetaData(vt_DisplayPathWithoutName)),
                                   pOptions.FilePath}));
    return false;
  }
  return true;
}
