/*
 * Turns a scan tree, a row list or a view model's rows into calls of virtual writing methods and,
 * for file formats, sends UTF-8 to disk in blocks. PerformExport writes the summary and passes
 * rows to ExportList, which fixes columns, cell rules and progress budget, then has ExportElements
 * walk the rows. The walk writes in order on the calling thread, while pool threads may format
 * file rows ahead (PrepareFolder) or fill the metadata cache (StartPrefetch). The list's fields
 * are set before that walk because both sides read them. Dispose must follow the last
 * PerformExport: it commits the file and balances Initialize.
 */
#include "reports/text/Qiv.Hierarchical.Exporting.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/files/Qiv.Product.h"
#include "core/files/Qiv.Streams.h"
#include "core/threading/Qiv.Progress.h"
#include "core/threading/ThreadPool.h"
#include "core/time/Qiv.FormatSettings.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Korvalin.ScanErrors.h"
#include "model/Qiv.FillsHere.h"
#include "model/Qiv.FullPathMemo.h"
#include "model/Qiv.MetaData.Cache.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/framework/Qiv.Presenter.Kinds.Interfaces.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <limits>
#include <typeinfo>
#include <vector>

QIV_REGISTER_INTERFACE_TYPE(IExportMaster);

namespace {

// Restores the scan's throttle whatever ends the list.
class TThrottleOverride
{
public:
  explicit TThrottleOverride(bool pActive)
      : fActive(pActive)
  {
    if (fActive)
      TModelSettings::BeginThrottleOverride();
  }
  ~TThrottleOverride()
  {
    if (fActive)
      TModelSettings::EndThrottleOverride();
  }
  // Not copyable, because the destructor of a second object would end the same override once more
  // than it was begun.
  TThrottleOverride(const TThrottleOverride&) = delete;
  TThrottleOverride& operator=(const TThrottleOverride&) = delete;

private:
  bool fActive;
};

} // namespace

// Maps one character to one character, so the length of the text stays the same: a tab (0x09)
// becomes U+2409, a line feed (0x0A) becomes U+240A, and DEL (0x7F) becomes U+2421, which lies
// outside the simple offset and needs its own branch.
QString ControlCharactersAsSymbols(const QString& pText)
{
  // Most texts have none: they are handed back as they are, without a copy.
  const auto lControl = [](QChar pChar) { return pChar.unicode() < 0x20 || pChar.unicode() == 0x7F; };
  if (std::none_of(pText.cbegin(), pText.cend(), lControl))
    return pText;
  QString lResult = pText;
  for (QChar& lChar : lResult) {
    const char16_t lCode = lChar.unicode();
    if (lCode < 0x20)
      lChar = QChar(char16_t(0x2400 + lCode));
    else if (lCode == 0x7F)
      lChar = QChar(char16_t(0x2421));
  }
  return lResult;
}

// ---- TBaseExport ---------------------------------------------------------------------------

QString TBaseExport::GetExportTitleLine(const QString& pExportTitle)
{
  if (!pExportTitle.isEmpty())
    return pExportTitle;
  const std::shared_ptr<const TFormatSettings> lFormat = TFormatSettings::Current();
  // The time is read once, so that the date and the time of day in the title belong to the same
  // moment even around midnight.
  const TDateTime lNow = Now();
  return TProductInfo::ProductName() + ResStr(" Report, ") + FormatDateTime(lFormat->ShortDateFormat, lNow) +
         QStringLiteral("  ") + FormatDateTime(lFormat->ShortTimeFormat, lNow);
}

// The title is followed by those root columns that have a value, joined by " - "; an empty one
// leaves no dangling dash. Without a root object the line is empty.
QString TBaseExport::GetExportHeaderLine(const Ref<IHierarchicalObject>& pRoot)
{
  if (!pRoot)
    return QString();
  QString lLine = pRoot->GetFormattedString(Own(vt_Title));
  if (const Ref<IHierarchicalRoot> lRoot = pRoot->GetRoot()) {
    for (const TShellColumnId& lColumn : {RootDisplayTitleColumn, RootExcludedObjectsColumn}) {
      const QString lValue = lRoot->GetFormattedString(lColumn);
      if (!lValue.isEmpty())
        lLine += QStringLiteral(" - ") + lValue;
    }
    // A report of a stopped scan says that its figures are short of the target's.
    if (IsStoppedScan(lRoot->GetState()))
      lLine += QStringLiteral(" - ") + StoppedScanText() + QStringLiteral(", ") + ResStr("incomplete");
  }
  return lLine;
}

// Prefers the root's drive text and its volume figures; without a drive text the figures come from
// the item itself and the line is labelled as quota usage. A capacity of 500 with 200 free gives
// 300 used; a capacity of 0 with 50 free gives "n/a" for size and used, but still shows the free
// space.
QString TBaseExport::GetDriveInformationString(const Ref<IHierarchicalObject>& pItem, const QString& pDivider)
{
  if (!pItem)
    return QString();
  const Ref<IHierarchicalRoot> lRoot = pItem->GetRoot();
  const QString lDrive = lRoot ? lRoot->GetFormattedString(RootDriveInfoColumn) : QString();
  QString lText;
  int64_t lCapacity = NoPlainValue;
  int64_t lFree = NoPlainValue;
  if (!lDrive.isEmpty()) {
    // A non-empty drive text can only have come from lRoot, so lRoot needs no null test in this
    // branch.
    lText = ResStr("Drive: ") + lDrive + pDivider + QLatin1Char(' ');
    lCapacity = lRoot->GetPlainValue(TShellColumns::Volume_TotalSpace());
    lFree = lRoot->GetPlainValue(TShellColumns::Volume_FreeSpace());
  } else {
    lText = ResStr("Quota Usage") + QStringLiteral(": ");
    lCapacity = pItem->GetPlainValue(TShellColumns::Volume_TotalSpace());
    lFree = pItem->GetPlainValue(TShellColumns::Volume_FreeSpace());
  }
  // The size tree answers 0 where it knows no volume figures: a volume has a capacity, and
  // without one a free space of 0 is no figure either.
  if (lCapacity <= 0) {
    lCapacity = NoPlainValue;
    if (lFree == 0)
      lFree = NoPlainValue;
  }
  if (lFree < 0)
    lFree = NoPlainValue;
  // With neither figure known, the label alone would say nothing, so the whole line is dropped. A
  // capacity and a free space that are both 0 end up here.
  if (lCapacity == NoPlainValue && lFree == NoPlainValue)
    return QString();
  const TSizeFormat lFormat = TModelSettings::Current()->SizeFormat;
  auto lAmount = [&](int64_t pValue) { return pValue == NoPlainValue ? ResStr("n/a") : lFormat.Format(pValue); };
  lText += ResStr("Size") + QStringLiteral(": ") + lAmount(lCapacity) + pDivider;
  // The used space is a difference, so it needs both figures; with one of them unknown it is
  // "n/a", even when the other is shown.
  lText += QLatin1Char(' ') + ResStr("Used") + QStringLiteral(": ") +
           (lCapacity == NoPlainValue || lFree == NoPlainValue ? ResStr("n/a") : lFormat.Format(lCapacity - lFree)) +
           pDivider;
  lText += QLatin1Char(' ') + ResStr("Free") + QStringLiteral(": ") + lAmount(lFree) + pDivider;
  return lText;
}

// Without a single exported object the first row of the list stands for all of them. This opens an
// enumerator of its own on the rows before the walk does, so the rows must allow more than one
// pass; PerformExport sees to that.
QString TBaseExport::GetRootDriveInformation(const QString& pDivider) const
{
  if (const Ref<IHierarchicalObject> lObject = fExportSettings.HierarchicalObject())
    return GetDriveInformationString(lObject, pDivider);
  if (const Ref<IEnumerable<Ref<IMetaDataFormatter>>> lItems =
          Supports<IEnumerable<Ref<IMetaDataFormatter>>>(fExportSettings.RootFolder)) {
    const Ref<IEnumerator<Ref<IMetaDataFormatter>>> lFirst = lItems->GetEnumerator();
    if (lFirst->MoveNext())
      return GetDriveInformationString(Supports<IHierarchicalObject>(lFirst->GetCurrent()), pDivider);
  }
  return QString();
}

bool TBaseExport::IsTextColumn(const TShellColumnId& pColumn)
{
  static constexpr TViewTypes cTextColumns{vt_Name,
                                           vt_DisplayPath,
                                           vt_Owner,
                                           vt_Attributes,
                                           vt_FileType,
                                           vt_Extension,
                                           vt_DisplayPathWithoutName,
                                           vt_Permissions,
                                           vt_Version,
                                           vt_Error,
                                           vt_Annotation,
                                           vt_Title,
                                           vt_MD5,
                                           vt_UserFullName,
                                           vt_UserComment,
                                           vt_OfficeAuthor,
                                           vt_SHA256,
                                           vt_InheritPermissions,
                                           vt_OwnPermissions,
                                           vt_LinkTarget,
                                           vt_Description,
                                           vt_NameWithoutExtension,
                                           vt_LocalPathOnRemoteSystem,
                                           vt_FullPath,
                                           vt_PathWithoutName};
  return TMetaDataHelper::IsInViewTypes(pColumn, cTextColumns);
}

// When the cells are written without units, the unit moves into the caption of the size columns: a
// suffix of "MB" makes "Size (MB)" out of "Size". Columns that hold no sizes keep their caption.
QString TBaseExport::GetColumnCaption(const Ref<IColumn>& pColumn, const TMediaSettings& pMedia)
{
  QString lCaption = pColumn->GetCaption();
  if (pMedia.IncludeUnits())
    return lCaption;
  static const TViewType cSizeColumns[] = {vt_Size,       vt_Allocated,          vt_Wasted,
                                           vt_CDSize,     vt_AverageFileSize,    vt_ADS,
                                           vt_SizeChange, vt_SizeChangeLastWeek, vt_SizeChangeLastMonth};
  const TShellColumnId lId = pColumn->GetMetaData();
  if (!std::any_of(std::begin(cSizeColumns), std::end(cSizeColumns),
                   [&](TViewType lType) { return Own(lType) == lId; }))
    return lCaption;
  const TSizeUnit lUnit = pMedia.SizeUnit();
  // With these two settings there is no one fixed unit to name for the whole column, so the
  // caption stays as it is.
  if (lUnit == suAuto || lUnit == suDefault)
    return lCaption;
  return lCaption + QStringLiteral(" (") + TSizeUnitHelper::GetSuffix(lUnit).trimmed() + QLatin1Char(')');
}

// Takes the settings once; fMedia marks that it has happened. GetColumns calls this too and may
// run before Initialize, and both must work from the same snapshot even if the program's settings
// change in between.
void TBaseExport::TakeSettings()
{
  if (fMedia)
    return;
  fOptions = TModelSettings::Current();
  if (const Ref<IMediaOptions> lMedia = Supports<IMediaOptions>(fOptions->MediaOptions))
    fMedia = Make<TMediaSettings>(lMedia->GetItem(MediaType()).get());
  else
    fMedia = Make<TMediaSettings>(MediaType());
  if (const Ref<IViewTypeColumns> lColumns = Supports<IViewTypeColumns>(fOptions->Columns))
    fSettingsColumns = Make<TViewTypeColumns>(lColumns);
}

// Runs once per Dispose, guarded by fWasInitialized in PerformExport. Derived classes call this
// first, since their own setup reads the media settings that TakeSettings fetches.
void TBaseExport::Initialize()
{
  TakeSettings();
  fProgress = fExportSettings.Progress;
  if (!fProgress)
    fProgress = Make<TDummyProgressControl>();
  fLevel = 0;
  if (!fProgressInitialized)
    fProgress->SetCaption(TProductInfo::ProductName() + QLatin1Char(' ') + TMediaTypeHelper::GetCaption(MediaType()) +
                          QLatin1Char(' ') + ResStr("Export"));
  fProgress->Show();
  // Must be paired with EndNoAsync; fNoAsync records that the pair is open, so that Dispose closes
  // it exactly once.
  TMetaDataCache::BeginNoAsync();
  fNoAsync = true;
  // Set last, so that after an error further up Dispose does not undo steps that were not taken.
  fWasInitialized = true;
}

// May be called more than once: the flag is cleared before anything else, and a second call
// returns at once. It also does nothing for an exporter that was never initialized.
void TBaseExport::Dispose()
{
  if (!fWasInitialized)
    return;
  fWasInitialized = false;
  if (fNoAsync) {
    fNoAsync = false;
    TMetaDataCache::EndNoAsync();
  }
  // With fProgressInitialized the progress display is run by the caller, who set its caption and
  // maximum, so it is left open here.
  if (!fProgressInitialized && fProgress)
    fProgress->Close();
}

bool TBaseExport::IsCanceled()
{
  return fProgress && fProgress->IsCancellationRequested();
}

// May be called several times before Dispose: Initialize runs on the first call only, so later
// exports continue with the same settings, progress display and, in a file exporter, the same open
// file.
void TBaseExport::PerformExport(const TExportSettings& pExportSettings)
{
  const Ref<IHierarchicalObject> lObject = pExportSettings.HierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lObject ? lObject->GetRoot() : nullptr; // held for the run
  fExportSettings = pExportSettings;
  // Rows handed over as a sequence may be a cursor that can be walked once only: they are
  // taken once here, and the header's drive line and the walk read what was taken. A list
  // gives every walk all its rows and is read in place.
  if (!lObject && !Supports<IMetaDataFormatter>(fExportSettings.RootFolder) &&
      !Supports<ISimpleList<Ref<IMetaDataFormatter>>>(fExportSettings.RootFolder))
    if (const Ref<IEnumerable<Ref<IMetaDataFormatter>>> lRows =
            Supports<IEnumerable<Ref<IMetaDataFormatter>>>(fExportSettings.RootFolder)) {
      const Ref<IConcurrentList<Ref<IMetaDataFormatter>>> lTaken =
          TConcurrentList<Ref<IMetaDataFormatter>>::CreateList();
      lTaken->AddRange(lRows);
      // This changes the exporter's own settings; pExportSettings keeps the caller's sequence,
      // which has been walked by now. Code further down must therefore read
      // fExportSettings.RootFolder.
      fExportSettings.RootFolder = lTaken;
    }
  fCurrentElement = Supports<IHierarchicalElement>(lObject);
  if (!fWasInitialized)
    Initialize();
  if (!fProgressInitialized) {
    fProgress->SetMarquee(true);
    fProgress->SetMax(0);
    fProgress->SetPosition(0);
    int64_t lMax = 0;
    // A presenter counts for 100 units, so three presenters give a maximum of 300. The sum is kept
    // in 64 bits and capped before it goes to the 32-bit progress display.
    for (qsizetype i = 0; i < fExportSettings.Presenter.size(); ++i)
      lMax += 100;
    fProgress->SetMax(static_cast<int32_t>(std::min<int64_t>(lMax, std::numeric_limits<int32_t>::max())));
  }
  fProgress->SetMarquee(false);
  // The header comes before the test for rows below, so an export without presenter and root
  // folder still writes its summary.
  if (IncludeSummary())
    WriteReportHeader(lObject);
  // Without a presenter the root folder itself is the list. No view model is passed, so ExportList
  // formats each cell through the row's own formatter and works without a step limit.
  if (fExportSettings.Presenter.isEmpty()) {
    if (!fExportSettings.RootFolder)
      return;
    if (lObject && !fProgressInitialized) {
      const int64_t lFolders = lObject->GetPlainValue(Own(vt_Folders));
      if (lFolders > 0)
        fProgress->SetMax(static_cast<int32_t>(std::min<int64_t>(lFolders, std::numeric_limits<int32_t>::max())));
    }
    ExportList(fExportSettings.RootFolder, GetColumns(), fExportSettings.RecursionLevel, nullptr);
    return;
  }
  bool lFirst = true;
  for (const Ref<IInterface>& lPresenter : std::as_const(fExportSettings.Presenter)) {
    if (!lFirst)
      WriteSeparator();
    lFirst = false;
    Ref<IExportViewModel> lViewModel = Supports<IExportViewModel>(lPresenter);
    if (!lViewModel && Supports<IDirectoryTreeBasePresenter>(lPresenter)) {
      // The directory tree is written as the tree shows it: from its top node, the exported
      // folder itself (a root's folder, or the group's), down to the level. Its children
      // alone would leave out the root's own row, and a scan file would lose its root.
      ExportList(fExportSettings.RootFolder, GetColumns(), fExportSettings.RecursionLevel,
                 Make<TDefaultHierarchicalViewModelProvider>(QString()));
    } else if (lViewModel) {
      // A view model given as the presenter: its rows for the export's object.
      const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lObject);
      // The view model computes rows for a single exported element. When the export is a list of
      // rows there is no such element, and the rows are taken as they were given.
      const Ref<IInterface> lRows =
          lElement ? Ref<IInterface>(lViewModel->ComputeViewModel(lElement)) : fExportSettings.RootFolder;
      ExportList(lRows, GetColumns(), fExportSettings.RecursionLevel, lViewModel);
    } else {
      // The two halves make up the 100 units planned for this presenter, because ExportPresenter
      // gets no budget to step through.
      fProgress->StepIt(50, QString(), QString());
      ExportPresenter(lPresenter);
      fProgress->StepIt(50, QString(), QString());
    }
    // Tested after the presenter, so one that has begun is finished in its own way, with levels
    // and list properly closed, before the loop ends.
    if (IsCanceled())
      break;
  }
}

void TBaseExport::ExportPresenter(const Ref<IInterface>&)
{
  throw ENotImplemented(QStringLiteral("This exporter does not export presenters that are no lists"));
}

// Builds a new column set on each call from the settings taken by TakeSettings. Only with the
// option to use the details view's columns are the screen's settings copied to this medium and
// then adjusted.
Ref<IViewTypeColumns> TBaseExport::GetColumns()
{
  TakeSettings();
  Ref<IViewTypeColumns> lColumns =
      fSettingsColumns ? Ref<IViewTypeColumns>(Make<TViewTypeColumns>(fSettingsColumns)) : Make<TViewTypeColumns>();
  if (!fMedia->UseDetailsViewColumns())
    return lColumns;
  const TMediaType lMedia = MediaType();
  lColumns->GetUIListMapper()->CopyScreenSettingsTo(lMedia);
  Ref<IColumn> lName;
  Ref<IColumn> lDisplayPath;
  lColumns->TryGetValue(Own(vt_Name), lName);
  lColumns->TryGetValue(Own(vt_DisplayPath), lDisplayPath);
  // These media show the hierarchy by name, so the name column is switched on even if the screen
  // hides it.
  if (lMedia == cmPrinter || lMedia == cmHTML || lMedia == cmPDF) {
    if (lName)
      lName->GetMedia()->GetItem(lMedia)->SetVisible(true);
  } else if (lMedia == cmExcel || lMedia == cmText || lMedia == cmCSV || lMedia == cmMail) {
    // In these media a row has to identify its item without the tree around it, so the full path
    // takes over from the name. With the name in position 0, the path moves to position 0 and the
    // name is hidden; a path column that is visible already leaves both columns untouched.
    if (lDisplayPath && !lDisplayPath->GetMedia()->GetItem(lMedia)->GetVisible()) {
      const Ref<IColumnSettings> lPathSettings = lDisplayPath->GetMedia()->GetItem(lMedia);
      lPathSettings->SetVisible(true);
      if (lName) {
        const Ref<IColumnSettings> lNameSettings = lName->GetMedia()->GetItem(lMedia);
        lPathSettings->SetOrder(lNameSettings->GetOrder());
        lNameSettings->SetVisible(false);
      }
    }
  }
  // Order and visibility were changed on the column settings directly, so an order computed
  // earlier no longer holds.
  lColumns->InvalidateVisibleOrder();
  return lColumns;
}

// For the list being written the answer comes from fListVisibleColumns, which spares an
// enumeration per row. ExportList must clear fListColumns before it fills that cache, or this
// would return the previous content. A null column set gives no columns.
QList<Ref<IColumn>> TBaseExport::VisibleColumns(const Ref<IViewTypeColumns>& pColumns) const
{
  QList<Ref<IColumn>> lResult;
  if (!pColumns)
    return lResult;
  if (pColumns == fListColumns)
    return fListVisibleColumns;
  const Ref<IEnumerator<Ref<IColumn>>> lVisible = pColumns->GetVisibleEnumerator(MediaType());
  while (lVisible->MoveNext())
    lResult.append(lVisible->GetCurrent());
  return lResult;
}

QString TBaseExport::GetFormattedValue(const Ref<IMetaDataFormatter>& pItem, const TShellColumnId& pColumn,
                                       const Ref<IExportViewModel>& pViewModel) const
{
  // Outside a list fListSizeFormat is empty and the medium's format is used; within a list one
  // stored format serves all cells.
  if (pViewModel)
    return pViewModel->GetText(pItem, pColumn, fCurrentElement,
                               fListSizeFormat ? *fListSizeFormat : fMedia->SizeFormat());
  return pItem->GetFormattedString(pColumn);
}

// pColumn is an index into the visible columns of the list being written, and pObject is what
// RowObject returned for the row. The rules are either one per visible column or absent
// altogether, so with an empty rule list the first test sends each cell to GetFormattedValue.
QString TBaseExport::ListCellText(const Ref<IMetaDataFormatter>& pItem, IHierarchicalObject* pObject,
                                  qsizetype pColumn) const
{
  if (pColumn >= qsizetype(fListCellRules.size()) || fListCellRules[size_t(pColumn)].Kind == TViewModelCells::ckOwn)
    return GetFormattedValue(pItem, fListColumnIds.at(pColumn), fListViewModel);
  const TViewModelCells::TRule& lRule = fListCellRules[size_t(pColumn)];
  if (lRule.Kind == TViewModelCells::ckFormatted && lRule.Formatted == THierarchicalComparer::fkObjectText)
    return pItem->GetFormattedString(lRule.Column);
  // The size format is dereferenced without a test: rules exist only while ExportList has the
  // format set.
  return TViewModelCells::Text(*fOptions, lRule, pItem.get(), pObject, *fListSizeFormat);
}

// Without cell rules nobody uses the object, so the interface query per row is saved and null is
// returned.
Ref<IHierarchicalObject> TBaseExport::RowObject(const Ref<IMetaDataFormatter>& pItem) const
{
  return fListCellRules.empty() ? nullptr : Supports<IHierarchicalObject>(pItem);
}

// Unlike ListCellText this does not check the index: call it only for a column that has a cell
// rule.
int64_t TBaseExport::ListCellNumber(const Ref<IMetaDataFormatter>& pItem, IHierarchicalObject* pObject,
                                    qsizetype pColumn) const
{
  return TViewModelCells::PlainNumber(*fOptions, fListCellRules[size_t(pColumn)], pItem.get(), pObject);
}

// Values are joined even when empty, so the columns keep their places: "a", "" and "c" with the
// separator ";" give "a;;c". An empty pSeparator stands for the medium's list separator, as in
// GetColumnHeaderLine, and the two must agree for the captions to match the cells.
QString TBaseExport::GetElementLine(const Ref<IMetaDataFormatter>& pItem, TMediaType pMedia,
                                    const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel,
                                    const QString& pSeparator)
{
  const QString lSeparator = pSeparator.isEmpty() ? fMedia->ListSeparator() : pSeparator;
  QStringList lValues;
  for (const Ref<IColumn>& lColumn : VisibleColumns(pColumns))
    lValues.append(GetFormattedValue(pItem, lColumn->GetMetaData(), pViewModel));
  return lValues.join(lSeparator);
}

QString TBaseExport::GetColumnHeaderLine(const Ref<IViewTypeColumns>& pColumns, const QString& pSeparator)
{
  QStringList lCaptions;
  for (const Ref<IColumn>& lColumn : VisibleColumns(pColumns))
    lCaptions.append(GetColumnCaption(lColumn, *fMedia));
  return lCaptions.join(pSeparator.isEmpty() ? fMedia->ListSeparator() : pSeparator);
}

bool TBaseExport::IncludeColumnHeaders() const
{
  // Before TakeSettings has run there are no media settings, and the answer is no.
  return fMedia && fMedia->HeaderSettings().Contains(ColumnHeaders);
}

bool TBaseExport::IncludeSummary() const
{
  return fMedia && fMedia->HeaderSettings().Contains(SummaryInformation);
}

// Keeps the steps of one list within the budget set by ExportList. With 5 steps left, Step(8)
// advances by 5 and later calls do nothing, so a count that was estimated too low cannot push the
// progress past its share.
void TBaseExport::Step(int64_t pAmount)
{
  if (fBudget <= 0 || pAmount <= 0)
    return;
  const int64_t lStep = std::min(pAmount, fBudget);
  fBudget -= lStep;
  fProgress->StepIt(static_cast<int32_t>(std::min<int64_t>(lStep, std::numeric_limits<int32_t>::max())), QString(),
                    QString());
}

// Advances the progress for rows that are passed over, because the budget may have counted them. A
// skipped folder with 3 subfolders and 20 files counts 23 when files are listed and 3 when they
// are not; any other item, or any item when the budget leaves out sub-items, counts 1.
void TBaseExport::CountSkipped(const Ref<IMetaDataFormatter>& pItem)
{
  const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pItem);
  if (lObject && fCountSkipped && lObject->GetHierarchicalObjectType() == htFolder) {
    // Columns without a value may answer with a negative number, which must not reduce the amount.
    int64_t lAmount = std::max<int64_t>(0, pItem->GetPlainValue(Own(vt_Folders)));
    if (fListLevel.HierarchicalObjectTypes.Contains(htFile))
      lAmount += std::max<int64_t>(0, pItem->GetPlainValue(Own(vt_Files)));
    Step(lAmount);
  } else
    Step(1);
}

// Asks whether the item itself is to be listed (false); the walk asks the same level with true
// when it wants to know whether to go below an item.
void TBaseExport::WriteItem(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags)
{
  if (fListLevel.ShouldInclude(pItem, false)) {
    ProcessNode(pItem, pFlags, fListColumns, fListViewModel);
    Step(1);
  } else
    CountSkipped(pItem);
}

// Chooses the kinds of children to fetch, not the rows to write. The level sets no depth limit of
// its own; depth and the other conditions are tested per row against fListLevel.
TRecursionLevel TBaseExport::ChildrenLevel(const Ref<IInterface>& pSource) const
{
  THierarchicalObjectTypes lTypes = fListLevel.HierarchicalObjectTypes;
  // Folders are fetched even when the list shows none, because files further down can only be
  // reached through them.
  lTypes.Include(htFolder);
  if (const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pSource)) {
    // Below a file collection there are only files to fetch. A folder that has subfolders leaves
    // its files to the file collection when collections are listed, so the same file is not
    // fetched at both places; a folder without subfolders keeps its files.
    if (lObject->GetHierarchicalObjectType() == htFileCollection)
      lTypes = fListLevel.HierarchicalObjectTypes.Contains(htFile) ? THierarchicalObjectTypes{htFile}
                                                                   : THierarchicalObjectTypes{};
    else if (lObject->GetPlainValue(Own(vt_Folders)) > 0 &&
             fListLevel.HierarchicalObjectTypes.Contains(htFileCollection))
      lTypes.Exclude(htFile);
  }
  return TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false, lTypes, nullptr);
}

// The text of a typical row of a file list (a path, a few numbers and dates, an owner).
constexpr qsizetype cPreparedRowBytes = 128;

// Fetches and orders the rows below pSource. They come either ready from the read-ahead, already
// sorted by PrepareFolder, or from an enumerator that is emptied and sorted here. A file has no
// rows, and a source that is no element is read as a plain sequence of rows. pEnumerates tells
// whether the source was asked at all, which an empty result alone does not show.
QList<Ref<IMetaDataFormatter>> TBaseExport::ChildrenOf(const Ref<IInterface>& pSource, const TRecursionLevel& pLevel,
                                                       bool& pEnumerates, bool* pFilled, TPreparedRef* pReady)
{
  QList<Ref<IMetaDataFormatter>> lResult;
  pEnumerates = false;
  const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pSource);
  if (lElement && lElement->GetHierarchicalObjectType() != htFile) {
    // No kind of child is wanted, so the element is not asked; asking could load its content.
    if (pLevel.HierarchicalObjectTypes.IsEmpty())
      return lResult;
    pEnumerates = true;
    bool lFilled = false;
    TPreparedRef lReady;
    const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture = TakeChildren(lElement, pLevel, lFilled, &lReady);
    if (pFilled)
      *pFilled = lFilled;
    if (lReady) {
      // In the walk's order already.
      lResult = std::move(lReady->Rows);
      // The prepared folder must not keep references of its own to the rows now owned by the
      // caller. Its Info and Text stay, and they go on counting the rows from the first one
      // fetched.
      lReady->Rows = {};
      if (pReady)
        *pReady = std::move(lReady);
      return lResult;
    }
    if (const Ref<IHierarchicalElementEnumerator> lChildren = ChildrenOrNone(lFuture))
      while (lChildren->MoveNext())
        lResult.append(Ref<IMetaDataFormatter>(lChildren->GetCurrent()));
  } else if (!lElement) {
    if (const Ref<IEnumerable<Ref<IMetaDataFormatter>>> lRows =
            Supports<IEnumerable<Ref<IMetaDataFormatter>>>(pSource)) {
      pEnumerates = true;
      const Ref<IEnumerator<Ref<IMetaDataFormatter>>> lWalk = lRows->GetEnumerator();
      while (lWalk->MoveNext())
        lResult.append(lWalk->GetCurrent());
    }
  }
  SortRows(lResult);
  return lResult;
}

// Sorts on the writer's thread and, through PrepareFolder, on pool threads, so it may only read
// the list's settings. Without a valid sort column in the view model OrderChildren decides.
void TBaseExport::SortRows(QList<Ref<IMetaDataFormatter>>& pRows)
{
  if (pRows.size() < 2)
    return;
  if (!(fListViewModel && fListViewModel->GetSortColumn().IsValid())) {
    OrderChildren(pRows);
    return;
  }
  const Ref<IHierarchicalElement>& lCurrent = fCurrentElement;
  // Any direction that is not negative, including 0, means ascending.
  const int lDirection = fListViewModel->GetSortDirection() < 0 ? -1 : 1;
  if (const auto lDefault = DynamicCast<TDefaultHierarchicalViewModelProvider>(fListViewModel.get()))
    if (lDefault->SortRowsByKeys(pRows, lDirection))
      return;
  // The sort is stable and an equal pair yields 0 in either direction, so equal rows keep the
  // order they were fetched in, ascending or descending.
  std::stable_sort(pRows.begin(), pRows.end(), [&](const Ref<IMetaDataFormatter>& a, const Ref<IMetaDataFormatter>& b) {
    return fListViewModel->Compare(a, b, lCurrent) * lDirection < 0;
  });
}

void TBaseExport::SetPreparedRowsLimit(int64_t pRows)
{
  TReadAhead::SetPreparedRowsLimit(pRows);
}

TBaseExport::TBaseExport() = default;
TBaseExport::~TBaseExport() = default;

// Takes the children from the read-ahead if it has them, otherwise asks the folder directly.
// pReady must not be null while the read-ahead is on, since it is dereferenced to receive the
// prepared rows.
TChildrenFuture TBaseExport::TakeChildren(const Ref<IHierarchicalElement>& pElement, const TRecursionLevel& pLevel,
                                          bool& pFilled, TPreparedRef* pReady)
{
  TReadAhead* lAhead = fReadAhead.get();
  if (lAhead && !lAhead->Off) {
    TChildrenFuture lTaken;
    if (lAhead->Take(pElement, lTaken, pFilled, *pReady))
      return lTaken;
  }
  // The folder was not in the window, so the read-ahead starts anew below it. It advances only
  // after the writer has made its own request, which the writer needs first.
  const bool lAdvance = lAhead && !lAhead->Off && lAhead->RestartBelow(pElement);
  TChildrenFuture lChildren = FolderChildren(pElement, pLevel);
  pFilled = TReadAhead::IsFill(lChildren);
  if (lAdvance)
    lAhead->Advance();
  return lChildren;
}

// Used by the writer and by the pool alike, so both get the same kind of rows for a folder. The
// kept file rows are wrapped in a finished future, which lets callers treat them like children
// that are still loading.
TChildrenFuture TBaseExport::FolderChildren(const Ref<IHierarchicalElement>& pFolder, const TRecursionLevel& pLevel)
{
  // The files the scan kept are written from records that never enter the tree: no node
  // is made, told to the root and let go again per file.
  if (FileRowsMayBeRecords())
    if (const Ref<IFolderData> lKept = Supports<IFolderData>(pFolder))
      if (Ref<IHierarchicalElementEnumerator> lRows = lKept->KeptFileRows(pLevel))
        return Make<TImmediateFuture<Ref<IHierarchicalElementEnumerator>>>(std::move(lRows));
  // Reached when a filter needs real nodes, when the folder keeps no file records, or when
  // KeptFileRows has nothing for this level.
  return pFolder->GetEnumeratorFiltered(pLevel);
}

// Only asks for the children and does not wait for them. An exception is stored in the folder
// instead of leaving the thread it happened on.
void TBaseExport::StartFolder(TPreparedFolder& pFolder)
{
  try {
    pFolder.Children = FolderChildren(pFolder.Folder, pFolder.Level);
    pFolder.Filled = TReadAhead::IsFill(pFolder.Children);
  } catch (...) {
    pFolder.Error = std::current_exception();
  }
}

// Does the writer's work for a folder in advance: fetch and sort the children, then format the
// folder's own row and its file rows into one buffer. Rows holds all children in order, and Info
// describes the row of the same index by its place in Text. Subfolders get no text here, as their
// flags and children are settled by the walk.
void TBaseExport::PrepareFolder(TPreparedFolder& pFolder)
{
  // The children may have been requested by StartFolder before; a folder that comes here without
  // that step makes up for it.
  if (!pFolder.Children && !pFolder.Error)
    StartFolder(pFolder);
  if (pFolder.Error)
    return;
  try {
    {
      const TChildrenFuture lChildren = std::move(pFolder.Children);
      // The enumerator and its references go before the folder is handed over, so that
      // the writer alone holds the rows when it lets the filled files go.
      if (const Ref<IHierarchicalElementEnumerator> lWalk = ChildrenOrNone(lChildren))
        while (lWalk->MoveNext())
          pFolder.Rows.append(Ref<IMetaDataFormatter>(lWalk->GetCurrent()));
    }
    SortRows(pFolder.Rows);
  } catch (...) {
    pFolder.Rows.clear();
    pFolder.Error = std::current_exception();
    return;
  }
  try {
    // Room for the rows' text at once: grown row by row, the folder's buffer was copied
    // again and again.
    pFolder.Text.reserve((pFolder.Rows.size() + 1) * cPreparedRowBytes);
    const Ref<IMetaDataFormatter> lOwn(pFolder.Folder);
    pFolder.Own.Included = fListLevel.ShouldInclude(lOwn, false);
    if (pFolder.Own.Included)
      AppendRowText(lOwn, pFolder.Text);
    // The folder's own text stands at the start of the buffer, so its Begin stays at the default
    // and the text of the first file row follows directly after it.
    pFolder.Own.Size = pFolder.Text.size();
    pFolder.Own.File = true;
  } catch (...) {
    // Left to the writer, as every row after a failure.
    pFolder.Text.clear();
    pFolder.Own = {};
    return;
  }
  const qsizetype lCount = pFolder.Rows.size();
  pFolder.Info.resize(static_cast<size_t>(lCount));
  for (qsizetype i = 0; i < lCount; ++i) {
    const Ref<IMetaDataFormatter>& lRow = pFolder.Rows.at(i);
    const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lRow);
    // The entry of such a row keeps File at false, which tells the walk to format the row itself.
    if (!lElement || lElement->GetHierarchicalObjectType() != htFile)
      continue; // the writer's own
    TPreparedFolder::TRow& lInfo = pFolder.Info[static_cast<size_t>(i)];
    try {
      lInfo.Included = fListLevel.ShouldIncludeElement(lElement, false);
      lInfo.Begin = pFolder.Text.size();
      if (lInfo.Included)
        AppendRowText(lRow, pFolder.Text);
    } catch (...) {
      // This row and the rest are left to the writer, which meets the failure where the
      // row is written.
      pFolder.Text.truncate(lInfo.Begin);
      lInfo = {};
      return;
    }
    // An item that is not listed has the size 0 but still a valid Begin. With 300 bytes in the
    // buffer, a row of 90 bytes gets Begin 300 and Size 90, and a left-out file after it gets
    // Begin 390 and Size 0. The walk relies on this to write neighbouring rows as one block.
    lInfo.Size = pFolder.Text.size() - lInfo.Begin;
    lInfo.File = true;
  }
}

// Lets go of the files that were loaded for this walk once they are written. Callers drop their
// own references to the rows first. Without an unloader the files simply stay loaded.
void TBaseExport::ReleaseFilled(const Ref<IHierarchicalElement>& pElement, int pLane)
{
  // The background prefetch of expensive columns may still read these files.
  if (!fUnloader || fPrefetchCancel)
    return;
  // While rows are prepared on the pool, the release goes through the read-ahead, together with
  // the lane the folder was prepared on; otherwise the unloader is called directly on this thread.
  if (fPrepareRows && fReadAhead) {
    fReadAhead->Release(pElement, pLane);
    return;
  }
  fUnloader->ReleaseFiles(Ref<IInterface>(pElement));
}

// Walks depth first with an explicit stack instead of recursion, so the depth of the tree does not
// use up the thread's stack. For each row it fetches the children first, then writes the row, then
// opens a level for the children; the level's BeginLevel is matched by one EndLevel on every way
// out, including cancellation and errors.
void TBaseExport::ExportElements(const Ref<IInterface>& pSource, const TExportRowFlags& pSourceFlags)
{
  // A level of the walk still open: the rows below its source and the next one to write.
  // Every level but the first is the row its level before it wrote last, between that
  // row's BeginLevel and EndLevel; each level counts one in fLevel while it is open.
  struct TOpenLevel
  {
    Ref<IInterface> Source;
    Ref<IMetaDataFormatter> Item; // the source's row (nil for the first level)
    TExportRowFlags Flags;        // the source row's flags
    QList<Ref<IMetaDataFormatter>> Items;
    TPreparedRef Ready; // what the pool made of Items, from ReadyOffset on (nil: nothing)
    // Leading children that are not listed are removed from Items but not from the prepared Info,
    // so Items[i] belongs to Info[ReadyOffset + i]. With five children of which the first two are
    // left out, Items has three entries, ReadyOffset is 2 and Items[0] is described by Info[2].
    qsizetype ReadyOffset = 0;
    bool Filled = false; // Items were filled for this walk
    // Index of the next row in Items; setting it to the item count closes the level without
    // writing more.
    qsizetype Next = 0;
  };
  std::vector<TOpenLevel> lOpen;
  // The folders unloaded once written let go of their parents together, not each after
  // the walks of the threads that prepare rows.
  const TParentReleaseBatch lParents;
  // A level just opened is left at once when its source is not included.
  const auto lSourceIncluded = [this](const Ref<IInterface>& pLevelSource) {
    if (const Ref<IMetaDataFormatter> lSource = Supports<IMetaDataFormatter>(pLevelSource))
      if (!fListLevel.ShouldInclude(lSource, true)) {
        CountSkipped(lSource);
        return false;
      }
    return true;
  };
  try {
    lOpen.emplace_back();
    lOpen.back().Source = pSource;
    lOpen.back().Flags = pSourceFlags;
    ++fLevel;
    if (lSourceIncluded(pSource)) {
      TOpenLevel& lFirst = lOpen.back();
      bool lEnumerates = false;
      lFirst.Items = ChildrenOf(pSource, ChildrenLevel(pSource), lEnumerates, &lFirst.Filled, &lFirst.Ready);
      // A plain list of rows has no element for TakeChildren to start from, so the read-ahead is
      // given the rows themselves.
      if (lEnumerates && !Supports<IHierarchicalElement>(pSource))
        if (fReadAhead)
          fReadAhead->Start(lFirst.Items);
    }
    while (!lOpen.empty()) {
      TOpenLevel& lLevel = lOpen.back();
      const qsizetype lCount = lLevel.Items.size();
      // On cancellation the levels are closed one per turn of the loop, from the inside out, so
      // that formats with nested output still get their closing parts.
      if (lLevel.Next >= lCount || IsCanceled()) {
        // The first level has no row of its own in this walk. Its BeginLevel and EndLevel, if
        // there are any, belong to ExportList.
        if (lOpen.size() == 1) {
          if (lLevel.Filled) {
            lLevel.Items.clear();
            if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lLevel.Source))
              ReleaseFilled(lElement);
          }
          lOpen.pop_back();
          --fLevel;
          break;
        }
        // The level is moved out and popped before EndLevel runs. If EndLevel throws, the handler
        // below finds only the levels that are still open and does not end this one twice.
        TOpenLevel lDone = std::move(lLevel);
        lOpen.pop_back();
        --fLevel;
        EndLevel(lDone.Item, lDone.Flags);
        // Read now, because GiveBack takes the prepared folder away and the release further down
        // still needs the lane.
        const int lLane = lDone.Ready ? lDone.Ready->Lane : -1;
        if (lDone.Ready && fReadAhead) {
          lDone.Ready->Rows = std::move(lDone.Items);
          fReadAhead->GiveBack(std::move(lDone.Ready));
        }
        // The last references of the walk to the rows have to go before the files are released and
        // the folder is unloaded.
        lDone.Items.clear();
        lDone.Ready.reset();
        if (fUnloader)
          if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lDone.Item)) {
            if (lDone.Filled)
              ReleaseFilled(lElement, lLane);
            fUnloader->Unload(Ref<IInterface>(lElement), false);
          }
        continue;
      }
      // Advanced before the row is handled, so every "continue" below moves on to the next row.
      const qsizetype i = lLevel.Next++;
      const Ref<IMetaDataFormatter>& lItem = lLevel.Items.at(i);
      TExportRowFlags lFlags;
      lFlags.First = i == 0;
      lFlags.Last = i + 1 == lCount;
      // The last file of a folder that is itself followed by another folder has Last set but not
      // LastOnEveryLevel; the flag survives only along an unbroken chain of last rows.
      lFlags.LastOnEveryLevel = lFlags.Last && lLevel.Flags.LastOnEveryLevel;
      if (lLevel.Ready) {
        const std::vector<TPreparedFolder::TRow>& lInfo = lLevel.Ready->Info;
        const size_t lBase = static_cast<size_t>(lLevel.ReadyOffset);
        const TPreparedFolder::TRow& lRow = lInfo[lBase + static_cast<size_t>(i)];
        // Rows with Begin 120, 210 and 210 and sizes 90, 0 and 80 go out as one block of 210 + 80
        // - 120 = 170 bytes and three steps. This skips WriteRowText and the row flags, so it is
        // used only when RowTextsJoin allows it.
        if (lRow.File && fJoinRowTexts) {
          // The file rows from here on to the next folder: their texts lie one after the
          // other (a row left out has none), and each counts one step whether written or
          // not.
          qsizetype lEnd = i + 1;
          while (lEnd < lCount && lInfo[lBase + static_cast<size_t>(lEnd)].File)
            ++lEnd;
          const TPreparedFolder::TRow& lLast = lInfo[lBase + static_cast<size_t>(lEnd - 1)];
          // A run in which no file is listed has no text at all and writes nothing, but still
          // counts its steps.
          if (const qsizetype lSize = lLast.Begin + lLast.Size - lRow.Begin; lSize > 0)
            WriteJoinedRowTexts(lLevel.Ready->Text.constData() + lRow.Begin, lSize);
          Step(lEnd - i);
          lLevel.Next = lEnd;
          continue;
        }
        if (lRow.File) {
          // A file has no children; its text is ready.
          lFlags.NoChildren = true;
          if (lRow.Included) {
            // WriteRowText has no parameter for the flags, so they are passed through this field
            // and must be set directly before the call.
            fRowTextFlags = lFlags;
            WriteRowText(lItem, lLevel.Ready->Text.constData() + lRow.Begin, lRow.Size);
            Step(1);
          } else
            CountSkipped(lItem);
          continue;
        }
      }
      QList<Ref<IMetaDataFormatter>> lChildren;
      TPreparedRef lReady;
      qsizetype lFirstIncluded = 0;
      bool lFilled = false;
      // Below the list's depth nothing is written: the children are not asked for (in a
      // loaded scan, asking fills the folder from its source).
      if (!fListLevel.FlatListOnly && fListLevel.MayIncludeChildrenOf(lItem)) {
        bool lEnumerates = false;
        lChildren = ChildrenOf(lItem, ChildrenLevel(lItem), lEnumerates, &lFilled, &lReady);
        const auto lIncluded = [&](qsizetype pIndex) {
          if (lReady) {
            const TPreparedFolder::TRow& lRow = lReady->Info[static_cast<size_t>(pIndex)];
            // Only file rows carry a decision made by the pool; for other rows the level is asked
            // here.
            if (lRow.File)
              return lRow.Included;
          }
          return fListLevel.ShouldInclude(lChildren.at(pIndex), false);
        };
        // The row above must know before it is written whether anything will follow below it, so
        // the search stops at the first child that is listed. Children after that one are tested
        // when their turn comes.
        while (lFirstIncluded < lChildren.size() && !lIncluded(lFirstIncluded)) {
          if (fCountSkipped)
            CountSkipped(lChildren.at(lFirstIncluded));
          ++lFirstIncluded;
        }
        lChildren.erase(lChildren.begin(), lChildren.begin() + lFirstIncluded);
      } else if (!fListLevel.FlatListOnly && fCountSkipped)
        CountSkipped(lItem); // its items below count as passed
      // True also for a folder whose children exist but are all left out, because no level will be
      // opened for it.
      lFlags.NoChildren = lChildren.isEmpty();
      // The folder's own line was prepared together with its children, so it is written from the
      // same buffer and needs no formatting here.
      if (lReady && lReady->Own.File) {
        if (lReady->Own.Included) {
          fRowTextFlags = lFlags;
          WriteRowText(lItem, lReady->Text.constData() + lReady->Own.Begin, lReady->Own.Size);
          Step(1);
        } else
          CountSkipped(lItem);
      } else
        WriteItem(lItem, lFlags);
      if (!lChildren.isEmpty()) {
        // Called after the row was written and only when a level really opens, so EndLevel is not
        // called for rows without listed children.
        BeginLevel(lItem, lFlags);
        // The row's level opens: lLevel and lItem are not used after the push.
        TOpenLevel lOpened;
        lOpened.Source = lItem;
        lOpened.Item = lItem;
        lOpened.Flags = lFlags;
        lOpened.Items = std::move(lChildren);
        lOpened.Ready = std::move(lReady);
        lOpened.ReadyOffset = lFirstIncluded;
        lOpened.Filled = lFilled;
        lOpen.push_back(std::move(lOpened));
        ++fLevel;
        TOpenLevel& lNew = lOpen.back();
        // The level is already open and needs its EndLevel, so it is not removed here; its rows
        // are marked as done and the next turn closes it in the usual way.
        if (!lSourceIncluded(lNew.Source))
          lNew.Next = lNew.Items.size();
      } else if (lFilled) {
        // No level opens for this folder, so nothing later would release the files that were
        // loaded to find that out.
        lChildren.clear();
        if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lItem))
          ReleaseFilled(lElement);
      }
    }
  } catch (...) {
    // The levels still open are left from the innermost out, each ended after the levels
    // inside it; an error of an EndLevel takes the place of the one before it.
    std::exception_ptr lError = std::current_exception();
    while (!lOpen.empty()) {
      const TOpenLevel lLeft = std::move(lOpen.back());
      lOpen.pop_back();
      --fLevel;
      // The first level is ended by ExportList, here as on the normal way out.
      if (!lOpen.empty())
        try {
          EndLevel(lLeft.Item, lLeft.Flags);
        } catch (...) {
          lError = std::current_exception();
        }
    }
    std::rethrow_exception(lError);
  }
}

// Writes one list from BeginList to EndList. The order matters: columns, ids, size format and cell
// rules are fixed first, then the budget, then BeginList, and only then do the threads start that
// read them. The list's fields are cleared at the end, so cell methods must not rely on them
// between lists.
void TBaseExport::ExportList(const Ref<IInterface>& pItems, const Ref<IViewTypeColumns>& pColumns,
                             const TRecursionLevel& pRecursionLevel, const Ref<IExportViewModel>& pViewModel)
{
  fListLevel = pRecursionLevel;
  // Cleared first, or VisibleColumns would answer from the cache when the same column set is used
  // for a second list.
  fListColumns = nullptr;
  fListVisibleColumns = VisibleColumns(pColumns);
  fListColumns = pColumns;
  fListColumnIds.clear();
  for (const Ref<IColumn>& lColumn : std::as_const(fListVisibleColumns))
    fListColumnIds.append(lColumn->GetMetaData());
  fListViewModel = pViewModel;
  fListSizeFormat = fMedia->SizeFormat(); // one for every cell of the list
  // Both lists stay empty unless the view model works by cell rules; otherwise they run parallel
  // to fListColumnIds, one entry per visible column.
  fListCellRules.clear();
  fListNumberCells.clear();
  // The scan tree's view model writes its texts by the columns' rules: decided once here,
  // not again in every cell.
  if (const auto lDefault = DynamicCast<TDefaultHierarchicalViewModelProvider>(pViewModel.get());
      lDefault && lDefault->TextsAreCellRules())
    for (const TShellColumnId& lId : std::as_const(fListColumnIds)) {
      fListCellRules.push_back(TViewModelCells::RuleOf(*fOptions, lId));
      fListNumberCells.push_back(TViewModelCells::IsPlainNumber(fListCellRules.back(), *fListSizeFormat));
    }
  fLevel = 0;
  fCountSkipped = true;
  if (pViewModel) {
    bool lIncludesSubItems = false;
    fBudget = pViewModel->GetExportItemCount(Supports<IHierarchicalElement>(fExportSettings.HierarchicalObject()),
                                             pRecursionLevel, lIncludesSubItems);
    // If the view model's count leaves out sub-items, a skipped folder must not take its whole
    // content from the budget.
    fCountSkipped = lIncludesSubItems;
  } else
    fBudget = std::numeric_limits<int64_t>::max();
  BeginList(pColumns, pViewModel);
  const Ref<IMetaDataFormatter> lSingle = Supports<IMetaDataFormatter>(pItems);
  const TExportRowFlags lRootFlags{true, true, false, true};
  // A single item is written as the root row at level 0 and its children follow at level 1. For a
  // plain list the level starts at -1, so that the increment in ExportElements puts the rows
  // themselves at level 0.
  if (lSingle) {
    WriteItem(lSingle, lRootFlags);
    BeginLevel(lSingle, lRootFlags);
  } else
    fLevel = -1;
  // The unloader is optional: if none is registered or it cannot be made, the export runs the same
  // way and leaves loaded folders in memory.
  fUnloader = nullptr;
  try {
    Ref<IDataModelUnloader> lUnloader;
    if (TQivGlobalContainer::TryResolve<IDataModelUnloader>(lUnloader))
      fUnloader = lUnloader;
  } catch (const Exception&) {
  }
  {
    TThrottleOverride lThrottle(fOptions->MaxThrottleWaitTime == 10);
    fReadAhead = std::make_unique<TReadAhead>(static_cast<IReadAheadWalk&>(*this), fListLevel, fUnloader);
    // Without file rows, or when only the given rows are written, there are no files to load ahead
    // of the writer.
    fReadAhead->Off = !pRecursionLevel.HierarchicalObjectTypes.Contains(htFile) || pRecursionLevel.FlatListOnly;
    // The scan tree's view model reads nothing but the rows and the settings snapshot; a
    // level that asks a presenter which rows it shows is asked on the writer's thread.
    fPrepareRows = !fReadAhead->Off && RowTextIsPure() && fOptions->MaximumThreads > 1 &&
                   !pRecursionLevel.QueryablePresenter &&
                   (!pViewModel || DynamicTypeOf(*pViewModel) == typeid(TDefaultHierarchicalViewModelProvider));
    // Joining is possible only with texts prepared by the pool, and only if the exporter would
    // write each of them unchanged.
    fJoinRowTexts = fPrepareRows && RowTextsJoin();
    if (fPrepareRows) {
      // The tree is built: unlike the scan, the export is not held back to leave the
      // machine room (no CPU cap), only to the threads the settings allow.
      const int lThreads = std::clamp(std::min(fOptions->MaximumThreads, TCustomThreadPool::ProcessorCount()), 1, 64);
      // The pool is made for the first list that needs it and kept for the following lists of this
      // exporter. With 16 threads allowed on 8 processors it gets 8 threads; the upper bound is
      // 64.
      if (!fRowPool) {
        TWorkerPoolConfig lConfig;
        lConfig.MaxRunningThreads = lThreads;
        lConfig.MinRunningThreads = lThreads;
        lConfig.MaxCpuUsage = 100;
        fRowPool = TWorkerPool::CreateInstance(lConfig);
        // The jobs are queued a window of folders ahead of the writer, which waits for
        // none of them as it is queued: a worker out of work sleeps at once instead of
        // spinning for the next one (with the writer the slower side, each spin was
        // mostly lost).
        if (TWorkerThreadPool* const lPool = DynamicCast<TWorkerThreadPool>(fRowPool.get()))
          lPool->SetSpinsForWork(false);
      }
      fReadAhead->PrepareOn(fRowPool, lThreads);
    } else {
      // The row pool's jobs compute every cell of the rows ahead of the writer themselves;
      // a prefetch beside them would read every folder a second time and hold its files
      // until the list ends.
      StartPrefetch(pItems, pColumns, pRecursionLevel);
    }
    // Each row's full path is its parent's and its name: the parents' paths are made once.
    const TFullPathMemoScope lPaths;
    // The rows the writer makes itself read the locale once, as the row pool's do.
    const TLocaleScope lLocale;
    // On both ways out the read-ahead is cancelled and destroyed while the list's fields are still
    // set, since its jobs read them. After an error the single root still gets its EndLevel, but
    // EndList is left out; a cancelled walk returns normally and gets both.
    try {
      ExportElements(pItems, lRootFlags);
    } catch (...) {
      fReadAhead->Cancel();
      fReadAhead->FlushReleased();
      fReadAhead.reset();
      fPrepareRows = false;
      fJoinRowTexts = false;
      StopPrefetch();
      if (lSingle)
        EndLevel(lSingle, lRootFlags);
      throw;
    }
    // What is still queued is not needed.
    fReadAhead->Cancel();
    fReadAhead->Drop(-1);
    fReadAhead->FlushReleased();
    fReadAhead.reset();
    fPrepareRows = false;
    fJoinRowTexts = false;
    StopPrefetch();
    if (lSingle)
      EndLevel(lSingle, lRootFlags);
    EndList(pColumns);
  }
  // The budget is an estimate and may exceed what was written, for example after a cancellation.
  // The rest is stepped now so that this list uses its full share; the unlimited budget is
  // excluded, as it has no share to fill.
  if (pViewModel && fBudget > 0 && fBudget != std::numeric_limits<int64_t>::max())
    Step(fBudget);
  fListViewModel = nullptr;
  fListColumns = nullptr;
  fListVisibleColumns.clear();
  fListColumnIds.clear();
  fListCellRules.clear();
  fListNumberCells.clear();
  fListSizeFormat.reset();
}

// ---- Background prefetch -------------------------------------------------------------------

namespace {

TRecursionLevel KindsOnly(THierarchicalObjectTypes pTypes)
{
  return TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false, pTypes, nullptr);
}

// Queues the prefetch of pSource's files and walks its sub-folders, until cancelled.
void PrefetchFolder(const Ref<IWorkerThreadPool>& pPool, const Ref<IInterface>& pSource, const TRecursionLevel& pLevel,
                    const QList<TShellColumnId>& pColumns, const Ref<ICancellationToken>& pCancel)
{
  // Tested on entry and again between subfolders, so a cancelled walk unwinds quickly from any
  // depth.
  if (pCancel->IsCancellationRequested())
    return;
  if (const Ref<IMetaDataFormatter> lItem = Supports<IMetaDataFormatter>(pSource))
    if (!pLevel.ShouldInclude(lItem, true))
      return;
  const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pSource);
  if (!lElement || lElement->GetHierarchicalObjectType() == htFile)
    return;
  // Asking for the files loads them ahead of the writer; their expensive columns follow.
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFiles = lElement->GetEnumeratorFiltered(KindsOnly({htFile}));
  // The future is handed over without waiting for it, so this walk can go on to the subfolders
  // while the files are still loading.
  if (!pColumns.isEmpty())
    TPrefetchMetaDataWorkItem::CreateAndQueue(pPool, std::move(lFiles), pLevel, pColumns,
                                              Ref<ICancellationIndicator>(pCancel));
  const Ref<IHierarchicalElementEnumerator> lFolders =
      ChildrenOrNone(lElement->GetEnumeratorFiltered(KindsOnly({htFolder})));
  // An enumerator marked as single-threaded must not be walked from this pool thread, so the
  // folders below are left to the writer.
  if (!lFolders || Supports<ISingleThreaded>(lFolders))
    return;
  while (lFolders->MoveNext() && !pCancel->IsCancellationRequested())
    PrefetchFolder(pPool, Ref<IInterface>(lFolders->GetCurrent()), pLevel, pColumns, pCancel);
}

} // namespace

TPrefetchMetaDataWorkItem::TPrefetchMetaDataWorkItem(Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> pFiles,
                                                     const TRecursionLevel& pRecursionLevel,
                                                     QList<TShellColumnId> pColumns,
                                                     Ref<ICancellationIndicator> pCancellationIndicator)
    : TBasicWorkItem(std::move(pCancellationIndicator))
    , fFiles(std::move(pFiles))
    , fRecursionLevel(pRecursionLevel)
    , fColumns(std::move(pColumns))
{
  SetFireOnWorkDoneSynchronized(false);
}

Ref<IWorkItem> TPrefetchMetaDataWorkItem::CreateAndQueue(const Ref<IWorkerThreadPool>& pPool,
                                                         Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> pFiles,
                                                         const TRecursionLevel& pRecursionLevel,
                                                         QList<TShellColumnId> pColumns,
                                                         Ref<ICancellationIndicator> pCancellationIndicator)
{
  const Ref<IWorkItem> lItem = Make<TPrefetchMetaDataWorkItem>(std::move(pFiles), pRecursionLevel, std::move(pColumns),
                                                               std::move(pCancellationIndicator));
  pPool->AddWorkItem(lItem, TPriority::Highest);
  return lItem;
}

// Asks for the texts of the listed files and throws them away; the gain is that the metadata cache
// answers when the writer asks later. GetValue may wait for the folder to load, which is
// acceptable on a pool thread.
void TPrefetchMetaDataWorkItem::DoWork()
{
  const Ref<IHierarchicalElementEnumerator> lFiles = fFiles ? fFiles->GetValue() : nullptr;
  if (!lFiles || Supports<ISingleThreaded>(lFiles))
    return;
  while (lFiles->MoveNext()) {
    WaitWhilePaused();
    if (GetStatus() == TTaskStatus::Canceled)
      return;
    const Ref<IHierarchicalElement> lFile = lFiles->GetCurrent();
    if (!lFile || !fRecursionLevel.ShouldInclude(lFile, false))
      continue;
    for (const TShellColumnId& lColumn : fColumns) {
      // Checked per column as well as per file, because a single expensive column can take long
      // and cancellation should not wait for the rest of the row.
      WaitWhilePaused();
      if (GetStatus() == TTaskStatus::Canceled)
        return;
      (void)lFile->GetFormattedString(lColumn); // lands in the metadata cache
    }
  }
}

// Columns that are view types qualify only if the cache lists them as background columns. All
// others are taken to be worth fetching ahead, except the item id list column.
bool TPrefetchMetaDataWorkItem::NeedsPrefetch(const TShellColumnId& pColumn)
{
  if (TMetaDataHelper::IsViewType(pColumn))
    return TMetaDataHelper::IsInViewTypes(pColumn, TMetaDataCache::BackgroundColumns());
  return !(pColumn == TMetaDataCache::ItemIdListColumn());
}

// Starts one job that walks the folders and queues a work item per folder. Nothing is started when
// the option is off, when only one thread is allowed, when files are not listed or when no column
// is expensive; fPrefetchCancel then stays null, and ReleaseFilled may let files go.
void TBaseExport::StartPrefetch(const Ref<IInterface>& pItems, const Ref<IViewTypeColumns>& pColumns,
                                const TRecursionLevel& pRecursionLevel)
{
  if (!fOptions->PrefetchFiles || fOptions->MaximumThreads <= 1 || !pItems ||
      !pRecursionLevel.HierarchicalObjectTypes.Contains(htFile))
    return;
  QList<TShellColumnId> lColumns;
  for (const Ref<IColumn>& lColumn : VisibleColumns(pColumns))
    if (TPrefetchMetaDataWorkItem::NeedsPrefetch(lColumn->GetMetaData()))
      lColumns.append(lColumn->GetMetaData());
  // The files themselves are read ahead of the writer by the walk (TReadAhead): without
  // expensive columns there is nothing more to do ahead of it.
  if (lColumns.isEmpty())
    return;
  // The walk reads a copy of a list's items, taken here.
  QList<Ref<IInterface>> lSources;
  if (Supports<IHierarchicalElement>(pItems))
    lSources.append(pItems);
  else if (const Ref<IEnumerable<Ref<IMetaDataFormatter>>> lRows =
               Supports<IEnumerable<Ref<IMetaDataFormatter>>>(pItems)) {
    const Ref<IEnumerator<Ref<IMetaDataFormatter>>> lWalk = lRows->GetEnumerator();
    while (lWalk->MoveNext())
      lSources.append(Ref<IInterface>(lWalk->GetCurrent()));
  }
  if (lSources.isEmpty())
    return;
  if (!fPrefetchPool) {
    TWorkerPoolConfig lConfig;
    lConfig.MaxRunningThreads = fOptions->MaximumThreads;
    // Leaves more of the machine free the more processors it has, within 60 to 80 percent: 4
    // processors give 80, 6 give 70, and 8 or more give 60.
    lConfig.MaxCpuUsage = std::clamp(100 - 5 * TCustomThreadPool::ProcessorCount(), 60, 80);
    fPrefetchPool = TWorkerPool::CreateInstance(lConfig);
  }
  // A new token for each list, since a cancelled one stays cancelled. While it is set,
  // ReleaseFilled keeps the files, as the jobs may still read them.
  fPrefetchCancel = TCancellationToken::Construct();
  // The job captures these local copies and not the exporter, because StopPrefetch does not wait
  // and the job may outlive it.
  const Ref<IWorkerThreadPool> lPool = fPrefetchPool;
  const Ref<ICancellationToken> lCancel = fPrefetchCancel;
  const TRecursionLevel lLevel = pRecursionLevel;
  lPool->AddWorkItem(Ref<IWorkItem>(Make<TAsyncProcedure>(
      [lPool, lSources, lLevel, lColumns, lCancel] {
        for (const Ref<IInterface>& lSource : lSources)
          PrefetchFolder(lPool, lSource, lLevel, lColumns, lCancel);
      },
      Ref<ICancellationIndicator>(lCancel))));
}

// Only signals the jobs and returns; they end at their next check. Harmless when no prefetch is
// running.
void TBaseExport::StopPrefetch()
{
  if (fPrefetchCancel) {
    fPrefetchCancel->Cancel();
    fPrefetchCancel = nullptr;
  }
}

// ---- TFileExport ---------------------------------------------------------------------------

TFileExport::TFileExport(const QString& pFilePath)
    : fFilePath(pFilePath)
{
}

void TFileExport::Initialize()
{
  TBaseExport::Initialize();
  // A negative override leaves the choice to the medium's setting, 1 appends and any other value
  // replaces. Media() has its settings only after the base call above.
  fAppendToFile = fAppendOverride >= 0 ? fAppendOverride == 1 : Media().AppendtoFiles();
}

// ---- TFileStreamExport -----------------------------------------------------------------

namespace {
// The text is handed to the file in blocks of this size; the device itself is unbuffered,
// so each block is one write.
constexpr qsizetype cWriterBufferSize = 256 * 1024;
} // namespace

TFileStreamExport::TFileStreamExport(const QString& pFilePath)
    : TFileExport(pFilePath)
{
}

TFileStreamExport::~TFileStreamExport() = default;

void TFileStreamExport::Initialize()
{
  TFileExport::Initialize();
  fFile = std::make_unique<TReportFile>(fFilePath,
                                        AppendToFile() ? TReportFile::TKind::Append : TReportFile::TKind::Replace);
  // When appending, the count starts at the length the file already had, so positions refer to the
  // whole file and not just to this run.
  fFormerLength = fFile->FormerLength();
  fFilePosition = fFormerLength;
  // The UTF-8 mark belongs at the very start of a file. When text is appended to existing content,
  // another mark would end up in the middle of it.
  if (fFilePosition == 0) {
    // The mark reaches the file at once.
    fBuffer = EncodingPreamble(TEncodingKind::Utf8);
    FlushBuffer();
  }
}

void TFileStreamExport::FlushBuffer()
{
  if (fBuffer.isEmpty() || !fFile)
    return;
  try {
    fFile->Write(fBuffer.constData(), fBuffer.size());
  } catch (...) {
    // Remembered for Dispose, which then discards the file instead of committing a report with a
    // gap.
    fFailed = true;
    throw;
  }
  fFilePosition += fBuffer.size();
  fBuffer.truncate(0); // its room stays for the next block
}

// Write, WriteBytes and WriteLine share one buffer, so their texts reach the file in the order of
// the calls. The size is tested after appending: a block can be larger than the limit, but a text
// is not split.
void TFileStreamExport::Write(const QString& pText)
{
  fBuffer.append(pText.toUtf8());
  if (fBuffer.size() >= cWriterBufferSize)
    FlushBuffer();
}

// The bytes go out unchanged and must already be UTF-8; the prepared rows of the pool come in
// through here.
void TFileStreamExport::WriteBytes(const char* pText, qsizetype pSize)
{
  fBuffer.append(pText, pSize);
  if (fBuffer.size() >= cWriterBufferSize)
    FlushBuffer();
}

void TFileStreamExport::WriteLine(const QString& pText)
{
  fBuffer.append(pText.toUtf8());
  fBuffer.append("\r\n", 2);
  if (fBuffer.size() >= cWriterBufferSize)
    FlushBuffer();
}

bool TFileStreamExport::SomethingWritten() const
{
  // A new file holds just the three bytes of the UTF-8 mark at first, which does not count as
  // written text.
  return fFilePosition > 5;
}

// Lets an appending format continue in front of the closing part of an existing file. This works
// only before anything was written in this run: the buffer must be empty and the position still at
// the former length. For a new file the mark has already moved the position to 3, so the answer is
// false.
bool TFileStreamExport::ContinueBefore(const QByteArray& pTail)
{
  if (!fFile || !fBuffer.isEmpty() || fFilePosition != fFormerLength || !fFile->ReplaceTail(pTail))
    return false;
  fFilePosition -= pTail.size();
  return true;
}

void TFileStreamExport::WriteSeparator()
{
  Write(QStringLiteral("\r\n\r\n"));
}

// An error discards the file at once and is passed on; a later Dispose then finds no file and only
// does the base class's part. Cancellation raises nothing here, so what was written up to then is
// kept.
void TFileStreamExport::PerformExport(const TExportSettings& pExportSettings)
{
  try {
    TFileExport::PerformExport(pExportSettings);
  } catch (...) {
    fFailed = true;
    CloseFile(false);
    throw;
  }
}

void TFileStreamExport::CloseFile(bool pKeep)
{
  if (!fFile)
    return;
  // Taken out of the member first, so that the file counts as closed even if Commit throws, and a
  // second call does nothing.
  const std::unique_ptr<TReportFile> lFile = std::move(fFile);
  // Text still in the buffer is dropped here; whoever wants to keep the report has to call
  // FlushBuffer before.
  fBuffer.clear();
  if (pKeep)
    lFile->Commit();
  else
    lFile->Discard();
}

// Finishes the report: the last block is written and the file committed, or discarded after a
// failure. If the flush or the commit throws, the file is discarded where it is still open and the
// base class is disposed of before the error goes on, so the calls begun in Initialize are
// balanced either way.
void TFileStreamExport::Dispose()
{
  if (fFile) {
    try {
      if (!fFailed)
        FlushBuffer();
      CloseFile(!fFailed);
    } catch (...) {
      CloseFile(false);
      TFileExport::Dispose();
      throw;
    }
  }
  TFileExport::Dispose();
}

QString TFileStreamExport::GetReportAsString(const std::function<Ref<TFileStreamExport>(const QString&)>& pCreate,
                                             const QString& pExtension, const TExportSettings& pSettings,
                                             const TMetaDataFormatterPredicate& pPredicate)
{
  // Held until the end of the method, since the file is read back after the exporter is done with
  // it.
  const Ref<ITemporaryFile> lFile = TTemporaryFile::Construct(pExtension);
  const QString lPath = lFile->GetFilePath();
  {
    const Ref<TFileStreamExport> lExporter = pCreate(lPath);
    // Set explicitly, because the user's setting for the medium might ask for appending.
    lExporter->SetAppendToFile(false);
    lExporter->SetFilterPredicate(pPredicate);
    lExporter->SetProgressInitialized(true);
    try {
      lExporter->PerformExport(pSettings);
    } catch (...) {
      lExporter->Dispose();
      throw;
    }
    // Must come before the file is read: the last block and the commit happen in Dispose.
    lExporter->Dispose();
  }
  QFile lRead(lPath);
  QString lText;
  if (lRead.open(QIODevice::ReadOnly)) {
    QByteArray lBytes = lRead.readAll();
    // The mark identifies the encoding of a file and would be a stray character at the start of a
    // string.
    const QByteArray lMark = EncodingPreamble(TEncodingKind::Utf8);
    if (lBytes.startsWith(lMark))
      lBytes.remove(0, lMark.size());
    lText = QString::fromUtf8(lBytes);
  }
  // HTML goes to the clipboard as a document of its own: a program that pastes it reads
  // no offsets in front of it.
  if (pExtension.endsWith(QStringLiteral("html"), Qt::CaseInsensitive))
    return lText;
  // Everything but HTML gets a final line break. If the file could not be opened, the text is
  // empty and the result is just this line break.
  return lText + QStringLiteral("\r\n");
}
