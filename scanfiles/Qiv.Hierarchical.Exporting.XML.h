// The XML scan file writer: one scanned tree (a scan root, or the aggregate root of grouped
// scans with one nested "Root" per scan) with its header values, the exported columns and
// size totals of every node, the statistics by extension, owner and file age at the leaves
// of the written tree (the reader sums them upward), and the root's largest files. The
// reader (Korvalin.XML.Parser) turns such a file back into a root.
//
// Text level: UTF-8 with byte-order mark, the declaration version "1.0", encoding "UTF-8",
// standalone "no"; CR LF after every tag, no indentation; empty elements in the short form;
// texts and attributes escaped by TXMLFileStream. Booleans are "-1" and "0"; dates are
// empty elements with the 32-bit halves "Low" and "High"; "Path" and "Title" of the header
// are HTML-encoded before they are escaped as text.
//
// The target: ".xml" is written to a temporary file beside the target and renamed over it
// when the walk ends; a name ending in ".zip" is written to a temporary XML file, stored as
// the only entry of a temporary archive beside the target, and that archive renamed over
// the target. A failed write or a cancelled export leaves no new file and the former one
// untouched. Siblings are written in the order of their names, so the same tree gives the
// same file.
//
// One export on one thread, as every exporter; with more than one thread allowed, the text
// of the nodes (a node's start tag, columns and size totals; a leaf's statistics) is made
// on a pool of the exporter's own ahead of the writer, in the walk's order and within a
// bounded window, and the writer puts what was made into the file in that order. The file
// is the same byte for byte; a failure while a node's text is made is raised on the
// writer's thread where the node is written, as on one thread.
#pragma once

#include "core/xml/Qiv.XMLUtils.FileStream.h"
#include "model/Qiv.AssocSizeArray.h"
#include "model/Qiv.FileAge.Interfaces.h"
#include "platform/Platform.Files.h"
#include "reports/text/Qiv.Hierarchical.Exporting.h"

#include <QList>
#include <QVariantList>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

class TCustomXMLExport : public TFileExport
{
public:
  explicit TCustomXMLExport(const QString& pFilePath);
  // The container's form: the file path is the first argument.
  explicit TCustomXMLExport(const QVariantList& pArguments);
  ~TCustomXMLExport() override;

  // The walk, then the document closed and moved to the target (a cancelled walk: the
  // temporary files removed). Any failure removes them and propagates.
  void PerformExport(const TExportSettings& pExportSettings) override;
  // Removes what is left of an unfinished export; then ends the run. A second call does
  // nothing.
  void Dispose() override;

  // "TTopSizeFileList" with one "TopFile" per entry; the end tag is written also when an
  // entry fails.
  static void WriteTopSizeListToXML(const Ref<IEnumerable<Ref<IHierarchicalObject>>>& pTopFiles,
                                    TXMLFileStream& pXMLStream);
  // The HTML encoding of the header's "Path" and "Title": "&" "\"" "<" ">" as entities.
  static QString HTMLEncode(const QString& pText);
  // Whether pLevel covers the whole tree ("IsFullExport").
  static bool IsFullExport(const TRecursionLevel& pLevel);

protected:
  // The node's values as they are written.
  struct TNodeSizeData
  {
    Ref<ISizeData> SizeData;
    Ref<ICustomAssocSizeArray> Extensions;
    Ref<ICustomAssocSizeArray> Users;
    Ref<IFileAgeDistribution> FileAges;
  };

  TMediaType MediaType() const override { return cmXML; }
  void Initialize() override;
  void ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags,
                   const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel) override;
  void EndLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags& pFlags) override;
  // This exporter writes the scanned tree only.
  void ExportPresenter(const Ref<IInterface>&) override {}
  void OrderChildren(QList<Ref<IMetaDataFormatter>>& pRows) override;
  // The size data of pNode, and with pWithStatistics its statistics: differences to the
  // compared tree when the root shows them, else the node's own. Called on the pool's
  // threads too (only reads the tree; the nodes of a compared root are made on the
  // writer's thread).
  virtual TNodeSizeData GetNodeSizeData(const Ref<IHierarchicalElement>& pNode, bool pWithStatistics);
  void EndList(const Ref<IViewTypeColumns>& pColumns) override;

private:
  // What one node adds to the file, recorded as the writer's calls (see the .cpp).
  class TNodeText;
  // One node's part of the file: made on the pool or by the writer, written in order.
  struct TPendingNode;
  // The columns and view model of the list the nodes belong to.
  struct TListContext;
  class TPrepareNodesWorkItem;
  struct TPrepareJobs;
  using TPendingRef = std::shared_ptr<TPendingNode>;

  // One written node whose "Folder" is still open.
  struct TOpenNode
  {
    Ref<IHierarchicalElement> Node;
    bool IsRootFolder = false;
    bool IsAggregateRoot = false;
    bool HasChildren = false;
  };

  void WriteRootHeader(const Ref<IHierarchicalRoot>& pRoot);
  // The text of one node (any thread).
  void PrepareNode(TPendingNode& pNode);
  void MakeText(const TPendingNode& pNode, TNodeText& pText, std::exception_ptr& pError);
  void WriteNodeStart(const Ref<IHierarchicalElement>& pNode, const TListContext& pList, TNodeText& pText);
  void WriteColumns(const Ref<IHierarchicalElement>& pNode, const TListContext& pList, TNodeText& pText) const;
  static void WriteSizeAttributes(TXMLAttributes& pAttributes, const Ref<IBasicSizeData>& pSize,
                                  const TMetaDataArray& pOptional);
  void WriteStatistics(const Ref<IHierarchicalElement>& pNode, const TMetaDataArray& pOptional, TNodeText& pText);
  static void WriteSizeArray(const QString& pTag, const Ref<ICustomAssocSizeArray>& pArray,
                             const TMetaDataArray& pOptional, TNodeText& pText);
  // Hands one node's part to the pool (or makes it now) and writes what is ready.
  void Enqueue(TPendingRef pNode);
  void QueueBatch();
  TPendingRef NewNode();
  // Writes the ready parts from the front; with pAll (or a full window) it waits for them.
  void WritePending(bool pAll);
  void WriteNode(const TPendingNode& pNode, const TNodeText& pText, const std::exception_ptr& pError);
  // No job runs any more and nothing is pending (after a failure or cancellation: what
  // was made is dropped).
  void StopJobs();
  void CloseNode(bool pIsRootFolder, bool pIsAggregateRoot);
  const std::shared_ptr<const TListContext>& ListContext(const Ref<IViewTypeColumns>& pColumns,
                                                         const Ref<IExportViewModel>& pViewModel);
  // Closes the document and moves the result to the target.
  void Commit();
  // Removes the temporary files.
  void Discard();
  TXMLFileStream& Stream();

  bool fUseZipCompression = false;
  // The target given by the caller (the archive when zipping).
  QString fCompressedXMLFileFullPath;
  // The file the stream writes (a temporary file).
  QString fTemporaryPath;
  TDescriptor fTemporaryHold; // the lock of the temporary file beside the target
  std::unique_ptr<TXMLFileStream> fStream;
  QList<TOpenNode> fOpenNodes;
  TXMLAttributes fAttributes;
  std::shared_ptr<const TListContext> fList;
  // The parts asked for and not yet written, in the file's order, and those of them not
  // yet handed to the pool.
  std::deque<TPendingRef> fPending;
  std::vector<TPendingRef> fBatch;
  // Written parts that serve again.
  std::vector<TPendingRef> fSpare;
  // The text of a node the writer made itself while its job was still at it.
  std::shared_ptr<TNodeText> fScratch;
  std::shared_ptr<TPrepareJobs> fJobs;
  Ref<IWorkerThreadPool> fPool;
  // Whether the pool makes the nodes (decided for each list).
  bool fParallel = false;
  // The nodes of the current root are made on the writer's thread (a compared root).
  bool fInlineNodes = false;
  bool fFailed = false;
  bool fDone = false;
};

// Registers the scan-file writer under "xml" and "xml.zip" as IExportMaster.
void RegisterScanFileExporters();
