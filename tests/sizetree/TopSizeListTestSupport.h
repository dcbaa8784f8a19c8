// Test doubles for the list of the largest files and the existence check: a file item with
// a fixed full path whose sizes can change, a root with a chosen delimiter that may answer
// IRootOperations, and an observer that records what it hears.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/files/Qiv.IO.Files.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QList>
#include <QSet>
#include <QString>
#include <atomic>
#include <mutex>
#include <utility>

// A root at pPath with the delimiter pDelimiter; no IRootOperations.
class TListTestRoot : public TInterfacedObject, public virtual IHierarchicalRoot
{
public:
  explicit TListTestRoot(QString pDelimiter = QStringLiteral("/"), QString pPath = QStringLiteral("/data"))
      : fDelimiter(std::move(pDelimiter))
      , fPath(std::move(pPath))
  {
  }

  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return pViewType == Own(vt_PathDelimiter) ? fDelimiter : QString();
  }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString GetPath() override { return fPath; }
  Ref<IHierarchicalElement> GetRootFolder() override { return nullptr; }
  TRootStates GetState() override { return RootStateValid; }
  void SetState(TRootStates) override {}
  QString GetRootTypeName() override { return QStringLiteral("TListTestRoot"); }
  void Scan() override {}
  QString ToString() override { return fPath; }
  void Dispose() override {}

private:
  const QString fDelimiter;
  const QString fPath;
};

// A root that answers IRootOperations: an item is valid when its path exists as a file
// (a real file system), unless its path is in Gone; a path in Failing raises.
class TOperationsTestRoot : public TListTestRoot, public virtual IRootOperations
{
public:
  using TListTestRoot::TListTestRoot;

  bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) override
  {
    ++Checks;
    const QString lPath = pObject->GetFullPath();
    std::lock_guard lGuard(fLock);
    if (Failing.contains(lPath))
      throw EInvalidOperation(QStringLiteral("Cannot check ") + lPath);
    if (Gone.contains(lPath))
      return false;
    return !RealFiles || TFile::Exists(lPath);
  }
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>&, TStreamRetrieval) override { return nullptr; }

  void SetGone(QSet<QString> pGone)
  {
    std::lock_guard lGuard(fLock);
    Gone = std::move(pGone);
  }

  QSet<QString> Gone;
  QSet<QString> Failing;
  bool RealFiles = false;
  std::atomic<int> Checks{0};

private:
  std::mutex fLock;
};

// A file with a fixed full path; its sizes change through Assign or SetSizes.
class TListTestFile : public TInterfacedObject, public virtual IHierarchicalObject
{
public:
  TListTestFile(IHierarchicalRoot* pRoot, QString pFullPath, int64_t pSize, int64_t pAllocated = -1,
                TAttributes pAttributes = FILE_ATTRIBUTE_ARCHIVE, QChar pDelimiter = QLatin1Char('/'))
      : fRoot(pRoot)
      , fFullPath(std::move(pFullPath))
      , fDelimiter(pDelimiter)
      , fAttributes(pAttributes)
      , fSize(pSize)
      , fAllocated(pAllocated < 0 ? pSize : pAllocated)
  {
  }

  void SetSizes(int64_t pSize, int64_t pAllocated)
  {
    fSize.store(pSize);
    fAllocated.store(pAllocated);
  }

  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    if (pViewType == Own(vt_PathWithoutName))
      return fFullPath.left(fFullPath.lastIndexOf(fDelimiter) + 1);
    if (pViewType == Own(vt_FullPath))
      return fFullPath;
    return QString();
  }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override
  {
    if (pViewType == Own(vt_Size))
      return GetSize();
    if (pViewType == Own(vt_Allocated))
      return GetAllocated();
    return NoPlainValue;
  }
  QString GetObjectName() override { return fFullPath.mid(fFullPath.lastIndexOf(fDelimiter) + 1); }
  QString GetFullPath() override { return fFullPath; }
  TAttributes GetAttributes() override { return fAttributes; }
  TQivFileTime GetLastAccessDate() override { return TQivFileTime(uint64_t(0)); }
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(uint64_t(0)); }
  int64_t GetSize() override { return fSize.load(); }
  int64_t GetAllocated() override { return fAllocated.load(); }
  bool IsFolder() override { return false; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }
  THierarchicalObjectType GetHierarchicalObjectType() override { return htFile; }
  Ref<IHierarchicalRoot> GetRoot() override { return Ref<IHierarchicalRoot>(fRoot); }
  void Assign(const Ref<IHierarchicalBase>& Source) override { SetSizes(Source->GetSize(), Source->GetAllocated()); }

private:
  IHierarchicalRoot* const fRoot;
  const QString fFullPath;
  const QChar fDelimiter;
  const TAttributes fAttributes;
  std::atomic<int64_t> fSize;
  std::atomic<int64_t> fAllocated;
};

// Records every report as "add /path", "remove /path" or "changed /path".
class TListRecorder : public TInterfacedObject, public virtual IObserver<Ref<IHierarchicalObject>>
{
public:
  void Update(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation) override
  {
    QString lText;
    switch (pOperation) {
    case tvoAdd: lText = QStringLiteral("add "); break;
    case tvoRemove: lText = QStringLiteral("remove "); break;
    case tvoChanged: lText = QStringLiteral("changed "); break;
    default: lText = QStringLiteral("other "); break;
    }
    std::lock_guard lGuard(fLock);
    fReports.append(lText + (pValue ? pValue->GetFullPath() : QString()));
  }
  QStringList Take()
  {
    std::lock_guard lGuard(fLock);
    return std::exchange(fReports, {});
  }

private:
  std::mutex fLock;
  QStringList fReports;
};
