// A file dragged with the mouse from a list onto a folder of the tree, on an X server of
// its own (Xvfb) with the pointer moved by xdotool: the drop moves the file through the
// file-operation engine. The list is a plain one, then the folder list; last, drags within
// the folder list, with the left button and with the right one, whose drop menu says what
// is done.
#include "tests/gui/shell/ShellListDropTestSupport.h"

#include <QEventLoop>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringListModel>

namespace {

// A list of paths that drags them as a file manager does (file URIs).
class TPathListModel : public QStringListModel
{
public:
  using QStringListModel::QStringListModel;

  Qt::ItemFlags flags(const QModelIndex& pIndex) const override
  {
    return QStringListModel::flags(pIndex) | Qt::ItemIsDragEnabled;
  }
  QStringList mimeTypes() const override { return {QString::fromLatin1(TDragData::cUriListFormat)}; }
  QMimeData* mimeData(const QModelIndexList& pIndexes) const override
  {
    QStringList lPaths;
    for (const QModelIndex& lIndex : pIndexes)
      lPaths.append(lIndex.data().toString());
    return TDragData::CreateMimeData(lPaths, false).release();
  }
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
};

QString Point(const QPoint& pPoint)
{
  return QStringLiteral("%1 %2").arg(pPoint.x()).arg(pPoint.y());
}

// Presses at pFrom, drags past the start distance to pTo and releases there; the waits
// between steps are xdotool's, while this program runs its event loop (and the drag's).
void StartPointerDrag(QProcess& pPointer, const QString& pXdotool, const QPoint& pFrom, const QPoint& pTo)
{
  pPointer.start(pXdotool, (QStringLiteral("mousemove %1 sleep 0.3 mousedown 1 sleep 0.3 mousemove %2 sleep 0.3 "
                                           "mousemove %3 sleep 0.5 mousemove %4 sleep 0.5 mouseup 1")
                                .arg(Point(pFrom), Point(pFrom + QPoint(20, 0)), Point(pTo), Point(pTo + QPoint(2, 1))))
                               .split(QLatin1Char(' ')));
}

} // namespace

TEST_F(ShellTreeTest, MouseDragFromAListOntoATreeFolderMovesTheFile)
{
  const QString lXdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (lXdotool.isEmpty())
    GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
  DragDropTest::RegisterDropServices();
  const QString lSource = fTemp.path() + QStringLiteral("/dragged.txt");
  WriteFile(lSource, "dragged");

  // The list and the tree side by side, each a window of its own.
  QListView lList;
  TPathListModel lPaths(QStringList{lSource});
  lList.setModel(&lPaths);
  lList.setDragEnabled(true);
  lList.setDragDropMode(QAbstractItemView::DragOnly);
  lList.setDefaultDropAction(Qt::MoveAction);
  lList.setGeometry(20, 40, 300, 300);
  lList.show();
  fTree->setGeometry(360, 40, 300, 300);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lList));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fTree.get()));
  fTree->expand(RootIndex());
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"));
  ASSERT_TRUE(lAlpha.isValid());
  const QPoint lFrom = lList.viewport()->mapToGlobal(lList.visualRect(lPaths.index(0, 0)).center());
  const QPoint lTo = fTree->viewport()->mapToGlobal(fTree->visualRect(lAlpha).center());

  // The pointer is moved by another program while this one runs its event loop (and the
  // drag's own loop once the drag began); the waits between steps are xdotool's.
  QProcess lPointer;
  StartPointerDrag(lPointer, lXdotool, lFrom, lTo);
  const QString lTarget = fFolder + QStringLiteral("/Alpha/dragged.txt");
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(lTarget) && !QFileInfo::exists(lSource); }, cGuardMs))
      << qPrintable(fHost->Errors.join(QLatin1Char('\n')));
  if (lPointer.state() != QProcess::NotRunning) {
    EXPECT_TRUE(lPointer.waitForFinished(cGuardMs));
  }
  EXPECT_EQ(lPointer.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(lPointer.exitCode(), 0);
}

TEST_F(ShellTreeTest, MouseDragFromTheFolderListOntoATreeFolderMovesTheFile)
{
  const QString lXdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (lXdotool.isEmpty())
    GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
  DragDropTest::RegisterDropServices();
  const QString lShown = fTemp.path() + QStringLiteral("/listed");
  MakeFolder(lShown);
  WriteFile(lShown + QStringLiteral("/from-list.txt"), "dragged");

  TQivShellList lList;
  lList.setGeometry(20, 40, 300, 300);
  lList.show();
  QSignalSpy lFilled(&lList, &TQivShellList::ItemsFilled);
  lList.SetPath(lShown);
  ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cGuardMs));
  fTree->setGeometry(360, 40, 300, 300);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lList));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fTree.get()));
  const int lRow = lList.Model()->RowOfName("from-list.txt");
  ASSERT_GE(lRow, 0);
  const QModelIndex lItem = lList.Model()->index(lRow, 0);
  lList.selectionModel()->select(lItem, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  fTree->expand(RootIndex());
  const QModelIndex lAlpha = ChildNamed(Model(), RootIndex(), QStringLiteral("Alpha"));
  ASSERT_TRUE(lAlpha.isValid());
  const QPoint lFrom = lList.viewport()->mapToGlobal(lList.visualRect(lItem).center());
  const QPoint lTo = fTree->viewport()->mapToGlobal(fTree->visualRect(lAlpha).center());

  bool lMoved = false;
  QEventLoop lLoop;
  fTree->OnOperation = [&](QObject*, TQivShellOperations pOperations, const QStringList&, const QString&) {
    lMoved = pOperations == TQivShellOperations{sopMove, sopDrop};
    lLoop.quit();
  };
  QProcess lPointer;
  StartPointerDrag(lPointer, lXdotool, lFrom, lTo);
  QTimer::singleShot(cGuardMs, &lLoop, &QEventLoop::quit);
  lLoop.exec();
  fTree->OnOperation = nullptr;
  EXPECT_TRUE(lMoved) << qPrintable(fHost->Errors.join(QLatin1Char('\n')));
  EXPECT_TRUE(QFileInfo::exists(fFolder + QStringLiteral("/Alpha/from-list.txt")));
  EXPECT_FALSE(QFileInfo::exists(lShown + QStringLiteral("/from-list.txt")));
  if (lPointer.state() != QProcess::NotRunning) {
    EXPECT_TRUE(lPointer.waitForFinished(cGuardMs));
  }
  EXPECT_EQ(lPointer.exitCode(), 0);
}

// Within one folder list: a file dragged onto the list's empty area stays where it is (no
// drop back into the folder the drag came from); a file dragged onto a folder row is moved
// into it, and the list reports both the drag and the drop.
TEST_F(ShellListDropTest, MouseDragsWithinTheFolderListMoveOntoFolderRowsOnly)
{
  const QString lXdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (lXdotool.isEmpty())
    GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
  fList->move(20, 40);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fList.get()));
  const QPoint lB = fList->viewport()->mapToGlobal(PointOf(Row("b.txt")));
  const QPoint lEmpty = fList->viewport()->mapToGlobal(EmptyArea());
  const QPoint lA = fList->viewport()->mapToGlobal(PointOf(Row("a.txt")));
  const QPoint lTarget = fList->viewport()->mapToGlobal(PointOf(Row("target")));
  const auto lDrag = [](const QPoint& pFrom, const QPoint& pTo) {
    return QStringLiteral("mousemove %1 sleep 0.3 mousedown 1 sleep 0.3 mousemove %2 sleep 0.3 mousemove %3 sleep 0.5 "
                          "mousemove %4 sleep 0.5 mouseup 1 sleep 0.5")
        .arg(Point(pFrom), Point(pFrom + QPoint(20, 0)), Point(pTo), Point(pTo + QPoint(2, 1)));
  };
  QProcess lPointer;
  lPointer.start(lXdotool, (lDrag(lB, lEmpty) + QLatin1Char(' ') + lDrag(lA, lTarget)).split(QLatin1Char(' ')));
  // The second drag's source report and its drop's report; the first drag made none.
  ASSERT_TRUE(WaitForReports(2)) << qPrintable(fHost->Errors.join(QLatin1Char('\n')));
  const QString lMoved = fShown + QStringLiteral("/a.txt");
  QList<TQivShellOperations> lOperations;
  for (const TReport& lReport : fReports) {
    EXPECT_EQ(lReport.Paths, QStringList{lMoved});
    lOperations.append(lReport.Operations);
  }
  EXPECT_TRUE(lOperations.contains(TQivShellOperations{sopDrag, sopMove, sopRemove}));
  EXPECT_TRUE(lOperations.contains(TQivShellOperations{sopDrop, sopMove}));
  EXPECT_TRUE(QFileInfo::exists(fShown + QStringLiteral("/target/a.txt")));
  EXPECT_FALSE(QFileInfo::exists(lMoved));
  EXPECT_TRUE(QFileInfo::exists(fShown + QStringLiteral("/b.txt")));
  if (lPointer.state() != QProcess::NotRunning) {
    EXPECT_TRUE(lPointer.waitForFinished(cGuardMs));
  }
  EXPECT_EQ(lPointer.exitCode(), 0);
}

TEST_F(ShellListDropTest, AMouseDragWithTheRightButtonCopiesWhatTheDropMenuSays)
{
  const QString lXdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (lXdotool.isEmpty())
    GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";
  fList->move(20, 40);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fList.get()));
  const QPoint lA = fList->viewport()->mapToGlobal(PointOf(Row("a.txt")));
  const QPoint lTarget = fList->viewport()->mapToGlobal(PointOf(Row("target")));
  // The drop menu opens at the release: "Copy Here" is picked from its own event loop.
  QStringList lEntries;
  QTimer lWatch;
  lWatch.setInterval(0);
  QObject::connect(&lWatch, &QTimer::timeout, [&] {
    auto* lMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!lMenu || !lEntries.isEmpty())
      return;
    for (QAction* lAction : lMenu->actions()) {
      lEntries.append(lAction->text());
      if (lAction->text() == QStringLiteral("Copy Here"))
        lMenu->setActiveAction(lAction);
    }
    QTest::keyClick(lMenu, Qt::Key_Return);
  });
  lWatch.start();
  QProcess lPointer;
  lPointer.start(lXdotool, QStringLiteral("mousemove %1 sleep 0.3 mousedown 3 sleep 0.3 mousemove %2 sleep 0.3 "
                                          "mousemove %3 sleep 0.5 mousemove %4 sleep 0.5 mouseup 3 sleep 0.5")
                               .arg(Point(lA), Point(lA + QPoint(20, 0)), Point(lTarget), Point(lTarget + QPoint(2, 1)))
                               .split(QLatin1Char(' ')));
  // The drag's source report and its drop's report.
  ASSERT_TRUE(WaitForReports(2)) << qPrintable(fHost->Errors.join(QLatin1Char('\n')));
  EXPECT_TRUE(lEntries.contains(QStringLiteral("Copy Here"))) << qPrintable(lEntries.join(u'|'));
  QList<TQivShellOperations> lOperations;
  for (const TReport& lReport : fReports)
    lOperations.append(lReport.Operations);
  EXPECT_TRUE(lOperations.contains(TQivShellOperations{sopDrag, sopCopy}));
  EXPECT_TRUE(lOperations.contains(TQivShellOperations{sopDrop, sopCopy}));
  EXPECT_TRUE(QFileInfo::exists(fShown + QStringLiteral("/target/a.txt")));
  EXPECT_TRUE(QFileInfo::exists(fShown + QStringLiteral("/a.txt")));
  if (lPointer.state() != QProcess::NotRunning) {
    EXPECT_TRUE(lPointer.waitForFinished(cGuardMs));
  }
  EXPECT_EQ(lPointer.exitCode(), 0);
}
