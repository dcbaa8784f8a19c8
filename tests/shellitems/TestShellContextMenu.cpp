// The menu of shell objects on real files: Open With finds the application of a fixture
// desktop (XDG_DATA_HOME, XDG_CONFIG_HOME of the test) and starts it with the argument
// list its Exec line asks for, names that a shell would split or run passed as they are;
// Copy then Paste through the clipboard copies through the file-operation engine, Cut then
// Paste moves; a file list of another host or beyond the size limit is refused; the hooks
// and the read-only browser stop commands; the New menu makes folders and files from templates
// under free names; the bookmark entries offered as the view asks and left to it.
#include "core/base/Qiv.Exceptions.h"
#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/Qiv.Shell.Clipboard.h"
#include "shellitems/Qiv.Shell.ContextMenu.h"
#include "shellitems/Qiv.Shell.DesktopApplications.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"
#include "shellitems/Qiv.Shell.Navlora.h"
#include "shellitems/Qiv.Shell.NewMenu.h"
#include "shellitems/QivItemIdList.h"
#include "tests/fileops/RootOperationsTestSupport.h"
#include "tests/shellitems/FixtureDesktop.h"
#include "tests/support/TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The end of one file operation, as the engine reports it.
struct TFinished
{
  // Guards Done and Failed, which the engine's handler writes while the test waits for them,
  // possibly on different threads.
  std::mutex Lock;
  std::condition_variable Changed;
  bool Done = false;
  int Failed = 0;

  TOnOperationFinishedEvent Event()
  {
    // The handler captures this object's address, so the object must stay alive until the
    // operation has ended; the test calls Wait before leaving the scope. Both fields are set under
    // the lock before the notification, so a woken waiter sees the final count of failed objects.
    return
        [this](const TFileOperationOptions&, const THierarchicalObjects&, const THierarchicalObjects& pFailed, bool) {
          std::lock_guard lGuard(Lock);
          Done = true;
          Failed = int(pFailed.size());
          Changed.notify_all();
        };
  }
  bool Wait()
  {
    std::unique_lock lLock(Lock);
    // The predicate is checked before sleeping, so an operation that ended before Wait was called
    // is not missed, and a spurious wake-up does not count as the end. After 60 seconds the result
    // is false, so a stuck operation fails the test and does not hang it.
    return Changed.wait_for(lLock, std::chrono::seconds(60), [this] { return Done; });
  }
};

// Sets the process-wide source that ReadRemoteClipboard reads from for as long as the object
// lives, and takes it away again in the destructor so that no later test depends on it.
class TWindowClipboardSource
{
public:
  TWindowClipboardSource() { SetRemoteClipboardSource(&TQivShellClipboard::ReadWindowClipboard); }
  ~TWindowClipboardSource() { SetRemoteClipboardSource(nullptr); }
};

// Adds nothing to the fixture desktop; it only gives these tests a suite name of their own.
class OpenWith : public FixtureDesktopTest
{
};

} // namespace

TEST_F(OpenWith, ExecFieldCodesBecomeArgumentLists)
{
  // Name, Icon and FileName are filled because the codes %c, %i and %k are replaced by them.
  TDesktopEntry lEntry;
  lEntry.Id = S("x.desktop");
  lEntry.Name = S("Viewer");
  lEntry.Icon = S("viewer");
  lEntry.FileName = S("/apps/x.desktop");
  // A shell would end the quote, split at the spaces and the semicolon and run the touch command
  // in this name. In an argument list it has to stay one unchanged element.
  const QString lOdd = S("/d/it's a \"file\"; $(touch x).txt");
  const QStringList lFiles{S("/d/a b.txt"), lOdd};
  const QString lOddUri = S("file:///d/it%27s%20a%20%22file%22%3B%20%24%28touch%20x%29.txt");
  struct TCase
  {
    const char* Exec;
    QStringList Files;
    // One argument list for each process to start: with two files, %F gives one list holding both,
    // %f gives two lists with one file each.
    QList<QStringList> Expected;
  };
  // Without files a lone %f or %F leaves no argument at all, whereas %d leaves an empty one, which
  // is the last element of the final case. %i turns into two arguments, --icon and the icon's
  // name. A code may also be part of an argument, as in --open=%u, and a quoted argument loses its
  // quotes and backslashes but keeps its spaces.
  const TCase lCases[] = {
      {"prog %F", lFiles, {{S("prog"), S("/d/a b.txt"), lOdd}}},
      {"prog %f", lFiles, {{S("prog"), S("/d/a b.txt")}, {S("prog"), lOdd}}},
      {"prog %U", lFiles, {{S("prog"), S("file:///d/a%20b.txt"), lOddUri}}},
      {"prog --open=%u", {lOdd}, {{S("prog"), S("--open=") + lOddUri}}},
      {"prog %f", {}, {{S("prog")}}},
      {"\"/opt/my prog\" --title \"a \\\"quoted\\\" \\$word\" %F",
       {lOdd},
       {{S("/opt/my prog"), S("--title"), S("a \"quoted\" $word"), lOdd}}},
      {"prog %i %c %k 100%% %d %F",
       {},
       {{S("prog"), S("--icon"), S("viewer"), S("Viewer"), S("/apps/x.desktop"), S("100%"), S("")}}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Exec);
    lEntry.Exec = S(lCase.Exec);
    EXPECT_EQ(TDesktopApplications::ExpandExec(lEntry, lCase.Files), lCase.Expected);
  }
  // An unclosed quote makes the whole line unusable: the result is empty, so nothing would be
  // started, and the reason is given through the optional third parameter.
  lEntry.Exec = S("prog \"unterminated %F");
  QString lError;
  EXPECT_TRUE(TDesktopApplications::ExpandExec(lEntry, lFiles, &lError).isEmpty());
  EXPECT_FALSE(lError.isEmpty());
}

TEST_F(OpenWith, TheMenuListsTheDefaultApplicationAndStartsItWithTheFileAsOneArgument)
{
  // The added --from-menu comes back in the recorded arguments, which shows that the list was
  // built from this Exec line.
  WriteDesktopFile(S("korvalin-recorder.desktop"), S("Recorder"), fScript + S(" --from-menu %f"));
  // If the name ever passed through a shell, the touch command in it would create a file "pwned",
  // which is looked for at the end.
  const QString lFile = fDir.filePath(S("it's a \"note\"; $(touch pwned) `id`.txt"));
  WriteFixtureFile(lFile, "plain text\n");

  TNavlora lBrowser;
  lBrowser.SetObjectName(lFile);
  const Ref<IContextMenu> lMenu = lBrowser.GetUIObject();
  QStringList lApplications;
  QString lVerb;
  // The applications are sub-items of a menu entry, so all submenus are gathered; the verb is
  // picked by its caption, since the verb is what gets run.
  for (const TShellMenuEntry& lEntry : lMenu->QueryContextMenu(true))
    for (const TShellMenuEntry& lSub : lEntry.SubItems) {
      lApplications.append(lSub.Caption);
      if (lSub.Caption == S("Recorder"))
        lVerb = lSub.Verb;
    }
  // The default first, then the others that take the type (the system's own may follow).
  ASSERT_GE(lApplications.size(), 2);
  EXPECT_EQ(lApplications.mid(0, 2), QStringList({S("Recorder"), S("Other")}));
  ASSERT_EQ(lVerb, S("openas:korvalin-recorder.desktop"));

  // RunMenuCommand returns the verb it ran, and an empty string when the command was stopped.
  ASSERT_EQ(lBrowser.RunMenuCommand(lVerb), lVerb);
  // The name is compared as the bytes the file system uses, and as a single element after
  // --from-menu.
  EXPECT_EQ(RecordedArguments(), QList<QByteArray>({"--from-menu", EncodeFileName(lFile)}));
  // A relative touch would write into the working directory of whichever process ran it, so both
  // the fixture's folder and the test's own directory are looked at.
  EXPECT_FALSE(QFile::exists(fDir.filePath(S("pwned"))));
  EXPECT_FALSE(QFile::exists(QDir::current().filePath(S("pwned"))));
}

TEST_F(OpenWith, AnApplicationThatIsNotInstalledIsNotStarted)
{
  TNavlora lBrowser;
  WriteFixtureFile(fDir.filePath(S("a.txt")), "x");
  lBrowser.SetObjectName(fDir.filePath(S("a.txt")));
  const Ref<IContextMenu> lMenu = lBrowser.GetUIObject();
  EXPECT_FALSE(lMenu->InvokeCommand(S("openas:missing.desktop")));
  // An id is looked up among the installed applications; one with path parts must not lead to a
  // desktop file elsewhere.
  EXPECT_FALSE(lMenu->InvokeCommand(S("openas:../../etc/evil.desktop")));
}

TEST_F(OpenWith, OpenInFileExplorerStartsTheFolderApplicationOnceWithTheFolder)
{
  const QString lFolder = fDir.filePath(S("my folder; $(touch pwned)"));
  WriteFixtureFile(lFolder + S("/a.txt"), "x");
  WriteFixtureFile(fDir.filePath(S("data/applications/korvalin-folders.desktop")),
                   "[Desktop Entry]\nType=Application\nName=Folders\nExec=" + fScript.toUtf8() +
                       " --folder %f\nMimeType=inode/directory;\n");
  // Plain text keeps its own default application, so starting that one for a.txt instead of the
  // folder's would show up as --from-menu or another list in the record.
  WriteFixtureFile(fDir.filePath(S("config/mimeapps.list")),
                   "[Default Applications]\ntext/plain=korvalin-recorder.desktop\n"
                   "inode/directory=korvalin-folders.desktop\n");
  // The folder and a file in it: the folder opens once, by itself.
  TNavlora lBrowser;
  lBrowser.SetFolder(fDir.path());
  lBrowser.MultiObjects()->Add(lFolder);
  lBrowser.MultiObjects()->Add(lFolder + S("/a.txt"));
  ASSERT_TRUE(lBrowser.GetUIObject()->InvokeCommand(S("EXPLORE")));
  EXPECT_EQ(RecordedArguments(), QList<QByteArray>({"--folder", EncodeFileName(lFolder)}));
  EXPECT_FALSE(QFile::exists(fDir.filePath(S("pwned"))));

  // Without an application for folders nothing starts.
  WriteFixtureFile(fDir.filePath(S("config/mimeapps.list")), "[Default Applications]\n");
  // Both the default entry and the desktop file have to go, as an installed application that takes
  // folders could still be found without being the default.
  QFile::remove(fDir.filePath(S("data/applications/korvalin-folders.desktop")));
  TNavlora lAlone;
  lAlone.SetObjectName(lFolder + S("/a.txt"));
  const Ref<IContextMenu> lMenu = lAlone.GetUIObject();
  // The machine running the test may have a file manager of its own. This has to be asked before
  // EXPLORE is invoked, or a real window would open; the test is skipped then.
  const QList<TDesktopEntry> lSystem = TDesktopApplications::ApplicationsForFile(lFolder);
  if (!lSystem.isEmpty())
    GTEST_SKIP() << "the system's own folder application " << qPrintable(lSystem.first().Id) << " would start";
  EXPECT_FALSE(lMenu->InvokeCommand(S("EXPLORE")));
}

// ---- Clipboard ---------------------------------------------------------------------------

class ShellClipboard : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    // PASTE hands its work to the file-operation engine, which needs these services registered
    // first.
    RootOperationsTest::RegisterRootOperationsServices();
    WriteFixtureFile(In(S("src/report.txt")), "report");
    WriteFixtureFile(In(S("src/folder/inner.txt")), "inner");
    QDir().mkpath(In(S("dst")));
  }
  // The clipboard belongs to the whole process, so what one test leaves on it would be read by the
  // next.
  void TearDown() override { QGuiApplication::clipboard()->clear(); }

  QString In(const QString& pRelative) const { return fDir.filePath(pRelative); }

  // The menu of the objects at pPaths.
  Ref<IContextMenu> MenuOf(const QStringList& pPaths)
  {
    // The browser is a member so that it outlives this call and a test can still set hooks on it.
    // Each call replaces the previous browser together with its objects.
    fBrowser = std::make_unique<TNavlora>();
    fBrowser->SetFolder(In(S("src")));
    for (const QString& lPath : pPaths)
      fBrowser->MultiObjects()->Add(lPath);
    return fBrowser->GetUIObject();
  }

  QTemporaryDir fDir;
  std::unique_ptr<TNavlora> fBrowser;
  // Lives as long as the fixture, so every clipboard test reads the window's clipboard.
  TWindowClipboardSource fSource;
};

TEST_F(ShellClipboard, CopyThenPasteCopiesAndCutThenPasteMoves)
{
  struct TCase
  {
    const char* Verb;
    bool SourcesRemain;
  };
  // COPY has to come first: CUT moves the sources away, and nothing would be left to copy.
  for (const TCase lCase : {TCase{"COPY", true}, TCase{"CUT", false}}) {
    SCOPED_TRACE(lCase.Verb);
    const QStringList lSources{In(S("src/report.txt")), In(S("src/folder"))};
    ASSERT_TRUE(MenuOf(lSources)->InvokeCommand(S(lCase.Verb)));
    const QMimeData* lData = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(lData, nullptr);
    // The first line of this format tells a copy from a cut; the files follow it.
    EXPECT_TRUE(lData->data(S("x-special/gnome-copied-files")).startsWith(lCase.SourcesRemain ? "copy\n" : "cut\n"));

    // No items are given, only the folder, which makes dst the target of the paste.
    const Ref<TQivShellContextMenu> lPaste =
        Make<TQivShellContextMenu>(Make<TItemIdListCollection>(), TQivItemIdList::Parse(In(S("dst"))));
    // Made anew for each case, because a Done left over from the copy would end the wait for the
    // move at once.
    TFinished lFinished;
    lPaste->OnOperationFinished = lFinished.Event();
    ASSERT_TRUE(lPaste->InvokeCommand(S("PASTE"))) << lPaste->LastError().toStdString();
    // The paste runs on after InvokeCommand has returned, so the files may only be checked once
    // the engine has reported the end.
    ASSERT_TRUE(lFinished.Wait());
    EXPECT_EQ(lFinished.Failed, 0);
    QFile lCopy(In(S("dst/report.txt")));
    ASSERT_TRUE(lCopy.open(QIODevice::ReadOnly));
    EXPECT_EQ(lCopy.readAll(), "report");
    // The folder has to arrive with its content, not just as an empty directory.
    EXPECT_TRUE(QFile::exists(In(S("dst/folder/inner.txt"))));
    EXPECT_EQ(QFile::exists(In(S("src/report.txt"))), lCase.SourcesRemain);
    EXPECT_EQ(QFile::exists(In(S("src/folder/inner.txt"))), lCase.SourcesRemain);
    // Emptied between the cases so that the move does not run into the names the copy left there.
    QDir(In(S("dst"))).removeRecursively();
    QDir().mkpath(In(S("dst")));
  }
}

TEST_F(ShellClipboard, CopyAsPathPutsOneDisplayPathPerLine)
{
  ASSERT_TRUE(MenuOf({In(S("src/report.txt")), In(S("src/folder"))})->InvokeCommand(S("copypath")));
  // The line break stands between the paths only; there is none after the last one.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), In(S("src/report.txt")) + S("\r\n") + In(S("src/folder")));
}

// The addresses of remote items that were cut carry the file list's cut mark, with no file
// after it: a remote target's paste reads them as cut, a local paste finds nothing to do.
TEST_F(ShellClipboard, CutAddressesAreMarkedAsCutAndNameNoLocalFile)
{
  // Two addresses separated by CRLF, the second one a folder with a trailing slash; both have to
  // come back in this order and still percent-encoded.
  const QString lAddresses =
      S("sharepoint:https://host/sites/t/Docs/a%20b.txt\r\nsharepoint:https://host/sites/t/Docs/f/");
  // The uncut round comes second on purpose: writing it must also take away the cut mark the first
  // round left on the clipboard.
  for (const bool lCut : {true, false}) {
    SCOPED_TRACE(lCut);
    TRootOperationsWindowClipboard().SetText(lAddresses, lCut);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lAddresses);
    const TRemoteClipboard lRead = ReadRemoteClipboard(S("sharepoint:"));
    EXPECT_EQ(lRead.Addresses, (QStringList{S("sharepoint:https://host/sites/t/Docs/a%20b.txt"),
                                            S("sharepoint:https://host/sites/t/Docs/f/")}));
    EXPECT_TRUE(lRead.Files.isEmpty());
    EXPECT_EQ(lRead.Cut, lCut);
    // Addresses of another target are not this one's, and nothing of them is cut there.
    EXPECT_FALSE(ReadRemoteClipboard(S("ssh:")).Cut);
    const Ref<TQivShellContextMenu> lPaste =
        Make<TQivShellContextMenu>(Make<TItemIdListCollection>(), TQivItemIdList::Parse(In(S("dst"))));
    // The return value is left open here. What counts is that the content is not refused with an
    // error and that nothing appears in dst.
    lPaste->InvokeCommand(S("PASTE"));
    EXPECT_FALSE(lPaste->LastError().startsWith(S("The clipboard's content is not pasted")))
        << lPaste->LastError().toStdString();
    EXPECT_TRUE(QDir(In(S("dst"))).isEmpty());
    EXPECT_TRUE(QFile::exists(In(S("src/report.txt"))));
  }
}

TEST_F(ShellClipboard, AFileListOfAnotherHostOrBeyondTheLimitIsRefused)
{
  struct TCase
  {
    const char* Format;
    QByteArray Data;
  };
  // Each case fails for one reason: a file URI naming another host, an address that is no file at
  // all, and too much data. In the last one the listed file is local and exists, and the filler is
  // a '#' comment line of the URI list, so only the size, which is cMaxDropBytes plus the first
  // line, can cause the refusal.
  const TCase lCases[] = {
      {"text/uri-list", "file://otherhost" + EncodeFileName(In(S("src/report.txt"))) + "\r\n"},
      {"x-special/gnome-copied-files", "copy\nhttp://example.invalid/x.txt"},
      {"text/uri-list", "file://" + EncodeFileName(In(S("src/report.txt"))) + "\r\n" + QByteArray(cMaxDropBytes, '#')},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Format);
    auto* lData = new QMimeData();
    lData->setData(S(lCase.Format), lCase.Data);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(lData);
    const Ref<TQivShellContextMenu> lPaste =
        Make<TQivShellContextMenu>(Make<TItemIdListCollection>(), TQivItemIdList::Parse(In(S("dst"))));
    EXPECT_FALSE(lPaste->InvokeCommand(S("PASTE")));
    EXPECT_TRUE(lPaste->LastError().startsWith(S("The clipboard's content is not pasted")))
        << lPaste->LastError().toStdString();
    EXPECT_TRUE(QDir(In(S("dst"))).isEmpty());
  }
}

TEST_F(ShellClipboard, HooksAndTheReadOnlyBrowserStopCommands)
{
  // Called only to set up fBrowser with the one object; the menu itself is not used.
  MenuOf({In(S("src/report.txt"))});
  QStringList lAsked;
  // The hook sees every command that gets as far as it, together with its items, and decides
  // through pAllow. It refuses CUT alone, so whatever else is stopped below has another cause.
  fBrowser->OnBeforeShellCommand = [&](QObject*, const QString& pCommand, const Ref<IItemIdListCollection>& pItems,
                                       bool& pAllow) {
    lAsked.append(pCommand);
    EXPECT_EQ(pItems->GetItem(0)->Path(), In(S("src/report.txt")));
    pAllow = pCommand != S("CUT");
  };
  EXPECT_EQ(fBrowser->RunMenuCommand(S("CUT")), QString());
  const QMimeData* lData = QGuiApplication::clipboard()->mimeData();
  // An empty clipboard may give a null pointer, which is as good as data without a file list.
  EXPECT_TRUE(!lData || !lData->hasFormat(S("text/uri-list"))); // nothing was cut

  fBrowser->MultiObjects()->Add(In(S("src/report.txt")));
  fBrowser->SetReadOnly(true);
  // The hook allows DELETE and is still asked, as lAsked shows at the end, so it is the read-only
  // state that stops this command.
  EXPECT_EQ(fBrowser->RunMenuCommand(S("DELETE")), QString());
  EXPECT_TRUE(QFile::exists(In(S("src/report.txt"))));

  fBrowser->MultiObjects()->Add(In(S("src/report.txt")));
  fBrowser->OnContextMenuSelect = [](const QString&, bool& pExecute) { pExecute = false; };
  EXPECT_EQ(fBrowser->RunMenuCommand(S("COPY")), QString());
  // COPY is missing from the list although it was tried.
  EXPECT_EQ(lAsked, QStringList({S("CUT"), S("DELETE")})); // the select handler stops before the hooks
}

// ---- The New menu ----------------------------------------------------------------------------

TEST(NewMenu, ANewFileCopiesItsTemplateUnderAFreeNameAndNeverReplacesOne)
{
  QTemporaryDir lDir;
  WriteFixtureFile(lDir.filePath(S("Templates/Letter.txt")), "Dear ...\n");
  WriteFixtureFile(lDir.filePath(S("Templates/Makefile")), "all:\n");
  ASSERT_TRUE(QFile::link(S("/etc/passwd"), lDir.filePath(S("Templates/Linked.txt"))));
  QDir().mkpath(lDir.filePath(S("target")));

  const QList<TQivNewFileTemplate> lTemplates = TQivNewMenu::Templates(lDir.filePath(S("Templates")));
  QStringList lNames;
  // The bar shows where the name was split; Makefile has no dot, so its extension is empty.
  for (const TQivNewFileTemplate& lTemplate : lTemplates)
    lNames.append(lTemplate.Name + u'|' + lTemplate.Extension);
  EXPECT_EQ(lNames, QStringList({S("Letter|.txt"), S("Makefile|")})); // a link is no template
  const TQivNewFileTemplate& lLetter = lTemplates.first();

  // A link where the new file would go is taken, not followed.
  ASSERT_TRUE(QFile::link(lDir.filePath(S("elsewhere.txt")), lDir.filePath(S("target/Letter (2).txt"))));
  QStringList lMade;
  // The plain name is tried first, then numbers from 1. The link occupying "Letter (2).txt" points
  // to a file that does not exist, so a check that follows links would take the name for free; it
  // has to be skipped, which gives 1, 3 and 4.
  for (int lRun = 0; lRun < 4; ++lRun)
    lMade.append(QFileInfo(TQivNewMenu::CreateNewFile(lDir.filePath(S("target")), lLetter)).fileName());
  EXPECT_EQ(lMade, QStringList({S("Letter.txt"), S("Letter (1).txt"), S("Letter (3).txt"), S("Letter (4).txt")}));
  // Writing through the link would have created its target.
  EXPECT_FALSE(QFile::exists(lDir.filePath(S("elsewhere.txt"))));
  QFile lMadeFile(lDir.filePath(S("target/Letter (1).txt")));
  ASSERT_TRUE(lMadeFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(lMadeFile.readAll(), "Dear ...\n");
  try {
    // The plain name and the numbers 1 to 4 are all taken now. The search ends there, and the call
    // throws instead of going on to 5 or replacing a file.
    TQivNewMenu::CreateNewFile(lDir.filePath(S("target")), lLetter);
    ADD_FAILURE() << "no error";
  } catch (const EOSError& lError) {
    EXPECT_EQ(lError.Message(), S("File already exists"));
  }
}

TEST(NewMenu, TheBackgroundMenuMakesANewFolder)
{
  QTemporaryDir lDir;
  TNavlora lBrowser;
  lBrowser.SetFolder(lDir.path());
  const Ref<IContextMenu> lMenu = lBrowser.GetBackgroundMenu();
  QStringList lVerbs;
  for (const TShellMenuEntry& lEntry : lMenu->QueryContextMenu(false))
    for (const TShellMenuEntry& lSub : lEntry.SubItems)
      lVerbs.append(lSub.Verb);
  ASSERT_FALSE(lVerbs.isEmpty());
  // The new folder comes before any file templates, so its place does not depend on which
  // templates the user has.
  EXPECT_EQ(lVerbs.first(), S("NewFolder"));
  EXPECT_EQ(lBrowser.RunMenuCommand(S("NewFolder")), S("NewFolder"));
  // The second run finds "New Folder" taken and makes "New Folder (1)".
  EXPECT_EQ(lBrowser.RunMenuCommand(S("NewFolder")), S("NewFolder"));
  EXPECT_EQ(QDir(lDir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList({S("New Folder"), S("New Folder (1)")}));
  // The path names an existing file, so only the check against the known templates can refuse it.
  EXPECT_FALSE(lMenu->InvokeCommand(S("newfile:/etc/passwd"))); // only a template of the templates folder
}

TEST(ShellContextMenuEntries, TheBookmarkEntryIsOfferedAsTheViewAsksAndRunByTheView)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const Ref<IItemIdList> lFolder = TQivItemIdList::Parse(lDir.path());
  struct TCase
  {
    TBookmarkEntry Entry;
    const char* Caption; // of the one bookmark entry; none without
  };
  // Pinning is a shell action whose verb is compared without regard to case below; the unpin verb
  // is the menu's own constant and is compared exactly.
  const QString lPin = ShellActionToVerb(saPinToHome);
  const QString lUnpin = QLatin1String(cUnpinVerb);
  for (const TCase& lCase : {TCase{TBookmarkEntry::None, ""}, TCase{TBookmarkEntry::Add, "Add to &Bookmarks"},
                             TCase{TBookmarkEntry::Remove, "Remove from &Bookmarks"}}) {
    SCOPED_TRACE(lCase.Caption);
    const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>();
    lItems->Add(lFolder);
    const Ref<TQivShellContextMenu> lMenu = Make<TQivShellContextMenu>(lItems, lFolder);
    // Has to be set before QueryContextMenu, which builds its entries from it.
    lMenu->BookmarkEntry = lCase.Entry;
    QStringList lCaptions;
    for (const TShellMenuEntry& lEntry : lMenu->QueryContextMenu(false))
      if (lEntry.Verb.compare(lPin, Qt::CaseInsensitive) == 0 || lEntry.Verb == lUnpin)
        lCaptions.append(lEntry.Caption);
    // A list is compared, not a single caption, so offering both entries at once, or one of them
    // twice, would fail as well.
    EXPECT_EQ(lCaptions, *lCase.Caption ? QStringList{QString::fromUtf8(lCase.Caption)} : QStringList());
    // The menu leaves both to the view that keeps the bookmarks.
    for (const QString& lVerb : {lPin, lUnpin}) {
      EXPECT_FALSE(lMenu->InvokeCommand(lVerb));
      // False with an empty error means that the command is not the menu's to run. A refused paste
      // also returns false but leaves a message, and the caller tells the two apart by that.
      EXPECT_TRUE(lMenu->LastError().isEmpty());
    }
  }
}
