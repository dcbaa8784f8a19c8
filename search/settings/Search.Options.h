// The settings of the file search that a search run reads, and the search definitions it
// executes.
//
// - The search kinds are keyed by presenter ids (advanced searches get GUIDs made when
//   they are created).
// - TKRVFileMatchOptions (Search.Options.MatchOptions.h): one search: the basic search,
//   the duplicates search and each advanced search.
// - TSearchDefinition: one active search kind of a run: its id, the complete condition an
//   item must meet and whether only the topmost matches count.
// - TFileSearchOptions: the process-wide settings object (Instance) and the copies a run
//   works on (Create + Assign: the copy owns its own expression trees, so later edits of
//   the settings do not reach a running search). Its published values, with the searches,
//   their expression trees and the global exclude filter, go to and from the settings
//   file "FileSearchOptions.xml".
//
// Threads: the settings object and its copies are changed on the main thread; a run reads
// only its own copy, made before its work starts.
#pragma once

#include "classification/Qiv.PatternMatching.Interfaces.h"
#include "core/base/Qiv.Core.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "core/time/Qiv.DateUtils.Timespan.h"
#include "core/time/Qiv.DateUtils.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Qiv.Search.Interfaces.h"
#include "search/settings/Search.Options.MatchOptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <utility>

// The fixed ids of the search kinds are the presenters' (model/Qiv.PresenterIDs.h): the
// basic search PresenterIDBasicSearch, the duplicates search PresenterIDDuplicatesSearch;
// the global exclude filter is keyed by PresenterIDResults among the expressions of a
// search.

enum class TDuplicatesSearchMode : uint8_t { DuplicateFiles, DuplicateFolders, UniqueFiles };
QIV_ENUM_NAMES(TDuplicatesSearchMode, "DuplicateFiles", "DuplicateFolders", "UniqueFiles");

struct TSearchDefinition
{
  TPresenterID SearchID;
  Ref<IExpression> ExpressionTree;
  bool TopmostMatchesOnly = false;

  static TSearchDefinition Create(const TPresenterID& pSearchID, Ref<IExpression> pExpressionTree,
                                  bool pTopmostMatchesOnly)
  {
    return {pSearchID, std::move(pExpressionTree), pTopmostMatchesOnly};
  }
};
using TSearchDefinitions = QList<TSearchDefinition>;

class IOptionsReaderWriter;
class TXMLOptionsReaderWriter;

// The settings file pXMLFileName opened for reading, checked to be one whose document
// element is pRootTag. Nil when it is missing, does not parse, is another's or is one
// another user owns or can write to (ForeignSearchSettingsFile); pError, when
// given, then receives the reason naming the file.
Ref<TXMLOptionsReaderWriter> OpenSearchSettingsFile(const QString& pXMLFileName, const QString& pRootTag,
                                                    QString* pError);
// Whether the settings file pXMLFileName is one another user owns or group or others can
// write to (such a file is not read); false when it cannot be opened. The reason said then.
bool ForeignSearchSettingsFile(const QString& pXMLFileName);
QString ForeignSearchSettingsFileReason(const QString& pXMLFileName);
// Raises EOSError (code 5) when pXMLFileName is a symbolic link: settings are not written
// through a link.
void RefuseLinkedSearchSettingsFile(const QString& pXMLFileName);
// Sets pError, when given, to pReason; answers false.
bool RefuseSearchSettingsFile(const QString& pReason, QString* pError);
// The reasons for a file that holds no value of its object, and for a value that cannot be
// read.
QString NoSearchSettingsFileReason(const QString& pXMLFileName);
QString UnreadableSearchSettingsFileReason(const QString& pXMLFileName, const QString& pDetail);

// The deduplication's log in the user's settings folder ("DeduplicationLog.txt"); the bare
// name when that folder cannot be told (no home folder), so that making settings never fails.
QString DefaultDeduplicateLogFile();

// Called with an advanced search and its id.
using TIterateCustomSearchProcedure =
    std::function<void(const Ref<TKRVFileMatchOptions>& pSearch, const TPresenterID& pID)>;

class TFileSearchOptions : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(qint64 BiggestMinSize MEMBER BiggestMinSize)
  Q_PROPERTY(bool OldestFoldersOnly READ GetOldestFoldersOnly WRITE SetOldestFoldersOnly)
  Q_PROPERTY(TDateType OldestDateToCheck READ GetOldestDateToCheck WRITE SetOldestDateToCheck)
  Q_PROPERTY(double OldestDate MEMBER OldestDate)
  Q_PROPERTY(int OldestDays MEMBER OldestDays)
  Q_PROPERTY(bool OldestUseDays READ GetOldestUseDays WRITE SetOldestUseDays)
  Q_PROPERTY(TShellColumnId OldestDateType MEMBER OldestDateType)
  Q_PROPERTY(TTimespan OldestSearchTimespan READ GetOldestSearchTimespan WRITE SetOldestSearchTimespan)
  Q_PROPERTY(IPatterns* TempPatterns READ TempPatternsObject)
  Q_PROPERTY(qint64 DuplicatesMinSize MEMBER DuplicatesMinSize)
  Q_PROPERTY(bool DuplicatesIgnoreHardLinks READ GetDuplicatesIgnoreHardLinks WRITE SetDuplicatesIgnoreHardLinks)
  Q_PROPERTY(TMetaDataArray DuplicatesCompareMetaDataArray READ GetDuplicatesCompareMetaDataArray WRITE
                 SetDuplicatesCompareMetaDataArray)
  Q_PROPERTY(
      qint64 DuplicatesSmallCheckSumSize READ GetDuplicatesSmallCheckSumSize WRITE SetDuplicatesSmallCheckSumSize)
  Q_PROPERTY(TKRVFileMatchOptionsList* CustomSearchOptionsList READ CustomSearchOptionsListObject)
  Q_PROPERTY(QList<QUuid> UseExcludeFilterIDs READ GetUseExcludeFilterIDs WRITE SetUseExcludeFilterIDs)
  Q_PROPERTY(QList<QUuid> ActiveSearchIDs READ GetActiveSearchIDs WRITE SetActiveSearchIDs)
  Q_PROPERTY(IExpression* PersistedGlobalExcludeExpressions READ GetPersistedGlobalExcludeExpressions WRITE
                 SetPersistedGlobalExcludeExpressions)
  Q_PROPERTY(QStringList ScanPaths READ GetScanPaths WRITE SetScanPaths)
  Q_PROPERTY(bool FollowReparsePoints READ GetFollowReparsePoints WRITE SetFollowReparsePoints)
  Q_PROPERTY(bool DeduplicateLogOperations MEMBER DeduplicateLogOperations)
  Q_PROPERTY(QString DeduplicateLogFile MEMBER DeduplicateLogFile)
  Q_PROPERTY(bool DeduplicateUseSymLinksForOtherDrives MEMBER DeduplicateUseSymLinksForOtherDrives)
  Q_PROPERTY(QString DeduplicateReferenceDrive MEMBER DeduplicateReferenceDrive)
  Q_PROPERTY(QStringList PinnedPaths READ GetPinnedPaths WRITE SetPinnedPaths)
  Q_PROPERTY(bool EnsureOneUncheckedDuplicate MEMBER EnsureOneUncheckedDuplicate)
  Q_PROPERTY(TKRVFileMatchOptions* BasicSearchOptions READ BasicSearchOptionsObject)
  Q_PROPERTY(TKRVFileMatchOptions* DuplicateSearchOptions READ DuplicateSearchOptionsObject)
  Q_PROPERTY(IRecentlyUsedStrings* BasicSearchHistory READ BasicSearchHistory)
  Q_PROPERTY(QString BasicSearchLastUsed MEMBER BasicSearchLastUsed)
  Q_PROPERTY(TFilesFolders DuplicateSearchFilesAndFolders READ GetDuplicateSearchFilesAndFolders WRITE
                 SetDuplicateSearchFilesAndFolders)
  Q_PROPERTY(TShellColumnId DuplicatesSearchChecksumMethod MEMBER DuplicatesSearchChecksumMethod)
  Q_PROPERTY(TDuplicatesSearchMode DuplicatesSearchMode MEMBER DuplicatesSearchMode)
  Q_PROPERTY(TTemplatesList* Templates READ TemplatesObject)

public:
  // The name of the settings file.
  static QString SettingsFileName() { return QStringLiteral("FileSearchOptions.xml"); }

  // The defaults: the basic search active, no paths, links not followed, duplicates of files
  // of at least 10 MiB with a first pass over their first 20 MiB, and a
  // deduplication that logs to "DeduplicationLog.txt" in the user's settings folder.
  TFileSearchOptions();

  // The settings file the window saves this object to; neither stored in the file nor copied
  // by Assign.
  QString XMLFileName;

  // The process-wide settings, made on first use.
  static Ref<TFileSearchOptions> Instance();
  // A new object with the values of pSource (the copy a run works on).
  static Ref<TFileSearchOptions> CreateCopyOf(const Ref<TFileSearchOptions>& pSource);
  // Copies every value; expression trees and searches are copied, not shared. The older
  // fixed kinds active in pSource arrive as advanced searches (ConvertLegacySearchKinds);
  // when several searches are then active, the search window's settings (when there are
  // any) allow several at once.
  void Assign(const TFileSearchOptions& pSource);
  // Every setting back to the defaults of a new object: no advanced search, the default
  // templates, no global exclude filter.
  void ResetToFactorySettings();

  // The older fixed search kinds (ids PresenterIDBiggestSearch, PresenterIDOldestSearch,
  // PresenterIDTemporarySearch, PresenterIDInternetSearch). Their settings are read from
  // older files only and never written; a copy (Assign) turns each active kind into an
  // advanced search. The largest files: at least BiggestMinSize bytes. The oldest items:
  // OldestDateType outside OldestSearchTimespan, folders only (topmost) when
  // OldestFoldersOnly. The temporary files: the patterns of TempPatterns.
  int64_t BiggestMinSize = 10485760;
  TDateTime OldestDate = 0;
  int32_t OldestDays = 0;
  TShellColumnId OldestDateType = Own(vt_LastChange);
  TTimespan OldestSearchTimespan = TTimespan::Create(0, 365, dvDays, false);
  // Copied, read by nothing else.
  int64_t DuplicatesMinSize = 10485760;
  TTimespan GetOldestSearchTimespan() const { return OldestSearchTimespan; }
  void SetOldestSearchTimespan(const TTimespan& pValue) { OldestSearchTimespan = pValue; }
  // True only when stored so and the oldest-items kind is active.
  bool GetOldestFoldersOnly() const;
  void SetOldestFoldersOnly(bool pValue) { fOldestFoldersOnly = pValue; }
  // Older files' forms: the date to check chooses OldestDateType (dtNone leaves it); the
  // days switch makes OldestSearchTimespan the last OldestDays days (exact), or else the
  // time from OldestDate on. Both read as nothing.
  TDateType GetOldestDateToCheck() const { return dtNone; }
  void SetOldestDateToCheck(TDateType pValue);
  bool GetOldestUseDays() const { return false; }
  void SetOldestUseDays(bool pValue);
  // Wildcard includes; an empty list matches nothing.
  IPatterns* TempPatternsObject() const { return fTempPatterns.get(); }

  // The ids of the searches that run.
  TPresenterIDs ActiveSearchIDs;
  // The ids of the searches the global exclude filter applies to.
  TPresenterIDs UseExcludeFilterIDs;
  // The paths to search; an entry that begins with "-" is an unchecked path.
  QStringList ScanPaths;
  // Whether the search enters folders that are links.
  bool FollowReparsePoints = false;
  bool DuplicatesIgnoreHardLinks = false;
  TDuplicatesSearchMode DuplicatesSearchMode = TDuplicatesSearchMode::DuplicateFiles;
  // The checksum that compares file contents: vt_MD5 or vt_SHA256.
  TShellColumnId DuplicatesSearchChecksumMethod = Own(vt_MD5);
  // The leading bytes of a file hashed by the duplicate finder's first, partial pass.
  int64_t DuplicatesSmallCheckSumSize = 20971520;
  // The paths the user pinned in the search window: sorted, each once.
  TQivPathList& PinnedPaths() { return *fPinnedPaths; }
  QStringList GetPinnedPaths() const { return fPinnedPaths->ToStringList(); }
  void SetPinnedPaths(const QStringList& pValue);
  // Whether the duplicates list keeps one file of each group unchecked.
  bool EnsureOneUncheckedDuplicate = false;
  // The deduplication: whether it writes a log, the log's path, whether files on other
  // drives than the reference drive become symbolic links, and the reference drive last
  // chosen.
  bool DeduplicateLogOperations = true;
  QString DeduplicateLogFile;
  bool DeduplicateUseSymLinksForOtherDrives = true;
  QString DeduplicateReferenceDrive;
  // The texts entered in the basic search box, newest first, at most 32; held by this
  // object, read in place from the settings file.
  IRecentlyUsedStrings* BasicSearchHistory() const { return fBasicSearchHistory.get(); }
  // The last text of the basic search.
  QString BasicSearchLastUsed;
  const Ref<TKRVFileMatchOptions>& BasicSearchOptions() const { return fBasicSearchOptions; }
  const Ref<TKRVFileMatchOptions>& DuplicateSearchOptions() const { return fDuplicateSearchOptions; }
  // The advanced searches in insertion order; the id of an existing entry replaces it.
  void AddCustomSearch(const TPresenterID& pID, const Ref<TKRVFileMatchOptions>& pSearch);
  const QList<TKRVFileMatchOptionsEntry>& CustomSearchOptionsList() const { return fCustomSearchOptions->Entries(); }
  // The held objects, read in place from the settings file.
  TKRVFileMatchOptions* BasicSearchOptionsObject() const { return fBasicSearchOptions.get(); }
  TKRVFileMatchOptions* DuplicateSearchOptionsObject() const { return fDuplicateSearchOptions.get(); }
  TKRVFileMatchOptionsList* CustomSearchOptionsListObject() const { return fCustomSearchOptions.get(); }
  // Runs no search kind: empties ActiveSearchIDs.
  void DisableAllSearchTypes() { ActiveSearchIDs.clear(); }
  // Switches DuplicatesIgnoreHardLinks on for this session only: while switched on this way
  // it is not written to the settings file, so the next start reads the stored choice.
  void AutoActivateDuplicatesIgnoreHardLinks();
  // DuplicatesIgnoreHardLinks is not stored while it was switched on automatically.
  bool IsPropertyStored(const QMetaProperty& pProperty) const override;

  // The ready-made searches offered to the user; the 14 default templates in a new object.
  TTemplatesList* TemplatesObject() const { return fTemplates.get(); }
  const Ref<TTemplatesList>& Templates() const { return fTemplates; }
  // Appends the 14 default templates to Templates, in their order.
  void CreateDefaultTemplates();
  // Whether a template's title is pName (letter case ignored).
  bool TemplateExists(const QString& pName) const;
  // Removes the first template titled pName (letter case ignored); nothing when none is.
  void DeleteTemplate(const QString& pName);

  // The templates, each a new search; they read no settings. The file-content template
  // searches only the files of pContentIncludeExpression when one is given.
  static Ref<TKRVFileMatchOptions> CreateTemplateLargeFiles();
  static Ref<TKRVFileMatchOptions> CreateTemplateRecentlyCreated();
  static Ref<TKRVFileMatchOptions> CreateTemplateModifiedLongTimeAgo();
  static Ref<TKRVFileMatchOptions> CreateTemplateLargeFilesModifiedLongTimeAgo();
  static Ref<TKRVFileMatchOptions> CreateTemplateFiletypes();
  static Ref<TKRVFileMatchOptions> CreateTemplateTempSearch();
  static Ref<TKRVFileMatchOptions> CreateTemplateExcludeSystemFiles();
  static Ref<TKRVFileMatchOptions> CreateTemplateLongPaths();
  static Ref<TKRVFileMatchOptions> CreateTemplateEmptyFolders();
  static Ref<TKRVFileMatchOptions> CreateTemplateFileContent(const Ref<IExpression>& pContentIncludeExpression = {});
  static Ref<TKRVFileMatchOptions> CreateTemplateSharePointNames();
  static Ref<TKRVFileMatchOptions> CreateTemplateAcceptPermissions();
  static Ref<TKRVFileMatchOptions> CreateTemplateDenyPermissions();
  static Ref<TKRVFileMatchOptions> CreateTemplateOwnPermissions();

  // The conditions of the older fixed search kinds, which the templates use too; each is
  // simplified with sorting. Biggest: an And-group of size at least pMinSize on
  // pSizeColumn. Oldest: an And-group of pDateColumn outside pTimespan. Temporary: an
  // Or-group of the active patterns of pPatterns in order. Internet: an Or-group of the
  // browser caches' paths.
  static Ref<IExpression> GetBiggestSearchExpressionTree(const TShellColumnId& pSizeColumn, int64_t pMinSize);
  static Ref<IExpression> GetOldestSearchExpressionTree(const TTimespan& pTimespan, const TShellColumnId& pDateColumn);
  static Ref<IExpression> GetTempSearchExpressionTree(IPatterns* pPatterns);
  static Ref<IExpression> GetInternetSearchExpressionTree();
  // The default temporary-file patterns, wildcard includes in their order.
  static QStringList DefaultTempPatterns();

  // For each advanced search whose id is active, in list order.
  void IterateActiveCustomSearchOptions(const TIterateCustomSearchProcedure& pProcedure) const;

  // The published values, as the settings file holds them.
  bool GetDuplicatesIgnoreHardLinks() const { return DuplicatesIgnoreHardLinks; }
  void SetDuplicatesIgnoreHardLinks(bool pValue) { DuplicatesIgnoreHardLinks = pValue; }
  QList<QUuid> GetUseExcludeFilterIDs() const { return UseExcludeFilterIDs; }
  void SetUseExcludeFilterIDs(const QList<QUuid>& pValue) { UseExcludeFilterIDs = pValue; }
  QList<QUuid> GetActiveSearchIDs() const { return ActiveSearchIDs; }
  void SetActiveSearchIDs(const QList<QUuid>& pValue) { ActiveSearchIDs = pValue; }
  QStringList GetScanPaths() const { return ScanPaths; }
  void SetScanPaths(const QStringList& pValue) { ScanPaths = pValue; }
  // The columns by which duplicates are compared; the file-content column alone unless set.
  // A checksum column among them stands for the contents: the file-content column
  // replaces the array, and the checksum method becomes that checksum when it is the only
  // kind of checksum listed.
  const TMetaDataArray& GetDuplicatesCompareMetaDataArray() const { return fDuplicatesCompareMetaDataArray; }
  void SetDuplicatesCompareMetaDataArray(const TMetaDataArray& pValue);
  qint64 GetDuplicatesSmallCheckSumSize() const { return DuplicatesSmallCheckSumSize; }
  void SetDuplicatesSmallCheckSumSize(qint64 pValue) { DuplicatesSmallCheckSumSize = pValue; }
  // Of older files only (never written): folders for the folder mode, else files; setting
  // folders chooses the folder mode, anything else the file mode. A stored
  // DuplicatesSearchMode, read after it, wins.
  TFilesFolders GetDuplicateSearchFilesAndFolders() const;
  void SetDuplicateSearchFilesAndFolders(TFilesFolders pValue);
  bool GetFollowReparsePoints() const { return FollowReparsePoints; }
  void SetFollowReparsePoints(bool pValue) { FollowReparsePoints = pValue; }

  // Reads the published values from the settings file pXMLFileName. False when the file
  // is missing, does not parse, is another program's or settings object's file, holds no
  // value or holds a value that cannot be read (a search id that is no GUID): then every
  // setting is kept as it was and pError, when given, receives the reason. A file written
  // by version 8 or older gives every search the checked scan paths as its paths.
  bool ReadOptions(const QString& pXMLFileName, QString* pError = nullptr);
  // Writes them to pXMLFileName (made when missing), with the program's version, and then
  // what pAlsoWrite adds to the same document (the search window's own section); raises
  // the store's error when the file cannot be written, EOSError when it is a symbolic link.
  void WriteOptions(const QString& pXMLFileName,
                    const std::function<void(IOptionsReaderWriter& pStore)>& pAlsoWrite = {});

  // The global exclude filter: an item it matches is left out of the searches listed in
  // UseExcludeFilterIDs. Nil when none is set.
  Ref<IExpression> GetGlobalExcludeExpressions() const { return fGlobalExcludeExpressions; }
  void SetGlobalExcludeExpressions(const Ref<IExpression>& pValue) { fGlobalExcludeExpressions = pValue; }
  // The stored form of the filter: a container holding it (empty without a filter), made
  // anew on every read; the file's container is read into it in place, and ReadOptions
  // takes the filter out. Setting it takes the container's first sub-expression.
  IExpression* GetPersistedGlobalExcludeExpressions() const;
  void SetPersistedGlobalExcludeExpressions(IExpression* pValue);

  // Whether a search run with these settings finds other items than one with pOther:
  // false exactly when the global exclude filters are equal expressions (or both unset),
  // links are followed alike and the two UseExcludeFilterIDs hold the same ids in any
  // order; true otherwise.
  bool IsRescanRequired(const TFileSearchOptions& pOther) const;

  // One definition per active search kind, built anew on every call: the active advanced
  // searches in list order, the older fixed kinds (oldest, largest, temporary, browser
  // caches), then the basic search, then the duplicates search.
  TSearchDefinitions SearchDefinitions() const;

private:
  // The And-group of one search: its tree, its files-and-folders condition, pExtra, when
  // the id is listed the negated global exclude filter, and with pSkipOfflineContent, when
  // the group searches file contents and offline files are not to be downloaded (the
  // published settings), the condition that leaves offline files out; simplified with
  // sorting.
  Ref<IExpression> DefinitionExpression(const TPresenterID& pID, const Ref<IExpression>& pTree,
                                        TFilesFolders pFilesAndFolders, const Ref<IExpression>& pExtra,
                                        bool pSkipOfflineContent) const;
  // Each older fixed kind active in pSource becomes an advanced search of this object under
  // a new id, in the active and exclude-filter lists in its place.
  void ConvertLegacySearchKinds(const TFileSearchOptions& pSource);
  // The size column of the largest-files kind: size on storage when the search window's
  // settings ask for it.
  static TShellColumnId BiggestSearchSizeColumn();
  // Every search's paths := the scan paths without the unchecked ones.
  void CopyScanPathsIntoSearches();
  // After a read: the filter out of the container the file was read into.
  void TakeGlobalExcludeFromStoredForm();
  // The negated global exclude filter in its group, or nil when no filter is set.
  Ref<IExpression> GlobalExcludeGroup() const;

  Ref<TKRVFileMatchOptions> fBasicSearchOptions;
  Ref<TKRVFileMatchOptions> fDuplicateSearchOptions;
  Ref<TKRVFileMatchOptionsList> fCustomSearchOptions;
  Ref<IExpression> fGlobalExcludeExpressions;
  // Only the carrier of the stored form of fGlobalExcludeExpressions.
  mutable Ref<IMultiExpression> fPersistedGlobalExcludeExpressions;
  Ref<TRecentlyUsedStrings> fBasicSearchHistory;
  Ref<TTemplatesList> fTemplates;
  bool fDuplicatesIgnoreHardLinksAutoActivated = false;
  bool fOldestFoldersOnly = false;
  Ref<IPatterns> fTempPatterns;
  std::unique_ptr<TQivPathList> fPinnedPaths = std::make_unique<TQivPathList>();
  TMetaDataArray fDuplicatesCompareMetaDataArray{TPatternTargetHelper::ToMetaData(ptaFileContent)};
};
