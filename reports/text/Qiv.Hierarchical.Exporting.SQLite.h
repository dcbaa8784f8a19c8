// The SQLite snapshot writer: a scanned tree as one snapshot file (tables, numbering and
// statements in core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.Utils.h), which the
// snapshot reader opens again as a scan target. Registered as IExportMaster "sqlite".
//
// The base export walks the tree depth first and calls ProcessNode once per element and
// EndLevel after the children of each element with children; every row is one run of a
// statement prepared once (files that follow one another go in up to 16 rows a run), all
// rows in one transaction.
//
// A row's values are a pure function of the row and the list's columns (AppendRowText):
// the base walk has them read on its row pool, folder by folder ahead of the walk, into a
// compact record of ready values (UTF-8 texts, numbers, and dates as the reals the engine
// reads from their texts, so that it stores the same without converting). On the caller's
// thread, in walk order, WriteRowText adds what depends on the order (row numbers,
// nested-set numbers, parent references) and collects the rows into batches; a row the
// pool did not make goes through the same record on the caller's thread. A writer thread
// of the export binds each batch's values without copying them and runs the statements,
// in the order the rows were made. The indexes are made once all rows are in, by the
// engine's sorter on the caller's thread. An error of the writer thread reaches the
// caller's thread at its next row, level end or list end. The file's pages are sent back
// to storage as the rows and each index go in (without waiting), so that the sync before
// the rename finds little left to write.
//
// File safety: the snapshot is written to a temporary file in the target's folder and
// renamed over the target only when everything is written, committed and compacted. A
// failed statement, a failed write or a cancelled export rolls back, removes the temporary
// file and leaves a former snapshot at the target as it was; an error still reaches the
// caller of PerformExport.
//
// Threads: one export on the thread that calls PerformExport; AppendRowText runs on the
// walk's row pool while a list is written and reads only what BeginList settled; the
// writer thread is the export's own and ends with the run (RunStatement runs on it).
#pragma once

#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.h"
#include "platform/Platform.Files.h"
#include "reports/text/Qiv.Hierarchical.Exporting.h"

#include <QHash>
#include <QVariantList>
#include <array>
#include <memory>
#include <vector>

class TCustomSQLiteExport : public TFileExport
{
public:
  explicit TCustomSQLiteExport(const QString& pFilePath);
  // The container's form: the file path is the first argument.
  explicit TCustomSQLiteExport(const QVariantList& pArguments);
  ~TCustomSQLiteExport() override;

  void PerformExport(const TExportSettings& pExportSettings) override;
  // Ends the run; an unfinished snapshot is rolled back and its temporary file removed.
  void Dispose() override;

  // The temporary file being written (empty outside a run).
  QString TemporaryPath() const { return fTemporaryPath; }

protected:
  TMediaType MediaType() const override { return cmSQLite; }
  void Initialize() override;
  void BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  void ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags,
                   const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  // A row's record holds its values only; the numbers are added in walk order.
  bool RowTextIsPure() const override { return fPureRows; }
  void AppendRowText(const Ref<IMetaDataFormatter>& pItem, QByteArray& pText) const override;
  void WriteRowText(const Ref<IMetaDataFormatter>& pItem, const char* pText, qsizetype pSize) override;
  // A row's record names its parent's row number; nothing else reads the tree around it.
  bool FileRowsMayBeRecords() const override { return true; }
  void EndLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags& pFlags) override;
  void EndList(const Ref<IViewTypeColumns>& pColumns) override;
  // A presenter writes nothing into a snapshot.
  void ExportPresenter(const Ref<IInterface>&) override {}
  // Every row goes through here on the writer thread, its values bound (tests put a
  // failing statement in place).
  virtual void RunStatement(TSQLiteQuery& pQuery);

public:
  // The statements a row runs, in the order of the prepared queries.
  enum TRowStatement : uint8_t {
    rsRootMetaData,
    rsFolder,
    rsFile,
    rsUpdateNSRight,
    rsMetaData,
    rsFolderMetaData,
    rsFileMetaData
  };
  struct TRowBatch;
  class TRowWriter;

private:
  void PrepareTables();
  void PrepareQueries();
  void WriteRoot(const Ref<IHierarchicalElement>& pElement, const QList<Ref<IColumn>>& pColumns);
  void WriteRootMetaData(const Ref<IHierarchicalRoot>& pRoot, const TShellColumnId& pColumn);
  void InsertRootMetaData(const TShellColumnId& pColumn, const QString& pValue);
  void InsertMetaData(int pId, const TShellColumnId& pColumn);
  // What the exported columns ask of every row (kept while the same list comes again).
  void NoteColumns(const QList<Ref<IColumn>>& pColumns);
  // The dictionary numbers of the value columns.
  void NumberValueColumns();
  // Whether the rows carry the compared growth, decided by the root's state and the columns.
  bool SavesComparedGrowth(const Ref<IHierarchicalRoot>& pRoot) const;
  // The rows of pItem's record: the row itself and its value rows, numbered.
  void AddRecord(const Ref<IHierarchicalElement>& pElement, const char* pText, qsizetype pSize);
  int64_t ParentNumber(const Ref<IHierarchicalElement>& pElement) const;
  // The batch being filled, handed to the writer thread when full.
  TRowBatch& Batch();
  void HandOverIfFull();
  // Runs the rows of pBatch (on the writer thread).
  void RunBatch(const TRowBatch& pBatch);
  // Rolls back, closes and removes the temporary file; never raises.
  void Abandon() noexcept;
  void CloseQueries() noexcept;

  TSQLiteConnectionPtr fConnection;
  std::unique_ptr<TRowWriter> fWriter;
  std::unique_ptr<TRowBatch> fBatch;
  std::unique_ptr<TSQLiteTransaction> fTransaction;
  TSQLiteQueryPtr fInsertRootMetaDataQuery;
  TSQLiteQueryPtr fInsertFolderQuery;
  TSQLiteQueryPtr fInsertFileQuery;
  // The inserts of 2, 4, 8 and 16 files at once (cFileRowsAtOnce).
  std::array<TSQLiteQueryPtr, 4> fInsertFilesQueries;
  TSQLiteQueryPtr fUpdateNSRightQuery;
  TSQLiteQueryPtr fInsertMetaDataQuery;
  TSQLiteQueryPtr fInsertFolderMetaDataQuery;
  TSQLiteQueryPtr fInsertFileMetaDataQuery;
  int64_t fCurrentNSLeftValue = 0;
  int64_t fCurrentFileId = 0;
  // Folder element -> its number, for the folders whose children are being written.
  QHash<const IHierarchicalElement*, int64_t> fParentFolders;
  QHash<TShellColumnId, int> fMetaDataIds;
  bool fSaveComparedGrowth = false;
  QList<Ref<IColumn>> fNotedColumns;
  bool fOwnerExported = false;
  bool fHasValueColumns = false;
  // The columns with value rows, in the order of the list, and their dictionary numbers
  // (known once the root information is written).
  QList<TShellColumnId> fValueColumns;
  std::vector<int> fValueColumnNumbers;
  int fSizeChangeNumber = 0;
  // The row shape is settled when the list begins: the pool may make records.
  bool fPureRows = false;
  QByteArray fRecord; // a record the caller's thread makes itself
  QString fTemporaryPath;
  TDescriptor fTemporaryHold; // the temporary file's lock, held while it is written
  uint64_t fBatchesRun = 0;   // by the writer thread
  // A statement failed: the rest of the run writes nothing more.
  bool fFailed = false;
  bool fFinished = false;
  bool fRootWritten = false;
};

// Registers the snapshot writer under "sqlite" as IExportMaster.
void RegisterSQLiteExporter();
