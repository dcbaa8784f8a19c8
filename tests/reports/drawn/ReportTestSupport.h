// Shared support of the paged-report tests: PDF files read back with poppler's tools
// (pdftotext -layout per page, pdfinfo's page count, pdfimages' image count), small golden
// images, the column set of printed reports, and trees of known rows.
#pragma once

#include "reports/drawn/Qiv.UI.PrintPreview.Presenter.h"
#include "tests/reports/text/ExportTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <memory>

namespace ReportTest {

using namespace ExportTest;

inline bool HasPopplerTools()
{
  return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

inline QString RunText(const QString& pProgram, const QStringList& pArguments)
{
  QProcess lProcess;
  lProcess.start(pProgram, pArguments);
  if (!lProcess.waitForFinished(60000))
    return QString();
  return QString::fromUtf8(lProcess.readAllStandardOutput());
}

// The text of page pPage (from 1; 0: all pages) as pdftotext -layout lays it out.
inline QString PdfText(const QString& pPath, int pPage = 0)
{
  QStringList lArguments{QStringLiteral("-layout")};
  if (pPage > 0)
    lArguments << QStringLiteral("-f") << QString::number(pPage) << QStringLiteral("-l") << QString::number(pPage);
  lArguments << pPath << QStringLiteral("-");
  return RunText(QStringLiteral("pdftotext"), lArguments);
}

inline int PdfPageCount(const QString& pPath)
{
  const QRegularExpressionMatch lMatch =
      QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
          .match(RunText(QStringLiteral("pdfinfo"), {pPath}));
  return lMatch.hasMatch() ? lMatch.captured(1).toInt() : -1;
}

inline int PdfImageCount(const QString& pPath)
{
  const QStringList lLines = RunText(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pPath})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return std::max(0, static_cast<int>(lLines.size()) - 2); // two header lines
}

// The non-empty lines of a text, trimmed, with runs of blanks made one, without the
// direction marks of formatted values, and with ligatures as their letters (a device may
// shape "fi" as one glyph).
inline QStringList Lines(const QString& pText)
{
  QStringList lResult;
  for (QString lLine : pText.split(QLatin1Char('\n'))) {
    lLine.remove(QChar(0x200E));
    const QString lSimple = lLine.normalized(QString::NormalizationForm_KC).simplified();
    if (!lSimple.isEmpty())
      lResult.append(lSimple);
  }
  return lResult;
}

// The index of the first line from pFrom that contains pText; -1 when none does.
inline qsizetype LineWith(const QStringList& pLines, const QString& pText, qsizetype pFrom = 0)
{
  for (qsizetype i = pFrom; i < pLines.size(); ++i)
    if (pLines.at(i).contains(pText))
      return i;
  return -1;
}

// The golden image of tests/fixtures/reports; with KORVALIN_WRITE_GOLDEN set in the
// environment the image is written there instead (to make or renew a golden image, which
// is then looked at before it is committed).
inline bool MatchesGolden(const QImage& pImage, const QString& pName, QString& pWhy)
{
  const QString lPath = FixturePath(QStringLiteral("reports/") + pName);
  const QImage lImage = pImage.convertToFormat(QImage::Format_ARGB32);
  if (!qEnvironmentVariableIsEmpty("KORVALIN_WRITE_GOLDEN")) {
    lImage.save(lPath);
    pWhy = QStringLiteral("written");
    return true;
  }
  const QImage lGolden = QImage(lPath).convertToFormat(QImage::Format_ARGB32);
  if (lGolden.isNull()) {
    pWhy = QStringLiteral("no golden image ") + lPath;
    return false;
  }
  if (lGolden.size() != lImage.size()) {
    pWhy = QStringLiteral("size differs");
    return false;
  }
  for (int y = 0; y < lImage.height(); ++y)
    for (int x = 0; x < lImage.width(); ++x)
      if (lImage.pixel(x, y) != lGolden.pixel(x, y)) {
        pWhy = QStringLiteral("pixel (%1, %2) is %3, golden %4")
                   .arg(x)
                   .arg(y)
                   .arg(lImage.pixel(x, y), 8, 16, QLatin1Char('0'))
                   .arg(lGolden.pixel(x, y), 8, 16, QLatin1Char('0'));
        return false;
      }
  return true;
}

// Name, Size and Files, visible on paper and in PDF files; widths in screen pixels.
inline Ref<IViewTypeColumns> PrintColumns(int pNameWidth = 300)
{
  const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmPrinter, cmPDF});
  const std::pair<TViewType, int> cColumns[] = {{vt_Name, pNameWidth}, {vt_Size, 120}, {vt_Files, 80}};
  for (const auto& [lType, lWidth] : cColumns) {
    lSet->AddColumn(Own(lType), TMediaTypes());
    const Ref<IColumn> lColumn = lSet->GetColumn(Own(lType));
    for (TMediaType lMedia : {cmPrinter, cmPDF}) {
      lColumn->GetMedia()->GetItem(lMedia)->SetVisible(true);
      lColumn->GetMedia()->GetItem(lMedia)->SetWidth(lWidth);
    }
  }
  lSet->InvalidateVisibleOrder();
  return lSet;
}

// The printed media with headers, summary and margins of 1 cm; no appending.
inline void PreparePrintMedia(TPublishedExportSettings& pSettings)
{
  for (TMediaType lMedia : {cmPrinter, cmPDF}) {
    TMediaSettings& lMedium = pSettings.Medium(lMedia);
    lMedium.SetUseDetailsViewColumns(false);
    lMedium.SetAppendtoFiles(false);
    lMedium.SetHeaderSettings(THeaderSettings{ColumnHeaders, SummaryInformation});
    lMedium.SetPrintMargins(TRect::Create(100, 100, 100, 100));
  }
}

// Settings exporting pRoot's folders and files through the scan tree's view model, whose
// title is pTitle.
inline TExportSettings TitledTreeSettings(const Ref<IHierarchicalElement>& pRoot, const QString& pTitle)
{
  TExportSettings lSettings = TreeSettings(pRoot);
  lSettings.Presenter = {Ref<IInterface>(Make<TDefaultHierarchicalViewModelProvider>(pTitle))};
  return lSettings;
}

// A tree of pFolders folders "f00".. holding pFiles files "n000.dat".. each.
inline QString BuildWideTree(const QString& pPath, int pFolders, int pFiles)
{
  for (int lFolder = 0; lFolder < pFolders; ++lFolder) {
    const QString lDir = pPath + QStringLiteral("/f%1").arg(lFolder, 2, 10, QLatin1Char('0'));
    QDir().mkpath(lDir);
    for (int lFile = 0; lFile < pFiles; ++lFile)
      WriteBytes(lDir + QStringLiteral("/n%1.dat").arg(lFile, 3, 10, QLatin1Char('0')), QByteArray(lFile + 1, 'x'));
  }
  return pPath;
}

// The paper view of a preview over page images: A4 at one pixel per millimetre unless
// told otherwise.
class TImagePreviewView : public TInterfacedObject, public virtual IPrintPreviewView
{
public:
  int PageCount() override { return static_cast<int>(fPages.size()); }
  int CurrentPage() override { return fCurrent; }
  void SetCurrentPage(int pPage) override
  {
    fCurrent = pPage;
    Changed();
  }
  int Zoom() override { return fZoom; }
  void SetZoom(int pPercent) override { fZoom = std::clamp(pPercent, fMinZoom, fMaxZoom); }
  void ZoomToFitPage() override { fZoom = 55; }
  void SetZoomLimits(int pMinimum, int pMaximum) override
  {
    fMinZoom = pMinimum;
    fMaxZoom = pMaximum;
  }
  int MinZoom() override { return fMinZoom; }
  int MaxZoom() override { return fMaxZoom; }
  void BeginDoc() override { ++BeginCount; }
  void EndDoc() override
  {
    fPainter.reset();
    fCurrent = fPages.isEmpty() ? 0 : 1;
    Changed();
  }
  void Clear() override
  {
    fPainter.reset();
    fPages.clear();
    fCurrent = 0;
  }
  QPainter* NewPage() override
  {
    fPainter.reset();
    auto lPage = std::make_shared<QImage>(PageSize, QImage::Format_RGB32);
    lPage->setDotsPerMeterX(DotsPerMeter);
    lPage->setDotsPerMeterY(DotsPerMeter);
    lPage->fill(Qt::white);
    fPages.append(lPage);
    fPainter = std::make_unique<QPainter>(lPage.get());
    fCurrent = PageCount();
    Changed();
    return fPainter.get();
  }
  QPainter* Canvas() override { return fPainter.get(); }
  void DeletePage(int pIndex) override
  {
    const int lPage = pIndex == -1 ? fCurrent : pIndex;
    if (lPage < 1 || lPage > PageCount())
      return;
    fPages.removeAt(lPage - 1);
    fCurrent = std::min(fCurrent, PageCount());
    Changed();
  }
  void RepaintPaper() override { ++Repaints; }
  void UsePrinterPaperSettings() override
  {
    if (NoPrinter)
      throw EPrinter(QStringLiteral("no printer"));
  }
  QSize PageExtent() override { return PageSize * (100000 / DotsPerMeter); }
  bool ThumbnailsVisible() override { return fThumbnails; }
  void SetThumbnailsVisible(bool pValue) override
  {
    fThumbnails = pValue;
    ThumbnailsSeen.append(pValue);
  }
  void SetChangeHandler(std::function<void()> pHandler) override { fChanged = std::move(pHandler); }

  // Makes pCount empty pages.
  void MakePages(int pCount)
  {
    Clear();
    for (int i = 0; i < pCount; ++i)
      NewPage();
    EndDoc();
  }

  QSize PageSize{210, 297};
  int DotsPerMeter = 1000;
  bool NoPrinter = true;
  int BeginCount = 0;
  int Repaints = 0;
  QList<bool> ThumbnailsSeen;

  const QImage& Page(int pIndex) const { return *fPages.at(pIndex); }

private:
  void Changed()
  {
    if (fChanged)
      fChanged();
  }

  QList<std::shared_ptr<QImage>> fPages;
  std::unique_ptr<QPainter> fPainter;
  std::function<void()> fChanged;
  int fCurrent = 0;
  int fZoom = 100;
  int fMinZoom = 1;
  int fMaxZoom = 1000;
  bool fThumbnails = true;
};

} // namespace ReportTest
