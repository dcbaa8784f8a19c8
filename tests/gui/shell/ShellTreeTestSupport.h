// What the folder tree's tests share: a tree with one root over a temporary folder under
// the fatal model tester, a recording dialog host, and small file-system helpers.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "gui/shell/Qiv.UI.Shell.TreeRoots.h"
#include "platform/Platform.FileNames.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/QivItemIdList.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/presenters/DragDropTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Generous upper bound for queued and background work; never a measure of speed. Under
// ThreadSanitizer on a machine loaded three times over, listing a level of 2,300 folders
// in the background took longer than 30 s.
inline constexpr int cGuardMs = 120000;

inline void MakeFolder(const QString& pPath)
{
  ASSERT_TRUE(QDir().mkpath(pPath)) << qPrintable(pPath);
}

inline void WriteFile(const QString& pPath, const QByteArray& pContent)
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly)) << qPrintable(pPath);
  lFile.write(pContent);
}

// Another process changes the file system (the tree must see it through its watch).
// Through RunProgram's own fork: QProcess starts its child by a vfork that ThreadSanitizer
// takes for a fork of this process, after which it ends the process at its next new thread.
inline void RunOutside(const QString& pProgram, const QStringList& pArguments)
{
  const TProgramRun lRun = RunProgram(pProgram, pArguments);
  ASSERT_TRUE(lRun.Succeeded()) << qPrintable(pProgram) << ' ' << lRun.Errors.constData();
}

// Presses the right button at pAt in pWindow, moves pMoved pixels to the right with it down
// and lets go there, then lets queued work run. A popup menu that opens meanwhile is closed
// at once; answers when it opened: "press", "release" or "after", "" when none did.
inline QString RightPressMenuPhase(QWindow* pWindow, QPoint pAt, int pMoved)
{
  const char* lPhase = "";
  QString lShownIn;
  QTimer lWatch; // any loop that runs sees the menu
  lWatch.setInterval(0);
  QObject::connect(&lWatch, &QTimer::timeout, [&] {
    if (QWidget* lPopup = QApplication::activePopupWidget()) {
      lShownIn += QLatin1String(lPhase);
      lPopup->close();
    }
  });
  lWatch.start();
  lPhase = "press";
  QTest::mousePress(pWindow, Qt::RightButton, Qt::NoModifier, pAt);
  QTest::mouseMove(pWindow, pAt + QPoint(pMoved, 0));
  lPhase = "release";
  QTest::mouseRelease(pWindow, Qt::RightButton, Qt::NoModifier, pAt + QPoint(pMoved, 0));
  lPhase = "after";
  QEventLoop lLoop;
  QTimer::singleShot(0, &lLoop, &QEventLoop::quit);
  lLoop.exec();
  return lShownIn;
}

// A report's operations by name, in their order, joined by '+' ("sopCopy+sopDrop").
inline QString OperationNames(TQivShellOperations pOperations)
{
  QStringList lNames;
  for (int lOrdinal = 0; lOrdinal < int(TEnumNames<TQivShellOperation>::Names.size()); ++lOrdinal)
    if (pOperations.Contains(TQivShellOperation(lOrdinal)))
      lNames.append(EnumValueName(TQivShellOperation(lOrdinal)));
  return lNames.join(QLatin1Char('+'));
}

// Until the tree's watches are in place and the catch-up of the levels listed before them
// has answered: a change made by another process before that may reach the tree through
// the catch-up (a rename as a folder gone and one made) instead of through its event.
inline void WaitUntilWatchedAndCaughtUp(const TQivShellTree& pTree, const TQivShellTreeModel& pModel)
{
  ASSERT_TRUE(pTree.WaitUntilWatching(cGuardMs));
  QCoreApplication::processEvents(); // the watches' starts arrive and ask for the catch-up
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pModel.IsListingInBackground(); }, cGuardMs));
}

// Until the icon work the tree asked for (nodes drawn, opened or selected) has answered;
// false when it did not within the guard time.
inline bool WaitForIcons(const TQivShellTreeModel& pModel)
{
  if (!pModel.IsLoadingIcons())
    return true;
  QSignalSpy lLoaded(&pModel, &TQivShellTreeModel::IconsLoaded);
  return lLoaded.wait(cGuardMs);
}

// The icon a node is drawn with once its own has arrived.
inline QIcon ArrivedIcon(const TQivShellTreeModel& pModel, const QModelIndex& pIndex)
{
  pIndex.data(Qt::DecorationRole); // asked as the row is drawn
  EXPECT_TRUE(WaitForIcons(pModel));
  return pIndex.data(Qt::DecorationRole).value<QIcon>();
}

inline QStringList Captions(const TQivShellTreeModel& pModel, const QModelIndex& pParent)
{
  QStringList lCaptions;
  for (int lRow = 0; lRow < pModel.rowCount(pParent); ++lRow)
    lCaptions.append(pModel.index(lRow, 0, pParent).data().toString());
  return lCaptions;
}

inline QModelIndex ChildNamed(const TQivShellTreeModel& pModel, const QModelIndex& pParent, const QString& pCaption)
{
  for (int lRow = 0; lRow < pModel.rowCount(pParent); ++lRow)
    if (pModel.index(lRow, 0, pParent).data().toString() == pCaption)
      return pModel.index(lRow, 0, pParent);
  return QModelIndex();
}

// The least history a shell link needs.
class TFlatHistory : public TInterfacedObject, public virtual IQivShellHistory
{
public:
  Ref<IItemIdList> CurrentFolderItemIdList() const override { return fItems.isEmpty() ? nullptr : fItems.last(); }
  int Count() const override { return int(fItems.size()); }
  int Position() const override { return int(fItems.size()) - 1; }
  void SetPosition(int) override {}
  void Add(const Ref<IItemIdList>& pItemIdList) override { fItems.append(pItemIdList); }
  void Clear() override { fItems.clear(); }
  bool IsMovePossible(int) const override { return false; }
  void MoveBack(std::uint8_t) override {}
  void MoveForward(std::uint8_t) override {}

private:
  QList<Ref<IItemIdList>> fItems;
};

// Records what the link tells it; it also navigates, as a control outside the trees would.
class TRecordingControl : public TInterfacedObject, public virtual IQivShellControl
{
public:
  void SetShellLink(TQivShellLink* pShellLink) override { fLink = pShellLink; }
  TQivShellLink* GetShellLink() const override { return fLink; }
  void ChangePath(const Ref<IItemIdList>& pItem) override { Paths.append(pItem->Path()); }
  void ChangeFile(const Ref<IItemIdList>& pFolder, const Ref<IItemIdList>& pFile) override
  {
    // A choice taken back (nothing selected) comes without items.
    Files.append(pFolder && pFile ? pFolder->Concat(pFile)->Path() : QString());
  }
  void SelectAll() override {}
  void Refresh(TRefreshLevel pLevel, const Ref<IItemIdList>&) override { Refreshes.append(pLevel); }
  bool GoUp() override { return false; }

  QStringList Paths;
  QStringList Files;
  QList<TRefreshLevel> Refreshes;

private:
  TQivShellLink* fLink = nullptr;
};

// A tree with one root over a temporary folder, under the fatal model tester.
class ShellTreeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fFolder = fTemp.path() + QStringLiteral("/root");
    MakeFolder(fFolder + QStringLiteral("/beta/inner"));
    MakeFolder(fFolder + QStringLiteral("/beta/other"));
    MakeFolder(fFolder + QStringLiteral("/Alpha"));
    MakeFolder(fFolder + QStringLiteral("/.hidden"));
    WriteFile(fFolder + QStringLiteral("/file.txt"), "text");
    fHost = Make<TRecordingWebPageHost>();
    TDialog::SetHost(fHost);
    fTree = std::make_unique<TQivShellTree>();
    fTester = std::make_unique<QAbstractItemModelTester>(fTree->ShellModel(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    fTree->SetRoots({{QStringLiteral("Root"), TQivItemIdList::Parse(fFolder), SF_FILESYSTEMFOLDER}});
    fTree->resize(300, 400);
    fTree->show();
  }
  void TearDown() override
  {
    fTester.reset();
    fTree.reset();
    TDialog::SetHost(nullptr);
  }

  TQivShellTreeModel& Model() { return *fTree->ShellModel(); }
  QModelIndex RootIndex() { return Model().index(0, 0); }
  QModelIndex Expanded(const QModelIndex& pIndex)
  {
    fTree->expand(pIndex);
    return pIndex;
  }

  QTemporaryDir fTemp;
  QString fFolder;
  Ref<TRecordingWebPageHost> fHost;
  std::unique_ptr<TQivShellTree> fTree;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};
