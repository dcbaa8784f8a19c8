// An in-memory tree behind a fake enumerator, for the wrapping enumerators: each level is
// a cursor over a node's children, and every enumerator of one tree counts, in one shared
// record, how often each column was asked of it (so a test sees what a wrapper forwards).
#pragma once

#include "core/base/Qiv.FileAttributes.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.VariantMetaDataProvider.h"

#include <QList>
#include <QString>
#include <map>
#include <utility>

namespace NestedTest {

// One file or folder of the fake tree. Dates are raw file-time ticks; 0 is no date.
struct TNode
{
  QString Name;
  bool Folder = false;
  int64_t Size = 0;
  int64_t Allocated = 0;
  TQivFileTime Access;
  TQivFileTime Change;
  QList<TNode> Children;
};

inline TNode File(const QString& pName, int64_t pSize, uint64_t pChange = 0, uint64_t pAccess = 0)
{
  TNode lNode;
  lNode.Name = pName;
  lNode.Size = pSize;
  lNode.Allocated = (pSize + 3) / 4 * 4; // a 4-byte cluster: allocated differs from size
  lNode.Change = TQivFileTime(pChange);
  lNode.Access = TQivFileTime(pAccess);
  return lNode;
}

inline TNode Folder(const QString& pName, QList<TNode> pChildren, uint64_t pChange = 0, uint64_t pAccess = 0)
{
  TNode lNode;
  lNode.Name = pName;
  lNode.Folder = true;
  lNode.Children = std::move(pChildren);
  lNode.Change = TQivFileTime(pChange);
  lNode.Access = TQivFileTime(pAccess);
  return lNode;
}

// How often the enumerators of one tree were asked for each column, by item name.
class TCallCounts : public TInterfacedObject
{
public:
  void Count(const QString& pItem, const TShellColumnId& pColumn) { ++fCounts[{pItem, pColumn}]; }
  // The enumerators of the tree that exist.
  int Alive = 0;
  int Of(const QString& pItem, TViewType pColumn) const
  {
    auto lFound = fCounts.find({pItem, TViewTypeHelper::ToMetaData(pColumn)});
    return lFound == fCounts.end() ? 0 : lFound->second;
  }

private:
  struct TLess
  {
    bool operator()(const std::pair<QString, TShellColumnId>& pLeft,
                    const std::pair<QString, TShellColumnId>& pRight) const
    {
      if (pLeft.first != pRight.first)
        return pLeft.first < pRight.first;
      if (pLeft.second.Column.fmtid.Hi != pRight.second.Column.fmtid.Hi)
        return pLeft.second.Column.fmtid.Hi < pRight.second.Column.fmtid.Hi;
      if (pLeft.second.Column.fmtid.Lo != pRight.second.Column.fmtid.Lo)
        return pLeft.second.Column.fmtid.Lo < pRight.second.Column.fmtid.Lo;
      return pLeft.second.Column.pid < pRight.second.Column.pid;
    }
  };
  std::map<std::pair<QString, TShellColumnId>, int, TLess> fCounts;
};

// The column the fake lists beyond the common ones.
inline const TShellColumnId cExtraColumn = TViewTypeHelper::ToMetaData(vt_Hardlinks);

// A cursor over the children of one node; the current item answers name, path, the two
// sizes, the two dates, vt_Files/vt_Folders as the base enumerator does (none for a
// folder, 1 and 0 for a file), and cExtraColumn as 3.
class TTreeEnumerator : public TBaseVariantMetaDataProvider, public virtual IHierarchicalEnumerator
{
public:
  TTreeEnumerator(TNode pFolder, QString pPath, Ref<TCallCounts> pCounts)
      : fFolder(std::move(pFolder))
      , fPath(std::move(pPath))
      , fCounts(std::move(pCounts))
  {
    fCounts->Alive++;
  }
  ~TTreeEnumerator() override { fCounts->Alive--; }

  bool Next() override { return ++fIndex < fFolder.Children.size(); }
  void Reset(THierarchicalEnumeratorFlags) override { fIndex = -1; }
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override
  {
    if (!Current().Folder)
      return nullptr;
    return Make<TTreeEnumerator>(Current(), GetFullPath(), fCounts);
  }

  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    fCounts->Count(Current().Name, pViewType);
    if (TMetaDataHelper::IsViewType(pViewType, vt_Name))
      return Current().Name;
    if (TMetaDataHelper::IsViewType(pViewType, vt_FullPath))
      return GetFullPath();
    return TBaseVariantMetaDataProvider::GetFormattedString(pViewType);
  }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override
  {
    fCounts->Count(Current().Name, pViewType);
    if (pViewType == cExtraColumn)
      return 3;
    if (!TMetaDataHelper::IsViewType(pViewType))
      return NoPlainValue;
    switch (TMetaDataHelper::AsViewType(pViewType)) {
    case vt_Size: return Current().Size;
    case vt_Allocated: return Current().Allocated;
    case vt_LastChange: return static_cast<int64_t>(Current().Change.Date);
    case vt_LastAccess: return static_cast<int64_t>(Current().Access.Date);
    case vt_Files: return Current().Folder ? NoPlainValue : 1;
    case vt_Folders: return Current().Folder ? NoPlainValue : 0;
    default: return NoPlainValue;
    }
  }
  QString GetObjectName() override { return Current().Name; }
  QString GetFullPath() override { return fPath + QLatin1Char('/') + Current().Name; }
  TAttributes GetAttributes() override
  {
    return Current().Folder ? TAttributes(FILE_ATTRIBUTE_DIRECTORY) : TAttributes(0);
  }
  TQivFileTime GetLastAccessDate() override { return Current().Access; }
  TQivFileTime GetLastChangeDate() override { return Current().Change; }
  int64_t GetSize() override { return Current().Size; }
  int64_t GetAllocated() override { return Current().Allocated; }
  bool IsFolder() override { return Current().Folder; }
  TMetaDataArray GetAdditionalMetaData() override { return {cExtraColumn}; }

private:
  const TNode& Current() const { return fFolder.Children.at(fIndex); }

  TNode fFolder;
  QString fPath;
  Ref<TCallCounts> fCounts;
  int fIndex = -1;
};

// The enumerator of the top level of pTop, enumerated as the folder "/top".
inline Ref<TTreeEnumerator> MakeTree(TNode pTop, Ref<TCallCounts> pCounts = Make<TCallCounts>())
{
  return Make<TTreeEnumerator>(std::move(pTop), QStringLiteral("/top"), std::move(pCounts));
}

} // namespace NestedTest
