/*
 * Redraws the age-of-files bars for the shown folder and starts a file search over the bar clicked
 * last. An update resets the chart and then either leaves only a title about the missing
 * distribution, or composes a title and hands the distribution to the base class's FillChart. The
 * text form is rebuilt in the same pass, heading first and interval lines after it, so it matches
 * the bars. The search joins the clicked index with the intervals and date type of the folder's
 * root.
 */
#include "charts/Korvalin.Presenter.Charts.AgeOfFiles.h"

#include "classification/Qiv.FileAge.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "search/settings/Search.Options.MatchOptions.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

void TKRVAgeOfFilesChartPresenter::_UpdateChartInternal()
{
  // Read before the base update and Reset, so that the zoom in force on entry can be put back once
  // the bars exist.
  const int32_t lZoom = GetInternalZoom();
  TAgeOfFilesBaseChartPresenter::_UpdateChartInternal();
  IQivChartControl* lChart = GetChart();
  lChart->BeginEdit();
  // The destructor runs on the early returns too, so BeginEdit keeps its EndEdit and the chart is
  // configured again even when it holds only a title.
  struct TEndEdit
  {
    TKRVAgeOfFilesChartPresenter& Presenter;
    ~TEndEdit()
    {
      Presenter.GetChart()->EndEdit();
      Presenter.ConfigureChart(*Presenter.GetChart());
    }
  } lEnd{*this};
  lChart->Reset();
  fFileAgesAsText.clear();
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  if (!lFolder)
    return;
  const Ref<IFileAgeDistribution> lDistribution = GetFileAgeDistribution();
  if (!lDistribution) {
    // If the root folder has a distribution, only this folder lacks one and the title stays empty.
    // Otherwise the option decides between asking for a rescan and reporting it as off, the latter
    // also without settings.
    const Ref<IDistributionProvider> lRootFolder =
        Supports<IDistributionProvider>(lFolder->GetRoot() ? lFolder->GetRoot()->GetRootFolder() : nullptr);
    const TQIVDiskSpaceGlobalOptions* lSettings = ChartSettings();
    if (lRootFolder && lRootFolder->GetFileAgeDistribution(nullptr, dtNone))
      lChart->SetTitle(QString());
    else if (lSettings && lSettings->FileAgeStatistics())
      lChart->SetTitle(ResStr("A rescan must be performed to gather this information."));
    else
      lChart->SetTitle(ResStr("The option to create this statistics is currently not activated."));
    return;
  }
  const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(lFolder->GetRoot());
  QString lTitle = lFolder->GetFormattedString(Own(vt_Title)) + QLatin1Char(' ') +
                   TFileAges::DateTypeToStr(lRoot ? lRoot->GetFileAgesDateType() : dtNone) + QLatin1String("\r\n") +
                   GetViewTypeCaption();
  // Judged by file count, so a folder holding only zero-byte files is not called empty.
  if (lFolder->GetPlainValue(Own(vt_Files)) == 0) {
    const TAttributes lAttributes = lFolder->GetAttributes();
    const QString lMessage =
        lAttributes != AttributesUnknown && (lAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
            ? ResStr("This folder is a symbolic link. For links to external targets, you can enable the option to "
                     "follow these links in the Options dialog.")
            : ResStr("This folder is empty");
    lTitle += QLatin1String("\r\n(") + lMessage + QLatin1Char(')');
  }
  lChart->SetTitle(lTitle);
  // Has to precede FillChart, which appends its interval lines to this text.
  fFileAgesAsText = lChart->GetTitle() + QLatin1String("\r\n");
  FillChart(lDistribution, lFolder);
  if (lZoom != 100)
    StepZoom(lZoom);
}

void TKRVAgeOfFilesChartPresenter::ShowFilesOfFileAge(QObject*)
{
  const Ref<IHierarchicalElement> lFolder = GetCurrentHierarchicalObject();
  const Ref<IFileAges> lAges = RootFileAges();
  if (!fSearch || !lFolder || !lAges || !CanExtractSearchExpression())
    return;
  const Ref<TKRVFileMatchOptions> lOptions = Make<TKRVFileMatchOptions>();
  lOptions->ExpressionTree = ExtractSearchExpression();
  lOptions->Title = lAges->GetLabel(GetLastClickedIndex());
  fSearch->StartFileSearch(lFolder, Ref<IInterface>(lOptions), TPresenterIDHelper::CreateNew(), true);
}
