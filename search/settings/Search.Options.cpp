/*
 * Holds the settings of the file search, loads and saves them, and turns the active searches into
 * the definitions a search run works from. ReadOptions checks the file, reads it into a copy of
 * the current settings and hands the result to Assign, which is also where searches of the older
 * fixed kinds become advanced searches. SearchDefinitions combines each advanced, basic or
 * duplicates search with its kind of item and, where its id asks for it, the negated global
 * exclude filter. The shared object comes from Instance, while CreateCopyOf gives an independent
 * one.
 */
#include "search/settings/Search.Options.h"

#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Version.h"
#include "core/logging/Qiv.Debug.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/time/Qiv.DateTime.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.Special.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"
#include "search/settings/Search.Options.GlobalSearch.h"

#include <algorithm>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The duplicates search starts with this as its inclusive minimum, 10 * 1024 * 1024, so that small
// files are passed over unless the user changes the condition.
constexpr int64_t cDefaultDuplicatesMinSize = 10485760;
constexpr int32_t cBasicSearchHistoryMaximum = 32;

std::mutex gFileSearchOptionsLock;
Ref<TFileSearchOptions> gFileSearchOptions; // guarded by gFileSearchOptionsLock

// The condition an item meets exactly when it does not meet pExpression: a negatable
// condition is negated on a copy; an And-group becomes the Or-group of its negated members
// and an Or-group the And-group of them.
Ref<IExpression> NegatedSearchExpression(const Ref<IExpression>& pExpression)
{
  Ref<IMultiExpression> lGroup = Supports<IMultiExpression>(pExpression);
  const bool lIsAnd = dynamic_cast<TExpressionAnd*>(pExpression.get()) != nullptr;
  // The swap of group types follows De Morgan: not (A and B) is (not A) or (not B). A group that
  // is neither And nor Or goes the other way below and must be able to negate itself.
  if (lGroup && (lIsAnd || dynamic_cast<TExpressionOr*>(pExpression.get()))) {
    Ref<IMultiExpression> lNegated;
    if (lIsAnd)
      lNegated = Make<TExpressionOr>();
    else
      lNegated = Make<TExpressionAnd>();
    // Inactive members are left out, not negated, as they take no part in the original condition.
    // And(A, inactive B, C) becomes Or(not A, not C). Nested groups are turned round by the
    // recursion.
    for (const Ref<IExpression>& lMember : lGroup->GetSubExpressions())
      if (lMember->GetActive())
        lNegated->Add(NegatedSearchExpression(lMember));
    return lNegated;
  }
  // Negate changes the expression in place, so it works on a clone; otherwise building a
  // definition would flip the filter held in the settings.
  Ref<IExpression> lCopy = CloneSearchExpression(pExpression);
  Ref<INegatable> lNegatable = Supports<INegatable>(lCopy);
  if (!lNegatable)
    throw EInvalidOperation(QStringLiteral("The global exclude filter cannot be negated"));
  lNegatable->Negate();
  return lCopy;
}

// The group that carries the global exclude filter inside a definition.
class TGlobalExcludeExpression : public TExpressionAnd
{
public:
  explicit TGlobalExcludeExpression(const Ref<IExpression>& pExpression)
  {
    // The member has to be added before Optimize runs, as Optimize works on what the group holds
    // by then.
    Add(pExpression);
    Optimize(true);
  }
};

} // namespace

// Gives, for example, /home/u/data/DeduplicationLog.txt for the folder /home/u/data, with or
// without a slash at its end. The constructor of the settings calls this, so an EOSError about the
// folder must not get out.
QString DefaultDeduplicateLogFile()
{
  const QString lName = QStringLiteral("DeduplicationLog.txt");
  try {
    QString lFolder = TPath::GetAppDataPath();
    if (!lFolder.endsWith(QLatin1Char('/')))
      lFolder += QLatin1Char('/');
    return lFolder + lName;
  } catch (const EOSError&) {
    // Without a data folder the bare name is left, which as a relative path depends on the current
    // directory.
    return lName;
  }
}

// Read from older files only; writing deletes them.
QIV_PROPERTY_ATTRIBUTES(TFileSearchOptions, "DuplicateSearchFilesAndFolders", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TFileSearchOptions, "BiggestMinSize", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TFileSearchOptions, "OldestFoldersOnly", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TFileSearchOptions, "OldestDateToCheck", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TFileSearchOptions, "OldestDate", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TFileSearchOptions, "OldestDays", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TFileSearchOptions, "OldestUseDays", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TFileSearchOptions, "OldestDateType", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TFileSearchOptions, "OldestSearchTimespan", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TFileSearchOptions, "TempPatterns", TQIVDeprecatedAttribute());
QIV_PROPERTY_ATTRIBUTES(TFileSearchOptions, "DuplicatesMinSize", TQIVDeprecatedAttribute());

// ---- Settings files ------------------------------------------------------------------------

void RefuseLinkedSearchSettingsFile(const QString& pXMLFileName)
{
  struct statx lStat
  {
  };
  // Links are not followed, so the link itself is judged and not its target. A failing call, as
  // for a file that does not exist yet, lets the writing go on, and the file can then be created.
  if (StatPath(pXMLFileName, TFollowLinks::No, STATX_TYPE, lStat) == 0 && S_ISLNK(lStat.stx_mode))
    throw EOSError(Format(ResStr("The settings file %s is a symbolic link, and settings are not written through a "
                                 "link."),
                          {pXMLFileName}),
                   ERROR_ACCESS_DENIED);
}

// The result is false in every case, so a caller can set the message and leave with one return
// statement. pError may be null when the caller wants no message.
bool RefuseSearchSettingsFile(const QString& pReason, QString* pError)
{
  if (pError)
    *pError = pReason;
  return false;
}

QString NoSearchSettingsFileReason(const QString& pXMLFileName)
{
  return Format(ResStr("%s is no settings file of the file search"), {pXMLFileName});
}

QString UnreadableSearchSettingsFileReason(const QString& pXMLFileName, const QString& pDetail)
{
  return Format(ResStr("The settings file %s cannot be read: %s"), {pXMLFileName, pDetail});
}

QString ForeignSearchSettingsFileReason(const QString& pXMLFileName)
{
  return Format(ResStr("The settings file %s is not read: another user owns it or can write to it"), {pXMLFileName});
}

// True when the file belongs to another user than the effective one, or when its group or others
// may write to it. An own file with mode 0644 gives false, with 0664 true; a file owned by root
// gives true for an ordinary user.
bool ForeignSearchSettingsFile(const QString& pXMLFileName)
{
  int lHandle = -1;
  if (TFile::TryOpenRegularFile(pXMLFileName, lHandle) != 0)
    return false; // the read says why
  struct stat lStat;
  // The descriptor is queried instead of the path, so owner and mode belong to the same opened
  // file. fstat stands first because lStat is filled only when it succeeds; a failure counts as
  // foreign.
  const bool lForeign =
      ::fstat(lHandle, &lStat) != 0 || lStat.st_uid != ::geteuid() || (lStat.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  ::close(lHandle);
  return lForeign;
}

// Returns a store placed at its root section, or nil with the reason in pError. The checks go from
// existence over ownership to parsing and root tag, so the message names the first thing that
// stopped the read.
Ref<TXMLOptionsReaderWriter> OpenSearchSettingsFile(const QString& pXMLFileName, const QString& pRootTag,
                                                    QString* pError)
{
  // A missing file would read as an empty document of the expected kind.
  if (!TFile::Exists(pXMLFileName)) {
    RefuseSearchSettingsFile(Format(ResStr("File not found: %s"), {pXMLFileName}), pError);
    return nullptr;
  }
  // What another user owns or can write to could have been planted: its searches, filters
  // and templates are not taken. The store judges the descriptor it reads again, in case
  // the file is replaced after this look.
  if (ForeignSearchSettingsFile(pXMLFileName)) {
    RefuseSearchSettingsFile(ForeignSearchSettingsFileReason(pXMLFileName), pError);
    return nullptr;
  }
  Ref<TXMLOptionsReaderWriter> lStore = Make<TXMLOptionsReaderWriter>(QString(), pRootTag, false, false, 0, true);
  // Set before the file is named, so that the private mode is already in force when the document
  // is loaded.
  lStore->SetPrivateFile(true);
  lStore->SetXMLFileName(pXMLFileName);
  if (!lStore->LastXMLParseError().isEmpty()) {
    RefuseSearchSettingsFile(UnreadableSearchSettingsFileReason(pXMLFileName, lStore->LastXMLParseError()), pError);
    return nullptr;
  }
  lStore->MoveToFirstLevelSection();
  // A well-formed XML file of some other kind parses without error; only the root tag tells it
  // apart. For ReadOptions the tag has to be TFileSearchOptions.
  if (lStore->ReadCurrentName() != pRootTag) {
    RefuseSearchSettingsFile(NoSearchSettingsFileReason(pXMLFileName), pError);
    return nullptr;
  }
  return lStore;
}

// ---- TFileSearchOptions --------------------------------------------------------------------

TFileSearchOptions::TFileSearchOptions()
    : ActiveSearchIDs{PresenterIDBasicSearch}
    , DeduplicateLogFile(DefaultDeduplicateLogFile())
    , fBasicSearchOptions(Make<TKRVFileMatchOptions>())
    , fDuplicateSearchOptions(Make<TKRVFileMatchOptions>())
    , fCustomSearchOptions(Make<TKRVFileMatchOptionsList>())
    , fBasicSearchHistory(Make<TRecentlyUsedStrings>(cBasicSearchHistoryMaximum))
    , fTemplates(Make<TTemplatesList>())
    , fTempPatterns(Make<TPatternList>(false, ptyInclude, false))
{
  for (const QString& lPattern : DefaultTempPatterns())
    fTempPatterns->Add(lPattern, ptyInclude);
  CreateDefaultTemplates();
  // Replaces the empty And-group that the search was made with, so a fresh duplicates search
  // already has a condition. The basic search keeps its empty group.
  fDuplicateSearchOptions->ExpressionTree =
      Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, cDefaultDuplicatesMinSize, false);
}

Ref<TFileSearchOptions> TFileSearchOptions::Instance()
{
  // The lock makes sure that threads calling at the same time get the same object. It covers only
  // the creation and the reference, not later reads or changes of the settings.
  std::lock_guard lGuard(gFileSearchOptionsLock);
  if (!gFileSearchOptions)
    gFileSearchOptions = Make<TFileSearchOptions>();
  return gFileSearchOptions;
}

Ref<TFileSearchOptions> TFileSearchOptions::CreateCopyOf(const Ref<TFileSearchOptions>& pSource)
{
  // A nil source gives the factory settings. Otherwise the copy passes through Assign, so searches
  // of the older kinds are already converted in it.
  Ref<TFileSearchOptions> lCopy = Make<TFileSearchOptions>();
  if (pSource)
    lCopy->Assign(*pSource);
  return lCopy;
}

// Copies the values into the objects this one already holds, so references to its searches'
// options, history or template list stay valid. Trees and templates are cloned, leaving nothing of
// them shared with pSource.
void TFileSearchOptions::Assign(const TFileSearchOptions& pSource)
{
  if (&pSource == this)
    return;
  ActiveSearchIDs = pSource.ActiveSearchIDs;
  UseExcludeFilterIDs = pSource.UseExcludeFilterIDs;
  ScanPaths = pSource.ScanPaths;
  FollowReparsePoints = pSource.FollowReparsePoints;
  DuplicatesIgnoreHardLinks = pSource.DuplicatesIgnoreHardLinks;
  DuplicatesSearchMode = pSource.DuplicatesSearchMode;
  DuplicatesSearchChecksumMethod = pSource.DuplicatesSearchChecksumMethod;
  // The field is set directly, not through SetDuplicatesCompareMetaDataArray, which can replace
  // the array and change the checksum method. Both were already settled in pSource.
  fDuplicatesCompareMetaDataArray = pSource.fDuplicatesCompareMetaDataArray;
  fDuplicatesIgnoreHardLinksAutoActivated = pSource.fDuplicatesIgnoreHardLinksAutoActivated;
  DuplicatesSmallCheckSumSize = pSource.DuplicatesSmallCheckSumSize;
  EnsureOneUncheckedDuplicate = pSource.EnsureOneUncheckedDuplicate;
  DeduplicateLogOperations = pSource.DeduplicateLogOperations;
  DeduplicateLogFile = pSource.DeduplicateLogFile;
  DeduplicateUseSymLinksForOtherDrives = pSource.DeduplicateUseSymLinksForOtherDrives;
  DeduplicateReferenceDrive = pSource.DeduplicateReferenceDrive;
  SetPinnedPaths(pSource.GetPinnedPaths());
  BasicSearchLastUsed = pSource.BasicSearchLastUsed;
  fBasicSearchHistory->Assign(pSource.fBasicSearchHistory.get());
  fBasicSearchOptions->Assign(*pSource.fBasicSearchOptions);
  fDuplicateSearchOptions->Assign(*pSource.fDuplicateSearchOptions);
  fCustomSearchOptions->Assign(*pSource.fCustomSearchOptions);
  // Cleared first because a new object already carries the default templates, which would
  // otherwise stand beside the copied ones.
  fTemplates->Clear();
  for (const Ref<TKRVFileMatchOptions>& lTemplate : pSource.fTemplates->ToArray()) {
    Ref<TKRVFileMatchOptions> lCopy = Make<TKRVFileMatchOptions>();
    lCopy->Assign(*lTemplate);
    fTemplates->Add(lCopy);
  }
  fGlobalExcludeExpressions = CloneSearchExpression(pSource.fGlobalExcludeExpressions);
  // The older kinds' values are no published current values; they travel by hand.
  BiggestMinSize = pSource.BiggestMinSize;
  OldestDate = pSource.OldestDate;
  OldestDays = pSource.OldestDays;
  OldestDateType = pSource.OldestDateType;
  OldestSearchTimespan = pSource.OldestSearchTimespan;
  fOldestFoldersOnly = pSource.fOldestFoldersOnly;
  fTempPatterns->Assign(pSource.fTempPatterns, false);
  DuplicatesMinSize = pSource.DuplicatesMinSize;
  // This has to follow the copying of the id lists and the advanced searches: it edits those lists
  // and adds searches, and fCustomSearchOptions->Assign would empty the list again.
  ConvertLegacySearchKinds(pSource);
  // With several searches active, the search window must allow more than one. This changes the
  // object that GlobalSearchOptions returns, not a member of these settings.
  if (ActiveSearchIDs.size() > 1)
    if (const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions())
      lWindow->AllowMultipleSearches = true;
}

// Turns each active search of the older kinds into an advanced search under a new id. With active
// ids [Basic, Biggest] and the exclude filter on for Biggest, the result is [Basic, N] with the
// filter on for N. Values are read from pSource, which keeps its old ids throughout, while the
// lists of this object change. An object converted once holds none of the old ids, so copying from
// it converts nothing.
void TFileSearchOptions::ConvertLegacySearchKinds(const TFileSearchOptions& pSource)
{
  struct TLegacyKind
  {
    TPresenterID ID;
    QString Title;
  };
  const TLegacyKind lKinds[] = {{PresenterIDBiggestSearch, ResStr("Biggest Files")},
                                {PresenterIDOldestSearch, ResStr("Oldest Files")},
                                {PresenterIDTemporarySearch, ResStr("Temporary Files")},
                                {PresenterIDInternetSearch, ResStr("Internet Files")}};
  for (const TLegacyKind& lKind : lKinds) {
    if (!pSource.ActiveSearchIDs.contains(lKind.ID))
      continue;
    Ref<TKRVFileMatchOptions> lSearch = Make<TKRVFileMatchOptions>();
    lSearch->Title = lKind.Title;
    lSearch->FilesAndFolders = ffFilesOnly;
    // A new id is drawn on each conversion, so converting the same source into two objects gives
    // searches with different ids.
    const TPresenterID lNewID = QUuid::createUuid();
    fCustomSearchOptions->AddOrSetValue(lNewID, lSearch);
    if (pSource.UseExcludeFilterIDs.contains(lKind.ID)) {
      UseExcludeFilterIDs.removeAll(lKind.ID);
      UseExcludeFilterIDs.append(lNewID);
    }
    // The new id goes to the end, so ids that were already there keep their order.
    ActiveSearchIDs.removeAll(lKind.ID);
    ActiveSearchIDs.append(lNewID);
    if (lKind.ID == PresenterIDBiggestSearch)
      lSearch->ExpressionTree = GetBiggestSearchExpressionTree(BiggestSearchSizeColumn(), pSource.BiggestMinSize);
    else if (lKind.ID == PresenterIDOldestSearch) {
      lSearch->ExpressionTree = GetOldestSearchExpressionTree(pSource.OldestSearchTimespan, pSource.OldestDateType);
      // pSource has to be asked here. GetOldestFoldersOnly needs the old id among the active ones,
      // and in this object that id has just been removed.
      if (pSource.GetOldestFoldersOnly()) {
        lSearch->FilesAndFolders = ffFoldersOnly;
        lSearch->TopmostMatchesOnly = true;
      }
    } else if (lKind.ID == PresenterIDTemporarySearch) {
      lSearch->ExpressionTree = GetTempSearchExpressionTree(pSource.fTempPatterns.get());
      lSearch->FilesAndFolders = ffFilesAndFolders;
      lSearch->TopmostMatchesOnly = true;
    } else
      lSearch->ExpressionTree = GetInternetSearchExpressionTree();
  }
  // Also clears the old ids of kinds that were not active and were therefore skipped above, so
  // none of the four stays in the exclude list.
  for (const TPresenterID& lID :
       {PresenterIDBiggestSearch, PresenterIDOldestSearch, PresenterIDTemporarySearch, PresenterIDInternetSearch})
    UseExcludeFilterIDs.removeAll(lID);
}

TShellColumnId TFileSearchOptions::BiggestSearchSizeColumn()
{
  // The column is looked up at each call. A converted search keeps the column found at its
  // conversion, even if UseSizeOnStorage changes later; without window options the plain size is
  // used.
  const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
  return lWindow && lWindow->UseSizeOnStorage ? Own(vt_Allocated) : Own(vt_Size);
}

bool TFileSearchOptions::GetOldestFoldersOnly() const
{
  // The stored flag has no effect while the oldest files search is inactive, which keeps a
  // leftover value from counting.
  return fOldestFoldersOnly && ActiveSearchIDs.contains(PresenterIDOldestSearch);
}

void TFileSearchOptions::SetOldestDateToCheck(TDateType pValue)
{
  switch (pValue) {
  case dtLastAccess: OldestDateType = Own(vt_LastAccess); break;
  case dtLastChange: OldestDateType = Own(vt_LastChange); break;
  case dtCreation: OldestDateType = Own(vt_CreationDate); break;
  case dtLastSave: OldestDateType = Own(vt_OfficeLastSaveDate); break;
  // No date type was chosen, so the present column stays.
  case dtNone: break;
  }
}

void TFileSearchOptions::SetOldestUseDays(bool pValue)
{
  // Builds the span from the values held at this moment: OldestDays or OldestDate must be set
  // before, and changing them later does not alter the span. True gives a span of 0 to OldestDays
  // days, false one from OldestDate to MaxDateTime.
  OldestSearchTimespan =
      pValue ? TTimespan::Create(0, OldestDays, dvDays, true) : TTimespan::Create(OldestDate, MaxDateTime);
}

void TFileSearchOptions::ResetToFactorySettings()
{
  // Going through Assign with a new object keeps the identity of this one, so holders of the
  // shared reference see the reset values.
  Assign(*Make<TFileSearchOptions>());
}

void TFileSearchOptions::SetPinnedPaths(const QStringList& pValue)
{
  fPinnedPaths->Clear();
  fPinnedPaths->AddStrings(pValue);
}

void TFileSearchOptions::AutoActivateDuplicatesIgnoreHardLinks()
{
  // Turned on by the program and not by the user, so the second flag is set along with it;
  // IsPropertyStored then keeps the value out of the settings file.
  DuplicatesIgnoreHardLinks = true;
  fDuplicatesIgnoreHardLinksAutoActivated = true;
}

bool TFileSearchOptions::IsPropertyStored(const QMetaProperty& pProperty) const
{
  // QByteArrayView compares the characters of the name; comparing the two char pointers would
  // compare addresses.
  if (QByteArrayView(pProperty.name()) == "DuplicatesIgnoreHardLinks")
    return !fDuplicatesIgnoreHardLinksAutoActivated;
  return TPublishedObject::IsPropertyStored(pProperty);
}

// Checksum columns are not kept in the array. [MD5] sets the checksum method to MD5 and leaves
// [file content] as the array, and the same goes for SHA256. An array without either is kept as
// given.
void TFileSearchOptions::SetDuplicatesCompareMetaDataArray(const TMetaDataArray& pValue)
{
  fDuplicatesCompareMetaDataArray = pValue;
  const TShellColumnId lMD5 = Own(vt_MD5);
  const TShellColumnId lSHA256 = Own(vt_SHA256);
  if (!pValue.contains(lMD5) && !pValue.contains(lSHA256))
    return;
  // True when the array holds nothing but this column, repeated or not. If MD5 or SHA256 stands
  // beside other columns, neither branch applies and the checksum method stays as it is.
  const auto lOnly = [&pValue](const TShellColumnId& pColumn) {
    return std::all_of(pValue.cbegin(), pValue.cend(),
                       [&pColumn](const TShellColumnId& pItem) { return pItem == pColumn; });
  };
  if (lOnly(lMD5))
    DuplicatesSearchChecksumMethod = lMD5;
  else if (lOnly(lSHA256))
    DuplicatesSearchChecksumMethod = lSHA256;
  fDuplicatesCompareMetaDataArray = {TPatternTargetHelper::ToMetaData(ptaFileContent)};
}

TFilesFolders TFileSearchOptions::GetDuplicateSearchFilesAndFolders() const
{
  // Derived from the search mode and not held separately, so the two cannot disagree. Any mode
  // other than DuplicateFolders reads as files only.
  return DuplicatesSearchMode == TDuplicatesSearchMode::DuplicateFolders ? ffFoldersOnly : ffFilesOnly;
}

void TFileSearchOptions::SetDuplicateSearchFilesAndFolders(TFilesFolders pValue)
{
  // ffFilesAndFolders has no mode of its own and becomes DuplicateFiles, so it reads back as
  // ffFilesOnly.
  DuplicatesSearchMode =
      pValue == ffFoldersOnly ? TDuplicatesSearchMode::DuplicateFolders : TDuplicatesSearchMode::DuplicateFiles;
}

bool TFileSearchOptions::ReadOptions(const QString& pXMLFileName, QString* pError)
{
  const Ref<TXMLOptionsReaderWriter> lStore =
      OpenSearchSettingsFile(pXMLFileName, QStringLiteral("TFileSearchOptions"), pError);
  if (!lStore)
    return false;
  // The program version that wrote the file; a file without one counts as current.
  double lVersionNumber = 0;
  const bool lHasVersion = lStore->ReadFloat(QStringLiteral("AppVersion"), lVersionNumber, true);
  // Read into a copy, so that a file that fails half-way changes nothing here.
  const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
  // Starting from the current values means that a property for which the file gives nothing keeps
  // its present setting.
  lRead->Assign(*this);
  try {
    if (!ReadPublishedProperties(lRead.get(), lStore.get(), QString()))
      return RefuseSearchSettingsFile(NoSearchSettingsFileReason(pXMLFileName), pError);
  } catch (const Exception& lError) {
    return RefuseSearchSettingsFile(UnreadableSearchSettingsFileReason(pXMLFileName, lError.Message()), pError);
  }
  // Must run before Assign below, which clones fGlobalExcludeExpressions; until this call the
  // filter that was read sits only in the container.
  lRead->TakeGlobalExcludeFromStoredForm();
  // Up to version 8 the searches had no paths of their own: they searched the scan paths.
  if (lHasVersion && TVersion::FromFloat(lVersionNumber).fMajor <= 8 && TVersion::ProductVersion().fMajor > 8)
    lRead->CopyScanPathsIntoSearches();
  // Only now do the current settings change. Older kinds of search found in the file are converted
  // in this step.
  Assign(*lRead);
  return true;
}

void TFileSearchOptions::WriteOptions(const QString& pXMLFileName,
                                      const std::function<void(IOptionsReaderWriter& pStore)>& pAlsoWrite)
{
  // Checked before the store is made, so a refused file is left untouched.
  RefuseLinkedSearchSettingsFile(pXMLFileName);
  const Ref<TXMLOptionsReaderWriter> lStore =
      Make<TXMLOptionsReaderWriter>(pXMLFileName, QStringLiteral("TFileSearchOptions"), false, true, 0, true);
  // Only its owner may change what the next start reads (see OpenSearchSettingsFile).
  lStore->SetPrivateFile(true);
  WritePublishedProperties(this, lStore.get(), QString());
  if (pAlsoWrite)
    pAlsoWrite(*lStore);
  // pAlsoWrite may have left the store in another section. The version has to stand in the root
  // section, because that is where ReadOptions looks for it.
  lStore->MoveToFirstLevelSection();
  lStore->WriteFloat(QStringLiteral("AppVersion"), TVersion::ProductVersion().ToFloat(), true);
  // Comes last, so that the version and the values of pAlsoWrite belong to what is written.
  lStore->EnsureWriteSettings(false);
}

void TFileSearchOptions::CopyScanPathsIntoSearches()
{
  // A leading minus marks a scan path that is switched off: ["/a", "-/b"] gives ["/a"]. If all
  // paths are switched off, the searches end up with no path at all. Templates keep their own
  // paths.
  QStringList lChecked;
  for (const QString& lPath : std::as_const(ScanPaths))
    if (!lPath.startsWith(QLatin1Char('-')))
      lChecked.append(lPath);
  fBasicSearchOptions->SearchPaths = lChecked;
  fDuplicateSearchOptions->SearchPaths = lChecked;
  for (const auto& lEntry : fCustomSearchOptions->Entries())
    lEntry.second->SearchPaths = lChecked;
}

void TFileSearchOptions::AddCustomSearch(const TPresenterID& pID, const Ref<TKRVFileMatchOptions>& pSearch)
{
  fCustomSearchOptions->AddOrSetValue(pID, pSearch);
}

void TFileSearchOptions::IterateActiveCustomSearchOptions(const TIterateCustomSearchProcedure& pProcedure) const
{
  // The order is that of the list, not of ActiveSearchIDs, and an active id without an entry is
  // passed over. pProcedure must not add or remove advanced searches, as the loop is walking
  // through them.
  for (const auto& [lID, lSearch] : fCustomSearchOptions->Entries())
    if (ActiveSearchIDs.contains(lID))
      pProcedure(lSearch, lID);
}

IExpression* TFileSearchOptions::GetPersistedGlobalExcludeExpressions() const
{
  // The same scheme as for the tree of a single search: the member owns the container, and the raw
  // pointer is good until the next call or until TakeGlobalExcludeFromStoredForm. Without a filter
  // the container is empty.
  fPersistedGlobalExcludeExpressions = Make<TContainerExpression>();
  if (fGlobalExcludeExpressions)
    fPersistedGlobalExcludeExpressions->Add(fGlobalExcludeExpressions);
  return fPersistedGlobalExcludeExpressions.get();
}

void TFileSearchOptions::SetPersistedGlobalExcludeExpressions(IExpression* pValue)
{
  const Ref<IMultiExpression> lContainer = Supports<IMultiExpression>(Ref<IExpression>(pValue));
  const TExpressions lItems = lContainer ? lContainer->GetSubExpressions() : TExpressions();
  // An empty container means no filter and gives nil, where a single search would get an empty
  // And-group. The other methods test for nil to see whether there is a filter.
  fGlobalExcludeExpressions = lItems.isEmpty() ? nullptr : lItems.first();
}

void TFileSearchOptions::TakeGlobalExcludeFromStoredForm()
{
  // The walkers read the stored container into the one the getter handed out.
  if (fPersistedGlobalExcludeExpressions)
    SetPersistedGlobalExcludeExpressions(fPersistedGlobalExcludeExpressions.get());
  // Released so that a later call cannot bring back the filter of an earlier read.
  fPersistedGlobalExcludeExpressions.Reset();
}

Ref<IExpression> TFileSearchOptions::GlobalExcludeGroup() const
{
  if (!fGlobalExcludeExpressions)
    return nullptr;
  // The filter says what to leave out, while a definition says what to find, so it goes in
  // negated. Leaving out "A or B" becomes "not A and not B". A new group is built per call, so
  // definitions share no filter expressions.
  return Make<TGlobalExcludeExpression>(NegatedSearchExpression(fGlobalExcludeExpressions));
}

// Joins everything an item must meet with And: the search's own condition, the kind of item,
// pExtra, the exclude filter if pID uses it, and the condition about offline files. A nil pTree or
// pExtra adds nothing. pExtra is not cloned, so it should be made for this call.
Ref<IExpression> TFileSearchOptions::DefinitionExpression(const TPresenterID& pID, const Ref<IExpression>& pTree,
                                                          TFilesFolders pFilesAndFolders,
                                                          const Ref<IExpression>& pExtra,
                                                          bool pSkipOfflineContent) const
{
  Ref<TExpressionAnd> lGroup = Make<TExpressionAnd>();
  // A clone, because Optimize below may rearrange the members and must not touch the tree the user
  // edits.
  if (pTree)
    lGroup->Add(CloneSearchExpression(pTree));
  lGroup->Add(Make<TFilesAndFoldersExpression>(pFilesAndFolders));
  if (pExtra)
    lGroup->Add(pExtra);
  if (UseExcludeFilterIDs.contains(pID))
    if (Ref<IExpression> lExclude = GlobalExcludeGroup())
      lGroup->Add(lExclude);
  // Tested after the other members are in, so a file content condition is noticed wherever it came
  // from, the exclude filter included.
  if (pSkipOfflineContent && TModelSettings::Current()->DoNotDownloadOfflineFiles &&
      TExpressionHelper::IsFileContentSearchActive(lGroup))
    lGroup->Add(Make<TSkipOfflineFilesExpression>());
  lGroup->Optimize(true);
  return lGroup;
}

bool TFileSearchOptions::IsRescanRequired(const TFileSearchOptions& pOther) const
{
  // Two missing filters count as equal, and a filter on one side only as different.
  const bool lSameExclude = fGlobalExcludeExpressions
                                ? fGlobalExcludeExpressions->IsEqualTo(pOther.fGlobalExcludeExpressions.get())
                                : !pOther.fGlobalExcludeExpressions;
  const auto lContainsAll = [](const TPresenterIDs& pList, const TPresenterIDs& pIDs) {
    return std::all_of(pIDs.cbegin(), pIDs.cend(), [&pList](const TPresenterID& pID) { return pList.contains(pID); });
  };
  // Checking both directions compares the id lists as sets, so [A, B] and [B, A] need no new scan,
  // while [A] and [A, B] do. The conditions of the single searches and the scan paths are not
  // looked at here.
  return !(lSameExclude && FollowReparsePoints == pOther.FollowReparsePoints &&
           lContainsAll(UseExcludeFilterIDs, pOther.UseExcludeFilterIDs) &&
           lContainsAll(pOther.UseExcludeFilterIDs, UseExcludeFilterIDs));
}

// Builds one definition per active search: the advanced ones in list order, then the older kinds,
// the basic search and the duplicates search. With no active id the result is empty.
TSearchDefinitions TFileSearchOptions::SearchDefinitions() const
{
  TSearchDefinitions lResult;
  IterateActiveCustomSearchOptions([&](const Ref<TKRVFileMatchOptions>& pSearch, const TPresenterID& pID) {
    Ref<IExpression> lTree =
        DefinitionExpression(pID, pSearch->ExpressionTree, pSearch->FilesAndFolders, nullptr, true);
    TDebug::Log(QStringLiteral("Expression for advanced search \"") + pSearch->Title + QStringLiteral("\": \r\n") +
                lTree->ToString());
    lResult.append(TSearchDefinition::Create(pID, lTree, pSearch->TopmostMatchesOnly));
  });
  // Assign replaces the ids of the four older kinds, so these branches serve ids made active
  // directly on this object. Their trees are used as built, without the exclude filter or the
  // condition about the kind of item.
  if (ActiveSearchIDs.contains(PresenterIDOldestSearch))
    lResult.append(TSearchDefinition::Create(PresenterIDOldestSearch,
                                             GetOldestSearchExpressionTree(OldestSearchTimespan, OldestDateType),
                                             GetOldestFoldersOnly()));
  if (ActiveSearchIDs.contains(PresenterIDBiggestSearch))
    lResult.append(TSearchDefinition::Create(
        PresenterIDBiggestSearch, GetBiggestSearchExpressionTree(BiggestSearchSizeColumn(), BiggestMinSize), false));
  if (ActiveSearchIDs.contains(PresenterIDTemporarySearch))
    lResult.append(
        TSearchDefinition::Create(PresenterIDTemporarySearch, GetTempSearchExpressionTree(fTempPatterns.get()), true));
  if (ActiveSearchIDs.contains(PresenterIDInternetSearch))
    lResult.append(TSearchDefinition::Create(PresenterIDInternetSearch, GetInternetSearchExpressionTree(), false));
  if (ActiveSearchIDs.contains(PresenterIDBasicSearch))
    lResult.append(
        TSearchDefinition::Create(PresenterIDBasicSearch,
                                  DefinitionExpression(PresenterIDBasicSearch, fBasicSearchOptions->ExpressionTree,
                                                       fBasicSearchOptions->FilesAndFolders, nullptr, true),
                                  false));
  if (ActiveSearchIDs.contains(PresenterIDDuplicatesSearch)) {
    Ref<IExpression> lHardLinks;
    // At most one hard link: an item with a link count of 1 passes, one with 2 is left out. When
    // the option is off, lHardLinks stays nil and adds no condition.
    if (DuplicatesIgnoreHardLinks)
      lHardLinks = Make<TNumericExpression>(Own(vt_Hardlinks), TOperator::SmallerOrEqual, 1, false);
    // The kind follows the duplicates mode; the FilesAndFolders value of fDuplicateSearchOptions
    // is not used here.
    const TFilesFolders lKind =
        DuplicatesSearchMode == TDuplicatesSearchMode::DuplicateFolders ? ffFoldersOnly : ffFilesOnly;
    // The false passed to DefinitionExpression means that the condition skipping offline files is
    // not added for this search, even when its tree looks into file content.
    lResult.append(TSearchDefinition::Create(PresenterIDDuplicatesSearch,
                                             DefinitionExpression(PresenterIDDuplicatesSearch,
                                                                  fDuplicateSearchOptions->ExpressionTree, lKind,
                                                                  lHardLinks, false),
                                             false));
  }
  return lResult;
}
