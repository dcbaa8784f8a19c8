// The search window's file commands on its results, offscreen: a move, copy or delete of the
// checked results through the window's file-operation dialog leaves the same targets,
// operation log and undo script as the same operation of the search without a window (the
// built korvalin with /MOVE, /COPY or /DELETE), and the list afterwards holds what is still
// there; a delete of the selection puts its files into the trash and their rows leave; the
// commands' states follow the list, its marks and the read-only mode, and the result list's
// popup menu offers them.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/foundation/Qiv.UI.CustomStyleDropdown.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/search/Search.UI.Main.h"
#include "gui/shell/Qiv.UI.PinDriveListPanel.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "settings/Korvalin.Options.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/gui/search/SearchWindowTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"

#include <QDirIterator>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace SearchRunTest;

namespace {

class SearchWindowFileCommands : public TSearchWindowCommandsTest
{
protected:
  // The tree T: two text files and a log file.
  void MakeTree() const
  {
    ASSERT_TRUE(WriteSizedFiles(fHome.path(), {S("T/a.txt=12"), S("T/sub/b.txt=34"), S("T/sub/c.log=5")}));
  }

  Ref<TFileSearchPresenter> List() const { return fForm->Presenter(PresenterIDBasicSearch); }

  // The rows of the list, relative to the home.
  QStringList Rows() const
  {
    QStringList lRows;
    for (const Ref<IHierarchicalObject>& lItem : List()->GetAsArray(ms_All))
      lRows.append(lItem->GetFullPath().mid(fHome.path().size() + 1));
    lRows.sort();
    return lRows;
  }

  // The entries below pFolder: relative path, size and modification time, sorted.
  static QStringList Listing(const QString& pFolder)
  {
    QStringList lEntries;
    QDirIterator lWalk(pFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (lWalk.hasNext()) {
      const QFileInfo lEntry(lWalk.next());
      lEntries.append(lEntry.filePath().mid(pFolder.size()) + u' ' +
                      (lEntry.isDir() ? S("dir")
                                      : QString::number(lEntry.size()) + u' ' +
                                            QString::number(lEntry.lastModified().toSecsSinceEpoch())));
    }
    lEntries.sort();
    return lEntries;
  }

  // The lines of pFile, sorted, without what differs from run to run: the times of the
  // log's rows, the script's date and the identity of the files (inode, change time) its
  // checks hold. Sorted: the engine handles the files in an order of its own.
  static QStringList Normalized(const QString& pFile)
  {
    QFile lFile(pFile);
    EXPECT_TRUE(lFile.open(QIODevice::ReadOnly)) << pFile.toStdString();
    QString lText = QString::fromUtf8(lFile.readAll());
    static const QRegularExpression cLogTime(S(R"(^\d+ \w+ \d{4},\d\d:\d\d:\d\d,)"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression cScriptDate(S(R"(\(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\))"));
    static const QRegularExpression cIdentity(S(R"('(\d+) (\d+\.\d+) \d+ (\d+ \d+\.\d+)?)"));
    lText.replace(cLogTime, S("TIME,"));
    lText.replace(cScriptDate, S("(DATE)"));
    lText.replace(cIdentity, S("'\\1 \\2 ID "));
    QStringList lLines = lText.split(u'\n');
    lLines.sort();
    return lLines;
  }
};

} // namespace

// The window's "Move / Copy" and "Delete" of the checked results and the search without a
// window with /MOVE, /COPY or /DELETE of the same files: the same files at the target, the
// same log and the same undo script (or none). A move or delete takes the rows out of the
// list, a copy leaves them.
TEST_F(SearchWindowFileCommands, AMoveCopyOrDeleteOfTheCheckedResultsIsThatOfTheCommandLine)
{
  struct TCase
  {
    const char* Switch;
    TFileOperationType Operation;
    TSearchFileCommand Command;
    QStringList RowsAfter;
  };
  const TCase cCases[] = {{"/MOVE", MoveOperation, TSearchFileCommand::MoveChecked, {}},
                          {"/COPY", CopyOperation, TSearchFileCommand::MoveChecked, {S("T/a.txt"), S("T/sub/b.txt")}},
                          {"/DELETE", DeleteNoUndoOperation, TSearchFileCommand::DeleteChecked, {}}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Switch);
    const QString lTarget = InHome(S("D"));
    const QString lLog = InHome(S("log.csv"));
    const QString lUndo = InHome(S("undo.sh"));
    const bool lToTarget = lCase.Operation != DeleteNoUndoOperation;
    QDir(lTarget).removeRecursively();
    QDir(InHome(S("T"))).removeRecursively();
    QFile::remove(lLog);
    QFile::remove(lUndo);
    ASSERT_NO_FATAL_FAILURE(MakeTree());

    // The command line first; its undo script puts the tree back.
    QStringList lArguments{S("/SEARCH"),
                           S("/NOGUI"),
                           S("/SCAN"),
                           InHome(S("T")),
                           S("/FILTER"),
                           S("*.txt"),
                           QString::fromLatin1(lCase.Switch)};
    if (lToTarget)
      lArguments.append(lTarget);
    lArguments += {S("/PRESERVEDIRLEVEL"), S("0"), S("/UNDOSCRIPT"), lUndo, S("/OPERATIONLOG"), lLog};
    const KorvalinRun::TRun lRun = KorvalinRun::Run(lArguments, KorvalinRun::Options(fHome.path()));
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    const QStringList lTargetByCommandLine = Listing(lTarget);
    ASSERT_EQ(lTargetByCommandLine.isEmpty(), !lToTarget);
    const QStringList lLogByCommandLine = Normalized(lLog);
    const bool lUndoWritten = QFileInfo::exists(lUndo);
    const QStringList lUndoByCommandLine = lUndoWritten ? Normalized(lUndo) : QStringList();
    if (lCase.Operation == MoveOperation) {
      const TProgramRun lUndoRun = RunProgram(S("sh"), {lUndo});
      ASSERT_EQ(lUndoRun.ExitCode, 0) << lUndoRun.Errors.toStdString();
    }
    if (lCase.Operation == DeleteNoUndoOperation) {
      EXPECT_FALSE(QFileInfo::exists(InHome(S("T/a.txt"))));
      ASSERT_NO_FATAL_FAILURE(MakeTree());
    }
    QDir(lTarget).removeRecursively();
    QFile::remove(lLog);
    QFile::remove(lUndo);
    ASSERT_EQ(Listing(InHome(S("T"))).size(), 4);

    // The window: the same files checked, the dialog's options as the switches give them.
    ASSERT_TRUE(SearchTextFilesBelowT());
    ASSERT_EQ(Rows(), QStringList({S("T/a.txt"), S("T/sub/b.txt")}));
    TSearchResultCommands::CheckMatching(*List(), TSearchResultCommands::CreateMatchAllExpression(), ms_All, true);
    fForm->UpdateFileCommands();
    ASSERT_TRUE(fForm->FileCommandAction(lCase.Command)->isEnabled());
    TFileOperationOptions lOptions =
        TFileOperationOptions::Create(lToTarget ? lTarget : QString(), lCase.Operation, {}, KeepExisting, 0);
    lOptions.CreateLogFile = true;
    lOptions.LogFileName = lLog;
    lOptions.CreateUndoScript = true;
    lOptions.UndoScriptName = lUndo;
    fMainSettings.SetLastUsedFileOperationOptions(lOptions);
    int lDialogs = 0;
    fForm->SetFileOperationDialog([&lDialogs](TMoveToDialogCore& pDialog) {
      ++lDialogs;
      EXPECT_EQ(pDialog.Objects().size(), 2);
      return TMoveDialogResult::Execute;
    });
    QSignalSpy lEnded(fForm.get(), &TSearchForm::FileOperationEnded);
    ASSERT_EQ(fForm->RunOnChecked(lCase.Command), TMoveDialogResult::Execute);
    EXPECT_EQ(lDialogs, 1);
    ASSERT_TRUE(lEnded.count() > 0 || lEnded.wait(60000));
    // The list has taken its change when the next turn of the event loop has run.
    ASSERT_TRUE(WaitOnMainThreadUntil([&] {
      QCoreApplication::processEvents();
      return Rows() == lCase.RowsAfter;
    })) << Rows().join(u' ').toStdString();
    EXPECT_EQ(Listing(lTarget), lTargetByCommandLine);
    EXPECT_EQ(Normalized(lLog), lLogByCommandLine);
    ASSERT_EQ(QFileInfo::exists(lUndo), lUndoWritten);
    if (lUndoWritten) {
      EXPECT_EQ(Normalized(lUndo), lUndoByCommandLine);
    }
    // The options the dialog left are kept for the next time.
    EXPECT_EQ(fMainSettings.LastUsedFileOperationOptions().OperationType, lCase.Operation);
    EXPECT_EQ(fMainSettings.LastUsedFileOperationOptions().Destination, lToTarget ? lTarget : QString());
    // The log file stays where it was either way.
    EXPECT_TRUE(QFileInfo::exists(InHome(S("T/sub/c.log"))));
    fForm->ClearResults({});
  }
}

// The commands' states in the window: off without results, those on the selection with a
// selection, those on the checked rows with checked rows; in read-only mode those that
// change the disk are hidden. The result list's popup menu offers them, and the check of
// the focused row's folder is captioned with the folder and checks its rows.
TEST_F(SearchWindowFileCommands, TheCommandsFollowTheListItsMarksAndTheReadOnlyMode)
{
  using C = TSearchFileCommand;
  ASSERT_NO_FATAL_FAILURE(MakeTree());
  const auto State = [this](TSearchFileCommand pCommand) {
    fForm->UpdateFileCommands();
    QAction* lAction = fForm->FileCommandAction(pCommand);
    return !lAction->isVisible() ? 'H' : lAction->isEnabled() ? 'E' : 'D';
  };
  const auto States = [&State](std::initializer_list<TSearchFileCommand> pCommands) {
    std::string lStates;
    for (const TSearchFileCommand lCommand : pCommands)
      lStates += State(lCommand);
    return lStates;
  };
  const std::initializer_list<TSearchFileCommand> cShown{C::Open,        C::Copy,          C::DeleteSelected,
                                                         C::MoveChecked, C::DeleteChecked, C::RemoveNonExisting};
  EXPECT_EQ(States(cShown), "DDDDDD");
  ASSERT_TRUE(SearchTextFilesBelowT());
  EXPECT_EQ(States(cShown), "DDDDDE");
  fForm->ResultList(PresenterIDBasicSearch)->selectRow(0);
  EXPECT_EQ(States(cShown), "EEEDDE");
  TSearchResultCommands::CheckMatching(*List(), TSearchResultCommands::CreateMatchAllExpression(), ms_All, true);
  EXPECT_EQ(States(cShown), "EEEEEE");
  fMainSettings.SetReadOnlyMode(true);
  EXPECT_EQ(States(cShown), "EHHHHE");
  fMainSettings.SetReadOnlyMode(false);

  // The popup holds every command, each with its text.
  QList<QAction*> lInPopup;
  for (QAction* lItem : fForm->ResultListPopup()->actions()) {
    lInPopup.append(lItem);
    if (lItem->menu())
      lInPopup.append(lItem->menu()->actions());
  }
  for (const TSearchFileCommand lCommand : TSearchFileCommands::All()) {
    QAction* lAction = fForm->FileCommandAction(lCommand);
    ASSERT_TRUE(lAction) << TSearchFileCommands::ActionName(lCommand);
    EXPECT_TRUE(lInPopup.contains(lAction)) << TSearchFileCommands::ActionName(lCommand);
    EXPECT_FALSE(lAction->text().isEmpty());
  }

  // The commands on the focused row's folder are captioned with it and check its rows.
  QTableView* lView = fForm->ResultList(PresenterIDBasicSearch);
  for (int lRow = 0; lRow < lView->model()->rowCount(); ++lRow)
    if (lView->model()->index(lRow, 0).data().toString() == S("b.txt"))
      lView->setCurrentIndex(lView->model()->index(lRow, 0));
  fForm->Action("VirtualStringTreeUncheckAllAction")->trigger();
  fForm->UpdateFileCommands();
  QAction* lCheckFolder = fForm->Action("CheckFilesInThisFolderAction");
  EXPECT_EQ(lCheckFolder->text(), InHome(S("T/sub/")));
  EXPECT_TRUE(lInPopup.contains(lCheckFolder));
  lCheckFolder->trigger();
  QStringList lChecked;
  for (const Ref<IHierarchicalObject>& lItem : List()->GetAsArray(ms_Checked))
    lChecked.append(lItem->GetFullPath().mid(fHome.path().size() + 1));
  EXPECT_EQ(lChecked, QStringList{S("T/sub/b.txt")});

  // A file deleted behind the list's back leaves it with "No longer existing elements".
  ASSERT_TRUE(QFile::remove(InHome(S("T/a.txt"))));
  fForm->FileCommandAction(C::RemoveNonExisting)->trigger();
  EXPECT_EQ(Rows(), QStringList{S("T/sub/b.txt")});
}

// "Delete" on the selection puts the selected file into the trash (the test's own home) and
// its row leaves the list; the other row stays.
TEST_F(SearchWindowFileCommands, ADeleteOfTheSelectionPutsItsFileIntoTheTrashAndItsRowLeaves)
{
  ASSERT_NO_FATAL_FAILURE(MakeTree());
  ASSERT_TRUE(SearchTextFilesBelowT());
  fForm->ResultList(PresenterIDBasicSearch)->selectRow(0);
  const THierarchicalObjects lSelected = List()->GetAsArray(ms_Selected);
  ASSERT_EQ(lSelected.size(), 1);
  const QString lGoing = lSelected.constFirst()->GetFullPath();
  QStringList lStaying = Rows();
  lStaying.removeAll(lGoing.mid(fHome.path().size() + 1));
  ASSERT_EQ(lStaying.size(), 1);
  fForm->UpdateFileCommands();
  QAction* lDelete = fForm->FileCommandAction(TSearchFileCommand::DeleteSelected);
  ASSERT_TRUE(lDelete->isEnabled());
  QSignalSpy lEnded(fForm.get(), &TSearchForm::FileOperationEnded);
  lDelete->trigger();
  ASSERT_TRUE(lEnded.count() > 0 || lEnded.wait(60000));
  ASSERT_TRUE(WaitOnMainThreadUntil([&] {
    QCoreApplication::processEvents();
    return Rows() == lStaying;
  })) << Rows().join(u' ').toStdString();
  EXPECT_FALSE(QFileInfo::exists(lGoing));
  const QString lTrash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + S("/Trash/files/") +
                         QFileInfo(lGoing).fileName();
  ASSERT_TRUE(lTrash.startsWith(QDir::homePath()));
  EXPECT_TRUE(QFileInfo::exists(lTrash)) << lTrash.toStdString();
}
