// Folders named on the clipboard added to a drive list: text lines and tab-separated fields,
// duplicates, excluded paths, files, an empty clipboard and one the bounded reader refuses.
#include "core/logging/Qiv.Dialogs.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/shell/Qiv.UI.Shell.h"
#include "tests/gui/shell/DriveListTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace DriveListTest;

namespace {

// Records what the dialogs would have said.
class TRecordingDialogs : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivTaskDialogHost
{
public:
  // Keeps the message and drops the title. It goes into the same list as the task dialogs' texts,
  // so a test can check what was said and in which order.
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    (void)pTitle;
    Messages.append(pMessage);
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    // Each dialog leaves one entry: its text, or its title where the text is empty.
    Messages.append(pProperties.Text.isEmpty() ? pProperties.Title : pProperties.Text);
    // Answers at once with the default button, so no test waits for a user.
    return pProperties.DefaultButton;
  }
  QStringList Messages;
};

class ImportPathsFromClipboardTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    for (const char* lName : {"a", "b", "c", "d", "gone"})
      ASSERT_TRUE(QDir(fFolder.path()).mkdir(QString::fromLatin1(lName)));
    QFile lFile(Path("file.txt"));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    fTester = Attach(fList, fFake, {});
    TDialog::SetHost(fDialogs);
  }
  void TearDown() override
  {
    // The host and the clipboard source are set outside the fixture and would outlast it, so both
    // are taken back before the next test.
    TDialog::SetHost(nullptr);
    SetRemoteClipboardSource(nullptr);
    fFake->Release();
  }
  QString Path(const char* pName) const { return fFolder.path() + QLatin1Char('/') + QString::fromLatin1(pName); }
  void SetClipboard(const QStringList& pUris, const QString& pText)
  {
    // The lambda holds its own copies, so callers may pass temporaries and each read gives the
    // same content.
    SetRemoteClipboardSource([pUris, pText] { return TRemoteClipboardContent{pUris, pText}; });
  }
  static QString Imported(int pCount)
  {
    return QStringLiteral("A total number of %1 path(s) has been imported from clipboard.").arg(pCount);
  }

  QTemporaryDir fFolder;
  std::shared_ptr<TFakeDrives> fFake = std::make_shared<TFakeDrives>();
  TQivDriveList fList;
  // Declared after fList and so destroyed before it: the tester goes while the list still exists.
  std::unique_ptr<QAbstractItemModelTester> fTester;
  Ref<TRecordingDialogs> fDialogs = Make<TRecordingDialogs>();
};

TEST_F(ImportPathsFromClipboardTest, TakesEveryLineAndEveryTabSeparatedField)
{
  // The pieces are a, b, c, d and an empty one after the last line break. The count of 4 shows
  // that the empty piece is not counted, and c matches only without its carriage return.
  SetClipboard({}, Path("a") + QStringLiteral("\n") + Path("b") + QStringLiteral("\t") + Path("c") +
                       QStringLiteral("\r\n") + Path("d") + QStringLiteral("\n"));
  QStringList lAdded;
  ImportPathsFromClipboard(&fList, true, [&lAdded](const QString& pPath) { lAdded.append(pPath); });
  EXPECT_EQ(lAdded, (QStringList{Path("a"), Path("b"), Path("c"), Path("d")}));
  EXPECT_EQ(fList.CheckedDrives(), (QStringList{Path("a"), Path("b"), Path("c"), Path("d")}));
  EXPECT_EQ(fDialogs->Messages, QStringList{Imported(4)});
}

TEST_F(ImportPathsFromClipboardTest, SkipsListedFilesAndMissingFoldersAndBringsExcludedOnesBack)
{
  fList.Add(Path("a"), false);
  fList.SetExcludeList({Path("b")});
  // Of five lines one counts: a is already listed, file.txt is a file, missing does not exist, and
  // the second b repeats the first, which was added and left the exclude list.
  SetClipboard({}, QStringList{Path("a"), Path("b"), Path("file.txt"), Path("missing"), Path("b")}.join(u'\n'));
  ImportPathsFromClipboard(&fList, false);
  EXPECT_EQ(Paths(fList), (QStringList{Path("a"), Path("b")}));
  EXPECT_TRUE(fList.ExcludeList().isEmpty());
  EXPECT_EQ(fDialogs->Messages, QStringList{Imported(1)});
}

TEST_F(ImportPathsFromClipboardTest, ARelativeTextIsNoPathEvenWhereItNamesAFolderOfTheWorkingFolder)
{
  // The working folder belongs to the whole process. It is put back before the expectations, with
  // no ASSERT in between that could leave the test early.
  const QString lWorking = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(fFolder.path()));
  // Both a and ./c exist below the working folder, so they stay out for being relative and not for
  // being missing.
  SetClipboard({}, QStringLiteral("a\n./c\n") + Path("b"));
  ImportPathsFromClipboard(&fList, false);
  QDir::setCurrent(lWorking);
  EXPECT_EQ(Paths(fList), QStringList{Path("b")});
  EXPECT_EQ(fDialogs->Messages, QStringList{Imported(1)});
}

TEST_F(ImportPathsFromClipboardTest, ACopiedFileListIsTakenAndFilesOnlyImportNothing)
{
  // The file list wins over the text. An empty host and localhost both pass as this computer;
  // file.txt drops out because it is a file, which leaves a count of 1.
  SetClipboard({QStringLiteral("file://") + Path("c"), QStringLiteral("file://localhost") + Path("file.txt")},
               QStringLiteral("ignored when there is a file list"));
  ImportPathsFromClipboard(&fList, false);
  EXPECT_EQ(Paths(fList), QStringList{Path("c")});
  SetClipboard({}, Path("file.txt"));
  ImportPathsFromClipboard(&fList, false);
  // A path that exists but is no folder still ends in the total, with 0, and not in the message
  // for a clipboard without paths.
  EXPECT_EQ(fDialogs->Messages, (QStringList{Imported(1), Imported(0)}));
}

TEST_F(ImportPathsFromClipboardTest, AnEmptyClipboardAndARefusedOneAddNothing)
{
  // Blanks, tabs and line breaks alone leave no path at all, which gives a message of its own
  // instead of a total of 0.
  SetClipboard({}, QStringLiteral(" \n\t\n"));
  ImportPathsFromClipboard(&fList, false);
  ASSERT_EQ(fDialogs->Messages, QStringList{QStringLiteral("Clipboard does not contain any valid paths.")});
  // a file of another computer refuses the whole content
  SetClipboard({QStringLiteral("file://") + Path("a"), QStringLiteral("file://elsewhere") + Path("b")}, QString());
  ImportPathsFromClipboard(&fList, false);
  // Folder a would be valid by itself; the count of 0 shows that nothing is taken from a refused
  // list.
  EXPECT_EQ(fList.Model()->Count(), 0);
  // Must hold before at(1) is read below, hence ASSERT and not EXPECT.
  ASSERT_EQ(fDialogs->Messages.size(), 2);
  EXPECT_TRUE(fDialogs->Messages.at(1).contains(QStringLiteral("is no file of this computer")))
      << fDialogs->Messages.at(1).toStdString();
}

} // namespace
