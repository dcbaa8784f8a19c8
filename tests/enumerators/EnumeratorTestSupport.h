// A small enumerator over an in-memory list of items, for the tests of the enumerator base
// and the factory. Its children are empty folders below the current item; it tells when
// it is destroyed.
#pragma once

#include "core/base/Qiv.FileAttributes.h"
#include "enumerators/Qiv.Enumerators.Base.h"

#include <QList>
#include <QString>
#include <optional>

// Walks a fixed list with a cursor that starts before the first item, so Next must return true
// before any getter is called. The getters read the item under the cursor, and Reset puts the
// cursor back in front without touching the list.
struct TFakeItem
{
  QString Name;
  TAttributes Attributes = 0;
  int64_t Size = 0;
  std::optional<int64_t> Allocated; // the base's answer (the size) when empty
  uint64_t LastAccess = 0;
  uint64_t LastChange = 0;
};

inline TFakeItem FakeFolder(const QString& pName)
{
  return {pName, FILE_ATTRIBUTE_DIRECTORY, 0, std::nullopt};
}

// An omitted pAllocated stays empty, which differs from 0: FakeFile("a", 10) leaves the allocated
// size to the base, while FakeFile("a", 10, 0) reports 0.
inline TFakeItem FakeFile(const QString& pName, int64_t pSize = 0, std::optional<int64_t> pAllocated = {})
{
  return {pName, 0, pSize, pAllocated};
}

template <class TBase = TBaseHierarchicalEnumerator>
class TListEnumerator : public TBase
{
public:
  // pDelimiter empty: the base's delimiter.
  TListEnumerator(QString pPath, QList<TFakeItem> pItems,
                  const THierarchicalEnumeratorOptions& pOptions = THierarchicalEnumeratorOptions::Empty(),
                  std::optional<QChar> pDelimiter = QChar(u'/'), bool* pDestroyed = nullptr)
      : TBase(pOptions)
      , fPath(std::move(pPath))
      , fItems(std::move(pItems))
      , fDelimiter(pDelimiter)
      , fDestroyed(pDestroyed)
  {
  }
  ~TListEnumerator() override
  {
    if (fDestroyed)
      *fDestroyed = true;
  }

  static QString ProtocolPrefix() { return QStringLiteral("file:"); }
  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }

  QChar GetPathDelimiter() const override { return fDelimiter ? *fDelimiter : TBase::GetPathDelimiter(); }
  QString GetEnumeratedPath() const override { return fPath; }
  // With two items the index goes 0, 1, 2 and the third call returns false; the getters are then
  // out of range until Reset.
  bool Next() override { return ++fIndex < fItems.size(); }
  void Reset(THierarchicalEnumeratorFlags pFlags) override
  {
    TBase::Reset(pFlags);
    fIndex = -1;
  }
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override
  {
    // The child holds one file of size 0, whatever the current item is. It gets no pDestroyed, so
    // only the end of the outer enumerator sets the caller's flag.
    return Make<TListEnumerator>(this->GetFullPath(), QList<TFakeItem>{FakeFile(QStringLiteral("inner"))},
                                 this->GetOptions(), fDelimiter);
  }
  QString GetObjectName() override { return Current().Name; }
  TAttributes GetAttributes() override { return Current().Attributes; }
  int64_t GetSize() override { return Current().Size; }
  int64_t GetAllocated() override
  {
    // Names the root base rather than TBase, so an override of GetAllocated in TBase is bypassed.
    return Current().Allocated ? *Current().Allocated : TBaseHierarchicalEnumerator::GetAllocated();
  }
  TQivFileTime GetLastAccessDate() override { return TQivFileTime(Current().LastAccess); }
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(Current().LastChange); }

private:
  const TFakeItem& Current() const { return fItems.at(fIndex); }

  QString fPath;
  QList<TFakeItem> fItems;
  qsizetype fIndex = -1;
  std::optional<QChar> fDelimiter;
  // Not owned and may be null; otherwise the bool must outlive the enumerator, whose destructor
  // writes to it.
  bool* fDestroyed;
};

using TFakeEnumerator = TListEnumerator<>;
