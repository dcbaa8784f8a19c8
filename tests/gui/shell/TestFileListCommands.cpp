// The file list's commands offscreen, over rows of two folders: the item menu's entries;
// Copy then Paste into a folder row through the file-operation engine, only what the engine
// did reported; deletes that only
// take rows off, that run through the engine, and that a read-only list refuses; Paste
// and drops that add rows and copy nothing; the drag data of the selected rows; the tips.
// The model tester (fatal) throughout.
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/shell/QivControls.FileList.h"
#include "platform/Platform.Errors.h"
#include "tests/gui/shell/ShellListCommandsTestSupport.h"

#include <QHelpEvent>
#include <QToolTip>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

using namespace Qt::StringLiterals;

namespace {

// Exposes the start of a drag, which a user begins by moving the mouse.
class TDraggableFileList : public TQivFileList
{
public:
  using TQivFileList::BeginOleDrag;
  using TQivFileList::DragButton;
  QString Extra;

protected:
  QString ExtraToolTip(int /*pRow*/) const override { return Extra; }
};

// Sets the modification time of pPath pSecondsAgo seconds back.
void WrittenAgo(const QString& pPath, int pSecondsAgo)
{
  struct timespec lTimes[2];
  ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &lTimes[0]), 0);
  lTimes[0].tv_sec -= pSecondsAgo;
  lTimes[1] = lTimes[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(pPath).constData(), lTimes, AT_SYMLINK_NOFOLLOW), 0);
}

class FileListCommands : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fHost = UseCommandServices();
    fOne = fTemp.path() + u"/one"_s;
    fTwo = fTemp.path() + u"/two"_s;
    ASSERT_TRUE(QDir().mkpath(fOne));
    ASSERT_TRUE(QDir().mkpath(fTwo + u"/sub"_s));
    WriteListFile(fOne + u"/x.txt"_s, "ex");
    WriteListFile(fTwo + u"/y.txt"_s, "why");
    fList = std::make_unique<TDraggableFileList>();
    fTester = std::make_unique<QAbstractItemModelTester>(fList->Model(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    fReports.Attach(*fList);
    fList->resize(600, 400);
    fList->show();
    for (const QString& lPath : {fOne + u"/x.txt"_s, fTwo + u"/y.txt"_s, fTwo + u"/sub"_s})
      ASSERT_GE(fList->Add(lPath), 0);
    WaitFilled();
  }
  void TearDown() override
  {
    QGuiApplication::clipboard()->clear();
    fTester.reset();
    fList.reset();
    SetRemoteClipboardSource(nullptr);
    TDialog::SetHost(nullptr);
  }
  void WaitFilled()
  {
    QSignalSpy lFilled(fList.get(), &TQivCustomFileList::ItemsFilled);
    while (fList->IsFilling())
      ASSERT_TRUE(lFilled.wait(cCommandGuardMs));
  }
  void Select(const QStringList& pPaths)
  {
    fList->clearSelection();
    fList->SetSelectedPaths(pPaths);
  }
  // The next report of OnOperation, waited for when it has not come.
  bool WaitForOperation(TQivShellOperations& pOperations, QStringList& pFiles, QString& pDestination)
  {
    return fReports.Next(cCommandGuardMs, pOperations, pFiles, pDestination);
  }
  // Drags pData over the list's first row and drops it there; the drop's event.
  void DropOnList(QMimeData* pData, Qt::DropAction& pResult, bool& pAccepted)
  {
    const QPoint lAt = fList->visualRect(fList->Model()->index(0, 0)).center();
    QDragEnterEvent lEnter(lAt, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, pData, Qt::LeftButton,
                           Qt::NoModifier);
    QCoreApplication::sendEvent(fList->viewport(), &lEnter);
    QDragMoveEvent lMove(lAt, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, pData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(fList->viewport(), &lMove);
    EXPECT_TRUE(lMove.isAccepted());
    EXPECT_EQ(lMove.dropAction(), Qt::LinkAction); // a drop lists the files: the link effect
    QDropEvent lDrop(QPointF(lAt), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, pData, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(fList->viewport(), &lDrop);
    pResult = lDrop.dropAction();
    pAccepted = lDrop.isAccepted();
  }

  TOperationReports fReports;
  QTemporaryDir fTemp;
  QString fOne;
  QString fTwo;
  Ref<TRecordingWebPageHost> fHost;
  std::unique_ptr<TDraggableFileList> fList;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

} // namespace

TEST_F(FileListCommands, TheMenuOverRowsOfTwoFoldersWorksOnEachItem)
{
  struct TCase
  {
    const char* Name;
    QStringList Rows;
    bool ReadOnly;
    QStringList Present;
    QStringList Absent;
  };
  const QString lTrash = QLatin1String(cTrashVerb);
  const QString lDelete = QLatin1String(cDeleteNoUndoVerb);
  const TCase lCases[] = {
      {"files of two folders",
       {fOne + u"/x.txt"_s, fTwo + u"/y.txt"_s},
       false,
       {u"OPEN"_s, u"CUT"_s, u"COPY"_s, lTrash, lDelete},
       {u"PASTE"_s, u"RENAME"_s}},
      {"a folder row", {fTwo + u"/sub"_s}, false, {u"OPEN"_s, u"COPY"_s, u"PASTE"_s, u"RENAME"_s}, {}},
      {"a read-only list",
       {fOne + u"/x.txt"_s, fTwo + u"/y.txt"_s},
       true,
       {u"OPEN"_s, u"COPY"_s},
       {u"CUT"_s, u"PASTE"_s, lTrash, lDelete, u"RENAME"_s}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    fList->SetReadOnly(lCase.ReadOnly);
    Select(lCase.Rows);
    const std::unique_ptr<QMenu> lMenu = fList->CreateItemContextMenu();
    ASSERT_TRUE(lMenu);
    EXPECT_EQ(lMenu->accessibleName(), u"Item menu"_s);
    const QStringList lVerbs = VerbsOf(lMenu.get());
    // Properties is offered everywhere, read-only lists included.
    for (const QString& lVerb : lCase.Present + QStringList{u"PROPERTIES"_s})
      EXPECT_TRUE(lVerbs.contains(lVerb, Qt::CaseInsensitive)) << qPrintable(lVerb);
    for (const QString& lVerb : lCase.Absent)
      EXPECT_FALSE(lVerbs.contains(lVerb, Qt::CaseInsensitive)) << qPrintable(lVerb);
  }
  // Copy from the menu puts both files, each from its own folder, on the clipboard.
  fList->SetReadOnly(false);
  Select({fOne + u"/x.txt"_s, fTwo + u"/y.txt"_s});
  const std::unique_ptr<QMenu> lMenu = fList->CreateItemContextMenu();
  ASSERT_NE(FindContextMenuVerb(lMenu.get(), u"COPY"_s), nullptr);
  FindContextMenuVerb(lMenu.get(), u"COPY"_s)->trigger();
  EXPECT_EQ(ClipboardPaths(), QStringList({fOne + u"/x.txt"_s, fTwo + u"/y.txt"_s}));
  fList->clearSelection();
  EXPECT_FALSE(fList->CreateItemContextMenu());
}

TEST_F(FileListCommands, CopyThenPasteIntoAFolderRowRunsThroughTheEngine)
{
  fList->SetReadOnly(false);
  Select({fOne + u"/x.txt"_s});
  ASSERT_TRUE(fList->InvokeCommandOnSelected(saCopy));
  Select({fTwo + u"/sub"_s});
  const std::unique_ptr<QMenu> lMenu = fList->CreateItemContextMenu();
  QAction* lPaste = FindContextMenuVerb(lMenu.get(), u"PASTE"_s);
  ASSERT_NE(lPaste, nullptr);
  lPaste->trigger();
  TQivShellOperations lOperations;
  QStringList lFiles;
  QString lDestination;
  ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lDestination)) << qPrintable(fHost->Errors.join(u'\n'));
  EXPECT_EQ(lOperations, (TQivShellOperations{sopPaste, sopAdd, sopCopy}));
  EXPECT_EQ(lFiles, QStringList{fOne + u"/x.txt"_s});
  EXPECT_EQ(lDestination, fTwo + u"/sub"_s);
  EXPECT_TRUE(QFileInfo::exists(fTwo + u"/sub/x.txt"_s));
  EXPECT_TRUE(QFileInfo::exists(fOne + u"/x.txt"_s));
  // The list's own paste lists the clipboard's files; it copies nothing.
  QFile::remove(fTwo + u"/sub/x.txt"_s);
  fList->AllowDuplicates = false;
  Select({fTwo + u"/y.txt"_s});
  ASSERT_TRUE(TQivShellClipboard::SetFiles({fOne + u"/x.txt"_s, fTwo + u"/sub"_s}, false));
  const int lRows = fList->Model()->Count();
  fList->RemoveItem(fList->ReturnItemInList(fOne + u"/x.txt"_s));
  ASSERT_TRUE(fList->InvokeCommandOnSelected(saPaste));
  EXPECT_EQ(fList->Model()->Count(), lRows); // x.txt back, sub listed once
  EXPECT_GE(fList->ReturnItemInList(fOne + u"/x.txt"_s), 0);
  EXPECT_FALSE(QFileInfo::exists(fTwo + u"/sub/x.txt"_s));
  WaitFilled();
}

// A paste into a folder row where the engine fails on one of the clipboard's files reports
// only the other.
TEST_F(FileListCommands, APasteIntoAFolderRowReportsOnlyTheFilesTheEngineDid)
{
  fList->SetReadOnly(false);
  const QString lFailing = fTwo + u"/y.txt"_s;
  Select({fOne + u"/x.txt"_s, lFailing});
  ASSERT_TRUE(fList->InvokeCommandOnSelected(saCopy));
  fReports.Clear();
  Select({fTwo + u"/sub"_s});
  TFaultInjection::ArmForAnyThread(TFaultPoint::Transfer, lFailing, ERROR_ACCESS_DENIED, 10);
  const std::unique_ptr<QMenu> lMenu = fList->CreateItemContextMenu();
  QAction* lPaste = FindContextMenuVerb(lMenu.get(), u"PASTE"_s);
  ASSERT_NE(lPaste, nullptr);
  lPaste->trigger();
  TQivShellOperations lOperations;
  QStringList lFiles;
  QString lDestination;
  const bool lReported = WaitForOperation(lOperations, lFiles, lDestination);
  TFaultInjection::ClearAnyThread();
  ASSERT_TRUE(lReported);
  EXPECT_EQ(lFiles, QStringList{fOne + u"/x.txt"_s});
  EXPECT_EQ(lOperations, (TQivShellOperations{sopPaste, sopAdd, sopCopy}));
  EXPECT_EQ(lDestination, fTwo + u"/sub"_s);
  EXPECT_TRUE(QFileInfo::exists(fTwo + u"/sub/x.txt"_s));
  EXPECT_FALSE(QFileInfo::exists(fTwo + u"/sub/y.txt"_s));
}

TEST_F(FileListCommands, DeletesTakeRowsOffRunThroughTheEngineOrAreRefused)
{
  const QString lX = fOne + u"/x.txt"_s;
  const QString lY = fTwo + u"/y.txt"_s;
  // Without ExecuteDelete the rows go and the files stay.
  Select({lX});
  EXPECT_FALSE(fList->InvokeCommandOnSelected(saDelete));
  EXPECT_LT(fList->ReturnItemInList(lX), 0);
  EXPECT_TRUE(QFileInfo::exists(lX));
  // A read-only list refuses to delete files: row and file stay.
  fList->ExecuteDelete = true;
  fList->SetReadOnly(true);
  Select({lY});
  EXPECT_FALSE(fList->InvokeCommandOnSelected(saDeleteNoUndo));
  QTest::keyClick(fList.get(), Qt::Key_Delete);
  EXPECT_GE(fList->ReturnItemInList(lY), 0);
  EXPECT_TRUE(QFileInfo::exists(lY));
  // Vetoed by the hooks: nothing goes.
  fList->SetReadOnly(false);
  QStringList lAsked;
  fList->OnBeforeShellCommand() = [&](QObject*, const QString& pCommand, const Ref<IItemIdListCollection>& pItems,
                                      bool& pAllow) {
    lAsked.append(pCommand + u' ' + pItems->ToString());
    pAllow = false;
  };
  EXPECT_FALSE(fList->InvokeCommandOnSelected(saDeleteNoUndo));
  EXPECT_EQ(lAsked.size(), 1);
  EXPECT_TRUE(QFileInfo::exists(lY));
  fList->OnBeforeShellCommand() = nullptr;
  // Allowed: the engine deletes the file and its row goes.
  ASSERT_TRUE(fList->InvokeCommandOnSelected(saDeleteNoUndo));
  TQivShellOperations lOperations;
  QStringList lFiles;
  QString lDestination;
  ASSERT_TRUE(WaitForOperation(lOperations, lFiles, lDestination)) << qPrintable(fHost->Errors.join(u'\n'));
  EXPECT_EQ(lOperations, (TQivShellOperations{sopDelete, sopRemove}));
  EXPECT_EQ(lFiles, QStringList{lY});
  EXPECT_FALSE(QFileInfo::exists(lY));
  EXPECT_LT(fList->ReturnItemInList(lY), 0);
}

TEST_F(FileListCommands, ADropOfFileUrisAddsRowsAndCopiesNothing)
{
  const QString lNew = fTemp.path() + u"/dropped.txt"_s;
  WriteListFile(lNew, "new");
  fList->SetReadOnly(false);
  fList->AllowDuplicates = false;
  QStringList lOffered;
  fList->OnBeforeShellDrop = [&](QObject*, int pRow, const QStringList& pFiles, bool&, int) {
    EXPECT_EQ(pRow, 0);
    lOffered = pFiles;
  };
  const int lRows = fList->Model()->Count();
  std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData({lNew, fOne + u"/x.txt"_s}, false);
  Qt::DropAction lResult = Qt::CopyAction;
  bool lAccepted = false;
  DropOnList(lData.get(), lResult, lAccepted);
  EXPECT_TRUE(lAccepted);
  EXPECT_EQ(lResult, Qt::IgnoreAction); // the source moves or copies nothing
  EXPECT_EQ(lOffered, QStringList({lNew, fOne + u"/x.txt"_s}));
  EXPECT_EQ(fList->Model()->Count(), lRows + 1); // x.txt is listed already
  EXPECT_GE(fList->ReturnItemInList(lNew), 0);
  EXPECT_TRUE(QDir(fOne).entryList(QDir::Files) == QStringList{u"x.txt"_s});
  // The handler may refuse the drop.
  const QString lOther = fTemp.path() + u"/refused.txt"_s;
  WriteListFile(lOther, "no");
  fList->OnBeforeShellDrop = [](QObject*, int, const QStringList&, bool& pExecute, int) { pExecute = false; };
  std::unique_ptr<QMimeData> lRefused = TDragData::CreateMimeData({lOther}, false);
  DropOnList(lRefused.get(), lResult, lAccepted);
  EXPECT_FALSE(lAccepted);
  EXPECT_LT(fList->ReturnItemInList(lOther), 0);
  // A list that takes no drops offers no effect.
  fList->OnBeforeShellDrop = nullptr;
  fList->AllowDropToBackground = false;
  const QPoint lAt = fList->visualRect(fList->Model()->index(0, 0)).center();
  QDragEnterEvent lEnter(lAt, Qt::CopyAction | Qt::LinkAction, lRefused.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(fList->viewport(), &lEnter);
  QDragMoveEvent lMove(lAt, Qt::CopyAction | Qt::LinkAction, lRefused.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(fList->viewport(), &lMove);
  EXPECT_FALSE(lMove.isAccepted());
  QDropEvent lDrop(QPointF(lAt), Qt::CopyAction | Qt::LinkAction, lRefused.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(fList->viewport(), &lDrop);
  EXPECT_LT(fList->ReturnItemInList(lOther), 0);
  WaitFilled();
}

TEST_F(FileListCommands, ADragOfSelectedRowsCarriesTheirUris)
{
  Select({fOne + u"/x.txt"_s, fTwo + u"/sub"_s});
  QStringList lDragged;
  fList->OnBeforeShellDrag = [&](QObject* pSender, std::unique_ptr<QMimeData>& pData) {
    EXPECT_EQ(pSender, fList.get());
    ASSERT_TRUE(pData);
    lDragged = TDragData::ReadMimeData(*pData).Paths;
    for (const QUrl& lUrl : pData->urls())
      EXPECT_TRUE(lUrl.isLocalFile()) << qPrintable(lUrl.toString());
    pData.reset(); // no drag runs: the data was what was asked for
  };
  fList->BeginOleDrag(Qt::LeftButton);
  EXPECT_EQ(lDragged, QStringList({fOne + u"/x.txt"_s, fTwo + u"/sub"_s}));
  EXPECT_EQ(fList->DragButton(), 0); // no drag ran
  // Nothing selected: no drag.
  lDragged = {u"unchanged"_s};
  fList->clearSelection();
  fList->BeginOleDrag(Qt::LeftButton);
  EXPECT_EQ(lDragged, QStringList{u"unchanged"_s});
}

TEST_F(FileListCommands, TipsTellTypeSizeAndDateAndTheDescendantsText)
{
  const int lFile = fList->ReturnItemInList(fTwo + u"/y.txt"_s);
  const int lFolder = fList->ReturnItemInList(fTwo + u"/sub"_s);
  ASSERT_GE(lFile, 0);
  ASSERT_GE(lFolder, 0);
  const QString lFileTip = fList->ToolTipText(lFile);
  const QString lFolderTip = fList->ToolTipText(lFolder);
  EXPECT_FALSE(lFileTip.isEmpty());
  EXPECT_FALSE(lFolderTip.isEmpty());
  EXPECT_NE(lFileTip, lFolderTip);
  // Type, size and date of a file; a folder has no size line. The type is the row's own.
  const QStringList lFileLines = lFileTip.split(u"\r\n"_s);
  ASSERT_EQ(lFileLines.size(), 3) << qPrintable(lFileTip);
  EXPECT_EQ(lFolderTip.split(u"\r\n"_s).size(), 2) << qPrintable(lFolderTip);
  const TQivBaseShellListModel* lModel = fList->Model();
  const int lTypeColumn = lModel->ColumnOf(TShellColumns::ElementType());
  ASSERT_GE(lTypeColumn, 0);
  EXPECT_EQ(lFileLines.front(), lModel->data(lModel->index(lFile, lTypeColumn)).toString());
  EXPECT_EQ(fList->ToolTipText(-1), QString());
  EXPECT_EQ(fList->ToolTipText(fList->Model()->Count()), QString());
  // The root has none: it may stand for a slow device.
  const int lRoot = fList->Add(u"/"_s);
  ASSERT_GE(lRoot, 0);
  EXPECT_EQ(fList->ToolTipText(lRoot), QString());
  // A help event over the row shows its tip.
  fList->scrollTo(fList->Model()->index(lFile, 0));
  const QPoint lAt = fList->visualRect(fList->Model()->index(lFile, 0)).center();
  QHelpEvent lHelp(QEvent::ToolTip, lAt, fList->viewport()->mapToGlobal(lAt));
  QCoreApplication::sendEvent(fList->viewport(), &lHelp);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), lFileTip);
  QToolTip::hideText();
  // A descendant's text follows on a line of its own, only after a tip.
  fList->Extra = u"Found by the search"_s;
  EXPECT_EQ(fList->ToolTipText(lFile), lFileTip + u"\r\n"_s + fList->Extra);
  EXPECT_EQ(fList->ToolTipText(lRoot), QString());
  WaitFilled();
}

TEST_F(FileListCommands, SmartRefreshFillsAgainOnlyRowsWrittenJustNow)
{
  for (const QString& lPath : {fOne + u"/x.txt"_s, fTwo + u"/y.txt"_s, fTwo + u"/sub"_s})
    WrittenAgo(lPath, 20);
  fList->SmartRefresh();
  EXPECT_FALSE(fList->IsFilling());
  WrittenAgo(fTwo + u"/y.txt"_s, 10);
  fList->SmartRefresh();
  EXPECT_TRUE(fList->IsFilling());
  WaitFilled();
}

TEST_F(FileListCommands, TheClipboardKeysCopyCutAndPasteRows)
{
  fList->SetReadOnly(false);
  fList->AllowDuplicates = false;
  Select({fOne + u"/x.txt"_s, fTwo + u"/y.txt"_s});
  QTest::keyClick(fList.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(ClipboardPaths(), QStringList({fOne + u"/x.txt"_s, fTwo + u"/y.txt"_s}));
  // Ctrl+V lists the clipboard's files again after their rows went.
  fList->RemoveItem(fList->ReturnItemInList(fOne + u"/x.txt"_s));
  QTest::keyClick(fList.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_GE(fList->ReturnItemInList(fOne + u"/x.txt"_s), 0);
  // Ctrl+X marks the rows as cut; a read-only list refuses it.
  Select({fTwo + u"/y.txt"_s});
  QTest::keyClick(fList.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_TRUE(fList->Model()->Item(fList->ReturnItemInList(fTwo + u"/y.txt"_s)).Cut);
  TQivShellClipboard::SetFiles({fTwo + u"/sub"_s}, false);
  fList->SetReadOnly(true);
  Select({fOne + u"/x.txt"_s});
  QTest::keyClick(fList.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(ClipboardPaths(), QStringList{fTwo + u"/sub"_s});
  EXPECT_FALSE(fList->Model()->Item(fList->ReturnItemInList(fOne + u"/x.txt"_s)).Cut);
  WaitFilled();
}
