// A scan of the window that stops where the test says: the listing of a folder the test
// holds waits at a gate (on the scan's thread) until the test releases it, so a running
// scan can be looked at in a known state. The enumerator class is put in front of the
// local ones; it answers only paths at or below the top folder of the THeldScan alive, and
// lists them as the stream reader does. Make it after the fixture registered its classes.
#pragma once

#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "tests/core/ThreadingTestSupport.h"

#include <QHash>
#include <QString>
#include <memory>
#include <mutex>

// A held folder: Entered opens when the scan reaches its listing, Released lets it go on.
struct THeldFolder
{
  TGate Entered;
  TGate Released;
};

class THeldScan
{
public:
  explicit THeldScan(const QString& pTop);
  // Every folder still held is released: no scan thread waits past the test.
  ~THeldScan();
  THeldScan(const THeldScan&) = delete;
  THeldScan& operator=(const THeldScan&) = delete;

  // Holds the listing of the folder pPath (absolute, below or at the top folder).
  std::shared_ptr<THeldFolder> Hold(const QString& pPath);

  // Whether the scan alive covers pPath (called by the enumerator class, any thread).
  static bool Covers(const QString& pPath);
  // Waits while pFolder is held (called on the scan's thread).
  static void WaitAt(const QString& pFolder);

private:
  static std::mutex& Lock();
  static THeldScan*& Current();

  QString fTop;
  QHash<QString, std::shared_ptr<THeldFolder>> fHeld;
};

// The stream reader with the wait at the start of each listing of a held folder.
class THeldFolderEnumerator : public TCustomFileSystemEnumerator
{
public:
  THeldFolderEnumerator(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
      : TCustomFileSystemEnumerator(pPath, pOptions)
      , fFolder(WithoutDelimiter(pPath))
  {
  }
  THeldFolderEnumerator(TBaseFileSystemEnumerator& pParent, const THierarchicalEnumeratorOptions& pOptions)
      : TCustomFileSystemEnumerator(pParent, pOptions)
      , fFolder(WithoutDelimiter(pParent.GetFullPath()))
  {
  }
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
  {
    if (!THeldScan::Covers(pPath))
      return nullptr;
    return CreateForPathOf<THeldFolderEnumerator>(pPath, pOptions);
  }
  bool Next() override
  {
    if (!fWaited) {
      fWaited = true;
      THeldScan::WaitAt(fFolder);
    }
    return TCustomFileSystemEnumerator::Next();
  }
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override
  {
    if (!HasEntry() || !IsFolder() || GetObjectName().isEmpty() || !CanDescend())
      return nullptr;
    return Make<THeldFolderEnumerator>(static_cast<TBaseFileSystemEnumerator&>(*this), GetOptions());
  }

private:
  // A folder's path as the enumerator tells it ends in a delimiter.
  static QString WithoutDelimiter(QString pPath)
  {
    while (pPath.size() > 1 && pPath.endsWith(QLatin1Char('/')))
      pPath.chop(1);
    return pPath;
  }

  const QString fFolder;
  bool fWaited = false;
};

inline std::mutex& THeldScan::Lock()
{
  static std::mutex lLock;
  return lLock;
}

inline THeldScan*& THeldScan::Current()
{
  static THeldScan* lCurrent = nullptr;
  return lCurrent;
}

inline THeldScan::THeldScan(const QString& pTop)
    : fTop(pTop)
{
  // In front of the classes the fixture registered for this test (each test puts its own
  // in front again); an entry of an earlier test answers the same way.
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<THeldFolderEnumerator>(), true);
  std::lock_guard lGuard(Lock());
  Current() = this;
}

inline THeldScan::~THeldScan()
{
  std::lock_guard lGuard(Lock());
  for (const std::shared_ptr<THeldFolder>& lFolder : std::as_const(fHeld))
    lFolder->Released.Open();
  Current() = nullptr;
}

inline std::shared_ptr<THeldFolder> THeldScan::Hold(const QString& pPath)
{
  std::lock_guard lGuard(Lock());
  std::shared_ptr<THeldFolder>& lFolder = fHeld[pPath];
  if (!lFolder)
    lFolder = std::make_shared<THeldFolder>();
  return lFolder;
}

inline bool THeldScan::Covers(const QString& pPath)
{
  std::lock_guard lGuard(Lock());
  const THeldScan* lScan = Current();
  return lScan && (pPath == lScan->fTop || pPath.startsWith(lScan->fTop + QLatin1Char('/')));
}

inline void THeldScan::WaitAt(const QString& pFolder)
{
  std::shared_ptr<THeldFolder> lFolder;
  {
    std::lock_guard lGuard(Lock());
    if (const THeldScan* lScan = Current())
      lFolder = lScan->fHeld.value(pFolder);
  }
  if (!lFolder)
    return;
  lFolder->Entered.Open();
  lFolder->Released.Wait();
}
