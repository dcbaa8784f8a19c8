// The drive list offscreen over drives and readings of the test's own: rows, texts and
// sorting under the fatal model tester, the bar's colours and painting, the exclude list
// and the Delete key, a reading that hangs, accessible names.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.ChangeNotifier.Types.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/shell/Qiv.Presenter.DriveList.h"
#include "platform/Platform.FileNames.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/shell/DriveListTestSupport.h"
#include "tests/gui/shell/ShellListTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

using namespace DriveListTest;

namespace {

class DriveList : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fFake->Set(QStringLiteral("/"), 100 * cGiB, 25 * cGiB);
    fFake->Set(QStringLiteral("/home"), 400 * cGiB, 20 * cGiB);
    fFake->Set(QStringLiteral("/Data"), 10 * cGiB, 9 * cGiB);
    fFake->Set(QStringLiteral("//nas/share"), 2 * cGiB, 1 * cGiB, TVolumeKind::Remote);
    fTester = Attach(fList, fFake, {QStringLiteral("/home"), QStringLiteral("/"), QStringLiteral("/Data")});
    fList.resize(700, 300);
  }
  void TearDown() override { fFake->Release(); }

  int Column(const TShellColumnId& pId) const { return fList.Model()->ColumnOf(pId); }
  QString Cell(const QString& pPath, const TShellColumnId& pId) const
  {
    return fList.Model()->CellText(fList.Model()->RowOf(pPath), Column(pId));
  }

  std::shared_ptr<TFakeDrives> fFake = std::make_shared<TFakeDrives>();
  TQivDriveList fList;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

TEST_F(DriveList, ListsTheDrivesWithTheirSpaceAndSortsNetworkPathsLast)
{
  ASSERT_TRUE(FillAndWait(fList));
  fList.Add(QStringLiteral("//nas/share"), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fList.IsCalculating(); }, 10000));
  // by name: paths without regard to case, the other computer's share last
  EXPECT_EQ(Paths(fList), (QStringList{QStringLiteral("/"), QStringLiteral("/Data"), QStringLiteral("/home"),
                                       QStringLiteral("//nas/share")}));
  const TSizeFormat lFormat = TSizeFormat::Default();
  EXPECT_EQ(Cell(QStringLiteral("/home"), TShellColumns::FullCapacity()), lFormat.Format(400 * cGiB));
  EXPECT_EQ(Cell(QStringLiteral("/home"), TShellColumns::FreeSize()), lFormat.Format(20 * cGiB));
  EXPECT_EQ(Cell(QStringLiteral("/home"), TShellColumns::QivDriveListFreePercentage()), QStringLiteral("5 %"));
  EXPECT_EQ(Cell(QStringLiteral("/"), TCustomDriveListColumns::UsedSize()), lFormat.Format(75 * cGiB));
  EXPECT_EQ(fList.Model()->headerData(Column(TShellColumns::QivDriveListFreePercentage()), Qt::Horizontal),
            QStringLiteral("% Free Space"));
  // the first columns: name, total, free and the bar; neither used space nor drive health
  for (const TShellColumnId& lShown : {TShellColumns::Name(), TShellColumns::FullCapacity(), TShellColumns::FreeSize(),
                                       TShellColumns::QivDriveListFreePercentage()})
    EXPECT_FALSE(fList.header()->isSectionHidden(Column(lShown)));
  EXPECT_TRUE(fList.header()->isSectionHidden(Column(TCustomDriveListColumns::UsedSize())));
  EXPECT_TRUE(fList.header()->isSectionHidden(Column(TCustomDriveListColumns::SMART())));
  EXPECT_EQ(fList.Model()->data(fList.Model()->index(3, 0), Qt::DecorationRole).isNull(), false);
}

TEST_F(DriveList, SortsSizesByBytesAndTheBarByItsRoundedShare)
{
  ASSERT_TRUE(FillAndWait(fList));
  const struct
  {
    TShellColumnId Column;
    Qt::SortOrder Order;
    std::vector<std::string> Expected;
  } cCases[] = {
      // 10 GiB < 100 GiB < 400 GiB: bytes, not the texts ("10" would sort after "100")
      {TShellColumns::FullCapacity(), Qt::AscendingOrder, {"/Data", "/", "/home"}},
      {TShellColumns::FullCapacity(), Qt::DescendingOrder, {"/home", "/", "/Data"}},
      {TShellColumns::FreeSize(), Qt::AscendingOrder, {"/Data", "/home", "/"}},
      // 5 % < 25 % < 90 %
      {TShellColumns::QivDriveListFreePercentage(), Qt::AscendingOrder, {"/home", "/", "/Data"}},
      {TShellColumns::Name(), Qt::DescendingOrder, {"/home", "/Data", "/"}},
  };
  for (const auto& lCase : cCases) {
    fList.sortByColumn(Column(lCase.Column), lCase.Order);
    std::vector<std::string> lPaths;
    for (const QString& lPath : Paths(fList))
      lPaths.push_back(lPath.toStdString());
    EXPECT_EQ(lPaths, lCase.Expected) << lCase.Column.ToKeyText().toStdString();
  }
}

TEST_F(DriveList, TheBarColourFollowsTheThresholdsStrictly)
{
  const TQivDriveListModel& lModel = *fList.Model();
  const struct
  {
    int64_t Free; // of 10000
    TVolumeKind Kind;
    TDriveListColor Expected;
  } cCases[] = {
      {800, TVolumeKind::Fixed, lModel.StatusBarColor}, // exactly 8 %
      {790, TVolumeKind::Fixed, lModel.WarnColor},      // 7.9 %
      {200, TVolumeKind::Fixed, lModel.WarnColor},      // exactly 2 %
      {199, TVolumeKind::Fixed, lModel.ErrorColor},     // 1.99 %
      {0, TVolumeKind::CdRom, lModel.StatusBarColor},   // a full disc is no fault
  };
  for (const auto& lCase : cCases) {
    TQivDriveListItem lItem;
    lItem.TotalSpace = 10000;
    lItem.FreeSpace = lCase.Free;
    lItem.DriveType = lCase.Kind;
    EXPECT_EQ(lModel.GetSpaceColor(lItem), lCase.Expected) << lCase.Free;
  }
}

TEST_F(DriveList, PaintsTheFreeShareInTheRowColourAndNoBarInANarrowColumn)
{
  fList.Model()->StatusBarColor = 0x00C000; // green, apart from any palette colour
  fFake->Set(QStringLiteral("/"), 100 * cGiB, 50 * cGiB);
  ASSERT_TRUE(FillAndWait(fList));
  fList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  const int lBar = Column(TShellColumns::QivDriveListFreePercentage());
  fList.header()->resizeSection(lBar, 120);
  // The style may lay a light shade over the rows: the bar's colour within a small distance.
  const auto lGreenPixels = [&](const QRect& pCell) {
    const QImage lImage = fList.viewport()->grab(pCell).toImage();
    int lGreen = 0, lLeftGreen = 0;
    for (int y = 0; y < lImage.height(); ++y)
      for (int x = 0; x < lImage.width(); ++x)
        if (const QColor lPixel = lImage.pixelColor(x, y);
            std::abs(lPixel.red()) <= 24 && std::abs(lPixel.green() - 0xC0) <= 24 && std::abs(lPixel.blue()) <= 24) {
          ++lGreen;
          if (x < lImage.width() / 2)
            ++lLeftGreen;
        }
    return std::pair{lGreen, lLeftGreen};
  };
  const QModelIndex lIndex = fList.Model()->index(fList.Model()->RowOf(QStringLiteral("/")), lBar);
  const auto [lGreen, lLeftGreen] = lGreenPixels(fList.visualRect(lIndex));
  // half filled from the left: the fill lies in the left half
  EXPECT_GT(lGreen, 100);
  EXPECT_GT(lLeftGreen, lGreen * 9 / 10);
  fList.header()->setMinimumSectionSize(1);
  fList.header()->resizeSection(lBar, 10);
  ASSERT_EQ(fList.header()->sectionSize(lBar), 10);
  EXPECT_EQ(lGreenPixels(fList.visualRect(lIndex)).first, 0);
}

// The percentage reads in both styles wherever it lies: over the fill at 4.5:1 or more
// against the fill's colour, beside it against the frame's, for each bar colour of the light
// and the dark style (a dark style's light text on its bright green read at 2.4:1).
TEST(DriveListBar, ThePercentageReadsOnTheFillAndBesideItInBothStyles)
{
  const auto lLinear = [](int pChannel) {
    const double lValue = pChannel / 255.0;
    return lValue <= 0.04045 ? lValue / 12.92 : std::pow((lValue + 0.055) / 1.055, 2.4);
  };
  const auto lLuminance = [&](const QColor& pColor) {
    return 0.2126 * lLinear(pColor.red()) + 0.7152 * lLinear(pColor.green()) + 0.0722 * lLinear(pColor.blue());
  };
  const auto lContrast = [&](const QColor& pOne, const QColor& pTwo) {
    const double lOne = lLuminance(pOne), lTwo = lLuminance(pTwo);
    return (std::max(lOne, lTwo) + 0.05) / (std::min(lOne, lTwo) + 0.05);
  };
  // the strongest contrast a pixel of pArea has with pBackground
  const auto lBest = [&](const QImage& pImage, const QRect& pArea, const QColor& pBackground) {
    double lMax = 1.0;
    for (int y = pArea.top(); y <= pArea.bottom(); ++y)
      for (int x = pArea.left(); x <= pArea.right(); ++x)
        lMax = std::max(lMax, lContrast(pImage.pixelColor(x, y), pBackground));
    return lMax;
  };
  struct TStyle
  {
    const char* Name;
    QColor Button, ButtonText;
    const uint32_t* BarColors;
  };
  const TStyle lStyles[] = {
      {"light", QColor(0xEF, 0xEF, 0xEF), Qt::black, TQivDriveListPresenter::cLightColors},
      {"dark", QColor(0x35, 0x35, 0x35), Qt::white, TQivDriveListPresenter::cDarkColors},
  };
  const QRect lCell(0, 0, 120, 24);
  constexpr int cInset = 2;
  for (const TStyle& lStyle : lStyles)
    for (int lColor = 0; lColor < 3; ++lColor) {
      SCOPED_TRACE(std::string(lStyle.Name) + " colour " + std::to_string(lColor));
      QPalette lPalette;
      lPalette.setColor(QPalette::Button, lStyle.Button);
      lPalette.setColor(QPalette::ButtonText, lStyle.ButtonText);
      lPalette.setColor(QPalette::Mid, Qt::gray);
      const QColor lFill = DriveListColorToQColor(lStyle.BarColors[lColor]);
      QImage lImage(lCell.size(), QImage::Format_RGB32);
      lImage.fill(lStyle.Button);
      {
        QPainter lPainter(&lImage);
        QFont lFont = lPainter.font();
        lFont.setPixelSize(14);
        lPainter.setFont(lFont);
        TQivDriveList::DrawPercentageBar(&lPainter, lPalette, lCell, 50.0, lFill, cInset, QStringLiteral("50 %"));
      }
      // the fill ends at the middle, where the text is centred: a part of it on each side
      const int lEdge = cInset + (lCell.width() - 2 * cInset) / 2;
      const QRect lOnFill(lEdge - 20, cInset + 2, 18, lCell.height() - 2 * cInset - 4);
      const QRect lBeside(lEdge + 2, cInset + 2, 18, lCell.height() - 2 * cInset - 4);
      ASSERT_EQ(lImage.pixelColor(cInset + 3, lCell.height() / 2), lFill);
      EXPECT_GE(lBest(lImage, lOnFill, lFill), 4.5);
      EXPECT_GE(lBest(lImage, lBeside, lStyle.Button), 4.5);
    }
}

TEST_F(DriveList, AReadingThatHangsShowsNotRespondingAndAnswersLater)
{
  fList.SpaceTimeLimit = 50;
  fFake->Hang(QStringLiteral("/home"));
  QSignalSpy lNotResponding(&fList, &TQivDriveList::ItemNotResponding);
  ASSERT_TRUE(FillAndWait(fList)); // the hung reading does not hold the list
  ASSERT_TRUE(lNotResponding.count() == 1 || lNotResponding.wait(10000));
  EXPECT_EQ(lNotResponding.at(0).at(0).toString(), QStringLiteral("/home"));
  EXPECT_EQ(Cell(QStringLiteral("/home"), TShellColumns::QivDriveListFreePercentage()),
            TQivDriveList::NotRespondingText());
  EXPECT_EQ(Cell(QStringLiteral("/"), TShellColumns::QivDriveListFreePercentage()), QStringLiteral("25 %"));
  // another refresh starts no second reading while the first one hangs
  fList.SmartRefresh();
  EXPECT_EQ(fFake->Calls(QStringLiteral("/home")), 1);
  QStringList lLoaded;
  fList.OnListItemAction = [&](TQivDriveList* pSender, int pRow, TQivListItemAction pAction) {
    if (pAction == shiDataLoaded)
      lLoaded.append(pSender->Model()->Item(pRow).Path);
  };
  fFake->Release();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !fList.Model()->Item(fList.Model()->RowOf(QStringLiteral("/home"))).NotResponding; }, 10000));
  EXPECT_EQ(Cell(QStringLiteral("/home"), TShellColumns::QivDriveListFreePercentage()), QStringLiteral("5 %"));
  EXPECT_EQ(lLoaded, QStringList{QStringLiteral("/home")});
}

// A tip asked for a row reads that row's space again, and only that row's.
TEST_F(DriveList, ATipAskedForARowReadsItsSpaceAgain)
{
  ASSERT_TRUE(FillAndWait(fList));
  fList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  const QString lHome = QStringLiteral("/home");
  const int lHomeCalls = fFake->Calls(lHome);
  const int lRootCalls = fFake->Calls(QStringLiteral("/"));
  fFake->Set(lHome, 400 * cGiB, 100 * cGiB);
  QSignalSpy lChanged(&fList, &TQivDriveList::DriveSpaceChanged);
  const QRect lCell = fList.visualRect(fList.Model()->index(fList.Model()->RowOf(lHome), 0));
  QHelpEvent lTip(QEvent::ToolTip, lCell.center(), fList.viewport()->mapToGlobal(lCell.center()));
  QApplication::sendEvent(fList.viewport(), &lTip);
  ASSERT_TRUE(lChanged.wait(10000));
  EXPECT_EQ(lChanged.at(0).at(0).toString(), lHome);
  EXPECT_EQ(fFake->Calls(lHome), lHomeCalls + 1);
  EXPECT_EQ(fFake->Calls(QStringLiteral("/")), lRootCalls);
  EXPECT_EQ(Cell(lHome, TShellColumns::QivDriveListFreePercentage()), QStringLiteral("25 %"));
}

TEST_F(DriveList, AnUnreadableDriveShowsNoSpaceAndAnEmptyDiscLeaves)
{
  fFake->SetError(QStringLiteral("/Data"), EACCES);
  fFake->SetError(QStringLiteral("/media/disc"), ENOMEDIUM, TVolumeKind::CdRom);
  Attach(fList, fFake, {QStringLiteral("/"), QStringLiteral("/Data"), QStringLiteral("/media/disc")}).reset();
  ASSERT_TRUE(FillAndWait(fList));
  EXPECT_EQ(Paths(fList), (QStringList{QStringLiteral("/"), QStringLiteral("/Data")}));
  const TQivDriveListItem& lItem = fList.Model()->Item(fList.Model()->RowOf(QStringLiteral("/Data")));
  EXPECT_EQ(lItem.TotalSpace, 0);
  EXPECT_EQ(lItem.FreeSpace, 0);
  EXPECT_FALSE(lItem.IsAvailable());
  EXPECT_EQ(Cell(QStringLiteral("/Data"), TShellColumns::FullCapacity()), QString());
  EXPECT_EQ(Cell(QStringLiteral("/Data"), TShellColumns::QivDriveListFreePercentage()), QString());
}

TEST_F(DriveList, ExcludedPathsStayOutAndTheDeleteKeyExcludesLocalPathsOnly)
{
  fList.SetExcludeList({QStringLiteral("/Data")});
  ASSERT_TRUE(FillAndWait(fList));
  EXPECT_EQ(Paths(fList), (QStringList{QStringLiteral("/"), QStringLiteral("/home")}));
  EXPECT_EQ(fList.Add(QStringLiteral("/Data"), false), -1);
  fList.RemoveFromExcludeList(QStringLiteral("/Data"));
  EXPECT_GE(fList.Add(QStringLiteral("/Data"), false), 0);
  fList.Add(QStringLiteral("//nas/share"), false);
  for (const QString& lPath : {QStringLiteral("/home"), QStringLiteral("//nas/share")}) {
    fList.setCurrentIndex(fList.Model()->index(fList.Model()->RowOf(lPath), 0));
    QTest::keyClick(&fList, Qt::Key_Delete);
    EXPECT_EQ(fList.Model()->RowOf(lPath), -1) << lPath.toStdString();
  }
  EXPECT_EQ(fList.ExcludeList(), (QStringList{QStringLiteral("/home")}));
  // F5 lists the drives again: the excluded one stays away
  QTest::keyClick(&fList, Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fList.IsPopulating() && !fList.IsCalculating(); }, 10000));
  EXPECT_EQ(Paths(fList), (QStringList{QStringLiteral("/"), QStringLiteral("/Data")}));
}

TEST_F(DriveList, CheckedDrivesAreTheCheckedRowsSorted)
{
  fList.Model()->SetShowCheckBoxes(true);
  ASSERT_TRUE(FillAndWait(fList));
  fList.Add(QStringLiteral("//nas/share"), true);
  TQivDriveListModel* lModel = fList.Model();
  EXPECT_TRUE(lModel->flags(lModel->index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
  EXPECT_TRUE(
      lModel->setData(lModel->index(lModel->RowOf(QStringLiteral("/home")), 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(fList.CheckedDrives(), (QStringList{QStringLiteral("//nas/share"), QStringLiteral("/home")}));
  EXPECT_TRUE(
      lModel->setData(lModel->index(lModel->RowOf(QStringLiteral("/home")), 0), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(fList.CheckedDrives(), QStringList{QStringLiteral("//nas/share")});
}

// The check marks are the rows' check states of the shell lists: Space and a click on the box
// toggle them, a click on the text does not, a disabled mark stays; a grey (partly checked)
// mark is no checked drive.
TEST_F(DriveList, CheckMarksAreTheRowsCheckStatesAndOnlyAFullMarkCounts)
{
  fList.SetCheckboxes(true);
  ASSERT_TRUE(FillAndWait(fList));
  fList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  TQivDriveListModel* lModel = fList.Model();
  QStringList lTold;
  QObject::connect(lModel, &TQivBaseShellListModel::CheckStateChanged, &fList,
                   [&](int, const QString& pPath, TQivSelectionState pState) {
                     lTold.append(pPath + u' ' + QString::number(int(pState)));
                   });
  const int lHome = lModel->RowOf(QStringLiteral("/home"));
  ASSERT_GE(lHome, 0);
  const QModelIndex lIndex = lModel->index(lHome, 0);
  fList.setCurrentIndex(lIndex);
  QTest::keyClick(&fList, Qt::Key_Space);
  EXPECT_EQ(lModel->GetItemSelectionState(lHome), ssChecked);
  EXPECT_EQ(lModel->data(lIndex, Qt::CheckStateRole).toInt(), int(Qt::Checked));
  EXPECT_EQ(fList.CheckedDrives(), QStringList{QStringLiteral("/home")});
  EXPECT_EQ(lTold, QStringList{QStringLiteral("/home ") + QString::number(int(ssChecked))});

  // on the text the click only selects; on the box it takes the mark off
  const QRect lRow = fList.visualRect(lIndex);
  QTest::mouseClick(fList.viewport(), Qt::LeftButton, {}, QPoint(lRow.right() - 4, lRow.center().y()));
  EXPECT_EQ(lModel->GetItemSelectionState(lHome), ssChecked);
  QTest::mouseClick(fList.viewport(), Qt::LeftButton, {}, fList.CheckBoxRect(lHome).center());
  EXPECT_EQ(lModel->GetItemSelectionState(lHome), ssUnChecked);
  EXPECT_TRUE(fList.CheckedDrives().isEmpty());

  lModel->SetItemCheckState(lHome, ssGrayed);
  EXPECT_FALSE(lModel->GetChecked(lHome));
  EXPECT_TRUE(fList.IsItemChecked(lHome)); // the shell lists count a grey mark as set
  EXPECT_TRUE(fList.CheckedDrives().isEmpty());

  lModel->SetItemCheckState(lHome, ssDisabled);
  fList.setCurrentIndex(lIndex);
  QTest::keyClick(&fList, Qt::Key_Space);
  fList.ToggleChecked(lHome);
  EXPECT_EQ(lModel->GetItemSelectionState(lHome), ssDisabled);
  EXPECT_FALSE(lModel->flags(lIndex).testFlag(Qt::ItemIsUserCheckable));
}

TEST_F(DriveList, ShellObjectNamesShowTheLabelBesideThePath)
{
  fFake->Set(QStringLiteral("/Data"), 10 * cGiB, 9 * cGiB, TVolumeKind::Removable, QStringLiteral("Backup"));
  ASSERT_TRUE(FillAndWait(fList));
  EXPECT_EQ(Cell(QStringLiteral("/Data"), TShellColumns::Name()), QStringLiteral("Backup (/Data)"));
  EXPECT_EQ(Cell(QStringLiteral("/home"), TShellColumns::Name()), QStringLiteral("/home"));
  // the tip names what the caption does not
  const QModelIndex lData = fList.Model()->index(fList.Model()->RowOf(QStringLiteral("/Data")), 0);
  EXPECT_EQ(fList.Model()->data(lData, Qt::ToolTipRole).toString(), QStringLiteral("/Data"));
  fList.SetShowShellObjectNames(false);
  EXPECT_EQ(Cell(QStringLiteral("/Data"), TShellColumns::Name()), QStringLiteral("/Data"));
  EXPECT_EQ(fList.Model()->data(lData, Qt::ToolTipRole).toString(), QStringLiteral("Backup (/Data)"));
  const QModelIndex lHome = fList.Model()->index(fList.Model()->RowOf(QStringLiteral("/home")), 0);
  EXPECT_EQ(fList.Model()->data(lHome, Qt::ToolTipRole).toString(), QStringLiteral("/home"));
}

// The tip of an available row ends with the folder's info tip read with its space; a newer
// one replaces it without a change of the row's texts; an unavailable row shows none. The
// reading of a real folder gives its tip; a missing one gives neither space nor tip.
TEST_F(DriveList, TheTipOfAnAvailableRowGivesTheFolderInfoTip)
{
  fFake->SetTip(QStringLiteral("/home"), QStringLiteral("Type: Folder"));
  fFake->SetError(QStringLiteral("/Data"), EIO);
  fFake->SetTip(QStringLiteral("/Data"), QStringLiteral("Type: Folder"));
  ASSERT_TRUE(FillAndWait(fList));
  const auto lTip = [&](const QString& pPath) {
    return fList.Model()->data(fList.Model()->index(fList.Model()->RowOf(pPath), 0), Qt::ToolTipRole).toString();
  };
  EXPECT_EQ(lTip(QStringLiteral("/home")), QStringLiteral("/home\nType: Folder"));
  EXPECT_EQ(lTip(QStringLiteral("/Data")), QStringLiteral("/Data"));
  EXPECT_EQ(lTip(QStringLiteral("/")), QStringLiteral("/"));

  fFake->SetTip(QStringLiteral("/home"), QStringLiteral("Type: Folder, Modified: today"));
  QSignalSpy lDone(&fList, &TQivDriveList::CalculationsFinished);
  QSignalSpy lLoaded(fList.Model(), &QAbstractItemModel::dataChanged);
  int lDataLoaded = 0;
  fList.OnListItemAction = [&](TQivDriveList*, int, TQivListItemAction pAction) {
    lDataLoaded += pAction == shiDataLoaded ? 1 : 0;
  };
  fList.RefreshItemSpace(fList.Model()->RowOf(QStringLiteral("/home")));
  ASSERT_TRUE(lDone.wait(10000));
  EXPECT_EQ(lTip(QStringLiteral("/home")), QStringLiteral("/home\nType: Folder, Modified: today"));
  EXPECT_EQ(lDataLoaded, 0);
  ASSERT_EQ(lLoaded.count(), 1);
  EXPECT_EQ(lLoaded.first().at(2).value<QList<int>>(), QList<int>{Qt::ToolTipRole});

  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const TQivDriveList::TDriveReading lReal = TQivDriveList::ReadDrive(lDir.path());
  EXPECT_EQ(lReal.Error, 0);
  EXPECT_GT(lReal.Space.TotalBytes, 0);
  EXPECT_FALSE(lReal.InfoTip.isEmpty());
  const TQivDriveList::TDriveReading lMissing = TQivDriveList::ReadDrive(lDir.filePath(QStringLiteral("gone")));
  EXPECT_NE(lMissing.Error, 0);
  EXPECT_TRUE(lMissing.InfoTip.isEmpty());
}

// With IncludeClouds a cloud storage client's mount is a cloud row: available, never read
// (its reading would hang here), no bar and no cross; without it, it is read as any drive.
TEST_F(DriveList, ACloudMountIsAvailableWithoutAReadingWhenCloudsAreIncluded)
{
  const QString lCloud = QStringLiteral("/mnt/cloud");
  fFake->Hang(lCloud);
  TMountEntry lMount = Mount(lCloud);
  lMount.FileSystemType = QStringLiteral("fuse.rclone");
  const QList<TMountEntry> lDrives{Mount(QStringLiteral("/")), lMount};
  fList.SetDriveSource([lDrives] { return lDrives; });
  fList.IncludeClouds = true;
  ASSERT_TRUE(FillAndWait(fList));
  const int lRow = fList.Model()->RowOf(lCloud);
  ASSERT_GE(lRow, 0);
  const TQivDriveListItem& lItem = fList.Model()->Item(lRow);
  EXPECT_TRUE(lItem.IsSynchronizedCloud);
  EXPECT_TRUE(lItem.IsAvailable());
  EXPECT_FALSE(lItem.NotResponding);
  EXPECT_EQ(fFake->Calls(lCloud), 0);
  EXPECT_TRUE(Cell(lCloud, TShellColumns::QivDriveListFreePercentage()).isEmpty());
  EXPECT_TRUE(fList.Model()->data(fList.Model()->index(lRow, 0), TQivDriveListModel::AvailableRole).toBool());
  // the periodic reading and a refresh leave it alone too
  fList.RefreshItemSpace(lRow);
  fList.SmartRefresh();
  EXPECT_EQ(fFake->Calls(lCloud), 0);

  fList.IncludeClouds = false;
  QSignalSpy lHangs(&fList, &TQivDriveList::ItemNotResponding);
  fList.FullRefresh();
  ASSERT_TRUE(lHangs.wait(10000));
  EXPECT_EQ(lHangs.first().at(0).toString(), lCloud);
  EXPECT_FALSE(fList.Model()->Item(fList.Model()->RowOf(lCloud)).IsSynchronizedCloud);
  EXPECT_EQ(fFake->Calls(lCloud), 1);
}

TEST_F(DriveList, EveryElementHasANameForAssistiveTechnology)
{
  ASSERT_TRUE(FillAndWait(fList));
  fList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  const TAccessibleWalk lWalk = WalkAccessibleWindow(&fList);
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QStringLiteral("\n")).toStdString();
  QAccessibleInterface* lList = QAccessible::queryAccessibleInterface(&fList);
  ASSERT_NE(lList, nullptr);
  EXPECT_EQ(lList->text(QAccessible::Name), QStringLiteral("Drives"));
  // the cells read as they are shown
  QAccessibleTableInterface* lTable = lList->tableInterface();
  ASSERT_NE(lTable, nullptr);
  QAccessibleInterface* lCell = lTable->cellAt(fList.Model()->RowOf(QStringLiteral("/home")),
                                               Column(TShellColumns::QivDriveListFreePercentage()));
  ASSERT_NE(lCell, nullptr);
  EXPECT_EQ(lCell->text(QAccessible::Name), QStringLiteral("5 %"));
}

// The header menu offers every column but drive health, checked as shown; its entries show
// and hide columns, and the name column stays.
TEST_F(DriveList, TheHeaderMenuShowsAndHidesColumns)
{
  ASSERT_TRUE(FillAndWait(fList));
  QMenu* lMenu = fList.CreateHeaderMenu();
  ASSERT_TRUE(lMenu);
  const QList<QAction*> lActions = lMenu->actions();
  QStringList lCaptions;
  for (const QAction* lAction : lActions)
    lCaptions.append(lAction->text());
  QStringList lExpected;
  for (int i = 0; i < fList.Model()->columnCount(); ++i)
    if (i != Column(TCustomDriveListColumns::SMART()))
      lExpected.append(fList.Model()->headerData(i, Qt::Horizontal).toString());
  ASSERT_EQ(lCaptions, lExpected);
  const auto ActionOf = [&](const TShellColumnId& pId) {
    return lActions.at(lCaptions.indexOf(fList.Model()->headerData(Column(pId), Qt::Horizontal).toString()));
  };
  QAction* lUsed = ActionOf(TCustomDriveListColumns::UsedSize());
  QAction* lFree = ActionOf(TShellColumns::FreeSize());
  EXPECT_FALSE(lUsed->isChecked());
  EXPECT_TRUE(lFree->isChecked());
  EXPECT_FALSE(ActionOf(TShellColumns::Name())->isEnabled());

  QSignalSpy lChanged(&fList, &TQivDriveList::ColumnVisibilityChanged);
  lUsed->trigger();
  lFree->trigger();
  EXPECT_FALSE(fList.header()->isSectionHidden(Column(TCustomDriveListColumns::UsedSize())));
  EXPECT_TRUE(fList.header()->isSectionHidden(Column(TShellColumns::FreeSize())));
  EXPECT_FALSE(fList.Model()->Columns().at(size_t(Column(TShellColumns::FreeSize()))).Visible);
  EXPECT_EQ(lChanged.count(), 2);
  // the menu made again tells the new state; drive health stays hidden all along
  const int lUsedAt = int(lActions.indexOf(lUsed));
  const int lFreeAt = int(lActions.indexOf(lFree));
  QMenu* lAgain = fList.CreateHeaderMenu();
  EXPECT_TRUE(lAgain->actions().at(lUsedAt)->isChecked());
  EXPECT_FALSE(lAgain->actions().at(lFreeAt)->isChecked());
  EXPECT_TRUE(fList.header()->isSectionHidden(Column(TCustomDriveListColumns::SMART())));
  lAgain->actions().at(lFreeAt)->trigger();
  EXPECT_FALSE(fList.header()->isSectionHidden(Column(TShellColumns::FreeSize())));
}

// A drive that arrives while a path is typed in: the rows stay as they are under the
// editor, and the list is refreshed when the entry ends, so the drive is not lost.
TEST_F(DriveList, AChangeDuringAnInPlaceEntryRefreshesTheListWhenItEnds)
{
  ASSERT_TRUE(FillAndWait(fList));
  fFake->Set(QStringLiteral("/arrived"), 4 * cGiB, 2 * cGiB);
  QList<TMountEntry> lDrives;
  for (const char* lPoint : {"/home", "/", "/Data", "/arrived"})
    lDrives.append(Mount(QString::fromLatin1(lPoint)));
  fList.SetDriveSource([lDrives] { return lDrives; });
  const QStringList lBefore = Paths(fList);
  const int lRow = fList.AddEditable(QStringLiteral("/mnt"), false);
  ASSERT_GE(lRow, 0);
  fList.ShellChanged(neDriveAdd, QStringLiteral("/arrived"));
  EXPECT_EQ(fList.Model()->RowOf(QStringLiteral("/arrived")), -1);
  QLineEdit* lEditor = qobject_cast<QLineEdit*>(fList.indexWidget(fList.Model()->index(lRow, 0)));
  ASSERT_TRUE(lEditor);
  QSignalSpy lPopulated(&fList, &TQivDriveList::Populated);
  QTest::keyClick(lEditor, Qt::Key_Escape);
  ASSERT_TRUE(lPopulated.wait(10000));
  EXPECT_GE(fList.Model()->RowOf(QStringLiteral("/arrived")), 0);
  EXPECT_EQ(Paths(fList).size(), lBefore.size() + 1)
      << qPrintable(lBefore.join(u' ')) << " became " << qPrintable(Paths(fList).join(u' '));
}

// The list's user has the last word on the order of two rows; the direction applies after it.
TEST_F(DriveList, TheUsersCompareDecidesTheOrderBeforeTheDirection)
{
  ASSERT_TRUE(FillAndWait(fList));
  const int lName = Column(TShellColumns::Name());
  int lAsked = 0;
  // the paths in reverse byte order, whatever the column
  fList.Model()->OnCompare = [&](const TQivDriveListItem& pLeft, const TQivDriveListItem& pRight, int pColumn,
                                 int& pResult) {
    ++lAsked;
    EXPECT_EQ(pColumn, lName);
    pResult = pRight.Path.compare(pLeft.Path);
  };
  fList.Model()->sort(lName, Qt::AscendingOrder);
  EXPECT_GT(lAsked, 0);
  EXPECT_EQ(Paths(fList), (QStringList{QStringLiteral("/home"), QStringLiteral("/Data"), QStringLiteral("/")}));
  fList.Model()->sort(lName, Qt::DescendingOrder);
  EXPECT_EQ(Paths(fList), (QStringList{QStringLiteral("/"), QStringLiteral("/Data"), QStringLiteral("/home")}));
}

// The list's user is asked first about a change: what it handles the list leaves alone.
TEST_F(DriveList, AChangeTheUserHandlesIsLeftAlone)
{
  ASSERT_TRUE(FillAndWait(fList));
  fFake->Set(QStringLiteral("/arrived"), 4 * cGiB, 2 * cGiB);
  QStringList lTold;
  bool lHandle = true;
  fList.OnShellNotification = [&](QObject* Sender, TNotificationEvent pEvent, const Ref<IItemIdList>& pItem1,
                                  const Ref<IItemIdList>& pItem2, bool& pHandled) {
    EXPECT_EQ(Sender, &fList);
    EXPECT_FALSE(pItem2);
    lTold.append(QString::number(int(pEvent)) + u' ' + (pItem1 ? pItem1->Path() : QString()));
    pHandled = lHandle;
  };
  fList.ShellChanged(neDriveAdd, QStringLiteral("/arrived"));
  EXPECT_EQ(lTold, QStringList{QString::number(int(neDriveAdd)) + QStringLiteral(" /arrived")});
  EXPECT_EQ(fList.Model()->RowOf(QStringLiteral("/arrived")), -1);
  lHandle = false;
  fList.ShellChanged(neDriveAdd, QStringLiteral("/arrived"));
  EXPECT_EQ(lTold.size(), 2);
  EXPECT_GE(fList.Model()->RowOf(QStringLiteral("/arrived")), 0);
  // what the list does not follow is not offered
  fList.ShellChanged(neFileCreate, QStringLiteral("/arrived/file"));
  EXPECT_EQ(lTold.size(), 2);
}

// A drive's arrival told for a path that is no mount root any more (the drive went again
// before the notice was handled) is its removal: a removable drive's row goes, a fixed one's
// reads its space again and shows none; a path without a row gets none.
TEST_F(DriveList, AnArrivalOfAPathThatHasNoRootIsARemoval)
{
  struct TCase
  {
    const char* Path;
    TVolumeKind Kind;
    bool ListedFirst;
    bool Stays;
  };
  const TCase cCases[] = {
      {"/media/stick", TVolumeKind::Removable, true, false},
      {"/srv/disk", TVolumeKind::Fixed, true, true},
      {"/media/gone", TVolumeKind::Removable, false, false},
  };
  ASSERT_TRUE(FillAndWait(fList));
  const auto lSettled = [&] {
    QSignalSpy lDone(&fList, &TQivDriveList::CalculationsFinished);
    while (fList.IsCalculating())
      if (!lDone.wait(10000))
        return false;
    return true;
  };
  for (const TCase& lCase : cCases) {
    const QString lPath = QString::fromLatin1(lCase.Path);
    SCOPED_TRACE(lCase.Path);
    fFake->Set(lPath, 8 * cGiB, 4 * cGiB, lCase.Kind);
    if (lCase.ListedFirst) {
      fList.ShellChanged(neDriveAdd, lPath);
      ASSERT_TRUE(lSettled());
      ASSERT_GE(fList.Model()->RowOf(lPath), 0);
      EXPECT_EQ(fList.Model()->Item(fList.Model()->RowOf(lPath)).TotalSpace, 8 * cGiB);
    }
    fFake->Unmount(lPath);
    fList.ShellChanged(neDriveAdd, lPath);
    ASSERT_TRUE(lSettled());
    const int lRow = fList.Model()->RowOf(lPath);
    EXPECT_EQ(lRow >= 0, lCase.Stays);
    if (lRow >= 0) {
      EXPECT_EQ(fList.Model()->Item(lRow).TotalSpace, 0);
      EXPECT_FALSE(fList.Model()->Item(lRow).IsAvailable());
    }
    EXPECT_FALSE(fList.ExcludeList().contains(lPath));
  }
  // the drives that are there stay as they were
  for (const QString& lPath : {QStringLiteral("/"), QStringLiteral("/home"), QStringLiteral("/Data")})
    EXPECT_GE(fList.Model()->RowOf(lPath), 0) << lPath.toStdString();
}

// The root check reads the mount table only: a mount point is a root, a folder below one or a
// path that is not there or not absolute is none.
TEST(DriveListRoots, OnlyAMountPointOfTheMountTableHasARoot)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const struct
  {
    QString Path;
    bool Root;
  } cCases[] = {
      {QStringLiteral("/"), true},
      {lDir.path(), false},
      {lDir.filePath(QStringLiteral("missing")), false},
      {QStringLiteral("relative/path"), false},
      {QString(), false},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(TQivDriveList::HasRoot(lCase.Path), lCase.Root) << lCase.Path.toStdString();
}

// A folder added by path follows what another process does to it: renamed, its row takes the
// new path and keeps its check mark; deleted, its row goes (and is not excluded). One watch
// serves the rows of a folder; the drives' mount points are not watched. A rename told while
// a path is typed in applies when the entry ends.
TEST_F(DriveList, AFolderAddedByPathFollowsItsRenameAndLeavesWhenDeleted)
{
  constexpr int cGuardMs = 10000; // an upper bound; never a measure of speed
  ASSERT_TRUE(FillAndWait(fList));
  EXPECT_EQ(fList.WatchedFolderCount(), 0);
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lOne = lDir.filePath(QStringLiteral("one"));
  const QString lTwo = lDir.filePath(QStringLiteral("two"));
  const QString lMoved = lDir.filePath(QStringLiteral("moved"));
  const QString lAgain = lDir.filePath(QStringLiteral("again"));
  for (const QString& lPath : {lOne, lTwo, lMoved, lAgain})
    fFake->Set(lPath, 10 * cGiB, 5 * cGiB);
  ASSERT_TRUE(QDir().mkpath(lOne));
  ASSERT_TRUE(QDir().mkpath(lTwo));
  fList.Model()->SetShowCheckBoxes(true);
  ASSERT_GE(fList.Add(lOne, true), 0);
  ASSERT_GE(fList.Add(lTwo, false), 0);
  EXPECT_EQ(fList.WatchedFolderCount(), 1);
  ASSERT_TRUE(fList.WaitUntilWatching(std::chrono::milliseconds(cGuardMs)));
  QSignalSpy lRenamed(&fList, &TQivDriveList::ItemRenamed);
  QSignalSpy lRemoved(&fList, &TQivDriveList::ItemRemoved);

  const QByteArray lOneName = QFile::encodeName(lOne);
  const QByteArray lMovedName = QFile::encodeName(lMoved);
  InAnotherProcess([&] { return std::rename(lOneName.constData(), lMovedName.constData()); });
  ASSERT_TRUE(lRenamed.wait(cGuardMs));
  EXPECT_EQ(lRenamed.first().at(0).toString(), lOne);
  EXPECT_EQ(fList.Model()->RowOf(lOne), -1);
  EXPECT_GE(fList.Model()->RowOf(lMoved), 0);
  EXPECT_EQ(fList.CheckedDrives(), QStringList{lMoved});

  const QByteArray lTwoName = QFile::encodeName(lTwo);
  InAnotherProcess([&] { return ::rmdir(lTwoName.constData()); });
  ASSERT_TRUE(lRemoved.wait(cGuardMs));
  EXPECT_EQ(lRemoved.first().at(0).toString(), lTwo);
  EXPECT_EQ(fList.Model()->RowOf(lTwo), -1);
  EXPECT_FALSE(fList.ExcludeList().contains(lTwo));
  EXPECT_EQ(fList.WatchedFolderCount(), 1);

  // told during an entry: the rows stay under the editor until it ends
  const int lEntry = fList.AddEditable(QStringLiteral("/typed"), false);
  ASSERT_GE(lEntry, 0);
  fList.ShellChanged(neFolderRename, lMoved, lAgain);
  EXPECT_GE(fList.Model()->RowOf(lMoved), 0);
  QLineEdit* lEditor = qobject_cast<QLineEdit*>(fList.indexWidget(fList.Model()->index(lEntry, 0)));
  ASSERT_TRUE(lEditor);
  QTest::keyClick(lEditor, Qt::Key_Escape);
  EXPECT_EQ(fList.Model()->RowOf(lMoved), -1);
  EXPECT_GE(fList.Model()->RowOf(lAgain), 0);

  // an update of a row's folder, and a watched folder whose changes were lost, read the
  // space of the rows concerned again; other rows are not read
  QSignalSpy lDone(&fList, &TQivDriveList::CalculationsFinished);
  const auto lSettled = [&] {
    while (fList.IsCalculating())
      if (!lDone.wait(cGuardMs))
        return false;
    return true;
  };
  const int lRootBefore = fFake->Calls(QStringLiteral("/"));
  for (const QString& lUpdated : {lAgain, QDir::cleanPath(lDir.path())}) {
    SCOPED_TRACE(qPrintable(lUpdated));
    ASSERT_TRUE(lSettled());
    fList.ShellChanged(neFolderUpdate, lUpdated);
    EXPECT_TRUE(fList.IsCalculating());
  }
  ASSERT_TRUE(lSettled());
  fList.ShellChanged(neFolderUpdate, lDir.filePath(QStringLiteral("elsewhere")));
  EXPECT_FALSE(fList.IsCalculating());
  EXPECT_EQ(fFake->Calls(QStringLiteral("/")), lRootBefore);

  fList.DeleteItem(lAgain);
  EXPECT_EQ(fList.WatchedFolderCount(), 0);
}

// The rows are the shell lists' rows, keyed by their paths' bytes with their paths' shell
// items: the drive data stay with their row through a sort, and a row's key and item follow
// its path.
TEST_F(DriveList, EachRowIsAShellListRowKeyedByItsPath)
{
  ASSERT_TRUE(FillAndWait(fList));
  TQivDriveListModel* lModel = fList.Model();
  const TQivBaseShellListModel* lBase = lModel;
  const auto lKeysFollowPaths = [&] {
    for (int i = 0; i < lModel->Count(); ++i) {
      const QString lPath = lModel->Item(i).Path;
      EXPECT_EQ(lBase->Item(i).NameBytes, EncodeFileName(lPath));
      EXPECT_EQ(lModel->RowOfName(EncodeFileName(lPath)), i);
      EXPECT_EQ(lModel->data(lModel->index(i, 0), TQivDriveListModel::PathRole).toString(), lPath);
      // the row's shell item is its path's, as the custom file list gives it
      EXPECT_EQ(fList.GetFullPath(i), lPath);
    }
  };
  lKeysFollowPaths();
  lModel->sort(Column(TShellColumns::FreeSize()), Qt::DescendingOrder);
  EXPECT_EQ(lModel->Item(0).Path, QStringLiteral("/")) << "25 GiB free";
  EXPECT_EQ(lModel->Item(0).FreeSpace, 25 * cGiB);
  lKeysFollowPaths();
  TQivDriveListItem lItem = lModel->Item(lModel->RowOf(QStringLiteral("/Data")));
  lItem.Path = QStringLiteral("/Moved");
  lModel->Change(lModel->RowOf(QStringLiteral("/Data")), lItem);
  EXPECT_EQ(lModel->RowOfName(EncodeFileName(QStringLiteral("/Data"))), -1);
  EXPECT_GE(lModel->RowOf(QStringLiteral("/Moved")), 0);
  lKeysFollowPaths();
}

// A sort while a path is typed in (a header click, a row added) leaves the typed row under
// its editor; the order asked for applies when the entry ends.
TEST_F(DriveList, ASortWaitsForTheEndOfAnInPlaceEntry)
{
  ASSERT_TRUE(FillAndWait(fList));
  const int lRow = fList.AddEditable(QStringLiteral("/mnt"), false);
  ASSERT_EQ(lRow, 3);
  fList.sortByColumn(0, Qt::DescendingOrder);
  fList.Add(QStringLiteral("/aaa"), false);
  EXPECT_TRUE(fList.Model()->Item(lRow).Placeholder);
  QLineEdit* lEditor = qobject_cast<QLineEdit*>(fList.indexWidget(fList.Model()->index(lRow, 0)));
  ASSERT_TRUE(lEditor);
  QTest::keyClick(lEditor, Qt::Key_Escape);
  EXPECT_EQ(Paths(fList), (QStringList{QStringLiteral("/home"), QStringLiteral("/Data"), QStringLiteral("/aaa"),
                                       QStringLiteral("/")}));
}

// After a sort the selected row is in view, wherever the sort took it.
TEST_F(DriveList, TheSelectedRowIsScrolledIntoViewAfterASort)
{
  ASSERT_TRUE(FillAndWait(fList));
  QStringList lPaths;
  for (int i = 0; i < 30; ++i)
    lPaths.append(QStringLiteral("/srv/d%1").arg(i, 2, 10, QLatin1Char('0')));
  fList.AddStrings(lPaths);
  fList.resize(500, 120);
  fList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  for (const Qt::SortOrder lOrder : {Qt::DescendingOrder, Qt::AscendingOrder}) {
    fList.setCurrentIndex(fList.Model()->index(0, 0));
    fList.scrollToTop();
    const QString lSelected = fList.Model()->Item(0).Path;
    fList.sortByColumn(0, lOrder);
    const int lNow = fList.Model()->RowOf(lSelected);
    ASSERT_EQ(lNow, fList.currentIndex().row());
    EXPECT_GT(lNow, 20);
    EXPECT_TRUE(fList.viewport()->rect().contains(fList.visualRect(fList.currentIndex()).center()));
  }
}

// Each row's path is checked once, with its first reading (found, or not there), and each
// filling of its space columns is reported, the row still in the list when it is told.
TEST_F(DriveList, EveryRowTellsItsPathCheckOnceAndEachFillingOfItsData)
{
  fFake->SetError(QStringLiteral("/Data"), EACCES); // there, but its space is not readable
  std::vector<std::pair<QString, TQivListItemAction>> lActions;
  fList.OnListItemAction = [&](TQivDriveList* pSender, int pRow, TQivListItemAction pAction) {
    EXPECT_EQ(pSender, &fList);
    lActions.emplace_back(pSender->Model()->Item(pRow).Path, pAction);
  };
  ASSERT_TRUE(FillAndWait(fList));
  fList.Add(QStringLiteral("/gone"), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fList.IsCalculating(); }, 10000));
  fFake->Set(QStringLiteral("/home"), 400 * cGiB, 100 * cGiB);
  fList.SmartRefresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fList.IsCalculating() && !fList.IsPopulating(); }, 10000));
  const auto lCount = [&](const char* pPath, TQivListItemAction pAction) {
    return std::count(lActions.begin(), lActions.end(), std::make_pair(QString::fromLatin1(pPath), pAction));
  };
  const struct
  {
    const char* Path;
    int Succeeded, Failed, Loaded;
  } cCases[] = {{"/", 1, 0, 1}, {"/home", 1, 0, 2}, {"/Data", 1, 0, 1}, {"/gone", 0, 1, 1}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Path);
    EXPECT_EQ(lCount(lCase.Path, shiPathCheckSucceeded), lCase.Succeeded);
    EXPECT_EQ(lCount(lCase.Path, shiPathCheckFailed), lCase.Failed);
    EXPECT_EQ(lCount(lCase.Path, shiDataLoaded), lCase.Loaded);
  }
  // the check of a path comes before the data of its row
  const auto lFirst = std::find_if(lActions.begin(), lActions.end(),
                                   [](const auto& pAction) { return pAction.first == QStringLiteral("/gone"); });
  ASSERT_NE(lFirst, lActions.end());
  EXPECT_EQ(lFirst->second, shiPathCheckFailed);
}

// Read-only (the default) no row takes a typed path; read-write, F2 edits the selected row's
// path, and a changed, absolute path replaces the row checked. An entry of AddEditable
// leaves the list as read-only as it found it.
TEST_F(DriveList, OnlyAListThatIsNotReadOnlyTakesATypedPathForARow)
{
  ASSERT_TRUE(FillAndWait(fList));
  fList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  EXPECT_TRUE(fList.ReadOnly());
  const auto lEditRow = [&](const QString& pPath) -> QLineEdit* {
    const QModelIndex lIndex = fList.Model()->index(fList.Model()->RowOf(pPath), 0);
    fList.setCurrentIndex(lIndex);
    QTest::keyClick(&fList, Qt::Key_F2);
    return qobject_cast<QLineEdit*>(fList.indexWidget(lIndex));
  };
  EXPECT_FALSE(lEditRow(QStringLiteral("/Data")));
  EXPECT_FALSE(fList.Model()->flags(fList.Model()->index(0, 0)).testFlag(Qt::ItemIsEditable));

  fList.SetReadOnly(false);
  const struct
  {
    const char* Typed;
    Qt::Key Key;
    bool Replaced;
  } cCases[] = {{"/srv/typed", Qt::Key_Escape, false},
                {"relative", Qt::Key_Return, false},
                {"/Data", Qt::Key_Return, false},
                {"/srv/typed", Qt::Key_Return, true}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Typed);
    QLineEdit* lEditor = lEditRow(QStringLiteral("/Data"));
    ASSERT_TRUE(lEditor);
    EXPECT_EQ(lEditor->text(), QStringLiteral("/Data"));
    lEditor->setText(QString::fromLatin1(lCase.Typed));
    const QPointer<QLineEdit> lOpen = lEditor;
    QTest::keyClick(lEditor, lCase.Key);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lOpen; }, 5000));
    const int lTyped = fList.Model()->RowOf(QStringLiteral("/srv/typed"));
    EXPECT_EQ(fList.Model()->RowOf(QStringLiteral("/Data")) < 0, lCase.Replaced);
    EXPECT_EQ(lTyped >= 0, lCase.Replaced);
    if (lCase.Replaced) {
      EXPECT_TRUE(fList.Model()->GetChecked(lTyped));
      EXPECT_EQ(fList.currentIndex().row(), lTyped);
    }
    EXPECT_FALSE(fList.ReadOnly());
  }

  fList.SetReadOnly(true);
  const int lRow = fList.AddEditable(QStringLiteral("/mnt"), false);
  ASSERT_GE(lRow, 0);
  EXPECT_FALSE(fList.ReadOnly());
  QTest::keyClick(fList.indexWidget(fList.Model()->index(lRow, 0)), Qt::Key_Escape);
  EXPECT_TRUE(fList.ReadOnly());
}

// A path typed into the row AddEditable makes: added checked when changed and absolute,
// else only the placeholder goes; an excluded path typed in comes back.
TEST_F(DriveList, APathTypedInPlaceIsAddedOnlyWhenConfirmedAndAbsolute)
{
  ASSERT_TRUE(FillAndWait(fList));
  fList.Model()->SetShowCheckBoxes(true);
  fList.SetExcludeList({QStringLiteral("/srv/excluded")});
  struct TCase
  {
    const char* Typed; // nullptr: left as it was
    Qt::Key Key;
    bool Added;
  };
  const TCase cCases[] = {{"/srv/new", Qt::Key_Return, true},
                          {"/srv/escaped", Qt::Key_Escape, false},
                          {"", Qt::Key_Return, false},
                          {nullptr, Qt::Key_Return, false},
                          {"relative/dir", Qt::Key_Return, false},
                          {"/srv/excluded", Qt::Key_Return, true}};
  const QStringList lBefore = Paths(fList);
  QStringList lExpected = lBefore;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Typed ? lCase.Typed : "(unchanged)");
    const int lRow = fList.AddEditable(QStringLiteral("/mnt"), false);
    ASSERT_GE(lRow, 0);
    EXPECT_EQ(fList.AddEditable(QStringLiteral("/other"), false), -1) << "a second entry while one runs";
    QLineEdit* lEditor = qobject_cast<QLineEdit*>(fList.indexWidget(fList.Model()->index(lRow, 0)));
    ASSERT_TRUE(lEditor);
    EXPECT_EQ(lEditor->text(), QStringLiteral("/mnt"));
    // the row being typed in shows a folder, the drives theirs
    const auto lIconImage = [&](int pRow) {
      return fList.Model()->data(fList.Model()->index(pRow, 0), Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
    };
    EXPECT_EQ(lIconImage(lRow), QApplication::style()->standardIcon(QStyle::SP_DirIcon).pixmap(16).toImage());
    EXPECT_NE(lIconImage(fList.Model()->RowOf(QStringLiteral("/"))), lIconImage(lRow));
    if (lCase.Typed)
      lEditor->setText(QString::fromUtf8(lCase.Typed));
    QTest::keyClick(lEditor, lCase.Key);
    // the delegate commits a confirmed text from the event loop
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fList.indexWidget(fList.Model()->index(lRow, 0)); }, 5000));
    if (lCase.Added) {
      const QString lTyped = QString::fromUtf8(lCase.Typed);
      lExpected.append(lTyped);
      const int lAdded = fList.Model()->RowOf(lTyped);
      ASSERT_GE(lAdded, 0);
      EXPECT_TRUE(fList.Model()->GetChecked(lAdded));
      EXPECT_EQ(fList.currentIndex().row(), lAdded);
      EXPECT_FALSE(fList.ExcludeList().contains(lTyped));
    }
    QStringList lNow = Paths(fList);
    lNow.sort();
    QStringList lSorted = lExpected;
    lSorted.sort();
    EXPECT_EQ(lNow, lSorted);
    for (int i = 0; i < fList.Model()->Count(); ++i)
      EXPECT_FALSE(fList.Model()->Item(i).Placeholder);
  }
}

} // namespace
