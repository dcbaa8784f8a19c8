// The undo script: real moves and copies made here with TFile, items put into a trash of the
// test's own and files taken from an archive, reported to the writer, then the script run
// with /bin/sh in the case's own folder; the folder's listing, the exit status and what the
// script named on standard error are compared with what undoing must give.
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.ZipUtils.h"
#include "fileops/Qiv.FileOperations.Delete.h"
#include "fileops/Qiv.FileOperations.UndoScript.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Path (relative, as bytes) to what stands there: a file's content, "<dir>", or "-> " and
// a link's target.
using TUndoListing = std::map<QByteArray, QByteArray>;

// Stands for a folder in every listing, in place of a file's content. A case must not use this
// text as a file's content, since the comparison could not tell the two apart.
const QByteArray cUndoFolderMark = "<dir>";

// Names stay raw bytes here and go to the system calls as they are, because some cases use names
// that are not valid UTF-8. The paths passed to the Qt-based file classes are decoded by Path.
class TUndoCaseFolder
{
public:
  explicit TUndoCaseFolder(const QByteArray& pTop)
      : fTop(pTop)
  {
  }

  QString Path(const QByteArray& pRelative) const { return DecodeFileName(fTop + '/' + pRelative); }
  const QByteArray& Top() const { return fTop; }

  // An existing file is truncated in place and keeps its inode, so its other hard links show the
  // new content too; a case that needs a different file under the same name must unlink first. The
  // mode applies just on creation and is cut by the umask. A failed ASSERT leaves this method
  // alone, and the calling lambda runs on.
  void Put(const QByteArray& pRelative, const QByteArray& pContent) const
  {
    const QByteArray lPath = fTop + '/' + pRelative;
    const int lHandle = ::open(lPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(lHandle, 0) << lPath.constData();
    // The content has to go out in a single write; a short write counts as a failure and is not
    // continued.
    ASSERT_EQ(::write(lHandle, pContent.constData(), size_t(pContent.size())), ssize_t(pContent.size()));
    ::close(lHandle);
  }
  // Makes one level, so a case creates parents before children. A name that is already taken fails
  // the assertion.
  void Folder(const QByteArray& pRelative) const
  {
    ASSERT_EQ(::mkdir((fTop + '/' + pRelative).constData(), 0755), 0) << pRelative.constData();
  }

  // Walks the whole tree into a sorted map, so that the order in which the system returns entries
  // has no influence on a comparison. The iterator does not descend through links to folders by
  // default, so what lies behind a link is listed at its real place alone.
  TUndoListing Listing() const
  {
    namespace fs = std::filesystem;
    TUndoListing lListing;
    const std::string lTop = fTop.toStdString();
    for (const fs::directory_entry& lEntry : fs::recursive_directory_iterator(lTop)) {
      // Cuts off the top folder and the slash after it: with the 15 bytes of "/tmp/undo-abc/1" as
      // top, "/tmp/undo-abc/1/dest/a.txt" is cut at 16 and gives "dest/a.txt".
      const QByteArray lRelative = QByteArray::fromStdString(lEntry.path().native().substr(lTop.size() + 1));
      // The status of the entry itself, not of a link's target. Had the link been followed, one
      // that points at a folder would be listed as "<dir>", and a swapped folder would look
      // untouched.
      const fs::file_status lStatus = lEntry.symlink_status();
      if (fs::is_symlink(lStatus))
        lListing[lRelative] = "-> " + QByteArray::fromStdString(fs::read_symlink(lEntry.path()).native());
      else if (fs::is_directory(lStatus))
        lListing[lRelative] = cUndoFolderMark;
      else
        lListing[lRelative] = TFile::ReadAllBytes(DecodeFileName(QByteArray::fromStdString(lEntry.path().native())));
    }
    return lListing;
  }

private:
  QByteArray fTop;
};

// What the transfer steps of an operation do and report.
struct TUndoOperation
{
  // Both members are borrowed references; the folder and the writer must outlive this object,
  // which the callers build as a temporary for a single call.
  const TUndoCaseFolder& Folder;
  IUndoStreamWriter& Writer;

  // Moves first and reports afterwards, so the new place is occupied when the writer gets the
  // line. The link type reported is read back from the options after the move, not taken from
  // pLink.
  void Move(const QByteArray& pOld, const QByteArray& pNew, TLinkType pLink = TLinkType::ltNone) const
  {
    TFileMoveOptions lOptions = TFileMoveOptions::Create(false, false, pLink, false, false, false, 0);
    TFile::Move(Folder.Path(pOld), Folder.Path(pNew), lOptions);
    Writer.WriteResult(MoveOperation, Folder.Path(pOld), Folder.Path(pNew), true, lOptions.LinkType, false);
  }
  // The line written before the move, then the move; pMoves false: it fails (or never comes).
  void MoveAhead(const QByteArray& pOld, const QByteArray& pNew, bool pMoves = true) const
  {
    // The item still stands at its old place when this line is written. The script therefore has
    // to find out when it runs whether the move took place at all.
    Writer.WriteMoveAhead(Folder.Path(pOld), Folder.Path(pNew));
    if (pMoves) {
      TFileMoveOptions lOptions = TFileMoveOptions::Create(false, false, TLinkType::ltNone, false, false, false, 0);
      TFile::Move(Folder.Path(pOld), Folder.Path(pNew), lOptions);
    }
  }
  // The report follows the copy, while the target is as the operation left it. Changes a case
  // makes later are thus changes against the state at this report.
  void Copy(const QByteArray& pOld, const QByteArray& pNew) const
  {
    TFile::Copy(Folder.Path(pOld), Folder.Path(pNew), true, false, true);
    Writer.WriteResult(CopyOperation, Folder.Path(pOld), Folder.Path(pNew), true, TLinkType::ltNone, false);
  }
  // Folders are reported in the order they are made, parent before child. Undoing needs the
  // reverse, because rmdir refuses a folder that still holds another.
  void CreatedFolder(const QByteArray& pRelative) const
  {
    Folder.Folder(pRelative);
    Writer.WriteCreatedFolder(Folder.Path(pRelative));
  }
};

// The copies of "a.txt" and "b.txt", two names of one file, as the operation makes them:
// "copies/a.txt" copied and reported while it has one name, then "copies/b.txt" made a
// further name of it.
void LinkedCopies(const TUndoOperation& pOperation)
{
  pOperation.CreatedFolder("copies");
  pOperation.Copy("a.txt", "copies/a.txt");
  const QByteArray lTop = pOperation.Folder.Top();
  // A further link raises the inode's link count and moves its change time, and that happens after
  // "copies/a.txt" was reported. What was true of the copy at its own report no longer matches
  // exactly, although nobody touched its content.
  ASSERT_EQ(::link((lTop + "/copies/a.txt").constData(), (lTop + "/copies/b.txt").constData()), 0);
  pOperation.Writer.WriteResult(CopyOperation, pOperation.Folder.Path("b.txt"), pOperation.Folder.Path("copies/b.txt"),
                                true, TLinkType::ltNone, false);
}

// One row of the table, used by Run in the order Before, Operate, Meanwhile, script, comparison.
// After is the complete listing and not a difference: whatever it leaves out must be gone, and
// whatever the script creates by mistake makes the case fail.
struct TUndoCase
{
  const char* Label;
  std::function<void(const TUndoCaseFolder&)> Before;    // the files before the operation
  std::function<void(const TUndoOperation&)> Operate;    // the transfers, reported
  std::function<void(const TUndoCaseFolder&)> Meanwhile; // changes between operation and undo
  TUndoListing After;                                    // the folder after the script
  int ExitCode;
  std::vector<QByteArray> Named; // relative paths the script names on standard error
};

// Each test gets a fresh object and with it a temporary folder of its own, so the case numbers
// start again at 1 and no test sees files of another.
class UndoScript : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp writes the real name over the six X in this buffer, which is why the template is a
    // modifiable array and is taken as fTop only after the call.
    QByteArray lTemplate = EncodeFileName(QDir::tempPath()) + "/undo-XXXXXX";
    ASSERT_NE(::mkdtemp(lTemplate.data()), nullptr);
    fTop = lTemplate;
  }
  // Case folders, scripts, archives and trash folders lie below fTop, so removing this one tree
  // clears up after a test.
  void TearDown() override { EXPECT_TRUE(RemoveTreeAt(fTop)); }

  // Runs one case in a folder of its own; the script lies beside that folder.
  void Run(const TUndoCase& pCase)
  {
    SCOPED_TRACE(pCase.Label);
    // The counter gives the first case the folder "1" and the script "1.sh" next to it. As the
    // script is outside the case folder, Listing does not report it.
    const QByteArray lCaseTop = fTop + '/' + QByteArray::number(++fCaseCount);
    ASSERT_EQ(::mkdir(lCaseTop.constData(), 0755), 0);
    const TUndoCaseFolder lFolder(lCaseTop);
    pCase.Before(lFolder);
    const QString lScript = DecodeFileName(lCaseTop + ".sh");
    const Ref<IUndoStreamWriter> lWriter = TFileOperationsUndoStreamWriter::Open(lScript, false);
    pCase.Operate(TUndoOperation{lFolder, *lWriter});
    // Finishing comes before Meanwhile, so the script is complete before a case changes anything
    // and cannot take those changes into account while it is written.
    lWriter->Finish();
    if (pCase.Meanwhile)
      pCase.Meanwhile(lFolder);

    const QByteArray lText = TFile::ReadAllBytes(lScript);
    EXPECT_TRUE(lText.startsWith("#!/bin/sh\n"));
    // The shell does not treat a carriage return as the end of a line; it would become part of the
    // last word, for example of a path.
    EXPECT_FALSE(lText.contains('\r'));
    struct stat lStat;
    ASSERT_EQ(::stat((lCaseTop + ".sh").constData(), &lStat), 0);
    // Compared with the special bits included: the script is for its owner alone. The run below
    // would not notice a missing execute bit, since /bin/sh is given the script as an argument.
    EXPECT_EQ(lStat.st_mode & 07777, 0700u);

    TProgramOptions lOptions;
    // Running in the case's folder makes an injected command visible: if the shell expanded the
    // name "$(touch pwned)", a file "pwned" would appear in the listing and the comparison would
    // fail.
    lOptions.WorkingDirectory = DecodeFileName(lCaseTop);
    const TProgramRun lRun = RunProgram(QStringLiteral("/bin/sh"), {lScript}, lOptions);
    ASSERT_TRUE(lRun.Started);
    EXPECT_EQ(lRun.ExitCode, pCase.ExitCode) << lRun.Errors.constData() << "\n" << lText.constData();
    EXPECT_EQ(lFolder.Listing(), pCase.After) << lRun.Errors.constData() << "\n" << lText.constData();
    // A substring test on the absolute path, so an entry can carry on into the message text, as
    // the entries of the archive and overlong path cases do. Messages beyond those listed do not
    // fail a case.
    for (const QByteArray& lNamed : pCase.Named)
      EXPECT_TRUE(lRun.Errors.contains(lCaseTop + '/' + lNamed))
          << lNamed.constData() << ": " << lRun.Errors.constData();
    // With nothing to name, the script must be silent; a warning from one of the tools it calls
    // would fail the case even if the files ended up right.
    if (pCase.Named.empty()) {
      EXPECT_TRUE(lRun.Errors.isEmpty()) << lRun.Errors.constData();
    }
  }

  QByteArray fTop;
  // Set anew for each trash case before its Meanwhile runs, which reads it through the captured
  // this.
  QByteArray fTrash; // the home trash of the case that runs
  int fCaseCount = 0;
};

// Names the shell must take as plain bytes.
const QByteArray cHostileNames[] = {"it's", "$(touch pwned)", "-n", "two\nlines", "\xff\xfe bytes", "back`ls`\\"};

// The rows do not depend on each other, as Run gives each its own folder and script. The rows
// without changes between operation and undo pass nullptr for Meanwhile.
TEST_F(UndoScript, EachCaseUndoesExactlyWhatMayBeUndone)
{
  const TUndoCase lCases[] = {
      {"moved files come back under hostile names, into folders the move removed",
       [](const TUndoCaseFolder& pFolder) {
         pFolder.Folder("src");
         pFolder.Folder("src/sub");
         for (const QByteArray& lName : cHostileNames)
           pFolder.Put("src/sub/" + lName, "content of " + lName);
       },
       [](const TUndoOperation& pOperation) {
         // Both folders are reported as created, and the expected listing has neither. They can go
         // only after the files have left them, and "dest/sub" before "dest".
         pOperation.CreatedFolder("dest");
         pOperation.CreatedFolder("dest/sub");
         for (const QByteArray& lName : cHostileNames)
           pOperation.Move("src/sub/" + lName, "dest/sub/" + lName);
         // rmdir succeeds only on an empty folder, so it also confirms that the moves emptied it.
         // The script then has to make "src/sub" again before it can put the files back.
         ASSERT_EQ(::rmdir((pOperation.Folder.Top() + "/src/sub").constData()), 0);
       },
       nullptr,
       [] {
         // The expected listing is built in a lambda called on the spot, because its keys follow
         // from the hostile names: "it's" gives "src/sub/it's" with "content of it's".
         TUndoListing lListing{{"src", cUndoFolderMark}, {"src/sub", cUndoFolderMark}};
         for (const QByteArray& lName : cHostileNames)
           lListing["src/sub/" + lName] = "content of " + lName;
         return lListing;
       }(),
       0,
       {}},
      {"a copy is removed, the original stays",
       [](const TUndoCaseFolder& pFolder) { pFolder.Put("a.txt", "original"); },
       [](const TUndoOperation& pOperation) {
         // Two copies of one source, the second under a name with a leading dash and a quote. When
         // both are gone the reported folder is empty, so it has to go as well.
         pOperation.CreatedFolder("copies");
         pOperation.Copy("a.txt", "copies/a.txt");
         pOperation.Copy("a.txt", "copies/-it's");
       },
       nullptr,
       {{"a.txt", "original"}},
       0,
       {}},
      {"a copy changed meanwhile is kept and named, its folder stays",
       [](const TUndoCaseFolder& pFolder) {
         pFolder.Put("a.txt", "original");
         pFolder.Put("b.txt", "other");
       },
       [](const TUndoOperation& pOperation) {
         // One copy is changed later and the other is not. "copies/b.txt" must still be removed,
         // which shows that a refused line does not stop the others; "copies" stays because it is
         // not empty.
         pOperation.CreatedFolder("copies");
         pOperation.Copy("a.txt", "copies/a.txt");
         pOperation.Copy("b.txt", "copies/b.txt");
       },
       [](const TUndoCaseFolder& pFolder) {
         // The same size and, set back, the same times: only the change time and the
         // content tell.
         const TFileTimeStamps lStamps = TFile::GetTimeStamps(pFolder.Path("copies/a.txt"));
         // Put writes into the existing inode, and "ORIGINAL" has the same 8 bytes of length as
         // "original". Neither the file's identity nor its size gives the change away.
         pFolder.Put("copies/a.txt", "ORIGINAL");
         TFile::SetTimeStamps(pFolder.Path("copies/a.txt"), lStamps, false);
       },
       {{"a.txt", "original"}, {"b.txt", "other"}, {"copies", cUndoFolderMark}, {"copies/a.txt", "ORIGINAL"}},
       1,
       {"copies/a.txt"}},
      {"a copy replaced by another file of the same name is kept",
       [](const TUndoCaseFolder& pFolder) { pFolder.Put("a.txt", "original"); },
       [](const TUndoOperation& pOperation) { pOperation.Copy("a.txt", "a copy.txt"); },
       [](const TUndoCaseFolder& pFolder) {
         // The unlink makes Put create a new file instead of truncating the copy. Its content
         // equals that of the original, so equal content alone must not be enough for the script
         // to remove it.
         ASSERT_EQ(::unlink((pFolder.Top() + "/a copy.txt").constData()), 0);
         pFolder.Put("a copy.txt", "original");
       },
       {{"a.txt", "original"}, {"a copy.txt", "original"}},
       1,
       {"a copy.txt"}},
      // The operation links the copy of a source's further name to the copy of its first
      // one; the line of either name may run first, and the first to go moves the other's
      // change time.
      {"the copies of two names of one file go, also when the further name has gone first",
       [](const TUndoCaseFolder& pFolder) {
         pFolder.Put("a.txt", "shared");
         // "a.txt" and "b.txt" are one inode before the operation starts. Both must be in the
         // listing afterwards, since undoing concerns just the copies.
         ASSERT_EQ(::link((pFolder.Top() + "/a.txt").constData(), (pFolder.Top() + "/b.txt").constData()), 0);
       },
       [](const TUndoOperation& pOperation) { LinkedCopies(pOperation); },
       [](const TUndoCaseFolder& pFolder) { ASSERT_EQ(::unlink((pFolder.Top() + "/copies/b.txt").constData()), 0); },
       {{"a.txt", "shared"}, {"b.txt", "shared"}},
       0,
       {}},
      {"the copies of two names of one file changed meanwhile are kept and named",
       [](const TUndoCaseFolder& pFolder) {
         pFolder.Put("a.txt", "shared");
         ASSERT_EQ(::link((pFolder.Top() + "/a.txt").constData(), (pFolder.Top() + "/b.txt").constData()), 0);
       },
       [](const TUndoOperation& pOperation) { LinkedCopies(pOperation); },
       [](const TUndoCaseFolder& pFolder) {
         // The same size, a modification time of its own.
         pFolder.Put("copies/a.txt", "SHARED");
         // The first entry leaves the access time alone, the second sets a fixed modification
         // time. The difference from the copied time then does not depend on how finely the file
         // system's clock ticks.
         const struct timespec lTimes[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, (pFolder.Top() + "/copies/a.txt").constData(), lTimes, AT_SYMLINK_NOFOLLOW),
                   0);
       },
       {{"a.txt", "shared"},
        {"b.txt", "shared"},
        {"copies", cUndoFolderMark},
        {"copies/a.txt", "SHARED"},
        {"copies/b.txt", "SHARED"}},
       1,
       {"copies/a.txt", "copies/b.txt"}},
      {"a taken old place keeps the moved file where it is",
       [](const TUndoCaseFolder& pFolder) {
         pFolder.Put("a.txt", "moved");
         pFolder.Put("b.txt", "moved too");
         // This folder is made before the operation and never reported as created, so it has to
         // survive even when the undo empties it.
         pFolder.Folder("dest");
       },
       [](const TUndoOperation& pOperation) {
         // The move that cannot be undone is the first one reported; "b.txt" still has to come
         // back, so a refusal affects its own item alone.
         pOperation.Move("a.txt", "dest/a.txt");
         pOperation.Move("b.txt", "dest/b.txt");
       },
       [](const TUndoCaseFolder& pFolder) { pFolder.Put("a.txt", "new at the old place"); },
       {{"a.txt", "new at the old place"}, {"b.txt", "moved too"}, {"dest", cUndoFolderMark}, {"dest/a.txt", "moved"}},
       1,
       {"dest/a.txt"}},
      {"an old place taken by a folder is not moved into",
       [](const TUndoCaseFolder& pFolder) { pFolder.Put("a", "moved"); },
       [](const TUndoOperation& pOperation) { pOperation.Move("a", "b"); },
       [](const TUndoCaseFolder& pFolder) { pFolder.Folder("a"); },
       {{"a", cUndoFolderMark}, {"b", "moved"}},
       1,
       {"b"}},
      {"a created folder is removed only when empty",
       [](const TUndoCaseFolder& pFolder) { pFolder.Put("a.txt", "a"); },
       [](const TUndoOperation& pOperation) {
         // After the move is undone "x/y" is empty and goes, "x/z" holds a foreign file and stays,
         // and so does "x" above it. A folder that is kept for this reason is no failure: the
         // status is 0 and nothing is named.
         pOperation.CreatedFolder("x");
         pOperation.CreatedFolder("x/y");
         pOperation.CreatedFolder("x/z");
         pOperation.Move("a.txt", "x/y/a.txt");
       },
       [](const TUndoCaseFolder& pFolder) { pFolder.Put("x/z/foreign", "not ours"); },
       {{"a.txt", "a"}, {"x", cUndoFolderMark}, {"x/z", cUndoFolderMark}, {"x/z/foreign", "not ours"}},
       0,
       {}},
      {"a target renamed because the name existed returns under its original name",
       [](const TUndoCaseFolder& pFolder) {
         pFolder.Put("a.txt", "mine");
         pFolder.Folder("dest");
         // Another file owns the plain name in the target folder. Undoing has to use the full new
         // path that was reported; looking for the old file name in "dest" would pick up "theirs".
         pFolder.Put("dest/a.txt", "theirs");
       },
       [](const TUndoOperation& pOperation) { pOperation.Move("a.txt", "dest/a (2).txt"); },
       nullptr,
       {{"a.txt", "mine"}, {"dest", cUndoFolderMark}, {"dest/a.txt", "theirs"}},
       0,
       {}},
      {"a link left behind goes while it points at the moved file",
       [](const TUndoCaseFolder& pFolder) {
         pFolder.Put("s.txt", "symbolic");
         pFolder.Put("h.txt", "hard");
         pFolder.Folder("dest");
       },
       [](const TUndoOperation& pOperation) {
         // Each move leaves a link at the old place, which has to be cleared before the file can
         // return. The expected listing has the content at "s.txt", not a "-> " entry, so the link
         // must have been replaced by the file; for "h.txt" the second name in "dest" must be
         // gone.
         pOperation.Move("s.txt", "dest/s.txt", TLinkType::ltSymbolicLink);
         pOperation.Move("h.txt", "dest/h.txt", TLinkType::ltHardLink);
       },
       nullptr,
       {{"s.txt", "symbolic"}, {"h.txt", "hard"}, {"dest", cUndoFolderMark}},
       0,
       {}},
      {"a link that points elsewhere now stays, and so does the moved file",
       [](const TUndoCaseFolder& pFolder) {
         pFolder.Put("s.txt", "symbolic");
         pFolder.Put("h.txt", "hard");
         pFolder.Folder("dest");
       },
       [](const TUndoOperation& pOperation) {
         pOperation.Move("s.txt", "dest/s.txt", TLinkType::ltSymbolicLink);
         pOperation.Move("h.txt", "dest/h.txt", TLinkType::ltHardLink);
       },
       [](const TUndoCaseFolder& pFolder) {
         // The symbolic link is replaced by one with another target. It belongs to somebody else
         // now, so it blocks the way back like any other file.
         ASSERT_EQ(::unlink((pFolder.Top() + "/s.txt").constData()), 0);
         ASSERT_EQ(::symlink("elsewhere", (pFolder.Top() + "/s.txt").constData()), 0);
         // The new "h.txt" has the same content as the moved file but is a separate file. A
         // comparison of the contents would take it for the hard link left behind and remove it.
         ASSERT_EQ(::unlink((pFolder.Top() + "/h.txt").constData()), 0);
         pFolder.Put("h.txt", "hard");
       },
       {{"s.txt", "-> elsewhere"},
        {"h.txt", "hard"},
        {"dest", cUndoFolderMark},
        {"dest/s.txt", "symbolic"},
        {"dest/h.txt", "hard"}},
       1,
       {"dest/s.txt", "dest/h.txt"}},
      {"an emptied folder replaced by a link is not moved into",
       [](const TUndoCaseFolder& pFolder) {
         pFolder.Folder("src");
         pFolder.Folder("src/sub");
         pFolder.Put("src/sub/f.txt", "moved");
         pFolder.Folder("outside");
         pFolder.Folder("dest");
       },
       [](const TUndoOperation& pOperation) {
         pOperation.Move("src/sub/f.txt", "dest/f.txt");
         ASSERT_EQ(::rmdir((pOperation.Folder.Top() + "/src/sub").constData()), 0);
       },
       [](const TUndoCaseFolder& pFolder) {
         // The target is resolved from "src", so it leads to the case's own "outside". A file
         // moved through the link would be listed as "outside/f.txt", and the expected listing has
         // that folder empty.
         ASSERT_EQ(::symlink("../outside", (pFolder.Top() + "/src/sub").constData()), 0);
       },
       {{"src", cUndoFolderMark},
        {"src/sub", "-> ../outside"},
        {"outside", cUndoFolderMark},
        {"dest", cUndoFolderMark},
        {"dest/f.txt", "moved"}},
       1,
       {"dest/f.txt"}},
      {"a parent swapped for a link is neither entered nor made into",
       [](const TUndoCaseFolder& pFolder) {
         pFolder.Folder("src");
         pFolder.Folder("src/a");
         pFolder.Folder("src/a/b");
         pFolder.Put("src/a/b/f.txt", "moved");
         pFolder.Put("src/a/g.txt", "moved too");
         pFolder.Folder("outside");
         pFolder.Folder("dest");
       },
       [](const TUndoOperation& pOperation) {
         pOperation.Move("src/a/b/f.txt", "dest/f.txt");
         pOperation.Move("src/a/g.txt", "dest/g.txt");
         // "src/a/b" has to be made again for "f.txt", while "src/a" still exists for "g.txt". The
         // two files thus test creating a folder below the link and moving a file straight into
         // it.
         ASSERT_EQ(::rmdir((pOperation.Folder.Top() + "/src/a/b").constData()), 0);
       },
       [](const TUndoCaseFolder& pFolder) {
         // The real folder is kept under another name and a link takes its place. A mkdir that
         // follows the link would leave "outside/b", a move would leave "outside/g.txt"; the
         // listing shows neither.
         ASSERT_EQ(::rename((pFolder.Top() + "/src/a").constData(), (pFolder.Top() + "/src/a.orig").constData()), 0);
         ASSERT_EQ(::symlink("../outside", (pFolder.Top() + "/src/a").constData()), 0);
       },
       {{"src", cUndoFolderMark},
        {"src/a", "-> ../outside"},
        {"src/a.orig", cUndoFolderMark},
        {"outside", cUndoFolderMark},
        {"dest", cUndoFolderMark},
        {"dest/f.txt", "moved"},
        {"dest/g.txt", "moved too"}},
       1,
       {"dest/f.txt", "dest/g.txt"}},
      {"moves written before they were made come back; those that failed or never came do nothing",
       [](const TUndoCaseFolder& pFolder) {
         pFolder.Put("a.txt", "moved");
         pFolder.Put("b.txt", "not moved");
         pFolder.Put("c.txt", "not moved either");
         pFolder.Folder("dest");
         pFolder.Put("dest/c.txt", "theirs");
       },
       [](const TUndoOperation& pOperation) {
         // Three states the script must tell apart: "a.txt" is at its new place and returns;
         // "b.txt" is still at its old place with nothing at the target; "c.txt" is still at its
         // old place too, but a foreign file has the target name and must not be touched. Only the
         // first needs any work, so the status is 0.
         pOperation.MoveAhead("a.txt", "dest/a.txt");
         pOperation.MoveAhead("b.txt", "dest/b.txt", false);
         pOperation.MoveAhead("c.txt", "dest/c.txt", false);
       },
       nullptr,
       {{"a.txt", "moved"},
        {"b.txt", "not moved"},
        {"c.txt", "not moved either"},
        {"dest", cUndoFolderMark},
        {"dest/c.txt", "theirs"}},
       0,
       {}},
      {"a target taken meanwhile by another file stays, the item moved under the next name comes back",
       [](const TUndoCaseFolder& pFolder) {
         pFolder.Put("a.txt", "mine");
         pFolder.Folder("dest");
       },
       [](const TUndoOperation& pOperation) {
         // The order of these four steps is the point of the case: a line is written ahead, the
         // target name is taken, the line is withdrawn, and the item moves under the next free
         // name.
         pOperation.MoveAhead("a.txt", "dest/a.txt", false);
         pOperation.Folder.Put("dest/a.txt", "theirs, made just before the move");
         // Without the withdrawal the earlier line would look like a move that was made: "a.txt"
         // is missing from its old place and a file stands at "dest/a.txt". Undoing it would bring
         // "theirs" back as "a.txt".
         pOperation.Writer.WriteMoveNotMade(pOperation.Folder.Path("a.txt"), pOperation.Folder.Path("dest/a.txt"));
         pOperation.MoveAhead("a.txt", "dest/a (2).txt");
       },
       nullptr,
       {{"a.txt", "mine"}, {"dest", cUndoFolderMark}, {"dest/a.txt", "theirs, made just before the move"}},
       0,
       {}},
      {"a move written before it was made is named when the item is at neither place, or its old place is taken",
       [](const TUndoCaseFolder& pFolder) {
         pFolder.Put("a.txt", "moved");
         pFolder.Put("b.txt", "moved too");
         pFolder.Folder("dest");
       },
       [](const TUndoOperation& pOperation) {
         pOperation.MoveAhead("a.txt", "dest/a.txt");
         pOperation.MoveAhead("b.txt", "dest/b.txt");
       },
       [](const TUndoCaseFolder& pFolder) {
         // The item is now at neither place. A missing target alone is harmless, as with a move
         // that never came; here the old place is empty as well, so the script has to report it.
         ASSERT_EQ(::unlink((pFolder.Top() + "/dest/a.txt").constData()), 0);
         // Old and new place are both occupied, as with a failed move onto an existing file. Here,
         // however, the moved item is the one at the target and the old place holds a new file, so
         // this has to be named and not passed over.
         pFolder.Put("b.txt", "new at the old place");
       },
       {{"b.txt", "new at the old place"}, {"dest", cUndoFolderMark}, {"dest/b.txt", "moved too"}},
       1,
       {"dest/a.txt", "dest/b.txt"}},
      {"a move whose path is longer than the system takes is named with that reason",
       [](const TUndoCaseFolder& pFolder) { pFolder.Put("a.txt", "stays"); },
       [](const TUndoOperation& pOperation) {
         // The relative part is 5 + 2 * 2100 + 5 = 4210 bytes, more than the 4096 of PATH_MAX on
         // Linux. Each component is a single letter, so it is the total length that exceeds the
         // limit and not the length of one name.
         const QByteArray lDeep = "dest/" + QByteArray("d/").repeated(2100) + "a.txt";
         // Both kinds of report get the same overlong path, while nothing is moved on disk.
         // "a.txt" therefore stays, and neither "dest" nor a part of the deep path may appear in
         // the listing.
         pOperation.Writer.WriteMoveAhead(pOperation.Folder.Path("a.txt"), pOperation.Folder.Path(lDeep));
         pOperation.Writer.WriteResult(MoveOperation, pOperation.Folder.Path("a.txt"), pOperation.Folder.Path(lDeep),
                                       true, TLinkType::ltNone, false);
       },
       nullptr,
       {{"a.txt", "stays"}},
       1,
       {"dest/" + QByteArray("d/").repeated(2100) +
        "a.txt cannot be moved back by this script: its path is longer than the system takes ("}},
      {"files taken out of an archive are named and stay where they went, a moved file still comes back",
       [](const TUndoCaseFolder& pFolder) {
         // A plain text file is enough as the archive here: the lines of this case just name it,
         // and the listing checks that its content is unchanged.
         pFolder.Put("a.zip", "the archive, as the move left it");
         pFolder.Put("b.txt", "moved");
         pFolder.Folder("dest");
         for (const QByteArray& lName : cHostileNames)
           pFolder.Put("dest/" + lName, "taken out: " + lName);
       },
       [](const TUndoOperation& pOperation) {
         // The writer gets three paths: the entry as a path below the archive, the place the file
         // went to, and the archive itself. The expected messages contain the first two.
         for (const QByteArray& lName : cHostileNames)
           pOperation.Writer.WriteMoveNotUndoable(pOperation.Folder.Path("a.zip/docs/" + lName),
                                                  pOperation.Folder.Path("dest/" + lName),
                                                  pOperation.Folder.Path("a.zip"));
         // No archive is passed here, and the message expected for this entry is the one about a
         // place that is no file system.
         pOperation.Writer.WriteMoveNotUndoable(pOperation.Folder.Path("remote-entry"),
                                                pOperation.Folder.Path("dest/" + cHostileNames[0]), QString());
         // An ordinary move after the lines that cannot be undone: they set the status to 1 but
         // must not keep "b.txt" from coming back.
         pOperation.Move("b.txt", "dest/b.txt");
       },
       nullptr,
       [] {
         TUndoListing lListing{
             {"a.zip", "the archive, as the move left it"}, {"b.txt", "moved"}, {"dest", cUndoFolderMark}};
         for (const QByteArray& lName : cHostileNames)
           lListing["dest/" + lName] = "taken out: " + lName;
         return lListing;
       }(),
       1,
       [] {
         // Run puts the case's folder and a slash before each entry, so an entry begins with a
         // relative path and can go on with the wording of the message.
         std::vector<QByteArray> lNamed{"remote-entry was moved from a place that is no file system; this script "
                                        "cannot put it back"};
         for (const QByteArray& lName : cHostileNames)
           lNamed.push_back("a.zip/docs/" + lName + " was taken out of the archive ");
         // The closing bracket and line break pin the target path to the end of its message. The
         // names must appear as raw bytes, so the message for "two\nlines" itself spans two lines.
         for (const QByteArray& lName : cHostileNames)
           lNamed.push_back("dest/" + lName + ")\n");
         return lNamed;
       }()},
  };
  // An ASSERT that fails in Run leaves only Run, so the remaining cases are still tried, and the
  // trace with the label tells which one failed.
  for (const TUndoCase& lCase : lCases)
    Run(lCase);
}

// What a killed operation leaves: each line written is in the script already (no Finish, no
// flush), the writer is then only dropped. Such a part says that it is incomplete, whether
// it is the last one or another run's part follows it, and the script ends with status 1.
TEST_F(UndoScript, ACutOffPartHasItsLinesAndSaysItIsIncomplete)
{
  // The whole text including the line break, as it is compared for equality with everything on
  // standard error. It must appear exactly once, whichever run was cut off.
  const QByteArray cIncomplete = "This undo script is incomplete: the operation that wrote it was cut off; what it "
                                 "moved after its last line is not undone.\n";
  struct TCutCase
  {
    const char* Label;
    // {true, false} means two runs into one script: "f0.txt" is moved and the run is finished,
    // then "f1.txt" is moved and the run is dropped.
    std::vector<bool> Finished; // per run of the script, one moved file each
  };
  const TCutCase cCases[] = {
      {"the only run cut off", {false}},
      {"the last run cut off", {true, false}},
      {"the first run cut off, the next one complete", {false, true}},
  };
  for (const TCutCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Label);
    const QByteArray lCaseTop = fTop + '/' + QByteArray::number(++fCaseCount);
    ASSERT_EQ(::mkdir(lCaseTop.constData(), 0755), 0);
    const TUndoCaseFolder lFolder(lCaseTop);
    lFolder.Folder("dest");
    const QString lScript = DecodeFileName(lCaseTop + ".sh");
    TUndoListing lBefore;
    for (size_t lRun = 0; lRun < lCase.Finished.size(); ++lRun) {
      const QByteArray lName = "f" + QByteArray::number(qulonglong(lRun)) + ".txt";
      lFolder.Put(lName, "run " + lName);
      lBefore[lName] = "run " + lName;
      // Every run opens the same script path again, so from the second run on the writer meets a
      // file that already holds an earlier part, which may lack its ending.
      Ref<IUndoStreamWriter> lWriter = TFileOperationsUndoStreamWriter::Open(lScript, false);
      TUndoOperation{lFolder, *lWriter}.Move(lName, "dest/" + lName);
      // Read while the writer is still alive and before any Finish. A line held in a buffer of the
      // process would be missing here, and would be lost if the process were killed.
      EXPECT_TRUE(TFile::ReadAllBytes(lScript).contains(
          TFileOperationsUndoStreamWriter::EscapePath(lFolder.Path("dest/" + lName))))
          << "the line of " << lName.constData() << " is not in the file yet";
      if (lCase.Finished[lRun])
        lWriter->Finish();
      // Gives up the reference before the next run opens the script. In an unfinished run this
      // must not add the ending that Finish writes, or the part would pass as complete.
      lWriter = nullptr;
    }
    lBefore["dest"] = cUndoFolderMark;
    const QByteArray lText = TFile::ReadAllBytes(lScript);
    TProgramOptions lOptions;
    lOptions.WorkingDirectory = DecodeFileName(lCaseTop);
    const TProgramRun lRun = RunProgram(QStringLiteral("/bin/sh"), {lScript}, lOptions);
    ASSERT_TRUE(lRun.Started);
    EXPECT_EQ(lRun.ExitCode, 1) << lText.constData();
    EXPECT_EQ(lRun.Errors, cIncomplete) << lText.constData();
    // The moves that were written are undone in finished and cut off parts alike, so every file is
    // back and the unreported "dest" is empty.
    EXPECT_EQ(lFolder.Listing(), lBefore) << lRun.Errors.constData() << "\n" << lText.constData();
  }
}

// Items put into the home trash (below a data folder of the case's own) by the recycle step
// with the script's writer, then the script run with /bin/sh: each case's folder and trash
// afterwards, the exit status and what the script named.
TEST_F(UndoScript, ARecycleIsTakenBackOutOfTheTrashWithoutReplacingAnything)
{
  struct TTrashCase
  {
    const char* Label;
    std::vector<QByteArray> Recycled;                      // relative paths put into the trash
    std::function<void(const TUndoCaseFolder&)> Meanwhile; // changes between recycle and undo
    bool Finished;                                         // false: the run was cut off
    TUndoListing After;                                    // the case's folder, the trash left out
    // The trash names, not the old paths. An item left behind is expected with its info file, and
    // an empty list means that nothing at all may remain.
    std::vector<QByteArray> LeftInTrash;                   // names in files/ (each with its info file)
    int ExitCode;
    std::vector<QByteArray> Named; // relative paths the script names on standard error
  };
  std::vector<QByteArray> lHostile;
  // The state before recycling and, for a complete undo, the state after it. The hostile names are
  // added to it in the loop below.
  TUndoListing lHostileBack{{"one", cUndoFolderMark}, {"two", cUndoFolderMark},        {"two/a.txt", "a two"},
                            {"one/a.txt", "a one"},   {"one/folder", cUndoFolderMark}, {"one/folder/in.txt", "in"}};
  for (const QByteArray& lName : cHostileNames) {
    lHostile.push_back("one/" + lName);
    lHostileBack["one/" + lName] = "content of " + lName;
  }
  std::vector<QByteArray> lAll = lHostile;
  // The two files called "a.txt" come from different folders but meet in one trash, where they
  // cannot share a name. Each must still return to its own folder, which the contents "a one" and
  // "a two" prove.
  lAll.insert(lAll.end(), {"one/a.txt", "two/a.txt", "one/folder"});
  // The whole tree as it was, with pChanges made and pGone missing.
  const auto lTreeWith = [&lHostileBack](std::map<QByteArray, QByteArray> pChanges,
                                         std::vector<QByteArray> pGone = {}) {
    // Works on a copy, so the base listing stays whole for the other cases. Entries are erased by
    // exact path, without what lies below them, and changes go in last, so a path given in both
    // lists ends up present.
    TUndoListing lListing = lHostileBack;
    for (const QByteArray& lGone : pGone)
      lListing.erase(lGone);
    for (const auto& [lPath, lContent] : pChanges)
      lListing[lPath] = lContent;
    return lListing;
  };
  // The cut off case recovers everything and still ends with 1, for a script without its ending
  // reports itself as incomplete. Where the old place is taken, "two/a.txt" comes back while the
  // first "a.txt" stays in the trash with its info file.
  const TTrashCase cCases[] = {
      {"files with hostile names, two of one name, a whole folder", lAll, nullptr, true, lHostileBack, {}, 0, {}},
      {"cut off after the last item", lAll, nullptr, false, lHostileBack, {}, 1, {}},
      {"an old place taken since",
       {"one/a.txt", "two/a.txt"},
       [](const TUndoCaseFolder& pFolder) { pFolder.Put("one/a.txt", "new one"); },
       true,
       lTreeWith({{"one/a.txt", "new one"}}),
       {"a.txt"},
       1,
       {"one/a.txt"}},
      {"an old folder that is a link now",
       {"two/a.txt"},
       [](const TUndoCaseFolder& pFolder) {
         // The recorded path "two/a.txt" now leads through the link to "one/a.txt", a file that
         // was never recycled. The listing checks that it keeps its content and that the real
         // folder, now "moved", received nothing.
         ASSERT_EQ(::rename((pFolder.Top() + "/two").constData(), (pFolder.Top() + "/moved").constData()), 0);
         ASSERT_EQ(::symlink("one", (pFolder.Top() + "/two").constData()), 0);
       },
       true,
       lTreeWith({{"moved", cUndoFolderMark}, {"two", "-> one"}}, {"two/a.txt"}),
       {"a.txt"},
       1,
       {"two/a.txt"}},
      {"the trash emptied since",
       {"two/a.txt"},
       [this](const TUndoCaseFolder&) {
         // Emptying the trash removes the item and its info file together, so both are deleted
         // here.
         ASSERT_TRUE(RemoveTreeAt(fTrash + "/files/a.txt"));
         ASSERT_EQ(::unlink((fTrash + "/info/a.txt.trashinfo").constData()), 0);
       },
       true,
       lTreeWith({}, {"two/a.txt"}),
       {},
       1,
       {"two/a.txt"}},
  };
  for (const TTrashCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Label);
    const QByteArray lCaseTop = fTop + '/' + QByteArray::number(++fCaseCount);
    ASSERT_EQ(::mkdir(lCaseTop.constData(), 0755), 0);
    // The data folder lies beside the case folder, which keeps the trash out of the case's
    // listing. It is new for each case, so no name in the trash is taken in advance and the first
    // "a.txt" keeps its name.
    const QByteArray lData = fTop + "/data" + QByteArray::number(fCaseCount);
    fTrash = lData + "/Trash";
    // The home trash is found below XDG_DATA_HOME, so this has to be set before anything is
    // recycled; otherwise the items would go to the trash of the user who runs the test.
    const TScopedEnvironmentVariable lDataHome("XDG_DATA_HOME", lData);
    const TUndoCaseFolder lFolder(lCaseTop);
    lFolder.Folder("one");
    lFolder.Folder("two");
    lFolder.Folder("one/folder");
    lFolder.Put("one/folder/in.txt", "in");
    lFolder.Put("one/a.txt", "a one");
    lFolder.Put("two/a.txt", "a two");
    for (const QByteArray& lName : cHostileNames)
      lFolder.Put("one/" + lName, "content of " + lName);
    QStringList lPaths;
    for (const QByteArray& lRelative : lCase.Recycled)
      lPaths << lFolder.Path(lRelative);

    const QString lScript = DecodeFileName(lCaseTop + ".sh");
    {
      // The inner block drops the writer before the script is read and run. In the cut off case
      // this happens without Finish, after all lines have been written.
      const Ref<IUndoStreamWriter> lWriter = TFileOperationsUndoStreamWriter::Open(lScript, false);
      for (const TDeleteItemResult& lResult : TDeleteOperations::RecycleItems(lPaths, nullptr, lWriter))
        ASSERT_EQ(lResult.Error, 0u) << lResult.Message.toStdString();
      if (lCase.Finished)
        lWriter->Finish();
    }
    // Confirms that the items really left their places. If recycling had done nothing, the tree
    // would already look restored and the comparison after the script would prove nothing. Links
    // are not followed, so a dangling one would count as still there.
    for (const QByteArray& lRelative : lCase.Recycled)
      ASSERT_FALSE(PathExists(lFolder.Path(lRelative), TItemKind::Any, TFollowLinks::No)) << lRelative.constData();
    if (lCase.Meanwhile)
      lCase.Meanwhile(lFolder);

    const QByteArray lText = TFile::ReadAllBytes(lScript);
    TProgramOptions lOptions;
    lOptions.WorkingDirectory = DecodeFileName(lCaseTop);
    const TProgramRun lRun = RunProgram(QStringLiteral("/bin/sh"), {lScript}, lOptions);
    ASSERT_TRUE(lRun.Started);
    EXPECT_EQ(lRun.ExitCode, lCase.ExitCode) << lRun.Errors.constData() << "\n" << lText.constData();
    EXPECT_EQ(lFolder.Listing(), lCase.After) << lRun.Errors.constData() << "\n" << lText.constData();
    // What stays in the trash keeps its info file; what came back has none left.
    TUndoListing lTrashLeft;
    // Just the names matter here, so expected and found entries both carry empty content; the text
    // of the info files is not compared.
    for (const QByteArray& lName : lCase.LeftInTrash) {
      lTrashLeft["files/" + lName] = QByteArray();
      lTrashLeft["info/" + lName + ".trashinfo"] = QByteArray();
    }
    TUndoListing lTrashNow;
    // Keeps the paths with exactly one slash: "files/a.txt" counts, "files/folder/in.txt" does
    // not, as it belongs to the recycled folder above it. Anything directly at the top of the
    // trash is left out as well.
    for (const auto& [lRelative, lContent] : TUndoCaseFolder(fTrash).Listing())
      if (lRelative != "files" && lRelative != "info" && lRelative.count('/') == 1)
        lTrashNow[lRelative] = QByteArray();
    EXPECT_EQ(lTrashNow, lTrashLeft) << lRun.Errors.constData();
    for (const QByteArray& lNamed : lCase.Named)
      EXPECT_TRUE(lRun.Errors.contains(lCaseTop + '/' + lNamed))
          << lNamed.constData() << ": " << lRun.Errors.constData();
    // A cut off run always has its message on standard error, so the demand for silence applies to
    // finished runs alone.
    if (!lCase.Finished) {
      EXPECT_TRUE(lRun.Errors.contains("This undo script is incomplete")) << lRun.Errors.constData();
    } else if (lCase.Named.empty()) {
      EXPECT_TRUE(lRun.Errors.isEmpty()) << lRun.Errors.constData();
    }
  }
}

// Files and a link taken out of an archive by the script's unzip lines: names that unzip
// would read as wildcards or options, beside entries such a pattern would also match, each
// come back with their own content, mode and time (the link with its target); an entry that
// holds another content since is not taken out, but named.
TEST_F(UndoScript, AZippedFileIsTakenOutOfTheArchiveByItsOwnNameAlone)
{
  if (::access("/usr/bin/unzip", X_OK) != 0)
    GTEST_SKIP() << "/usr/bin/unzip is needed to run the undo lines of a zip";
  ASSERT_EQ(::mkdir((fTop + "/case").constData(), 0755), 0);
  const TUndoCaseFolder lFolder(fTop + "/case");
  const QString lArchive = DecodeFileName(fTop + "/a.zip");
  const QByteArray cNames[] = {"a*b", "q?",   "[ab]",       "back\\slash",    "-d x",
                               "-n",  "it's", "two\nlines", "\xff\xfe bytes", "$(touch pwned)"};
  // Entries that a name taken as a pattern or as options would reach instead.
  const QByteArray cDecoys[] = {"axb", "q1", "a", "backslash", "x", "n"};
  {
    // The block ends the update before the script uses the archive. The entries are given a name
    // and content here but no mode or time, so those checked at the end have to come from the
    // script's own lines.
    TZipArchiveUpdate lZip(lArchive);
    for (const QByteArray& lDecoy : cDecoys)
      lZip.AddData(DecodeFileName(lDecoy), "decoy " + lDecoy);
    for (const QByteArray& lName : cNames)
      lZip.AddData(DecodeFileName("files/" + lName), "content of " + lName);
    lZip.AddData(QStringLiteral("files/changed"), "another content since");
    lZip.Commit();
  }
  lFolder.Folder("files");
  // "files/changed" is left out on purpose, as it must not be taken out. The target of the link is
  // itself one of the hostile names.
  TUndoListing lExpected{{"files", cUndoFolderMark}, {"files/link", "-> it's"}};
  std::map<QByteArray, qint64> lTimes;
  const QString lScript = DecodeFileName(fTop + "/undo.sh");
  {
    const Ref<IUndoStreamWriter> lWriter = TFileOperationsUndoStreamWriter::Open(lScript, false);
    for (const QByteArray& lName : cNames) {
      lFolder.Put("files/" + lName, "content of " + lName);
      const QByteArray lPath = lFolder.Top() + "/files/" + lName;
      // A mode that plain creation would not give under the usual umask of 022, where 0666 becomes
      // 0644; the script has to set it.
      ASSERT_EQ(::chmod(lPath.constData(), 0640), 0);
      // The right side is evaluated before the subscript inserts the name, so the size is that of
      // the map so far: 1600000000 for the first name, 1600000060 for the second. Different times
      // show up a line that restores another file's time.
      lTimes[lName] = 1600000000 + 60 * qint64(lTimes.size());
      // The odd nanoseconds show whether the fraction of a second is restored too; a tool that
      // works in whole seconds would lose it.
      const struct timespec lSet[2] = {{0, UTIME_OMIT}, {time_t(lTimes[lName]), 123456789}};
      ASSERT_EQ(::utimensat(AT_FDCWD, lPath.constData(), lSet, AT_SYMLINK_NOFOLLOW), 0);
      lExpected["files/" + lName] = "content of " + lName;
      // The file must still exist when its line is written, with its final mode and time, because
      // these are what the script has to restore. The unlink comes after it for that reason.
      lWriter->WriteUnzip(lArchive, DecodeFileName("files/" + lName), DecodeFileName(lPath));
      ASSERT_EQ(::unlink(lPath.constData()), 0);
    }
    // The content at the time of the line differs from what the archive holds under this name,
    // which is how the case stands for an entry changed since.
    lFolder.Put("files/changed", "zipped content");
    lWriter->WriteUnzip(lArchive, QStringLiteral("files/changed"), lFolder.Path("files/changed"));
    ASSERT_EQ(::unlink((lFolder.Top() + "/files/changed").constData()), 0);
    // No entry "files/link" was added to the archive, so the target can come only from what the
    // writer learns while the link stands here.
    ASSERT_EQ(::symlink("it's", (lFolder.Top() + "/files/link").constData()), 0);
    lWriter->WriteUnzip(lArchive, QStringLiteral("files/link"), lFolder.Path("files/link"));
    ASSERT_EQ(::unlink((lFolder.Top() + "/files/link").constData()), 0);
    lWriter->Finish();
  }
  TProgramOptions lOptions;
  lOptions.WorkingDirectory = DecodeFileName(lFolder.Top());
  const TProgramRun lRun = RunProgram(QStringLiteral("/bin/sh"), {lScript}, lOptions);
  const QByteArray lText = TFile::ReadAllBytes(lScript);
  EXPECT_EQ(lRun.ExitCode, 1) << lRun.Errors.constData() << "\n" << lText.constData();
  // Compared as a whole: the changed entry is named and nothing else is said, so the tools must
  // stay silent for the names that look like options or patterns.
  EXPECT_EQ(lRun.Errors, "Not taken out of the archive: " + lFolder.Top() + "/files/changed\n");
  EXPECT_EQ(lFolder.Listing(), lExpected) << lText.constData();
  for (const QByteArray& lName : cNames) {
    struct stat lStat;
    // Content was covered by the listing; mode and time are checked here, with lstat so that the
    // entry itself is looked at.
    ASSERT_EQ(::lstat((lFolder.Top() + "/files/" + lName).constData(), &lStat), 0) << lName.constData();
    EXPECT_EQ(lStat.st_mode & 07777, 0640u) << lName.constData();
    EXPECT_EQ(lStat.st_mtim.tv_sec, lTimes[lName]) << lName.constData();
    EXPECT_EQ(lStat.st_mtim.tv_nsec, 123456789) << lName.constData();
  }
}

TEST_F(UndoScript, AnAppendedScriptUndoesBothRunsAndKeepsOneHeader)
{
  // The test folder itself serves as the case folder, so the script is part of the listing. That
  // is why single entries are checked at the end and not the whole map.
  const TUndoCaseFolder lFolder(fTop);
  lFolder.Put("a.txt", "a");
  lFolder.Put("b.txt", "b");
  lFolder.Folder("dest");
  const QString lScript = lFolder.Path("undo.sh");
  for (const QByteArray& lName : {QByteArray("a.txt"), QByteArray("b.txt")}) {
    const Ref<IUndoStreamWriter> lWriter = TFileOperationsUndoStreamWriter::Open(lScript, false);
    TUndoOperation{lFolder, *lWriter}.Move(lName, "dest/" + lName);
    lWriter->Finish();
  }
  // The first run's copy of a: changed, so the first run's status must reach the end.
  lFolder.Put("dest/a.txt", "a");
  // Takes the old place of the first run's file, so that one cannot return, while the second run's
  // "b.txt" can. The final status must still be 1.
  lFolder.Put("a.txt", "taken");
  const QByteArray lText = TFile::ReadAllBytes(lScript);
  EXPECT_EQ(lText.count("#!/bin/sh"), 1);
  // The status may be set to 0 just once in the file. A second assignment at the start of the
  // appended part would wipe out a failure recorded before it.
  EXPECT_EQ(lText.count("korvalin_undo_status=0"), 1);
  TProgramOptions lOptions;
  lOptions.WorkingDirectory = DecodeFileName(fTop);
  const TProgramRun lRun = RunProgram(QStringLiteral("/bin/sh"), {lScript}, lOptions);
  EXPECT_EQ(lRun.ExitCode, 1) << lText.constData();
  const TUndoListing lAfter = lFolder.Listing();
  EXPECT_EQ(lAfter.at("b.txt"), "b");
  EXPECT_EQ(lAfter.at("a.txt"), "taken");
  EXPECT_EQ(lAfter.count("dest/b.txt"), 0u);
  EXPECT_TRUE(lRun.Errors.contains(fTop + "/dest/a.txt")) << lRun.Errors.constData();
}

TEST_F(UndoScript, AFinalLinkAtTheScriptNameIsNotWrittenThrough)
{
  const TUndoCaseFolder lFolder(fTop);
  lFolder.Put("victim", "keep me");
  ASSERT_EQ(::symlink("victim", (fTop + "/undo.sh").constData()), 0);
  // Opening must fail with a system error and not follow the link; otherwise the script would be
  // written into "victim".
  EXPECT_THROW(TFileOperationsUndoStreamWriter::Open(lFolder.Path("undo.sh"), false), EOSError);
  EXPECT_EQ(TFile::ReadAllBytes(lFolder.Path("victim")), "keep me");
  // The mode is checked besides the content, since a script gets 0700 and a chmod through the link
  // would change the target without writing to it. The value holds under a umask that leaves 0644
  // whole, such as 022.
  struct stat lStat;
  ASSERT_EQ(::stat((fTop + "/victim").constData(), &lStat), 0);
  EXPECT_EQ(lStat.st_mode & 07777, 0644u);
}

} // namespace
