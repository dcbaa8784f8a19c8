// TQivSearchOptions: the file-search criteria of the shell file lists (name patterns,
// sizes, dates, kinds, hidden items) with the test of one found item (Matches) and the
// translation into a Windows-search query text (ToAQS).
//
// Not locked: the thread that owns the searching list uses it. Name matching ignores
// letter case (masks and regular expressions alike); dates are kept as local TDateTime
// with their UTC instants beside them, computed by each setter with the time-zone rules
// in force at that date.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "core/time/Qiv.FileTime.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// One found item, as a directory enumeration reports it: attributes (Windows bits,
// FILE_ATTRIBUTE_*), UTC time stamps, size and name.
struct TWin32FindData
{
  std::uint32_t dwFileAttributes = 0;
  TQivFileTime ftCreationTime;
  TQivFileTime ftLastAccessTime;
  TQivFileTime ftLastWriteTime;
  std::uint64_t nFileSize = 0;
  QString cFileName;
};

// A file-name mask match: "*" any run, "?" one character, letter case ignored. The mask
// "*." matches names without a dot; a trailing ".*" also matches names without an
// extension ("*.*" matches every name). The file-mask rules of the wildcard engine
// (cFileMaskRules, core/base/Qiv.Wildcards.h).
bool MatchesFileMask(QStringView pFileName, QStringView pMask);

class TQivSearchOptions : public TPersistent
{
public:
  TQivSearchOptions();
  ~TQivSearchOptions() override = default;

  void Assign(TPersistent* Source) override;
  // The defaults: no size limit, any date, files and folders, filter "*", hidden items
  // refused, AutoWildcard on, masks (not regular expressions) on the name only.
  virtual void Reset();
  // Whether the item pWin32FindData, found in the folder pFolderPath, is accepted.
  virtual bool Matches(const TWin32FindData& pWin32FindData, const QString& pFolderPath);
  // The criteria as an Advanced Query Syntax text followed by the filter.
  QString ToAQS() const;

  // Largest accepted size in bytes; negative means no limit.
  std::int64_t MaxFileSize() const noexcept { return fMaxFileSize; }
  void SetMaxFileSize(std::int64_t pValue) noexcept { fMaxFileSize = pValue; }
  std::int64_t MinFileSize() const noexcept { return fMinFileSize; }
  void SetMinFileSize(std::int64_t pValue) noexcept { fMinFileSize = pValue; }
  // Read by the searching caller.
  bool RecursiveSearch() const noexcept { return fRecursiveSearch; }
  void SetRecursiveSearch(bool pValue) noexcept { fRecursiveSearch = pValue; }

  // Local dates; 0 means no bound. A bound of 1.0 or less is not checked by Matches.
  TDateTime AccessDateMax() const noexcept { return fAccessDateMax.Local; }
  void SetAccessDateMax(TDateTime pValue) { fAccessDateMax.Set(pValue); }
  TDateTime AccessDateMin() const noexcept { return fAccessDateMin.Local; }
  void SetAccessDateMin(TDateTime pValue) { fAccessDateMin.Set(pValue); }
  TDateTime CreationDateMax() const noexcept { return fCreationDateMax.Local; }
  void SetCreationDateMax(TDateTime pValue) { fCreationDateMax.Set(pValue); }
  TDateTime CreationDateMin() const noexcept { return fCreationDateMin.Local; }
  void SetCreationDateMin(TDateTime pValue) { fCreationDateMin.Set(pValue); }
  TDateTime LastWriteDateMax() const noexcept { return fLastWriteDateMax.Local; }
  void SetLastWriteDateMax(TDateTime pValue) { fLastWriteDateMax.Set(pValue); }
  TDateTime LastWriteDateMin() const noexcept { return fLastWriteDateMin.Local; }
  void SetLastWriteDateMin(TDateTime pValue) { fLastWriteDateMin.Set(pValue); }

  TFilesFolders FilesAndFolders() const { return GetFilesAndFolders(); }
  void SetFilesAndFolders(TFilesFolders pValue) noexcept { fFilesAndFolders = pValue; }
  // Name patterns separated by ";". Empty text stores "*".
  const QString& Filter() const noexcept { return fFilter; }
  void SetFilter(const QString& pValue);
  bool IncludeHidden() const noexcept { return fIncludeHidden; }
  void SetIncludeHidden(bool pValue) noexcept { fIncludeHidden = pValue; }
  // A mask without "*" and "?" is matched with "*" added before and after it.
  bool AutoWildcard() const noexcept { return fAutoWildcard; }
  void SetAutoWildcard(bool pValue);
  // A mask that does not match the name is also tried on folder path plus name.
  bool UseFullPathWhenComparing() const noexcept { return fUseFullPathWhenComparing; }
  void SetUseFullPathWhenComparing(bool pValue) noexcept { fUseFullPathWhenComparing = pValue; }
  // The patterns are regular expressions (matched as written, ignoring case).
  bool IsRegex() const noexcept { return fIsRegex; }
  void SetIsRegex(bool pValue) noexcept { fIsRegex = pValue; }

  // The split patterns: sorted, duplicates (ignoring case) dropped, AutoWildcard applied.
  QStringList Patterns() const;

protected:
  virtual TFilesFolders GetFilesAndFolders() const { return fFilesAndFolders; }
  // The date part of Matches.
  virtual bool CheckDates(const TWin32FindData& pWin32FindData) const;

private:
  struct TDateBound
  {
    TDateTime Local = 0;
    TQivFileTime Utc;
    void Set(TDateTime pValue);
  };

  void SplitFilter();
  bool MatchesPattern(qsizetype pIndex, const QString& pName, const QString& pFolderPath) const;

  std::int64_t fMaxFileSize = -1;
  std::int64_t fMinFileSize = 0;
  bool fRecursiveSearch = true;
  TDateBound fAccessDateMax, fAccessDateMin;
  TDateBound fCreationDateMax, fCreationDateMin;
  TDateBound fLastWriteDateMax, fLastWriteDateMin;
  TFilesFolders fFilesAndFolders = ffFilesAndFolders;
  QString fFilter = QStringLiteral("*");
  bool fIncludeHidden = false;
  bool fAutoWildcard = true;
  bool fUseFullPathWhenComparing = false;
  bool fIsRegex = false;
  // The split patterns as written (sorted, no duplicates), the same with AutoWildcard
  // applied (used as masks), and the written ones compiled (used as regular expressions,
  // built on first use).
  QStringList fRawPatterns;
  QStringList fMasks;
  mutable QList<QRegularExpression> fRegexes;
  mutable bool fRegexesBuilt = false;
};
