// A file with the three dates and the sizes the file-age distribution reads, and the file
// times of local days counted from a distribution's midnight.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/time/Qiv.FileTime.h"
#include "model/Qiv.Enumerators.Interfaces.h"

class TAgeTestFile : public TInterfacedObject, public virtual IHierarchicalBase
{
public:
  TAgeTestFile(TQivFileTime pChanged, int64_t pSize, int64_t pAllocated)
      : fChanged(pChanged)
      , fSize(pSize)
      , fAllocated(pAllocated)
  {
  }

  TQivFileTime fAccessed;
  TQivFileTime fChanged;
  TQivFileTime fCreated;
  int64_t fSize = 0;
  int64_t fAllocated = 0;

  QString GetFormattedString(const TShellColumnId&) override { return QString(); }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override
  {
    if (pViewType == TViewTypeHelper::ToMetaData(vt_Size))
      return fSize;
    if (pViewType == TViewTypeHelper::ToMetaData(vt_Allocated))
      return fAllocated;
    if (pViewType == TViewTypeHelper::ToMetaData(vt_Files))
      return 1;
    if (pViewType == TViewTypeHelper::ToMetaData(vt_CreationDate))
      return int64_t(fCreated.Date);
    return NoPlainValue;
  }
  QString GetObjectName() override { return QStringLiteral("file.txt"); }
  QString GetFullPath() override { return QStringLiteral("/data/file.txt"); }
  TAttributes GetAttributes() override { return 0; }
  TQivFileTime GetLastAccessDate() override { return fAccessed; }
  TQivFileTime GetLastChangeDate() override { return fChanged; }
  int64_t GetSize() override { return fSize; }
  int64_t GetAllocated() override { return fAllocated; }
  bool IsFolder() override { return false; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }
};

// The file time of local time pToday - pDays days (pToday: a local midnight; fractions
// give times of day).
inline TQivFileTime DaysBefore(TDateTime pToday, double pDays)
{
  return TQivFileTime::FromLocalDateTime(pToday - pDays);
}
