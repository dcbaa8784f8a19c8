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
// One export on one thread, as every exporter.
#pragma once

#include "core/xml/Qiv.XMLUtils.FileStream.h"
#include "exporting/Qiv.Hierarchical.Exporting.h"
#include "model/Qiv.AssocSizeArray.h"
#include "model/Qiv.FileAge.Interfaces.h"

#include <QList>
#include <QVariantList>
#include <memory>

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
  // compared tree when the root shows them, else the node's own.
  virtual TNodeSizeData GetNodeSizeData(const Ref<IHierarchicalElement>& pNode, bool pWithStatistics);

private:
  // One written node whose "Folder" is still open.
  struct TOpenNode
  {
    Ref<IHierarchicalElement> Node;
    bool IsRootFolder = false;
    bool IsAggregateRoot = false;
    bool HasChildren = false;
  };

  void WriteRootHeader(const Ref<IHierarchicalRoot>& pRoot);
  void WriteColumns(const Ref<IHierarchicalElement>& pNode, const Ref<IViewTypeColumns>& pColumns,
                    const Ref<IExportViewModel>& pViewModel);
  void WriteSizeAttributes(TXMLAttributes& pAttributes, const Ref<IBasicSizeData>& pSize);
  void WriteStatistics(const Ref<IHierarchicalElement>& pNode);
  void WriteSizeArray(const QString& pTag, const Ref<ICustomAssocSizeArray>& pArray);
  void CloseNode(const TOpenNode& pNode);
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
  std::unique_ptr<TXMLFileStream> fStream;
  TMetaDataArray fOptionalSizeColumns;
  QList<TOpenNode> fOpenNodes;
  TXMLAttributes fAttributes;
  bool fFailed = false;
  bool fDone = false;
};

// Registers the scan-file writer under "xml" and "xml.zip" as IExportMaster.
void RegisterScanFileExporters();
