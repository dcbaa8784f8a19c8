// The exporter class tree and the base export: IExportMaster, the walk over a tree or a
// list with progress, cancellation, the recursion level and a row filter (TBaseExport),
// the exporters that write a file (TFileExport) and the text-file writer (TFileStreamExport:
// UTF-8, byte-order mark only at the start of a file, CR LF lines, append or replace).
//
// An exporter is used once: created, PerformExport, Dispose, released. PerformExport takes
// its own copies of everything it reads of the settings when it starts (the model snapshot,
// its medium's TMediaSettings and the column set), so an export may run on any one thread
// while the settings change on the main thread. Nothing of an exporter is shared with
// other threads, except with the jobs of its own row pool while a list is written: they
// read the list's state (which stays put meanwhile) to make rows ahead of the writer (see
// RowTextIsPure), and the list waits for them before it ends.
//
// File safety: replacing a file writes a temporary file in the target's folder and renames
// it over the target when the export ends (also when it was cancelled: a cancelled export
// keeps the rows it wrote); a failed export removes the temporary file and leaves the
// former file as it was. Appending cuts the file back to its former length on failure.
// The file is opened through TReportFile (core/files): never through a final link, only a
// regular file, and an appended file locked until the export ends.
#pragma once

#include "core/threading/Qiv.Threading.Futures.h"
#include "core/threading/Qiv.Threading.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.ViewModel.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "reports/text/Qiv.Hierarchical.Exporting.ReadAhead.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QFile;
class TReportFile;
class IQivProgressControl;

// One exporter run: PerformExport once, then Dispose.
class IExportMaster : public virtual IDisposable
{
public:
  virtual void PerformExport(const TExportSettings& pExportSettings) = 0;
};

// What every row is told about its place: first and last of its level, without included
// children, last on every level up to the root.
struct TExportRowFlags
{
  bool First = false;
  bool Last = false;
  bool NoChildren = false;
  bool LastOnEveryLevel = false;
};

// The view model rows are read through (the scan tree's, or a list's).
using IExportViewModel = IViewModelProvider<IHierarchicalElement>;
// Accepts the items a report lists.
using TMetaDataFormatterPredicate = std::function<bool(const Ref<IMetaDataFormatter>&)>;

class TBaseExport : public TDisposableObject, public virtual IExportMaster, private IReadAheadWalk
{
public:
  TBaseExport();
  ~TBaseExport() override;

  // Ends the run: closes the progress unless the caller owns it. A second call does nothing.
  void Dispose() override;
  // The export run (see the .cpp).
  void PerformExport(const TExportSettings& pExportSettings) override;

  // Takes the copies of the settings this run reads: the model snapshot, the medium's
  // settings and the column set (once; PerformExport calls it when the caller has not). A
  // caller that runs the export on another thread calls it first on the thread that owns
  // the settings, so the copies never meet a change of the settings.
  void TakeSettings();
  // The caller drives the progress control itself (nested exports).
  void SetProgressInitialized(bool pValue) { fProgressInitialized = pValue; }

  // The report title: pExportTitle when not empty, else the product name, " Report, " and
  // the local date and time (short date, two blanks, short time).
  static QString GetExportTitleLine(const QString& pExportTitle);
  // The item's title, then the root's description and excluded-objects texts, each after
  // " - ". Empty for nil.
  static QString GetExportHeaderLine(const Ref<IHierarchicalObject>& pRoot);
  // The drive line of a report header: "Drive: " with the root's drive, or "Quota Usage: "
  // with the item's own figures, then size, used and free space, each followed by
  // pDivider; "n/a" for a missing amount; empty for nil and when both figures are missing.
  static QString GetDriveInformationString(const Ref<IHierarchicalObject>& pItem, const QString& pDivider);
  // The header of one column: its caption; with units left out and a fixed size unit, size
  // columns get " (" unit ")".
  static QString GetColumnCaption(const Ref<IColumn>& pColumn, const TMediaSettings& pMedia);
  // The column model's text columns of this program (quoted in CSV files).
  static bool IsTextColumn(const TShellColumnId& pColumn);

protected:
  // Makes a silent progress control when none is given, shows it, and asks for synchronous
  // column values for the run.
  virtual void Initialize();
  virtual void WriteReportHeader(const Ref<IHierarchicalObject>& pObject) {}
  virtual void BeginLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags& pFlags) {}
  virtual void EndLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags& pFlags) {}
  virtual void BeginList(const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) {}
  virtual void EndList(const Ref<IViewTypeColumns>& pColumns) {}
  virtual void ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags,
                           const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) = 0;
  virtual bool IsCanceled();
  // The formatted values of the medium's visible columns joined by pSeparator (the
  // medium's list separator when empty).
  virtual QString GetElementLine(const Ref<IMetaDataFormatter>& pItem, TMediaType pMedia,
                                 const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel,
                                 const QString& pSeparator);
  // A presenter that is no list: raises ENotImplemented here.
  virtual void ExportPresenter(const Ref<IInterface>& pPresenter);
  virtual TMediaType MediaType() const = 0;
  virtual void WriteSeparator() {}
  // The order of a node's children when no view model sorts them (as the tree holds them
  // here).
  virtual void OrderChildren(QList<Ref<IMetaDataFormatter>>& pRows) {}
  // The column set of a list no presenter describes: a copy of the settings' columns, with
  // the screen's choice copied to the medium when it uses the details-view columns.
  virtual Ref<IViewTypeColumns> GetColumns();

  // Whether a row's line is made of nothing but the row and the list being written (its
  // columns, view model and size format), whatever the row's flags and level: then the
  // walk makes the lines of a folder's file rows on the exporter's pool ahead of the
  // writer (AppendRowText, any thread while a list is written) and the writer hands them
  // to WriteRowText where ProcessNode would have written the row.
  virtual bool RowTextIsPure() const { return false; }
  // The row's text as ProcessNode writes it, in UTF-8, appended to pText (nothing when it
  // writes no line). Reads only what stays put while a list is written.
  virtual void AppendRowText(const Ref<IMetaDataFormatter>& pItem, QByteArray& pText) const {}
  // Writes the text AppendRowText made for pItem.
  virtual void WriteRowText(const Ref<IMetaDataFormatter>& pItem, const char* pText, qsizetype pSize) {}
  // Whether WriteRowText writes the text it is given and nothing else, whatever the row and
  // its flags: then the walk hands the ready texts of a folder's consecutive file rows to
  // WriteJoinedRowTexts at once, as they lie one after the other.
  virtual bool RowTextsJoin() const { return false; }
  virtual void WriteJoinedRowTexts(const char* pText, qsizetype pSize) {}
  // Whether the file rows the row pool prepares may be records of the files the scan kept
  // rather than nodes of the tree (IFolderData::KeptFileRows): they answer every cell, their parent
  // and path as the nodes do, but are no children of their folder. Not for a writer that
  // hands the rows to code of others (a filter) or that reads the tree around a row.
  virtual bool FileRowsMayBeRecords() const { return false; }
  // Inside the walk's WriteRowText: the flags of the row being written.
  const TExportRowFlags& RowTextFlags() const { return fRowTextFlags; }

  // One cell: the view model's text (or the item's own) in the medium's size format.
  QString GetFormattedValue(const Ref<IMetaDataFormatter>& pItem, const TShellColumnId& pColumn,
                            const Ref<IExportViewModel>& pViewModel) const;
  // The cells of the list being written, column pColumn of ListColumnIds: GetFormattedValue's
  // text, made by the column's rule (TViewModelCells, decided when the list began) where the
  // list's view model writes its texts so. pObject is RowObject(pItem). Any thread while a
  // list is written.
  QString ListCellText(const Ref<IMetaDataFormatter>& pItem, IHierarchicalObject* pObject, qsizetype pColumn) const;
  // pItem's hierarchical object, read once per row for ListCellText (nil without rules).
  Ref<IHierarchicalObject> RowObject(const Ref<IMetaDataFormatter>& pItem) const;
  // Whether column pColumn's text is a whole number in decimal digits alone: then
  // ListCellNumber is its number (NoPlainValue for an empty cell).
  bool ListCellIsNumber(qsizetype pColumn) const
  {
    return pColumn < qsizetype(fListNumberCells.size()) && fListNumberCells[size_t(pColumn)];
  }
  int64_t ListCellNumber(const Ref<IMetaDataFormatter>& pItem, IHierarchicalObject* pObject, qsizetype pColumn) const;
  QString GetColumnHeaderLine(const Ref<IViewTypeColumns>& pColumns, const QString& pSeparator);
  bool IncludeColumnHeaders() const;
  bool IncludeSummary() const;
  // The visible columns of the medium in display order (those of the list being written
  // are taken once per list).
  QList<Ref<IColumn>> VisibleColumns(const Ref<IViewTypeColumns>& pColumns) const;
  // Writes one list or tree (see the .cpp).
  void ExportList(const Ref<IInterface>& pItems, const Ref<IViewTypeColumns>& pColumns,
                  const TRecursionLevel& pRecursionLevel, const Ref<IExportViewModel>& pViewModel);

  const TExportSettings& GetExportSettings() const { return fExportSettings; }
  // The list being written: its columns, their ids in display order and its view model.
  const Ref<IViewTypeColumns>& ListColumns() const { return fListColumns; }
  const QList<TShellColumnId>& ListColumnIds() const { return fListColumnIds; }
  const Ref<IExportViewModel>& ListViewModel() const { return fListViewModel; }
  // The drive line of the export's object (the settings' hierarchical object, which is the
  // first item of RootFolder when that is a hierarchical object); empty without one.
  QString GetRootDriveInformation(const QString& pDivider) const;
  // The copies taken when the run started.
  const TModelSettings& Options() const { return *fOptions; }
  TMediaSettings& Media() const { return *fMedia; }
  const Ref<IQivProgressControl>& Progress() const { return fProgress; }
  // The level of the row being written: 0 for the exported root or the top items of a
  // list, one more per level below; inside BeginLevel the level of the parent row.
  int Level() const { return fLevel; }
  // Rows left out because they cannot be written in this format (counted by descendants).
  int64_t fLeftOutRows = 0;

private:
  // The tests reach SetPreparedRowsLimit through it.
  friend class TBaseExportTestSeam;
  // The rows that the row pool's prepared folders may hold ahead of the writer before no
  // more are asked for (0: the default), so that tests reach that bound with small trees.
  static void SetPreparedRowsLimit(int64_t pRows);
  // Writes the rows below pSource (whose row has pSourceFlags) and, level by level, the
  // rows below them: each row, then its level (BeginLevel, its rows, EndLevel). The open
  // levels are kept on a stack of the walk's own, so the depth of a tree costs no stack of
  // the thread.
  void ExportElements(const Ref<IInterface>& pSource, const TExportRowFlags& pSourceFlags);
  // The rows below pSource in the view model's order; pEnumerates: it has a row list;
  // pFilled (when given): the rows were filled for this request (the files of a folder
  // read from its source); pReady (when given): what the pool made of the rows, if it did.
  QList<Ref<IMetaDataFormatter>> ChildrenOf(const Ref<IInterface>& pSource, const TRecursionLevel& pLevel,
                                            bool& pEnumerates, bool* pFilled = nullptr, TPreparedRef* pReady = nullptr);
  // Asks for one folder's children (starts its fill), then sorts them and makes the text
  // of its file rows; on a pool thread or the writer's.
  void StartFolder(TPreparedFolder& pFolder);
  void PrepareFolder(TPreparedFolder& pFolder) override;
  // Puts pRows in the order the walk writes them (the view model's sort, else
  // OrderChildren).
  void SortRows(QList<Ref<IMetaDataFormatter>>& pRows) override;
  // The children of a folder for the walk: taken from the read-ahead when it has asked
  // for them already, else asked for now; the read-ahead then moves on. When the pool
  // prepared the folder, pReady gets it (its rows already in order) and the answer is nil.
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> TakeChildren(const Ref<IHierarchicalElement>& pElement,
                                                                 const TRecursionLevel& pLevel, bool& pFilled,
                                                                 TPreparedRef* pReady);
  // The children of pFolder as the walk asks for them (GetEnumeratorFiltered), the kept
  // files as records where FileRowsMayBeRecords.
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> FolderChildren(const Ref<IHierarchicalElement>& pFolder,
                                                                   const TRecursionLevel& pLevel);
  // Lets go of the file nodes filled for pElement once the walk is done with them (while
  // the row pool prepares rows, its next job does).
  // pLane: the row pool's lane of the thread that filled them (-1: none).
  void ReleaseFilled(const Ref<IHierarchicalElement>& pElement, int pLane = -1) override;
  void WriteItem(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags);
  void CountSkipped(const Ref<IMetaDataFormatter>& pItem);
  void Step(int64_t pAmount);
  TRecursionLevel ChildrenLevel(const Ref<IInterface>& pSource) const override;
  // With the PrefetchFiles setting and more than one thread allowed: the files of the
  // list's folders are loaded, and their expensive visible columns computed, ahead of the
  // writer on the exporter's own pool until the list ends (StopPrefetch). Not while the row
  // pool prepares the rows: its jobs compute every cell ahead of the writer.
  void StartPrefetch(const Ref<IInterface>& pItems, const Ref<IViewTypeColumns>& pColumns,
                     const TRecursionLevel& pRecursionLevel);
  void StopPrefetch();

  TExportSettings fExportSettings;
  Ref<IQivProgressControl> fProgress;
  std::shared_ptr<const TModelSettings> fOptions;
  Ref<TMediaSettings> fMedia;
  Ref<IViewTypeColumns> fSettingsColumns;
  bool fWasInitialized = false;
  bool fNoAsync = false;
  bool fProgressInitialized = false;
  int fLevel = 0;
  TExportRowFlags fRowTextFlags;
  // The export's object as an element, for the view model's texts (taken once per run).
  Ref<IHierarchicalElement> fCurrentElement;
  // The list being written, and its visible columns.
  TRecursionLevel fListLevel;
  Ref<IViewTypeColumns> fListColumns;
  QList<Ref<IColumn>> fListVisibleColumns;
  QList<TShellColumnId> fListColumnIds;
  Ref<IExportViewModel> fListViewModel;
  // The medium's size format while a list is written.
  std::optional<TSizeFormat> fListSizeFormat;
  // The rules of the list's cells, one per column of fListColumnIds, while the list's view
  // model writes its texts by them (else empty), and which of them are plain numbers.
  std::vector<TViewModelCells::TRule> fListCellRules;
  std::vector<bool> fListNumberCells;
  Ref<IDataModelUnloader> fUnloader;
  // The read-ahead: while a list that includes files is written, the children of the next
  // folders of the walk (in the walk's order) are asked for ahead of the writer, so that
  // the fills that read the folders' files from their source run on the global pool in
  // parallel, a window of folders ahead. The writer takes them in order.
  std::unique_ptr<TReadAhead> fReadAhead;
  int64_t fBudget = 0;
  bool fCountSkipped = true;
  // The list's rows are made on the row pool ahead of the writer (RowTextIsPure, more than
  // one thread allowed, and a view model whose texts and order may be read on any thread).
  bool fPrepareRows = false;
  // With fPrepareRows: the ready texts of consecutive file rows are written at once
  // (RowTextsJoin).
  bool fJoinRowTexts = false;
  Ref<IWorkerThreadPool> fRowPool;
  // The background prefetch: the pool (made on first use, kept while the exporter lives)
  // and the token that ends the current list's prefetch.
  Ref<IWorkerThreadPool> fPrefetchPool;
  Ref<ICancellationToken> fPrefetchCancel;
};

// Computes the listed columns of the files of one folder ahead of the writer, so that the
// writer finds their values in the metadata cache. It waits while paused and ends when
// cancelled (at the next file or column) and at once for single-threaded enumerators.
class TPrefetchMetaDataWorkItem : public TBasicWorkItem
{
public:
  TPrefetchMetaDataWorkItem(Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> pFiles,
                            const TRecursionLevel& pRecursionLevel, QList<TShellColumnId> pColumns,
                            Ref<ICancellationIndicator> pCancellationIndicator);
  // Created and added to pPool ahead of the normal items.
  static Ref<IWorkItem> CreateAndQueue(const Ref<IWorkerThreadPool>& pPool,
                                       Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> pFiles,
                                       const TRecursionLevel& pRecursionLevel, QList<TShellColumnId> pColumns,
                                       Ref<ICancellationIndicator> pCancellationIndicator);
  void DoWork() override;

  // The columns worth computing ahead: this program's background columns (owners,
  // permissions, versions, hashes, link targets, ...) and the property-system columns
  // except the item identifier list.
  static bool NeedsPrefetch(const TShellColumnId& pColumn);

private:
  const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> fFiles;
  const TRecursionLevel fRecursionLevel;
  const QList<TShellColumnId> fColumns;
};

class TFileExport : public TBaseExport
{
public:
  explicit TFileExport(const QString& pFilePath);
  // Overrides the medium's AppendtoFiles for this exporter.
  void SetAppendToFile(bool pValue) { fAppendOverride = pValue ? 1 : 0; }
  QString FilePath() const { return fFilePath; }

protected:
  void Initialize() override;
  bool AppendToFile() const { return fAppendToFile; }

  QString fFilePath;

private:
  int fAppendOverride = -1;
  bool fAppendToFile = true;
};

class TFileStreamExport : public TFileExport
{
public:
  explicit TFileStreamExport(const QString& pFilePath);
  ~TFileStreamExport() override;

  // Flushes and closes the file (see the file safety rule above), then ends the run.
  void Dispose() override;
  void PerformExport(const TExportSettings& pExportSettings) override;

  void SetFilterPredicate(TMetaDataFormatterPredicate pPredicate) { fFilterPredicate = std::move(pPredicate); }

  // Runs a new exporter made by pCreate on a temporary file and answers the file's text
  // (followed by CR LF, except for ".html" files). The caller owns the progress control.
  static QString GetReportAsString(const std::function<Ref<TFileStreamExport>(const QString&)>& pCreate,
                                   const QString& pExtension, const TExportSettings& pSettings,
                                   const TMetaDataFormatterPredicate& pPredicate);

protected:
  void Initialize() override;
  // Two line breaks.
  void WriteSeparator() override;
  // Text into the writer's buffer (UTF-8).
  void Write(const QString& pText);
  void WriteBytes(const char* pText, qsizetype pSize);
  void WriteLine(const QString& pText = QString());
  // More than 5 bytes have reached the file itself (the buffer does not count).
  bool SomethingWritten() const;
  // Appending before anything of this run reached the file: when the file ends with
  // pTail, the report continues in its place (a report taken back gets it again).
  bool ContinueBefore(const QByteArray& pTail);
  bool Accepts(const Ref<IMetaDataFormatter>& pItem) const { return !fFilterPredicate || fFilterPredicate(pItem); }

  TMetaDataFormatterPredicate fFilterPredicate;

private:
  void FlushBuffer();
  void CloseFile(bool pKeep);

  std::unique_ptr<TReportFile> fFile;
  QByteArray fBuffer;
  int64_t fFormerLength = 0;
  int64_t fFilePosition = 0;
  bool fFailed = false;
};

// Writes a cell's control characters as their visible symbols (U+2400 block), so one item
// stays one line.
QString ControlCharactersAsSymbols(const QString& pText);
