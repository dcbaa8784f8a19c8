// A whole scan of one folder through the scan engine, as a program of its own, so that a
// script can measure it against du, find, gdu and ncdu (bench/scan-vs-peers): every
// statistic is on (extensions, owners, the seven file-age intervals, the list of the 100
// largest files), the native enumerator reads the tree.
//
//   bench_scan DIR [--threads N] [--uncapped]
//
// --threads: the running threads (default: the pool's default for the processors the
// process may use, so that taskset narrows it). --uncapped: the CPU cap lifted to 100 % and every thread started at
// once (normal runs are polite: 60-80 % and one more thread per growth interval).
//
// The last line printed is "files=N folders=N size=N allocated=N" of the root.
#include "classification/Qiv.FileAge.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.SizeData.h"
#include "model/Qiv.VizoZorerEvorizizuz.MetaDataSupplier.Base.h"
#include "platform/Platform.Resources.h"
#include "scanning/Korvalin.ScanEngine.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Qiv.VizoZorerEvorizizuz.TopSizeList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

// The least root a scan needs: statistics on, every file included, a list of the largest
// files.
class TBenchRoot : public TInterfacedObject,
                   public virtual IKorvalinRoot,
                   public virtual IObservable<Ref<IHierarchicalObject>>,
                   public virtual IScanConfiguration,
                   public virtual IScanFileCounter,
                   public virtual IFileAgeProvider
{
public:
  explicit TBenchRoot(QString pPath)
      : fPath(std::move(pPath))
      , fAges(Make<TFileAges>(true))
  {
  }
  // As a scan root does: free-standing items (the largest files) get their full path and
  // the other derived columns from the root's supplier.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<IMetaDataSupplier>())
      return fSupplier->QueryInterface(pQuery);
    return TInterfacedObject::QueryInterface(pQuery);
  }
  void Start() { fTopSizeList = Make<TTopSizeFileList>(Ref<IHierarchicalRoot>(this), 100, false); }
  void Stop()
  {
    if (fTopSizeList)
      fTopSizeList->Dispose();
    fTopSizeList = nullptr;
  }

  // IHierarchicalRoot, IKorvalinRoot
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return pViewType == Own(vt_PathDelimiter) ? QStringLiteral("/") : QString();
  }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString GetPath() override { return fPath; }
  Ref<IHierarchicalElement> GetRootFolder() override { return nullptr; }
  TRootStates GetState() override { return fState.load(); }
  void SetState(TRootStates pValue) override { fState = pValue; }
  QString GetRootTypeName() override { return QStringLiteral("TBenchRoot"); }
  void Scan() override {}
  QString ToString() override { return fPath; }
  void Dispose() override {}
  void RefreshElement(const Ref<IHierarchicalElement>&, bool) override {}
  bool GetDoUsersStatistics() override { return true; }
  bool GetDoExtensionsStatistics() override { return true; }
  Ref<IHierarchicalEnumerator> CreateEnumerator(THierarchicalEnumeratorFlags, const Ref<IHierarchicalBase>&) override
  {
    return nullptr;
  }
  TQivFileTime GetLatestPlausibleItemDate() override { return TQivFileTime(); }
  // IObservable
  void Subscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>&) override {}
  void Unsubscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>&) override {}
  void Notify(const Ref<IHierarchicalObject>&, TElementOperation) override {}
  // IScanConfiguration
  bool IsIncluded(const Ref<IHierarchicalBase>&, bool) override { return true; }
  bool IsIncludedWithSize(const Ref<IHierarchicalBase>& pItem, const Ref<ISizeData>& pSize, bool) override
  {
    TSizeData::Assign(Ref<IMetaDataFormatter>(pItem), Ref<IBasicSizeData>(pSize), {});
    return true;
  }
  bool IsIncludedWithValues(const Ref<IHierarchicalBase>&, const Ref<IViewTypeSetter>&, bool) override { return true; }
  Ref<ITopSizeList> GetTopSizeList() override { return fTopSizeList; }
  void ReportError(const Ref<IHierarchicalObject>&) override { fErrors++; }
  // IScanFileCounter
  bool GetIncludesEveryFile() override { return true; }
  void AddFilesSeen(int64_t pCount) override { fSeen += pCount; }
  // IFileAgeProvider
  Ref<IFileAges> GetFileAges() override { return fAges; }
  void SetFileAges(const Ref<IFileAges>& pFileAges) override { fAges = pFileAges; }

  int64_t Errors() const { return fErrors.load(); }

private:
  QString fPath;
  Ref<IFileAges> fAges;
  Ref<TTopSizeFileList> fTopSizeList;
  const Ref<IMetaDataSupplier> fSupplier = Make<TBaseMetaDataSupplier>();
  std::atomic<TRootStates> fState{RootStateValid | RootStateScanning | RootStateScanRunning};
  std::atomic<int64_t> fErrors{0};
  std::atomic<int64_t> fSeen{0};
};

} // namespace

int main(int argc, char** argv)
{
  RaiseOpenFileLimit();
  QCoreApplication lApp(argc, argv);
  QStringList lArguments = QCoreApplication::arguments();
  lArguments.removeFirst();
  QString lPath;
  int lThreads = TCustomThreadPool::DefaultMaxRunningThreads();
  TScanEngineTuning lTuning;
  for (qsizetype i = 0; i < lArguments.size(); ++i) {
    const QString& lArgument = lArguments[i];
    if (lArgument == QLatin1String("--uncapped"))
      lTuning.Uncapped = true;
    else if (lArgument == QLatin1String("--threads") && i + 1 < lArguments.size())
      lThreads = lArguments[++i].toInt();
    else
      lPath = lArgument;
  }
  if (lPath.isEmpty() || !QFileInfo(lPath).isDir()) {
    std::fprintf(stderr, "usage: bench_scan DIR [--threads N] [--uncapped]\n");
    return 2;
  }
  lPath = QDir(lPath).absolutePath();

  const Ref<TBenchRoot> lRoot = Make<TBenchRoot>(lPath);
  lRoot->Start();
  const Ref<TFolderData> lFolder = Make<TFolderData>(lRoot.get());
  lFolder->SetValue(Own(vt_Name), lPath);
  lFolder->ChangeFolderStatesInterlocked({fsIsRoot, fsScanning}, {});
  const Ref<IHierarchicalEnumerator> lEnumerator =
      Make<TNTApiEnumerator>(lPath, TCustomNTApiEnumerator::DefaultOptions());

  std::mutex lLock;
  std::condition_variable lChanged;
  bool lFinished = false;
  {
    const Ref<TScanEngine> lEngine = Make<TScanEngine>(
        lThreads, lEnumerator, tpNormal,
        [&](bool) {
          std::lock_guard lGuard(lLock);
          lFinished = true;
          lChanged.notify_all();
        },
        lTuning);
    lEngine->QueueJob(lFolder, lEnumerator, Ref<IScanConfiguration>(lRoot), false);
    std::unique_lock lGuard(lLock);
    lChanged.wait(lGuard, [&] { return lFinished; });
    lGuard.unlock();
    lEngine->Dispose();
  }
  lRoot->SetState(RootStateValid);

  const int64_t lFiles = lFolder->GetPlainValue(Own(vt_Files));
  const int64_t lFolders = lFolder->GetPlainValue(Own(vt_Folders));
  const int64_t lSize = lFolder->GetPlainValue(Own(vt_Size));
  const int64_t lAllocated = lFolder->GetPlainValue(Own(vt_Allocated));
  const Ref<ICustomAssocSizeArray> lExtensions = lFolder->GetExtensionSizeArray();
  const Ref<ICustomAssocSizeArray> lOwners = lFolder->GetUserSizeArray();
  std::printf("extensions=%d owners=%d errors=%lld threads=%d%s\n", lExtensions ? lExtensions->GetCount(true) : 0,
              lOwners ? lOwners->GetCount(true) : 0, static_cast<long long>(lRoot->Errors()), lThreads,
              lTuning.Uncapped ? " uncapped" : "");
  std::printf("files=%lld folders=%lld size=%lld allocated=%lld\n", static_cast<long long>(lFiles),
              static_cast<long long>(lFolders), static_cast<long long>(lSize), static_cast<long long>(lAllocated));
  std::fflush(stdout);
  // The tree is left to the end of the process (freeing a million nodes is not scanning).
  lRoot->Stop();
  std::_Exit(0);
}
