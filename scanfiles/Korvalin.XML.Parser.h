// Reading an XML scan file back into a scan root.
//
// TKVXMLParser<T> is the driver every scan-file reader shares: it runs the streaming parser
// (Qiv.XML.Parser), collects the text of each element, keeps the flags of a parse
// (cancelled, aggregate root found, full export) and builds the error message. TKVXMLReader
// gives the elements their meaning: a "Root" element becomes a root of the list of roots,
// created for "dsmxml:" + the stored path (so it never reuses an open root), header values
// become root values, "Folder" elements become the nodes of its tree (sizes, dates, column
// texts), statistics by extension, owner and file age are stored at the nodes that carry
// them (the tree sums them upward when asked), and the largest files and the root's
// patterns are restored. The root ends as a previous state read from a file.
//
// A file that is malformed, truncated or inconsistent (a statistics element or a folder end
// without a current folder, nesting or texts beyond the parser's bounds) ends the read: the
// message names the file, line and column, the root being built is disposed, and Parse
// answers nil. Roots of a grouped file that were complete before the error stay.
//
// Names and numbers of a file are outside input, never taken at face value. A folder name
// that no folder can have (empty, ".", "..", with "/" or U+0000) or that a sibling has
// already, and a size or count that is no integer of 64 bits or is negative (outside a file
// of the differences of a comparison) end the read the same way, naming the element. A path
// outside the root's tree is never taken: a folder keeps the path of its place in the tree,
// a largest file that lies elsewhere (or has no valid name) is left out, and the elements
// left out are counted (LeftOutCount) for the warning the user is shown.
//
// The reader changes one setting: a file of the aggregate root of grouped scans switches
// scan grouping on, through IScanGroupingSettings from the service container (nothing when
// none is registered).
//
// One reader per file and thread; the events run on the thread that calls Parse.
#pragma once

#include "classification/Qiv.PatternMatching.Interfaces.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.Version.h"
#include "core/threading/Qiv.Progress.h"
#include "core/threading/Qiv.Threading.Futures.h"
#include "core/time/Qiv.FileTime.h"
#include "core/xml/Qiv.XML.Parser.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.AssocSizeArray.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.FileAge.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "scanfiles/Korvalin.ScanFiles.Interfaces.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <string_view>
#include <vector>

template <class T>
class TKVXMLParser : public TxmlParserMS, public virtual ICancellationIndicator, public virtual IQIVXMLParser<T>
{
public:
  // The most characters an element's text may collect.
  static constexpr qsizetype cMaxTextLength = qsizetype(1) << 20;
  // Scan files nest as deep as the trees they hold, and a scanned folder chain may be far
  // longer than the longest path the system takes (it is walked through folder
  // descriptors). The bound is still a bound: every open level keeps its path while the file
  // is read.
  static constexpr int cMaxScanFileDepth = 16384;
  // The longest chain of folders (the root's own folder included) a scan file holds: the
  // elements above the tree ("Root", the aggregate's "Root") and those inside the deepest
  // folder (its values, statistics and their items) take the rest of cMaxScanFileDepth.
  static constexpr int cMaxScanFileFolders = cMaxScanFileDepth - 8;

  TKVXMLParser()
  {
    OnCharacters = [this](const QString& pChars) { HandleCharacters(pChars); };
    OnStartDocument = [this] { HandleStartDocument(); };
    OnEndDocument = [this] { HandleEndDocument(); };
    // Scan files are large: the document is tokenized ahead while the tree is built.
    SetReadAhead(true);
    // Text of white space only is ignored (see HandleCharacters): the parser drops it.
    SetSkipBlankText(true);
    SetMaxDepth(cMaxScanFileDepth);
  }

  // ---- IQIVXMLParser
  bool CanceledByUser() override { return fCanceledByUser; }
  bool VirtualRootDetected() override { return fVirtualRootDetected; }
  bool ReportIsFullExport() override { return fReportIsFullExport; }
  QString LastErrorMessage() override { return fLastErrorMessage; }
  // ---- ICancellationIndicator
  bool IsCancellationRequested() override { return fTerminated; }

  virtual bool IsTerminated() { return fTerminated; }

protected:
  // Runs the parser on pFileName; errors end up in fLastErrorMessage. Answers the result.
  T ParseFile(const QString& pFileName)
  {
    fXMLFileName = pFileName;
    try {
      TxmlParserMS::Parse(pFileName);
    } catch (const EXMLParseError&) {
      // The message was set by HandleParseError.
    } catch (const EAbort&) {
      // A handler ended the parse; it set the message and terminated.
    } catch (const Exception& lError) {
      // The file could not be opened (or the archive not read).
      if (fLastErrorMessage.isEmpty())
        fLastErrorMessage = FileErrorMessage(lError.Message(), false);
      Terminate(false);
    }
    if (!fRootDetected && fLastErrorMessage.isEmpty() && !fCanceledByUser)
      fLastErrorMessage = ResStr("No report information found in the XML file \"%1\".").arg(fXMLFileName);
    return fCurrentObject;
  }

  // "Could not parse XML file "name": message" and the position line.
  QString FileErrorMessage(const QString& pMessage, bool pWithPosition) const
  {
    QString lText = ResStr("Could not parse XML file \"%1\"").arg(fXMLFileName) + QStringLiteral(": ") + pMessage;
    if (pWithPosition)
      lText += QStringLiteral("\n") + ResStr("Line: ") + QString::number(LastError().Line) + QStringLiteral("; ") +
               ResStr("Column: ") + QString::number(LastError().Column);
    return lText;
  }

  void HandleParseError() override
  {
    if (!LastError().FatalError)
      return;
    if (fLastErrorMessage.isEmpty())
      fLastErrorMessage = FileErrorMessage(LastError().ErrorMessage, true);
    Terminate(false);
  }

  // Ends the parse: every later event is ignored.
  virtual void Terminate(bool pCanceledByUser)
  {
    fTerminated = true;
    fCanceledByUser = fCanceledByUser || pCanceledByUser;
    CloseProgress();
  }
  void CloseProgress()
  {
    if (fProgressControl && fCloseProgressOnTerminate) {
      fCloseProgressOnTerminate = false;
      fProgressControl->Close();
    }
  }

  void HandleCharacters(const QString& pChars)
  {
    if (fTerminated || IsBlank(pChars))
      return;
    if (fCurrentTagContent.size() + pChars.size() > cMaxTextLength) {
      // Recorded like a parser error: the position is the parser's.
      fLastErrorMessage = FileErrorMessage(ResStr("A text is longer than %1 characters.").arg(cMaxTextLength), false) +
                          QStringLiteral("\n") + ResStr("Line: ") + QString::number(CurrentLine()) +
                          QStringLiteral("; ") + ResStr("Column: ") + QString::number(CurrentColumn());
      Terminate(false);
      throw EAbort(fLastErrorMessage);
    }
    fCurrentTagContent += pChars;
  }
  virtual void HandleStartDocument()
  {
    fInFolderTag = false;
    fCanceledByUser = false;
    fTerminated = false;
    fRootDetected = false;
    fVirtualRootDetected = false;
    fReportIsFullExport = true;
    fLastErrorMessage.clear();
    fCurrentFolder = nullptr;
    fCurrentTagContent.clear();
  }
  virtual void HandleEndDocument() { CloseProgress(); }
  // Only white space (as QString::trimmed sees it): the text between elements.
  static bool IsBlank(const QString& pText)
  {
    for (const QChar c : pText)
      if (!c.isSpace())
        return false;
    return true;
  }

  bool fCanceledByUser = false;
  QString fXMLFileName;
  bool fTerminated = false;
  QString fCurrentTagContent;
  bool fInFolderTag = false;
  bool fReportIsFullExport = true;
  bool fRootDetected = false;
  bool fVirtualRootDetected = false;
  QString fLastErrorMessage;
  Ref<IHierarchicalElement> fCurrentFolder;
  Ref<ICustomAssocSizeArray> fCurrentSizeArray;
  // fCurrentSizeArray where it takes its items as one list; they wait in fPendingSizes
  // (at most cMaxPendingSizes) until its element ends.
  static constexpr size_t cMaxPendingSizes = 4096;
  TCustomAssocSizeArray* fBulkSizeArray = nullptr;
  std::vector<std::pair<QString, TStatisticValues>> fPendingSizes;
  T fCurrentObject{};
  Ref<IQivProgressControl> fProgressControl;
  bool fCloseProgressOnTerminate = false;
  TVersion fLastSeenVersion;
};

class TKVXMLReader : public TKVXMLParser<Ref<IHierarchicalRoot>>
{
public:
  // The roots are created in pRoots.
  explicit TKVXMLReader(const Ref<IScanRoots>& pRoots);
  ~TKVXMLReader() override;

  // Reads pFileName (".xml", or ".zip": the archive's first file) and answers the root
  // created last; nil when there is none, the read failed or was cancelled
  // (LastErrorMessage, CanceledByUser).
  Ref<IHierarchicalRoot> Parse(const QString& pFileName) override;

  // Reads pFileName into pRoots: the root, or nil. A failure's message goes to
  // pErrorMessage (empty when cancelled); a file that holds only part of the tree, or
  // whose elements were left out, sets pLimitedWarning to the warning the user is shown
  // (the root is still answered). Without pLimitedWarning the elements left out are told
  // in a dialog.
  static Ref<IHierarchicalRoot> ReadRootFromXMLFile(const Ref<IScanRoots>& pRoots, const QString& pFileName,
                                                    QString* pErrorMessage = nullptr,
                                                    QString* pLimitedWarning = nullptr);
  // The elements the last read left out for naming paths outside their root's tree.
  int LeftOutCount() const { return fLeftOut; }

  // Opens the scan files of pPath (names split at ";", double quotes group a name that
  // holds ";") one after the other as roots of pRoots; each name is a recently used file
  // path while it is read and stays one when it gave a root. Errors are shown. On the main
  // thread the reading is queued on the global pool and the call returns at once.
  static void LoadFromFile(const QString& pPath, const Ref<IScanRoots>& pRoots);

  // Texts of the file ("&quot;" "&amp;" "&lt;" "&gt;" "&apos;" and numeric references)
  // decoded once; an unknown or unterminated reference stays as it is.
  static QString HTMLDecode(const QString& pText);

protected:
  void HandleStartDocument() override;
  void Terminate(bool pCanceledByUser) override;

  // When pTypeName is the aggregate root, switches grouping on and notes it.
  virtual void HandleRootType(const QString& pTypeName);
  // Creates the root for the stored path (at the end of "Path").
  virtual void AddRoot(const QString& pPath);
  // Makes (or finds) the root of pPath in the list (pShow: as a root the views show) and opens
  // it for the elements that follow: the file's file ages, its state as a stored scan, its
  // scan time. A path that no kind of root takes ends the read; a root made for it leaves
  // the list again.
  Ref<IHierarchicalRoot> OpenRoot(const QString& pPath, bool pShow);
  virtual void HandleStartElement(const QString& pName, const TXMLRawAttributes& pAttributes);
  virtual void HandleEndElement(const QString& pName);
  // The final state of the root at the end of its "Root" element.
  virtual void FinishRoot();
  // A header value of the current root; nothing without one.
  virtual void SetRootValue(const QString& pName, const QString& pValue);
  virtual void BeginTopFiles();
  virtual void AddTopFile(const QXmlStreamAttributes& pAttributes);
  // A column element of the current folder; false when pTag is none.
  virtual bool HandleFolderValue(const QString& pTag, const QString& pText);
  // The child of pFolder for a "Folder" element; pFolder becomes it.
  virtual void CreateNode(Ref<IHierarchicalElement>& pFolder, const QString& pPath, THierarchicalObjectType pType);
  virtual TFolderStates NewNodeStates();
  // The stored path of an open "Folder" element, and what became of it.
  struct TStoredPath
  {
    QString Path;              // empty for the root's own folder and "[N Files]" nodes
    bool Decided = false;      // settled: kept, or equal to the tree's
    QString PathName;          // the name the node took from the path
    QString TreePath;          // once settled: the node's full path
    QSet<QString> FolderNames; // the names of the sub-folders ended so far
  };
  // Settles the stored path of the current folder (fStoredPaths[pLevel]; before its first
  // child, or at its end): kept where it differs from the path its place in the tree gives.
  void DecideStoredPath(qsizetype pLevel);
  // Before the current folder is renamed: its sub-folders keep the paths they have.
  void KeepChildPaths();
  // Adds the waiting items to the current size list.
  void FlushSizes();

  // Ends the read with a message naming the file and the current position.
  [[noreturn]] void Fail(const QString& pMessage);
  // Whether pName can be the name of an item in a tree: neither empty nor "." or "..",
  // and without "/" or U+0000.
  static bool IsItemName(const QString& pName);
  // Ends the read unless pName, given by the element pElement, can name a folder.
  void CheckFolderName(const QString& pElement, const QString& pName);
  // Ends the read when a size or count attribute of pElement is no integer of 64 bits, or
  // is negative outside a file of differences.
  void CheckCounts(const QString& pElement, const TXMLRawAttributes& pAttributes);
  // Whether pPath is the current root's path or lies below it (one trailing "/" aside),
  // with every step below it an item name.
  bool InsideRootTree(const QString& pPath) const;

  Ref<IScanRoots> fRoots;
  QString fFileName;
  TQivFileTime fXMLReportDate;
  bool fNeedToAddFolder = true;
  Ref<ITopSizeList> fTopFiles;
  Ref<IFileAges> fFileAges;
  int64_t fFoldersCount = NoPlainValue;
  // Nodes made while the root had no age intervals, to give them the file's intervals
  // when these come after them.
  QList<Ref<IHierarchicalElement>> fNodesWithoutAges;
  // The "fullpath" of each open "Folder" element, innermost last.
  QList<TStoredPath> fStoredPaths;
  Ref<IPatterns> fCurrentPatterns;
  QStringList fCurrentPathPatterns;
  bool fReadingPathPatterns = false;
  bool fPathPatternsExclude = false;
  Ref<IFuture<bool>> fIsAccessibleFuture;
  // The age intervals of the file's first distribution, looked up before the read: nodes
  // take their intervals from the root when they are made.
  Ref<IFileAges> fFirstFileAges;
  // The current root got fFirstFileAges before its tree was made.
  bool fFirstAgesGiven = false;
  // The header's title, given again when the root is finished (the root's notifications
  // while it is built reset an automatic title).
  QString fRootTitle;
  // Per open "Root" element: whether it is the aggregate root of grouped scans.
  QList<bool> fRootTypes;
  // fCurrentObject is being built (from its "Path" to the end of its "Root").
  bool fRootOpen = false;
  // The current root's file holds the differences of a comparison: sizes may be negative.
  bool fHoldsDifferences = false;
  // Elements left out for naming paths outside their root's tree.
  int fLeftOut = 0;

private:
  // The intervals of the first "FileAgeDistribution" of pFileName; nil when there is none
  // (or the file's root keeps no file ages, or the file cannot be read).
  static Ref<IFileAges> PeekFileAges(const QString& pFileName);
  void StartElement(const QString& pName, const TXMLRawAttributes& pAttributes);
  void EndElement(const QString& pName);
  void ReadFileAgeDistribution(const TXMLRawAttributes& pAttributes);
  void AddPatterns(const Ref<IPatterns>& pPatterns);
  // The name of a list item from its value's bytes, as Attribute reads it; the names of
  // extensions and owners repeat, so they are kept by their bytes in a table of fixed size.
  QString ItemName(std::string_view pBytes);
  // The current folder's setter (nil when it has none), looked up once per folder.
  IViewTypeSetter* FolderSetter();
  void ForgetLookups();

  Ref<ICancellationIndicator> fRootCancellation;
  const void* fRootCancellationOf = nullptr;
  // Start elements until the root is asked again whether it was cancelled.
  static constexpr int cCancellationCheckEvery = 64;
  int fStartsToCancellationCheck = 0;
  Ref<IViewTypeSetter> fFolderSetter;
  const void* fFolderSetterOf = nullptr;
  Ref<IViewTypeSetter> fRootSetter;
  const void* fRootSetterOf = nullptr;
  QHash<QString, std::pair<bool, TShellColumnId>> fColumnsOfTags;
  struct TItemName
  {
    bool Made = false;
    std::string Bytes;
    QString Text;
  };
  std::vector<TItemName> fItemNames = std::vector<TItemName>(256);
  struct TTagColumn
  {
    QString Tag;
    bool Known = false;
    TShellColumnId Column;
  };
  std::array<TTagColumn, 16> fRecentTagColumns;
  Ref<TSizeData> fItemSize;
};

// The live root a comparison reader matched.
class IQIVXMLComparer : public virtual IQIVXMLParser<Ref<IHierarchicalRoot>>
{
public:
  virtual Ref<IHierarchicalRoot> GetCurrentCompareRoot() = 0;
};

// Reads a scan file as the earlier state of a live root: the file's root whose path is the
// live root's (exactly, one trailing "/" aside; with first-root matching the file's first
// root whatever its path) becomes a hidden root (names, paths, dates, sizes and statistics
// only; not in the list of roots) that the live root compares with. Files that hold only
// part of a tree or the differences of an earlier comparison are refused. Roots while a
// scan or comparison runs are not read.
class TKVXMLCompareReader : public TKVXMLReader, public virtual IQIVXMLComparer
{
public:
  // pRootToCompareWith: the live root, or the aggregate root of grouped scans.
  TKVXMLCompareReader(const Ref<IScanRoots>& pRoots, const Ref<IHierarchicalRoot>& pRootToCompareWith,
                      bool pMatchWithFirstRoot);

  Ref<IHierarchicalRoot> Parse(const QString& pFileName) override;
  Ref<IHierarchicalRoot> GetCurrentCompareRoot() override { return fCurrentCompareRoot; }

  // Loads pFileName as the comparison data of pRootToCompareWith; true when it was set. A
  // failure's message goes to pErrorMessage, or to an error dialog when it is nil. Raises
  // EArgumentException for an empty name.
  static bool CompareWithXMLFile(const QString& pFileName, const Ref<IScanRoots>& pRoots,
                                 const Ref<IHierarchicalRoot>& pRootToCompareWith, QString* pErrorMessage = nullptr);
  // Compares pRoot with pFileName as what it holds: a folder, or a file with the SQLite
  // header whatever its name (a snapshot, through its address), is read by a root of its
  // own; any other file is read as a scan file (CompareWithXMLFile, whose failures go to
  // pErrorMessage or a dialog). False when a scan file was not compared.
  static bool CompareWithFile(const Ref<IHierarchicalRoot>& pRoot, const QString& pFileName,
                              const Ref<IScanRoots>& pRoots, QString* pErrorMessage = nullptr);
  // Compares pRoot with a folder, snapshot or scan file (CompareWithFile); errors are shown.
  static void CompareXMLDoc(const Ref<IHierarchicalRoot>& pRoot, const QString& pCompareXMLFileName,
                            const Ref<IScanRoots>& pRoots);
  // The question after a comparison, where size changes show; asked only outside unattended
  // runs and while the settings still ask. The size-change columns are switched on whenever
  // the choice holds them. True when the question was asked. Runs on the main thread.
  static bool ShowSizeChangesAfterCompare();
  // Whether pPath equals the live root's path pRootPath (one trailing "/" of each aside).
  static bool SamePath(const QString& pRootPath, const QString& pPath);

protected:
  void Terminate(bool pCanceledByUser) override;
  void HandleRootType(const QString& pTypeName) override;
  void AddRoot(const QString& pPath) override;
  void HandleStartElement(const QString& pName, const TXMLRawAttributes& pAttributes) override;
  void HandleEndElement(const QString& pName) override;
  void FinishRoot() override;
  void SetRootValue(const QString&, const QString&) override {}
  void BeginTopFiles() override {}
  void AddTopFile(const QXmlStreamAttributes&) override {}
  bool HandleFolderValue(const QString& pTag, const QString& pText) override;
  TFolderStates NewNodeStates() override;

private:
  // Ends the read with pMessage as it stands.
  [[noreturn]] void Refuse(const QString& pMessage);
  Ref<IHierarchicalRoot> MatchingRoot(const QString& pPath);

  bool fSkipTagsTillNextRootTag = true;
  bool fMatchWithFirstRoot = false;
  Ref<IHierarchicalRoot> fCurrentCompareRoot;
  Ref<IHierarchicalRoot> fCompareRoot;
};
