// The file list offscreen, its model under the model tester (fatal) throughout: rows added by
// path and by shell item, duplicates, refusals and removal; one watch per folder that holds
// rows; file sizes and counts of a generated tree against find; the background search
// against find, and its cancellation; entries created, renamed and deleted by another
// process, and in thumbnail mode the rows sorted again after a deletion; the "In Folder"
// column and the caption formats.
#include "core/base/Qiv.Exceptions.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/shell/QivControls.FileList.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/QivItemIdList.h"
#include "tests/gui/shell/ShellListTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Upper bound for the list's background work; never a measure of speed.
constexpr int cFileListGuardMs = 60000;

// A list shown and under the model tester (pChecked), or neither.
struct TShownList
{
  TQivFileList List;
  std::optional<QAbstractItemModelTester> Tester;

  explicit TShownList(bool pChecked = true)
  {
    if (!pChecked)
      return;
    Tester.emplace(List.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    List.resize(700, 400);
    List.show();
  }
  // Waits until every row has its values.
  void WaitFilled()
  {
    QSignalSpy lFilled(&List, &TQivCustomFileList::ItemsFilled);
    while (List.IsFilling())
      ASSERT_TRUE(lFilled.wait(cFileListGuardMs));
  }
  QSet<QString> PathSet() const
  {
    QSet<QString> lPaths;
    for (const QString& lPath : List.Paths())
      lPaths.insert(lPath);
    return lPaths;
  }
  QString Text(int pRow, const TShellColumnId& pColumn) const
  {
    const TQivBaseShellListModel* lModel = List.Model();
    return lModel->data(lModel->index(pRow, lModel->ColumnOf(pColumn))).toString();
  }
};

// The entries of find's output for pArguments, each ended by a NUL (-print0, -printf "%s\0"):
// names may hold newlines.
QStringList FindLines(const QStringList& pArguments)
{
  const TProgramRun lRun = RunProgram(QStringLiteral("find"), pArguments);
  EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
  QStringList lLines = QString::fromUtf8(lRun.Output).split(QChar(0));
  if (!lLines.isEmpty() && lLines.back().isEmpty())
    lLines.pop_back();
  return lLines;
}

} // namespace

TEST(FileList, AddsByPathAndByShellItemWithOrWithoutDuplicates)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lA = lDir.filePath(u"a.txt"_s);
  const QString lB = lDir.filePath(u"b.txt"_s);
  MakeFile(lA, "aaa");
  MakeFile(lB, "bb");
  struct TCase
  {
    bool AllowDuplicates;
    int RowsOfA;
  };
  for (const TCase& lCase : {TCase{false, 1}, TCase{true, 2}}) {
    SCOPED_TRACE(lCase.AllowDuplicates);
    TShownList lList;
    lList.List.AllowDuplicates = lCase.AllowDuplicates;
    int lAsked = 0;
    lList.List.OnAddPath = [&](const QString& pPath) {
      ++lAsked;
      return !pPath.endsWith(u"refused"_s);
    };
    ASSERT_GE(lList.List.Add(lA), 0);
    ASSERT_GE(lList.List.Add(TQivItemIdList::Parse(lB)), 0);
    // The second addition of a path is asked again in both modes.
    const int lSecond = lList.List.Add(lA);
    EXPECT_EQ(lAsked, 3);
    EXPECT_EQ(lSecond >= 0, true);
    EXPECT_EQ(lList.List.Add(lDir.filePath(u"refused"_s)), -1);
    EXPECT_EQ(lList.List.Model()->Count(), lCase.RowsOfA + 1);
    lList.WaitFilled();
    // Names as captions, the folder in "In Folder", the sizes of lstat.
    const int lRowB = lList.List.ReturnItemInList(lB);
    ASSERT_GE(lRowB, 0);
    EXPECT_EQ(lList.List.Model()->Item(lRowB).Caption(), u"b.txt"_s);
    EXPECT_EQ(lList.Text(lRowB, TShellColumns::ParentFolder()), lDir.path() + QLatin1Char('/'));
    EXPECT_EQ(lList.List.Model()->Item(lRowB).StatSize, 2);
    EXPECT_EQ(lList.List.Model()->headerData(lList.List.InFolderColumnIndex(), Qt::Horizontal), u"In Folder"_s);
    // Every row of a path goes at once; the other stays.
    lList.List.DeleteItem(lA);
    EXPECT_FALSE(lList.List.IsItemInList(lA));
    EXPECT_EQ(lList.List.Paths(), QStringList({lB}));
  }
}

TEST(FileList, RefusesEmptyAndVirtualPathsAndNamesFoldersByTheirSlash)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  TShownList lList;
  EXPECT_THROW(lList.List.Add(QString()), EArgumentException);
  EXPECT_THROW(lList.List.Add(u"relative/path"_s), EArgumentException);
  EXPECT_THROW(lList.List.Add(Ref<IItemIdList>()), EArgumentException);
  EXPECT_EQ(lList.List.Model()->Count(), 0);
  // A path that ends with "/" is a folder row before its values come.
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"sub"_s));
  const int lRow = lList.List.Add(lDir.filePath(u"sub/"_s));
  ASSERT_GE(lRow, 0);
  EXPECT_TRUE(lList.List.Model()->Item(lRow).IsFolder);
  EXPECT_EQ(lList.List.GetFullPath(lRow), lDir.filePath(u"sub"_s));
  // Captions: names with several columns, full paths by request.
  EXPECT_EQ(lList.List.Model()->Item(lRow).Caption(), u"sub"_s);
  lList.List.SetCaptionFormat(TFileListCaption::Path);
  EXPECT_EQ(lList.List.Model()->Item(lRow).Caption(), lDir.filePath(u"sub"_s));
}

TEST(FileList, CheckIfExistsRemovesRowsOfMissingEntries)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"here"_s));
  TShownList lList;
  lList.List.CheckIfExists = true;
  QSignalSpy lRemoved(&lList.List, &TQivCustomFileList::ItemRemoved);
  lList.List.AddStrings({lDir.filePath(u"here"_s), lDir.filePath(u"missing"_s)}, false);
  EXPECT_EQ(lList.List.Model()->Count(), 2);
  lList.WaitFilled();
  EXPECT_EQ(lList.List.Paths(), QStringList({lDir.filePath(u"here"_s)}));
  ASSERT_EQ(lRemoved.count(), 1);
  EXPECT_EQ(lRemoved.first().at(0).toString(), lDir.filePath(u"missing"_s));
}

TEST(FileList, TellsOfEachRowItsPathCheckAndItsValues)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"here"_s));
  TShownList lList;
  QStringList lActions;
  lList.List.OnListItemAction = [&](TQivBaseShellListView* Sender, int pRow, TQivListItemAction pAction) {
    EXPECT_EQ(Sender, &lList.List);
    ASSERT_GE(pRow, 0);
    ASSERT_LT(pRow, Sender->Model()->Count());
    const QString lName = QFileInfo(Sender->Model()->Item(pRow).Path()).fileName();
    const char* lAction = pAction == shiPathCheckSucceeded ? "found"
                          : pAction == shiPathCheckFailed  ? "missing"
                                                           : "data";
    lActions.push_back(lName + u' ' + QString::fromLatin1(lAction));
  };
  lList.List.AddStrings({lDir.filePath(u"here"_s), lDir.filePath(u"missing"_s)}, false);
  lList.WaitFilled();
  lActions.sort();
  EXPECT_EQ(lActions, QStringList({u"here data"_s, u"here found"_s, u"missing data"_s, u"missing missing"_s}));

  // With CheckIfExists the missing row is told of while it is there, then goes.
  lActions.clear();
  lList.List.CheckIfExists = true;
  lList.List.Add(lDir.filePath(u"gone"_s));
  lList.WaitFilled();
  EXPECT_EQ(lActions, QStringList({u"gone missing"_s}));
  EXPECT_EQ(lList.List.Model()->Count(), 2);
}

TEST(FileList, WatchesEachFolderThatHoldsRowsOnce)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"one"_s));
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"two"_s));
  for (const QString& lName : {u"one/a"_s, u"one/b"_s, u"two/c"_s})
    MakeFile(lDir.filePath(lName));
  TShownList lList;
  lList.List.AddStrings({lDir.filePath(u"one/a"_s), lDir.filePath(u"one/b"_s), lDir.filePath(u"two/c"_s)}, false);
  EXPECT_EQ(lList.List.WatchedFolderCount(), 2);
  lList.List.DeleteItem(lDir.filePath(u"one/a"_s));
  EXPECT_EQ(lList.List.WatchedFolderCount(), 2);
  lList.List.DeleteItem(lDir.filePath(u"one/b"_s));
  EXPECT_EQ(lList.List.WatchedFolderCount(), 1);
  lList.List.Clear();
  EXPECT_EQ(lList.List.WatchedFolderCount(), 0);
}

TEST(FileList, FolderSizeAndFileCountMatchFindOnAGeneratedTree)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lTree = lDir.filePath(u"tree"_s);
  const TGeneratedTree lBuilt =
      BuildGeneratedTree(lTree, {u"--files"_s, u"400"_s, u"--dirs"_s, u"30"_s, u"--seed"_s, u"11"_s, u"--hostile"_s});
  ASSERT_FIXTURE(lBuilt.Outcome());
  const QStringList lSizes =
      FindLines({lTree, u"-mindepth"_s, u"1"_s, u"!"_s, u"-type"_s, u"d"_s, u"-printf"_s, u"%s\\0"_s});
  int64_t lExpectedSize = 0;
  for (const QString& lSize : lSizes)
    lExpectedSize += lSize.toLongLong();
  // du's apparent total holds the folders' own sizes as well, which the list leaves out.
  const TProgramRun lDu = RunProgram(u"du"_s, {u"-s"_s, u"-b"_s, u"--apparent-size"_s, lTree});
  ASSERT_TRUE(lDu.Succeeded()) << lDu.Errors.toStdString();
  int64_t lFolderSizes = 0;
  for (const QString& lSize : FindLines({lTree, u"-type"_s, u"d"_s, u"-printf"_s, u"%s\\0"_s}))
    lFolderSizes += lSize.toLongLong();
  EXPECT_EQ(QString::fromUtf8(lDu.Output).section(QLatin1Char('\t'), 0, 0).toLongLong() - lFolderSizes, lExpectedSize);
  const QString lFile =
      FindLines({lTree, u"-maxdepth"_s, u"1"_s, u"-type"_s, u"f"_s, u"-name"_s, u"*.*"_s, u"-print0"_s}).value(0);
  ASSERT_FALSE(lFile.isEmpty());

  TShownList lList;
  const int lFolderRow = lList.List.Add(lTree + QLatin1Char('/'));
  lList.List.Add(lFile);
  lList.List.Add(lDir.filePath(u"missing"_s));
  lList.WaitFilled();
  EXPECT_EQ(lList.List.FileSize(lFolderRow), -1); // not computed before it is asked for
  QSignalSpy lLoaded(&lList.List, &TQivCustomFileList::FileDataLoaded);
  lList.List.CalculateAllFileData();
  while (lLoaded.count() < 3)
    ASSERT_TRUE(lLoaded.wait(cFileListGuardMs));
  const int lFolder = lList.List.ReturnItemInList(lTree);
  EXPECT_EQ(lList.List.FileSize(lFolder), lExpectedSize);
  EXPECT_EQ(lList.List.FileCount(lFolder), lSizes.size());
  const int lFileRow = lList.List.ReturnItemInList(lFile);
  EXPECT_EQ(lList.List.FileSize(lFileRow), QFileInfo(lFile).size());
  EXPECT_EQ(lList.List.FileCount(lFileRow), 1);
  // A missing entry: -1 and one file, so that a later request tries again.
  const int lMissing = lList.List.ReturnItemInList(lDir.filePath(u"missing"_s));
  EXPECT_EQ(lList.List.FileSize(lMissing), -1);
  EXPECT_EQ(lList.List.FileCount(lMissing), 1);
  EXPECT_EQ(lList.List.TotalFileSize(), lExpectedSize + QFileInfo(lFile).size());
  EXPECT_EQ(lList.List.TotalFileCount(), lSizes.size() + 2);
  // The folder's size column shows its total.
  EXPECT_FALSE(lList.Text(lFolder, TShellColumns::Size()).isEmpty());
}

TEST(FileList, SearchFillsTheListWithWhatFindFinds)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lTree = lDir.filePath(u"tree"_s);
  const TGeneratedTree lBuilt =
      BuildGeneratedTree(lTree, {u"--files"_s, u"600"_s, u"--dirs"_s, u"40"_s, u"--seed"_s, u"5"_s, u"--hostile"_s});
  ASSERT_FIXTURE(lBuilt.Outcome());
  struct TCase
  {
    QString Filter;
    QStringList FindArguments;
  };
  const TCase lCases[] = {
      {u"*"_s, {lTree, u"-mindepth"_s, u"1"_s, u"-print0"_s}},
      {u"*.txt"_s, {lTree, u"-mindepth"_s, u"1"_s, u"-iname"_s, u"*.txt"_s, u"-print0"_s}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Filter.toStdString());
    TShownList lList;
    lList.List.SearchOptions().SetFilter(lCase.Filter);
    lList.List.SearchOptions().SetIncludeHidden(true);
    QSignalSpy lEnd(&lList.List, &TQivFileList::EndSearch);
    lList.List.Search(lTree);
    ASSERT_TRUE(lEnd.wait(cFileListGuardMs));
    QSet<QString> lExpected;
    for (const QString& lPath : FindLines(lCase.FindArguments))
      lExpected.insert(lPath);
    ASSERT_FALSE(lExpected.isEmpty());
    // Names that are not UTF-8 are compared through the codec as the list keeps them.
    QSet<QString> lFound;
    for (const QString& lPath : lList.PathSet())
      lFound.insert(QString::fromUtf8(EncodeFileName(lPath)));
    EXPECT_EQ(lFound, lExpected);
    EXPECT_EQ(lList.List.Model()->Count(), lExpected.size());
    lList.WaitFilled();
  }
}

TEST(FileList, StopEndsTheSearchAndNoLaterHitArrives)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lTree = lDir.filePath(u"tree"_s);
  const TGeneratedTree lBuilt =
      BuildGeneratedTree(lTree, {u"--files"_s, u"20000"_s, u"--dirs"_s, u"400"_s, u"--seed"_s, u"3"_s});
  ASSERT_FIXTURE(lBuilt.Outcome());
  // Not shown and without the model tester: the hits of a large tree arrive fast, and the
  // tester's checks of every row would outlast the walk.
  TShownList lList(false);
  QSignalSpy lInserted(lList.List.Model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy lEnd(&lList.List, &TQivFileList::EndSearch);
  EXPECT_FALSE(lList.List.IsSearching());
  lList.List.Stop(); // before any search: nothing
  lList.List.Search(lTree);
  EXPECT_TRUE(lList.List.IsSearching());
  // Stopped as the first hits come in: the batches already posted behind them are dropped.
  int lRows = -1;
  QObject::connect(lList.List.Model(), &QAbstractItemModel::rowsInserted, &lList.List, [&] {
    if (lRows < 0) {
      lList.List.Stop();
      lRows = lList.List.Model()->Count();
    }
  });
  ASSERT_TRUE(lInserted.wait(cFileListGuardMs));
  EXPECT_FALSE(lList.List.IsSearching());
  EXPECT_GT(lRows, 0);
  EXPECT_LE(lRows, 20000 + 400);
  for (int i = 0; i < 20; ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  lList.WaitFilled();
  EXPECT_EQ(lList.List.Model()->Count(), lRows);
  EXPECT_EQ(lEnd.count(), 0);
  // A walk whose token is cancelled ends at its first entry and hands nothing over.
  lList.List.Clear();
  const Ref<ICancellationToken> lCancelled = TCancellationToken::Construct();
  lCancelled->Cancel();
  const auto lSearch = Make<TQivFileSearch>(lList.List.SearchOptions(), std::make_shared<TFileListReplies>(&lList.List),
                                            0, lTree, false, lCancelled);
  lSearch->DoWork();
  EXPECT_TRUE(lSearch->SearchComplete());
  EXPECT_EQ(lSearch->FoundCount(), 0);
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  EXPECT_EQ(lList.List.Model()->Count(), 0);
  // A new search after Stop makes a new pool and ends normally.
  lList.List.Clear();
  lList.List.SearchOptions().SetFilter(u"*.none-such"_s);
  lList.List.Search(lTree);
  ASSERT_TRUE(lEnd.wait(cFileListGuardMs));
  EXPECT_EQ(lList.List.Model()->Count(), 0);
}

TEST(FileList, FollowsEntriesCreatedRenamedAndDeletedByAnotherProcess)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"listed.txt"_s));
  TShownList lList;
  lList.List.SearchOptions().SetFilter(u"*.txt"_s);
  lList.List.Search(lDir.path());
  QSignalSpy lEnd(&lList.List, &TQivFileList::EndSearch);
  ASSERT_TRUE(lEnd.wait(cFileListGuardMs));
  ASSERT_EQ(lList.List.Paths(), QStringList({lDir.filePath(u"listed.txt"_s)}));
  const QByteArray lFolder = EncodeFileName(lDir.path());
  QSignalSpy lInserted(lList.List.Model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy lRenamed(&lList.List, &TQivCustomFileList::ItemRenamed);
  QSignalSpy lRemoved(&lList.List, &TQivCustomFileList::ItemRemoved);

  // Created: one that matches comes, one that does not stays away.
  const QByteArray lSkipped = lFolder + "/skipped.bin";
  const QByteArray lNew = lFolder + "/new.txt";
  ASSERT_TRUE(lList.List.WaitUntilWatching(std::chrono::milliseconds(cFileListGuardMs)));
  InAnotherProcess([&] {
    for (const QByteArray* lName : {&lSkipped, &lNew}) {
      const int lFd = ::open(lName->constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
      if (lFd < 0 || ::close(lFd) != 0)
        return 1;
    }
    return 0;
  });
  ASSERT_TRUE(lInserted.wait(cListGuardMs));
  EXPECT_EQ(lList.List.Paths(), QStringList({lDir.filePath(u"listed.txt"_s), lDir.filePath(u"new.txt"_s)}));

  const QByteArray lListed = lFolder + "/listed.txt";
  const QByteArray lRenamedName = lFolder + "/renamed.txt";
  ASSERT_TRUE(lList.List.WaitUntilWatching(std::chrono::milliseconds(cFileListGuardMs)));
  InAnotherProcess([&] { return ::rename(lListed.constData(), lRenamedName.constData()); });
  ASSERT_TRUE(lRenamed.wait(cListGuardMs));
  EXPECT_EQ(lRenamed.first().at(1).toString(), lDir.filePath(u"renamed.txt"_s));
  const int lRow = lList.List.ReturnItemInList(lDir.filePath(u"renamed.txt"_s));
  ASSERT_GE(lRow, 0);
  EXPECT_EQ(lList.List.Model()->Item(lRow).Caption(), u"renamed.txt"_s);
  EXPECT_FALSE(lList.List.IsItemInList(lDir.filePath(u"listed.txt"_s)));

  ASSERT_TRUE(lList.List.WaitUntilWatching(std::chrono::milliseconds(cFileListGuardMs)));
  InAnotherProcess([&] { return ::unlink(lNew.constData()); });
  ASSERT_TRUE(lRemoved.wait(cListGuardMs));
  EXPECT_EQ(lList.List.Paths(), QStringList({lDir.filePath(u"renamed.txt"_s)}));
  lList.WaitFilled();
}

TEST(FileList, RenamesInPlaceAndTheRowShowsTheNewNameAndPath)
{
  // Per caption format: the caption the renamed row shows.
  const struct
  {
    TFileListCaption Format;
    bool FullPath;
  } cCases[] = {{TFileListCaption::FileName, false}, {TFileListCaption::Path, true}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.FullPath ? "path captions" : "name captions");
    QTemporaryDir lDir;
    ASSERT_TRUE(lDir.isValid());
    MakeFile(lDir.filePath(u"old.txt"_s), "old");
    MakeFile(lDir.filePath(u"other.txt"_s), "other");
    TShownList lList;
    lList.List.SetReadOnly(false);
    lList.List.SetCaptionFormat(lCase.Format);
    TQivSelectionList lSelection;
    lSelection.AddPathToSelection(lDir.filePath(u"old.txt"_s));
    lList.List.Model()->SetSelectionList(&lSelection);
    ASSERT_GE(lList.List.Add(lDir.filePath(u"old.txt"_s)), 0);
    ASSERT_GE(lList.List.Add(lDir.filePath(u"other.txt"_s)), 0);
    lList.WaitFilled();
    QStringList lReported;
    lList.List.OnOperation = [&](QObject*, TQivShellOperations pOperations, const QStringList& pFiles,
                                 const QString& pDestination) {
      EXPECT_EQ(pOperations, TQivShellOperations{sopRename});
      lReported = pFiles;
      lReported.push_back(pDestination);
    };
    TQivBaseShellListModel* lModel = lList.List.Model();

    // F2 opens the editor on the selected row, which holds the entry's name.
    lList.List.SetSelectedPaths({lDir.filePath(u"old.txt"_s)});
    QKeyEvent lF2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(&lList.List, &lF2);
    EXPECT_TRUE(lList.List.IsEditing());
    const QModelIndex lOld = lModel->index(lList.List.ReturnItemInList(lDir.filePath(u"old.txt"_s)), 0);
    EXPECT_EQ(lModel->data(lOld, Qt::EditRole).toString(), u"old.txt"_s);

    // Committed as the editor does.
    ASSERT_TRUE(lModel->setData(lOld, u"new.txt"_s, Qt::EditRole));
    EXPECT_FALSE(QFile::exists(lDir.filePath(u"old.txt"_s)));
    EXPECT_TRUE(QFile::exists(lDir.filePath(u"new.txt"_s)));
    EXPECT_EQ(lReported, QStringList({lDir.filePath(u"old.txt"_s), lDir.filePath(u"new.txt"_s)}));
    EXPECT_FALSE(lList.List.IsItemInList(lDir.filePath(u"old.txt"_s)));
    const int lRow = lList.List.ReturnItemInList(lDir.filePath(u"new.txt"_s));
    ASSERT_GE(lRow, 0);
    EXPECT_EQ(lModel->Item(lRow).Path(), lDir.filePath(u"new.txt"_s));
    EXPECT_EQ(lModel->data(lModel->index(lRow, 0)).toString(),
              lCase.FullPath ? lDir.filePath(u"new.txt"_s) : u"new.txt"_s);
    EXPECT_EQ(lSelection.Paths(), QStringList({lDir.filePath(u"new.txt"_s)}));

    // Refused: a taken name is never replaced, and the row keeps its name.
    lReported.clear();
    QSignalSpy lFailed(&lList.List, &TQivBaseShellListView::RenameFailed);
    EXPECT_FALSE(lList.List.RenameItem(lRow, u"other.txt"_s));
    EXPECT_EQ(lFailed.count(), 1);
    EXPECT_TRUE(lReported.isEmpty());
    EXPECT_TRUE(lList.List.IsItemInList(lDir.filePath(u"new.txt"_s)));
    QFile lOther(lDir.filePath(u"other.txt"_s));
    ASSERT_TRUE(lOther.open(QIODevice::ReadOnly));
    EXPECT_EQ(lOther.readAll(), QByteArray("other"));
    lList.WaitFilled();
  }
}

TEST(FileList, RowsBelowAFolderThatWentAreCheckedAgain)
{
  // The folder's own watch tells that it went (moved away, deleted); the rows of entries
  // below it go with CheckIfExists, rows elsewhere stay.
  for (const bool lMoved : {true, false}) {
    SCOPED_TRACE(lMoved ? "moved away" : "deleted");
    QTemporaryDir lDir;
    QTemporaryDir lElsewhere;
    ASSERT_TRUE(lDir.isValid() && lElsewhere.isValid());
    ASSERT_TRUE(QDir().mkpath(lDir.filePath(u"sub/deeper"_s)));
    MakeFile(lDir.filePath(u"sub/deeper/a.txt"_s));
    MakeFile(lDir.filePath(u"sub/deeper/b.txt"_s));
    MakeFile(lDir.filePath(u"kept.txt"_s));
    TShownList lList;
    lList.List.CheckIfExists = true;
    for (const char* lName : {"sub/deeper/a.txt", "sub/deeper/b.txt", "kept.txt"})
      ASSERT_GE(lList.List.Add(lDir.filePath(QString::fromUtf8(lName))), 0);
    lList.WaitFilled();
    ASSERT_EQ(lList.List.Model()->Count(), 3);
    const QByteArray lDeeper = EncodeFileName(lDir.filePath(u"sub/deeper"_s));
    const QByteArray lAway = EncodeFileName(lElsewhere.filePath(u"deeper"_s));
    QSignalSpy lRemoved(&lList.List, &TQivCustomFileList::ItemRemoved);
    const QByteArray lFileA = lDeeper + "/a.txt";
    const QByteArray lFileB = lDeeper + "/b.txt";
    ASSERT_TRUE(lList.List.WaitUntilWatching(std::chrono::milliseconds(cFileListGuardMs)));
    InAnotherProcess([&] {
      if (lMoved)
        return ::rename(lDeeper.constData(), lAway.constData());
      // The files go first and are reported one by one; then the folder itself.
      for (const QByteArray* lName : {&lFileA, &lFileB})
        if (::unlink(lName->constData()) != 0)
          return 1;
      return ::rmdir(lDeeper.constData());
    });
    while (lList.List.Model()->Count() > 1)
      ASSERT_TRUE(lRemoved.wait(cListGuardMs));
    EXPECT_EQ(lList.List.Paths(), QStringList({lDir.filePath(u"kept.txt"_s)}));
    lList.WaitFilled();
  }
}

TEST(FileList, CheckBoxesAndTheDeleteKeyActOnRowsOnly)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"a"_s));
  MakeFile(lDir.filePath(u"b"_s));
  TShownList lList;
  lList.List.SetCheckboxes(true);
  lList.List.PrefixCheckStates = true;
  lList.List.AddStrings({lDir.filePath(u"a"_s), u"-"_s + lDir.filePath(u"b"_s)}, true);
  EXPECT_EQ(lList.List.Paths(), QStringList({u"-"_s + lDir.filePath(u"b"_s), lDir.filePath(u"a"_s)}));
  lList.List.CheckAll();
  EXPECT_EQ(lList.List.Paths(), QStringList({lDir.filePath(u"a"_s), lDir.filePath(u"b"_s)}));
  // Delete takes the selected row off the list; the file stays.
  lList.List.SetSelectedPaths({lDir.filePath(u"a"_s)});
  EXPECT_EQ(lList.List.SelectedPaths(), QStringList({lDir.filePath(u"a"_s)}));
  QKeyEvent lDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(&lList.List, &lDelete);
  EXPECT_EQ(lList.List.Model()->Count(), 1);
  EXPECT_TRUE(QFile::exists(lDir.filePath(u"a"_s)));
  lList.WaitFilled();
}

TEST(FileList, TheSortArrowPointsTheWayOfTheOrder)
{
  const int lEdge = TShellControlHelper::ScaledPixels(8);
  const int lTop = TShellControlHelper::ScaledPixels(2);
  const int lSize = TShellControlHelper::ScaledPixels(3);
  const QRgb lGrey = qRgb(0x80, 0x80, 0x80);
  const QImage lUp = CreateSortArrowBitmap(Qt::AscendingOrder).toImage();
  const QImage lDown = CreateSortArrowBitmap(Qt::DescendingOrder).toImage();
  for (const QImage& lImage : {lUp, lDown}) {
    EXPECT_EQ(lImage.size(), QSize(lEdge, lEdge));
    EXPECT_EQ(qAlpha(lImage.pixel(lEdge - 1, lEdge - 1)), 0); // transparent beside the arrow
  }
  // The point at the top going up, the base at the top going down.
  EXPECT_EQ(lUp.pixel(lSize, lTop) & 0xffffff, lGrey & 0xffffff);
  EXPECT_EQ(qAlpha(lUp.pixel(0, lTop)), 0);
  EXPECT_EQ(lDown.pixel(0, lTop) & 0xffffff, lGrey & 0xffffff);
  EXPECT_EQ(qAlpha(lDown.pixel(0, lTop + lSize)), 0);
}

TEST(FileList, InThumbnailModeADeletionSortsTheRowsAgain)
{
  struct TCase
  {
    const char* Name;
    bool Thumbnails;
    bool Sorted;
    bool SortsAgain;
  };
  for (const TCase& lCase : {TCase{"sorted thumbnails", true, true, true}, TCase{"sorted icons", false, true, false},
                             TCase{"unsorted thumbnails", true, false, false}}) {
    SCOPED_TRACE(lCase.Name);
    QTemporaryDir lDir;
    ASSERT_TRUE(lDir.isValid());
    TShownList lList;
    lList.List.SetThumbnails(lCase.Thumbnails);
    for (const char* lName : {"c.txt", "a.txt", "b.txt"}) {
      MakeFile(lDir.filePath(QString::fromLatin1(lName)));
      ASSERT_GE(lList.List.Add(lDir.filePath(QString::fromLatin1(lName))), 0);
    }
    if (lCase.Sorted)
      lList.List.Sort();
    lList.WaitFilled();
    const QStringList lBefore = lList.List.Paths();
    QSignalSpy lRemoved(&lList.List, &TQivCustomFileList::ItemRemoved);
    QSignalSpy lSorted(lList.List.Model(), &TQivBaseShellListModel::Sort);
    const QByteArray lGone = EncodeFileName(lDir.filePath(u"a.txt"_s));
    ASSERT_TRUE(lList.List.WaitUntilWatching(std::chrono::milliseconds(cFileListGuardMs)));
    InAnotherProcess([&] { return ::unlink(lGone.constData()); });
    ASSERT_TRUE(lRemoved.wait(cListGuardMs));
    QStringList lExpected = lBefore;
    lExpected.removeOne(lDir.filePath(u"a.txt"_s));
    EXPECT_EQ(lList.List.Paths(), lExpected) << "the others keep their order";
    QList<TSortStage> lStages;
    for (const QList<QVariant>& lSignal : lSorted)
      lStages.append(lSignal.at(0).value<TSortStage>());
    EXPECT_EQ(lStages, lCase.SortsAgain ? QList<TSortStage>({ssBeforeSort, ssAfterSort}) : QList<TSortStage>());
    lList.WaitFilled();
  }
}

TEST(FileList, ThumbnailsReplaceTheIconsOfPictures)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  QImage lPicture(200, 100, QImage::Format_RGB32);
  lPicture.fill(QColor(200, 20, 30));
  ASSERT_TRUE(lPicture.save(lDir.filePath(u"red.png"_s)));
  TShownList lList;
  lList.List.SetThumbnails(true);
  const int lRow = lList.List.Add(lDir.filePath(u"red.png"_s));
  ASSERT_GE(lRow, 0);
  QSignalSpy lChanged(lList.List.Model(), &QAbstractItemModel::dataChanged);
  while (lList.List.Model()->Item(lRow).Thumbnail.isNull())
    ASSERT_TRUE(lChanged.wait(cFileListGuardMs));
  // The picture itself, at most the thumbnail's size with its proportions kept.
  const QImage lShown = lList.List.Model()->Item(lRow).Thumbnail.pixmap(96, 96).toImage();
  EXPECT_LE(lShown.width(), 96);
  EXPECT_EQ(QColor(lShown.pixel(lShown.width() / 2, lShown.height() / 2)), QColor(200, 20, 30));
  lList.List.SetThumbnails(false);
  EXPECT_TRUE(lList.List.Model()->Item(lRow).Thumbnail.isNull());
}

namespace {

// A model of the descendant's own: it answers a role the base model does not have.
class TOwnRowsModel : public TQivBaseShellListModel
{
public:
  static constexpr int cOwnRole = Qt::UserRole + 100;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override
  {
    if (pRole == cOwnRole && checkIndex(pIndex, CheckIndexOption::IndexIsValid))
      return Item(pIndex.row()).Path();
    return TQivBaseShellListModel::data(pIndex, pRole);
  }
};

// A file list on that model whose rows below OwnFolder it reads itself.
class TOwnRowsList : public TQivCustomFileList
{
public:
  TOwnRowsList()
      : TQivCustomFileList(std::make_unique<TOwnRowsModel>(), nullptr)
  {
  }
  QString OwnFolder;
  // Cells of rows whose path ends so are painted magenta by the list; the others get a
  // cyan mark in their top left corner.
  QString PaintedSuffix;
  mutable QStringList PaintedTexts;

protected:
  bool FillsOnPool(const TQivShellListItem& pItem) const override
  {
    return OwnFolder.isEmpty() || !pItem.Path().startsWith(OwnFolder);
  }
  bool PaintCell(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    if (PaintedSuffix.isEmpty() || !Model()->Item(pIndex.row()).Path().endsWith(PaintedSuffix))
      return false;
    PaintedTexts.push_back(CellStyleOption(pOption, pIndex).text);
    pPainter->fillRect(pOption.rect, Qt::magenta);
    return true;
  }
  void PaintCellOver(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex&) const override
  {
    if (!PaintedSuffix.isEmpty())
      pPainter->fillRect(QRect(pOption.rect.topLeft(), QSize(4, 4)), Qt::cyan);
  }
};

} // namespace

TEST(FileList, ADescendantSuppliesItsModelAndKeepsItsRowsOffThePool)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  ASSERT_TRUE(QDir(lDir.path()).mkdir(u"own"_s));
  MakeFile(lDir.filePath(u"pooled"_s));
  MakeFile(lDir.filePath(u"own/kept"_s));
  TOwnRowsList lList;
  lList.OwnFolder = lDir.filePath(u"own/"_s);
  QAbstractItemModelTester lTester(lList.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lList.resize(500, 300);
  lList.show();
  // The view shows the descendant's model, and the base's rows go into it.
  ASSERT_NE(dynamic_cast<TOwnRowsModel*>(lList.Model()), nullptr);
  EXPECT_EQ(lList.model(), lList.Model());
  EXPECT_EQ(lList.Model()->QObject::parent(), &lList);

  QStringList lChecked;
  lList.OnListItemAction = [&](TQivBaseShellListView* Sender, int pRow, TQivListItemAction pAction) {
    if (pAction == shiPathCheckSucceeded || pAction == shiPathCheckFailed)
      lChecked.push_back(QFileInfo(Sender->Model()->Item(pRow).Path()).fileName());
  };
  QSignalSpy lFilled(&lList, &TQivCustomFileList::ItemsFilled);
  lList.AddStrings({lDir.filePath(u"pooled"_s), lDir.filePath(u"own/kept"_s)}, false);
  ASSERT_EQ(lList.Model()->Count(), 2);
  while (lList.IsFilling())
    ASSERT_TRUE(lFilled.wait(cFileListGuardMs));

  const int lPooled = lList.ReturnItemInList(lDir.filePath(u"pooled"_s));
  const int lKept = lList.ReturnItemInList(lDir.filePath(u"own/kept"_s));
  ASSERT_GE(lPooled, 0);
  ASSERT_GE(lKept, 0);
  EXPECT_TRUE(lList.Model()->Item(lPooled).Initialized);
  EXPECT_EQ(lList.Model()->Item(lPooled).StatSize, 1);
  // The row kept off the pool was never read there: no lstat, no existence check.
  EXPECT_FALSE(lList.Model()->Item(lKept).Initialized);
  EXPECT_EQ(lList.Model()->Item(lKept).StatSize, -1);
  EXPECT_EQ(lChecked, QStringList({u"pooled"_s}));
  EXPECT_EQ(lList.Model()->data(lList.Model()->index(lKept, 0), TOwnRowsModel::cOwnRole).toString(),
            lDir.filePath(u"own/kept"_s));
}

TEST(FileList, ADescendantPaintsCellsItselfOrOverTheDelegate)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  MakeFile(lDir.filePath(u"plain"_s));
  MakeFile(lDir.filePath(u"painted"_s));
  TOwnRowsList lList;
  lList.PaintedSuffix = u"/painted"_s;
  lList.resize(500, 300);
  lList.show();
  QSignalSpy lFilled(&lList, &TQivCustomFileList::ItemsFilled);
  lList.AddStrings({lDir.filePath(u"plain"_s), lDir.filePath(u"painted"_s)}, false);
  while (lList.IsFilling())
    ASSERT_TRUE(lFilled.wait(cFileListGuardMs));
  const int lPlain = lList.ReturnItemInList(lDir.filePath(u"plain"_s));
  const int lPainted = lList.ReturnItemInList(lDir.filePath(u"painted"_s));
  ASSERT_GE(lPlain, 0);
  ASSERT_GE(lPainted, 0);

  const QImage lShot = lList.viewport()->grab().toImage();
  const qreal lRatio = lShot.devicePixelRatio();
  const auto lPixel = [&](const QPoint& pAt) {
    return QColor(lShot.pixel(int(pAt.x() * lRatio), int(pAt.y() * lRatio)));
  };
  const QRect lPaintedCell = lList.visualRect(lList.Model()->index(lPainted, 0));
  const QRect lPlainCell = lList.visualRect(lList.Model()->index(lPlain, 0));
  // The descendant's cell alone: no mark over it, no text of the delegate's.
  EXPECT_EQ(lPixel(lPaintedCell.center()), QColor(Qt::magenta));
  EXPECT_EQ(lPixel(lPaintedCell.topLeft() + QPoint(1, 1)), QColor(Qt::magenta));
  // The delegate's cell with the descendant's mark over it.
  // (the view may tint the row's cells a little afterwards: the mark, not its exact colour)
  const auto lNear = [](const QColor& pColor, const QColor& pWanted) {
    return std::abs(pColor.red() - pWanted.red()) < 24 && std::abs(pColor.green() - pWanted.green()) < 24 &&
           std::abs(pColor.blue() - pWanted.blue()) < 24;
  };
  EXPECT_TRUE(lNear(lPixel(lPlainCell.topLeft() + QPoint(2, 2)), Qt::cyan));
  EXPECT_FALSE(lNear(lPixel(lPlainCell.topLeft() + QPoint(8, 2)), Qt::cyan));
  EXPECT_NE(lPixel(lPlainCell.center()), QColor(Qt::magenta));
  // The cell's option as the delegate makes it: the row's caption.
  ASSERT_FALSE(lList.PaintedTexts.isEmpty());
  EXPECT_EQ(lList.PaintedTexts.last(), lList.ItemCaption(lPainted));
}
