// A file-system item for the pattern tests: name, path, owner, extension and whether it is
// a folder, answered as column texts.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "model/Qiv.Enumerators.Interfaces.h"

// Answers column queries from a path, a folder flag and an owner held in memory, so no file has to
// exist on disk. GetFormattedString compares the requested column with the known ones in turn, and
// the name and extension are worked out from the path on each call. Changing the delimiter
// therefore changes both from the next call on.
class TTestItem : public TInterfacedObject, public virtual IHierarchicalBase
{
public:
  TTestItem(QString pFullPath, bool pIsFolder, QString pOwner = QString())
      : fFullPath(std::move(pFullPath))
      , fIsFolder(pIsFolder)
      , fOwner(std::move(pOwner))
  {
  }

  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    if (pViewType == TViewTypeHelper::ToMetaData(vt_Name))
      return GetObjectName();
    if (pViewType == TViewTypeHelper::ToMetaData(vt_FullPath) ||
        pViewType == TViewTypeHelper::ToMetaData(vt_DisplayPath))
      return fFullPath;
    if (pViewType == TViewTypeHelper::ToMetaData(vt_Owner))
      return fOwner;
    if (pViewType == TViewTypeHelper::ToMetaData(vt_PathDelimiter))
      return fPathDelimiter;
    // One fixed SID stands for every non-empty owner, so items with different owners still share
    // it.
    if (pViewType == TViewTypeHelper::ToMetaData(vt_OwnerSID))
      return fOwner.isEmpty() ? QString() : QStringLiteral("S-1-5-21-1000");
    if (pViewType == TViewTypeHelper::ToMetaData(vt_Extension)) {
      // The dot is looked up in the name alone, so a dot in a parent folder does not count.
      const QString lName = GetObjectName();
      const qsizetype lDot = lName.lastIndexOf(QLatin1Char('.'));
      // The extension keeps its dot: "a.tar.gz" gives ".gz", and ".profile" is all extension.
      return fIsFolder || lDot < 0 ? QString() : lName.mid(lDot);
    }
    return QString();
  }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString GetObjectName() override
  {
    // Only the first character of the delimiter separates; an empty one falls back to "/", though
    // vt_PathDelimiter still answers empty.
    const QChar lDelimiter = fPathDelimiter.isEmpty() ? QLatin1Char('/') : fPathDelimiter.front();
    // Without a delimiter lastIndexOf gives -1, so mid(0) returns the whole path; a trailing
    // delimiter gives an empty name.
    return fFullPath.mid(fFullPath.lastIndexOf(lDelimiter) + 1);
  }
  QString GetFullPath() override { return fFullPath; }
  TAttributes GetAttributes() override { return AttributesUnknown; }
  TQivFileTime GetLastAccessDate() override { return TQivFileTime(); }
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(); }
  int64_t GetSize() override { return 0; }
  int64_t GetAllocated() override { return 0; }
  bool IsFolder() override { return fIsFolder; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }

  // The delimiter the item's target names (vt_PathDelimiter); empty by default.
  void SetPathDelimiter(const QString& pDelimiter) { fPathDelimiter = pDelimiter; }

private:
  QString fPathDelimiter;
  QString fFullPath;
  bool fIsFolder;
  QString fOwner;
};

inline Ref<TTestItem> FileItem(const QString& pPath, const QString& pOwner = QString())
{
  return Make<TTestItem>(pPath, false, pOwner);
}

inline Ref<TTestItem> FolderItem(const QString& pPath)
{
  return Make<TTestItem>(pPath, true);
}

// The column a pattern of pTarget reads.
inline TShellColumnId T(TPatternTarget pTarget)
{
  return TPatternTargetHelper::ToMetaData(pTarget);
}
