/*
 * Holds the main settings: their defaults, reading and repair of older files, writing, copying,
 * ZIP export and import, and the queries that combine a setting with the user-interface level. One
 * object can be published through SetMainSettings; the small service classes look it up at each
 * call and fall back to a neutral answer when there is none. Scans read a snapshot instead of the
 * object, so code that changes a field found in FillModelSettings must call PublishModelSettings
 * afterwards. Construction takes two ways: a fresh object reads the stored options, while a copy
 * is filled by Assign from AfterConstruction and is never saved on destruction.
 */
#include "settings/Korvalin.Options.h"

#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.ZipUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/system/Qiv.RegUtils.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/ThreadPool.h"
#include "core/xml/Qiv.XMLUtils.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.PatternMatchingEx.Expressions.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "history/Korvalin.History.Settings.Interfaces.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Network.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Views.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.Filter.Interfaces.h"
#include "reports/text/Qiv.DoNotAskAgain.Interfaces.h"
#include "scanfiles/Korvalin.ScanFiles.Interfaces.h"
#include "scanning/Korvalin.Root.Refresh.h"
#include "scanning/Korvalin.Root.h"
#include "settings/Korvalin.Options.Columns.h"

#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>

QIV_REGISTER_SET_TYPE(TVisibleChangesAfterCompare);
QIV_REGISTER_SET_TYPE(TKorvalinOptionalStatistics);
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "ScanHistoryFile", TQIVPathAttribute());
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "ScanHistoryDatabase", TQIVPathAttribute());
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "PrintMarginLeft", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "PrintMarginRight", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "PrintMarginTop", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "PrintMarginBottom", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "CdoTransportSettings", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "Patterns", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "ArchiveBitFilesOnly", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "ExcludeOfflineFiles", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "CreatedPastDaysOnly", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "HTMLHyperLinks", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "ExcelHyperLinks", TQIVDeprecatedAttribute());
// The getter of this property raises EInvalidOperation, so code that walks the published
// properties and reads their values has to leave it out.
QIV_PROPERTY_ATTRIBUTES(TGlobalOptions, "OverviewPanelVisible", TQIVDeprecatedAttribute());

namespace {

const QString cSettingsFileName = QStringLiteral("GlobalOptions.xml");
const QString cScanHistoryFile = QStringLiteral("scanhistory.xml");
const QString cScanHistoryDatabase = QStringLiteral("scanhistory.sqlite");
const QString cFileSearchOptions = QStringLiteral("FileSearchOptions.xml");
const QString cProgramStarts = QStringLiteral("ProgramStarts");
// The capacity a new list of scanned paths starts with, and the answer of MRUMaximum while there
// is no list.
constexpr int cRecentlyScannedMaximum = 16;
constexpr uint32_t cRootStateCompareShown = 0x80;
// Two bits that belong together: AskForStatistic keeps quiet only when both are set, that is, when
// masking the state gives 0x10020. One of them alone does not suppress the question.
constexpr uint32_t cRootStateNoStatisticsQuestion = 0x20 | 0x10000;
constexpr uint32_t cRootStateNoSecurityInfo = 0x800;
constexpr TAttributes cArchiveAttribute = 0x20;
constexpr TAttributes cOfflineAttribute = 0x1000;

// Format ids of the filtered views.
constexpr TFormatId cOwnerFilter = TFormatId::Make(0x7BB09F64, 0xC4ED, 0x4C9E, 0xAADA060502B15DB0ull);
constexpr TFormatId cExtensionFilter = TFormatId::Make(0x80DF0A3B, 0x763F, 0x49EA, 0xA5579345F47F8BE5ull);
constexpr TFormatId cFileTypeGroupFilter = TFormatId::Make(0xF189D14F, 0x88A2, 0x4325, 0xAD33FBA873C2795Eull);

// Replaceable sources of outside facts. An empty function means that the built-in source is used.
// Lock guards the members, since they may be read and replaced from different threads.
struct TSources
{
  std::mutex Lock;
  TGlobalOptions::TProcessorCountSource ProcessorCount;
  TGlobalOptions::TRandomSource Random;
  TGlobalOptions::TCommandLineSource CommandLine;
  TGlobalOptions::TDomainMemberTest DomainMember;
  TGlobalOptions::TFilteredValueFunction FilteredValue;
};

TSources& Sources()
{
  // Created on first use, so a source can be set from another static initialiser without depending
  // on the order in which source files are initialised.
  static TSources sSources;
  return sSources;
}

template <class T>
T SourceOf(T TSources::*pMember)
{
  // The function is copied under the lock and called by the caller after the lock is gone. A
  // source may therefore call one of the setters itself; calling it under this non-recursive mutex
  // would deadlock.
  std::lock_guard lGuard(Sources().Lock);
  return Sources().*pMember;
}

template <class T>
void SetSourceOf(T TSources::*pMember, T pValue)
{
  std::lock_guard lGuard(Sources().Lock);
  Sources().*pMember = std::move(pValue);
}

// A plain pointer that owns nothing: it does not keep the settings alive. The destructor of
// TGlobalOptions clears it when it points at the object being destroyed.
std::atomic<TGlobalOptions*> gMainSettings{nullptr};

QString FolderOf(const QString& pFilePath)
{
  // Keeps the closing slash, so a file name can be appended directly: "/a/b.xml" gives "/a/".
  // Without a slash lastIndexOf returns -1 and the result is empty.
  return pFilePath.left(pFilePath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FileNameOf(const QString& pFilePath)
{
  // The counterpart of FolderOf: "/a/b.xml" gives "b.xml", a path ending in a slash gives an empty
  // name, and a text without a slash comes back whole.
  return pFilePath.mid(pFilePath.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ProgramStartsPath()
{
  return TQivGlobalOptions::DefaultRegPath() + QLatin1Char('\\') + cProgramStarts;
}

bool SwitchOn(const QString& pSwitch, const QStringList& pCommandLine)
{
  // A missing switch is off, a switch without a readable value is on, and a value behind the
  // switch decides for itself. The switch can therefore be given and still be off.
  if (!TQivCommandLineParser::FindSwitch(pSwitch, pCommandLine))
    return false;
  bool lValue = true;
  return !TQivCommandLineParser::FindBooleanValueAfterSwitch(pSwitch, lValue, pCommandLine) || lValue;
}

bool IsUnattendedCommandLine(const QStringList& pCommandLine)
{
  // One of these switches is enough, and only its presence counts; a value behind it is not looked
  // at, unlike in SwitchOn.
  for (const char* lSwitch : {"NOGUI", "SAVE", "EXCEL", "TEXT", "HTML"})
    if (TQivCommandLineParser::FindSwitch(QString::fromLatin1(lSwitch), pCommandLine))
      return true;
  return false;
}

TGlobalOptionsConfig ConfigFor(TGlobalOptions* pValue)
{
  // A fresh object reads the stored options after its creation. A copy does not, as it is filled
  // from its source, and it must not write itself out when destroyed, or a discarded copy would
  // overwrite the stored settings.
  TGlobalOptionsConfig lConfig = TGlobalOptionsConfig::Create(cSettingsFileName, sbdIntelligent, 0, false);
  if (pValue)
    lConfig.SaveOptionsBeforeDestroy = sbdNever;
  else
    lConfig.ReadOptionsAfterCreation = true;
  return lConfig;
}

// The silent mode follows the command line before anything else is made.
TComponent* OwnerFor(TGlobalOptions* pValue)
{
  // The call is an argument of the base constructor and so runs before any part of the object
  // exists. Setting the mode in the constructor's body would be too late for whatever the base
  // does while it is built.
  TQIVCommonGlobalOptions::SetSilentMode(IsUnattendedCommandLine(TGlobalOptions::CommandLine()));
  return pValue ? pValue->Owner() : nullptr;
}

int64_t PlainFilteredValue(IHierarchicalElement* pElement, const TShellColumnId& pColumn,
                           const TShellColumnId& pFilterViewType)
{
  // Without the node comparer a filtered value cannot be worked out.
  return pFilterViewType.IsValid() ? NoPlainValue : pElement->GetPlainValue(pColumn);
}

QString WithoutLeadingStarsAndBlanks(const QString& pText)
{
  // Only the front is trimmed: "* *.txt" becomes ".txt", while a star or blank further inside
  // stays. A text of nothing but stars and blanks becomes empty.
  int lStart = 0;
  while (lStart < pText.size() && (pText[lStart] == QLatin1Char('*') || pText[lStart] == QLatin1Char(' ')))
    ++lStart;
  return pText.mid(lStart);
}

bool IsHiddenErrorCode(int64_t pCode)
{
  // The codes must match exactly. 0 is not among them, so an element whose error code is 0 is not
  // hidden by this list.
  static constexpr int64_t cCodes[] = {5, 53, 64, 65, 1326, 1920};
  return std::find(std::begin(cCodes), std::end(cCodes), pCode) != std::end(cCodes);
}

void SetFlag(THierarchicalEnumeratorFlags& pFlags, THierarchicalEnumeratorFlag pFlag, bool pOn)
{
  if (pOn)
    pFlags.Include(pFlag);
  else
    pFlags.Exclude(pFlag);
}

} // namespace

// ---- Process-wide ---------------------------------------------------------------------------

TGlobalOptions* MainSettings() noexcept
{
  // The acquire pairs with the release in SetMainSettings: a thread that sees the new pointer also
  // sees everything written to the settings before they were published.
  return gMainSettings.load(std::memory_order_acquire);
}

void SetMainSettings(TGlobalOptions* pValue) noexcept
{
  gMainSettings.store(pValue, std::memory_order_release);
}

namespace {

// The filter of later scans is the main settings' filter expression; without main
// settings there is none, and a change goes nowhere.
class TScanFilterSettings : public TInterfacedObject, public virtual IScanFilterSettings
{
public:
  Ref<IExpression> GetScanFilter() override
  {
    TGlobalOptions* lSettings = MainSettings();
    // Null comes back only when there are no main settings. With them Expression() supplies an
    // empty AND even if no filter is stored.
    return lSettings ? lSettings->Expression() : nullptr;
  }
  void SetScanFilter(const Ref<IExpression>& pExpression) override
  {
    if (TGlobalOptions* lSettings = MainSettings())
      lSettings->SetExpression(pExpression);
  }
};

// A scanned path goes into the main settings' list on the main thread, where the list
// lives; without main settings it goes nowhere.
class TRecentlyScannedPaths : public TInterfacedObject, public virtual IRecentlyScannedPaths
{
public:
  void Add(const QString& pPath) override
  {
    if (pPath.isEmpty())
      return;
    // The path is captured by value because the function may run after the caller has returned.
    // The main settings are looked up inside it, at the moment it runs, since they may have been
    // replaced or destroyed while it was queued.
    auto lAdd = [pPath] {
      if (TGlobalOptions* lSettings = MainSettings())
        if (IRecentlyUsedStrings* lList = lSettings->RecentlyScannedPaths())
          lList->Add(pPath);
    };
    if (IsMainThread())
      lAdd();
    else
      QueueOnMainThread(lAdd);
  }
};

// The main settings' recently used file paths, changed on the main thread.
class TRecentlyUsedFilePaths : public TInterfacedObject, public virtual IRecentlyUsedFilePaths
{
public:
  void Add(const QString& pPath) override
  {
    Change([pPath](IRecentlyUsedStrings* pList) { pList->Add(pPath); }, pPath);
  }
  void Delete(const QString& pPath) override
  {
    Change([pPath](IRecentlyUsedStrings* pList) { pList->Delete(pPath); }, pPath);
  }

private:
  // Shared way to the main thread for Add and Delete. An empty path is dropped here for both,
  // before anything is queued.
  static void Change(std::function<void(IRecentlyUsedStrings*)> pChange, const QString& pPath)
  {
    if (pPath.isEmpty())
      return;
    // pChange is copied into the queued function and carries its own copy of the path, so nothing
    // refers to the caller's variables.
    auto lChange = [pChange] {
      if (TGlobalOptions* lSettings = MainSettings())
        if (IRecentlyUsedStrings* lList = lSettings->RecentlyUsedFilePaths())
          pChange(lList);
    };
    if (IsMainThread())
      lChange();
    else
      QueueOnMainThread(lChange);
  }
};

// A scan file of grouped scans switches grouping on in the main settings, on the main
// thread, where they live; without main settings nothing changes.
class TScanGroupingSettings : public TInterfacedObject, public virtual IScanGroupingSettings
{
public:
  void SetGroupScans(bool pValue) override
  {
    // As with the recent paths, the settings are looked up when the change runs and not when it is
    // requested.
    auto lSet = [pValue] {
      if (TGlobalOptions* lSettings = MainSettings())
        lSettings->SetGroupScans(pValue);
    };
    if (IsMainThread())
      lSet();
    else
      QueueOnMainThread(lSet);
  }
};

// The answers of questions with a "Do not show again" box, from the main settings'
// DoNotAskAgainList; without main settings nothing is remembered.
class TDoNotAskAgainAnswers : public TInterfacedObject, public virtual IDoNotAskAgainList
{
public:
  bool TryGetAnswer(const QString& pKey, int32_t& pAnswer) override
  {
    TGlobalOptions* lSettings = MainSettings();
    TSerializableStringIntDictionary* lList = lSettings ? lSettings->DoNotAskAgainList() : nullptr;
    // False can mean no main settings, no list, or no answer stored under the key; the caller then
    // has to ask the question.
    return lList && lList->TryGetValue(pKey, pAnswer);
  }
};

// The item counts of the last complete scans, in the main settings' EstimatedItemCount (a
// concurrent dictionary: any thread); without main settings nothing is known or kept.
class TItemCountEstimates : public TInterfacedObject, public virtual IItemCountEstimates
{
public:
  bool TryGetItemCount(const QString& pPath, TItemCount& pCount) override
  {
    const TGlobalOptions* lSettings = MainSettings();
    TEstimatedItemCountDictionary* lCounts = lSettings ? lSettings->EstimatedItemCount() : nullptr;
    return lCounts && lCounts->TryGetValue(pPath, pCount);
  }
  void SetItemCount(const QString& pPath, const TItemCount& pCount) override
  {
    const TGlobalOptions* lSettings = MainSettings();
    if (TEstimatedItemCountDictionary* lCounts = lSettings ? lSettings->EstimatedItemCount() : nullptr)
      lCounts->AddOrSetValue(pPath, pCount);
  }
};

// Where size changes show after a comparison, from the main settings; without main
// settings the choice is the default and no column changes.
class TCompareViewSettings : public TInterfacedObject, public virtual ICompareViewSettings
{
public:
  TVisibleChangesAfterCompare GetCompareAdjustView() override
  {
    const TGlobalOptions* lSettings = MainSettings();
    // The fallback repeats the value set in InitializeDefaults; the two have to be changed
    // together.
    return lSettings ? lSettings->CompareAdjustView() : TVisibleChangesAfterCompare{cacGrowthInTree, cacGrowthColumns};
  }

  void SetCompareAdjustView(TVisibleChangesAfterCompare pValue) override
  {
    if (TGlobalOptions* lSettings = MainSettings())
      lSettings->SetCompareAdjustView(pValue);
  }

  void ShowSizeChangeColumns() override
  {
    TGlobalOptions* lSettings = MainSettings();
    if (!lSettings)
      return;
    // The details list shows its size-change columns through its own method and for the screen
    // only. The extension and user lists get theirs one by one below.
    if (IViewTypeColumns* lDetails = lSettings->Columns())
      lDetails->ShowSizeChangeColumns(TMediaTypes{cmScreen});
    TPresenterColumnsDictionary* lLists = lSettings->ListPresenterColumns();
    for (const TPresenterID& lList : {PresenterIDExtensionsList, PresenterIDUsersList}) {
      Ref<IViewTypeColumns> lColumns;
      // A list without stored columns is passed over; no columns are created for it here.
      if (!lLists->TryGetValue(lList, lColumns) || !lColumns)
        continue;
      for (TViewType lViewType : {vt_SizeChange, vt_SizeChangePercent}) {
        Ref<IColumn> lColumn;
        Ref<IColumnSettings> lScreen;
        // Each step may come up empty: the list may lack the column, or the column its screen
        // settings. What is missing is skipped, and the second view type is still tried.
        if (lColumns->TryGetValue(TViewTypeHelper::ToMetaData(lViewType), lColumn) && lColumn &&
            lColumn->GetMedia()->TryGetValue(cmScreen, lScreen) && lScreen)
          lScreen->SetVisible(true);
      }
      // Visibility was changed on the column settings directly, without the column set taking
      // part, so its order of visible columns has to be discarded here.
      lColumns->InvalidateVisibleOrder();
    }
    // Sent once after all lists are done, so listeners do not react to a half-changed state.
    lSettings->Changed(ualConfigChanged);
  }
};

// The directory tree's display filter: the main settings' tree filter; without main
// settings every element is shown.
class TTreeElementVisibility : public TInterfacedObject, public virtual IHierarchicalElementVisibility
{
public:
  bool IsVisible(const Ref<IHierarchicalElement>& pElement) override
  {
    const TGlobalOptions* lSettings = MainSettings();
    // An element is hidden only when main settings exist and their filter rejects it; a null
    // element counts as visible and never reaches the filter.
    return !lSettings || !pElement || lSettings->IHierarchicalElement_IsVisible(pElement.get());
  }
};

// The statistics lists' filter goes into the main settings (FilteredViewType); without
// main settings it goes nowhere.
class TFilteredViewTypeSetting : public TInterfacedObject, public virtual IFilteredViewTypeSetting
{
public:
  void SetFilteredViewType(const TShellColumnId& pColumn) override
  {
    if (TGlobalOptions* lSettings = MainSettings())
      lSettings->SetFilteredViewType(pColumn);
  }
};

// The history's location changes go into the main settings on the main thread, where they
// live; without main settings they go nowhere.
class THistorySettings : public TInterfacedObject, public virtual IHistorySettings
{
public:
  void SetScanHistoryDatabase(const QString& pFileName) override
  {
    OnMainThread([pFileName] {
      if (TGlobalOptions* lSettings = MainSettings())
        lSettings->SetScanHistoryDatabase(pFileName);
    });
  }
  void SetShareHistoryDatabase(bool pValue) override
  {
    OnMainThread([pValue] {
      if (TGlobalOptions* lSettings = MainSettings())
        lSettings->SetShareHistoryDatabase(pValue);
    });
  }

private:
  static void OnMainThread(const std::function<void()>& pChange)
  {
    // A caller on the main thread sees the change as soon as the setter returns. On any other
    // thread it is only queued, so reading the setting right afterwards may still give the old
    // value.
    if (IsMainThread())
      pChange();
    else
      QueueOnMainThread(pChange);
  }
};

// The file-operation engine's settings are the main settings'; without main settings
// every value is off.
class TFileOperationEngineSettings : public TInterfacedObject, public virtual IFileOperationEngineSettings
{
public:
  bool GetSingleThreadedFileOperations() override
  {
    const TGlobalOptions* lSettings = MainSettings();
    return lSettings && lSettings->SingleThreadedFileOperations();
  }
};

} // namespace

// Ties the service interfaces to the classes above. These hold no settings pointer and ask
// MainSettings() at each call, so the registration may come before the main settings exist. It has
// to come before code that resolves one of the interfaces.
void RegisterMainOptionsServices()
{
  TQivGlobalContainer::RegisterType<ICompareViewSettings, TCompareViewSettings>();
  TQivGlobalContainer::RegisterType<IItemCountEstimates, TItemCountEstimates>();
  TQivGlobalContainer::RegisterType<IHistorySettings, THistorySettings>();
  TQivGlobalContainer::RegisterType<IScanFilterSettings, TScanFilterSettings>();
  TQivGlobalContainer::RegisterType<IRecentlyScannedPaths, TRecentlyScannedPaths>();
  TQivGlobalContainer::RegisterType<IScanGroupingSettings, TScanGroupingSettings>();
  TQivGlobalContainer::RegisterType<IRecentlyUsedFilePaths, TRecentlyUsedFilePaths>();
  TQivGlobalContainer::RegisterType<IDoNotAskAgainList, TDoNotAskAgainAnswers>();
  TQivGlobalContainer::RegisterType<IHierarchicalElementVisibility, TTreeElementVisibility>();
  TQivGlobalContainer::RegisterType<IFilteredViewTypeSetting, TFilteredViewTypeSetting>();
  TQivGlobalContainer::RegisterType<IFileOperationEngineSettings, TFileOperationEngineSettings>();
}

// Passing an empty function brings the built-in source back, here and in the setters below. The
// processor count and the random source are read while defaults are set, so a replacement must be
// in place before the settings object is made to affect it.
void TGlobalOptions::SetProcessorCountSource(TProcessorCountSource pSource)
{
  SetSourceOf(&TSources::ProcessorCount, std::move(pSource));
}

void TGlobalOptions::SetRandomSource(TRandomSource pSource)
{
  SetSourceOf(&TSources::Random, std::move(pSource));
}

void TGlobalOptions::SetCommandLineSource(TCommandLineSource pSource)
{
  SetSourceOf(&TSources::CommandLine, std::move(pSource));
}

void TGlobalOptions::SetDomainMemberTest(TDomainMemberTest pTest)
{
  SetSourceOf(&TSources::DomainMember, std::move(pTest));
}

void TGlobalOptions::SetFilteredValueFunction(TFilteredValueFunction pFunction)
{
  SetSourceOf(&TSources::FilteredValue, std::move(pFunction));
}

QStringList TGlobalOptions::CommandLine()
{
  const TCommandLineSource lSource = SourceOf(&TSources::CommandLine);
  return lSource ? lSource() : TQivCommandLineParser::ProcessArguments();
}

// ---- Construction ---------------------------------------------------------------------------

TGlobalOptions::TGlobalOptions(TGlobalOptions* pValue)
    : TQIVDiskSpaceGlobalOptions(OwnerFor(pValue), ConfigFor(pValue))
    , fCopySource(pValue)
{
}

TGlobalOptions::~TGlobalOptions()
{
  // The exchange clears the pointer only if it still holds this object, so destroying a copy
  // leaves the main settings published. A local variable is needed because a failed exchange
  // writes the value it found into it.
  TGlobalOptions* lThis = this;
  gMainSettings.compare_exchange_strong(lThis, nullptr, std::memory_order_acq_rel);
}

void TGlobalOptions::AfterConstruction()
{
  // The copying waits until the object is complete: Assign calls virtual methods, which inside a
  // base constructor would not reach the overrides of this class. The source is moved into a local
  // variable and so is not held beyond this call.
  TQIVDiskSpaceGlobalOptions::AfterConstruction();
  if (const Ref<TGlobalOptions> lSource = std::move(fCopySource))
    Assign(lSource.get());
}

int TGlobalOptions::DefaultMaxThreadCountFor(int pProcessorCount) noexcept
{
  // At least 2 and at most 24 threads: one processor gives 2, eight give 8, and 64 give 24.
  return std::clamp(pProcessorCount, 2, 24);
}

int TGlobalOptions::DefaultMaxThreadCount()
{
  const TProcessorCountSource lSource = SourceOf(&TSources::ProcessorCount);
  return DefaultMaxThreadCountFor(lSource ? lSource() : TThreadPool::ProcessorCount());
}

// ---- Defaults ---------------------------------------------------------------------------------

void TGlobalOptions::InitializeDefaults()
{
  // Runs again for every Assign, on an object already in use. Lists and columns that exist are
  // therefore kept and only missing ones are created, while plain values are set back. The base
  // comes first, so the values below have the last word.
  TQIVDiskSpaceGlobalOptions::InitializeDefaults();
  const TRandomSource lRandom = SourceOf(&TSources::Random);
  // The built-in generator gives a number from 0 to 999999; a replacement source receives the same
  // upper bound, 1000000.
  fRandomID = lRandom ? lRandom(1000000) : QRandomGenerator::global()->bounded(1000000u);
  if (!Columns())
    SetColumns(Make<TColumns>().get());
  SetNumberOfBackupFiles(1);
  InitializeFilter();
  fGroupExtensions = true;
  fGroupUsers = false;
  fArchiveBitFilesOnly = false;
  fExcludeOfflineFiles = false;
  fCreatedPastDaysOnly = 0;
  fPatterns = Make<TPatternList>(false, ptyExclude, false);
  if (!fRecentlyScanned)
    fRecentlyScanned = Make<TRecentlyUsedPaths>(cRecentlyScannedMaximum);
  const QStringList lCommandLine = CommandLine();
  // The switch alone is enough for restricted mode, and a false value behind it turns it off
  // again. The command line is asked anew each time defaults are set.
  SetRestrictedMode(SwitchOn(QStringLiteral("RESTRICTED"), lCommandLine));
  fExpertMode = false;
  fDynamicHtmlExport = true;
  if (!fDriveListExcludes)
    fDriveListExcludes = std::make_unique<TQivPathList>();
  if (!fStartupPaths)
    fStartupPaths = std::make_unique<TQivPathList>();
  fDriveListExcludes->CheckIfExists = false;
  fStartupBehaviour = sbNothing;
  fShowErrors = false;
  SetMaximumThreads(DefaultMaxThreadCount());
  // Decided by the count read back from the settings, after it was set. The default count is never
  // below 2, so tpNormal applies only if the getter reports less than was set.
  SetThreadPriority(GetMaximumThreads() >= 2 ? tpLower : tpNormal);
  fShareHistoryFile = false;
  fFileAgesDateType = dtLastChange;
  SetFilesInTree(false);
  fGridLinesInDirectoryTree = false;
  // Only an empty name is replaced, so a settings path already in force survives a reset to
  // defaults.
  if (XMLFileName().isEmpty())
    SetXMLFileName(cSettingsFileName);
  // Empty means "use the default": the getters and FillModelSettings work the path out when it is
  // needed, from the settings file's folder and the sharing flag as they are then.
  fScanHistoryFile.clear();
  fScanHistoryDatabase.clear();
  fImportExportSettingsPath.clear();
  fDefaultPathForXMLReport.clear();
  fCompareAdjustView = TVisibleChangesAfterCompare{cacGrowthInTree, cacGrowthColumns};
  fShowLongScanHint = true;
  fUsernameFormat = unfUsernameOnly;
  fOptionsDoNotAskAgainSelection = odnaaUndefined;
  fLongPathLength = 260;
  SetPrefetchFiles(true);
  SetUnloadFiles(true);
  fRestartAsAdminDialogShown = false;
  fShowOverViewPanel = TUserSelectionState::UseDefault;
  fLoadAndRunSearchOptionsPath.clear();
  SetShowFirstRunWizard(ProgramStarts() < cFirstRunStarts);
  InitializeUILevel();
  // Has to stay last: the snapshot is filled from the fields set above, and scans would otherwise
  // start with values from before the reset.
  PublishModelSettings();
}

void TGlobalOptions::FillModelSettings(TModelSettings& pSettings) const
{
  TQIVDiskSpaceGlobalOptions::FillModelSettings(pSettings);
  pSettings.LongPathLength = fLongPathLength;
  pSettings.FileAgesDateType = fFileAgesDateType;
  // The main module's scans
  pSettings.MaximumThreads = GetMaximumThreads();
  pSettings.ThreadPriority = GetThreadPriority();
  pSettings.GroupUsers = fGroupUsers;
  pSettings.GroupExtensions = fGroupExtensions;
  // The scan history: the database in force (a stored value, else the default path).
  pSettings.ScanHistoryDatabase =
      fScanHistoryDatabase.isEmpty() ? GetDefaultScanHistoryDatabase() : fScanHistoryDatabase;
  // The default is put into the snapshot but not into the field, which a const method could not
  // do. ScanHistoryFile(), by contrast, stores the default it works out.
  pSettings.ScanHistoryFile = fScanHistoryFile.isEmpty() ? GetDefaultScanHistoryFile() : fScanHistoryFile;
  pSettings.ShareHistoryDatabase = fShareHistoryDatabase;
  pSettings.ShareHistoryFile = fShareHistoryFile;
  pSettings.FileAgeStatistics = FileAgeStatistics();
  if (IFileAges* lFileAges = FileAges())
    pSettings.FileAgesText = lFileAges->GetAsString();
  pSettings.ShowErrors = fShowErrors;
  pSettings.DefaultValueAutomaticUpdates = DefaultValueAutomaticUpdates();
  // The filter crosses over as XML text, so whoever reads the snapshot gets a value of its own and
  // not the expression objects held here.
  if (fPersistedExpression)
    pSettings.FilterExpressionXml = fPersistedExpression->ToXMLString();
}

// The scan filter: one AND, holding the "~snapshot" exclusion on a domain member.
void TGlobalOptions::InitializeFilter()
{
  const Ref<TExpressionAnd> lAnd = Make<TExpressionAnd>();
  const TDomainMemberTest lTest = SourceOf(&TSources::DomainMember);
  // A test set through SetDomainMemberTest replaces the built-in check completely. On a machine
  // outside a domain the AND stays empty and excludes nothing.
  if (lTest ? lTest() : IsPartOfDomain())
    lAnd->Add(Make<TStringExpression>(
        TStringExpressionParameters::Create(QStringLiteral("~snapshot"), TStringOperator::NotEquals,
                                            TViewTypeHelper::ToMetaData(vt_Name), false, false, false)));
  // The container is only a holder for storing the filter. Expression() returns its first item, so
  // the filter proper is the AND inside it.
  const Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  lContainer->Add(lAnd);
  fPersistedExpression = lContainer;
}

// A level preset in the registry (per user, else machine-wide) wins and needs no dialog.
void TGlobalOptions::InitializeUILevel()
{
  const QString lPath = DefaultRegPath() + QStringLiteral("\\UILevel");
  // The machine-wide value is asked for only when the user's is empty. A user's value that names
  // no level is not replaced by it; it leads to the Normal branch below.
  QString lName = TRegUtils::GetKeyString(lPath, HKEY_CURRENT_USER);
  if (lName.isEmpty())
    lName = TRegUtils::GetKeyString(lPath, HKEY_LOCAL_MACHINE);
  TUILevel lLevel = TUILevel::Custom;
  // Names match by letter case: "Simple" gives the Simple flags and no dialog, while "simple"
  // gives Normal and shows the dialog during the first starts. "Custom" is accepted too and brings
  // the flags of Expert.
  if (TUILevelHelper::TryFromString(lName, lLevel)) {
    fUILevelOptions = TUILevelHelper::UIOptions(lLevel);
    fShowUILevelDialog = false;
  } else {
    fUILevelOptions = TUILevelHelper::UIOptions(TUILevel::Normal);
    fShowUILevelDialog = ProgramStarts() < cFirstRunStarts;
  }
}

void TGlobalOptions::FreeOwnedObjects()
{
  fPatterns.Reset();
  fRecentlyScanned.Reset();
  fDriveListExcludes.reset();
  fStartupPaths.reset();
  TQIVDiskSpaceGlobalOptions::FreeOwnedObjects();
}

void TGlobalOptions::InstallCmdLineSwitch()
{
  TGlobalOptions* lSettings = MainSettings();
  // Before the main settings are published, the general settings instance is used if it has this
  // type. With neither there is nothing to register and the call does nothing.
  if (!lSettings)
    lSettings = dynamic_cast<TGlobalOptions*>(TQivGlobalOptions::Instance());
  if (lSettings)
    lSettings->ApplyContextMenuEntriesToRegistry(lSettings->ContextMenuEntries(), true);
}

void TGlobalOptions::CountProgramStart()
{
  TRegUtils::SetKeyValue(ProgramStartsPath(), ProgramStarts() + 1, HKEY_CURRENT_USER);
}

int TGlobalOptions::ProgramStarts()
{
  // A missing entry counts as 0, and a negative one is raised to 0. InitializeDefaults compares
  // the result with cFirstRunStarts to decide on the first-run wizard.
  return std::max(0, TRegUtils::GetKeyValue(ProgramStartsPath(), 0, HKEY_CURRENT_USER));
}

// ---- Reading, writing, copying ------------------------------------------------------------

bool TGlobalOptions::ReadOptions(bool pReadRegisteredObjects)
{
  const bool lResult = TQIVDiskSpaceGlobalOptions::ReadOptions(pReadRegisteredObjects);
  // An empty AND reads back as no item at all; the container holds the filter again.
  const Ref<IMultiExpression> lContainer = Supports<IMultiExpression>(fPersistedExpression);
  // Expression() answers an empty container with a new empty AND, and SetExpression wraps it
  // again. Afterwards the stored filter has an item that can be extended.
  if (!lContainer || lContainer->Count() == 0)
    SetExpression(Expression());
  // Has to follow the reading: it needs the version found in the file and the patterns the file
  // held.
  RepairOlderFile();
  if (TQivCommandLineParser::FindSwitch(QStringLiteral("INSTALL"), CommandLine()))
    ApplyInstallSwitch();
  // Reading and repairing change fields that the snapshot copies, so it is published again once
  // both are done.
  PublishModelSettings();
  return lResult;
}

void TGlobalOptions::RepairOlderFile()
{
  const TVersion lVersion = LastReadAppVersion();
  if (!(lVersion > TVersion(0, 0, 0, 0)))
    return;
  // The steps build on each other by age: a file of 8.1 has its patterns turned into the filter
  // and its chart settings reset, one of 9.0 only the latter, and one of 9.2 is left alone.
  if (lVersion < TVersion(8, 3, 0, 0))
    SetExpression(PatternsToExpression(fPatterns.get()));
  if (lVersion < TVersion(9, 2, 0, 0)) {
    SetChart3D(false);
    SetChartShowGradient(false);
    SetChartShowGrid(false);
    SetShowSmallChartLabels(true);
    ResetChartColors();
    SetFollowLinkIfAllSiblingsAreLinks(true);
    SetFollowLinkIfParentIsLink(true);
  }
}

void TGlobalOptions::ApplyInstallSwitch()
{
  // Only these two view types are moved to vt_Allocated; any other choice is kept.
  if (ViewType() == vt_Wasted || ViewType() == vt_CDSize)
    SetViewType(vt_Allocated);
  // Text and CSV exports are cut down to the directory tree alone. A medium without settings is
  // skipped and none is created for it.
  for (TMediaType lMedium : {cmText, cmCSV})
    if (const Ref<TMediaSettings> lSettings = MediaSettingsOf(lMedium))
      lSettings->SetPresenterIDs({PresenterIDScantree});
}

void TGlobalOptions::WriteOptions()
{
  // The settings are written before the backup is tried, so trouble with the history database
  // cannot keep them from being saved.
  TQIVDiskSpaceGlobalOptions::WriteOptions();
  // The backup copy of the history database ("name.bak0.sqlite" beside it) is made by the
  // history through the engine's online backup: a file copy of a database another thread
  // or process writes to may be torn. Without a history document there is no copy.
  const QString lDatabase = ScanHistoryDatabase();
  Ref<IHistoryDocument> lHistory;
  try {
    // The order of the tests matters: without a database file the history service is not even
    // resolved.
    if (!TFile::Exists(lDatabase) || !TQivGlobalContainer::TryResolve(lHistory) || !lHistory)
      return;
    // The extension is cut off and put back behind ".bak0": "/h/scanhistory.sqlite" gives
    // "/h/scanhistory.bak0.sqlite".
    const QString lExtension = TPath::ExtractFileExtension(lDatabase);
    lHistory->BackupDatabase(lDatabase.left(lDatabase.size() - lExtension.size()) + QStringLiteral(".bak0") +
                             lExtension);
  } catch (const Exception&) {
    // the backup is a convenience; the settings are written
  }
}

void TGlobalOptions::Assign(TPersistent* Source)
{
  // Every way out has to call EndUpdate once: the normal end below, and the handler, which then
  // passes the exception on. A missed call would leave the update open.
  BeginUpdate();
  try {
    // The defaults come first so that values the source does not supply do not keep their old
    // state. They also make sure that the path lists exist, which the setters below use without
    // checking.
    InitializeDefaults();
    TQIVDiskSpaceGlobalOptions::Assign(Source);
    // A source of another type supplies only what the base class can take; everything in this
    // block is then left at its defaults.
    if (auto lSource = dynamic_cast<TGlobalOptions*>(Source)) {
      if (lSource->SaveAsXML())
        SetXMLFileName(lSource->XMLFileName());
      // The published properties are copied as a group. The lines after it deal with members that
      // need a copy of their own or a separate assignment.
      AssignPublishedProperties(this, lSource, true);
      Media()->Assign(lSource->Media());
      fPatterns->Assign(lSource->fPatterns, false);
      fAdditionalDrivesForDriveList = lSource->fAdditionalDrivesForDriveList;
      SetDriveListExcludesPaths(lSource->DriveListExcludesPaths());
      SetStartupPathsPaths(lSource->StartupPathsPaths());
      SetChartColor(lSource->ChartColor());
      SetFilteredViewType(lSource->FilteredViewType());
      // The list is cloned and not shared, since a path added to the copy would otherwise show up
      // in the source. If the list cannot be cloned the field becomes null, which MRUMaximum and
      // its setter allow for.
      const auto lRecent = Supports<ICloneable<IRecentlyUsedStrings>>(lSource->fRecentlyScanned);
      fRecentlyScanned = lRecent ? lRecent->Clone() : nullptr;
      auto lOwnPaths = dynamic_cast<TRecentlyUsedStrings*>(RecentlyUsedFilePaths());
      auto lSourcePaths = dynamic_cast<TRecentlyUsedStrings*>(lSource->RecentlyUsedFilePaths());
      if (lOwnPaths && lSourcePaths)
        lOwnPaths->Assign(lSourcePaths);
      fRestartAsAdminDialogShown = lSource->fRestartAsAdminDialogShown;
      fPersistedExpression = lSource->fPersistedExpression;
      fUILevelOptions = lSource->fUILevelOptions;
      // Several fields were assigned directly, past the setters that publish, so the snapshot is
      // brought up to date here before the change is announced.
      PublishModelSettings();
      Changed(ualConfigChanged);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TGlobalOptions::ResetChartColors()
{
  TQIVDiskSpaceGlobalOptions::ResetChartColors();
  Changed(ualConfigChanged);
}

bool TGlobalOptions::ImportFromXML(const QString& pFilePath)
{
  const bool lResult = TQIVDiskSpaceGlobalOptions::ImportFromXML(pFilePath);
  // Remembered whether or not the import succeeded. ImportFromZip depends on being able to
  // overwrite it, because it calls this with a file in a temporary folder.
  fImportExportSettingsPath = FolderOf(pFilePath);
  return lResult;
}

// ---- ZIP export and import ------------------------------------------------------------------

namespace {

// The most bytes a settings archive may unpack to: the settings files take a few MiB, and
// the scan history, the largest part, stays well below this (256 MiB).
constexpr int64_t cSettingsImportMaxBytes = int64_t(256) << 20;

// The names of the regular files directly in pFolder, in listing order, read through the
// file-name codec (links and everything else left out).
QStringList RegularFilesIn(const QString& pFolder)
{
  QStringList lNames;
  ListFolder(pFolder, TFollowLinks::No, [&](int pParent, const char* pName, unsigned char) {
    struct statx lStat;
    if (StatAt(pParent, pName, TFollowLinks::No, STATX_TYPE, lStat) == 0 && S_ISREG(lStat.stx_mode))
      lNames.append(DecodeFileName(pName));
    return true;
  });
  return lNames;
}

} // namespace

QStringList SettingsZipFiles(const QString& pFolder, const QString& pSettingsFileName)
{
  QStringList lResult;
  // pFolder must end in a slash, as FolderOf delivers it, because the names are simply appended.
  // Files are looked for directly in that folder, and missing ones are left out.
  for (const QString& lName : {cScanHistoryFile, cScanHistoryDatabase, cFileSearchOptions, pSettingsFileName}) {
    const QString lPath = pFolder + lName;
    if (TFile::Exists(lPath))
      lResult.append(lPath);
  }
  return lResult;
}

void TGlobalOptions::ExportToZip(const QString& pDestination)
{
  // Writing first puts the current values into the file that is packed next; without it the
  // archive would hold the state of the last save.
  WriteOptions();
  ZipFiles(SettingsZipFiles(FolderOf(XMLFileName()), FileNameOf(XMLFileName())), pDestination, false, false);
}

bool TGlobalOptions::ImportFromZip(const QString& pZipFileName, IHistoryDocument* pHistoryDocument,
                                   bool pImportScanHistory, bool pImportFileSearchOptions)
{
  // The archive helper refuses entries that would land outside the folder, links, and
  // archives beyond the limits before it writes anything, and removes what it wrote when an
  // entry turns out damaged, so a hostile or broken archive ends here with EZipException.
  const QString lFolder = FolderOf(TTemporaryFiles::Get(QStringLiteral("zip"), QStringLiteral("settings"), true));
  // The limits are set before anything is unpacked: at most 256 MiB in total, and no links.
  TZipLimits lLimits;
  lLimits.MaxTotalBytes = cSettingsImportMaxBytes;
  lLimits.AllowLinks = false;
  UnzipFile(pZipFileName, lFolder, true, lLimits);
  bool lResult = false;
  // Files are recognised by exact name, and any other file in the archive is passed over. The
  // result becomes true as soon as one part was imported; the settings import is called before the
  // earlier result is considered, so it is not skipped after a successful history import.
  for (const QString& lName : RegularFilesIn(lFolder)) {
    const QString lPath = lFolder + lName;
    if (lName == cScanHistoryFile) {
      // The history is left out both when the caller did not ask for it and when there is no
      // document to take it in.
      if (!pImportScanHistory || !pHistoryDocument)
        continue;
      QString lError;
      // A history that cannot be read is reported to the user and does not stop the loop, so the
      // settings in the same archive still get their turn.
      if (pHistoryDocument->ImportFromFile(lPath, lError))
        lResult = true;
      else
        TDialog::ShowError(QString(),
                           ResStr("History file could not be imported.") + QStringLiteral("\r\n\r\n") + lError);
    } else if (lName == cSettingsFileName) {
      // The settings store reads what it can of any file; one that is no XML imports nothing.
      if (TXMLUtils::IsValidXMLFile(lPath))
        lResult = ImportFromXML(lPath) || lResult;
      // the folder to remember is the archive's, not the temporary one
      fImportExportSettingsPath = FolderOf(pZipFileName);
    } else if (lName == cFileSearchOptions && pImportFileSearchOptions) {
      try {
        TFile::Copy(lPath, FolderOf(XMLFileName()) + cFileSearchOptions, false);
      } catch (const EOSError&) {
        return false;
      }
      lResult = true;
    }
  }
  return lResult;
}

// ---- Older installations --------------------------------------------------------------------

QStringList TGlobalOptions::OlderSettingsFolders()
{
  // Editions of this program that kept their settings under their own title.
  const QString lTitle = TPath::ApplicationTitle();
  return {lTitle + QStringLiteral(" Free"), lTitle + QStringLiteral(" Professional")};
}

void TGlobalOptions::RenameOldSettings()
{
  const QString lFolder = TPath::GetAppDataPath(QString(), false, false);
  // An existing folder under the current title means the program has run here before or was moved
  // over already. Nothing may be taken from older folders then, or it would mix with newer
  // settings.
  if (TFile::DirectoryExists(lFolder))
    return;
  QStringList lOlderFolders;
  for (const QString& lOlderTitle : OlderSettingsFolders())
    lOlderFolders.append(TPath::GetAppDataPath(lOlderTitle, false, false));
  // The folder paths end in a slash, which is cut off for the move, here for the target and below
  // for each older folder.
  const QString lTarget = lFolder.chopped(1);
  for (const QString& lOlder : lOlderFolders) {
    if (!TFile::DirectoryExists(lOlder))
      continue;
    try {
      TFile::MoveWithDefaults(lOlder.chopped(1), lTarget);
      return;
    } catch (const Exception&) {
      // a failed move leaves both folders as they were; the next one is tried
    }
  }
  // Reached only when no older folder could be moved. This second pass rescues just the settings
  // file, from the first folder that has one.
  for (const QString& lOlder : lOlderFolders) {
    if (!TFile::Exists(lOlder + cSettingsFileName))
      continue;
    try {
      TPath::GetAppDataPath(QString(), false, true);
      TFile::Copy(lOlder + cSettingsFileName, lFolder + cSettingsFileName, true);
    } catch (const EOSError&) {
      // without the copy the program starts from its defaults
    }
    // The search ends with the first settings file found, whether or not its copy worked; the
    // later folders are not tried.
    return;
  }
}

// ---- Queries ----------------------------------------------------------------------------------

IUIOptions* TGlobalOptions::UILevelOptions() const
{
  // The shared set is held by a static reference for the life of the process, so the plain pointer
  // stays valid. Callers may only read it, since a change would affect everyone who asks while
  // restricted.
  if (RestrictedMode())
    return RestrictedUIOptions().get();
  return fUILevelOptions.get();
}

bool TGlobalOptions::IsSimpleMode() const
{
  IUIOptions* lOptions = UILevelOptions();
  // Without a set the level is taken to be Normal, so the answer is false. A custom set is not
  // simple either, however few flags it has.
  const TUILevel lLevel = lOptions ? lOptions->GetUILevel() : TUILevel::Normal;
  return lLevel == TUILevel::Restricted || lLevel == TUILevel::Simple;
}

bool TGlobalOptions::IsExpertMode() const
{
  IUIOptions* lOptions = UILevelOptions();
  return lOptions && lOptions->GetUILevel() == TUILevel::Expert;
}

bool TGlobalOptions::IsUnattendedRun() const
{
  return TQIVDiskSpaceGlobalOptions::IsUnattendedRun() || IsUnattendedCommandLine(CommandLine());
}

namespace {

bool HasOption(IUIOptions* pOptions, TUIOption pOption)
{
  // A missing set permits nothing: without level options every feature asked about here is off.
  return pOptions && pOptions->Contains(pOption);
}

} // namespace

// Both sides must agree: the flag of the user-interface level and the base class's own answer. The
// same pairing is used for relocating and clearing the history, renaming, dragging, default
// actions and the chart menu, so a level can take a feature away but cannot grant one that the
// base refuses.
bool TGlobalOptions::AllowDeleteHistoryPoints() const
{
  return HasOption(UILevelOptions(), TUIOption::AllowDeleteHistoryPoints) &&
         TQIVDiskSpaceGlobalOptions::AllowDeleteHistoryPoints();
}

bool TGlobalOptions::AllowRelocateHistory() const
{
  return HasOption(UILevelOptions(), TUIOption::AllowRelocateHistory) &&
         TQIVDiskSpaceGlobalOptions::AllowRelocateHistory();
}

bool TGlobalOptions::AllowClearHistory() const
{
  return HasOption(UILevelOptions(), TUIOption::AllowClearHistory) && TQIVDiskSpaceGlobalOptions::AllowClearHistory();
}

bool TGlobalOptions::AllowRenaming() const
{
  return HasOption(UILevelOptions(), TUIOption::AllowRenaming) && TQIVDiskSpaceGlobalOptions::AllowRenaming();
}

bool TGlobalOptions::AllowDragDrop() const
{
  return TQIVDiskSpaceGlobalOptions::AllowDragDrop() && HasOption(UILevelOptions(), TUIOption::AllowDragDrop);
}

bool TGlobalOptions::PerformDefaultActionsOnFiles() const
{
  return HasOption(UILevelOptions(), TUIOption::PerformDefaultActionsOnFiles) &&
         TQIVDiskSpaceGlobalOptions::PerformDefaultActionsOnFiles();
}

bool TGlobalOptions::ShowExplorerContextMenuInCharts() const
{
  return TQIVDiskSpaceGlobalOptions::ShowExplorerContextMenuInCharts() &&
         HasOption(UILevelOptions(), TUIOption::ShowExplorerContextMenuInCharts);
}

bool TGlobalOptions::ShowSizeChangesIfCompared() const
{
  return fCompareAdjustView.Contains(cacGrowthInTree);
}

// ---- Tree filter ------------------------------------------------------------------------------

bool TGlobalOptions::IHierarchicalElement_IsVisible(IHierarchicalElement* pElement) const
{
  // The tests run from general to special, and the first that decides ends the method. Roots are
  // shown before any filter is asked, so a root cannot vanish from the tree, and an element
  // without a parent that is no root is hidden.
  const TFolderStates lStates = pElement->GetFolderState();
  if (lStates.Contains(fsIsRoot))
    return true;
  if (!pElement->GetParent())
    return false;
  if (HideEmptyFolders()) {
    const TFilteredValueFunction lFiltered = SourceOf(&TSources::FilteredValue);
    const TShellColumnId lFiles = TViewTypeHelper::ToMetaData(vt_Files);
    // The count follows the filter in force, so a folder that holds files but none that match
    // counts as empty. Without the replaceable function, PlainFilteredValue can answer only when
    // no filter is set.
    const int64_t lCount = lFiltered ? lFiltered(pElement, lFiles, FilteredViewType())
                                     : PlainFilteredValue(pElement, lFiles, FilteredViewType());
    // A folder still being scanned may gain files later and therefore stays visible with a count
    // of 0.
    if (lCount == 0 && !lStates.Contains(fsScanning))
      return false;
  }
  if (lStates.Contains(fsIsDummyForComparison)) {
    const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot();
    // A placeholder for comparison needs three things: a root, the root's compare bit, and growth
    // shown in the tree. If one is missing it is hidden.
    if (!(lRoot && (lRoot->GetState() & cRootStateCompareShown) && ShowSizeChangesIfCompared()))
      return false;
  }
  if (pElement->GetHierarchicalObjectType() == htFile && IsFileHiddenByFilter(pElement))
    return false;
  IUIOptions* lOptions = UILevelOptions();
  // The error code comes last. With the flag set, and outside restricted mode, folders with one of
  // the listed errors are shown as well.
  if (!RestrictedMode() && HasOption(lOptions, TUIOption::ShowUnaccessableFolders))
    return true;
  return !IsHiddenErrorCode(pElement->GetPlainValue(TViewTypeHelper::ToMetaData(vt_ErrorCode)));
}

// The filtered view of the main settings applies to files.
bool TGlobalOptions::IsFileHiddenByFilter(IHierarchicalElement* pElement) const
{
  // The filter is taken from the main settings even when a copy is asked, as in an options dialog;
  // the copy's own value counts only while nothing is published.
  const TGlobalOptions* lMain = MainSettings();
  if (!lMain)
    lMain = this;
  const TShellColumnId lFilter = lMain->FilteredViewType();
  if (!lFilter.IsValid())
    return false;
  const QString lText = TMetaDataHelper::GetCaption(lFilter);
  const TFormatId lKind = lFilter.Column.fmtid;
  if (lKind == cOwnerFilter) {
    const QString lOwner = pElement->GetFormattedString(TViewTypeHelper::ToMetaData(vt_Owner));
    // The caption "(none)" selects files without an owner, so files with one are hidden. For any
    // other caption the owner must be equal, letter case included.
    return lText != ResStr("(none)") ? lOwner != lText : !lOwner.isEmpty();
  }
  if (lKind == cExtensionFilter) {
    const QString lExtension = pElement->GetFormattedString(TViewTypeHelper::ToMetaData(vt_Extension));
    // The caption "*." selects files without an extension. It has to be tested before the trimming
    // below, which would turn it into "." and match the wrong files.
    if (lText == QStringLiteral("*."))
      return !lExtension.isEmpty();
    // "*.txt" is trimmed to ".txt" and compared without regard to letter case, so a file whose
    // extension shows as ".TXT" stays visible.
    return lExtension.compare(WithoutLeadingStarsAndBlanks(lText), Qt::CaseInsensitive) != 0;
  }
  if (lKind == cFileTypeGroupFilter) {
    QString lGroupName;
    try {
      // The filter column's id names the group through the mapper, and the file's name is then
      // matched against the patterns of that group. If no group has the caption, the file stays
      // visible.
      if (IColumnsMapper* lMapper = const_cast<TGlobalOptions*>(lMain)->CustomColumnsMapper())
        lGroupName = lMapper->GetName(int32_t(lFilter.Column.pid));
    } catch (const EListError&) {
      return false; // no group of that id
    }
    const Ref<IFileTypeGroup> lGroup = const_cast<TGlobalOptions*>(lMain)->FileTypes()->GetGroupByCaption(lGroupName);
    if (lGroup)
      return !lGroup->GetPatterns()->Matches(pElement->GetFormattedString(TViewTypeHelper::ToMetaData(vt_Name)));
  }
  return false;
}

// ---- Statistics question --------------------------------------------------------------------

bool TGlobalOptions::AskForStatistic(TKorvalinOptionalStatistic pStatistic, IKorvalinRoot* pRoot)
{
  // No question appears in silent mode, on top of another modal dialog, without a root, or for a
  // statistic that was already dealt with in this object.
  if (SilentMode() || TDialog::ModalLevel() != 0 || fAskedForStatistics.Contains(pStatistic) || !pRoot)
    return false;
  if ((pRoot->GetState() & cRootStateNoStatisticsQuestion) == cRootStateNoStatisticsQuestion)
    return false;
  // Noted before the dialog opens, so a further call for the same statistic stops at the first
  // test, whatever the user answers now.
  fAskedForStatistics.Include(pStatistic);
  bool lMissing = false;
  QString lName;
  switch (pStatistic) {
  case TKorvalinOptionalStatistic::ExtensionStats:
    lMissing = !pRoot->GetDoExtensionsStatistics();
    lName = ResStr("file extension");
    break;
  case TKorvalinOptionalStatistic::UserStats:
    // Missing owner statistics count only if the root could supply them: with the no-security-info
    // bit set, the question would offer something a rescan cannot deliver.
    lMissing = !pRoot->GetDoUsersStatistics() && !(pRoot->GetState() & cRootStateNoSecurityInfo);
    lName = ResStr("file owner");
    break;
  case TKorvalinOptionalStatistic::AgeOfFilesStats: {
    const Ref<IFileAgeProvider> lProvider = Supports<IFileAgeProvider>(pRoot);
    lMissing = !lProvider || !lProvider->GetFileAges();
    lName = ResStr("file age");
    break;
  }
  }
  if (!lMissing)
    return false;
  const QString lTitle = TPath::ApplicationTitle();
  const QString lActivate = Format(ResStr("Activate %s statistics"), {lName});
  TTaskDialogProperties lDialog;
  lDialog.Title = Format(QStringLiteral("%s?"), {lActivate});
  lDialog.Caption = ResStr("Question");
  lDialog.Text = Format(ResStr("%s does not provide statistics on %s at the moment."), {lTitle, lName});
  lDialog.IconType = 3;
  lDialog.DefaultButton = 100;
  lDialog.CommandButtons = {
      {Format(QStringLiteral("%s %s"), {lActivate, ResStr("(for future scans only)")}),
       ResStr("Please note that this will slightly slow down the scanning process for future scans."), 100},
      {Format(QStringLiteral("%s %s"), {lActivate, ResStr("and trigger a rescan now")}),
       Format(ResStr("Activate the %s statistics and run the current scan again now."), {lName}), 101},
      {Format(ResStr("Do not activate %s statistics"), {lName}),
       Format(ResStr("%s will not show the statistics. No rescan will be performed."), {lTitle}), 102}};
  const int lAnswer = TDialog::ShowTaskDialog(lDialog);
  // 100 activates for later scans and 101 also rescans now. Any other result, such as 102, counts
  // as a refusal and changes nothing.
  if (lAnswer != 100 && lAnswer != 101)
    return false;
  switch (pStatistic) {
  case TKorvalinOptionalStatistic::ExtensionStats: fGroupExtensions = true; break;
  case TKorvalinOptionalStatistic::UserStats: fGroupUsers = true; break;
  case TKorvalinOptionalStatistic::AgeOfFilesStats: SetFileAgeStatistics(true); break;
  }
  if (lAnswer == 101)
    pRoot->RefreshElement(nullptr, true);
  return true;
}

// ---- Rescan decision --------------------------------------------------------------------------

bool TGlobalOptions::IsRescanRequired(TGlobalOptions* pGlobalOptions)
{
  TGlobalOptions& lNew = *pGlobalOptions;
  // These settings shape what a scan collects or how it is worked out, so a difference in either
  // direction makes the present results outdated.
  if (FollowReparsePoints() != lNew.FollowReparsePoints() || TrackHardLinksAndADS() != lNew.TrackHardLinksAndADS() ||
      fFileAgesDateType != lNew.fFileAgesDateType || fUsernameFormat != lNew.fUsernameFormat ||
      NumberOfTopFiles() != lNew.NumberOfTopFiles() ||
      UseSizeOnStorageforCompare() != lNew.UseSizeOnStorageforCompare() ||
      FolderDateBasedOnFilesOnly() != lNew.FolderDateBasedOnFilesOnly() || fLongPathLength != lNew.fLongPathLength)
    return true;
  // Only switching a statistic on calls for a rescan, because its data was never collected.
  // Switching one off needs none.
  if ((!fGroupExtensions && lNew.fGroupExtensions) || (!fGroupUsers && lNew.fGroupUsers) ||
      (!FileAgeStatistics() && lNew.FileAgeStatistics()))
    return true;
  IFileAges* lAges = FileAges();
  IFileAges* lNewAges = lNew.FileAges();
  // One side without age classes and the other with them is a difference; both without them is
  // not. The contents are compared only when both exist.
  if ((lAges == nullptr) != (lNewAges == nullptr) || (lAges && !lAges->EqualsTo(Ref<IFileAges>(lNewAges))))
    return true;
  return !Expression()->IsEqualTo(lNew.Expression().get());
}

// ---- Overridden setters -----------------------------------------------------------------------

void TGlobalOptions::SetViewMode(const TShellColumnId& pValue)
{
  // When the name itself becomes the view mode, the values in front of the names are switched off
  // along with it.
  if (pValue == TViewTypeHelper::ToMetaData(vt_Name))
    SetShowPrecedingValuesInNameColumn(false);
  TQIVDiskSpaceGlobalOptions::SetViewMode(pValue);
}

void TGlobalOptions::SetShowDrivesPanel(bool pValue)
{
  // Without this test, setting the same value again would announce a change that did not happen.
  if (pValue == ShowDrivesPanel())
    return;
  TQIVDiskSpaceGlobalOptions::SetShowDrivesPanel(pValue);
  Changed(ualConfigChanged);
}

// Popup menus follow the desktop's style on Linux; there is no style hook to register.
void TGlobalOptions::SetThemedContextMenus(bool pValue)
{
  if (pValue != ThemedContextMenus())
    TQIVDiskSpaceGlobalOptions::SetThemedContextMenus(pValue);
}

// ---- Scan filter ------------------------------------------------------------------------------

Ref<IExpression> TGlobalOptions::Expression() const
{
  // Returns the first item of the container. If there is none, the result is a new empty AND that
  // is not stored, so a condition added to it is lost unless it is passed to SetExpression.
  if (const Ref<IMultiExpression> lContainer = Supports<IMultiExpression>(fPersistedExpression)) {
    const TExpressions lItems = lContainer->GetSubExpressions();
    if (!lItems.isEmpty())
      return lItems.first();
  }
  return Make<TExpressionAnd>();
}

void TGlobalOptions::SetExpression(const Ref<IExpression>& pValue)
{
  // Always a new container, so an expression object assigned to another settings object in Assign
  // is not changed through this one. Null leaves the container empty, and Expression() then
  // answers with an empty AND.
  const Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  if (pValue)
    lContainer->Add(pValue);
  fPersistedExpression = lContainer;
  // Scans read the filter from the published snapshot.
  PublishModelSettings();
}

void TGlobalOptions::AddToExpression(const Ref<IExpression>& pCondition)
{
  // Takes the result of AndWith as the new filter, which goes through SetExpression and so reaches
  // the snapshot as well.
  SetExpression(Expression()->AndWith(pCondition));
}

// Switching a condition off only stores the value: the filter keeps what it holds.
void TGlobalOptions::SetArchiveBitFilesOnly(bool pValue)
{
  // A value set twice must not add its condition twice. The same guard opens the two setters that
  // follow.
  if (pValue == fArchiveBitFilesOnly)
    return;
  fArchiveBitFilesOnly = pValue;
  if (pValue)
    AddToExpression(Make<TAttributeExpression>(cArchiveAttribute, false));
}

void TGlobalOptions::SetExcludeOfflineFiles(bool pValue)
{
  if (pValue == fExcludeOfflineFiles)
    return;
  fExcludeOfflineFiles = pValue;
  if (pValue)
    AddToExpression(Make<TAttributeExpression>(cOfflineAttribute, true));
}

void TGlobalOptions::SetCreatedPastDaysOnly(int pValue)
{
  if (pValue == fCreatedPastDaysOnly)
    return;
  fCreatedPastDaysOnly = pValue;
  // Zero and negative values are stored but add no condition. A later positive value is joined to
  // the filter with AND, beside the conditions already there.
  if (pValue > 0)
    AddToExpression(Make<TTimespanExpression>(TTimespan::Create(0, pValue, dvDays, false),
                                              TViewTypeHelper::ToMetaData(vt_CreationDate), false));
}

// ---- Scan-history files -----------------------------------------------------------------------

QString DefaultScanHistoryPath(const QString& pFileName, const QString& pXMLFileName, bool pShared)
{
  const QString lProgramFolder = TSystem::GetExecutingDir();
  // The program's folder wins if the history already lies there or the settings file does, which
  // is how a portable copy keeps its history beside itself. With the program and its settings in
  // "/opt/k/", the database becomes "/opt/k/scanhistory.sqlite". The comparison works because both
  // sides end in a slash.
  if (TFile::Exists(lProgramFolder + pFileName) || FolderOf(pXMLFileName) == lProgramFolder)
    return lProgramFolder + pFileName;
  return TPath::GetAppDataPath(QString(), pShared, false) + pFileName;
}

QString TGlobalOptions::GetDefaultScanHistoryFile() const
{
  return DefaultScanHistoryPath(cScanHistoryFile, XMLFileName(), fShareHistoryFile);
}

QString TGlobalOptions::GetDefaultScanHistoryDatabase() const
{
  return DefaultScanHistoryPath(cScanHistoryDatabase, XMLFileName(), fShareHistoryDatabase);
}

QString TGlobalOptions::ScanHistoryFile()
{
  // The first call fixes the default in the field. From then on a change of the sharing flag no
  // longer moves the path, until an empty value is set and the default is worked out anew.
  if (fScanHistoryFile.isEmpty())
    fScanHistoryFile = GetDefaultScanHistoryFile();
  return fScanHistoryFile;
}

void TGlobalOptions::SetScanHistoryFile(const QString& pValue)
{
  if (pValue == fScanHistoryFile)
    return;
  fScanHistoryFile = pValue;
  Changed(ualConfigChanged);
  PublishModelSettings();
}

QString TGlobalOptions::ScanHistoryDatabase()
{
  if (fScanHistoryDatabase.isEmpty())
    fScanHistoryDatabase = GetDefaultScanHistoryDatabase();
  return fScanHistoryDatabase;
}

void TGlobalOptions::SetScanHistoryDatabase(const QString& pValue)
{
  // Setting the path already in force has no effect. Otherwise listeners are told and the snapshot
  // is renewed, because scans take the database path from there.
  if (pValue == fScanHistoryDatabase)
    return;
  fScanHistoryDatabase = pValue;
  Changed(ualConfigChanged);
  PublishModelSettings();
}

bool TGlobalOptions::IsPropertyStored(const QMetaProperty& pProperty) const
{
  const QByteArray lName(pProperty.name());
  // compare returns 0 for equal texts, so a path that matches the present default, letter case
  // aside, is not stored. This matters because the getter writes the default into the field, which
  // would otherwise freeze it in the settings file.
  if (lName == "ScanHistoryFile")
    return fScanHistoryFile.isEmpty() || fScanHistoryFile.compare(GetDefaultScanHistoryFile(), Qt::CaseInsensitive);
  if (lName == "ScanHistoryDatabase")
    return fScanHistoryDatabase.isEmpty() ||
           fScanHistoryDatabase.compare(GetDefaultScanHistoryDatabase(), Qt::CaseInsensitive);
  return TQIVDiskSpaceGlobalOptions::IsPropertyStored(pProperty);
}

// ---- Views and small setters ------------------------------------------------------------------

bool TGlobalOptions::TrackHardLinksAndADS() const
{
  return HierarchicalEnumeratorOptions().Contains(heoTrackHardLinksAndADS);
}

void TGlobalOptions::SetTrackHardLinksAndADS(bool pValue)
{
  // The switch has no field of its own but is one flag in the enumerator options. The set is read,
  // changed and written back whole, so the other flags keep their state.
  THierarchicalEnumeratorFlags lFlags = HierarchicalEnumeratorOptions();
  SetFlag(lFlags, heoTrackHardLinksAndADS, pValue);
  SetHierarchicalEnumeratorOptions(lFlags);
}

bool TGlobalOptions::UseLegacyEnumerator() const
{
  return HierarchicalEnumeratorOptions().Contains(heoLegacy);
}

void TGlobalOptions::SetUseLegacyEnumerator(bool pValue)
{
  THierarchicalEnumeratorFlags lFlags = HierarchicalEnumeratorOptions();
  SetFlag(lFlags, heoLegacy, pValue);
  SetHierarchicalEnumeratorOptions(lFlags);
}

bool TGlobalOptions::DisableRightsElevation() const
{
  // Turned round on purpose: the stored flag allows the privilege while the property forbids it.
  // The setter negates its value for the same reason.
  return !HierarchicalEnumeratorOptions().Contains(heoUseBackupPrivilege);
}

void TGlobalOptions::SetDisableRightsElevation(bool pValue)
{
  THierarchicalEnumeratorFlags lFlags = HierarchicalEnumeratorOptions();
  SetFlag(lFlags, heoUseBackupPrivilege, !pValue);
  SetHierarchicalEnumeratorOptions(lFlags);
}

void TGlobalOptions::SetUsernameFormat(TUsernameFormat pValue)
{
  fUsernameFormat = pValue;
  // The format is kept here and also handed on as the current one, so even an unchanged value is
  // passed along.
  SetCurrentUsernameFormat(pValue);
}

void TGlobalOptions::SetDriveListExcludesPaths(const QStringList& pValue)
{
  // Replaces the whole list and does not add to it. The list object must exist: InitializeDefaults
  // creates it and FreeOwnedObjects releases it, so the setter may only be called between the two.
  fDriveListExcludes->Clear();
  fDriveListExcludes->AddStrings(pValue);
}

void TGlobalOptions::SetStartupPathsPaths(const QStringList& pValue)
{
  fStartupPaths->Clear();
  fStartupPaths->AddStrings(pValue);
}

void TGlobalOptions::SetCompareAdjustView(TVisibleChangesAfterCompare pValue)
{
  if (pValue == fCompareAdjustView)
    return;
  fCompareAdjustView = pValue;
  PublishModelSettings();
  Changed(ualConfigChanged);
}

uint32_t TGlobalOptions::MRUMaximum() const
{
  // The limit lives in the list itself. Without a list the starting capacity of 16 is reported,
  // and the setter then has nowhere to keep a value and drops it.
  return fRecentlyScanned ? uint32_t(fRecentlyScanned->GetMaxEntries()) : uint32_t(cRecentlyScannedMaximum);
}

void TGlobalOptions::SetMRUMaximum(uint32_t pValue)
{
  if (fRecentlyScanned)
    fRecentlyScanned->SetMaxEntries(int32_t(pValue));
}

Ref<TMediaSettings> TGlobalOptions::MediaSettingsOf(TMediaType pMediaType)
{
  IMediaOptions* lMedia = Media();
  // Null when there are no media or none of this type. Callers have to test for it; asking
  // ContainsKey first avoids requesting an item that is not there.
  return lMedia && lMedia->ContainsKey(pMediaType) ? lMedia->GetItem(pMediaType) : nullptr;
}

THyperLinkExportType TGlobalOptions::HTMLHyperLinks()
{
  const Ref<TMediaSettings> lSettings = MediaSettingsOf(cmHTML);
  // The value belongs to the medium's own settings. Without them hetClickable is reported, and the
  // setter below changes nothing.
  return lSettings ? lSettings->UseHyperLinks() : hetClickable;
}

void TGlobalOptions::SetHTMLHyperLinks(THyperLinkExportType pValue)
{
  if (const Ref<TMediaSettings> lSettings = MediaSettingsOf(cmHTML))
    lSettings->SetUseHyperLinks(pValue);
}

THyperLinkExportType TGlobalOptions::ExcelHyperLinks()
{
  const Ref<TMediaSettings> lSettings = MediaSettingsOf(cmExcel);
  return lSettings ? lSettings->UseHyperLinks() : hetClickable;
}

void TGlobalOptions::SetExcelHyperLinks(THyperLinkExportType pValue)
{
  if (const Ref<TMediaSettings> lSettings = MediaSettingsOf(cmExcel))
    lSettings->SetUseHyperLinks(pValue);
}

bool TGlobalOptions::OverviewPanelVisible() const
{
  throw EInvalidOperation(ResStr("Property OverviewPanelVisible is deprecated and should not be read, but only being "
                                 "set when reading old GlobalOptions"));
}

void TGlobalOptions::SetOverviewPanelVisible(bool pValue)
{
  // Only false carries a decision from an older file: it becomes Disabled. True leaves the state
  // as it is, normally UseDefault from InitializeDefaults, so it does not force the panel on.
  if (!pValue)
    fShowOverViewPanel = TUserSelectionState::Disabled;
}
