// What the folder list's drag-and-drop tests share: a list over a temporary folder under the
// fatal model tester with the real file-operation engine, synthetic drags that enter, move
// and drop with the window system's mime data, and the list's reports of finished drops.
#pragma once

#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "tests/gui/shell/ShellTreeTestSupport.h"

#include <QDragEnterEvent>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

// One OnOperation report.
struct TReport
{
  TQivShellOperations Operations;
  QStringList Paths;
  QString Destination;
};

// What the list answered to a drag that entered, moved to a point and dropped there.
struct TDropAnswer
{
  bool EnterAccepted = false;
  bool MoveAccepted = false;
  Qt::DropAction MoveAction = Qt::IgnoreAction;
  bool DropAccepted = false;
  Qt::DropAction DropAction = Qt::IgnoreAction;
};

inline QStringList Listing(const QString& pFolder)
{
  return QDir(pFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A folder list over <temp>/shown (with the " .. " row): the folder "target" with "inner"
// below it, the files "a.txt" and "b.txt"; files to drop wait in <temp>/outside.
class ShellListDropTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    DragDropTest::RegisterDropServices();
    fShown = fTemp.path() + QStringLiteral("/shown");
    fOutside = fTemp.path() + QStringLiteral("/outside");
    MakeFolder(fShown + QStringLiteral("/target/inner"));
    MakeFolder(fOutside);
    WriteFile(fShown + QStringLiteral("/a.txt"), "a");
    WriteFile(fShown + QStringLiteral("/b.txt"), "b");
    fHost = Make<TRecordingWebPageHost>();
    TDialog::SetHost(fHost);
    fList = std::make_unique<TQivShellList>();
    fTester = std::make_unique<QAbstractItemModelTester>(fList->Model(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    fList->OnOperation = [this](QObject* pSender, TQivShellOperations pOperations, const QStringList& pPaths,
                                const QString& pDestination) {
      EXPECT_EQ(pSender, fList.get());
      fReports.append({pOperations, pPaths, pDestination});
      if (fWaiting)
        fWaiting->quit();
    };
    ShowFolder(fShown);
  }
  void TearDown() override
  {
    fTester.reset();
    fList.reset();
    TDialog::SetHost(nullptr);
  }

  void ShowFolder(const QString& pFolder)
  {
    fList->SetShowParentFolder(true);
    fList->resize(500, 400);
    fList->show();
    QSignalSpy lFilled(fList.get(), &TQivShellList::ItemsFilled);
    if (fList->Path() == pFolder && fList->Model()->Count() > 1)
      fList->FullRefresh(); // setting the folder shown already keeps its rows
    else
      fList->SetPath(pFolder);
    ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cGuardMs));
  }
  int Row(const char* pName) const { return fList->Model()->RowOfName(QByteArray(pName)); }
  QPoint PointOf(int pRow) const { return fList->visualRect(fList->Model()->index(pRow, 0)).center(); }
  // Below the last row: the list's empty area.
  QPoint EmptyArea() const { return QPoint(40, fList->viewport()->height() - 30); }

  // pButtons drag; a drag with the right button drops with the buttons up, as on release.
  TDropAnswer DragAndDrop(const QMimeData& pData, const QPoint& pAt, Qt::KeyboardModifiers pModifiers,
                          Qt::DropAction pProposed = Qt::MoveAction,
                          Qt::DropActions pPossible = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                          Qt::MouseButtons pButtons = Qt::LeftButton)
  {
    TDropAnswer lAnswer;
    QWidget* lViewport = fList->viewport();
    QDragEnterEvent lEnter(pAt, pPossible, &pData, pButtons, pModifiers);
    lEnter.setDropAction(pProposed);
    QCoreApplication::sendEvent(lViewport, &lEnter);
    lAnswer.EnterAccepted = lEnter.isAccepted();
    QDragMoveEvent lMove(pAt, pPossible, &pData, pButtons, pModifiers);
    lMove.setDropAction(pProposed);
    QCoreApplication::sendEvent(lViewport, &lMove);
    lAnswer.MoveAccepted = lMove.isAccepted();
    lAnswer.MoveAction = lMove.dropAction();
    fHighlightedRow = fList->IsDropItemHighlighted() ? fList->DropItem() : -1;
    QDropEvent lDrop(QPointF(pAt), pPossible, &pData, pButtons & ~Qt::RightButton, pModifiers);
    lDrop.setDropAction(pProposed);
    QCoreApplication::sendEvent(lViewport, &lDrop);
    lAnswer.DropAccepted = lDrop.isAccepted();
    lAnswer.DropAction = lDrop.dropAction();
    return lAnswer;
  }

  // Waits for the list's pCount-th report; the loop wakes at each report.
  bool WaitForReports(qsizetype pCount)
  {
    if (fReports.size() >= pCount)
      return true;
    QEventLoop lLoop;
    fWaiting = &lLoop;
    QTimer lGuard;
    lGuard.setSingleShot(true);
    QObject::connect(&lGuard, &QTimer::timeout, &lLoop, &QEventLoop::quit);
    lGuard.start(cGuardMs);
    while (fReports.size() < pCount && lGuard.isActive())
      lLoop.exec();
    fWaiting = nullptr;
    return fReports.size() >= pCount;
  }
  // Lets queued work run: a refused drop must have reported nothing even then.
  void RunQueuedWork()
  {
    QEventLoop lLoop;
    QTimer::singleShot(0, &lLoop, &QEventLoop::quit);
    lLoop.exec();
  }

  QTemporaryDir fTemp;
  QString fShown;
  QString fOutside;
  Ref<TRecordingWebPageHost> fHost;
  std::unique_ptr<TQivShellList> fList;
  std::unique_ptr<QAbstractItemModelTester> fTester;
  QList<TReport> fReports;
  QEventLoop* fWaiting = nullptr;
  int fHighlightedRow = -1;
};
