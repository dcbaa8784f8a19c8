// treemap_cells DIR WxH [--mode standard|bevel|cushion|phong] [--png FILE] [--jpeg FILE]
// [--quality N]: scans DIR, lays out its folder treemap at W x H as the treemap work item does
// (no padding between levels, so the cells of a folder tile it) and prints one CSV line per
// laid-out cell, depth first: Path,Size,X,Y,W,H (a folder's path with a trailing "/").
// --png and --jpeg write the painted picture (JPEG quality N, limited to 1..100, 100 unless
// given). bench/check-treemap-cells compares the cells with find.
#include "bench/BenchTrees.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "model/Qiv.AssocSizeArray.h"
#include "treemap/Qiv.Treemap.Export.h"
#include "treemap/Qiv.Treemap.Worker.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QTextStream>
#include <cstdio>

namespace {
// The scanned tree, copied once so that the work item's callbacks read plain values.
struct TCellsNode
{
  QString Path;
  QString Name;
  int64_t Size = 0;
  bool Folder = false;
  // Positions in the same vector, not pointers: they stay valid when the vector grows and moves
  // its nodes.
  std::vector<int> Children;
};

// The folders and files below pElement, level by level (a folder's level lists its
// sub-folders, its "[Files]" node and that node's files).
void CopyScannedTree(const Ref<IHierarchicalElement>& pElement, std::vector<TCellsNode>& pNodes, int pIndex)
{
  // Nodes are appended depth first. With a folder a holding f, and a file g beside a, the root is
  // 0, a is 1, f is 2 and g is 3; the root's Children are {1, 3} and those of a are {2}.
  const TRecursionLevel lLevel = TRecursionLevel::Create(
      Own(vt_DirLevel), 2147483647.0, false, THierarchicalObjectTypes{htFolder, htFile, htFileCollection}, nullptr);
  // The level is collected first, and the block below lets go of the enumerator before the
  // recursion starts.
  std::vector<Ref<IHierarchicalElement>> lLevelElements;
  {
    const Ref<IHierarchicalElementEnumerator> lChildren = pElement->GetEnumeratorFiltered(lLevel)->GetValue();
    while (lChildren && lChildren->MoveNext())
      lLevelElements.push_back(lChildren->GetCurrent());
  }
  for (const Ref<IHierarchicalElement>& lChild : lLevelElements) {
    // The "[Files]" node gets no cell of its own. Its files are listed in this same level, so they
    // become direct children of the folder.
    if (lChild->GetHierarchicalObjectType() == htFileCollection)
      continue;
    TCellsNode lNode;
    lNode.Folder = lChild->GetHierarchicalObjectType() == htFolder;
    lNode.Path = lChild->GetFullPath();
    if (lNode.Folder && !lNode.Path.endsWith(u'/'))
      lNode.Path += u'/';
    lNode.Name = lChild->GetObjectName();
    lNode.Size = lChild->GetSize();
    pNodes.push_back(std::move(lNode));
    const int lIndex = static_cast<int>(pNodes.size()) - 1;
    // The parent is looked up by index each time, because the push_back above may have moved all
    // nodes; a reference kept across it would dangle.
    pNodes[static_cast<size_t>(pIndex)].Children.push_back(lIndex);
    if (pNodes.back().Folder)
      CopyScannedTree(lChild, pNodes, lIndex);
  }
}

// Walks the finished layout, not the copied tree. An element without area is left out together
// with everything below it, so there can be fewer rows than nodes.
void PrintCells(QTextStream& pOut, const std::vector<TCellsNode>& pNodes, const TSortArrayElement& pElement)
{
  const TTreemapRect lRect = TTreemapRect::OfElement(pElement);
  if (lRect.IsEmpty())
    return;
  // Work item IDs are the node's index plus one, which leaves 0 free to mean "no parent".
  QString lPath = pNodes[static_cast<size_t>(pElement.Data.ID - 1)].Path;
  lPath.replace(u'"', u"\"\""_qs);
  pOut << '"' << lPath << '"' << ',' << pNodes[static_cast<size_t>(pElement.Data.ID - 1)].Size << ',' << lRect.Left
       << ',' << lRect.Top << ',' << lRect.Width() << ',' << lRect.Height() << '\n';
  for (const TSortArrayElement& lChild : pElement.Children)
    PrintCells(pOut, pNodes, lChild);
}

// Answers the exit code, so main can return it directly or keep it and carry on. The message goes
// to standard error, away from the CSV rows.
int Fail(const QString& pMessage)
{
  std::fprintf(stderr, "treemap_cells: %s\n", pMessage.toLocal8Bit().constData());
  return 2;
}
} // namespace

int main(int argc, char** argv)
{
  // Has to be set before the application object is created, which is when Qt picks its platform
  // plugin. A value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication lApplication(argc, argv);
  const QStringList lArguments = lApplication.arguments();
  QString lTreePath, lPng, lJpeg;
  QSize lSize;
  int lQuality = 100;
  TPaintAlgorithm lMode = paStandard;
  for (qsizetype i = 1; i < lArguments.size(); ++i) {
    const QString& lArgument = lArguments[i];
    // An option given last, without its value, matches none of the option branches and ends as an
    // unexpected argument.
    const bool lHasValue = i + 1 < lArguments.size();
    if (lArgument == u"--png"_qs && lHasValue)
      lPng = lArguments[++i];
    else if (lArgument == u"--jpeg"_qs && lHasValue)
      lJpeg = lArguments[++i];
    else if (lArgument == u"--quality"_qs && lHasValue)
      lQuality = lArguments[++i].toInt();
    else if (lArgument == u"--mode"_qs && lHasValue) {
      const QString lName = lArguments[++i];
      if (lName == u"standard"_qs)
        lMode = paStandard;
      else if (lName == u"bevel"_qs)
        lMode = paBevelStyle;
      else if (lName == u"cushion"_qs)
        lMode = paCushion;
      else if (lName == u"phong"_qs)
        lMode = paCushionPhong;
      else
        return Fail(u"unknown mode "_qs + lName);
    } else if (lTreePath.isEmpty() && !lArgument.startsWith(u'-'))
      lTreePath = QFileInfo(lArgument).absoluteFilePath();
    else if (!lSize.isValid() && !lArgument.startsWith(u'-')) {
      const QStringList lParts = lArgument.toLower().split(u'x');
      // Both start as false, so a wrong number of parts fails like a bad number: "800" and
      // "800xabc" are refused, "800X600" is accepted through toLower.
      bool lWidthOk = false, lHeightOk = false;
      if (lParts.size() == 2)
        lSize = QSize(lParts[0].toInt(&lWidthOk), lParts[1].toInt(&lHeightOk));
      if (!lWidthOk || !lHeightOk)
        return Fail(u"the size must be given as WxH: "_qs + lArgument);
    } else
      return Fail(u"unexpected argument "_qs + lArgument);
  }
  // A size such as 800x-5 parses as two numbers but makes an invalid QSize, so it ends here with
  // the usage text.
  if (lTreePath.isEmpty() || !lSize.isValid())
    return Fail(u"usage: treemap_cells DIR WxH [--mode standard|bevel|cushion|phong] [--png FILE] "
                u"[--jpeg FILE] [--quality N]"_qs);
  // Checked before the scan, so an unusable size is reported without first walking a large tree.
  try {
    CheckTreemapPictureSize(lSize);
  } catch (const Exception& lError) {
    return Fail(lError.Message());
  }
  if (!QFileInfo(lTreePath).isDir())
    return Fail(u"not a folder: "_qs + lTreePath);

  TNTApiEnumerator::Register();
  TFileSystemEnumerator::Register();
  TQivGlobalContainer::Build();
  const Ref<TBenchScanRoot> lRoot = ScanBenchTree(lTreePath);
  std::vector<TCellsNode> lNodes(1);
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  // The top folder is entered by hand, since CopyScannedTree adds only what lies below the element
  // it is given. It must be at index 0, where OnGetChildData looks for it.
  lNodes[0] = {lTreePath.endsWith(u'/') ? lTreePath : lTreePath + u'/', lTreePath, lTop->GetSize(), true, {}};
  CopyScannedTree(lTop, lNodes, 0);

  const Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
  // The callbacks hold lNodes by reference, so it must outlive the work item's run and keep its
  // nodes unchanged meanwhile. This one has no case for parent 0 and expects the ID of a node.
  lItem->OnGetChildCount = [&lNodes](TTreemapElementID pParentID, ITreeMapWorkItem&, int& pCount) {
    pCount = static_cast<int>(lNodes[static_cast<size_t>(pParentID - 1)].Children.size());
  };
  lItem->OnGetChildData = [&lNodes](TTreemapElementID pParentID, int pIndex, TTreemapElementID, ITreeMapWorkItem&,
                                    TTreemapItem& pData) {
    // Parent 0 asks for the root itself. Otherwise the ID leads back to the node: with root
    // children {1, 3}, parent 1 and index 1 give node 3, which is handed out as ID 4.
    const int lIndex = pParentID == 0 ? 0 : lNodes[static_cast<size_t>(pParentID - 1)].Children[size_t(pIndex)];
    const TCellsNode& lNode = lNodes[static_cast<size_t>(lIndex)];
    pData.ID = lIndex + 1;
    pData.Caption = lNode.Name;
    pData.Value = lNode.Size;
    pData.HasChildren = !lNode.Children.empty();
    // Files are coloured by their last suffix in lower case: "Photo.JPG" uses the key ".jpg",
    // "a.tar.gz" uses ".gz", and a name without a suffix uses "." alone. Folders keep the colour
    // the work item came with.
    if (!lNode.Folder)
      pData.Color = TCustomAssocSizeArray::GetColorForKey(u'.' + QFileInfo(lNode.Name).suffix().toLower());
  };
  lItem->SetPaintAlgorithm(lMode);
  if (lMode == paCushion || lMode == paCushionPhong)
    lItem->SetColors(TreemapCushionPalette());
  lItem->SetFlags(TTreemapFlags{tmfShowLeafs, tmfShowLeafCaptions, tmfHighlightCellBorders});
  // Zoom and client rectangle are the same, so the printed coordinates are picture pixels counted
  // from the top left corner.
  lItem->SetZoomRect(QRect(QPoint(0, 0), lSize));
  lItem->SetClientRect(QRect(QPoint(0, 0), lSize));
  // The rows need only the layout; painting is switched on just when a picture file was asked for.
  lItem->SetPaintingEnabled(!lPng.isEmpty() || !lJpeg.isEmpty());
  // Called directly on this thread; the status, the picture and the cells are read from the item
  // afterwards.
  lItem->DoWork();
  if (lItem->GetStatus() == TTaskStatus::Canceled)
    return Fail(u"the layout was cancelled"_qs);

  int lResult = 0;
  const QImage lPicture = lItem->ClientBitmap();
  for (const auto& [lPath, lFormat] : {std::pair{lPng, QByteArray("png")}, std::pair{lJpeg, QByteArray("jpeg")}}) {
    // An empty path means that this format was not asked for.
    if (lPath.isEmpty())
      continue;
    try {
      SaveTreemapPicture(lPicture, lPath, lFormat, lQuality);
    } catch (const Exception& lError) {
      // A picture that cannot be saved sets the exit code but stops nothing: the other picture is
      // still tried and the rows are still printed.
      lResult = Fail(lError.Message());
    }
  }
  QTextStream lOut(stdout);
  lOut << "Path,Size,X,Y,W,H\n";
  PrintCells(lOut, lNodes, lItem->CachedElementsRoot());
  lOut.flush();
  lRoot->Dispose();
  return lResult;
}
