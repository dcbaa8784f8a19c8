// One file operation through the file-operation engine, as a program of its own, so that a
// script can measure it against mv, cp and zip (bench/fileops-vs-peers) and a test can run
// it with faults spread through it (bench/check-bench-fileops):
//
//   bench_fileops move|copy|zip SRC DEST [--fail-every N] [--log FILE]
//
// The selection is every file and folder below SRC, each an item of the root of SRC, as a
// search listing everything there gives it; the engine leaves out what lies inside a
// selected folder and expands the folders. Everything lands below DEST as it lies below
// SRC (for a ZIP file DEST, ending in ".zip", under the same names inside it); names that
// exist at DEST are kept. A copy keeps permissions and time stamps, as cp -a does; the ZIP
// file keeps its sources, as zip does. The program waits for the engine's finish event.
//
// --log FILE: the operation log (CSV when FILE ends in ".csv").
// --fail-every N: every N-th file transfer of the operation, counted over all its threads,
// fails with code 32 (a sharing violation): the copy or the ZIP entry of a file, the
// rename of a moved file (which the file layer retries four times before it gives up, as
// it does with any sharing violation).
//
// The last line printed is "handled=N failed=N": the items the finish event reported done
// and failed. Exit code 0 when every item succeeded; else the code of the first failure
// that carries one, or 1 (a cancelled operation among them); 2 for a usage error.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "fileops/Qiv.FileOperations.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Resources.h"
#include "scanning/Qiv.Roots.Registration.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace {

struct TBenchRequest
{
  TFileOperationType Operation = NoOperation;
  QString Source;
  QString Destination;
  int FailEvery = 0;
  QString LogFile;
};

constexpr int cUsageExitCode = 2;

int Usage(const char* pProblem)
{
  std::fprintf(stderr, "bench_fileops: %s\nusage: bench_fileops move|copy|zip SRC DEST [--fail-every N] [--log FILE]\n",
               pProblem);
  return cUsageExitCode;
}

// The request of the command line; a problem is written with the usage text and gives
// nothing.
std::optional<TBenchRequest> ReadRequest(const QStringList& pArguments, int& pExitCode)
{
  TBenchRequest lRequest;
  QStringList lPositional;
  for (qsizetype i = 0; i < pArguments.size(); ++i) {
    const QString& lArgument = pArguments[i];
    if (lArgument == QLatin1String("--fail-every") || lArgument == QLatin1String("--log")) {
      if (i + 1 >= pArguments.size()) {
        pExitCode = Usage("an option without its value");
        return std::nullopt;
      }
      const QString& lValue = pArguments[++i];
      if (lArgument == QLatin1String("--log")) {
        lRequest.LogFile = lValue;
        continue;
      }
      bool lNumber = false;
      lRequest.FailEvery = lValue.toInt(&lNumber);
      if (!lNumber || lRequest.FailEvery <= 0) {
        pExitCode = Usage("--fail-every takes a number above 0");
        return std::nullopt;
      }
    } else if (lArgument.startsWith(QLatin1String("--"))) {
      pExitCode = Usage("an unknown option");
      return std::nullopt;
    } else {
      lPositional.append(lArgument);
    }
  }
  if (lPositional.size() != 3) {
    pExitCode = Usage("an operation, a source folder and a destination are needed");
    return std::nullopt;
  }
  const QString& lOperation = lPositional[0];
  if (lOperation == QLatin1String("move"))
    lRequest.Operation = MoveOperation;
  else if (lOperation == QLatin1String("copy"))
    lRequest.Operation = CopyOperation;
  else if (lOperation == QLatin1String("zip"))
    lRequest.Operation = ZipOperation;
  else {
    pExitCode = Usage("the operation is move, copy or zip");
    return std::nullopt;
  }
  lRequest.Source = QDir::cleanPath(QDir(lPositional[1]).absolutePath());
  lRequest.Destination = QDir::cleanPath(QDir(lPositional[2]).absolutePath());
  if (!PathExists(lRequest.Source, TItemKind::Folder, TFollowLinks::No)) {
    pExitCode = Usage("SRC is no folder");
    return std::nullopt;
  }
  if (lRequest.Operation == ZipOperation &&
      !lRequest.Destination.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
    pExitCode = Usage("the ZIP file DEST ends in .zip");
    return std::nullopt;
  }
  if (lRequest.Operation != ZipOperation && PathExists(lRequest.Destination, TItemKind::Any, TFollowLinks::No) &&
      !PathExists(lRequest.Destination, TItemKind::Folder, TFollowLinks::No)) {
    pExitCode = Usage("DEST is there and is no folder");
    return std::nullopt;
  }
  if (TPath::IsSubPathOf(lRequest.Source, lRequest.Destination) || lRequest.Source == lRequest.Destination) {
    pExitCode = Usage("DEST lies inside SRC");
    return std::nullopt;
  }
  return lRequest;
}

// Every file and folder below pFolder, as items of pRoot (a search listing everything
// there gives the same); false (with the errno) when a folder cannot be listed.
bool SelectBelow(const QString& pFolder, const Ref<IHierarchicalRoot>& pRoot, THierarchicalObjects& pSelection,
                 int& pErrno)
{
  QStringList lFolders;
  pErrno = ListFolder(pFolder, TFollowLinks::No, [&](int pParent, const char* pName, unsigned char pType) {
    bool lFolder = pType == DT_DIR;
    if (pType == DT_UNKNOWN) {
      struct statx lStat;
      lFolder = StatAt(pParent, pName, TFollowLinks::No, STATX_TYPE, lStat) == 0 && S_ISDIR(lStat.stx_mode);
    }
    const QString lPath = pFolder + u'/' + DecodeFileName(QByteArray(pName));
    pSelection.append(TFileOperation::CreateObjectForPath(lPath, pRoot, lFolder));
    if (lFolder)
      lFolders.append(lPath);
    return true;
  });
  if (pErrno != 0) {
    std::fprintf(stderr, "bench_fileops: %s cannot be listed: %s\n", qPrintable(pFolder),
                 qPrintable(SysErrorMessage(WindowsErrorFromErrno(pErrno))));
    return false;
  }
  for (const QString& lFolder : lFolders)
    if (!SelectBelow(lFolder, pRoot, pSelection, pErrno))
      return false;
  return true;
}

// What the finish event handed over.
struct TBenchOutcome
{
  std::mutex Lock;
  bool Cancelled = false;
  THierarchicalObjects Handled;
  THierarchicalObjects Failed;
};

} // namespace

int main(int argc, char** argv)
{
  RaiseOpenFileLimit();
  QCoreApplication lApp(argc, argv);
  QStringList lArguments = QCoreApplication::arguments();
  lArguments.removeFirst();
  int lExitCode = 0;
  const std::optional<TBenchRequest> lRequest = ReadRequest(lArguments, lExitCode);
  if (!lRequest)
    return lExitCode;

  TNTApiEnumerator::Register();
  TFileSystemEnumerator::Register();
  RegisterScanRoots();
  RegisterRootClasses();
  RegisterRootOperations();
  RegisterFileOperationEngine();
  TQivGlobalContainer::Build();

  THierarchicalObjects lSelection;
  int lErrno = 0;
  const Ref<IHierarchicalRoot> lRoot =
      TQivGlobalContainer::Resolve<IScanRoots>()->CreateRootIfNotExists(lRequest->Source, false);
  if (!SelectBelow(lRequest->Source, lRoot, lSelection, lErrno))
    return 1;
  TFileOperationFlags lFlags;
  if (lRequest->Operation == CopyOperation)
    lFlags = {PreservePermissions, PreserveTimestamps};
  if (lRequest->Operation == ZipOperation)
    lFlags = {KeepAfterZip};
  TFileOperationOptions lOptions =
      TFileOperationOptions::Create(lRequest->Destination, lRequest->Operation, lFlags, KeepExisting,
                                    int(TPath::SplitPathToFolders(lRequest->Source).size()));
  if (!lRequest->LogFile.isEmpty()) {
    lOptions.CreateLogFile = true;
    lOptions.LogFileName = QDir(lRequest->LogFile).absolutePath();
  }
  if (lRequest->FailEvery > 0)
    TFaultInjection::ArmEveryNth(lRequest->Operation == MoveOperation ? TFaultPoint::Move : TFaultPoint::Transfer,
                                 ERROR_SHARING_VIOLATION, lRequest->FailEvery);

  TBenchOutcome lOutcome;
  TQivGlobalContainer::Resolve<IFileOperationEngine>()->Execute(
      lSelection, lOptions,
      [&lOutcome](const TFileOperationOptions&, const THierarchicalObjects& pHandled,
                  const THierarchicalObjects& pFailed, bool pCancelled) {
        {
          std::lock_guard lGuard(lOutcome.Lock);
          lOutcome.Cancelled = pCancelled;
          lOutcome.Handled = pHandled;
          lOutcome.Failed = pFailed;
        }
        QueueOnMainThread([] { QCoreApplication::quit(); });
      });
  QCoreApplication::exec();

  std::lock_guard lGuard(lOutcome.Lock);
  std::printf("handled=%lld failed=%lld\n", static_cast<long long>(lOutcome.Handled.size()),
              static_cast<long long>(lOutcome.Failed.size()));
  std::fflush(stdout);
  // The finish event comes after the log and the ZIP file are closed; what is left of the
  // engine's pools is not waited for.
  std::_Exit(TFileOperation::ExitCodeOf(lOutcome.Failed, lOutcome.Cancelled));
}
