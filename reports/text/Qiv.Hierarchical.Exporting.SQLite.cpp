#include "reports/text/Qiv.Hierarchical.Exporting.SQLite.h"

#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.Utils.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Version.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/threading/Qiv.Progress.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Errors.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr TShellColumnId cVolumeFreeSpace{TShellColumns::Fmt_Volume, 2};

bool IsOneOf(const TShellColumnId& pColumn, std::initializer_list<TViewType> pTypes)
{
  for (TViewType lType : pTypes)
    if (Own(lType) == pColumn)
      return true;
  return false;
}

// The columns that have table columns of their own.
bool IsTableColumn(const TShellColumnId& pColumn)
{
  return IsOneOf(pColumn, {vt_Name, vt_Size, vt_Allocated, vt_Files, vt_Folders, vt_CreationDate, vt_LastAccess,
                           vt_LastChange, vt_Owner, vt_Attributes, vt_Extension, vt_DisplayPath});
}

// The item columns stored as the decimal text of their plain value.
bool IsItemNumericColumn(const TShellColumnId& pColumn)
{
  return pColumn == cVolumeFreeSpace || IsOneOf(pColumn, {vt_SizeChange, vt_Error, vt_Percent, vt_CompressionRate,
                                                          vt_AverageFileSize, vt_CDSize, vt_ADS});
}

bool IsRootNumericColumn(const TShellColumnId& pColumn)
{
  return pColumn == Own(vt_Allocated) || pColumn == cVolumeFreeSpace || pColumn == RootExcludedObjectsColumn ||
         pColumn == RootStateColumn;
}

QString PlainText(int64_t pValue)
{
  return pValue == NoPlainValue ? QString() : QString::number(pValue);
}

// A file time as the stored date: the local date and time as days since 1899-12-30, in
// the text of TDateUtils::ToSQLString (which the engine stores as REAL).
QString DateText(TQivFileTime pTime)
{
  if (!pTime.IsValid())
    return QStringLiteral("0");
  return TDateUtils::ToSQLString(pTime.ToLocalDateTime());
}

// The date text of DateText into pBuffer, without a QString on the way (three dates a row);
// its length.
int DateAscii(TQivFileTime pTime, char* pBuffer)
{
  if (!pTime.IsValid()) {
    pBuffer[0] = '0';
    return 1;
  }
  return FloatToGeneralAscii(pTime.ToLocalDateTime(), pBuffer);
}

// The creation date: "0" unless it lies after the epoch of the date form.
int CreationDateAscii(TQivFileTime pTime, char* pBuffer)
{
  if (pTime.IsValid() && static_cast<TDateTime>(pTime.ToUTCDateTime()) > 0)
    return DateAscii(pTime, pBuffer);
  pBuffer[0] = '0';
  return 1;
}

// Rows a batch holds before it goes to the writer thread, and batches handed over that the
// writer has not run yet before the caller's thread waits: what the rows in flight keep in
// memory stays bounded, whatever the tree's size.
constexpr size_t cBatchRows = 2048;
constexpr size_t cMaxQueuedBatches = 4;
// Batches run between two starts of the temporary file's write-back (a few MiB of rows).
constexpr uint64_t cWritebackBatches = 16;
// Files that follow one another in a batch go in by one statement of up to 16 rows (the
// largest power of two they fill, then the rest the same way): a run of the engine's
// statement costs about as much again as the row it inserts.
constexpr int cFileRowsAtOnce = 16;
// The values of a file's row (GetInsertFileSQL).
constexpr uint32_t cFileValues = 12;

// A row's record (AppendRowText): a kind byte, the number of value rows, then the values of
// the row in the order of its statement's markers, without the numbers that depend on the
// walk, and the texts of its value rows. A value is a tag and its payload: an integer
// (8 bytes), a real (8 bytes), a null, or a text (4 bytes of length and its UTF-8 bytes).
enum TRecordKind : uint8_t {
  rkFile = 0,
  rkFolder = 1,     // a folder: its children name it as their parent
  rkCollection = 2, // a folder row of another kind ("[Files]")
  rkKindMask = 3,
  rkSizeChange = 0x80 // the last value row is the compared growth
};
enum TRecordTag : char { rtInteger = 'i', rtReal = 'r', rtNull = 'n', rtText = 't' };

// The UTF-8 of pText (a null QString is an empty text), valid until the thread's next
// call: ASCII copied as it is, any other through Qt's conversion.
std::string_view Utf8Of(const QString& pText)
{
  thread_local QByteArray tScratch;
  if (IsAscii(pText)) {
    tScratch.resize(pText.size());
    const char16_t* lChars = reinterpret_cast<const char16_t*>(pText.constData());
    char* lOut = tScratch.data();
    for (qsizetype i = 0; i < pText.size(); ++i)
      lOut[i] = char(lChars[i]);
  } else
    tScratch = pText.toUtf8();
  return std::string_view(tScratch.constData(), size_t(tScratch.size()));
}

// Makes one record in a buffer of the calling thread and appends it to pOut at Finish:
// a record is a dozen small values, and each append to a QByteArray of its own (a
// detach check, a capacity check, the terminating zero) cost more than the value.
class TRecordWriter
{
public:
  explicit TRecordWriter(QByteArray& pOut)
      : fOut(pOut)
      , fRecord(ThreadRecord())
  {
    fRecord.clear();
  }
  // Appends the record made; nothing reaches pOut without it (a row that fails adds
  // nothing).
  void Finish() { fOut.append(fRecord.data(), qsizetype(fRecord.size())); }
  void Byte(uint8_t pValue) { fRecord.push_back(char(pValue)); }
  void Integer(int64_t pValue) { Tagged(rtInteger, &pValue, sizeof pValue); }
  void Null() { fRecord.push_back(char(rtNull)); }
  // A file time as the stored date (DateAscii; pCreation: CreationDateAscii), as the number
  // the engine reads from its text.
  void Date(TQivFileTime pTime, bool pCreation)
  {
    double lValue = 0;
    if (pTime.IsValid() && (!pCreation || static_cast<TDateTime>(pTime.ToUTCDateTime()) > 0) &&
        !LocalReal(pTime, lValue)) {
      char lText[cFloatTextSize];
      Date(std::string_view(lText, size_t(pCreation ? CreationDateAscii(pTime, lText) : DateAscii(pTime, lText))));
      return;
    }
    Real(lValue);
  }
  void Real(double pValue) { Tagged(rtReal, &pValue, sizeof pValue); }
  // A date's text (DateAscii) for a REAL column: the number the engine would read from it,
  // so that the engine neither takes nor converts the text.
  void Date(std::string_view pText)
  {
    double lValue = 0;
    if (!TQIVSQLiteDatabase::TryRealOfNumberText(pText, lValue)) {
      Utf8(pText);
      return;
    }
    Real(lValue);
  }
  void Utf8(std::string_view pText)
  {
    const auto lLength = uint32_t(pText.size());
    Tagged(rtText, &lLength, sizeof lLength);
    fRecord.append(pText.data(), pText.size());
  }
  // A text (a null QString is an empty text): ASCII copied as it is straight into the
  // record, any other through Utf8Of.
  void Utf16(const QString& pText)
  {
    if (!IsAscii(pText)) {
      Utf8(Utf8Of(pText));
      return;
    }
    const auto lLength = uint32_t(pText.size());
    Tagged(rtText, &lLength, sizeof lLength);
    const size_t lAt = fRecord.size();
    fRecord.resize(lAt + lLength);
    const char16_t* lChars = reinterpret_cast<const char16_t*>(pText.constData());
    char* lOut = fRecord.data() + lAt;
    for (uint32_t i = 0; i < lLength; ++i)
      lOut[i] = char(lChars[i]);
  }

private:
  // The calling thread's record buffer (kept between rows, so that its room is made once).
  static std::string& ThreadRecord()
  {
    thread_local std::string tRecord;
    return tRecord;
  }

  // The real the engine reads from the text of pTime's local date and time; false where it
  // would not read that text as this real. A row's dates are mostly one time to the
  // millisecond (a file written once and not read since has the same three), so the last
  // one is kept: the local time is made of the whole milliseconds alone (the times past
  // the calendar's end are never kept).
  bool LocalReal(TQivFileTime pTime, double& pValue)
  {
    const uint64_t lMilliSeconds = pTime.Date / TQivFileTime::TicksPerMilliSecond;
    if (!fLastKnown || lMilliSeconds != fLastTime) {
      double lValue = 0;
      const bool lExact = TQIVSQLiteDatabase::TryRealOfGeneralText(pTime.ToLocalDateTime(), lValue);
      if (pTime.Date > uint64_t(std::numeric_limits<int64_t>::max())) {
        pValue = lValue;
        return lExact;
      }
      fLastTime = lMilliSeconds;
      fLastExact = lExact;
      fLastValue = lValue;
      fLastKnown = true;
    }
    pValue = fLastValue;
    return fLastExact;
  }

  // A tag and its payload of pSize bytes (at most 8), in one append: a few values a row
  // for every row.
  void Tagged(TRecordTag pTag, const void* pPayload, size_t pSize)
  {
    char lValue[1 + sizeof(int64_t)];
    lValue[0] = char(pTag);
    std::memcpy(lValue + 1, pPayload, pSize);
    fRecord.append(lValue, 1 + pSize);
  }

  QByteArray& fOut;
  std::string& fRecord;
  // The date LocalReal converted last, in whole milliseconds.
  uint64_t fLastTime = 0;
  double fLastValue = 0;
  bool fLastExact = false;
  bool fLastKnown = false;
};

// Writes the file's data through to the storage; raises EInOutError when that fails.
void SyncFile(const QString& pPath)
{
  int lHandle = -1;
  if (const uint32_t lCode = TFile::TryOpenRegularFile(pPath, lHandle); lCode != 0)
    throw EOSError::CreateFromCodeWithInfo(lCode, pPath);
  const int lResult = ::fsync(lHandle);
  const int lError = errno;
  ::close(lHandle);
  if (lResult != 0)
    throw EInOutError(QStringLiteral("The snapshot \"%1\" cannot be written: %2")
                          .arg(pPath, QString::fromLocal8Bit(std::strerror(lError))));
}

} // namespace

// ---- Rows ready to be bound ------------------------------------------------------------------

// The values of the rows of a batch, in the order of their statements' markers. Texts are
// UTF-8 bytes in one buffer (kept by offset while the buffer grows), bound without a copy:
// the batch outlives every run of its rows.
struct TCustomSQLiteExport::TRowBatch
{
  enum TKind : uint8_t { vkInteger, vkReal, vkNull, vkText };
  // 16 bytes: the writer thread reads each batch the export's thread filled, so every
  // line of it moves between the two on each round.
  struct TValue
  {
    // The real's bits for vkReal; the text's place in Text for vkText.
    int64_t Integer;
    uint32_t Length;
    TKind Kind;
  };
  static_assert(sizeof(TValue) == 16);
  struct TRun
  {
    TRowStatement Statement;
    uint32_t First;
    uint32_t Count;
  };
  std::vector<TRun> Runs;
  std::vector<TValue> Values;
  std::string Text;
  // The folders whose rows the batch holds: number -> the value of its NS_RIGHT.
  QHash<int64_t, uint32_t> Ranges;

  void Start(TRowStatement pStatement) { Runs.push_back({pStatement, uint32_t(Values.size()), 0}); }
  void Integer(int64_t pValue)
  {
    Values.push_back({pValue, 0, vkInteger});
    ++Runs.back().Count;
  }
  void Real(double pValue)
  {
    int64_t lBits;
    std::memcpy(&lBits, &pValue, sizeof lBits);
    Values.push_back({lBits, 0, vkReal});
    ++Runs.back().Count;
  }
  void Null()
  {
    Values.push_back({0, 0, vkNull});
    ++Runs.back().Count;
  }
  void Utf8(std::string_view pText)
  {
    Values.push_back({int64_t(Text.size()), uint32_t(pText.size()), vkText});
    Text.append(pText);
    ++Runs.back().Count;
  }
  // A text (a null QString is an empty text).
  void Utf16(const QString& pText) { Utf8(Utf8Of(pText)); }
  void Clear()
  {
    Runs.clear();
    Values.clear();
    Text.clear();
    Ranges.clear();
  }
};

// The export's writer thread: runs the batches handed to it in order. Its first error ends
// its work (the batches after it are dropped) and is raised on the caller's thread.
class TCustomSQLiteExport::TRowWriter
{
public:
  explicit TRowWriter(std::function<void(const TRowBatch&)> pRun)
      : fRun(std::move(pRun))
      , fThread([this] { Work(); })
  {
  }
  ~TRowWriter() { Stop(); }
  TRowWriter(const TRowWriter&) = delete;
  TRowWriter& operator=(const TRowWriter&) = delete;

  // Hands pBatch over and returns an empty batch; waits while the writer is cMaxQueuedBatches
  // behind. Raises the writer's error.
  std::unique_ptr<TRowBatch> HandOver(std::unique_ptr<TRowBatch> pBatch)
  {
    std::unique_lock lGuard(fLock);
    fChanged.wait(lGuard, [this] { return fError || fQueued.size() < cMaxQueuedBatches; });
    RaiseError();
    fQueued.push_back(std::move(pBatch));
    fChanged.notify_all();
    if (fFree.empty())
      return std::make_unique<TRowBatch>();
    std::unique_ptr<TRowBatch> lBatch = std::move(fFree.back());
    fFree.pop_back();
    return lBatch;
  }

  // Waits until every batch handed over has run; raises the writer's error.
  void Finish()
  {
    std::unique_lock lGuard(fLock);
    fChanged.wait(lGuard, [this] { return fError || (fQueued.empty() && !fRunning); });
    RaiseError();
  }

  // Ends the thread; batches not yet run are dropped. Never raises.
  void Stop() noexcept
  {
    {
      std::lock_guard lGuard(fLock);
      fStopping = true;
      fQueued.clear();
      fChanged.notify_all();
    }
    if (fThread.joinable())
      fThread.join();
  }

private:
  void RaiseError()
  {
    if (fError)
      std::rethrow_exception(fError);
  }

  void Work()
  {
    pthread_setname_np(pthread_self(), "SnapshotWriter");
    std::unique_lock lGuard(fLock);
    while (true) {
      fChanged.wait(lGuard, [this] { return fStopping || !fQueued.empty(); });
      if (fStopping)
        return;
      std::unique_ptr<TRowBatch> lBatch = std::move(fQueued.front());
      fQueued.pop_front();
      fRunning = true;
      lGuard.unlock();
      std::exception_ptr lError;
      try {
        fRun(*lBatch);
      } catch (...) {
        lError = std::current_exception();
      }
      lBatch->Clear();
      lGuard.lock();
      fRunning = false;
      fFree.push_back(std::move(lBatch));
      if (lError) {
        fError = lError;
        fQueued.clear();
      }
      fChanged.notify_all();
    }
  }

  std::function<void(const TRowBatch&)> fRun;
  std::mutex fLock;
  std::condition_variable fChanged;
  std::deque<std::unique_ptr<TRowBatch>> fQueued;
  std::vector<std::unique_ptr<TRowBatch>> fFree;
  std::exception_ptr fError;
  bool fRunning = false;
  bool fStopping = false;
  std::thread fThread; // last: started when the rest is ready
};

TCustomSQLiteExport::TCustomSQLiteExport(const QString& pFilePath)
    : TFileExport(pFilePath)
{
}

TCustomSQLiteExport::TCustomSQLiteExport(const QVariantList& pArguments)
    : TCustomSQLiteExport(pArguments.value(0).toString())
{
}

TCustomSQLiteExport::~TCustomSQLiteExport()
{
  Abandon();
}

void TCustomSQLiteExport::PerformExport(const TExportSettings& pExportSettings)
{
  // A snapshot is the tree itself: written from its root folder down, never from the
  // rows a presenter shows.
  TExportSettings lSettings = pExportSettings;
  lSettings.Presenter.clear();
  try {
    TFileExport::PerformExport(lSettings);
    if (fConnection && !fFinished)
      // A run that never reached the end of its list (nothing to export, or cancelled
      // before) leaves the target as it was.
      Abandon();
  } catch (...) {
    Abandon();
    throw;
  }
}

void TCustomSQLiteExport::Dispose()
{
  TFileExport::Dispose();
  Abandon();
}

void TCustomSQLiteExport::RunStatement(TSQLiteQuery& pQuery)
{
  pQuery.Execute();
}

void TCustomSQLiteExport::Initialize()
{
  TFileExport::Initialize();
  fParentFolders.clear();
  fMetaDataIds.clear();
  fNotedColumns.clear();
  fFailed = false;
  fFinished = false;
  fRootWritten = false;
  // The snapshot is written beside the target and replaces it only when complete; the
  // medium's append setting does not apply to snapshots.
  const QFileInfo lTarget(fFilePath);
  TFile::ForceDirectories(lTarget.absolutePath());
  // Made new (never through a link) with the mode any new file gets under the umask, as the
  // other reports, and held (locked) until it is renamed or removed, so that the next
  // snapshot written here can remove what a killed run left.
  QString lCreated;
  fTemporaryHold.Reset(TTemporaryFiles::CreateBeside(lTarget.absoluteFilePath(), lCreated));
  fTemporaryPath = lCreated;
  try {
    fConnection = TQIVSQLiteDatabase::ConnectToDatabase(fTemporaryPath, false, true);
    // The temporary file is nobody's until it is renamed over the target: a crash or a
    // failed write leaves the former target as it was, whatever state the temporary file
    // is in. So the journal stays in memory (a rollback still works) and nothing is synced
    // while writing; the finished file is synced once before the rename. The page cache
    // of 8 MiB (four times the engine's default) holds more of the pages the index builds
    // read and write; how much of a sort stays in memory is the engine's setting for the
    // process (ConfigureEngine). The page size is set before the first table makes the
    // file's first page.
    TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("PRAGMA page_size = %1; PRAGMA journal_mode = MEMORY; "
                                                    "PRAGMA synchronous = OFF; PRAGMA cache_size = -8192")
                                         .arg(SnapshotPageSize),
                                     *fConnection);

    PrepareTables();
    fCurrentNSLeftValue = 0;
    fCurrentFileId = 0;
    fTransaction = std::make_unique<TSQLiteTransaction>(*fConnection);
    PrepareQueries();
    fBatch = std::make_unique<TRowBatch>();
    fBatchesRun = 0;
    fWriter = std::make_unique<TRowWriter>([this](const TRowBatch& pBatch) { RunBatch(pBatch); });
  } catch (...) {
    Abandon();
    throw;
  }
}

void TCustomSQLiteExport::PrepareTables()
{
  for (int i = SnapshotTableCount - 1; i >= 0; --i) {
    const auto lTable = static_cast<TSnapshotTable>(i);
    const QString lName = TSnapshotTableHelper::TableName(lTable);
    if (TQIVSQLiteDatabase::CheckTableExists(lName, *fConnection)) {
      TQIVSQLiteDatabase::ExecuteQuery(TQIVSQLiteDatabase::GetDeleteSQL(lName, QStringLiteral("1=1")), *fConnection);
      const QString lDrop = TSnapshotTableHelper::DropIndexSQL(lTable);
      if (!lDrop.isEmpty())
        TQIVSQLiteDatabase::ExecuteQuery(lDrop, *fConnection);
    } else
      TQIVSQLiteDatabase::ExecuteQuery(TSnapshotTableHelper::CreateTableSQL(lTable), *fConnection);
  }
}

void TCustomSQLiteExport::PrepareQueries()
{
  fInsertRootMetaDataQuery = TQIVSQLiteDatabase::PrepareQuery(GetInsertRootMetaDataSQL(), *fConnection);
  fInsertFolderQuery = TQIVSQLiteDatabase::PrepareQuery(GetInsertFolderSQL(), *fConnection);
  fInsertFileQuery = TQIVSQLiteDatabase::PrepareQuery(GetInsertFileSQL(), *fConnection);
  for (size_t i = 0; i < fInsertFilesQueries.size(); ++i)
    fInsertFilesQueries[i] = TQIVSQLiteDatabase::PrepareQuery(GetInsertFilesSQL(2 << i), *fConnection);
  fUpdateNSRightQuery = TQIVSQLiteDatabase::PrepareQuery(GetUpdateNSRightSQL(), *fConnection);
  fInsertMetaDataQuery = TQIVSQLiteDatabase::PrepareQuery(GetInsertMetaDataSQL(), *fConnection);
  fInsertFolderMetaDataQuery = TQIVSQLiteDatabase::PrepareQuery(GetInsertFolderMetaDataSQL(), *fConnection);
  fInsertFileMetaDataQuery = TQIVSQLiteDatabase::PrepareQuery(GetInsertFileMetaDataSQL(), *fConnection);
}

void TCustomSQLiteExport::BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>&)
{
  NoteColumns(VisibleColumns(pColumns));
  // The shape of every record is settled before the pool makes the first: the columns
  // and, through the root's state, whether the compared growth goes with each row.
  fPureRows = false;
  if (const Ref<IHierarchicalElement> lObject =
          Supports<IHierarchicalElement>(GetExportSettings().HierarchicalObject()))
    if (const Ref<IHierarchicalRoot> lRoot = lObject->GetRoot()) {
      fSaveComparedGrowth = SavesComparedGrowth(lRoot);
      fPureRows = true;
    }
}

void TCustomSQLiteExport::ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags&,
                                      const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>&)
{
  if (fFailed || !fConnection)
    return;
  NoteColumns(VisibleColumns(pColumns));
  fRecord.clear();
  try {
    AppendRowText(pItem, fRecord);
  } catch (...) {
    fFailed = true;
    throw;
  }
  WriteRowText(pItem, fRecord.constData(), fRecord.size());
}

void TCustomSQLiteExport::AppendRowText(const Ref<IMetaDataFormatter>& pItem, QByteArray& pText) const
{
  const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pItem);
  if (!lElement)
    throw EInvalidCast(QStringLiteral("Interface not supported"));
  TRecordWriter lOut(pText);
  const THierarchicalObjectType lType = lElement->GetHierarchicalObjectType();
  const uint8_t lKind = lType == htFile ? rkFile : lType == htFolder ? rkFolder : rkCollection;
  const bool lSizeChange = fSaveComparedGrowth;
  const bool lValues = fHasValueColumns || lSizeChange;
  lOut.Byte(lKind | (lSizeChange ? rkSizeChange : 0));
  const auto lValueCount = uint16_t(lValues ? std::min<qsizetype>(fValueColumns.size(), 0xFFFF) : 0);
  lOut.Byte(uint8_t(lValueCount & 0xFF));
  lOut.Byte(uint8_t(lValueCount >> 8));

  const TQivFileTime lCreation(lElement->GetPlainValue(Own(vt_CreationDate)));
  const int64_t lSize = lElement->GetPlainValue(Own(vt_Size));
  const int64_t lAllocated = lElement->GetPlainValue(Own(vt_Allocated));
  const TQivFileTime lAccess(lElement->GetPlainValue(Own(vt_LastAccess)));
  const TQivFileTime lChange(lElement->GetPlainValue(Own(vt_LastChange)));
  const auto lAttributes = static_cast<uint32_t>(lElement->GetAttributes());
  const auto lOwner = [&] {
    // NULL unless the owner column is exported.
    if (fOwnerExported)
      lOut.Utf16(lElement->GetFormattedString(Own(vt_Owner)));
    else
      lOut.Null();
  };
  if (lKind == rkFile) {
    // FILE_NAME, CREATION_TIME, REAL_SIZE, ALLOCATED_SIZE, LASTACCESSED_TIME,
    // LASTMODIFIED_TIME, OWNER, ATTRIBUTES, FILETYPE (FI_ID before the name, PARENT_ID and
    // PARENT_NS_LEFT after it come in walk order).
    lOut.Utf16(lElement->GetObjectName());
    lOut.Date(lCreation, true);
    lOut.Integer(lSize);
    lOut.Integer(lAllocated);
    lOut.Date(lAccess, false);
    lOut.Date(lChange, false);
    lOwner();
    lOut.Integer(lAttributes);
    lOut.Utf16(lElement->GetFormattedString(Own(vt_Extension)));
  } else {
    // FOLDER_NAME, REAL_SIZE, ALLOCATED_SIZE, FILE_COUNT, FOLDER_COUNT, CREATION_TIME,
    // LASTACCESSED_TIME, LASTMODIFIED_TIME, OWNER, ATTRIBUTES, FULL_PATH (FO_ID, PARENT_ID,
    // NS_LEFT and NS_RIGHT before them come in walk order).
    lOut.Utf16(lElement->GetObjectName());
    lOut.Integer(lSize);
    lOut.Integer(lAllocated);
    lOut.Integer(lElement->GetPlainValue(Own(vt_Files)));
    lOut.Integer(lElement->GetPlainValue(Own(vt_Folders)));
    lOut.Date(lCreation, true);
    lOut.Date(lAccess, false);
    lOut.Date(lChange, false);
    lOwner();
    lOut.Integer(lAttributes);
    lOut.Utf16(lElement->GetFullPath());
  }
  if (lValues) {
    for (qsizetype i = 0; i < lValueCount; ++i) {
      const TShellColumnId& lId = fValueColumns.at(i);
      lOut.Utf16(IsItemNumericColumn(lId) ? PlainText(lElement->GetPlainValue(lId))
                                          : lElement->GetFormattedString(lId));
    }
    if (lSizeChange)
      lOut.Utf16(PlainText(lElement->GetPlainValue(Own(vt_SizeChange))));
  }
  lOut.Finish();
}

void TCustomSQLiteExport::WriteRowText(const Ref<IMetaDataFormatter>& pItem, const char* pText, qsizetype pSize)
{
  if (fFailed || !fConnection)
    return;
  const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pItem);
  if (!lElement)
    throw EInvalidCast(QStringLiteral("Interface not supported"));
  try {
    // The root information and the column dictionary come with the first element, also
    // when the export starts below the root folder: the value rows always name their
    // column.
    if (!fRootWritten) {
      fRootWritten = true;
      WriteRoot(lElement, fNotedColumns);
    }
    AddRecord(lElement, pText, pSize);
    HandOverIfFull();
  } catch (...) {
    fFailed = true;
    throw;
  }
}

namespace {

// Reads the values of a record into a batch, in order.
template <class TBatch>
class TRecordReader
{
public:
  TRecordReader(const char* pText, qsizetype pSize, TBatch& pBatch)
      : fAt(pText)
      , fEnd(pText + pSize)
      , fBatch(pBatch)
  {
  }
  uint8_t Byte()
  {
    Need(1);
    return uint8_t(*fAt++);
  }
  // The next pCount values go to the batch.
  void Values(int pCount)
  {
    for (int i = 0; i < pCount; ++i) {
      Need(1);
      switch (*fAt++) {
      case rtInteger: {
        int64_t lValue;
        Need(sizeof lValue);
        std::memcpy(&lValue, fAt, sizeof lValue);
        fAt += sizeof lValue;
        fBatch.Integer(lValue);
        break;
      }
      case rtReal: {
        double lValue;
        Need(sizeof lValue);
        std::memcpy(&lValue, fAt, sizeof lValue);
        fAt += sizeof lValue;
        fBatch.Real(lValue);
        break;
      }
      case rtNull: fBatch.Null(); break;
      case rtText: {
        uint32_t lLength;
        Need(sizeof lLength);
        std::memcpy(&lLength, fAt, sizeof lLength);
        fAt += sizeof lLength;
        Need(lLength);
        fBatch.Utf8(std::string_view(fAt, lLength));
        fAt += lLength;
        break;
      }
      default: Broken();
      }
    }
  }

private:
  void Need(size_t pBytes) const
  {
    if (size_t(fEnd - fAt) < pBytes)
      Broken();
  }
  [[noreturn]] static void Broken() { throw EInvalidOperation(QStringLiteral("A snapshot row is incomplete")); }

  const char* fAt;
  const char* fEnd;
  TBatch& fBatch;
};

} // namespace

void TCustomSQLiteExport::AddRecord(const Ref<IHierarchicalElement>& pElement, const char* pText, qsizetype pSize)
{
  TRowBatch& lBatch = Batch();
  TRecordReader<TRowBatch> lRecord(pText, pSize, lBatch);
  const uint8_t lKind = lRecord.Byte();
  const int lLow = lRecord.Byte();
  const int lValueCount = lLow | (lRecord.Byte() << 8);
  const int64_t lParent = ParentNumber(pElement);
  int64_t lKey = 0;
  TRowStatement lValueStatement;
  if ((lKind & rkKindMask) == rkFile) {
    lKey = ++fCurrentFileId;
    lBatch.Start(rsFile);
    lBatch.Integer(lKey);
    lRecord.Values(1);
    lBatch.Integer(lParent);
    lBatch.Integer(lParent);
    lRecord.Values(8);
    lValueStatement = rsFileMetaData;
  } else {
    lKey = ++fCurrentNSLeftValue;
    lBatch.Start(rsFolder);
    lBatch.Integer(lKey);
    lBatch.Integer(lParent);
    lBatch.Integer(lKey);
    lBatch.Integer(lKey);
    lBatch.Ranges.insert(lKey, uint32_t(lBatch.Values.size() - 1));
    lRecord.Values(11);
    lValueStatement = rsFolderMetaData;
  }
  for (int i = 0; i < lValueCount; ++i) {
    lBatch.Start(lValueStatement);
    lBatch.Integer(lKey);
    lBatch.Integer(size_t(i) < fValueColumnNumbers.size() ? fValueColumnNumbers[size_t(i)] : 0);
    lRecord.Values(1);
  }
  if ((lKind & rkSizeChange) != 0) {
    lBatch.Start(lValueStatement);
    lBatch.Integer(lKey);
    lBatch.Integer(fSizeChangeNumber);
    lRecord.Values(1);
  }
  if ((lKind & rkKindMask) == rkFolder)
    fParentFolders.insert(pElement.get(), lKey);
}

void TCustomSQLiteExport::NoteColumns(const QList<Ref<IColumn>>& pColumns)
{
  if (pColumns.constData() == fNotedColumns.constData() && pColumns.size() == fNotedColumns.size())
    return;
  fNotedColumns = pColumns; // held, so that its data cannot come again for another list
  fOwnerExported = false;
  fHasValueColumns = false;
  fValueColumns.clear();
  for (const Ref<IColumn>& lColumn : pColumns) {
    const TShellColumnId lId = lColumn->GetMetaData();
    fOwnerExported = fOwnerExported || lId == Own(vt_Owner);
    if (!IsTableColumn(lId)) {
      fHasValueColumns = true;
      fValueColumns.append(lId);
    }
  }
  NumberValueColumns();
}

void TCustomSQLiteExport::NumberValueColumns()
{
  fValueColumnNumbers.clear();
  for (const TShellColumnId& lId : std::as_const(fValueColumns))
    fValueColumnNumbers.push_back(fMetaDataIds.value(lId, 0));
  fSizeChangeNumber = fMetaDataIds.value(Own(vt_SizeChange), 0);
}

bool TCustomSQLiteExport::SavesComparedGrowth(const Ref<IHierarchicalRoot>& pRoot) const
{
  if (!pRoot || (pRoot->GetState() & 0x80) == 0)
    return false;
  for (const Ref<IColumn>& lColumn : fNotedColumns)
    if (lColumn->GetMetaData() == Own(vt_SizeChange))
      return false;
  return true;
}

void TCustomSQLiteExport::WriteRoot(const Ref<IHierarchicalElement>& pElement, const QList<Ref<IColumn>>& pColumns)
{
  const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot();
  if (lRoot) {
    WriteRootMetaData(lRoot, Own(vt_Name));
    WriteRootMetaData(lRoot, Own(vt_PathDelimiter));
    InsertRootMetaData(RootScanTimeColumn, DateText(TQivFileTime(lRoot->GetPlainValue(RootScanTimeColumn))));
    for (const TShellColumnId& lColumn : {Own(vt_Allocated), cVolumeFreeSpace, Own(vt_Files), Own(vt_ProtocolPrefix),
                                          RootExpressionXmlColumn, RootExcludedObjectsColumn, RootStateColumn})
      WriteRootMetaData(lRoot, lColumn);
    InsertRootMetaData(Own(vt_Version), TVersion::GetFileInfo(fiFileVersion, QString()));
    // Settled when the list began for the records the pool makes; the same root answers
    // the same.
    if (const bool lSave = SavesComparedGrowth(lRoot); lSave != fSaveComparedGrowth)
      fSaveComparedGrowth = lSave;
  }
  int lNumber = 0;
  for (const Ref<IColumn>& lColumn : pColumns) {
    const TShellColumnId lId = lColumn->GetMetaData();
    if (fMetaDataIds.contains(lId))
      continue; // one dictionary row per column (the pair is unique)
    InsertMetaData(++lNumber, lId);
  }
  if (fSaveComparedGrowth && !fMetaDataIds.contains(Own(vt_SizeChange)))
    InsertMetaData(++lNumber, Own(vt_SizeChange));
  NumberValueColumns();
}

void TCustomSQLiteExport::WriteRootMetaData(const Ref<IHierarchicalRoot>& pRoot, const TShellColumnId& pColumn)
{
  InsertRootMetaData(pColumn, IsRootNumericColumn(pColumn) ? PlainText(pRoot->GetPlainValue(pColumn))
                                                           : pRoot->GetFormattedString(pColumn));
}

void TCustomSQLiteExport::InsertRootMetaData(const TShellColumnId& pColumn, const QString& pValue)
{
  TRowBatch& lBatch = Batch();
  lBatch.Start(rsRootMetaData);
  lBatch.Integer(pColumn.Column.pid);
  lBatch.Utf16(pColumn.Column.fmtid.ToString());
  lBatch.Utf16(pValue);
}

void TCustomSQLiteExport::InsertMetaData(int pId, const TShellColumnId& pColumn)
{
  TRowBatch& lBatch = Batch();
  lBatch.Start(rsMetaData);
  lBatch.Integer(pId);
  lBatch.Integer(pColumn.Column.pid);
  lBatch.Utf16(pColumn.Column.fmtid.ToString());
  fMetaDataIds.insert(pColumn, pId);
}

TCustomSQLiteExport::TRowBatch& TCustomSQLiteExport::Batch()
{
  return *fBatch;
}

void TCustomSQLiteExport::HandOverIfFull()
{
  if (fBatch->Runs.size() >= cBatchRows)
    fBatch = fWriter->HandOver(std::move(fBatch));
}

void TCustomSQLiteExport::RunBatch(const TRowBatch& pBatch)
{
  TSQLiteQuery* const lQueries[] = {fInsertRootMetaDataQuery.get(), fInsertFolderQuery.get(),
                                    fInsertFileQuery.get(),         fUpdateNSRightQuery.get(),
                                    fInsertMetaDataQuery.get(),     fInsertFolderMetaDataQuery.get(),
                                    fInsertFileMetaDataQuery.get()};
  const char* const lText = pBatch.Text.data();
  const auto lBind = [&](TSQLiteQuery& pQuery, const TRowBatch::TRun& pRun, int pFirstMarker) {
    for (uint32_t i = 0; i < pRun.Count; ++i) {
      const TRowBatch::TValue& lValue = pBatch.Values[pRun.First + i];
      const int lMarker = pFirstMarker + int(i);
      switch (lValue.Kind) {
      case TRowBatch::vkInteger: pQuery.BindInteger(lMarker, lValue.Integer); break;
      case TRowBatch::vkReal: {
        double lReal;
        std::memcpy(&lReal, &lValue.Integer, sizeof lReal);
        pQuery.BindFloat(lMarker, lReal);
        break;
      }
      case TRowBatch::vkNull: pQuery.BindNull(lMarker); break;
      case TRowBatch::vkText:
        pQuery.BindUtf8Kept(lMarker, std::string_view(lText + lValue.Integer, lValue.Length));
        break;
      }
    }
  };
  const auto lIsFile = [&](size_t pRun) {
    const TRowBatch::TRun& lRun = pBatch.Runs[pRun];
    return lRun.Statement == rsFile && lRun.Count == cFileValues;
  };
  const size_t lCount = pBatch.Runs.size();
  for (size_t r = 0; r < lCount;) {
    // The files from here on, up to cFileRowsAtOnce.
    size_t lFiles = 0;
    while (r + lFiles < lCount && lFiles < size_t(cFileRowsAtOnce) && lIsFile(r + lFiles))
      ++lFiles;
    if (lFiles >= 2) {
      size_t lQuery = fInsertFilesQueries.size() - 1;
      while ((size_t(2) << lQuery) > lFiles)
        --lQuery;
      const size_t lRows = size_t(2) << lQuery;
      TSQLiteQuery& lInsert = *fInsertFilesQueries[lQuery];
      for (size_t i = 0; i < lRows; ++i)
        lBind(lInsert, pBatch.Runs[r + i], int(i * cFileValues) + 1);
      RunStatement(lInsert);
      r += lRows;
      continue;
    }
    const TRowBatch::TRun& lRun = pBatch.Runs[r++];
    lBind(*lQueries[lRun.Statement], lRun, 1);
    RunStatement(*lQueries[lRun.Statement]);
  }
  // What the engine wrote of the rows so far goes back to storage while the rows go on.
  if (++fBatchesRun % cWritebackBatches == 0)
    StartWriteback(fTemporaryHold.Get());
}

int64_t TCustomSQLiteExport::ParentNumber(const Ref<IHierarchicalElement>& pElement) const
{
  const Ref<IHierarchicalElement> lParent = pElement->GetParent();
  if (!lParent)
    return 0;
  const auto lFound = fParentFolders.constFind(lParent.get());
  if (lFound != fParentFolders.constEnd())
    return lFound.value();
  if (pElement->GetHierarchicalObjectType() != htFile)
    return 0;
  // The files of a "[Files]" node belong to the node's folder.
  const Ref<IHierarchicalElement> lGrandParent = lParent->GetParent();
  return lGrandParent ? fParentFolders.value(lGrandParent.get(), 0) : 0;
}

void TCustomSQLiteExport::EndLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags&)
{
  if (fFailed || !fConnection)
    return;
  const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pElement);
  if (!lElement || !lElement->IsFolder())
    return;
  try {
    const Ref<IHierarchicalElement> lParent = lElement->GetParent();
    const int64_t lParentNumber = lParent ? fParentFolders.value(lParent.get(), 0) : 0;
    TRowBatch& lBatch = Batch();
    // A parent whose row has not gone to the writer yet gets its range end in that row (the
    // last end given wins, as with the updates); one whose row went runs the update.
    if (const auto lRange = lBatch.Ranges.constFind(lParentNumber); lRange != lBatch.Ranges.constEnd())
      lBatch.Values[lRange.value()].Integer = fCurrentNSLeftValue;
    else {
      lBatch.Start(rsUpdateNSRight);
      lBatch.Integer(fCurrentNSLeftValue);
      lBatch.Integer(lParentNumber);
      HandOverIfFull();
    }
  } catch (...) {
    fFailed = true;
    throw;
  }
  fParentFolders.remove(lElement.get());
}

void TCustomSQLiteExport::EndList(const Ref<IViewTypeColumns>&)
{
  if (fFailed || !fConnection || IsCanceled())
    return; // rolled back by PerformExport: the former target stays
  try {
    fBatch = fWriter->HandOver(std::move(fBatch));
    fWriter->Finish();
    fWriter.reset();
    // A cancel may come while the last rows go in.
    if (IsCanceled())
      return;
    CloseQueries();
    // The indexes are made once the rows are in: the engine reads each table once per
    // index and sorts its keys, instead of searching every index for the place of each row
    // as it goes in (on the 1.1 M rows of a large tree about half the time of the whole
    // write). The sort stays on this thread: the engine's sorter threads about doubled
    // the processor time of the five file indexes and shortened their wall time by no more
    // than the spread between runs, even with eleven processors free.
    //
    // The pages the engine gave up so far go back to storage while the indexes are sorted,
    // and each index's pages while the next one is: the sync before the rename then waits
    // only for the last pages, not for the whole file.
    StartWriteback(fTemporaryHold.Get());
    for (int i = SnapshotTableCount - 1; i >= 0; --i)
      for (const QString& lIndex : TSnapshotTableHelper::CreateIndexStatements(static_cast<TSnapshotTable>(i))) {
        TQIVSQLiteDatabase::ExecuteQuery(lIndex, *fConnection);
        StartWriteback(fTemporaryHold.Get());
      }
    if (IsCanceled())
      return;
    fTransaction->Commit();
    fTransaction.reset();
    // The file is compacted once the rows are in. Written once from empty (rows and index
    // entries only added, nothing deleted), it holds no unused page: a VACUUM would then
    // copy the whole file twice to a file of the same rows.
    bool lCompact = false;
    {
      const TSQLiteQueryPtr lFreePages =
          TQIVSQLiteDatabase::OpenQuery(QStringLiteral("PRAGMA freelist_count"), *fConnection);
      lCompact = !lFreePages->Eof() && lFreePages->FieldAsInteger(0) > 0;
    }
    if (lCompact)
      TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("VACUUM;"), *fConnection);
    TQIVSQLiteDatabase::CloseConnection(fConnection);
    SyncFile(fTemporaryPath);
    // A replaced snapshot keeps its permissions, as the other reports; a new one has those
    // it was made with.
    if (TFile::Exists(fFilePath))
      QFile::setPermissions(fTemporaryPath, QFile::permissions(fFilePath));
    TFileMoveOptions lMove = TFileMoveOptions::Default();
    lMove.MoveFlags = MOVEFILE_REPLACE_EXISTING;
    lMove.TakeOwnershipOnAccessDenied = false;
    TFile::Move(fTemporaryPath, fFilePath, lMove);
    fTemporaryPath.clear();
    fTemporaryHold.Close();
    fFinished = true;
  } catch (...) {
    fFailed = true;
    throw;
  }
}

void TCustomSQLiteExport::CloseQueries() noexcept
{
  for (TSQLiteQueryPtr* lQuery :
       {&fInsertRootMetaDataQuery, &fInsertFolderQuery, &fInsertFileQuery, &fUpdateNSRightQuery, &fInsertMetaDataQuery,
        &fInsertFolderMetaDataQuery, &fInsertFileMetaDataQuery})
    lQuery->reset();
  for (TSQLiteQueryPtr& lQuery : fInsertFilesQueries)
    lQuery.reset();
}

void TCustomSQLiteExport::Abandon() noexcept
{
  fWriter.reset(); // stopped before its statements go
  fBatch.reset();
  CloseQueries();
  fTransaction.reset(); // rolls back what is not committed
  fConnection.reset();
  if (!fTemporaryPath.isEmpty()) {
    for (const QString& lSuffix : {QString(), QStringLiteral("-journal")})
      if (TFile::Exists(fTemporaryPath + lSuffix))
        TFile::TryDelete(fTemporaryPath + lSuffix, false);
    fTemporaryPath.clear();
  }
  fTemporaryHold.Close();
}

void RegisterSQLiteExporter()
{
  TQivGlobalContainer::RegisterType<IExportMaster, TCustomSQLiteExport>(QStringLiteral("sqlite"));
}
