// The shell item over path segments: paths and segments as bytes, lazy resolution by lstat,
// comparisons and hierarchy, attributes and column values, new folders and renames that
// never replace, and the special folders of the tree roots.
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileTypes.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/QivItemIdList.h"
#include "tests/sizetree/HierarchicalDataTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test works in a temporary folder of its own. The helpers take and return paths as bytes, so
// a test can use names that are not valid text.
class TQivItemIdListTest : public ::testing::Test
{
protected:
  // Names that are no UTF-8 are removed by their bytes (QDir would lose them).
  void TearDown() override
  {
    // Automatic removal is switched off because the tree is removed here by bytes, before the
    // destructor of fDir runs.
    fDir.setAutoRemove(false);
    EXPECT_TRUE(RemoveTreeAt(Root()));
  }
  QTemporaryDir fDir;
  QByteArray Root() const { return EncodeFileName(fDir.path()); }
  // Makes a file (with pContent) or, for a name ending in "/", a folder below the folder.
  QByteArray Put(const QByteArray& pName, const QByteArray& pContent = "x")
  {
    const QByteArray lPath = Root() + "/" + pName;
    // mkdir makes one level, so a test has to put "home/.local/" before "home/.local/share/". The
    // returned path has lost its closing slash and compares directly with the path of an item.
    if (pName.endsWith('/')) {
      EXPECT_EQ(::mkdir(lPath.constData(), 0755), 0) << lPath.constData();
      return lPath.chopped(1);
    }
    // O_EXCL makes a second Put of the same name fail, even where the name is a dangling link, so
    // a test cannot overwrite its own fixture unnoticed.
    const int lFile = ::open(lPath.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    EXPECT_GE(lFile, 0) << lPath.constData();
    EXPECT_EQ(::write(lFile, pContent.constData(), size_t(pContent.size())), pContent.size());
    ::close(lFile);
    return lPath;
  }
  // Because lstat does not follow links, a dangling link counts as existing. Every failure of
  // lstat, not just a missing name, reads as false.
  static bool Exists(const QByteArray& pPath)
  {
    struct stat lStat;
    return ::lstat(pPath.constData(), &lStat) == 0;
  }
  static Ref<IItemIdList> Item(const QByteArray& pPath) { return TQivItemIdList::FromBytes(pPath, true); }
};

TEST_F(TQivItemIdListTest, PathsAreKeptInOneFormAndSplitIntoSegments)
{
  // Empty segments are dropped, so "//a//b" has depth 2. ".." stays a segment of its own and
  // "/a/../b" has depth 3: if "a" were a link, cutting the pair out of the text could name a
  // different place. The root has no segments and its name is "/".
  struct TCase
  {
    const char* Given;
    const char* Path;
    int Depth;
    const char* Name;
  } const lCases[] = {
      {"/a/b/", "/a/b", 2, "b"}, {"//a//b", "/a/b", 2, "b"}, {"/", "/", 0, "/"}, {"/a/../b", "/a/../b", 3, "b"}};
  for (const TCase& lCase : lCases) {
    const Ref<IItemIdList> lItem = Make<TQivItemIdList>(S(lCase.Given));
    EXPECT_EQ(lItem->Path(), S(lCase.Path)) << lCase.Given;
    EXPECT_EQ(lItem->Depth(), lCase.Depth) << lCase.Given;
    EXPECT_EQ(lItem->Name(), S(lCase.Name)) << lCase.Given;
    EXPECT_TRUE(lItem->IsAbsolute()) << lCase.Given;
    EXPECT_FALSE(lItem->IsResolved()) << lCase.Given; // making an item asks nothing
  }
}

TEST_F(TQivItemIdListTest, AnEmptyPathIsTheVirtualComputer)
{
  // An empty path is a valid item here, not a missing one. Parse treats the same empty text
  // differently and gives an invalid item.
  const Ref<IItemIdList> lComputer = Make<TQivItemIdList>(QString());
  EXPECT_FALSE(lComputer->IsInvalid());
  EXPECT_TRUE(lComputer->Path().isEmpty());
  EXPECT_EQ(lComputer->Depth(), 0);
  EXPECT_EQ(lComputer->SpecialFolder(), SF_DRIVES);
  EXPECT_EQ(lComputer->DisplayName(dnfNormal), S("Computer"));
  EXPECT_TRUE(lComputer->IsFolder());
  // Computer lies above every absolute path without being a prefix of segments on disk, and has
  // itself no parent and no name that could be changed.
  EXPECT_TRUE(lComputer->IsParentOf(Item(Root()), false, ilcExact));
  EXPECT_THROW(lComputer->GetParent(), ENavloraError);
  EXPECT_THROW(lComputer->Rename(S("x"), 0, false), ENavloraError);
}

TEST_F(TQivItemIdListTest, AMissingPathResolvesOnceToAnInvalidItemThatKeepsItsPath)
{
  const QByteArray lPath = Root() + "/missing";
  const Ref<IItemIdList> lItem = Item(lPath);
  EXPECT_FALSE(lItem->IsResolved());
  // This question is what triggers the lstat. The item then counts as resolved although nothing
  // was found, so a negative answer is kept just like a positive one.
  EXPECT_TRUE(lItem->IsInvalid());
  EXPECT_TRUE(lItem->IsResolved());
  EXPECT_EQ(EncodeFileName(lItem->Path()), lPath);
  EXPECT_TRUE(lItem->DisplayName(dnfNormal).isEmpty());
  EXPECT_FALSE(lItem->HasAttributes(SFGAO_FILESYSTEM));
  // Made later, the file is not seen until the item is reloaded.
  Put("missing");
  EXPECT_TRUE(lItem->IsInvalid());
  // Reload asks the disk again and returns whether the path is there now.
  EXPECT_TRUE(lItem->Reload());
  EXPECT_FALSE(lItem->IsInvalid());
  try {
    // "missing" is a regular file by now, so nothing can exist below it and the new item is
    // invalid. Asking an invalid item for its parent raises an error instead of cutting the last
    // segment off the text.
    Item(lPath + "/below")->GetParent();
    FAIL() << "no exception";
  } catch (const ENavloraError& lError) {
    EXPECT_TRUE(lError.Message().startsWith(S("Could not get the parent ItemIdList for invalid ItemIdList: ")));
  }
}

TEST_F(TQivItemIdListTest, NamesThatAreNoTextStayTheirBytes)
{
  // The first name is not valid UTF-8, the second is UTF-8 beyond ASCII, and the third holds a
  // backslash, wildcards, a tab and a newline, which are all ordinary bytes in a Linux name.
  for (const QByteArray& lName : {QByteArray("\xff\xfe.txt"), QByteArray("caf\xc3\xa9"), QByteArray("a\\b*?\t\n")}) {
    const QByteArray lPath = Put(lName);
    const Ref<IItemIdList> lItem = Item(lPath);
    ASSERT_FALSE(lItem->IsInvalid()) << lName.toHex().constData();
    EXPECT_EQ(EncodeFileName(lItem->Name()), lName);
    EXPECT_EQ(EncodeFileName(lItem->Path()), lPath);
    EXPECT_EQ(EncodeFileName(lItem->GetLastPart()->Name()), lName);
    // The item made from its own text is the same item.
    EXPECT_TRUE(Make<TQivItemIdList>(lItem->Path())->Equals(lItem, ilcExact));
  }
}

TEST_F(TQivItemIdListTest, HierarchyByPrefixesOfSegments)
{
  const Ref<IItemIdList> lItem = Make<TQivItemIdList>(S("/a/b/c"));
  // The number says how many leading segments are kept: of "/a/b/c", 0 leaves the root and 2
  // leaves "/a/b". A count above the depth gives the whole path, while a negative one is an
  // argument error.
  EXPECT_EQ(lItem->GetStartItemIdList(0)->Path(), S("/"));
  EXPECT_EQ(lItem->GetStartItemIdList(2)->Path(), S("/a/b"));
  EXPECT_TRUE(lItem->GetStartItemIdList(3)->Equals(lItem, ilcExact));
  EXPECT_TRUE(lItem->GetStartItemIdList(9)->Equals(lItem, ilcExact));
  EXPECT_THROW(lItem->GetStartItemIdList(-1), EArgumentException);
  // The root does not offer Computer as its parent; it raises the same kind of error as Computer
  // itself.
  EXPECT_THROW(Make<TQivItemIdList>(S("/"))->GetParent(), ENavloraError);

  const Ref<IItemIdList> lFolder = Item(Put("f/"));
  const Ref<IItemIdList> lFile = Item(Put("f/g.txt"));
  EXPECT_TRUE(lFile->GetParent()->Equals(lFolder, ilcExact));
  const Ref<IItemIdList> lLast = lFile->GetLastPart();
  // The last part is relative, one segment without a place. It becomes usable again through
  // Concat, which puts it below a folder and gives an absolute item that resolves on disk.
  EXPECT_FALSE(lLast->IsAbsolute());
  EXPECT_EQ(lLast->Depth(), 1);
  EXPECT_TRUE(lLast->Path().isEmpty()); // a relative list names nothing on its own
  EXPECT_TRUE(lFolder->Concat(lLast)->Equals(lFile, ilcExact));
  EXPECT_FALSE(lFolder->Concat(lLast)->IsInvalid());
  // With nothing to append, Concat hands back the very same object, which is why the pointers are
  // compared.
  EXPECT_EQ(lFolder->Concat(nullptr).get(), lFolder.get());
}

TEST_F(TQivItemIdListTest, ComparisonsAreByteWiseAndCaseSensitive)
{
  const auto P = [](const char* pPath) { return Ref<IItemIdList>(Make<TQivItemIdList>(S(pPath))); };
  EXPECT_TRUE(P("/tmp/x/")->Equals(P("/tmp/x"), ilcDisplay));
  // Case counts even in the ilcDisplay comparison, since "X" and "x" can be two different files.
  EXPECT_FALSE(P("/tmp/X")->Equals(P("/tmp/x"), ilcDisplay));
  EXPECT_FALSE(P("/tmp/x")->Equals(nullptr, ilcDisplay));
  // A null item is neither an error nor equal to anything: each item sorts before it.
  EXPECT_EQ(P("/tmp/x")->CompareTo(nullptr, ilcDisplay), -1);
  // Segment order: a folder before what lies in it, and "/a/b" before "/a-b" ('/' is no
  // character of a segment).
  const QList<const char*> lOrdered = {"/a", "/a/b", "/a/c", "/a-b", "/b"};
  // Each neighbouring pair is compared in both directions. Comparing the plain text would put
  // "/a-b" before "/a/b", as '-' (0x2D) is less than '/' (0x2F); by segments "a" is a prefix of
  // "a-b" and comes first.
  for (qsizetype i = 0; i + 1 < lOrdered.size(); ++i) {
    EXPECT_LT(P(lOrdered[i])->CompareTo(P(lOrdered[i + 1]), ilcDisplay), 0) << lOrdered[i];
    EXPECT_GT(P(lOrdered[i + 1])->CompareTo(P(lOrdered[i]), ilcDisplay), 0) << lOrdered[i];
  }
  // Items of other implementations compare by their path.
  const Ref<IItemIdList> lForeign = Make<TTestItemIdList>(S("/tmp/x"));
  EXPECT_TRUE(P("/tmp/x")->Equals(lForeign, ilcDisplay));
  EXPECT_TRUE(P("/tmp")->IsParentOf(lForeign, false, ilcExact));
}

TEST_F(TQivItemIdListTest, ParentTests)
{
  const auto P = [](const char* pPath) { return Ref<IItemIdList>(Make<TQivItemIdList>(S(pPath))); };
  // "/ab" begins with the text "/a" but not with the segment "a", so it is no child. "/a/" is kept
  // as "/a" and therefore equals its parent, which counts only where equals are accepted.
  struct TCase
  {
    const char* Parent;
    const char* Child;
    bool AcceptsEquals;
    bool Expected;
  } const lCases[] = {{"/a", "/a/b", false, true}, {"/a", "/a", false, false}, {"/a", "/a/", true, true},
                      {"/a", "/ab", true, false},  {"/", "/a", false, true},   {"/a/b", "/a", true, false},
                      {"/A", "/a/b", false, false}};
  for (const TCase& lCase : lCases)
    EXPECT_EQ(P(lCase.Parent)->IsParentOf(P(lCase.Child), lCase.AcceptsEquals, ilcExact), lCase.Expected)
        << lCase.Parent << " " << lCase.Child;
}

TEST_F(TQivItemIdListTest, AttributesComeFromLstat)
{
  const QByteArray lFolder = Put("folder/");
  const QByteArray lFile = Put("folder/.hidden.txt", "12345");
  const QByteArray lLink = Root() + "/link";
  // The target is relative text, to be read from the folder that holds the link. LinkTarget is
  // expected to give the absolute folder item.
  ASSERT_EQ(::symlink("folder", lLink.constData()), 0);
  const QByteArray lFlat = Put("flat/");
  Put("flat/only-a-file");

  const Ref<IItemIdList> lFolderItem = Item(lFolder), lFileItem = Item(lFile), lLinkItem = Item(lLink);
  EXPECT_TRUE(lFolderItem->IsFolder());
  EXPECT_TRUE(lFolderItem->HasAttributes(SFGAO_BROWSABLE));
  // "folder" holds nothing but a hidden file, and a file does not count as a subfolder. The test's
  // root holds folders and answers yes.
  EXPECT_FALSE(lFolderItem->HasAttributes(SFGAO_HASSUBFOLDER));
  EXPECT_TRUE(Item(Root())->HasAttributes(SFGAO_HASSUBFOLDER));
  EXPECT_FALSE(Item(lFlat)->HasAttributes(SFGAO_HASSUBFOLDER));
  EXPECT_FALSE(lFileItem->IsFolder());
  EXPECT_TRUE(lFileItem->HasAttributes(SFGAO_STREAM));
  // The leading dot of ".hidden.txt" is what makes the file hidden.
  EXPECT_TRUE(lFileItem->HasAttributes(SFGAO_HIDDEN));
  EXPECT_TRUE(lFileItem->HasAttributes(SFGAO_FILESYSTEM));
  // A link to a folder is a link, not a folder: nothing is followed.
  EXPECT_TRUE(lLinkItem->HasAttributes(SFGAO_LINK));
  EXPECT_FALSE(lLinkItem->IsFolder());
  EXPECT_TRUE(lLinkItem->LinkTarget()->Equals(lFolderItem, ilcExact));
  // An item that is no link returns itself, the same object, so a caller need not test for a link
  // first.
  EXPECT_EQ(lFolderItem->LinkTarget().get(), lFolderItem.get());
  // Root may write whatever the mode bits say, so the read-only answer is checked for an ordinary
  // user alone.
  if (!IsRunningAsRoot()) {
    ASSERT_EQ(::chmod(lFile.constData(), 0444), 0);
    EXPECT_TRUE(Item(lFile)->HasAttributes(SFGAO_READONLY));
    EXPECT_FALSE(lFileItem->HasAttributes(SFGAO_READONLY)); // resolved before the change
  }
}

TEST_F(TQivItemIdListTest, ColumnValuesOfTheCatalogue)
{
  const QByteArray lFile = Put("report.txt", QByteArray(1500, 'r'));
  const Ref<TQivItemIdList> lItem = TQivItemIdList::FromBytes(lFile, true);
  struct statx lStat;
  // The expected time is read straight from the kernel, so the column value is checked against the
  // file's real modification time and not against a clock reading that could differ.
  ASSERT_EQ(::statx(AT_FDCWD, lFile.constData(), AT_SYMLINK_NOFOLLOW, STATX_MTIME, &lStat), 0);
  EXPECT_EQ(lItem->GetPlainValue(TShellColumns::Size()), 1500);
  // Sizes are rounded up to whole kilobytes: 1500 / 1024 is about 1.46, which rounding to the
  // nearest would show as 1 KB.
  EXPECT_EQ(lItem->GetFormattedString(TShellColumns::Size()), S("2 KB"));
  EXPECT_EQ(lItem->GetPropertyValue(TShellColumns::Name()).ToString(), S("report.txt"));
  // The path column holds the folder the file lies in, without the file's own name.
  EXPECT_EQ(lItem->GetPropertyValue(TShellColumns::Path()).ToString(), fDir.path());
  EXPECT_EQ(lItem->GetPropertyValue(TShellColumns::ElementType()).ToString(), FileTypeOfExtension(S("txt")));
  EXPECT_EQ(lItem->GetPropertyValue(TShellColumns::FileExtension()).ToString(), S(".txt"));
  EXPECT_EQ(uint64_t(lItem->GetPlainValue(TShellColumns::WriteTime())),
            TQivFileTime::FromStatxTimestamp(lStat.stx_mtime).Date);
  // A column without a value gives NoPlainValue, which keeps it apart from a real number such as
  // 0.
  EXPECT_EQ(lItem->GetPlainValue(TShellColumns::Subject()), NoPlainValue);
  // The empty Subject is left out completely, so the text is the bare name with no separator or
  // blank entry before it.
  EXPECT_EQ(lItem->GetShellInformation({TShellColumns::Subject(), TShellColumns::Name()}, true), S("report.txt"));
  const Ref<TQivItemIdList> lFolder = TQivItemIdList::FromBytes(Root(), true);
  // A folder's size is empty and not 0, so it cannot be mistaken for that of an empty file.
  EXPECT_TRUE(lFolder->GetPropertyValue(TShellColumns::Size()).IsEmpty());
  EXPECT_EQ(lFolder->GetPropertyValue(TShellColumns::ElementType()).ToString(), S("Folder"));
  EXPECT_TRUE(TQivItemIdList::FromBytes(Root() + "/none", true)->GetPropertyValue(TShellColumns::Name()).IsEmpty());
}

TEST_F(TQivItemIdListTest, NewFoldersTakeTheNextFreeName)
{
  const Ref<IItemIdList> lFolder = Item(Root());
  // An empty name asks for the default one. The first folder gets it bare, and the number in
  // brackets starts at 1 for the second, so three calls end at "New Folder (2)".
  const Ref<IItemIdList> lFirst = lFolder->CreateNewFolder(QString());
  const Ref<IItemIdList> lSecond = lFolder->CreateNewFolder(QString());
  const Ref<IItemIdList> lThird = lFolder->CreateNewFolder(QString());
  EXPECT_EQ(lFirst->Name(), S("New Folder"));
  EXPECT_EQ(lSecond->Name(), S("New Folder (1)"));
  EXPECT_EQ(lThird->Name(), S("New Folder (2)"));
  EXPECT_TRUE(lThird->IsFolder());
  EXPECT_EQ(lFolder->CreateNewFolder(S("named"))->Path(), fDir.path() + S("/named"));
  // A new folder has to be one segment directly below its parent. "a/b" would reach into another
  // folder, and "." and ".." are names that already have a meaning.
  for (const char* lBad : {"a/b", "..", "."}) {
    try {
      lFolder->CreateNewFolder(S(lBad));
      ADD_FAILURE() << lBad;
    } catch (const ENavloraError& lError) {
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_INVALID_NAME)) << lBad;
    }
  }
  // The refusal comes before anything is made: not even the first segment of "a/b" is left behind.
  EXPECT_FALSE(Exists(Root() + "/a"));
  EXPECT_THROW(Item(Put("file"))->CreateNewFolder(S("x")), ENavloraError);
}

TEST_F(TQivItemIdListTest, RenamesRefuseBadNamesAndNeverReplace)
{
  const QByteArray lOld = Put("old.txt", "old");
  const QByteArray lTaken = Put("taken.txt", "taken");
  const Ref<IItemIdList> lItem = Item(lOld);
  // A NUL inside the name would end it early in a system call, and the file would silently be
  // renamed to "a".
  const QString lNul = S("a") + QChar(0) + S("b");
  for (const QString& lBad : {QString(), S("."), S(".."), S("a/b"), S("/"), lNul}) {
    try {
      lItem->Rename(lBad, 0, true);
      ADD_FAILURE() << lBad.toStdString();
    } catch (const ENavloraError& lError) {
      EXPECT_EQ(lError.Message(), S("Element cannot be renamed"));
      EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_INVALID_NAME));
    }
  }
  // A plain rename in POSIX replaces an existing file without asking, so a taken name has to be
  // refused explicitly and reported with its own code.
  try {
    lItem->Rename(S("taken.txt"), 0, true);
    ADD_FAILURE() << "replaced";
  } catch (const ENavloraError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_ALREADY_EXISTS));
  }
  // A link at the target is not followed or replaced either.
  ASSERT_EQ(::symlink("nowhere", (Root() + "/dangling").constData()), 0);
  // The link points nowhere, so a check that followed it would take the name for free.
  EXPECT_THROW(lItem->Rename(S("dangling"), 0, true), ENavloraError);
  // After all the refusals the file is still in its place and the item still names it; the content
  // of the other file shows that it was not overwritten.
  EXPECT_TRUE(Exists(lOld));
  EXPECT_EQ(EncodeFileName(lItem->Path()), lOld);
  QFile lTakenFile(DecodeFileName(lTaken));
  ASSERT_TRUE(lTakenFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(lTakenFile.readAll(), QByteArray("taken"));

  // With the update flag set, the item itself moves to the new path and is valid there, even under
  // a name that is not UTF-8.
  lItem->Rename(DecodeFileName(QByteArray("new \xff.txt")), 0, true);
  EXPECT_FALSE(Exists(lOld));
  EXPECT_EQ(EncodeFileName(lItem->Name()), QByteArray("new \xff.txt"));
  EXPECT_FALSE(lItem->IsInvalid());
  // Without the update flag the item keeps the old path, which is gone.
  const Ref<IItemIdList> lOther = Item(lTaken);
  lOther->Rename(S("moved.txt"), 0, false);
  EXPECT_EQ(EncodeFileName(lOther->Path()), lTaken);
  EXPECT_FALSE(lOther->Reload());
  EXPECT_TRUE(Exists(Root() + "/moved.txt"));
}

TEST_F(TQivItemIdListTest, SpecialFoldersFollowTheEnvironment)
{
  const QByteArray lHome = Put("home/");
  Put("home/.config/");
  Put("home/Docs/");
  Put("home/.local/");
  Put("home/.local/share/");
  Put("home/.local/share/Trash/");
  Put("home/.local/share/Trash/files/");
  // $HOME in this file stands for the home folder. Documents gets a folder of its own, while Music
  // is set to the home itself, which is how user-dirs.dirs switches an entry off.
  Put("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"$HOME\"\n");
  // The three variables are set before the first special folder is asked for, so the answers come
  // from the test's tree and not from the home of whoever runs it.
  const TScopedEnvironmentVariable lHomeVariable("HOME", lHome);
  const TScopedEnvironmentVariable lConfig("XDG_CONFIG_HOME", lHome + "/.config");
  const TScopedEnvironmentVariable lData("XDG_DATA_HOME", lHome + "/.local/share");

  const Ref<IItemIdList> lDocuments = TQivItemIdList::CreateForSpecialFolder(SF_PERSONAL);
  EXPECT_EQ(EncodeFileName(lDocuments->Path()), lHome + "/Docs");
  EXPECT_EQ(lDocuments->SpecialFolder(), SF_PERSONAL);
  // The kind is recognised from the path, so an item made from plain bytes gives the same answer
  // as one made for the special folder, with or without a closing slash.
  EXPECT_EQ(Item(lHome + "/Docs/")->SpecialFolder(), SF_PERSONAL);
  EXPECT_EQ(Item(lHome)->SpecialFolder(), SF_PROFILE);
  EXPECT_EQ(Item(lHome + "/.config")->SpecialFolder(), SF_APPDATA);
  EXPECT_EQ(Item(lHome + "/Docs/x")->SpecialFolder(), SF_UNKNOWN); // not there
  const Ref<IItemIdList> lTrash = TQivItemIdList::CreateForSpecialFolder(SF_BITBUCKET);
  EXPECT_EQ(EncodeFileName(lTrash->Path()), lHome + "/.local/share/Trash/files");
  // The trash item stands for the "files" folder inside Trash but is not shown under that name.
  EXPECT_EQ(lTrash->DisplayName(dnfNormal), S("Trash"));
  EXPECT_EQ(Item(lHome + "/.local/share/Trash/files")->SpecialFolder(), SF_BITBUCKET);
  // Inside the trash nothing is browsed.
  const QByteArray lTrashed = Put("home/.local/share/Trash/files/gone/");
  // A trashed folder stays a folder; it just loses the attribute that lets it be browsed.
  EXPECT_TRUE(Item(lTrashed)->IsFolder());
  EXPECT_FALSE(Item(lTrashed)->HasAttributes(SFGAO_BROWSABLE));
  EXPECT_TRUE(TQivItemIdList::IsParentOf(SF_BITBUCKET, Item(lTrashed), false));
  // Switched off (the home itself), not there, and no counterpart: invalid items.
  EXPECT_TRUE(TQivItemIdList::CreateForSpecialFolder(SF_MY_MUSIC)->IsInvalid());
  EXPECT_TRUE(TQivItemIdList::CreateForSpecialFolder(SF_MY_VIDEOS)->IsInvalid());
  EXPECT_TRUE(TQivItemIdList::CreateForSpecialFolder(SF_PRINTERS)->IsInvalid());
  EXPECT_FALSE(TQivItemIdList::CreateForSpecialFolder(SF_DRIVES)->IsInvalid());
}

TEST_F(TQivItemIdListTest, EveryTrashOfTheUserIsARoot)
{
  const QByteArray lData = Put("data/");
  Put("data/Trash/");
  Put("data/Trash/files/");
  const QByteArray lVolume = Put("volume/");
  // The test folder itself plays the first mount point, so its trash lies directly in it. The
  // user's number is part of the name, which keeps the trashes of several users on one volume
  // apart.
  Put(".Trash-" + QByteArray::number(::getuid()) + "/"); // of the test folder's own "volume"
  Put(".Trash-" + QByteArray::number(::getuid()) + "/files/");
  Put("volume/.Trash-" + QByteArray::number(::getuid()) + "/"); // no "files": not listed
  const TScopedEnvironmentVariable lDataHome("XDG_DATA_HOME", lData);
  // The mount entries are filled in by hand, so the result does not depend on the volumes of the
  // machine.
  TMountEntry lRoot, lOther;
  lRoot.MountPoint = fDir.path();
  lOther.MountPoint = DecodeFileName(lVolume);
  const QList<Ref<IItemIdList>> lTrashes = TQivItemIdList::CreateTrashFolders({lRoot, lOther});
  // Three trashes are there but two are listed: the one of the home comes first, then that of the
  // first mount point. The second volume's trash has no "files" folder.
  ASSERT_EQ(lTrashes.size(), 2);
  EXPECT_EQ(EncodeFileName(lTrashes.at(0)->Path()), lData + "/Trash/files");
  EXPECT_EQ(EncodeFileName(lTrashes.at(1)->Path()), Root() + "/.Trash-" + QByteArray::number(::getuid()) + "/files");
  for (const Ref<IItemIdList>& lTrash : lTrashes) {
    EXPECT_EQ(lTrash->SpecialFolder(), SF_BITBUCKET);
    EXPECT_EQ(lTrash->DisplayName(dnfNormal), S("Trash"));
  }
}

TEST_F(TQivItemIdListTest, ParseTakesPathsAndLocalFileUris)
{
  EXPECT_TRUE(TQivItemIdList::Parse(QString())->IsInvalid());
  EXPECT_TRUE(TQivItemIdList::Parse(S("  "))->IsInvalid());
  EXPECT_EQ(TQivItemIdList::Parse(S("/tmp/a"))->Path(), S("/tmp/a"));
  // Percent codes are turned into bytes, not characters: %20 becomes a space and %FF the single
  // byte 0xFF, which would be lost if the result were read as UTF-8.
  EXPECT_EQ(EncodeFileName(TQivItemIdList::Parse(S("file:///tmp/x%20y%FF"))->Path()), QByteArray("/tmp/x y\xff"));
  // "localhost" names this machine and is accepted like an empty host; another host gives an
  // invalid item instead of a local path of the same name.
  EXPECT_EQ(TQivItemIdList::Parse(S("file://localhost/tmp"))->Path(), S("/tmp"));
  EXPECT_TRUE(TQivItemIdList::Parse(S("file://elsewhere/tmp"))->IsInvalid());
}

} // namespace
