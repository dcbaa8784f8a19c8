// The folder treemap presenter's hints of cells and nodes (short and long forms), the drive
// and free-space cells of a drive root, the icons of cells, and picture exports (the root
// folder's picture, the expanded-only rule, the printer font, the JPEG title, and the view
// put back afterwards).
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "tests/treemap/TreemapHostOf.h"
#include "tests/treemap/TreemapPresenterTestSupport.h"

#include <QImageReader>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <pwd.h>
#include <unistd.h>

using namespace TreemapPresenterTestSupport;

namespace {
// The lines of a hint: caption -> value ("Files :      3" gives "Files" -> "3").
std::map<QString, QString> HintLines(const QString& pHint)
{
  std::map<QString, QString> lLines;
  for (const QString& lLine : pHint.split(QStringLiteral("\r\n"))) {
    const qsizetype lColon = lLine.indexOf(QStringLiteral(" :"));
    if (lColon > 0)
      lLines[lLine.left(lColon)] = lLine.mid(lColon + 2).trimmed();
  }
  return lLines;
}
// The number a value starts with ("3 Files" gives 3).
int64_t LeadingNumber(const QString& pValue)
{
  return pValue.section(u' ', 0, 0).remove(u',').remove(u'.').toLongLong();
}
QString Caption(TViewType pColumn)
{
  return TMetaDataHelper::GetCaption(Own(pColumn));
}
// The laid-out cells below pElement whose interface is an I, depth first.
template <typename I>
QList<const TSortArrayElement*> CellsOf(const TSortArrayElement& pElement)
{
  QList<const TSortArrayElement*> lCells;
  for (const TSortArrayElement& lChild : pElement.Children) {
    if (Supports<I>(lChild.Data.InterfaceReference))
      lCells.append(&lChild);
    lCells.append(CellsOf<I>(lChild));
  }
  return lCells;
}
} // namespace

class TreemapHintTest : public TreemapPresenterTest
{
protected:
  QString Hint(TTreemapElementID pID)
  {
    QString lHint = QStringLiteral("untouched");
    fPresenter->TreeMapGetHint(pID, cNoTreemapElement, -1, lHint);
    return lHint;
  }
  // Shows pElement with the treemap options pOptions.
  const TSortArrayElement& ShowWith(const Ref<IHierarchicalElement>& pElement, TTreeMapAdditionalOptions pOptions)
  {
    fSettings->SetTreeMapAdditionalOptions(pOptions);
    fManager->SetCurrentHierarchicalObject(pElement);
    fPresenter->UpdateChart();
    return Paint();
  }
};

// The short hints of an extension and an owner cell name the key below the folder, its size
// and files, and no folders; the long ones add the key's name, share and column; a folder's
// long hint is its long hint text.
TEST_F(TreemapHintTest, CellsAndNodesInShortAndLongForm)
{
  ASSERT_FIXTURE(ScanTree());
  const Ref<IHierarchicalElement> lA = Element(QStringLiteral("a"));
  const QString lPath = lA->GetFormattedString(Own(vt_FullPath));
  const QString lIn = lPath.endsWith(u'/') ? lPath : lPath + u'/';
  const passwd* lUser = ::getpwuid(::geteuid());
  ASSERT_TRUE(lUser);
  const QString lOwner = QString::fromLocal8Bit(lUser->pw_name);
  struct TCase
  {
    const char* Name;
    TTreeMapAdditionalOptions Options;
    QString Cell;        // the cell's caption up to " ("
    QString DisplayPath; // the short form's path value
    QString Files;       // its files value
    QString LongName;    // the long form's name value
    TViewType KeyColumn; // the long form's key column
    QString Key;         // and its value
  };
  const TCase lCases[] = {
      {"extension",
       {tmoShowExtensions},
       QStringLiteral("*.log"),
       lIn + QStringLiteral("*.log"),
       QStringLiteral("1"),
       QStringLiteral("*.log"),
       vt_Extension,
       QStringLiteral(".log")},
      {"extension of two files",
       {tmoShowExtensions},
       QStringLiteral("*.txt"),
       lIn + QStringLiteral("*.txt"),
       QStringLiteral("2"),
       QStringLiteral("*.txt"),
       vt_Extension,
       QStringLiteral(".txt")},
      {"owner",
       {tmoShowUsers},
       lOwner,
       lIn + QLatin1Char('[') + lOwner + QLatin1Char(']'),
       QStringLiteral("3"),
       lOwner,
       vt_Owner,
       lOwner},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const TSortArrayElement& lRoot = ShowWith(lA, lCase.Options);
    const TSortArrayElement* lCell = FindCell(lRoot, lCase.Cell);
    ASSERT_TRUE(lCell) << lCase.Cell.toStdString();
    // The cells live only as long as the picture they were laid out for: keep the id.
    const auto lCellId = lCell->Data.ID;
    fSettings->SetChartShowLongTooltips(false);
    const QString lShort = Hint(lCellId);
    const std::map<QString, QString> lShortLines = HintLines(lShort);
    EXPECT_EQ(lShortLines.at(Caption(vt_DisplayPath)), lCase.DisplayPath) << lShort.toStdString();
    EXPECT_EQ(lShortLines.at(Caption(vt_Files)), lCase.Files);
    EXPECT_EQ(lShortLines.at(Caption(vt_Folders)), QStringLiteral("0"));
    EXPECT_EQ(lShortLines.count(Caption(vt_Size)), 1u);
    EXPECT_EQ(lShortLines.size(), 4u);
    EXPECT_EQ(lShort, lShort.trimmed());

    fSettings->SetChartShowLongTooltips(true);
    const std::map<QString, QString> lLong = HintLines(Hint(lCellId));
    EXPECT_EQ(lLong.at(Caption(vt_Name)), lCase.LongName);
    EXPECT_EQ(lLong.at(Caption(vt_DisplayPath)), lCase.DisplayPath);
    EXPECT_EQ(lLong.at(Caption(lCase.KeyColumn)), lCase.Key);
    EXPECT_EQ(lLong.at(Caption(vt_DisplayPathWithoutName)), lPath);
    EXPECT_EQ(lLong.at(Caption(vt_Files)), lCase.Files);
    EXPECT_EQ(lLong.at(Caption(vt_PathLength)), lA->GetFormattedString(Own(vt_PathLength)));
    EXPECT_FALSE(lLong.at(Caption(vt_Percent)).isEmpty());
  }

  // Nodes: the short form from the node's columns, the long form its long hint text; an
  // unknown id stands for the shown element.
  const TSortArrayElement& lRoot = ShowWith(fRoot->GetRootFolder(), {});
  const TSortArrayElement* lB = FindCell(lRoot, QStringLiteral("b"));
  ASSERT_TRUE(lB);
  const auto lBId = lB->Data.ID;
  fSettings->SetChartShowLongTooltips(false);
  const std::map<QString, QString> lShort = HintLines(Hint(lBId));
  EXPECT_EQ(lShort.at(Caption(vt_DisplayPath)), Element(QStringLiteral("b"))->GetFormattedString(Own(vt_DisplayPath)));
  EXPECT_EQ(LeadingNumber(lShort.at(Caption(vt_Files))), 2);
  EXPECT_EQ(LeadingNumber(lShort.at(Caption(vt_Folders))), 1);
  fSettings->SetChartShowLongTooltips(true);
  EXPECT_EQ(Hint(lBId), Element(QStringLiteral("b"))->GetFormattedString(Own(vt_LongHintText)));
  EXPECT_EQ(Hint(cNoTreemapElement), fRoot->GetRootFolder()->GetFormattedString(Own(vt_LongHintText)));

  // Nothing shown: the hint is left alone.
  fManager->SetCurrentHierarchicalObject(nullptr);
  EXPECT_EQ(Hint(lBId), QStringLiteral("untouched"));
}

// A file type group's hint sums the extensions the group walk gives that group: its files
// are those of the extension cells inside it.
TEST_F(TreemapHintTest, FileTypeGroupHintsSumTheirExtensions)
{
  ASSERT_FIXTURE(ScanTree());
  fSettings->SetGroupExtensionsByFileType(true);
  const TSortArrayElement& lRoot = ShowWith(Element(QStringLiteral("a")), {tmoShowExtensionGroups, tmoShowExtensions});
  const QList<const TSortArrayElement*> lGroups = CellsOf<ITreeMapElementExtensionGroup>(lRoot);
  ASSERT_FALSE(lGroups.isEmpty());
  for (const bool lLong : {false, true}) {
    fSettings->SetChartShowLongTooltips(lLong);
    for (const TSortArrayElement* lGroup : lGroups) {
      SCOPED_TRACE(lGroup->Data.Caption.toStdString());
      int64_t lFiles = 0;
      for (const TSortArrayElement& lExtension : lGroup->Children)
        lFiles += LeadingNumber(HintLines(Hint(lExtension.Data.ID)).at(Caption(vt_Files)));
      ASSERT_GT(lFiles, 0);
      const std::map<QString, QString> lLines = HintLines(Hint(lGroup->Data.ID));
      EXPECT_EQ(LeadingNumber(lLines.at(Caption(vt_Files))), lFiles);
      const QString lName = CellName(*lGroup);
      EXPECT_TRUE(lLines.at(Caption(vt_DisplayPath)).endsWith(QStringLiteral("/[") + lName + QLatin1Char(']')));
      if (lLong) {
        EXPECT_EQ(lLines.at(Caption(vt_Name)), lName);
        EXPECT_TRUE(lLines.at(Caption(vt_Percent)).endsWith(QStringLiteral(" %")));
        // the extensions of the group's filter, without their "*"
        const Ref<ITreeMapElement> lElement = Supports<ITreeMapElement>(lGroup->Data.InterfaceReference);
        EXPECT_EQ(lLines.at(Caption(vt_Extension)), lElement->GetFilterString().replace(u'*', u' ').trimmed());
      }
    }
  }
}

// A drive root shown with the free space: a drive cell holding the root folder and the
// drive's free space, captioned with the drive and its capacity (a percentage view gives the
// free space's share instead); the file count as view shows the folder alone. The drive
// and free-space cells have no hint.
TEST_F(TreemapHintTest, ADriveRootStandsBesideItsFreeSpace)
{
  ASSERT_FIXTURE(ScanTree());
  fRoot->IncludeStates(rsDriveRoot);
  const int64_t lCapacity = fRoot->GetPlainValue(TShellColumns::Volume_TotalSpace());
  const int64_t lFree = fRoot->GetPlainValue(TShellColumns::Volume_FreeSpace());
  if (lCapacity <= 0 || lCapacity == NoPlainValue || lFree == NoPlainValue)
    GTEST_SKIP() << "the temporary folder's volume tells no capacity";
  fSettings->SetChartShowFreeSpace(true);
  fSettings->SetChartFreeSpaceColor(0x00123456);
  const Ref<IHierarchicalElement> lFolder = fRoot->GetRootFolder();
  const QString lPath = lFolder->GetFormattedString(Own(vt_FullPath));

  const TSortArrayElement& lRoot = ShowWith(lFolder, {tmoColorizeExtensions});
  EXPECT_FALSE(TreemapHostOf(fPresenter)->Flags().Contains(tmfShowRoot));
  EXPECT_TRUE(lRoot.Data.Caption.startsWith(QStringLiteral("Drive ") + lPath + QStringLiteral(" (Total Disk Space: ")))
      << lRoot.Data.Caption.toStdString();
  ASSERT_EQ(lRoot.Children.size(), 2u);
  const TSortArrayElement* lFreeCell = nullptr;
  const TSortArrayElement* lFolderCell = nullptr;
  for (const TSortArrayElement& lChild : lRoot.Children)
    (Supports<ITreeMapElementFreeSpace>(lChild.Data.InterfaceReference) ? lFreeCell : lFolderCell) = &lChild;
  ASSERT_TRUE(lFreeCell && lFolderCell);
  EXPECT_EQ(lFolderCell->Data.InterfaceReference, Ref<IInterface>(lFolder));
  EXPECT_EQ(lFreeCell->Data.Value, lFree);
  EXPECT_EQ(lFreeCell->Data.Color, TColor(0x00123456));
  EXPECT_EQ(lRoot.Data.Value, lFree + lFolderCell->Data.Value);
  EXPECT_TRUE(lFreeCell->Data.Caption.startsWith(QStringLiteral("Free Space (")));
  EXPECT_TRUE(Hint(lFreeCell->Data.ID).isEmpty());
  EXPECT_TRUE(Hint(lRoot.Data.ID).isEmpty());
  EXPECT_FALSE(Hint(lFolderCell->Data.ID).isEmpty());

  fSettings->SetViewMode(Own(vt_Percent));
  const TSortArrayElement& lPercent = ShowWith(lFolder, {});
  EXPECT_EQ(lPercent.Data.Caption, QStringLiteral("Drive ") + lPath);
  ASSERT_EQ(lPercent.Children.size(), 2u);
  const QRegularExpression lShare(QStringLiteral("^Free Space \\(\\d+[.,]\\d %\\)$"));
  const bool lFreeFirst =
      static_cast<bool>(Supports<ITreeMapElementFreeSpace>(lPercent.Children[0].Data.InterfaceReference));
  EXPECT_TRUE(lShare.match(lPercent.Children[lFreeFirst ? 0 : 1].Data.Caption).hasMatch())
      << lPercent.Children[lFreeFirst ? 0 : 1].Data.Caption.toStdString();

  fSettings->SetViewMode(Own(vt_Files));
  const TSortArrayElement& lFiles = ShowWith(lFolder, {});
  EXPECT_EQ(lFiles.Data.InterfaceReference, Ref<IInterface>(lFolder)) << "no drive cell for the file count";
  EXPECT_TRUE(TreemapHostOf(fPresenter)->Flags().Contains(tmfShowRoot));

  fSettings->SetViewMode(Own(vt_Size));
  fSettings->SetChartShowFreeSpace(false);
  EXPECT_EQ(ShowWith(lFolder, {}).Data.InterfaceReference, Ref<IInterface>(lFolder));
}

namespace {
// Notes what the layouts of an export see.
class TRecordingTreemapPresenter : public TKorvalinTreeMapChartPresenter
{
public:
  using TKorvalinTreeMapChartPresenter::TKorvalinTreeMapChartPresenter;
  bool ExportExpandedOnly(const TExportOptions&) override { return ExpandedOnly; }
  int GetFolderChildCount(const Ref<IHierarchicalElement>& pElement, TTreemapLayoutData& pLayout) override
  {
    SawExpandedOnly = SawExpandedOnly || pLayout.ExpandedOnly;
    FontPixelSize = GetChart()->GetFont().pixelSize();
    return TKorvalinTreeMapChartPresenter::GetFolderChildCount(pElement, pLayout);
  }
  bool ExpandedOnly = false;
  bool SawExpandedOnly = false;
  int FontPixelSize = 0;
};
} // namespace

// An export lays out with the expanded-only rule when the presenter asks for it, draws the
// captions for paper at the size they have on screen, gives a JPEG file the view's title,
// and leaves options, font and shown element as they were.
TEST_F(TreemapHintTest, ExportsRestoreWhatTheyChanged)
{
  ASSERT_FIXTURE(ScanTree());
  const Ref<TRecordingTreemapPresenter> lPresenter = Make<TRecordingTreemapPresenter>(
      Make<TTreemapViews>(fPanel.get()), nullptr, nullptr, fManager, PresenterIDTreemap);
  lPresenter->Update(Element(QStringLiteral("b")), ualFull);
  TTreemapChart* lChart = TreemapHostOf(lPresenter);
  lChart->resize(400, 300);
  lChart->SetFlag(tmfPaintConcurrent, false);
  QFont lFont = lChart->font();
  lFont.setPixelSize(12);
  lChart->setFont(lFont);
  const TTreeMapAdditionalOptions lBefore = lPresenter->GetAdditionalOptions();
  ASSERT_FALSE(lBefore.Contains(tmoExpandedElementsOnly));
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());

  struct TCase
  {
    const char* Name;
    bool ExpandedOnly;
    TMediaType Media;
    const char* File;
    int FontPixelSize;
    bool Titled;
  };
  const int lPaper = static_cast<int>(std::nearbyint(12 * 254.0 / std::max(1, lChart->logicalDpiY())));
  const TCase lCases[] = {
      {"screen, png", false, cmScreen, "map.png", 12, false},
      {"expanded only, jpeg", true, cmScreen, "map.JPEG", 12, true},
      {"pdf", false, cmPDF, "page.jpg", lPaper, true},
      {"printer", true, cmPrinter, "print.png", lPaper, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    lPresenter->ExpandedOnly = lCase.ExpandedOnly;
    lPresenter->SawExpandedOnly = false;
    lPresenter->FontPixelSize = 0;
    const QString lPath = lFolder.filePath(QString::fromLatin1(lCase.File));
    TExportOptions lOptions = TExportOptions::ChartExportOptions(fRoot->GetRootFolder(), lPath, 320, 240);
    lOptions.MediaType = lCase.Media;
    EXPECT_TRUE(lPresenter->ExportToFile(lOptions));
    QImageReader lReader(lPath);
    EXPECT_EQ(lReader.size(), QSize(320, 240));
    EXPECT_EQ(lPresenter->SawExpandedOnly, lCase.ExpandedOnly);
    EXPECT_EQ(lPresenter->FontPixelSize, lCase.FontPixelSize);
    if (lCase.Titled)
      EXPECT_EQ(lReader.text(QStringLiteral("Title")), lPresenter->GetTitle());
    else
      EXPECT_FALSE(lReader.textKeys().contains(QStringLiteral("Title")));
    EXPECT_EQ(lPresenter->GetAdditionalOptions(), lBefore);
    EXPECT_EQ(lChart->font().pixelSize(), 12);
    EXPECT_EQ(lPresenter->GetCurrentHierarchicalObject(), fManager->GetCurrentHierarchicalObject());
  }
  lPresenter->Dispose();
}

// A chart that lays out on the pool gets the icons of the extensions of a changed tree
// summed there: the layout asked for on the main thread leaves the sum to the pool, and the
// icons come with the sum (a new layout is asked for).
TEST_F(TreemapHintTest, ExtensionIconsOfAConcurrentChartAreSummedOnThePool)
{
  ASSERT_FIXTURE(ScanTree());
  TTreemapChart* lChart = TreemapHostOf(fPresenter);
  ASSERT_TRUE(lChart->Images());
  const Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(fRoot->GetRootFolder());
  ASSERT_TRUE(lProvider);
  const Ref<ICustomAssocSizeArray> lExtensions = lProvider->GetExtensionSizeArray();
  const auto* lArray = dynamic_cast<const TCustomAssocSizeArray*>(lExtensions.get());
  ASSERT_TRUE(lArray);
  ASSERT_TRUE(lArray->NeedsSum()); // nothing summed the scan's extensions yet
  for (const char* lKey : {".log", ".txt", ".bin"})
    ASSERT_LT(lChart->Images()->IndexOf(QString::fromLatin1(lKey)), 0) << lKey;
  fSettings->SetTreeMapAdditionalOptions({tmoShowExtensions});
  fManager->SetCurrentHierarchicalObject(fRoot->GetRootFolder());
  fPresenter->UpdateChart();
  lChart->resize(fPanel->size());
  lChart->SetFlag(tmfPaintConcurrent, true);
  lChart->Render();
  // The main thread made the fixed icons and left the extensions to the pool.
  EXPECT_GE(lChart->Images()->IndexOf(QStringLiteral("/")), 0);
  const bool lIconsCame = QTest::qWaitFor(
      [&] {
        return lChart->Images()->IndexOf(QStringLiteral(".log")) >= 0 &&
               lChart->Images()->IndexOf(QStringLiteral(".txt")) >= 0 &&
               lChart->Images()->IndexOf(QStringLiteral(".bin")) >= 0;
      },
      5000);
  EXPECT_TRUE(lIconsCame);
  EXPECT_EQ(lChart->Images()->Image(lChart->Images()->IndexOf(QStringLiteral(".log"))),
            FileTypeIconImage(u"file.log"_qs, false, lChart->Images()->Size().height())
                .scaled(lChart->Images()->Size().height(), lChart->Images()->Size().height()));
}

// The icons of cells: a folder's for nodes of folders, its extension's for a file and an
// extension cell, none for owner cells; the drive cell's is its folder's and the free space
// has none.
TEST_F(TreemapHintTest, CellsGetTheIconsOfWhatTheyStandFor)
{
  ASSERT_FIXTURE(ScanTree());
  TTreemapChart* lChart = TreemapHostOf(fPresenter);
  ASSERT_TRUE(lChart->Images() && lChart->OnGetImageIndex);
  const int lSize = lChart->Images()->Size().height();
  const QImage lFolderIcon = FileTypeIconImage(QString(), true, lSize);
  struct TCase
  {
    const char* Name;
    TTreeMapAdditionalOptions Options;
    QString Cell;
    QImage Icon; // null: no icon
  };
  const TCase lCases[] = {
      {"folder", {}, QStringLiteral("b"), lFolderIcon},
      {"extension", {tmoShowExtensions}, QStringLiteral("*.log"), FileTypeIconImage(u"file.log"_qs, false, lSize)},
      {"file", {tmoShowSingleFiles}, QStringLiteral("x.txt"), FileTypeIconImage(u"x.txt"_qs, false, lSize)},
      {"owner", {tmoShowUsers}, QString(), QImage()},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<IHierarchicalElement> lShown = Element(lCase.Cell == QLatin1String("b") ? QString() : u"a"_qs);
    ShowWith(lShown, lCase.Options);
    TTreemapItem lRoot;
    const Ref<TTreemapLayoutData> lLayout = Layout(lCase.Options, lRoot);
    QList<TTreemapItem> lItems;
    Children(*lLayout, lRoot.ID, &lItems);
    if (lItems.size() == 1 && Supports<IHierarchicalElement>(lItems[0].InterfaceReference) &&
        lCase.Options.Contains(tmoShowSingleFiles)) {
      const TTreemapItem lFilesNode = lItems.takeFirst();
      Children(*lLayout, lFilesNode.ID, &lItems);
    }
    const auto lCell = std::find_if(lItems.begin(), lItems.end(), [&](const TTreemapItem& pItem) {
      return lCase.Cell.isEmpty() || pItem.Caption.section(QStringLiteral(" ("), 0, 0) == lCase.Cell;
    });
    ASSERT_NE(lCell, lItems.end());
    TTreemapWorkItem lItem;
    lItem.SetProviderData(Ref<IInterface>(lLayout));
    lItem.SetImages(lChart->Images());
    int lIndex = 0;
    lChart->OnGetImageIndex(*lCell, lItem, lIndex);
    if (lCase.Icon.isNull())
      EXPECT_LT(lIndex, 0);
    else
      EXPECT_EQ(lChart->Images()->Image(lIndex), lCase.Icon.scaled(lSize, lSize));
  }

  // the drive cell and its free space
  fRoot->IncludeStates(rsDriveRoot);
  const int64_t lCapacity = fRoot->GetPlainValue(TShellColumns::Volume_TotalSpace());
  if (lCapacity <= 0 || lCapacity == NoPlainValue)
    return;
  fSettings->SetChartShowFreeSpace(true);
  ShowWith(fRoot->GetRootFolder(), {});
  TTreemapItem lDrive;
  const Ref<TTreemapLayoutData> lLayout = Layout({tmoShowEmptySpaceOnDrive}, lDrive);
  ASSERT_TRUE(Supports<ITreeMapElement>(lDrive.InterfaceReference));
  QList<TTreemapItem> lItems;
  Children(*lLayout, lDrive.ID, &lItems);
  ASSERT_EQ(lItems.size(), 2);
  lItems.prepend(lDrive);
  TTreemapWorkItem lItem;
  lItem.SetProviderData(Ref<IInterface>(lLayout));
  lItem.SetImages(lChart->Images());
  for (const TTreemapItem& lCell : std::as_const(lItems)) {
    int lIndex = 0;
    lChart->OnGetImageIndex(lCell, lItem, lIndex);
    if (Supports<ITreeMapElementFreeSpace>(lCell.InterfaceReference))
      EXPECT_LT(lIndex, 0);
    else
      EXPECT_EQ(lChart->Images()->Image(lIndex), lFolderIcon.scaled(lSize, lSize)) << lCell.Caption.toStdString();
  }
}
