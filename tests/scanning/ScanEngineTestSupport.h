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
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ScanTest {

// Runs pProgram (found on PATH) with pArguments, no shell; answers its exit code (-1 when it
// could not be started) and fills pOutput with what it wrote to standard output. The child
// leaves through _exit.
inline int RunTool(const QString& pProgram, const QStringList& pArguments, QByteArray* pOutput = nullptr)
{
  const QString lExecutable = QStandardPaths::findExecutable(pProgram);
  if (lExecutable.isEmpty())
    return -1;
  QList<QByteArray> lArgs{EncodeFileName(lExecutable)};
  for (const QString& lArgument : pArguments)
    lArgs.append(EncodeFileName(lArgument));
  std::vector<char*> lArgv;
  for (QByteArray& lArg : lArgs)
    lArgv.push_back(lArg.data());
  lArgv.push_back(nullptr);
  int lPipe[2];
  if (::pipe2(lPipe, O_CLOEXEC) != 0)
    return -1;
  const pid_t lChild = ::fork();
  if (lChild < 0) {
    ::close(lPipe[0]);
    ::close(lPipe[1]);
    return -1;
  }
  if (lChild == 0) {
    ::dup2(lPipe[1], STDOUT_FILENO);
    ::execv(lArgv[0], lArgv.data());
    ::_exit(127);
  }
  ::close(lPipe[1]);
  char lBuffer[65536];
  for (;;) {
    const ssize_t lRead = ::read(lPipe[0], lBuffer, sizeof lBuffer);
    if (lRead > 0) {
      if (pOutput)
        pOutput->append(lBuffer, lRead);
    } else if (lRead == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(lPipe[0]);
  int lStatus = 0;
  while (::waitpid(lChild, &lStatus, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : -1;
}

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
  QByteArray lListing;
  if (RunTool(QStringLiteral("find"),
              {pPath, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-printf"),
               QStringLiteral("%y %Y %s %b\\n")},
              &lListing) != 0)
    return false;
  pTotals = {};
  for (const QByteArray& lLine : lListing.split('\n')) {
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

// A temporary folder holding a tree made by make-tree; removed (through descriptors, so
// that hostile names go too) when the object ends.
class TTree
{
public:
  // pArguments: make-tree's options ("--files", "200", ...). Valid() tells whether it worked.
  explicit TTree(const QStringList& pArguments)
  {
    const QString lBuilder = SharedToolPath(QStringLiteral("make-tree"));
    if (!fFolder.isValid() || lBuilder.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
      return;
    const QString lPath = fFolder.path() + QStringLiteral("/tree");
    QByteArray lSummary;
    if (RunTool(QStringLiteral("python3"), QStringList{lBuilder, lPath} + pArguments, &lSummary) == 0)
      fPath = lPath;
  }
  ~TTree() { RemoveTreeAt(EncodeFileName(fFolder.path())); }
  TTree(const TTree&) = delete;
  TTree& operator=(const TTree&) = delete;

  bool Valid() const { return !fPath.isEmpty(); }
  QString Path() const { return fPath; }
  // A folder beside the tree for a test's own files.
  QString Scratch() const { return fFolder.path(); }

private:
  QTemporaryDir fFolder;
  QString fPath;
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

  void ScanFinished() override
  {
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

} // namespace ScanTest
