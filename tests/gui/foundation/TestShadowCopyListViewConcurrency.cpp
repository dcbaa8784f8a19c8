// The shadow-copy list, offscreen, over a provider of this test: the query on the global pool
// and its rows, skipped snapshots, the empty list's texts, a failed query and a refused
// sign-in, the selected snapshot, the percentage bars, and a control destroyed mid-query.
#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.ShadowCopyListView.h"
#include "tests/core/ShadowCopyTestSupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

// Answers a fixed list, or raises; optionally waits at a gate first; optionally refuses the
// sign-in to a server.
class TTestShadowCopyProvider : public TInterfacedObject,
                                public virtual IShadowCopyProvider,
                                public virtual IRemoteShadowCopyProvider
{
public:
  QList<Ref<IShadowCopy>> GetShadowCopies(const QString&) override
  {
    {
      std::unique_lock lGuard(fLock);
      fEntered = true;
      fChanged.notify_all();
      fChanged.wait(lGuard, [this] { return !Gated || fOpen; });
    }
    if (!Failure.isEmpty())
      throw EInvalidOperation(Failure);
    return Copies;
  }
  void Authenticate(const QString& pServerName) override
  {
    AuthenticatedServer = pServerName;
    if (!AuthenticationFailure.isEmpty())
      throw ERemoteShadowCopyProviderException(AuthenticationFailure);
  }
  void WaitUntilEntered()
  {
    std::unique_lock lGuard(fLock);
    ASSERT_TRUE(fChanged.wait_for(lGuard, std::chrono::seconds(30), [this] { return fEntered; }));
  }
  void Open()
  {
    std::lock_guard lGuard(fLock);
    fOpen = true;
    fChanged.notify_all();
  }

  QList<Ref<IShadowCopy>> Copies;
  QString Failure;
  QString AuthenticationFailure;
  QString AuthenticatedServer;
  bool Gated = false;

private:
  std::mutex fLock;
  std::condition_variable fChanged;
  bool fEntered = false;
  bool fOpen = false;
};

// 2026-03-01 10:30 as a TDateTime (days since 1899-12-30).
constexpr TDateTime cSampleSnapshotTime = 46082.4375;

QStringList RowTexts(TShadowCopyListView& pView, int pRow)
{
  return pView.Nodes()->RootNode()->Child(pRow)->Texts;
}

bool RunQuery(TShadowCopyListView& pView, const QString& pPath)
{
  QSignalSpy lFinished(&pView, &TShadowCopyListView::QueryFinished);
  pView.GetShadowCopies(pPath);
  return lFinished.wait(30000);
}

} // namespace

TEST(TShadowCopyListViewTest, RowsOfTheExistingSnapshotsAndTheSelectedOne)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(QDir(lFolder.path()).mkpath(QStringLiteral("snap1")) &&
              QDir(lFolder.path()).mkpath(QStringLiteral("snap2")));
  QFile lFile(lFolder.filePath(QStringLiteral("snapfile")));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.close();
  auto lProvider = Make<TTestShadowCopyProvider>();
  lProvider->Copies = {Make<TTestShadowCopy>(cSampleSnapshotTime, lFolder.filePath(QStringLiteral("snap1"))),
                       Make<TTestShadowCopy>(cSampleSnapshotTime + 1, lFolder.filePath(QStringLiteral("missing"))),
                       Make<TTestShadowCopy>(cSampleSnapshotTime + 1, lFolder.filePath(QStringLiteral("snapfile"))),
                       Make<TTestShadowCopy>(cSampleSnapshotTime + 2, lFolder.filePath(QStringLiteral("snap2")))};
  TShadowCopyListView lView;
  QAbstractItemModelTester lTester(lView.Nodes(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lView.SetShadowCopyProvider(lProvider);
  lView.show();
  EXPECT_EQ(lView.Nodes()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("% Free"));
  lView.GetShadowCopies(lFolder.path());
  EXPECT_TRUE(lView.IsQuerying());
  EXPECT_EQ(lView.EmptyListMessage(), QStringLiteral("Fetching snapshots ..."));
  QSignalSpy lFinished(&lView, &TShadowCopyListView::QueryFinished);
  ASSERT_TRUE(lFinished.wait(30000));
  EXPECT_FALSE(lView.IsQuerying());

  ASSERT_EQ(lView.Nodes()->rowCount(), 2) << "a missing folder and a file are skipped";
  const QStringList lFirst = RowTexts(lView, 0);
  EXPECT_EQ(lFirst[0], TDateTimeHelper::ToString(cSampleSnapshotTime, dfDateTimeShort));
  EXPECT_FALSE(lFirst[1].isEmpty());
  EXPECT_TRUE(lFirst[2].toDouble() >= 0 && lFirst[2].toDouble() <= 100) << qPrintable(lFirst[2]);
  EXPECT_EQ(lFirst[3], lFolder.filePath(QStringLiteral("snap1")));

  EXPECT_EQ(lView.SelectedShadowCopy(), nullptr);
  lView.SetSelected(lView.Nodes()->RootNode()->Child(1), true);
  ASSERT_NE(lView.SelectedShadowCopy(), nullptr);
  EXPECT_EQ(lView.SelectedShadowCopy()->GetPath(), lFolder.filePath(QStringLiteral("snap2")));
}

TEST(TShadowCopyListViewTest, EmptyListTextsTellWhatHappened)
{
  QTemporaryDir lFolder;
  auto lProvider = Make<TTestShadowCopyProvider>();
  TShadowCopyListView lView;
  lView.SetShadowCopyProvider(lProvider);
  ASSERT_TRUE(RunQuery(lView, lFolder.path()));
  EXPECT_EQ(lView.EmptyListMessage(),
            QStringLiteral("There are no snapshots available for the current scan. To create a snapshot, please click "
                           "\"Tools -> Create snapshot\"."));

  // A network path shows the first sentence alone.
  ASSERT_TRUE(RunQuery(lView, QStringLiteral("\\\\fileserver\\share\\data")));
  EXPECT_EQ(lProvider->AuthenticatedServer, QStringLiteral("fileserver"));
  EXPECT_EQ(lView.EmptyListMessage(), QStringLiteral("There are no snapshots available for the current scan."));

  // A refused sign-in: only the empty list tells it, no query runs.
  lProvider->AuthenticationFailure = QStringLiteral("Access denied by fileserver.");
  lView.GetShadowCopies(QStringLiteral("\\\\fileserver\\share"));
  EXPECT_FALSE(lView.IsQuerying());
  EXPECT_EQ(lView.EmptyListMessage(), QStringLiteral("Failed to query snapshots. Access denied by fileserver."));

  // A failed query: its message (the error dialog goes the headless way in this program).
  lProvider->Failure = QStringLiteral("The volume has no snapshot storage.");
  ASSERT_TRUE(RunQuery(lView, lFolder.path()));
  EXPECT_EQ(lView.EmptyListMessage(), QStringLiteral("The volume has no snapshot storage."));
  EXPECT_EQ(lView.Nodes()->rowCount(), 0);
}

TEST(TShadowCopyListViewTest, PercentCellsDrawColouredBarsWhileWideEnough)
{
  struct TCase
  {
    double Value;
    TColor Color;
    const char* Text;
  };
  for (const TCase& lCase : {TCase{1.5, 0x0000FF, "1.5 %"}, TCase{5, 0x00FFFF, "5.0 %"}, TCase{8, 0xFF9090, "8.0 %"},
                             TCase{62.25, 0xFF9090, "62.3 %"}}) {
    EXPECT_EQ(TShadowCopyListView::PercentBarColor(lCase.Value), lCase.Color) << lCase.Value;
    EXPECT_EQ(TShadowCopyListView::PercentBarText(lCase.Value), QString::fromLatin1(lCase.Text));
  }
  TShadowCopyListView lView;
  lView.Nodes()->AddChild(nullptr, {QStringLiteral("date"), QStringLiteral("1 GB"), QStringLiteral("50"), QString()});
  lView.Nodes()->AddChild(nullptr, {QStringLiteral("date"), QStringLiteral("0 Bytes"), QString(), QString()});
  lView.resize(400, 120);
  lView.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lView));
  lView.selectionModel()->clear();
  const auto lColorAt = [&lView](int pRow, int pShareOfWidth) {
    const QRect lCell = lView.visualRect(lView.Nodes()->index(pRow, TShadowCopyListView::scFreePercent));
    const QImage lPicture = lView.viewport()->grab().toImage();
    const qreal lRatio = lPicture.devicePixelRatio();
    return lPicture.pixelColor(static_cast<int>((lCell.left() + lCell.width() * pShareOfWidth / 100) * lRatio),
                               static_cast<int>((lCell.top() + 3) * lRatio));
  };
  const QColor lLightBlue(0x90, 0x90, 0xFF);
  EXPECT_EQ(lColorAt(0, 10), lLightBlue) << "the filled half";
  EXPECT_NE(lColorAt(0, 90), lLightBlue) << "the empty half";
  EXPECT_NE(lColorAt(1, 10), lLightBlue) << "no total, no bar";
  lView.setColumnWidth(TShadowCopyListView::scFreePercent, 10);
  EXPECT_NE(lColorAt(0, 50), lLightBlue) << "too narrow for a bar";
}

TEST(TShadowCopyListViewTest, DestroyedDuringAQueryLeavesNoCompletionBehind)
{
  QTemporaryDir lFolder;
  auto lProvider = Make<TTestShadowCopyProvider>();
  lProvider->Gated = true;
  auto lView = std::make_unique<TShadowCopyListView>();
  lView->SetShadowCopyProvider(lProvider);
  lView->GetShadowCopies(lFolder.path());
  lProvider->WaitUntilEntered();
  lView.reset();
  lProvider->Open();
  // A later query of another control completes normally after the dropped one.
  auto lNext = Make<TTestShadowCopyProvider>();
  TShadowCopyListView lOther;
  lOther.SetShadowCopyProvider(lNext);
  ASSERT_TRUE(RunQuery(lOther, lFolder.path()));
  EXPECT_FALSE(lOther.IsQuerying());
}
