#include "scanfiles/Qiv.Hierarchical.Exporting.XML.h"

#include "classification/Qiv.FileAge.h"
#include "classification/Qiv.PatternMatching.Interfaces.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Version.h"
#include "core/files/Qiv.ZipUtils.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/threading/Qiv.ClaimedWork.h"
#include "core/threading/Qiv.Progress.h"
#include "core/threading/ThreadPool.h"
#include "core/time/Qiv.DateUtils.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.AssocSizeArray.h"
#include "model/Qiv.FullPathMemo.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "model/Qiv.SizeData.h"
#include "platform/Platform.Errors.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "scanfiles/Korvalin.XML.Parser.h"
#include "sizetree/Korvalin.DataModel.Unloader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <typeinfo>

namespace {

constexpr TDateType cNoFileAges = TDateType(4);

QString Bool(bool pValue)
{
  return pValue ? QStringLiteral("-1") : QStringLiteral("0");
}

QString Number(int64_t pValue)
{
  return QString::number(pValue);
}

bool IsOneOf(const TShellColumnId& pColumn, std::initializer_list<TViewType> pTypes)
{
  return std::any_of(pTypes.begin(), pTypes.end(), [&](TViewType lType) { return Own(lType) == pColumn; });
}

bool HasZipExtension(const QString& pPath)
{
  return pPath.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
}

// The archive's entry for pArchive: its file name without ".zip", with ".xml" added where
// it has none ("scan.xml.zip" holds "scan.xml", "scan.zip" holds "scan.xml"). Returns the
// name's part before ".xml" and the extension as the target spells it.
std::pair<QString, QString> ZipEntryNameParts(const QString& pArchive)
{
  QString lName = pArchive.mid(pArchive.lastIndexOf(QLatin1Char('/')) + 1);
  lName.chop(4);
  if (lName.size() > 4 && lName.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
    return {lName.chopped(4), lName.right(3)};
  return {lName, QStringLiteral("xml")};
}

void TryDelete(const QString& pPath)
{
  if (pPath.isEmpty())
    return;
  try {
    if (TFile::Exists(pPath))
      TFile::TryDelete(pPath, false);
  } catch (const Exception&) {
  }
}

// Renames pFrom over pTo (one step on one file system).
void ReplaceFile(const QString& pFrom, const QString& pTo)
{
  TFileMoveOptions lOptions;
  lOptions.MoveFlags = MOVEFILE_REPLACE_EXISTING;
  lOptions.CreateTargetFolder = false;
  lOptions.TakeOwnershipOnAccessDenied = false;
  TFile::Move(pFrom, pTo, lOptions);
}

} // namespace

// ---- construction ------------------------------------------------------------------------------

TCustomXMLExport::TCustomXMLExport(const QString& pFilePath)
    : TFileExport(pFilePath)
{
}

TCustomXMLExport::TCustomXMLExport(const QVariantList& pArguments)
    : TCustomXMLExport(pArguments.value(0).toString())
{
}

TCustomXMLExport::~TCustomXMLExport()
{
  StopJobs();
  fStream.reset();
  if (!fDone)
    Discard();
}

// ---- helpers -----------------------------------------------------------------------------------

QString TCustomXMLExport::HTMLEncode(const QString& pText)
{
  QString lResult;
  lResult.reserve(pText.size());
  for (const QChar lChar : pText) {
    switch (lChar.unicode()) {
    case u'&': lResult += QStringLiteral("&amp;"); break;
    case u'"': lResult += QStringLiteral("&quot;"); break;
    case u'<': lResult += QStringLiteral("&lt;"); break;
    case u'>': lResult += QStringLiteral("&gt;"); break;
    default: lResult += lChar;
    }
  }
  return lResult;
}

bool TCustomXMLExport::IsFullExport(const TRecursionLevel& pLevel)
{
  return pLevel.MetaData == Own(vt_DirLevel) && pLevel.Value > 100.0 &&
         pLevel.HierarchicalObjectTypes.Contains(htFolder) &&
         pLevel.HierarchicalObjectTypes.Contains(htFileCollection) && !pLevel.IncludeExpandedOnly;
}

TXMLFileStream& TCustomXMLExport::Stream()
{
  if (!fStream)
    throw EInvalidOperation(QStringLiteral("The XML scan file is not open for writing."));
  return *fStream;
}

// ---- the nodes' text, made ahead of the writer ------------------------------------------------
//
// Every node the walk hands over becomes a TPendingNode in the file's order: the walk's
// calls decide on the writer's thread what a node adds (its start, its statistics, its
// end) exactly as one thread would; what it adds is recorded as calls of the writer
// (TNodeText) by a job of the exporter's pool, cPrepareBatch nodes a job, or by the writer
// itself when it needs a node whose job has not begun. The writer then makes those calls
// on the stream in order, so the file is the same as on one thread. At most cPendingWindow
// nodes and about cPendingBytes of made text wait ahead of the writer. A job's failure is
// kept with its node and raised where the writer writes that node; a failure of the walk
// itself gives way to a failure of a node before it, which one thread would have met first.

namespace {

constexpr size_t cPrepareBatch = 16;
constexpr size_t cPendingWindow = 2048;
constexpr int64_t cPendingBytes = 32 * 1024 * 1024;
// How long the writer waits for a node a job is making before it makes the node itself.
constexpr std::chrono::microseconds cStealAfter{200};

} // namespace

class TCustomXMLExport::TNodeText
{
public:
  // The attributes of the next element (kept with the text; valid until the next call).
  TXMLAttributes& NewAttributes()
  {
    if (fAttributeCount == fAttributes.size())
      fAttributes.emplace_back();
    TXMLAttributes& lAttributes = fAttributes[fAttributeCount++];
    lAttributes.Clear();
    return lAttributes;
  }
  // The last of NewAttributes is not used.
  void DropAttributes() { --fAttributeCount; }
  // pAttributes: nil, or the last of NewAttributes.
  void Start(const QString& pTag, const TXMLAttributes* pAttributes) { Add(TKind::Start, pTag, {}, pAttributes); }
  void End(const QString& pTag) { Add(TKind::End, pTag, {}, nullptr); }
  void Element(const QString& pTag, const TXMLAttributes* pAttributes) { Add(TKind::Empty, pTag, {}, pAttributes); }
  void Element(const QString& pTag, const QString& pContent, const TXMLAttributes* pAttributes = nullptr)
  {
    Add(TKind::Content, pTag, pContent, pAttributes);
  }
  void FileTime(const QString& pTag, TQivFileTime pValue)
  {
    TXMLAttributes& lAttributes = NewAttributes();
    TXMLFileStream::AddFileTimeAttributes(lAttributes, pValue);
    Element(pTag, &lAttributes);
  }
  // The distribution writes itself when the text is written.
  void FileAges(const QString& pTag, Ref<IFileAgeDistribution> pFileAges)
  {
    fFileAges = std::move(pFileAges);
    Add(TKind::FileAges, pTag, {}, nullptr);
  }
  // Empties the text; the attributes keep their storage for the next node.
  void Clear()
  {
    fOps.clear();
    fAttributeCount = 0;
    fFileAges = nullptr;
  }
  // About the bytes the text holds.
  int64_t Bytes() const
  {
    int64_t lBytes = 0;
    for (const TOp& lOp : fOps)
      lBytes += 2 * (lOp.Tag.size() + lOp.Content.size()) + 8;
    for (size_t i = 0; i < fAttributeCount; ++i)
      lBytes += int64_t(fAttributes[i].Bytes().size());
    return lBytes;
  }
  void WriteTo(TXMLFileStream& pStream) const
  {
    size_t lNext = 0;
    for (const TOp& lOp : fOps) {
      const TXMLAttributes* lAttributes = lOp.HasAttributes ? &fAttributes[lNext++] : nullptr;
      switch (lOp.Kind) {
      case TKind::Start: pStream.StartElement(lOp.Tag, lAttributes); break;
      case TKind::End: pStream.EndElement(lOp.Tag); break;
      case TKind::Empty: pStream.AddElement(lOp.Tag, lAttributes); break;
      case TKind::Content: pStream.AddElement(lOp.Tag, lOp.Content, lAttributes); break;
      case TKind::FileAges: fFileAges->WriteToXML(pStream, lOp.Tag); break;
      }
    }
  }

private:
  enum class TKind : uint8_t { Start, End, Empty, Content, FileAges };
  struct TOp
  {
    TKind Kind;
    bool HasAttributes;
    QString Tag;
    QString Content;
  };
  void Add(TKind pKind, const QString& pTag, const QString& pContent, const TXMLAttributes* pAttributes)
  {
    fOps.push_back({pKind, pAttributes != nullptr, pTag, pContent});
  }

  std::vector<TOp> fOps;
  // In the order of the elements that have attributes (the first fAttributeCount).
  std::vector<TXMLAttributes> fAttributes;
  size_t fAttributeCount = 0;
  Ref<IFileAgeDistribution> fFileAges;
};

struct TCustomXMLExport::TListContext
{
  Ref<IViewTypeColumns> Source;
  Ref<IExportViewModel> ViewModel;
  QList<Ref<IColumn>> Columns;
  // The optional size columns among them, in their order.
  TMetaDataArray Optional;
};

struct TCustomXMLExport::TPendingNode : TClaimedWork
{
  // What the node adds: the "Folder" start with its columns and totals, the statistics of
  // a leaf, the end of its elements.
  Ref<IHierarchicalElement> Node;
  std::shared_ptr<const TListContext> List;
  bool Start = false;
  bool Statistics = false;
  bool Close = false;
  bool IsRootFolder = false;
  bool IsAggregateRoot = false;
  TNodeText Text;
  int64_t Bytes = 0;
  std::exception_ptr Error;

  bool HasWork() const { return Start || Statistics; }
  // A written node taken again by the writer: unclaimed once its fields are set (a job
  // that still holds it from an earlier batch may then make it, as the new batch's would).
  void Reset()
  {
    Node = nullptr;
    Start = Statistics = Close = IsRootFolder = IsAggregateRoot = false;
    Bytes = 0;
    Error = nullptr;
  }
  void Publish()
  {
    fOwner.store(0, std::memory_order_relaxed);
    Rearm();
  }
  // Whose text is written: the job's when it counts its text first, the writer's when it
  // steals the node first.
  bool Count() { return TakeOwner(1); }
  bool Steal() { return TakeOwner(2); }
  // Whoever claims the node first makes its text (Claim): a job, or the writer. Made now
  // by the caller, or waited for.
  void Take(TCustomXMLExport& pExport)
  {
    if (Claim()) {
      pExport.PrepareNode(*this);
      SetDone();
    } else
      Wait();
  }

private:
  bool TakeOwner(int pOwner)
  {
    int lNone = 0;
    return fOwner.compare_exchange_strong(lNone, pOwner, std::memory_order_acq_rel);
  }

  std::atomic<int> fOwner{0};
};

// The jobs of one export still to end, the bytes made and not yet written, and whether the
// work is still wanted.
struct TCustomXMLExport::TPrepareJobs : TClaimedWorkJobs
{
  std::atomic<int64_t> Bytes{0};
};

class TCustomXMLExport::TPrepareNodesWorkItem : public TBasicWorkItem
{
public:
  TPrepareNodesWorkItem(TCustomXMLExport& pExport, std::vector<TPendingRef> pNodes, std::shared_ptr<TPrepareJobs> pJobs)
      : fExport(pExport)
      , fNodes(std::move(pNodes))
      , fJobs(std::move(pJobs))
  {
    SetFireOnWorkDoneSynchronized(false);
  }
  ~TPrepareNodesWorkItem() override
  {
    // Never run (the pool ended first): the nodes stay unclaimed for the writer.
    if (!fRan)
      fJobs->End();
  }
  void DoWork() override
  {
    fRan = true;
    {
      // Neighbouring nodes share their parents' full paths.
      const TFullPathMemoScope lPaths;
      const TLocaleScope lLocale;
      for (const TPendingRef& lNode : fNodes)
        if (lNode->Claim()) {
          if (!fJobs->Canceled.load(std::memory_order_acquire))
            fExport.PrepareNode(*lNode);
          lNode->SetDone();
        }
    }
    fJobs->End(); // the last touch of the exporter
  }

private:
  TCustomXMLExport& fExport;
  const std::vector<TPendingRef> fNodes;
  const std::shared_ptr<TPrepareJobs> fJobs;
  bool fRan = false;
};

const std::shared_ptr<const TCustomXMLExport::TListContext>&
TCustomXMLExport::ListContext(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  if (fList && fList->Source == pColumns && fList->ViewModel == pViewModel)
    return fList;
  // A new list: what was asked for the former one is written first.
  WritePending(true);
  auto lList = std::make_shared<TListContext>();
  lList->Source = pColumns;
  lList->ViewModel = pViewModel;
  lList->Columns = VisibleColumns(pColumns);
  for (const Ref<IColumn>& lColumn : std::as_const(lList->Columns)) {
    const TShellColumnId lId = lColumn->GetMetaData();
    if (IsOneOf(lId, {vt_CDSize, vt_Wasted}))
      lList->Optional.append(lId);
  }
  fList = std::move(lList);
  // The pool makes the nodes where nothing else changes the tree or reads it meanwhile on
  // the writer's behalf: the scan tree's own view model (it reads only the rows and the
  // settings snapshot), no presenter asked which rows it shows, and no unloading after a
  // folder was written.
  const int lThreads = std::clamp(std::min(Options().MaximumThreads, TCustomThreadPool::ProcessorCount()), 1, 64);
  fParallel = lThreads > 1 && !GetExportSettings().RecursionLevel.QueryablePresenter &&
              (!pViewModel || DynamicTypeOf(*pViewModel) == typeid(TDefaultHierarchicalViewModelProvider)) &&
              !CanUnload();
  if (fParallel && !fPool) {
    // The tree is built: no CPU cap, only the threads the settings allow.
    TWorkerPoolConfig lConfig;
    lConfig.MaxRunningThreads = lThreads;
    lConfig.MinRunningThreads = lThreads;
    lConfig.MaxCpuUsage = 100;
    fPool = TWorkerPool::CreateInstance(lConfig);
  }
  if (!fJobs)
    fJobs = std::make_shared<TPrepareJobs>();
  return fList;
}

void TCustomXMLExport::Enqueue(TPendingRef pNode)
{
  pNode->Publish();
  if (!pNode->HasWork() || !fParallel || fInlineNodes) {
    if (pNode->Claim()) {
      if (pNode->HasWork())
        PrepareNode(*pNode);
      pNode->SetDone();
    }
    if (fPending.empty()) {
      if (fJobs)
        fJobs->Bytes.fetch_sub(pNode->Bytes, std::memory_order_relaxed);
      WriteNode(*pNode, pNode->Text, pNode->Error);
      pNode->Node = nullptr;
      if (fSpare.size() < 2 * cPendingWindow)
        fSpare.push_back(std::move(pNode));
      return;
    }
    fPending.push_back(std::move(pNode));
  } else {
    fPending.push_back(pNode);
    fBatch.push_back(std::move(pNode));
    if (fBatch.size() >= cPrepareBatch)
      QueueBatch();
  }
  WritePending(false);
}

void TCustomXMLExport::QueueBatch()
{
  if (fBatch.empty())
    return;
  std::vector<TPendingRef> lNodes = std::exchange(fBatch, {});
  fBatch.reserve(cPrepareBatch);
  fJobs->Begin();
  try {
    fPool->AddWorkItem(Make<TPrepareNodesWorkItem>(*this, std::move(lNodes), fJobs), TPriority::Normal);
  } catch (const Exception&) {
    // No pool to run it: the writer makes the nodes as it reaches them.
  }
}

void TCustomXMLExport::WritePending(bool pAll)
{
  while (!fPending.empty()) {
    TPendingNode& lFront = *fPending.front();
    if (!lFront.IsDone()) {
      if (!pAll && fPending.size() < cPendingWindow && fJobs->Bytes.load(std::memory_order_relaxed) < cPendingBytes)
        return;
      // The front's batch goes to the pool first, so that the writer does not make all of it.
      if (!fBatch.empty() && fBatch.front().get() == &lFront)
        QueueBatch();
      if (lFront.Claim()) {
        PrepareNode(lFront);
        lFront.SetDone();
      } else if (!lFront.WaitFor(cStealAfter) && lFront.Steal()) {
        // Its job is slow (its thread may wait for the processor on a busy machine): the
        // writer makes the node itself rather than wait. The job's text is not used, and
        // the node does not serve again while the job may still make it.
        const TPendingRef lNode = std::move(fPending.front());
        fPending.pop_front();
        std::exception_ptr lError;
        if (!fScratch)
          fScratch = std::make_shared<TNodeText>();
        MakeText(*lNode, *fScratch, lError);
        WriteNode(*lNode, *fScratch, lError);
        continue;
      } else
        lFront.Wait();
    }
    TPendingRef lNode = std::move(fPending.front());
    fPending.pop_front();
    if (fJobs)
      fJobs->Bytes.fetch_sub(lNode->Bytes, std::memory_order_relaxed);
    WriteNode(*lNode, lNode->Text, lNode->Error);
    // The node serves again, so that the writer's memory is not let go on other threads.
    lNode->Node = nullptr;
    if (fSpare.size() < 2 * cPendingWindow)
      fSpare.push_back(std::move(lNode));
  }
}

void TCustomXMLExport::WriteNode(const TPendingNode& pNode, const TNodeText& pText, const std::exception_ptr& pError)
{
  try {
    if (pError)
      std::rethrow_exception(pError);
    // A node without work keeps what it held before it served again.
    if (pNode.HasWork())
      pText.WriteTo(Stream());
    if (pNode.Close)
      CloseNode(pNode.IsRootFolder, pNode.IsAggregateRoot);
  } catch (...) {
    // In the file's order: the first failure.
    fFailed = true;
    throw;
  }
}

void TCustomXMLExport::StopJobs()
{
  if (fJobs)
    fJobs->Canceled = true;
  for (const TPendingRef& lNode : fPending)
    if (!lNode->Claim())
      lNode->Wait();
  fPending.clear();
  fBatch.clear();
  if (fJobs)
    fJobs->WaitIdle();
  fSpare.clear();
}

TCustomXMLExport::TPendingRef TCustomXMLExport::NewNode()
{
  if (fSpare.empty())
    return std::make_shared<TPendingNode>();
  TPendingRef lNode = std::move(fSpare.back());
  fSpare.pop_back();
  lNode->Reset();
  return lNode;
}

void TCustomXMLExport::MakeText(const TPendingNode& pNode, TNodeText& pText, std::exception_ptr& pError)
{
  // What a former node left is let go here, on the thread that made most of it.
  pText.Clear();
  try {
    if (pNode.Start)
      WriteNodeStart(pNode.Node, *pNode.List, pText);
    if (pNode.Statistics)
      WriteStatistics(pNode.Node, pNode.List->Optional, pText);
  } catch (...) {
    pError = std::current_exception();
  }
}

void TCustomXMLExport::PrepareNode(TPendingNode& pNode)
{
  MakeText(pNode, pNode.Text, pNode.Error);
  pNode.Bytes = pNode.Text.Bytes();
  // Not counted when the writer made the node itself meanwhile.
  if (pNode.Count() && fJobs)
    fJobs->Bytes.fetch_add(pNode.Bytes, std::memory_order_relaxed);
}

// ---- the run -----------------------------------------------------------------------------------

void TCustomXMLExport::Initialize()
{
  TFileExport::Initialize();
  fCompressedXMLFileFullPath = fFilePath;
  fUseZipCompression = HasZipExtension(fFilePath);
  // The XML of an archive is a temporary file of its own, in a folder of its own under the
  // name the entry gets; a plain file is written beside its target.
  if (fUseZipCompression) {
    const auto [lEntryName, lEntryExtension] = ZipEntryNameParts(fFilePath);
    fTemporaryPath = TTemporaryFiles::Get(lEntryExtension, lEntryName, true);
  } else {
    // Held (locked) until renamed or removed: the next scan file written here removes what
    // a killed run left.
    fTemporaryHold.Reset(TTemporaryFiles::CreateBeside(fFilePath, fTemporaryPath));
  }
  fFilePath = fTemporaryPath;
  fStream = std::make_unique<TXMLFileStream>(fTemporaryPath, false, QStringLiteral("UTF-8"));
  fStream->SetVersion(QStringLiteral("1.0"));
  fStream->SetStandAlone(false);
  fStream->SetIndent(true);
  fStream->SetEmptyShortForm(true);
  try {
    fStream->StartDocument();
  } catch (...) {
    fStream.reset();
    Discard();
    throw;
  }
}

namespace {

// Whether the tree below pFolder (pFolder one level) is more than pLevels levels deep; walked
// without recursion, a level at a time.
bool DeeperThan(const Ref<IInterface>& pFolder, int pLevels)
{
  const Ref<IFolderData> lTop = Supports<IFolderData>(pFolder);
  if (!lTop)
    return false;
  std::vector<std::pair<Ref<IFolderData>, int>> lToVisit{{lTop, 1}};
  while (!lToVisit.empty()) {
    auto [lFolder, lLevel] = std::move(lToVisit.back());
    lToVisit.pop_back();
    if (lLevel > pLevels)
      return true;
    const Ref<IFolderDataList> lChildren = lFolder->GetSubFolders();
    if (!lChildren)
      continue;
    const Ref<IEnumerator<Ref<IFolderData>>> lEnumerator = lChildren->GetEnumerator();
    while (lEnumerator->MoveNext())
      lToVisit.emplace_back(lEnumerator->GetCurrent(), lLevel + 1);
  }
  return false;
}

} // namespace

void TCustomXMLExport::PerformExport(const TExportSettings& pExportSettings)
{
  // The reader takes a bounded nesting: a deeper tree is refused before anything is written.
  if (DeeperThan(pExportSettings.RootFolder, TKVXMLReader::cMaxScanFileFolders))
    throw EInvalidOperation(ResStr("Cannot write \"%1\": the tree is nested deeper than %2 levels, the most a scan "
                                   "file holds.")
                                .arg(fFilePath)
                                .arg(TKVXMLReader::cMaxScanFileFolders));
  try {
    TFileExport::PerformExport(pExportSettings);
    WritePending(true);
    StopJobs();
    if (IsCanceled())
      Discard();
    else
      Commit();
  } catch (...) {
    std::exception_ptr lError = std::current_exception();
    // The walk failed: a node before that point whose text failed too failed first on one
    // thread.
    const bool lNodeFailed = std::exchange(fFailed, true);
    for (const TPendingRef& lNode : fPending) {
      if (lNodeFailed)
        break;
      lNode->Take(*this);
      if (lNode->Error) {
        lError = lNode->Error;
        break;
      }
    }
    StopJobs();
    fStream.reset();
    Discard();
    try {
      std::rethrow_exception(lError);
    } catch (const EWriteError& E) {
      // The temporary file is nobody's concern: the error names the scan file.
      if (E.ErrorCode == 0)
        throw;
      throw EOSError(
          QStringLiteral("Cannot write \"%1\": %2").arg(fCompressedXMLFileFullPath, SystemErrorText(E.ErrorCode)),
          E.ErrorCode);
    }
  }
}

void TCustomXMLExport::Commit()
{
  if (fDone)
    return;
  Stream().EndDocument();
  fStream.reset();
  if (!fUseZipCompression) {
    ReplaceFile(fTemporaryPath, fCompressedXMLFileFullPath);
  } else {
    QString lArchive;
    fTemporaryHold.Reset(TTemporaryFiles::CreateBeside(fCompressedXMLFileFullPath, lArchive));
    try {
      // The archive routine stores ZIP64 where it is needed, so no size limit applies.
      if (!ZipFiles(QStringList{fTemporaryPath}, lArchive, false, false))
        throw EOSError(
            QStringLiteral("The XML scan file could not be stored in \"%1\".").arg(fCompressedXMLFileFullPath),
            WindowsErrorFromErrno(EIO));
      ReplaceFile(lArchive, fCompressedXMLFileFullPath);
    } catch (...) {
      TryDelete(lArchive);
      throw;
    }
    TryDelete(fTemporaryPath);
  }
  fTemporaryHold.Close();
  fDone = true;
  fFilePath = fCompressedXMLFileFullPath;
}

void TCustomXMLExport::Discard()
{
  fStream.reset();
  TryDelete(fTemporaryPath);
  fTemporaryPath.clear();
  fTemporaryHold.Close();
  fDone = true;
  if (!fCompressedXMLFileFullPath.isEmpty())
    fFilePath = fCompressedXMLFileFullPath;
}

void TCustomXMLExport::Dispose()
{
  TFileExport::Dispose();
  StopJobs();
  if (!fDone && !fTemporaryPath.isEmpty())
    Discard();
  fOpenNodes.clear();
}

void TCustomXMLExport::OrderChildren(QList<Ref<IMetaDataFormatter>>& pRows)
{
  QList<std::pair<QString, Ref<IMetaDataFormatter>>> lNamed;
  lNamed.reserve(pRows.size());
  for (const Ref<IMetaDataFormatter>& lRow : std::as_const(pRows)) {
    const Ref<IHierarchicalBase> lBase = Supports<IHierarchicalBase>(lRow);
    lNamed.append({lBase ? lBase->GetObjectName() : QString(), lRow});
  }
  std::stable_sort(lNamed.begin(), lNamed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (qsizetype i = 0; i < lNamed.size(); ++i)
    pRows[i] = std::move(lNamed[i].second);
}

// ---- nodes -------------------------------------------------------------------------------------

void TCustomXMLExport::ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags,
                                   const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  const Ref<IHierarchicalElement> lNode = Supports<IHierarchicalElement>(pItem);
  if (!lNode)
    return;
  if (!fOpenNodes.isEmpty())
    fOpenNodes.last().HasChildren = true;
  const std::shared_ptr<const TListContext>& lList = ListContext(pColumns, pViewModel);
  TOpenNode lOpen;
  lOpen.Node = lNode;
  lOpen.IsRootFolder = lNode->GetFolderState().Contains(fsIsRoot);
  if (lOpen.IsRootFolder) {
    const Ref<IHierarchicalRoot> lRoot = lNode->GetRoot();
    lOpen.IsAggregateRoot = lRoot && (lRoot->GetState() & rsVirtual) != 0;
    // The header is written here, after every node before it. The compare data a root
    // gives is read on the writer's thread only.
    WritePending(true);
    fInlineNodes = lRoot && (lRoot->GetState() & rsCompared) != 0 && Options().ShowSizeChangesIfCompared;
    WriteRootHeader(lRoot);
  }
  TPendingRef lPending = NewNode();
  lPending->Node = lNode;
  lPending->List = lList;
  lPending->Start = !lOpen.IsAggregateRoot;
  // A node without children has no level that ends it: it is closed here, a member root
  // of grouped scans (an empty folder) with its "Root" element. The folder the export
  // starts at is closed by the end of its level, which the walk always calls.
  if (pFlags.NoChildren) {
    lPending->Statistics = !lOpen.IsAggregateRoot && !IsCanceled();
    lPending->Close = true;
    lPending->IsRootFolder = lOpen.IsRootFolder;
    lPending->IsAggregateRoot = lOpen.IsAggregateRoot;
    Enqueue(std::move(lPending));
    return;
  }
  fOpenNodes.append(lOpen);
  if (lPending->Start)
    Enqueue(std::move(lPending));
}

void TCustomXMLExport::EndLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags&)
{
  if (fOpenNodes.isEmpty())
    return;
  const TOpenNode lOpen = fOpenNodes.takeLast();
  if (fFailed || !fStream)
    return;
  TPendingRef lPending = NewNode();
  lPending->Node = lOpen.Node;
  lPending->List = fList;
  // A node none of whose children was written is a leaf of the file.
  lPending->Statistics = !lOpen.HasChildren && !lOpen.IsAggregateRoot && !IsCanceled() && fList != nullptr;
  lPending->Close = true;
  lPending->IsRootFolder = lOpen.IsRootFolder;
  lPending->IsAggregateRoot = lOpen.IsAggregateRoot;
  Enqueue(std::move(lPending));
}

void TCustomXMLExport::EndList(const Ref<IViewTypeColumns>&)
{
  WritePending(true);
  // A job whose node the writer made itself may still read the list (its size format).
  if (fJobs)
    fJobs->WaitIdle();
}

void TCustomXMLExport::CloseNode(bool pIsRootFolder, bool pIsAggregateRoot)
{
  TXMLFileStream& lStream = Stream();
  if (!pIsAggregateRoot)
    lStream.EndElement(QStringLiteral("Folder"));
  if (pIsRootFolder) {
    lStream.EndElement(QStringLiteral("Root"));
    if (!IsCanceled() && Progress())
      Progress()->StepIt(3, QString(), QString());
  }
}

void TCustomXMLExport::WriteNodeStart(const Ref<IHierarchicalElement>& pNode, const TListContext& pList,
                                      TNodeText& pText)
{
  TXMLAttributes& lAttributes = pText.NewAttributes();
  lAttributes.AddAttribute(QStringLiteral("fullpath"), pNode->GetFullPath());
  lAttributes.AddAttribute(QStringLiteral("IsFilesNode"), Bool(pNode->GetHierarchicalObjectType() == htFileCollection));
  pText.Start(QStringLiteral("Folder"), &lAttributes);
  WriteColumns(pNode, pList, pText);
  // Whether a view shows the node is no part of the scan.
  pText.Element(QStringLiteral("FolderState"),
                Number((pNode->GetFolderState() - TFolderStates{fsShownInView, fsInShownFolder}).Bits()));
  const TNodeSizeData lSize = GetNodeSizeData(pNode, false);
  TXMLAttributes& lSizeAttributes = pText.NewAttributes();
  WriteSizeAttributes(lSizeAttributes, lSize.SizeData, pList.Optional);
  pText.Element(QStringLiteral("SizeData"), &lSizeAttributes);
}

void TCustomXMLExport::WriteRootHeader(const Ref<IHierarchicalRoot>& pRoot)
{
  TXMLFileStream& lStream = Stream();
  fAttributes.Clear();
  fAttributes.AddAttribute(QStringLiteral("Type"),
                           pRoot ? pRoot->GetRootTypeName() : QStringLiteral("TFileSystemRoot"));
  lStream.StartElement(QStringLiteral("Root"), &fAttributes);
  lStream.AddElement(QStringLiteral("Application"), TPath::ApplicationTitle());
  lStream.AddElement(QStringLiteral("Version"), TVersion::GetFileInfo(fiVersionAll, QString()));
  const TRootStates lState = pRoot ? pRoot->GetState() : 0;
  if ((lState & rsVirtual) == 0) {
    const int64_t lScanTime = pRoot ? pRoot->GetPlainValue(RootScanTimeColumn) : 0;
    QString lDate;
    if (lScanTime > 0 && lScanTime != NoPlainValue)
      lDate = TDateUtils::DateTimeToString(TQivFileTime(uint64_t(lScanTime)).ToLocalDateTime(), dfDateTimeISOTZD, true);
    lStream.AddElement(QStringLiteral("DateISO"), lDate);
  }
  lStream.AddElement(QStringLiteral("Path"), HTMLEncode(pRoot ? pRoot->GetPath() : QString()));
  if (const Ref<IPatterns> lPatterns = Supports<IPatterns>(pRoot))
    if (const Ref<IXMLSerializable> lSerializable = Supports<IXMLSerializable>(lPatterns))
      lSerializable->WriteToXML(lStream, QStringLiteral("TPatternList"));
  auto lPlain = [&pRoot](const TShellColumnId& pColumn) -> int64_t {
    return pRoot ? pRoot->GetPlainValue(pColumn) : 0;
  };
  lStream.AddElement(QStringLiteral("ExcludedObjects"), Number(lPlain(RootExcludedObjectsColumn)));
  lStream.AddElement(QStringLiteral("Filesystem"), pRoot ? pRoot->GetFormattedString(RootFileSystemColumn) : QString());
  lStream.AddElement(QStringLiteral("BytesPerCluster"), Number(lPlain(RootClusterSizeColumn)));
  lStream.AddElement(QStringLiteral("FoldersCount"), Number(lPlain(Own(vt_Folders))));
  lStream.AddElement(QStringLiteral("IsCompared"),
                     Bool((lState & rsCompared) != 0 && Options().ShowSizeChangesIfCompared));
  lStream.AddElement(QStringLiteral("Title"), HTMLEncode(pRoot ? pRoot->GetFormattedString(Own(vt_Title)) : QString()));
  lStream.AddElement(QStringLiteral("TotalBytesOnDrive"), Number(lPlain(TShellColumns::Volume_TotalSpace())));
  lStream.AddElement(QStringLiteral("FreeBytesOnDrive"), Number(lPlain(TShellColumns::Volume_FreeSpace())));
  const int64_t lAgesType = lPlain(RootFileAgesDateTypeColumn);
  fAttributes.Clear();
  fAttributes.AddAttribute(QStringLiteral("FileAgesDateType"), int64_t(uint8_t(lAgesType)));
  lStream.AddElement(QStringLiteral("DoCreateFileAges"), Bool(uint8_t(lAgesType) != cNoFileAges), &fAttributes);
  if (const Ref<ITopSizeList> lTopFiles = Supports<ITopSizeList>(pRoot))
    WriteTopSizeListToXML(Supports<IEnumerable<Ref<IHierarchicalObject>>>(lTopFiles), lStream);
  lStream.AddElement(QStringLiteral("IsFullExport"), Bool(IsFullExport(GetExportSettings().RecursionLevel)));
}

void TCustomXMLExport::WriteTopSizeListToXML(const Ref<IEnumerable<Ref<IHierarchicalObject>>>& pTopFiles,
                                             TXMLFileStream& pXMLStream)
{
  const QString lTag = QStringLiteral("TTopSizeFileList");
  pXMLStream.StartElement(lTag);
  try {
    if (pTopFiles) {
      TXMLAttributes lAttributes;
      const Ref<IEnumerator<Ref<IHierarchicalObject>>> lFiles = pTopFiles->GetEnumerator();
      while (lFiles->MoveNext()) {
        const Ref<IHierarchicalObject> lFile = lFiles->GetCurrent();
        if (!lFile)
          continue;
        const TQivFileTime lChange(uint64_t(lFile->GetPlainValue(Own(vt_LastChange))));
        const TQivFileTime lAccess(uint64_t(lFile->GetPlainValue(Own(vt_LastAccess))));
        lAttributes.Clear();
        lAttributes.AddAttribute(QStringLiteral("name"), lFile->GetFormattedString(Own(vt_Name)));
        lAttributes.AddAttribute(QStringLiteral("Path"), lFile->GetFormattedString(Own(vt_PathWithoutName)));
        lAttributes.AddAttribute(QStringLiteral("Size"), int64_t(lFile->GetPlainValue(Own(vt_Size))));
        lAttributes.AddAttribute(QStringLiteral("Allocated"), int64_t(lFile->GetPlainValue(Own(vt_Allocated))));
        lAttributes.AddAttribute(QStringLiteral("FileAttributes"), int64_t(int32_t(lFile->GetAttributes())));
        lAttributes.AddAttribute(QStringLiteral("LastChangeLow"), uint32_t(lChange.dwLowDateTime()));
        lAttributes.AddAttribute(QStringLiteral("LastChangeHigh"), uint32_t(lChange.dwHighDateTime()));
        lAttributes.AddAttribute(QStringLiteral("LastAccessLow"), uint32_t(lAccess.dwLowDateTime()));
        lAttributes.AddAttribute(QStringLiteral("LastAccessHigh"), uint32_t(lAccess.dwHighDateTime()));
        lAttributes.AddAttribute(QStringLiteral("CreationDate"), int64_t(lFile->GetPlainValue(Own(vt_CreationDate))));
        pXMLStream.AddElement(QStringLiteral("TopFile"), &lAttributes);
      }
    }
  } catch (...) {
    pXMLStream.EndElement(lTag);
    throw;
  }
  pXMLStream.EndElement(lTag);
}

void TCustomXMLExport::WriteColumns(const Ref<IHierarchicalElement>& pNode, const TListContext& pList,
                                    TNodeText& pText) const
{
  for (const Ref<IColumn>& lColumn : pList.Columns) {
    const TShellColumnId lId = lColumn->GetMetaData();
    if (!TMetaDataHelper::IsViewType(lId))
      continue;
    if (IsOneOf(lId, {vt_DisplayPath, vt_Size, vt_Allocated, vt_Wasted, vt_CDSize, vt_Files, vt_Folders, vt_FileType,
                      vt_Extension, vt_Version, vt_Hardlinks, vt_ADS, vt_MD5, vt_OfficeAuthor, vt_OfficeLastSaveDate,
                      vt_SHA256}))
      continue;
    switch (TMetaDataHelper::AsViewType(lId)) {
    case vt_Attributes:
      pText.Element(QStringLiteral("Attributes"), QString::number(uint32_t(pNode->GetAttributes())));
      break;
    case vt_Error: {
      const QString lError = pNode->GetFormattedString(lId);
      if (!lError.isEmpty())
        pText.Element(QStringLiteral("ErrorMessage"), lError);
      break;
    }
    case vt_LastAccess:
      pText.FileTime(QStringLiteral("LastAccessDate"), TQivFileTime(uint64_t(pNode->GetPlainValue(lId))));
      break;
    case vt_LastChange:
      pText.FileTime(QStringLiteral("LastChangeDate"), TQivFileTime(uint64_t(pNode->GetPlainValue(lId))));
      break;
    case vt_CreationDate:
      pText.FileTime(QStringLiteral("CreationDate"), TQivFileTime(uint64_t(pNode->GetPlainValue(lId))));
      break;
    default:
      pText.Element(TColumn::MetaDataToXMLTagName(lId),
                    GetFormattedValue(Ref<IMetaDataFormatter>(pNode), lId, pList.ViewModel));
      break;
    }
  }
}

void TCustomXMLExport::WriteSizeAttributes(TXMLAttributes& pAttributes, const Ref<IBasicSizeData>& pSize,
                                           const TMetaDataArray& pOptional)
{
  if (!pSize)
    return;
  pAttributes.AddAttribute(QStringLiteral("Size"), int64_t(pSize->GetSize()));
  pAttributes.AddAttribute(QStringLiteral("Allocated"), int64_t(pSize->GetAllocated()));
  pAttributes.AddAttribute(QStringLiteral("Files"), int64_t(pSize->GetFiles()));
  const Ref<ISizeData> lSizeData = Supports<ISizeData>(pSize);
  if (!lSizeData)
    return;
  if (pOptional.contains(Own(vt_Wasted)))
    pAttributes.AddAttribute(QStringLiteral("Wasted"), int64_t(lSizeData->GetPlainValue(Own(vt_Wasted))));
  if (pOptional.contains(Own(vt_CDSize)))
    pAttributes.AddAttribute(QStringLiteral("CDRom"), int64_t(lSizeData->GetPlainValue(Own(vt_CDSize))));
  pAttributes.AddAttribute(QStringLiteral("Folders"), int64_t(lSizeData->GetFolders()));
  pAttributes.AddAttribute(QStringLiteral("Compression"), int64_t(lSizeData->GetCompression().Bits()));
}

TCustomXMLExport::TNodeSizeData TCustomXMLExport::GetNodeSizeData(const Ref<IHierarchicalElement>& pNode,
                                                                  bool pWithStatistics)
{
  TNodeSizeData lResult;
  const Ref<IFolderData> lFolder = Supports<IFolderData>(pNode);
  const Ref<IHierarchicalRoot> lRoot = pNode->GetRoot();
  Ref<IFolderData> lCompared;
  if (lRoot && (lRoot->GetState() & rsCompared) != 0 && Options().ShowSizeChangesIfCompared)
    if (const Ref<ICompareDataProvider> lProvider = Supports<ICompareDataProvider>(lRoot))
      lCompared = Supports<IFolderData>(lProvider->GetCompareElement(pNode));
  const Ref<TSizeData> lSize = Make<TSizeData>(Ref<IMetaDataFormatter>(pNode), TMetaDataArray());
  if (lCompared)
    lSize->Subtract(Ref<IBasicSizeData>(Make<TSizeData>(Ref<IMetaDataFormatter>(lCompared), TMetaDataArray())));
  lResult.SizeData = lSize;
  if (!pWithStatistics || !lFolder)
    return lResult;
  auto lDifference = [&lCompared](const Ref<ICustomAssocSizeArray>& pOwn,
                                  const Ref<ICustomAssocSizeArray>& pOther) -> Ref<ICustomAssocSizeArray> {
    if (!pOwn || !lCompared)
      return pOwn;
    const Ref<ICustomAssocSizeArray> lCopy = pOwn->Clone();
    if (pOther)
      lCopy->Subtract(pOther);
    return lCopy;
  };
  lResult.Extensions =
      lDifference(lFolder->GetExtensionSizeArray(), lCompared ? lCompared->GetExtensionSizeArray() : nullptr);
  lResult.Users = lDifference(lFolder->GetUserSizeArray(), lCompared ? lCompared->GetUserSizeArray() : nullptr);
  Ref<IFileAgeDistribution> lAges = lFolder->GetFileAgeDistribution(nullptr, dtNone);
  if (lAges && lCompared) {
    const Ref<IFileAgeDistribution> lCopy = Make<TFileAgeDistribution>(lAges);
    lCopy->SubtractDistribution(lCompared->GetFileAgeDistribution(nullptr, dtNone));
    lAges = lCopy;
  }
  lResult.FileAges = lAges;
  return lResult;
}

void TCustomXMLExport::WriteStatistics(const Ref<IHierarchicalElement>& pNode, const TMetaDataArray& pOptional,
                                       TNodeText& pText)
{
  const TNodeSizeData lData = GetNodeSizeData(pNode, true);
  WriteSizeArray(QStringLiteral("TExtensionSizeArray"), lData.Extensions, pOptional, pText);
  WriteSizeArray(QStringLiteral("TUserSizeArray"), lData.Users, pOptional, pText);
  if (lData.FileAges && !lData.FileAges->IsEmpty()) {
    // The program's distributions give their element without the stream.
    if (auto* lOwn = DynamicCast<IFileAgeXMLAttributes>(lData.FileAges.get())) {
      TXMLAttributes& lAttributes = pText.NewAttributes();
      if (lOwn->AddXMLAttributes(lAttributes))
        pText.Element(QStringLiteral("FileAgeDistribution"), &lAttributes);
      else
        pText.DropAttributes();
    } else
      pText.FileAges(QStringLiteral("FileAgeDistribution"), lData.FileAges);
  }
}

void TCustomXMLExport::WriteSizeArray(const QString& pTag, const Ref<ICustomAssocSizeArray>& pArray,
                                      const TMetaDataArray& pOptional, TNodeText& pText)
{
  if (!pArray)
    return;
  // In the order of the keys, so that the same statistics give the same file. The arrays of
  // the tree give their entries sorted in one reading; an item of theirs has the three
  // totals only.
  if (auto* lArray = DynamicCast<TCustomAssocSizeArray>(pArray.get())) {
    const std::vector<std::pair<QString, TStatisticValues>> lItems = lArray->EntriesByKeyText();
    if (lItems.empty())
      return;
    pText.Start(pTag, nullptr);
    for (const auto& [lKey, lValues] : lItems) {
      TXMLAttributes& lAttributes = pText.NewAttributes();
      lAttributes.AddAttribute(QStringLiteral("name"), lKey);
      lAttributes.AddAttribute(QStringLiteral("Size"), lValues.Size);
      lAttributes.AddAttribute(QStringLiteral("Allocated"), lValues.Allocated);
      lAttributes.AddAttribute(QStringLiteral("Files"), lValues.Files);
      pText.Element(QStringLiteral("Item"), &lAttributes);
    }
    pText.End(pTag);
    return;
  }
  if (pArray->GetCount(false) == 0)
    return;
  QList<TSizeArrayPair> lEntries;
  const Ref<IEnumerator<TSizeArrayPair>> lWalk = pArray->GetEnumerator();
  while (lWalk->MoveNext())
    lEntries.append(lWalk->GetCurrent());
  if (lEntries.isEmpty())
    return;
  std::stable_sort(lEntries.begin(), lEntries.end(),
                   [](const TSizeArrayPair& a, const TSizeArrayPair& b) { return a.Key < b.Key; });
  pText.Start(pTag, nullptr);
  for (const TSizeArrayPair& lEntry : std::as_const(lEntries)) {
    TXMLAttributes& lAttributes = pText.NewAttributes();
    lAttributes.AddAttribute(QStringLiteral("name"), lEntry.Key);
    WriteSizeAttributes(lAttributes, lEntry.Value, pOptional);
    pText.Element(QStringLiteral("Item"), &lAttributes);
  }
  pText.End(pTag);
}

void RegisterScanFileExporters()
{
  TQivGlobalContainer::RegisterType<IExportMaster, TCustomXMLExport>(QStringLiteral("xml"));
  TQivGlobalContainer::RegisterType<IExportMaster, TCustomXMLExport>(QStringLiteral("xml.zip"));
}
