// The details pane offscreen: the caption/value rows of a file and a folder made in the
// test's folder (read on a worker), of a tree node's values, of a volume's root; the pane
// following the file chosen in linked views (only the newest choice shows); a file that went
// before its values were read; the snippet box; names for assistive technology.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "gui/shell/QivControls.ThumbnailImage.h"
#include "gui/shell/preview/Qiv.Shell.DetailsPane.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileTypes.h"
#include "shellitems/QivItemIdList.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/shell/ShellTreeTestSupport.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// Drives a details pane over real files in a temporary folder and checks its table as
// "caption=value" lines, mostly against text that the same item's formatter gives. The fixture
// builds and shows the pane with a drive source that lists no volume; tests that need a volume,
// its space or other captions set these before they set the object. Values arrive after the call
// that sets the object, so a test waits for DetailsShown before it reads new rows, while emptying
// the table is checked straight after the call. The guard time here is only an upper bound: a wait
// ends as soon as the signal comes.
constexpr int cPaneGuardMs = 30000;

QString S(const char* pText)
{
  return QString::fromUtf8(pText);
}

// The rows as "caption=value" lines.
QStringList RowLines(const TDetailsPane& pPane)
{
  QStringList lLines;
  for (const TDetailsPaneRow& lRow : pPane.Rows())
    lLines.append(lRow.Caption + QLatin1Char('=') + lRow.Value);
  return lLines;
}

// The display text of a column of the item at pPath, as the shell item formats it.
QString ItemText(const QString& pPath, const TShellColumnId& pColumn)
{
  return Make<TQivItemIdList>(pPath)->GetFormattedString(pColumn);
}

// A tree node's values, from memory.
class TSampleNode : public TInterfacedObject, public virtual IMetaDataFormatter
{
public:
  explicit TSampleNode(QHash<TShellColumnId, QString> pTexts)
      : fTexts(std::move(pTexts))
  {
  }
  // A column missing from the hash gives an empty string, so the node needs entries only for the
  // columns a test cares about.
  QString GetFormattedString(const TShellColumnId& pViewType) override { return fTexts.value(pViewType); }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }

private:
  QHash<TShellColumnId, QString> fTexts;
};

// GoogleTest makes a new fixture for each test, so a changed column list, drive source or space
// reader never reaches the next one.
class DetailsPaneTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A fatal failure in SetUp skips the test body, so the tests can rely on the folder without
    // checking it again.
    ASSERT_TRUE(fTemp.isValid());
    fFolder = fTemp.path();
    fFile = fFolder + S("/notes.txt");
    Write(fFile, 1000);
    fSub = fFolder + S("/photos");
    ASSERT_TRUE(QDir().mkpath(fSub));
    fPane = std::make_unique<TDetailsPane>(
        [](const QString& pPath) -> Ref<IItemIdList> { return TQivItemIdList::Parse(pPath); });
    // No volume is the test folder's unless a test says so.
    fPane->SetDriveSource([] { return QList<TMountEntry>(); });
    fPane->resize(300, 600);
    // Qt reports a child as visible only while its window is shown too; without this the checks on
    // the preview and the snippet box could not succeed.
    fPane->show();
  }

  static void Write(const QString& pPath, int pSize)
  {
    QFile lFile(pPath);
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only Write: the
    // test is marked failed, but the caller runs on.
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    // The file is flushed and closed when lFile goes out of scope, so the full size is on disk
    // once Write returns.
    lFile.write(QByteArray(pSize, 'n'));
  }

  // Shows pObject and waits for its table.
  void ShowAndWait(const Ref<IInterface>& pObject)
  {
    // The spy must exist before the object is set, or a signal sent during that call would be
    // missed.
    QSignalSpy lShown(fPane.get(), &TDetailsPane::DetailsShown);
    fPane->SetCurrentObject(pObject);
    // The count is looked at first because wait() takes notice only of a new signal; after one
    // that had already come it would run until the guard time.
    ASSERT_TRUE(lShown.count() > 0 || lShown.wait(cPaneGuardMs));
  }

  QTemporaryDir fTemp;
  QString fFolder;
  QString fFile;
  QString fSub;
  // Declared last and so destroyed first: the pane is gone before fTemp removes the folder it
  // shows.
  std::unique_ptr<TDetailsPane> fPane;
};

TEST_F(DetailsPaneTest, AFileShowsItsPathAsHeaderAndOneRowPerDefaultColumnThatHasText)
{
  ShowAndWait(TQivItemIdList::Parse(fFile));
  EXPECT_EQ(fPane->HeaderText(), fFile);
  EXPECT_EQ(fPane->Path(), fFile);
  EXPECT_TRUE(fPane->DetailsVisible());
  QStringList lExpected{S("Folder path=") + fFolder + S("/"), S("Size=") + ItemText(fFile, TShellColumns::Size()),
                        S("Item type=") + FileTypeOfExtension(S("txt")),
                        S("Date modified=") + ItemText(fFile, TShellColumns::WriteTime())};
  // A file system without birth times has no creation date: no row.
  if (const QString lCreated = ItemText(fFile, TShellColumns::CreateTime()); !lCreated.isEmpty())
    lExpected.append(S("Date created=") + lCreated);
  // The whole list is compared, so a row too many, a missing row or another order fails as well.
  EXPECT_EQ(RowLines(*fPane), lExpected);
  // The folder is a path: shown as a path label that opens it.
  ASSERT_FALSE(fPane->Rows().isEmpty());
  EXPECT_TRUE(fPane->Rows().first().IsPath);
  EXPECT_FALSE(fPane->Rows().at(1).IsPath);
}

TEST_F(DetailsPaneTest, AFolderShowsNoSizeAndTheFolderType)
{
  ShowAndWait(TQivItemIdList::Parse(fSub));
  EXPECT_EQ(fPane->HeaderText(), fSub);
  QStringList lCaptions;
  for (const TDetailsPaneRow& lRow : fPane->Rows())
    lCaptions.append(lRow.Caption);
  EXPECT_FALSE(lCaptions.contains(S("Size")));
  EXPECT_TRUE(RowLines(*fPane).contains(S("Item type=") + ItemText(fSub, TShellColumns::ElementType())));
  EXPECT_EQ(lCaptions.first(), S("Folder path"));
}

TEST_F(DetailsPaneTest, FollowsTheFileChosenInTheLinkedViewsAndShowsOnlyTheNewestChoice)
{
  const QString lOther = fFolder + S("/big.bin");
  Write(lOther, 4096);
  TQivShellLink lLink(Make<TFlatHistory>());
  fPane->SetShellLink(&lLink);
  const Ref<IItemIdList> lFolder = TQivItemIdList::Parse(fFolder);
  // Created after the link is set, so it counts only what the two choices below cause.
  QSignalSpy lShown(fPane.get(), &TDetailsPane::DetailsShown);
  // Two choices in a row: the first one's values, read meanwhile, never show.
  lLink.FileChanged(nullptr, lFolder, Make<TQivItemIdList>(S("notes.txt")));
  lLink.FileChanged(nullptr, lFolder, Make<TQivItemIdList>(S("big.bin")));
  // The event loop first runs here, after both choices have been made.
  ASSERT_TRUE(lShown.wait(cPaneGuardMs));
  EXPECT_EQ(lShown.count(), 1);
  // The link was given the folder and a bare file name; the header shows the two joined to a full
  // path.
  EXPECT_EQ(fPane->HeaderText(), lOther);
  // The files hold 1000 and 4096 bytes, so the size row also tells which of them was read.
  EXPECT_TRUE(RowLines(*fPane).contains(S("Size=") + ItemText(lOther, TShellColumns::Size())));
  // Another folder: nothing shown.
  lLink.PathChanged(nullptr, TQivItemIdList::Parse(fSub));
  EXPECT_FALSE(fPane->DetailsVisible());
  EXPECT_TRUE(fPane->Rows().isEmpty());
  // The pane was given the address of lLink, a local that is destroyed before the fixture's pane,
  // so it must be detached before the body ends.
  fPane->SetShellLink(nullptr);
  EXPECT_FALSE(lLink.IsRegistered(fPane.get()));
}

TEST_F(DetailsPaneTest, TheSameObjectAgainDoesNotReload)
{
  const Ref<IItemIdList> lItem = TQivItemIdList::Parse(fFile);
  ShowAndWait(lItem);
  const QStringList lRows = RowLines(*fPane);
  ASSERT_FALSE(lRows.isEmpty());
  // A reload empties the table until the values arrive; the same object keeps it.
  fPane->SetCurrentObject(lItem);
  // Read without waiting: had a reload begun, the table would be empty at this point.
  EXPECT_EQ(RowLines(*fPane), lRows);
  fPane->SetPath(fFile + S("/"));
  // Comparing pointers shows that the trailing slash still meant the same path and that the pane
  // kept its object instead of taking a newly parsed one.
  EXPECT_EQ(fPane->CurrentObject().get(), static_cast<IInterface*>(lItem.get()));
  // Another path is another object.
  fPane->SetCurrentObject(nullptr);
  fPane->SetPath(fSub);
  EXPECT_EQ(fPane->Path(), fSub);
}

TEST_F(DetailsPaneTest, AFileThatWentShowsItsNameAndFolderWithoutPicture)
{
  const QString lGone = fFolder + S("/gone.png");
  Write(lGone, 10);
  const Ref<IItemIdList> lItem = TQivItemIdList::Parse(lGone);
  // The item is made while the file exists and the file is removed before the pane gets the item,
  // so the reading finds nothing.
  ASSERT_TRUE(QFile::remove(lGone));
  ShowAndWait(lItem);
  EXPECT_EQ(fPane->HeaderText(), lGone);
  // The folder follows from the path alone; size, type and dates have no text for a missing file
  // and so get no row.
  EXPECT_EQ(RowLines(*fPane), QStringList{S("Folder path=") + fFolder + S("/")});
  EXPECT_TRUE(fPane->Preview()->IsEmpty());
}

TEST_F(DetailsPaneTest, NoObjectHidesTheDetails)
{
  ShowAndWait(TQivItemIdList::Parse(fFile));
  fPane->SetCurrentObject(nullptr);
  EXPECT_FALSE(fPane->DetailsVisible());
  EXPECT_TRUE(fPane->Rows().isEmpty());
  EXPECT_TRUE(fPane->Preview()->IsEmpty());
  EXPECT_EQ(fPane->Path(), QString());
}

TEST_F(DetailsPaneTest, ATreeNodeShowsItsValuesWithRenamedCaptionsAndSkipsBlankOnes)
{
  const Ref<IMetaDataFormatter> lNode =
      Make<TSampleNode>(QHash<TShellColumnId, QString>{{TShellColumns::Path(), S("/data/projects")},
                                                       {TShellColumns::Size(), S("12.5 MB")},
                                                       {TShellColumns::Owner(), S("  ")},
                                                       {TShellColumns::WriteTime(), S("2026-01-02 10:00")}});
  // Path is not among these columns: it supplies the header but no row. Owner is listed, but its
  // text is only blanks, so its row is left out.
  fPane->SetMetaData({TShellColumns::Size(), TShellColumns::Owner(), TShellColumns::WriteTime()});
  // The caption comes in by reference and is changed for one column only; the date column keeps
  // its usual "Date modified".
  fPane->SetOnMetaDataDisplayName([](const TShellColumnId& pColumn, QString& pCaption) {
    if (pColumn == TShellColumns::Size())
      pCaption = S("Size on disk");
  });
  ShowAndWait(lNode);
  EXPECT_EQ(fPane->HeaderText(), S("/data/projects"));
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(RowLines(*fPane), (QStringList{S("Size on disk=12.5 MB"), S("Date modified=2026-01-02 10:00")}));
  // The empty list gives the default columns back.
  fPane->SetMetaData({});
  EXPECT_EQ(fPane->MetaData(), TDetailsPane::DefaultMetaData());
}

TEST_F(DetailsPaneTest, AVolumesRootShowsItsSpaceAndFileSystemWhateverTheColumns)
{
  TMountEntry lDrive;
  // Naming the test folder as a mount point makes the pane treat it as a volume's root. The object
  // below is parsed with a trailing slash and still matches.
  lDrive.MountPoint = fFolder;
  lDrive.FileSystemType = S("ext4");
  fPane->SetDriveSource([lDrive] { return QList<TMountEntry>{lDrive}; });
  fPane->SetSpaceReader([](const QString&, TVolumeSpace& pSpace) {
    pSpace.TotalBytes = 8000000000;
    pSpace.FreeBytes = 3000000000;
    return 0;
  });
  fPane->SetMetaData({TShellColumns::Owner()});
  ShowAndWait(TQivItemIdList::Parse(fFolder + S("/")));
  EXPECT_EQ(RowLines(*fPane),
            (QStringList{S("Name=") + ItemText(fFolder, TShellColumns::Name()),
                         S("Total size=") + TSizeFormat::Default().Format(8000000000),
                         S("Free space=") + TSizeFormat::Default().Format(3000000000), S("File system=ext4")}));
}

TEST_F(DetailsPaneTest, AVolumeThatDoesNotAnswerShowsWhatTheMountTableTellsAndItsSpaceLater)
{
  TMountEntry lDrive;
  lDrive.MountPoint = fFolder;
  lDrive.FileSystemType = S("nfs4");
  fPane->SetDriveSource([lDrive] { return QList<TMountEntry>{lDrive}; });
  // The reading hangs until the test lets it go.
  struct TGate
  {
    std::mutex Lock;
    std::condition_variable Opened;
    bool Open = false;
  };
  // Shared with the reader, so the gate outlives the test body if a reading is still using it
  // then.
  const auto lGate = std::make_shared<TGate>();
  fPane->SetSpaceReader([lGate](const QString&, TVolumeSpace& pSpace) {
    std::unique_lock lLock(lGate->Lock);
    // The wait gives up the lock, so the test can open the gate meanwhile; the condition covers a
    // gate opened earlier and a wake-up without cause.
    lGate->Opened.wait(lLock, [&] { return lGate->Open; });
    pSpace.TotalBytes = 4000000000;
    pSpace.FreeBytes = 1000000000;
    return 0;
  });
  const auto lOpenGate = [lGate] {
    {
      std::lock_guard lLock(lGate->Lock);
      lGate->Open = true;
    }
    lGate->Opened.notify_all();
  };
  // Lets the reader go even when an ASSERT leaves the body early; otherwise it would hang for
  // good. Opening the gate a second time changes nothing.
  const auto lRelease = qScopeGuard(lOpenGate);
  fPane->SpaceTimeLimit = 10;
  QSignalSpy lShown(fPane.get(), &TDetailsPane::DetailsShown);
  fPane->SetCurrentObject(TQivItemIdList::Parse(fFolder));
  ASSERT_TRUE(lShown.wait(cPaneGuardMs));
  // No size rows yet: name and file system are known without the reading that hangs.
  EXPECT_EQ(RowLines(*fPane),
            (QStringList{S("Name=") + ItemText(fFolder, TShellColumns::Name()), S("File system=nfs4")}));
  // Its answer still comes to the pane.
  lOpenGate();
  // The same spy waits for a second DetailsShown, which brings the table with the space filled in.
  ASSERT_TRUE(lShown.wait(cPaneGuardMs));
  EXPECT_TRUE(RowLines(*fPane).contains(S("Free space=") + TSizeFormat::Default().Format(1000000000)));
}

TEST_F(DetailsPaneTest, ASnippetIsShownWithItsHitsMarkedAndAnEmptyOneHidesTheBox)
{
  QTextEdit* const lBox = fPane->Snippet();
  EXPECT_FALSE(lBox->isVisible());
  fPane->AddSnippet(S("The budget for 2026: budget lines and BUDGET totals."), S("budget"));
  EXPECT_TRUE(lBox->isVisible());
  // Matching ignores case by default: "budget" twice and "BUDGET" once make three marks.
  EXPECT_EQ(lBox->extraSelections().size(), 3);
  EXPECT_GE(lBox->height(), 40);
  // With true as the last argument case counts, so "BUDGET" is not found in "budget" and the
  // earlier marks are gone too.
  fPane->AddSnippet(S("budget"), S("BUDGET"), true);
  EXPECT_EQ(lBox->extraSelections().size(), 0);
  // Ten lines: eleven lines of the pane's font tall.
  fPane->AddSnippet(QStringList(10, S("line")).join(QLatin1Char('\n')), QString());
  // With a font height of 16, for example, 11 * 16 = 176 is used; a height of 3 would give 33 and
  // the minimum of 40 would apply.
  EXPECT_EQ(lBox->height(), std::max(11 * fPane->fontMetrics().height(), 40));
  fPane->AddSnippet(QString(), QString());
  EXPECT_FALSE(lBox->isVisible());
  // A full reload hides it too.
  fPane->AddSnippet(S("text"), QString());
  ShowAndWait(TQivItemIdList::Parse(fFile));
  EXPECT_FALSE(lBox->isVisible());
}

TEST_F(DetailsPaneTest, ThePreviewCanBeSwitchedOffAndEveryPartIsNamed)
{
  ShowAndWait(TQivItemIdList::Parse(fFile));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fPane.get()));
  const TAccessibleWalk lWalk = WalkAccessibleWindow(fPane.get());
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
  EXPECT_FALSE(fPane->accessibleName().isEmpty());
  // Each value is named after its caption.
  QStringList lNames;
  for (QWidget* lChild : fPane->findChildren<QWidget*>())
    if (lChild->accessibleDescription() == ItemText(fFile, TShellColumns::Size()))
      lNames.append(lChild->accessibleName());
  // The value's widget is found by its description, the size text; exactly one may match, and its
  // name must be the row's caption.
  EXPECT_EQ(lNames, QStringList{S("Size")});
  fPane->SetShowPreview(TShowPreview::None);
  EXPECT_FALSE(fPane->Preview()->isVisible());
  fPane->SetShowPreview(TShowPreview::Thumbnail);
  EXPECT_TRUE(fPane->Preview()->isVisible());
}

} // namespace
