// The places of the "shell:" target read from a temporary home: the trash folders' items
// with their original paths (names with a newline and invalid UTF-8, malformed information,
// links planted in the trash), the addresses, the user folders and bookmarks of Libraries
// and Quick Access, the recently used files, and permanent deletes of trash items.
#include "core/base/Qiv.Exceptions.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.RecentFiles.h"
#include "platform/Platform.TrashItems.h"
#include "targets/shell/Qiv.RootOperations.Shell.h"
#include "targets/shell/Qiv.Shell.Places.h"
#include "targets/shell/Qiv.Shell.StorageService.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes pContent to the file at the bytes pPath, making its folders.
void WriteBytes(const QByteArray& pPath, const QByteArray& pContent)
{
  // Callers pass absolute paths, so the last slash parts folder from name; mkpath succeeds when
  // the folder is already there, which lets several files share one.
  const QByteArray lFolder = pPath.left(pPath.lastIndexOf('/'));
  ASSERT_TRUE(QDir().mkpath(DecodeFileName(lFolder)));
  // The raw bytes go straight to open, so a name that is no UTF-8 reaches the disk unchanged.
  // O_TRUNC lets a test write the same path again with shorter content and find nothing of the old
  // text behind it.
  const int lFile = ::open(pPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(lFile, 0) << pPath.constData();
  // A short write counts as a failure too. The ASSERT macros need a function that returns void,
  // and a failure here leaves this helper but not the test that called it.
  ASSERT_EQ(::write(lFile, pContent.constData(), size_t(pContent.size())), pContent.size());
  ::close(lFile);
}

// The path goes in as it is, so the caller does the percent-encoding: a newline has to come as
// %0A, since a raw one would end the Path line early and put the rest on a line of its own.
QByteArray InfoText(const QByteArray& pEncodedPath, const QByteArray& pDate = "2027-01-02T10:20:30")
{
  return "[Trash Info]\nPath=" + pEncodedPath + "\nDeletionDate=" + pDate + "\n";
}

// lstat looks at the entry itself, so a link counts as existing even when its target is gone. The
// delete test needs this to tell a removed link from a dangling one. Every failure of lstat reads
// as "not there".
bool Exists(const QByteArray& pPath)
{
  struct stat lStat;
  return ::lstat(pPath.constData(), &lStat) == 0;
}

// Googletest builds a new fixture object for each test, so each one gets its own folder and home
// and no trash, bookmarks or lists carry over between tests.
class ShellPlaces : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // QTemporaryDir reports a failed creation only through isValid; without this check the paths
    // below would be built on an unusable folder.
    ASSERT_TRUE(fDir.isValid());
    fHome = fDir.path() + S("/home");
    ASSERT_TRUE(QDir().mkpath(fHome));
    // The variables have to be set before a test calls the code that looks up the places, hence
    // here and not in the tests.
    fVariables.emplace_back(std::make_unique<TScopedEnvironmentVariable>("HOME", EncodeFileName(fHome)));
    // The folder is "data" and not the standard's default ".local/share", so a lookup that ignored
    // XDG_DATA_HOME would not find the items planted here. "config" does the same for
    // XDG_CONFIG_HOME.
    fVariables.emplace_back(
        std::make_unique<TScopedEnvironmentVariable>("XDG_DATA_HOME", EncodeFileName(fHome + S("/data"))));
    fVariables.emplace_back(
        std::make_unique<TScopedEnvironmentVariable>("XDG_CONFIG_HOME", EncodeFileName(fHome + S("/config"))));
  }

  // Names that are no UTF-8 are beyond QTemporaryDir's own removal.
  void TearDown() override { EXPECT_TRUE(RemoveTreeAt(EncodeFileName(fDir.path()))); }

  // Returned as bytes, not as a QString, because the tests append item names that are no UTF-8.
  QByteArray Trash() const { return EncodeFileName(fHome + S("/data/Trash")); }

  // Puts an item into the home trash by hand: files/NAME (a file with pContent) and its
  // information (none when pInfo is null).
  void Trashed(const QByteArray& pName, const QByteArray& pContent, const QByteArray& pInfo) const
  {
    WriteBytes(Trash() + "/files/" + pName, pContent);
    // isNull is not isEmpty: QByteArray() leaves the information file out, while an empty but
    // non-null array would still create one of zero bytes.
    if (!pInfo.isNull())
      WriteBytes(Trash() + "/info/" + pName + ".trashinfo", pInfo);
  }

  // The home trash's items by name.
  QMap<QByteArray, TTrashItem> HomeItems() const
  {
    // The flag is true for the home trash and false for the volume trashes further down. With
    // true, a relative original path is an error of the item; with false, it is resolved against
    // the volume's top folder.
    const TTrashListing lListing = ListTrashFolder(DecodeFileName(Trash()), true);
    // EXPECT and not ASSERT, since an ASSERT cannot be used in a function that returns a value;
    // the message is printed to show which step failed.
    EXPECT_EQ(lListing.Error, 0) << lListing.Message.toStdString();
    QMap<QByteArray, TTrashItem> lItems;
    // Inserting a name twice keeps one entry, so an item listed double does not show in the size
    // of the map.
    for (const TTrashItem& lItem : lListing.Items)
      lItems.insert(lItem.Name, lItem);
    return lItems;
  }

  // Members are destroyed in reverse order: the variable guards go first and the folder object
  // last, after TearDown has already emptied the disk.
  QTemporaryDir fDir;
  QString fHome;
  // Held by pointer in a vector because the guards can be made only in SetUp, once the path of the
  // home is known.
  std::vector<std::unique_ptr<TScopedEnvironmentVariable>> fVariables;
};

TEST_F(ShellPlaces, TrashItemsCarryTheirOriginalPathsAndDates)
{
  Trashed("report.txt", "12345", InfoText("/home/u/docs/report.txt"));
  // A name with a newline and one that is no UTF-8, percent-encoded in their information.
  Trashed("two\nlines", "ab", InfoText("/home/u/two%0Alines", "2026-12-31T23:59:59"));
  // The byte E9 alone is no valid UTF-8. The hex escape ends at the dot, which is no hex digit; a
  // following letter from a to f would be taken into it.
  Trashed("caf\xe9.txt", "abc", InfoText("/home/u/caf%E9.txt"));
  // A folder with content, and a link planted as an item: listed as the link it is.
  WriteBytes(Trash() + "/files/photos/a.jpg", QByteArray(100, 'x'));
  WriteBytes(Trash() + "/info/photos.trashinfo", InfoText("/home/u/Pictures/photos"));
  // The target need not be touched: what counts is that /etc is a folder, so a listing that
  // followed the link would report a folder instead of a link.
  ASSERT_EQ(::symlink("/etc", (Trash() + "/files/planted").constData()), 0);
  WriteBytes(Trash() + "/info/planted.trashinfo", InfoText("/home/u/planted"));

  const QMap<QByteArray, TTrashItem> lItems = HomeItems();
  struct TCase
  {
    QByteArray Name;
    QByteArray Original; // the bytes of the original path
    QString Date;
    bool Folder;
    bool Link;
    // Size of the entry itself, with -1 to skip the check for a folder, whose size depends on the
    // file system. For the planted link it is the length of the link's text: "/etc" gives 4.
    qint64 Size;
  };
  const TCase cCases[] = {
      {"report.txt", "/home/u/docs/report.txt", S("2027-01-02T10:20:30"), false, false, 5},
      {"two\nlines", "/home/u/two\nlines", S("2026-12-31T23:59:59"), false, false, 2},
      {"caf\xe9.txt", "/home/u/caf\xe9.txt", S("2027-01-02T10:20:30"), false, false, 3},
      {"photos", "/home/u/Pictures/photos", S("2027-01-02T10:20:30"), true, false, -1},
      {"planted", "/home/u/planted", S("2027-01-02T10:20:30"), false, true, 4},
  };
  // The exact count also catches entries that should not be listed, such as the a.jpg inside the
  // photos folder.
  ASSERT_EQ(lItems.size(), qsizetype(std::size(cCases)));
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name.toStdString());
    // Checked first because operator[] on a const QMap returns a default item for an unknown name
    // instead of failing.
    ASSERT_TRUE(lItems.contains(lCase.Name));
    // The const operator[] returns by value; binding the result to a const reference keeps that
    // copy alive to the end of the loop body.
    const TTrashItem& lItem = lItems[lCase.Name];
    EXPECT_EQ(lItem.Error, QString());
    // Compared as bytes: %E9 in the information must come back as the single byte E9 after the way
    // through QString, not as a replacement character.
    EXPECT_EQ(EncodeFileName(lItem.OriginalPath), lCase.Original);
    EXPECT_EQ(lItem.DeletionDate, lCase.Date);
    EXPECT_EQ(EncodeFileName(lItem.ItemPath), Trash() + "/files/" + lCase.Name);
    EXPECT_EQ(S_ISDIR(lItem.Status.stx_mode), lCase.Folder);
    EXPECT_EQ(S_ISLNK(lItem.Status.stx_mode), lCase.Link);
    if (lCase.Size >= 0) {
      EXPECT_EQ(qint64(lItem.Status.stx_size), lCase.Size);
    }
  }
}

TEST_F(ShellPlaces, BadTrashInformationIsTheItemsErrorAndTheItemStaysListed)
{
  struct TCase
  {
    QByteArray Name;
    QByteArray Info; // null: no information file
    const char* Error;
  };
  // Each item spoils one thing. A Path line counts only within the [Trash Info] group, and %00 is
  // refused after decoding, since a NUL would cut the path short in system calls. The "huge" path
  // has 70 * 1024 = 71680 letters, and such a file is refused as unreadable, not cut off.
  const TCase cCases[] = {
      {"garbage", "garbage without a group\n", "names no original path"},
      {"no-group", "Path=/home/u/x\nDeletionDate=2027-01-02T10:20:30\n", "names no original path"},
      {"other-group", "[Desktop Entry]\nPath=/home/u/x\n", "names no original path"},
      {"no-date", "[Trash Info]\nPath=/home/u/x\n", "no valid deletion date"},
      {"bad-date", InfoText("/home/u/x", "yesterday"), "no valid deletion date"},
      {"relative", InfoText("u/x"), "relative original path"},
      {"nul", InfoText("/home/u/a%00b"), "NUL byte"},
      {"missing", QByteArray(), "has no trash information"},
      {"huge", "[Trash Info]\nPath=/" + QByteArray(70 * 1024, 'a') + "\n", "cannot be read"},
  };
  // The content is the same four bytes each time, which is the size expected below whatever the
  // information looks like.
  for (const TCase& lCase : cCases)
    Trashed(lCase.Name, "data", lCase.Info);
  // An information file that is a link is not read (it would show another file's path).
  WriteBytes(EncodeFileName(fDir.path()) + "/elsewhere.trashinfo", InfoText("/etc/shadow"));
  // The null information keeps the name free for the link, as symlink fails when its path exists.
  // The info folder is there already from the loop above; symlink would not make it.
  Trashed("linked-info", "data", QByteArray());
  ASSERT_EQ(::symlink((EncodeFileName(fDir.path()) + "/elsewhere.trashinfo").constData(),
                      (Trash() + "/info/linked-info.trashinfo").constData()),
            0);

  const QMap<QByteArray, TTrashItem> lItems = HomeItems();
  // Nine cases and the item with the linked information make ten: a bad information file must not
  // drop its item from the list.
  ASSERT_EQ(lItems.size(), qsizetype(std::size(cCases)) + 1);
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name.toStdString());
    const TTrashItem& lItem = lItems[lCase.Name];
    // Compares a part of the message. An item missing from the map would give a default one with
    // an empty Error, which fails here as well.
    EXPECT_TRUE(lItem.Error.contains(QLatin1String(lCase.Error))) << lItem.Error.toStdString();
    EXPECT_EQ(qint64(lItem.Status.stx_size), 4); // still there, with its size
  }
  // The link's target names /etc/shadow, so a path here would mean that the link had been read
  // through.
  EXPECT_TRUE(lItems["linked-info"].OriginalPath.isEmpty());
  EXPECT_TRUE(lItems["linked-info"].Error.contains(S("cannot be read"))) << lItems["linked-info"].Error.toStdString();
}

TEST_F(ShellPlaces, TrashFoldersThatAreLinksAreNotEntered)
{
  // "files" replaced by a link to a folder elsewhere: nothing there is listed as trash.
  WriteBytes(EncodeFileName(fDir.path()) + "/other/secret.txt", "secret");
  // Makes the trash folder without "files" in it, so that the link can take that name; Trashed
  // would have created a real folder there.
  ASSERT_TRUE(QDir().mkpath(DecodeFileName(Trash())));
  ASSERT_EQ(::symlink((EncodeFileName(fDir.path()) + "/other").constData(), (Trash() + "/files").constData()), 0);
  const TTrashListing lListing = ListTrashFolder(DecodeFileName(Trash()), true);
  // Both codes mean that a link was refused: a no-follow open gives ELOOP, or ENOTDIR when a
  // folder is also demanded.
  EXPECT_TRUE(lListing.Error == ELOOP || lListing.Error == ENOTDIR) << lListing.Error;
  EXPECT_TRUE(lListing.Items.isEmpty());
  EXPECT_TRUE(lListing.Message.contains(S("files"))) << lListing.Message.toStdString();

  // A volume trash that is itself a link is refused as well; an empty trash is no error.
  const QString lTop = fDir.path() + S("/volume");
  ASSERT_TRUE(QDir().mkpath(lTop + S("/real")));
  ASSERT_EQ(::symlink(EncodeFileName(lTop + S("/real")).constData(), EncodeFileName(lTop + S("/.Trash-1")).constData()),
            0);
  const int lLinked = ListTrashFolder(lTop + S("/.Trash-1"), false).Error;
  EXPECT_TRUE(lLinked == ELOOP || lLinked == ENOTDIR) << lLinked;
  // "real" holds neither "files" nor "info", so their absence counts as an empty trash.
  EXPECT_EQ(ListTrashFolder(lTop + S("/real"), false).Error, 0);
}

TEST_F(ShellPlaces, AVolumeTrashResolvesRelativePathsAgainstItsTopFolder)
{
  const QByteArray lTop = EncodeFileName(fDir.path()) + "/volume";
  // The two layouts of a volume trash lie at different depths: the top folder is one level above
  // ".Trash-UID" but two above ".Trash/1000". Both must give the same original path.
  for (const QByteArray& lTrash : {lTop + "/.Trash-" + QByteArray::number(::getuid()), lTop + "/.Trash/1000"}) {
    SCOPED_TRACE(lTrash.toStdString());
    WriteBytes(lTrash + "/files/a b", "x");
    WriteBytes(lTrash + "/info/a b.trashinfo", InfoText("docs/a%20b"));
    const TTrashListing lListing = ListTrashFolder(DecodeFileName(lTrash), false);
    // An ASSERT, because Items[0] below needs the item to exist.
    ASSERT_EQ(lListing.Items.size(), 1);
    // "docs/a%20b" is decoded to "docs/a b" and then put below the top folder, not below the trash
    // folder.
    EXPECT_EQ(EncodeFileName(lListing.Items[0].OriginalPath), lTop + "/docs/a b");
  }
}

TEST_F(ShellPlaces, AddressesNamePlacesInAnyCaseAndForm)
{
  ASSERT_TRUE(QDir().mkpath(fHome + S("/config")));
  // Dokumente is never created, so the addresses below are resolved from the text of this file
  // without a folder on disk.
  WriteBytes(EncodeFileName(fHome + S("/config/user-dirs.dirs")),
             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_MUSIC_DIR=\"$HOME\"\n");
  struct TCase
  {
    const char* Path;
    bool Valid;
    TShellPlaceKind Kind;
    // The place's settled spelling, whatever was typed: "trash" and "RecycleBinFolder" both become
    // Trash, and "Personal" becomes Documents.
    const char* Place;
    const char* Below;
  };
  const TCase cCases[] = {
      {"shell:", true, TShellPlaceKind::Places, "", ""},
      {"shell:/", true, TShellPlaceKind::Places, "", ""},
      {"shell:Trash", true, TShellPlaceKind::Trash, "Trash", ""},
      {"SHELL:trash", true, TShellPlaceKind::Trash, "Trash", ""},
      {"shell:///Trash/a b/c", true, TShellPlaceKind::Trash, "Trash", "a b/c"},
      {"shell:RecycleBinFolder", true, TShellPlaceKind::Trash, "Trash", ""},
      {"shell:recent", true, TShellPlaceKind::Recent, "Recent", ""},
      {"shell:Libraries", true, TShellPlaceKind::Libraries, "Libraries", ""},
      {"shell:QuickAccess/Documents", true, TShellPlaceKind::QuickAccess, "QuickAccess", "Documents"},
      {"shell:Personal/x", true, TShellPlaceKind::Folder, "Documents", "x"},
      {"shell:Downloads", true, TShellPlaceKind::Folder, "Downloads", ""},
      {"shell:Nowhere", false, TShellPlaceKind::Places, "", ""},
      {"shellfish:Trash", false, TShellPlaceKind::Places, "", ""},
      {"/home/u/Trash", false, TShellPlaceKind::Places, "", ""},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Path);
    TShellAddress lAddress;
    ASSERT_EQ(ParseShellAddress(S(lCase.Path), lAddress), lCase.Valid);
    // For a refused address the table's kind and names are fillers and are not compared.
    if (!lCase.Valid)
      continue;
    EXPECT_EQ(lAddress.Kind, lCase.Kind);
    EXPECT_EQ(lAddress.Place, S(lCase.Place));
    EXPECT_EQ(lAddress.Below.join(u'/'), S(lCase.Below));
  }
  // A folder place stands for the folder user-dirs.dirs names, and the names below it.
  TShellAddress lAddress;
  ASSERT_TRUE(ParseShellAddress(S("shell:Documents/a/b"), lAddress));
  EXPECT_EQ(LocalPathOf(lAddress), fHome + S("/Dokumente/a/b"));
  // A folder switched off (pointed at $HOME) is no place; ".." never leads out.
  EXPECT_FALSE(ParseShellAddress(S("shell:Music"), lAddress));
  // The refusal comes in two steps: parsing accepts the "..", and only LocalPathOf turns it down,
  // with an empty path and a message. Callers therefore have to check the path even after a
  // successful parse.
  ASSERT_TRUE(ParseShellAddress(S("shell:Documents/../x"), lAddress));
  QString lError;
  EXPECT_TRUE(LocalPathOf(lAddress, &lError).isEmpty());
  EXPECT_FALSE(lError.isEmpty());
}

TEST_F(ShellPlaces, LibrariesAndQuickAccessAreTheUserFoldersAndTheBookmarks)
{
  // Pictures is switched off by pointing at the home and Videos names a folder that does not
  // exist; neither may show up in the lists below.
  WriteBytes(EncodeFileName(fHome + S("/config/user-dirs.dirs")),
             "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_PICTURES_DIR=\"$HOME\"\n"
             "XDG_VIDEOS_DIR=\"/nonexistent/Videos\"\n");
  // Pictures is made on disk all the same, so its absence from the results comes from the setting
  // and not from a missing folder.
  for (const char* lFolder : {"Desktop", "Docs", "Music", "Downloads", "Projects", "Work stuff", "Pictures"})
    ASSERT_TRUE(QDir().mkpath(fHome + u'/' + S(lFolder)));
  ASSERT_EQ(
      ::symlink(EncodeFileName(fHome + S("/Projects")).constData(), EncodeFileName(fHome + S("/Linked")).constData()),
      0);
  const QByteArray lHome = EncodeFileName(fHome);
  // A line is an address and, after a space, an optional label: "Work%20stuff Work" shows as Work,
  // while Projects takes its folder's name. The remote addresses, the missing folder, Docs
  // (already there as Documents) and Linked (which leads to Projects) are not expected in the
  // list.
  WriteBytes(EncodeFileName(fHome + S("/config/gtk-3.0/bookmarks")), "file://" + lHome +
                                                                         "/Projects\n"
                                                                         "file://" +
                                                                         lHome +
                                                                         "/Work%20stuff Work\n"
                                                                         "sftp://server/home/u Server\n"
                                                                         "file://" +
                                                                         lHome +
                                                                         "/Docs Again\n"
                                                                         "file://" +
                                                                         lHome +
                                                                         "/Missing\n"
                                                                         "file://" +
                                                                         lHome +
                                                                         "/Linked\n"
                                                                         "file://otherhost/srv Other\n");
  struct TCase
  {
    TShellPlaceKind Kind;
    QStringList Names;
    QStringList Paths;
  };
  // Downloads is expected in Quick Access but not in Libraries. The lists are compared with their
  // order, so a change in sorting fails too.
  const TCase cCases[] = {
      {TShellPlaceKind::Libraries, {S("Documents"), S("Music")}, {fHome + S("/Docs"), fHome + S("/Music")}},
      {TShellPlaceKind::QuickAccess,
       {S("Desktop"), S("Documents"), S("Downloads"), S("Music"), S("Projects"), S("Work")},
       {fHome + S("/Desktop"), fHome + S("/Docs"), fHome + S("/Downloads"), fHome + S("/Music"), fHome + S("/Projects"),
        fHome + S("/Work stuff")}},
  };
  for (const TCase& lCase : cCases) {
    const TShellLevel lLevel = ListShellPlace(lCase.Kind);
    QStringList lNames;
    QStringList lPaths;
    for (const TShellItem& lItem : lLevel.Items) {
      lNames.append(lItem.Name);
      lPaths.append(lItem.LocalPath);
      EXPECT_TRUE(lItem.Folder);
    }
    EXPECT_EQ(lNames, lCase.Names);
    EXPECT_EQ(lPaths, lCase.Paths);
  }
  // An item of a virtual place leads to its folder.
  TShellAddress lAddress;
  // The label is looked up, not used as a folder name: Work leads to "Work stuff", and "sub" is
  // added without having to exist.
  ASSERT_TRUE(ParseShellAddress(S("shell:QuickAccess/Work/sub"), lAddress));
  EXPECT_EQ(LocalPathOf(lAddress), fHome + S("/Work stuff/sub"));
  // Parsing does not check that the item is there. Server is a remote bookmark that Quick Access
  // leaves out, so the failure shows only as an empty path.
  ASSERT_TRUE(ParseShellAddress(S("shell:QuickAccess/Server"), lAddress));
  EXPECT_TRUE(LocalPathOf(lAddress).isEmpty());
}

TEST_F(ShellPlaces, RecentFilesAreTheLocalBookmarksOfTheList)
{
  const QByteArray lHome = EncodeFileName(fHome);
  WriteBytes(lHome + "/a.txt", "aaa");
  WriteBytes(lHome + "/sub/a.txt", "a");
  WriteBytes(lHome + "/caf\xe9", "cafe");
  // The list mixes files that exist, a remote one, one that is gone, an address with a foreign
  // host and one without an absolute path, to tell apart what is shown, skipped silently and
  // reported.
  WriteBytes(EncodeFileName(RecentFilesPath()),
             "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/"
             "desktop-bookmarks\">\n"
             "<bookmark href=\"file://" +
                 lHome +
                 "/a.txt\" modified=\"2027-01-01T00:00:00Z\"/>\n"
                 "<bookmark href=\"sftp://host/x.txt\"/>\n"
                 "<bookmark href=\"file://" +
                 lHome +
                 "/sub/a.txt\"/>\n"
                 "<bookmark href=\"file://" +
                 lHome +
                 "/caf%E9\"/>\n"
                 "<bookmark href=\"file://" +
                 lHome +
                 "/gone.txt\"/>\n"
                 "<bookmark href=\"file://elsewhere/etc/passwd\"/>\n"
                 "<bookmark href=\"file:relative.txt\"/>\n"
                 "</xbel>\n");
  const TShellLevel lLevel = ListShellPlace(TShellPlaceKind::Recent);
  ASSERT_EQ(lLevel.Error, 0) << lLevel.Message.toStdString();
  QStringList lNames;
  QList<QByteArray> lPaths;
  for (const TShellItem& lItem : lLevel.Items) {
    lNames.append(lItem.Name);
    lPaths.append(EncodeFileName(lItem.LocalPath));
  }
  // Names must be unique for an address to pick one item, so the second a.txt gets " (2)"; the
  // paths below keep the real file names.
  EXPECT_EQ(lNames, (QStringList{S("a.txt"), S("a.txt (2)"), DecodeFileName("caf\xe9")}));
  EXPECT_EQ(lPaths, (QList<QByteArray>{lHome + "/a.txt", lHome + "/sub/a.txt", lHome + "/caf\xe9"}));
  // The size comes from the file on disk: "aaa" is three bytes, while the list itself gives no
  // size.
  EXPECT_EQ(lLevel.Items[0].Size, 3);
  // The two bookmarks that name no local file are the level's errors; the remote place and
  // the file that is gone are not.
  ASSERT_EQ(lLevel.LeftOut.size(), 2) << lLevel.LeftOut.join(u'\n').toStdString();
  // The errors keep the order of the list and quote the address as it was written.
  EXPECT_TRUE(lLevel.LeftOut[0].contains(S("file://elsewhere/etc/passwd")));
  EXPECT_TRUE(lLevel.LeftOut[1].contains(S("file:relative.txt")));
}

TEST_F(ShellPlaces, AListThatIsNoBookmarkFileOrALinkIsAnError)
{
  const QByteArray lList = EncodeFileName(RecentFilesPath());
  struct TCase
  {
    const char* Content;
    int Error;
  };
  // Broken XML, a foreign root element and a document type with an external entity each refuse the
  // whole list, while an empty file is just a list with no entries. The first case breaks off
  // after a bookmark has been opened, yet no files may be returned from it.
  const TCase cCases[] = {
      {"<xbel><bookmark href=\"file:///x\">", EINVAL},
      {"<html><bookmark href=\"file:///x\"/></html>", EINVAL},
      {"not xml at all", EINVAL},
      {"<!DOCTYPE xbel [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><xbel><bookmark href=\"&e;\"/></xbel>", EINVAL},
      {"", 0},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Content);
    // Truncates the file of the case before, so every round reads its own content alone.
    WriteBytes(lList, lCase.Content);
    const TRecentFilesList lFiles = ReadRecentFiles();
    EXPECT_EQ(lFiles.Error, lCase.Error) << lFiles.Message.toStdString();
    EXPECT_TRUE(lFiles.Files.isEmpty());
    if (lCase.Error != 0) {
      EXPECT_TRUE(lFiles.Message.contains(S("recently used"))) << lFiles.Message.toStdString();
    }
  }
  // A link in the list's place is not read through.
  WriteBytes(EncodeFileName(fDir.path()) + "/real.xbel", "<xbel><bookmark href=\"file:///etc/hosts\"/></xbel>");
  // The list from the last round has to go first, since symlink does not replace an existing file.
  ASSERT_EQ(::unlink(lList.constData()), 0);
  ASSERT_EQ(::symlink((EncodeFileName(fDir.path()) + "/real.xbel").constData(), lList.constData()), 0);
  const TRecentFilesList lFiles = ReadRecentFiles();
  EXPECT_EQ(lFiles.Error, ELOOP);
  EXPECT_TRUE(lFiles.Files.isEmpty());
}

TEST_F(ShellPlaces, DeletingATrashItemRemovesItForGoodWithoutFollowingLinks)
{
  // Names no other trash of the machine holds: the Trash place lists those too.
  const QByteArray lTag = EncodeFileName(QDir(fDir.path()).dirName()) + "-";
  // Builds the address of a tagged item: "folder/other.txt" becomes "shell:Trash/", the tag and
  // then "folder/other.txt", so the tag is part of the item's name and not a folder of its own.
  const auto lAt = [&lTag](const char* pName) { return S("shell:Trash/") + DecodeFileName(lTag) + S(pName); };
  const QByteArray lOutside = EncodeFileName(fDir.path()) + "/outside";
  WriteBytes(lOutside + "/keep.txt", "keep");
  Trashed(lTag + "file.txt", "x", InfoText("/home/u/file.txt"));
  WriteBytes(Trash() + "/files/" + lTag + "folder/inner/deep.txt", "deep");
  WriteBytes(Trash() + "/files/" + lTag + "folder/other.txt", "other");
  WriteBytes(Trash() + "/info/" + lTag + "folder.trashinfo", InfoText("/home/u/folder"));
  // This link lies two levels deep, so a recursive delete meets it on its way and must remove the
  // link without entering its target.
  ASSERT_EQ(::symlink(lOutside.constData(), (Trash() + "/files/" + lTag + "folder/inner/escape").constData()), 0);
  ASSERT_EQ(::symlink(lOutside.constData(), (Trash() + "/files/" + lTag + "planted").constData()), 0);
  WriteBytes(Trash() + "/info/" + lTag + "planted.trashinfo", InfoText("/home/u/planted"));

  // Something inside a trashed folder, the folder (with a link inside), a planted link.
  TShellRemoteStorageService::DeleteTrashItem(lAt("folder/other.txt"));
  EXPECT_FALSE(Exists(Trash() + "/files/" + lTag + "folder/other.txt"));
  EXPECT_TRUE(Exists(Trash() + "/files/" + lTag + "folder/inner/deep.txt"));
  // The folder is still in the trash after one of its files was deleted, so its information has to
  // stay or the original path would be lost.
  EXPECT_TRUE(Exists(Trash() + "/info/" + lTag + "folder.trashinfo"));
  // The folder still holds inner/deep.txt and the link "escape" at this point, so its delete has
  // to walk down the tree.
  for (const char* lName : {"folder", "planted", "file.txt"}) {
    SCOPED_TRACE(lName);
    TShellRemoteStorageService::DeleteTrashItem(lAt(lName));
    EXPECT_FALSE(Exists(Trash() + "/files/" + lTag + lName));
    // Item and information go together; an information file left behind would describe nothing.
    EXPECT_FALSE(Exists(Trash() + "/info/" + lTag + lName + ".trashinfo"));
  }
  EXPECT_TRUE(Exists(lOutside + "/keep.txt")); // nothing behind the links went

  // Gone already, no item of the Trash, a path through a link: refused, nothing removed.
  const auto lCode = [](const QString& pAddress) {
    try {
      TShellRemoteStorageService::DeleteTrashItem(pAddress);
    } catch (const EOSError& lError) {
      return lError.ErrorCode;
    }
    // Unsigned because the return statements of a lambda without a stated type must agree, here
    // with ErrorCode.
    return 0u;
  };
  // Relies on the loop above, which has already deleted this item.
  EXPECT_EQ(lCode(lAt("file.txt")), uint32_t(ERROR_FILE_NOT_FOUND));
  // The place itself is no item, so an address without a name below Trash must not empty the whole
  // trash.
  EXPECT_EQ(lCode(S("shell:Trash")), uint32_t(ERROR_NOT_SUPPORTED));
  EXPECT_EQ(lCode(S("shell:Documents/x")), uint32_t(ERROR_NOT_SUPPORTED));
  ASSERT_EQ(::symlink(lOutside.constData(), (Trash() + "/files/" + lTag + "door").constData()), 0);
  // The last name is a real file, but "door" on the way to it is a link out of the trash. Which
  // code is given is left open; what matters is the refusal and that keep.txt is still there.
  EXPECT_NE(lCode(lAt("door/keep.txt")), 0u);
  EXPECT_TRUE(Exists(lOutside + "/keep.txt"));

  // "door" has no information file and is a link, and still counts as a trash item; the place
  // without a name below it, and items of other places, do not.
  EXPECT_TRUE(TShellRootOperations::IsTrashItem(lAt("door")));
  EXPECT_FALSE(TShellRootOperations::IsTrashItem(S("shell:Trash")));
  EXPECT_FALSE(TShellRootOperations::IsTrashItem(S("shell:Recent/a.txt")));
}

} // namespace
