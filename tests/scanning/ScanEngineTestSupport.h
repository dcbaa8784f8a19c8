// Shared support of the scan tests: a temporary tree built by the shared tree builder
// (make-tree), a count of it made with find, a file-system root that reports the end of
// its scan, and a wait for that end. Tests that need a tree skip with a reason when
// python3, find or the builder is missing.
#pragma once

#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "platform/Platform.FileNames.h"
#include "scanning/Qiv.Roots.FileSystem.h"
#include "tests/support/TestSupport.h"

#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ScanTest {

// The totals of a tree counted the way the scan counts: files are the entries that are no
// directories (symlinks, dangling ones too, with their own size and blocks, not followed),
// size their apparent size, allocated space 512 x their blocks; folders are the directories
// below the top. A symlink to a folder is a folder that is not entered: it counts as a
// folder and not as a file (the rule TFoundTree of the engine's tests follows).
struct TFindTotals
{
  int64_t Files = 0;
  int64_t Size = 0;
  int64_t Allocated = 0;
  int64_t Folders = 0;
};

inline bool CountWithFind(const QString& pPath, TFindTotals& pTotals)
{
  const TProgramRun lFind =
      RunProgram(QStringLiteral("find"), {pPath, QStringLiteral("-mindepth"), QStringLiteral("1"),
                                          QStringLiteral("-printf"), QStringLiteral("%y %Y %s %b\\n")});
  if (!lFind.Succeeded())
    return false;
  pTotals = {};
  for (const QByteArray& lLine : lFind.Output.split('\n')) {
    const QList<QByteArray> lParts = lLine.split(' ');
    if (lParts.size() != 4)
      continue;
    if (lParts[0] == "d" || (lParts[0] == "l" && lParts[1] == "d")) {
      ++pTotals.Folders;
      continue;
    }
    ++pTotals.Files;
    pTotals.Size += lParts[2].toLongLong();
    pTotals.Allocated += lParts[3].toLongLong() * 512;
  }
  return true;
}

// A temporary folder holding a tree made by scripts/make-tree; removed (through
// descriptors, so that hostile names go too) when the object ends.
class TTree
{
public:
  // pArguments: make-tree's options ("--files", "200", ...). Valid() tells whether it worked,
  // WhyNot() why not, Outcome() whether the test skips or fails for it.
  explicit TTree(const QStringList& pArguments)
  {
    if (!fFolder.isValid()) {
      fOutcome.Failure = fWhyNot = "no temporary folder for the tree";
      return;
    }
    const QString lPath = fFolder.path() + QStringLiteral("/tree");
    const TGeneratedTree lTree = BuildGeneratedTree(lPath, pArguments);
    if (lTree.Built)
      fPath = lPath;
    fWhyNot = lTree.WhyNot;
    fOutcome = lTree.Outcome();
  }
  ~TTree() { RemoveTreeAt(EncodeFileName(fFolder.path())); }
  TTree(const TTree&) = delete;
  TTree& operator=(const TTree&) = delete;

  bool Valid() const { return !fPath.isEmpty(); }
  const std::string& WhyNot() const { return fWhyNot; }
  const TFixtureOutcome& Outcome() const { return fOutcome; }
  QString Path() const { return fPath; }
  // A folder beside the tree for a test's own files.
  QString Scratch() const { return fFolder.path(); }

private:
  QTemporaryDir fFolder;
  QString fPath;
  std::string fWhyNot;
  TFixtureOutcome fOutcome;
};

// Registers the two local file-system enumerator classes with the factory once per process.
inline void RegisterLocalEnumerators()
{
  static const bool lRegistered = [] {
    TNTApiEnumerator::Register();
    TFileSystemEnumerator::Register();
    return true;
  }();
  (void)lRegistered;
}

// What a service made by the container saw, for the test to take (the container makes the
// object, so the lines live beside it); each TOwner keeps its own list.
template <class TOwner>
class TRecordedLines
{
public:
  static void Record(const QString& pLine)
  {
    std::lock_guard lGuard(Lock());
    Lines().append(pLine);
  }
  static QStringList Take()
  {
    std::lock_guard lGuard(Lock());
    return std::exchange(Lines(), {});
  }

private:
  static std::mutex& Lock()
  {
    static std::mutex sLock;
    return sLock;
  }
  static QStringList& Lines()
  {
    static QStringList sLines;
    return sLines;
  }
};

// A file-system root whose end of scan can be waited for.
class TScanRoot : public TFileSystemRoot
{
public:
  // A root for pPath as the list of roots makes it: with the factory's enumerator of the
  // path when pWithEnumerator and one exists.
  static Ref<TScanRoot> Create(const QString& pPath, bool pWithEnumerator = true)
  {
    RegisterLocalEnumerators();
    Ref<IHierarchicalEnumerator> lEnumerator;
    if (pWithEnumerator) {
      try {
        lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
            pPath, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
      } catch (const Exception&) {
      }
    }
    return Make<TScanRoot>(TRootArguments{nullptr, lEnumerator, pPath});
  }
  explicit TScanRoot(const TRootArguments& pArguments)
      : TFileSystemRoot(pArguments)
  {
  }

  // While set, the end of a scan waits until the root is terminated (a guard of two
  // minutes keeps a broken test from hanging), so that a test can stop a scan of a small
  // tree that would otherwise be over before the test got to stop it.
  std::atomic<bool> EndWaitsForTermination{false};

  void ScanFinished() override
  {
    if (EndWaitsForTermination.load()) {
      const auto lGiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (!HasState(rsTerminated) && std::chrono::steady_clock::now() < lGiveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TFileSystemRoot::ScanFinished();
    std::lock_guard lLock(fLock);
    ++fFinishedScans;
    fFinished.notify_all();
  }
  // Waits until pCount scans have finished in all (a guard, not a timing: a failure after
  // the timeout means the scan hung).
  bool WaitForFinishedScans(int pCount, std::chrono::seconds pTimeout = std::chrono::seconds(120))
  {
    std::unique_lock lLock(fLock);
    return fFinished.wait_for(lLock, pTimeout, [&] { return fFinishedScans >= pCount; });
  }
  int FinishedScans()
  {
    std::lock_guard lLock(fLock);
    return fFinishedScans;
  }
  // Starts a scan and waits for its end.
  bool ScanAndWait()
  {
    const int lBefore = FinishedScans();
    Scan();
    return WaitForFinishedScans(lBefore + 1);
  }

  // The clock of the progress estimate, settable by tests (0: the real one).
  std::atomic<uint64_t> Now{0};
  TQivFileTime CurrentTime() override
  {
    const uint64_t lNow = Now.load();
    return lNow ? TQivFileTime(lNow) : TFileSystemRoot::CurrentTime();
  }
  std::atomic<int64_t> PreviousFiles{0};
  int64_t PreviousScanNumberOfFiles() override { return PreviousFiles.load(); }

  using TBaseRoot::GetScanTimeStamp;
  using TCustomRoot::GetFinishedFolders;
  int NumFolders() { return ProgressOf().NumFolders(); }

private:
  std::mutex fLock;
  std::condition_variable fFinished;
  int fFinishedScans = 0;
};

// A generated tree that the tests of a suite share: SetUpTestSuite makes it from make-tree's
// options pArguments and scans it (pRoot stays nil when the tree could not be made or
// scanned), TearDownTestSuite frees both, and each test's SetUp asserts the tree is there
// (ASSERT_FIXTURE of SharedTreeOutcome: it skips only without the generator).
inline void ScanSharedTree(const QStringList& pArguments, TTree*& pTree, TScanRoot*& pRoot)
{
  pTree = new TTree(pArguments);
  if (!pTree->Valid())
    return;
  pRoot = TScanRoot::Create(pTree->Path()).Detach();
  if (!pRoot->ScanAndWait()) {
    pRoot->Release();
    pRoot = nullptr;
  }
}

inline void FreeSharedTree(TTree*& pTree, TScanRoot*& pRoot)
{
  if (pRoot) {
    pRoot->Dispose();
    pRoot->Release();
  }
  pRoot = nullptr;
  delete pTree;
  pTree = nullptr;
}

inline TFixtureOutcome SharedTreeOutcome(const TTree* pTree, const TScanRoot* pRoot)
{
  if (!pTree)
    return {{}, "no generated tree"};
  if (!pTree->Valid())
    return pTree->Outcome();
  return pRoot ? TFixtureOutcome{} : TFixtureOutcome{{}, "the generated tree could not be scanned"};
}

} // namespace ScanTest
