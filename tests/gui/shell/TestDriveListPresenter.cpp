// The drive list presenter over a list of the test's own drives and real settings: its
// columns, the bar colours of the light and the dark style, the extra and excluded paths of
// a rebuild, drives that are not available, the export of a disabled list.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/shell/Qiv.Presenter.DriveList.h"
#include "reports/drawn/Qiv.XLSReadWrite.Workbook.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"
#include "tests/gui/shell/DriveListTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

using namespace DriveListTest;

namespace {

class TStyledOptions : public TQIVDiskSpaceGlobalOptions
{
public:
  using TQIVDiskSpaceGlobalOptions::TQIVDiskSpaceGlobalOptions;
  bool IsDarkMode() const override { return Dark; }
  bool Dark = false;
};

class DriveListPresenter : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    // an export is added to the desktop's recently used files: those of the test's folder
    fDataHome = std::make_unique<TScopedEnvironmentVariable>(
        "XDG_DATA_HOME", QFile::encodeName(fFolder.filePath(QStringLiteral("data"))));
    fSettings = Make<TStyledOptions>(
        nullptr, TGlobalOptionsConfig::Create(fFolder.filePath(QStringLiteral("o.xml")), sbdNever, 0, false));
    fFake->Set(QStringLiteral("/"), 100 * cGiB, 25 * cGiB);
    fFake->Set(QStringLiteral("/srv"), 10 * cGiB, 1 * cGiB);
    fFake->SetError(QStringLiteral("//nas/gone"), EHOSTDOWN, TVolumeKind::Remote);
    fTester = Attach(fList, fFake, {QStringLiteral("/"), QStringLiteral("/srv")});
  }
  void TearDown() override
  {
    if (fPresenter)
      fPresenter->Dispose();
    fFake->Release();
  }
  Ref<TQivDriveListPresenter> Create()
  {
    fPresenter = Make<TQivDriveListPresenter>(
        &fList, nullptr, TPresenterID(),
        [this](QStringList& pExtra, QStringList& pExcluded) {
          ++fRefreshes;
          pExtra = fExtra;
          pExcluded = fExcluded;
        },
        fSettings.get());
    return fPresenter;
  }
  bool Rebuild()
  {
    QSignalSpy lDone(&fList, &TQivDriveList::CalculationsFinished);
    fPresenter->Update(nullptr, ualConfigChanged);
    while (fList.IsPopulating() || fList.IsCalculating())
      if (!lDone.wait(10000))
        return false;
    return true;
  }
  int Column(const TShellColumnId& pId) const { return fList.Model()->ColumnOf(pId); }
  // The lines of a CSV export without its byte-order mark; none when it cannot be read.
  static QStringList CsvLines(const QString& pFile)
  {
    QFile lRead(pFile);
    if (!lRead.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(lRead.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"));
  }
  TSizeFormat CsvSizeFormat() const { return fSettings->Media()->GetItem(cmCSV)->SizeFormat(); }
  QString CsvSeparator() const { return fSettings->Media()->GetItem(cmCSV)->ListSeparator(); }

  QTemporaryDir fFolder;
  std::unique_ptr<TScopedEnvironmentVariable> fDataHome;
  Ref<TStyledOptions> fSettings;
  std::shared_ptr<TFakeDrives> fFake = std::make_shared<TFakeDrives>();
  TQivDriveList fList;
  std::unique_ptr<QAbstractItemModelTester> fTester;
  Ref<TQivDriveListPresenter> fPresenter;
  QStringList fExtra, fExcluded;
  int fRefreshes = 0;
};

TEST_F(DriveListPresenter, CaptionsTheColumnsShowsUsedAsSetAndNeverTheHealthColumn)
{
  fSettings->SetVisibleDriveListCustomColumns({TCustomDriveListColumns::UsedSize()});
  Create();
  ASSERT_TRUE(Rebuild());
  const TQivDriveListModel* lModel = fList.Model();
  EXPECT_EQ(lModel->headerData(Column(TShellColumns::FreeSize()), Qt::Horizontal), QStringLiteral("Free"));
  EXPECT_EQ(lModel->headerData(Column(TShellColumns::QivDriveListFreePercentage()), Qt::Horizontal),
            QStringLiteral("% Free"));
  EXPECT_EQ(lModel->headerData(Column(TCustomDriveListColumns::UsedSize()), Qt::Horizontal), QStringLiteral("Used"));
  EXPECT_FALSE(fList.header()->isSectionHidden(Column(TCustomDriveListColumns::UsedSize())));
  EXPECT_TRUE(fList.header()->isSectionHidden(Column(TCustomDriveListColumns::SMART())));
  EXPECT_EQ(lModel->CellText(lModel->RowOf(QStringLiteral("/srv")), Column(TCustomDriveListColumns::UsedSize())),
            TSizeFormat::Default().Format(9 * cGiB));
  // hidden by the user: remembered at the next rebuild and at the end
  fList.Model()->SetColumnVisible(TCustomDriveListColumns::UsedSize(), false);
  ASSERT_TRUE(Rebuild());
  EXPECT_TRUE(fSettings->VisibleDriveListCustomColumns().isEmpty());
  EXPECT_TRUE(fList.header()->isSectionHidden(Column(TCustomDriveListColumns::UsedSize())));
}

// The column layout is the settings object "DriveListColumns": what the user set in one
// list is what the next list shows.
TEST_F(DriveListPresenter, TheColumnLayoutIsKeptInTheSettings)
{
  Create();
  ASSERT_TRUE(Rebuild());
  fList.SetColumnVisibility(TShellColumns::FreeSize(), false);
  fList.SetColumnVisibility(TCustomDriveListColumns::UsedSize(), true);
  fList.header()->resizeSection(Column(TShellColumns::FullCapacity()), 151);
  fPresenter->Dispose();
  fPresenter = nullptr;

  TQivDriveList lNext;
  const std::unique_ptr<QAbstractItemModelTester> lTester = Attach(lNext, fFake, {QStringLiteral("/")});
  const Ref<TQivDriveListPresenter> lPresenter =
      Make<TQivDriveListPresenter>(&lNext, nullptr, TPresenterID(), nullptr, fSettings.get());
  lPresenter->Update(nullptr, ualConfigChanged);
  const auto Hidden = [&](const TShellColumnId& pId) {
    return lNext.header()->isSectionHidden(lNext.Model()->ColumnOf(pId));
  };
  EXPECT_TRUE(Hidden(TShellColumns::FreeSize()));
  EXPECT_FALSE(Hidden(TCustomDriveListColumns::UsedSize()));
  EXPECT_FALSE(Hidden(TShellColumns::FullCapacity()));
  EXPECT_TRUE(Hidden(TCustomDriveListColumns::SMART()));
  EXPECT_EQ(lNext.header()->sectionSize(lNext.Model()->ColumnOf(TShellColumns::FullCapacity())), 151);
  lPresenter->Dispose();
  EXPECT_FALSE(fSettings->GetRegisteredObject(QStringLiteral("DriveListColumns")));
}

// A stored layout is taken only as far as it makes sense; the name column always shows.
TEST_F(DriveListPresenter, AStoredLayoutIsReadWithinBounds)
{
  TQivDriveListColumnLayout* lLayout = fList.ColumnLayout();
  const QString lBefore = lLayout->Columns();
  const QString lName = TMetaDataHelper::GetCanonicalName(TShellColumns::Name());
  const QString lTotal = TMetaDataHelper::GetCanonicalName(TShellColumns::FullCapacity());
  for (const QString& lJunk :
       {QStringLiteral("No.Such.Column,80,0"), lTotal + QStringLiteral(",-5,0"), lTotal + QStringLiteral(",80"),
        lTotal + QStringLiteral(",80,2"), lTotal + QStringLiteral(",wide,0"),
        lTotal + u',' + QString(70000, u'9') + QStringLiteral(",0")}) {
    lLayout->SetColumns(lJunk);
    EXPECT_EQ(lLayout->Columns(), lBefore) << lJunk.left(60).toStdString();
  }
  lLayout->SetColumns(lName + QStringLiteral(",120,0;") + lTotal + QStringLiteral(",999999,0"));
  EXPECT_FALSE(fList.header()->isSectionHidden(Column(TShellColumns::Name())));
  EXPECT_TRUE(fList.header()->isSectionHidden(Column(TShellColumns::FullCapacity())));
  EXPECT_EQ(fList.Model()->Columns().at(size_t(Column(TShellColumns::FullCapacity()))).Width, 10000);
}

TEST_F(DriveListPresenter, TheBarColoursFollowTheStyleAtEachSettingsChange)
{
  Create();
  ASSERT_TRUE(Rebuild());
  const TQivDriveListModel* lModel = fList.Model();
  EXPECT_EQ((std::array{lModel->StatusBarColor, lModel->WarnColor, lModel->ErrorColor}),
            (std::array<uint32_t, 3>{0x00E800, 0x00FFFF, 0x0000FF}));
  fSettings->Dark = true;
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ((std::array{lModel->StatusBarColor, lModel->WarnColor, lModel->ErrorColor}),
            (std::array<uint32_t, 3>{0x53BF00, 0x17B4E8, 0x0000EA}));
  // /srv has 10 % free: the status colour; the bar colour role hands the colour out
  EXPECT_EQ(lModel->data(lModel->index(lModel->RowOf(QStringLiteral("/srv")), 0), TQivDriveListModel::BarColorRole),
            QColor(0x00, 0xBF, 0x53));
}

TEST_F(DriveListPresenter, ARebuildAddsTheExtraPathsLeavesOutTheExcludedAndDimsWhatIsGone)
{
  fExtra = {QStringLiteral("//nas/gone")};
  fExcluded = {QStringLiteral("/srv")};
  Create();
  ASSERT_TRUE(Rebuild());
  EXPECT_EQ(Paths(fList), (QStringList{QStringLiteral("/"), QStringLiteral("//nas/gone")}));
  const TQivDriveListModel* lModel = fList.Model();
  const QModelIndex lGone = lModel->index(lModel->RowOf(QStringLiteral("//nas/gone")), 0);
  EXPECT_TRUE(lModel->data(lGone, Qt::ToolTipRole)
                  .toString()
                  .endsWith(QStringLiteral("\nThis drive/path is currently not available.")));
  EXPECT_EQ(lModel->data(lGone, Qt::ForegroundRole).value<QBrush>().color(),
            QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
  const QModelIndex lRoot = lModel->index(lModel->RowOf(QStringLiteral("/")), 0);
  EXPECT_FALSE(lModel->data(lRoot, Qt::ToolTipRole).toString().contains(QStringLiteral("not available")));
  EXPECT_FALSE(lModel->data(lRoot, Qt::ForegroundRole).isValid());
}

// The main window's commands reach the list through the presenter: the selection's count,
// Delete takes the selected rows off the list (and excludes them; no file is touched), other
// commands are not the list's; the menu is the list's own, at the point asked for.
TEST_F(DriveListPresenter, CommandsAndTheMenuGoToTheListsSelection)
{
  Create();
  ASSERT_TRUE(Rebuild());
  const Ref<IUICommandInvokable> lCommands = Supports<IUICommandInvokable>(fPresenter);
  ASSERT_TRUE(lCommands);
  EXPECT_EQ(lCommands->GetSelectionCount(), 0);
  EXPECT_FALSE(lCommands->InvokeCommandOnSelected(saDelete));
  const QString lSrv = QStringLiteral("/srv");
  fList.setCurrentIndex(fList.Model()->index(fList.Model()->RowOf(lSrv), 0));
  EXPECT_EQ(lCommands->GetSelectionCount(), 1);
  for (const TShellAction lOther : {saOpen, saProperties, saRename})
    EXPECT_FALSE(lCommands->InvokeCommandOnSelected(lOther));
  EXPECT_GE(fList.Model()->RowOf(lSrv), 0);
  EXPECT_TRUE(lCommands->InvokeCommandOnSelected(saDelete));
  EXPECT_EQ(fList.Model()->RowOf(lSrv), -1);
  EXPECT_TRUE(fList.ExcludeList().contains(lSrv));

  fList.resize(400, 200);
  fList.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fList));
  fList.setContextMenuPolicy(Qt::CustomContextMenu);
  QSignalSpy lAsked(&fList, &QWidget::customContextMenuRequested);
  const QPoint lAt(30, 12);
  lCommands->ShowContextMenu(fList.viewport()->mapToGlobal(lAt));
  ASSERT_EQ(lAsked.count(), 1);
  EXPECT_EQ(lAsked.at(0).at(0).toPoint(), lAt);
}

TEST_F(DriveListPresenter, ExportsADisabledListFilledAndLeavesItDisabled)
{
  Create();
  fList.setEnabled(false);
  const QString lFile = fFolder.filePath(QStringLiteral("drives.CSV"));
  fPresenter->SaveToFile(lFile);
  EXPECT_FALSE(fList.isEnabled());
  const QStringList lLines = CsvLines(lFile);
  const TSizeFormat lFormat = CsvSizeFormat();
  const QString lSeparator = CsvSeparator();
  ASSERT_GE(lLines.size(), 3);
  EXPECT_TRUE(lLines.at(0).startsWith(QStringLiteral("Name") + lSeparator)) << lLines.at(0).toStdString();
  EXPECT_EQ(lLines.at(2), (QStringList{QStringLiteral("/srv"), lFormat.Format(10 * cGiB), lFormat.Format(1 * cGiB),
                                       QStringLiteral("10 %")}
                               .join(lSeparator)));
}

// An export while the shown list is being read again (a settings change rebuilt it just
// before) waits for the drives and their space: every row is in the file.
TEST_F(DriveListPresenter, AnExportDuringARebuildWaitsForTheDrives)
{
  Create();
  ASSERT_TRUE(Rebuild());
  fPresenter->Update(nullptr, ualConfigChanged);
  ASSERT_TRUE(fList.IsPopulating());
  const QString lFile = fFolder.filePath(QStringLiteral("rebuilt.csv"));
  fPresenter->SaveToFile(lFile);
  const QStringList lLines = CsvLines(lFile);
  const TSizeFormat lFormat = CsvSizeFormat();
  const QString lSeparator = CsvSeparator();
  ASSERT_GE(lLines.size(), 3);
  EXPECT_TRUE(lLines.at(1).startsWith(QStringLiteral("/") + lSeparator + lFormat.Format(100 * cGiB)))
      << lLines.at(1).toStdString();
  EXPECT_TRUE(lLines.at(2).startsWith(QStringLiteral("/srv") + lSeparator + lFormat.Format(10 * cGiB)))
      << lLines.at(2).toStdString();
}

// The export writes the columns the list shows, in their order and with their captions: a
// column hidden with the header menu stays out, the used space comes in when shown.
TEST_F(DriveListPresenter, TheExportTakesTheColumnsTheListShows)
{
  Create();
  ASSERT_TRUE(Rebuild());
  fList.SetColumnVisibility(TShellColumns::FreeSize(), false);
  fList.SetColumnVisibility(TCustomDriveListColumns::UsedSize(), true);
  const QString lFile = fFolder.filePath(QStringLiteral("shown.csv"));
  fPresenter->SaveToFile(lFile);
  const QStringList lLines = CsvLines(lFile);
  const TSizeFormat lFormat = CsvSizeFormat();
  const QString lSeparator = CsvSeparator();
  ASSERT_GE(lLines.size(), 3);
  EXPECT_EQ(lLines.at(0), (QStringList{QStringLiteral("Name"), QStringLiteral("Total Size"), QStringLiteral("% Free"),
                                       QStringLiteral("Used")}
                               .join(lSeparator)));
  EXPECT_EQ(lLines.at(2), (QStringList{QStringLiteral("/srv"), lFormat.Format(10 * cGiB), QStringLiteral("10 %"),
                                       lFormat.Format(9 * cGiB)}
                               .join(lSeparator)));
}

// A workbook names every column of the list in the header's order, the hidden ones too
// (the drive health column always is), and leaves their cells empty.
TEST_F(DriveListPresenter, TheWorkbookNamesTheHiddenColumnsAndLeavesThemEmpty)
{
  Create();
  ASSERT_TRUE(Rebuild());
  fList.SetColumnVisibility(TShellColumns::FreeSize(), false);
  const QString lFile = fFolder.filePath(QStringLiteral("all.xlsx"));
  fPresenter->SaveToFile(lFile);
  const std::unique_ptr<TQivXLSReadWrite> lWorkbook = TQivXLSReadWrite::CreateForFile(lFile, QString(), false);
  const TQivXLSWorkSheet* lSheet = lWorkbook->GetSheet(0);
  ASSERT_TRUE(lSheet);
  QStringList lHeader;
  for (int lColumn = 0; lColumn < 7; ++lColumn)
    lHeader.append(lSheet->CellText(lColumn, 0));
  EXPECT_EQ(lHeader,
            (QStringList{QStringLiteral("Name"), QStringLiteral("Total Size"), QStringLiteral("Free"),
                         QStringLiteral("% Free"), QStringLiteral("Used"), QStringLiteral("SMART"), QString()}));
  const TQivDriveListModel* lModel = fList.Model();
  int lSrv = -1;
  for (int lRow = 1; lRow <= lModel->Count() && lSrv < 0; ++lRow)
    if (lSheet->CellText(0, lRow) == QStringLiteral("/srv"))
      lSrv = lRow;
  ASSERT_GT(lSrv, 0);
  EXPECT_FALSE(lSheet->CellText(1, lSrv).isEmpty()) << "shown: Total Size";
  EXPECT_TRUE(lSheet->CellText(2, lSrv).isEmpty()) << "hidden: Free";
  EXPECT_FALSE(lSheet->CellText(3, lSrv).isEmpty()) << "shown: % Free";
  EXPECT_TRUE(lSheet->CellText(4, lSrv).isEmpty()) << "hidden: Used";
  EXPECT_TRUE(lSheet->CellText(5, lSrv).isEmpty()) << "never shown: SMART";
}

// A settings change told on a worker reaches the list through the main thread's queue; once
// the presenter is disposed meanwhile, it rebuilds nothing and asks the window for nothing.
TEST_F(DriveListPresenter, AChangeFromAWorkerAfterDisposeRebuildsNothing)
{
  Create();
  std::thread([this] { fPresenter->Update(nullptr, ualConfigChanged); }).join();
  fPresenter->Dispose();
  QCoreApplication::processEvents(); // what the worker queued
  EXPECT_EQ(fRefreshes, 0);
  fPresenter = nullptr;
}

// A worker's export runs on the main thread and waits for it; a file that cannot be written
// fails the worker's call, not the main thread's event loop.
TEST_F(DriveListPresenter, AnExportFromAWorkerThatCannotWriteFailsOnTheWorker)
{
  Create();
  // A folder of the path is a file: nothing can be written there.
  QFile lBlocker(fFolder.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(lBlocker.open(QIODevice::WriteOnly));
  lBlocker.close();
  const QString lFile = fFolder.filePath(QStringLiteral("blocker/drives.csv"));
  QEventLoop lLoop;
  bool lThrown = false;
  std::thread lWorker([&] {
    try {
      fPresenter->SaveToFile(lFile);
    } catch (const std::exception&) {
      lThrown = true;
    }
    QMetaObject::invokeMethod(&lLoop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  bool lLoopThrew = false;
  try {
    lLoop.exec();
  } catch (...) {
    lLoopThrew = true;
  }
  lWorker.join();
  EXPECT_FALSE(lLoopThrew) << "the failure reached the main thread's event loop";
  EXPECT_TRUE(lThrown) << "the worker's export was reported done";
  EXPECT_FALSE(QFile::exists(lFile));
}

} // namespace
