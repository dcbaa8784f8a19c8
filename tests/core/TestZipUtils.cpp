// ZIP files: round trips with Info-ZIP's zip and unzip (names that are not valid UTF-8
// included), names from Windows hosts, extraction that refuses to leave the destination,
// single-entry extraction, the archive service, entry streams and errors of bad input.
#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.ZipUtils.h"
#include "platform/Platform.Errors.h"
#include "tests/core/FileTestSupport.h"
#include "tests/core/ZipFolderTestSupport.h"
#include "tests/core/ZipTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <cstring>
#include <sys/wait.h>

namespace {

// A name that is not valid UTF-8 ("lat" E9 "n.txt", Latin-1), as the codec decodes it.
QString Latin1Name()
{
  // The escape ends before "n", which is no hex digit. Where a hex digit follows, as in "\x81"
  // "ber.txt" further down, the literal has to be split or the escape would swallow it.
  return DecodeFileName(QByteArrayLiteral("lat\xe9n.txt"));
}

class ZipUtils : public TZipTestFolder
{
protected:
  void TearDown() override
  {
    // The base runs first, then rm clears whatever is left of the folder. It is started from "/"
    // so that its working folder is not the one being removed.
    TZipTestFolder::TearDown();
    // QTemporaryDir can remove neither names that are not valid UTF-8 nor trees beyond PATH_MAX.
    RunTool(QStringLiteral("/"), QStringLiteral("rm"), {QStringLiteral("-rf"), fFolder.path()});
  }

  // Files of the round trips: plain, UTF-8 and Latin-1 names, one in a sub-folder.
  QString MakeSourceTree()
  {
    // Tests count on exactly these files when they compare listings, so a file added here changes
    // their expected results.
    const QString lSource = MakeFolderPath(QStringLiteral("src"));
    WriteFile(lSource + S("/plain.txt"), "plain");
    WriteFile(lSource + S("/café.txt"), "utf8");
    WriteFile(lSource + u'/' + Latin1Name(), "latin1");
    MakeFolder(lSource + S("/sub"));
    // Long and uniform, so a round trip covers an entry that deflate shrinks strongly.
    WriteFile(lSource + S("/sub/inner.txt"), QByteArray(100000, 'i'));
    return lSource;
  }
};

// Runs the call and returns a copy of the exception it raised, so that a test can check code,
// message and inner exception afterwards. An exception of another type is not caught here and ends
// the test as a failure. E must be constructible from a QString.
template <class E>
E CatchError(const std::function<void()>& pCall)
{
  try {
    pCall();
  } catch (const E& lError) {
    return lError;
  }
  // This records the failure without leaving the function, so a value is still needed: an E with
  // an empty message, on which the caller's own checks go on.
  ADD_FAILURE() << "no exception";
  return E(QString());
}

// --- Round trips with Info-ZIP -------------------------------------------------------------

TEST_F(ZipUtils, ArchiveWrittenHereIsExtractedByUnzipWithTheSameNameBytes)
{
  const QString lSource = MakeSourceTree();
  const QString lZip = PathOf(QStringLiteral("ours.zip"));
  // The Latin-1 name is joined with u'/' because it is a QString decoded from raw bytes and cannot
  // be part of a source literal.
  const QStringList lFiles{lSource + S("/plain.txt"), lSource + S("/café.txt"), lSource + u'/' + Latin1Name(),
                           lSource + S("/sub/inner.txt")};
  // With the third argument false the folder part of each path is dropped: "sub/inner.txt" is
  // stored as "inner.txt", which the listing below expects.
  ASSERT_TRUE(ZipFiles(lFiles, lZip, false, false));

  const QString lOut = MakeFolderPath(QStringLiteral("out"));
  ASSERT_EQ(RunTool(lOut, QStringLiteral("unzip"), {QStringLiteral("-qq"), lZip}), 0);
  EXPECT_EQ(ListFolder(lOut), (QStringList{S("café.txt"), S("inner.txt"), Latin1Name(), S("plain.txt")}));
  EXPECT_EQ(ReadFile(lOut + u'/' + Latin1Name()), "latin1");
  EXPECT_EQ(ReadFile(lOut + S("/café.txt")), "utf8");
  EXPECT_EQ(ReadFile(lOut + S("/inner.txt")), QByteArray(100000, 'i'));

  // Deflated; only the non-ASCII UTF-8 name carries the UTF-8 flag, the Latin-1 name is its raw bytes.
  const QMap<QByteArray, TCentralEntry> lCentral = ReadCentralDirectory(ReadFile(lZip));
  // Checked before the flags, because value() returns a default entry for a missing name, and a
  // missing name could then pass as one without the flag.
  ASSERT_EQ(lCentral.size(), 4);
  EXPECT_EQ(lCentral.value("caf\xc3\xa9.txt").Flags & 0x800, 0x800);
  EXPECT_EQ(lCentral.value("lat\xe9n.txt").Flags & 0x800, 0);
  EXPECT_EQ(lCentral.value("plain.txt").Flags & 0x800, 0);
  for (const TCentralEntry& lEntry : lCentral)
    EXPECT_EQ(lEntry.Method, 8);
}

TEST_F(ZipUtils, StoredPathsLeaveOutTheRootAndRelativeParts)
{
  const QString lSource = MakeSourceTree();
  const QString lZip = PathOf(QStringLiteral("paths.zip"));
  // The third argument true stores folders too. "/sub/../plain.txt" has to be resolved first, so
  // that the name holds neither "sub" nor "..".
  ASSERT_TRUE(ZipFiles({lSource + S("/sub/../plain.txt"), lSource + S("/sub/inner.txt")}, lZip, true, true));
  QByteArray lNames;
  ASSERT_EQ(RunTool(fFolder.path(), QStringLiteral("zipinfo"), {QStringLiteral("-1"), lZip}, &lNames), 0);
  // Drops the leading "/" of the absolute source path: "/tmp/x/src" would become "tmp/x/src".
  const QByteArray lBase = EncodeFileName(lSource).mid(1);
  // zipinfo -1 prints one name per line in archive order. Comparing the whole output also rules
  // out separate entries for the folders.
  EXPECT_EQ(lNames, lBase + "/plain.txt\n" + lBase + "/sub/inner.txt\n");
}

TEST_F(ZipUtils, ArchiveWrittenByZipIsExtractedHereWithFoldersOrFlat)
{
  const QString lSource = MakeSourceTree();
  // The target is relative, so the link still finds plain.txt once both are extracted into another
  // folder.
  ASSERT_EQ(::symlink("plain.txt", EncodeFileName(lSource + S("/link")).constData()), 0);
  const QString lZip = PathOf(QStringLiteral("theirs.zip"));
  // -y makes zip store the link itself instead of the file it points to, and running in the source
  // folder with "." keeps the stored names relative.
  ASSERT_EQ(RunTool(lSource, QStringLiteral("zip"), {QStringLiteral("-qry"), lZip, QStringLiteral(".")}), 0);

  // Neither "tree" nor "new" exists yet, so the extraction has to create both.
  const QString lTree = PathOf(QStringLiteral("tree/new"));
  UnzipFile(lZip, lTree, true);
  EXPECT_EQ(ListFolder(lTree), (QStringList{S("café.txt"), Latin1Name(), S("link"), S("plain.txt"), S("sub")}));
  EXPECT_EQ(ReadFile(lTree + u'/' + Latin1Name()), "latin1");
  EXPECT_EQ(ReadFile(lTree + S("/sub/inner.txt")), QByteArray(100000, 'i'));
  // The link itself must be examined; a call that follows links would report the regular file
  // plain.txt.
  struct stat lStat;
  ASSERT_TRUE(LStat(lTree + S("/link"), lStat));
  EXPECT_TRUE(S_ISLNK(lStat.st_mode)); // a link inside the destination stays a link
  EXPECT_EQ(ReadFile(lTree + S("/link")), "plain");

  // Flat extraction of the same archive: inner.txt moves up beside the others and no "sub"
  // appears, while the link is still written.
  const QString lFlat = PathOf(QStringLiteral("flat"));
  UnzipFile(lZip, lFlat, false);
  EXPECT_EQ(ListFolder(lFlat), (QStringList{S("café.txt"), S("inner.txt"), Latin1Name(), S("link"), S("plain.txt")}));
}

// "a/x.txt" and "b/x.txt" both end up as "x.txt"; the one later in the archive stays, so the
// content is "bx". The folder entry "a/" leaves nothing behind.
TEST_F(ZipUtils, FlatExtractionPutsFilesOfAllFoldersIntoTheDestinationLaterOnesWinning)
{
  const QString lZip = WriteZip(QStringLiteral("f.zip"),
                                {{"a/", "", 3, 040755}, {"a/x.txt", "ax"}, {"b/y.txt", "by"}, {"b/x.txt", "bx"}});
  const QString lOut = PathOf(QStringLiteral("flat"));
  UnzipFile(lZip, lOut, false);
  EXPECT_EQ(ListFolder(lOut), (QStringList{S("x.txt"), S("y.txt")}));
  EXPECT_EQ(ReadFile(lOut + S("/x.txt")), "bx");
}

// The number after the content is the host: 0 and 10 take the Windows rules, 3 the Unix ones. The
// same byte 0x81 thus becomes "ü" in one name and stays a raw byte in the other. The UTF-8 name
// with host 0 must come out as "ü" and not as two characters of the code page.
TEST_F(ZipUtils, NamesFromWindowsHostsAreCodePage437AndFromUnixHostsBytes)
{
  // 0x81 is "ü" in code page 437; a Windows host may delimit with "\".
  const QString lZip = WriteZip(QStringLiteral("w.zip"), {{"\x81"
                                                           "ber.txt",
                                                           "dos", 0},
                                                          {"dir\\file.txt", "nested", 10},
                                                          {"unix\x81.txt", "unix", 3},
                                                          {"utf8 \xc3\xbc.txt", "utf8", 0}});
  const QString lOut = PathOf(QStringLiteral("out"));
  UnzipFile(lZip, lOut, true);
  // The byte 0x81 alone is not valid UTF-8, so the expected Unix name has to come from the codec
  // too.
  EXPECT_EQ(ListFolder(lOut),
            (QStringList{S("dir"), DecodeFileName(QByteArrayLiteral("unix\x81.txt")), S("utf8 ü.txt"), S("über.txt")}));
  EXPECT_EQ(ReadFile(lOut + S("/dir/file.txt")), "nested");
}

// An update finds entries of Windows hosts by the names they are listed under, and keeps
// finding them right through every change of the same update: deletions, renames, entries
// added over them and entries of a name already there.
TEST_F(ZipUtils, AnUpdateFindsEntriesByTheirListedNamesThroughEveryChange)
{
  const QString lZip = WriteZip(QStringLiteral("u.zip"), {{"\x81"
                                                           "ber.txt",
                                                           "dos", 0},
                                                          {"dir\\a.txt", "a", 10},
                                                          {"dir\\b.txt", "b", 10},
                                                          {"plain.txt", "plain", 3}});
  {
    // The update lives in its own block, so it is destroyed before the archive is read back below.
    TZipArchiveUpdate lUpdate(lZip);
    for (const QString& lName : {S("über.txt"), S("dir/a.txt"), S("dir/b.txt"), S("plain.txt")})
      EXPECT_TRUE(lUpdate.HasEntry(lName)) << lName.toStdString();

    lUpdate.AddData(S("new.txt"), "new");
    // The deletion has to come before the next rename, which moves another entry onto the name
    // freed here.
    lUpdate.DeleteEntry(S("dir/a.txt"));
    lUpdate.RenameEntry(S("über.txt"), S("dir/a.txt"));
    lUpdate.RenameEntry(S("dir/b.txt"), S("moved.txt"));
    struct
    {
      const char* Name;
      bool Found;
    } const cCases[] = {{"über.txt", false}, {"dir/a.txt", true}, {"dir/b.txt", false},
                        {"moved.txt", true}, {"new.txt", true},   {"plain.txt", true}};
    // Nothing has been committed yet: lookups must already answer for the pending state, with old
    // names gone and new ones found.
    for (const auto& lCase : cCases)
      EXPECT_EQ(lUpdate.HasEntry(S(lCase.Name)), lCase.Found) << lCase.Name;
    // "moved.txt" exists only through the rename above, so the test for a taken name must use
    // current names too. The refusal must leave the update usable, since it goes on afterwards.
    const EOSError lTaken = CatchError<EOSError>([&] { lUpdate.AddData(S("moved.txt"), "again"); });
    EXPECT_EQ(lTaken.ErrorCode, ERROR_ALREADY_EXISTS);
    // With the third argument true the same name is accepted and the content of the renamed entry
    // is replaced.
    lUpdate.AddData(S("moved.txt"), "replaced", true);
    lUpdate.Commit();
  }
  const QString lOut = PathOf(QStringLiteral("out"));
  UnzipFile(lZip, lOut, true);
  EXPECT_EQ(ListFolder(lOut), (QStringList{S("dir"), S("moved.txt"), S("new.txt"), S("plain.txt")}));
  EXPECT_EQ(ListFolder(lOut + S("/dir")), QStringList{S("a.txt")});
  // The content of the former "über.txt", which proves that the rename carried the data along and
  // that the deleted "a" did not survive.
  EXPECT_EQ(ReadFile(lOut + S("/dir/a.txt")), "dos");
  EXPECT_EQ(ReadFile(lOut + S("/moved.txt")), "replaced");
}

// --- Refusing to leave the destination ------------------------------------------------------

struct TSlipCase
{
  // Also the name of the folder the case runs in, so labels must differ from each other and hold
  // no "/".
  const char* Label;
  QList<TRawZipEntry> Entries;
  const char* Refused; // the entry named in the error
};

// Some cases put a harmless entry before the refused one. If entries were checked one at a time
// while writing, "good.txt" would already be on disk when the error is raised.
TEST_F(ZipUtils, EntriesLeavingTheDestinationAreRefusedBeforeAnythingIsWritten)
{
  // The case "file behind an archive link" is refused although the link itself stays inside: an
  // entry may not be written through a link of the same archive.
  const QList<TSlipCase> lCases{
      {"dot-dot", {{"good.txt", "g"}, {"../evil", "x"}}, "../evil"},
      {"deep dot-dot", {{"a/../../evil", "x"}}, "a/../../evil"},
      {"absolute", {{"/abs", "x"}}, "/abs"},
      {"backslash-rooted", {{"\\abs", "x"}}, "\\abs"},
      {"backslash dot-dot", {{"..\\evil", "x"}}, "..\\evil"},
      {"drive letter", {{"C:/evil", "x"}}, "C:/evil"},
      {"link out", {{"good.txt", "g"}, {"l", "../outside", 3, 0120777}}, "l"},
      {"absolute link", {{"l", "/etc", 3, 0120777}}, "l"},
      {"file behind an archive link", {{"l", "sub", 3, 0120777}, {"l/x.txt", "x"}}, "l/x.txt"},
  };
  for (const TSlipCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    const QString lBase = MakeFolderPath(S(lCase.Label));
    const QString lZip = lBase + S("/slip.zip");
    WriteFile(lZip, BuildRawZip(lCase.Entries));
    // Two levels below the case's folder: "../evil" would land in "dest" and so show up in the
    // listing of lBase.
    const QString lDest = lBase + S("/dest/inner");
    const EZipException lError = CatchError<EZipException>([&] { UnzipFile(lZip, lDest, true); });
    // The name is expected as the archive spells it, "..\evil" with its backslash included.
    EXPECT_TRUE(lError.Message().endsWith(u'"' + S(lCase.Refused) + u'"')) << lError.Message().toStdString();
    // Not even the destination folder may have been created.
    EXPECT_EQ(ListFolder(lBase), QStringList{S("slip.zip")});
    EXPECT_FALSE(ExistsRaw(S("/evil")));
  }
}

TEST_F(ZipUtils, LinksAlreadyInTheDestinationAreNotFollowed)
{
  const QString lOutside = MakeFolderPath(QStringLiteral("outside"));
  WriteFile(lOutside + S("/target.txt"), "keep");
  const QString lDest = MakeFolderPath(QStringLiteral("dest"));
  // "escape" is a link to a folder and "file.txt" one to a file; the two archives below try one
  // each.
  ASSERT_EQ(::symlink(EncodeFileName(lOutside).constData(), EncodeFileName(lDest + S("/escape")).constData()), 0);
  ASSERT_EQ(::symlink(EncodeFileName(lOutside + S("/target.txt")).constData(),
                      EncodeFileName(lDest + S("/file.txt")).constData()),
            0);

  // The entry's own name is harmless; what it must be refused for is the link that already stands
  // at "escape" on disk.
  const QString lThrough = WriteZip(QStringLiteral("through.zip"), {{"escape/new.txt", "x"}});
  const EZipException lError = CatchError<EZipException>([&] { UnzipFile(lThrough, lDest, true); });
  EXPECT_TRUE(lError.Message().contains(S("\"escape/new.txt\"")));

  // A link where a file goes is replaced by the file; its old target is left alone.
  const QString lOver = WriteZip(QStringLiteral("over.zip"), {{"file.txt", "new"}});
  UnzipFile(lOver, lDest, true);
  // Looks at the name without following links, to tell a new regular file from a link whose target
  // was overwritten.
  struct stat lStat;
  ASSERT_TRUE(LStat(lDest + S("/file.txt"), lStat));
  EXPECT_TRUE(S_ISREG(lStat.st_mode));
  EXPECT_EQ(ReadFile(lDest + S("/file.txt")), "new");
  EXPECT_EQ(ListFolder(lOutside), QStringList{S("target.txt")});
  EXPECT_EQ(ReadFile(lOutside + S("/target.txt")), "keep");
}

// The target a link below pFolder holds, as the codec decodes it; empty for no link.
QString LinkTargetOf(const QString& pLink)
{
  // Holds the longest target Linux allows. readlink adds no terminating zero, so the decoding has
  // to use the returned size.
  char lBuffer[4096];
  const ssize_t lSize = ::readlink(EncodeFileName(pLink).constData(), lBuffer, sizeof lBuffer);
  // A negative size means that the name is missing or is no link.
  return lSize < 0 ? QString() : DecodeFileName(lBuffer, lSize);
}

TEST_F(ZipUtils, AChainOfLinksCannotLeadOutOfTheDestination)
{
  // The file here would become readable through "f" if the whole chain were written.
  const QString lOutside = MakeFolderPath(QStringLiteral("outside"));
  WriteFile(lOutside + S("/secret.txt"), "secret");
  const QString lDest = PathOf(QStringLiteral("dest"));
  // x -> ".", u1 -> "x/..", u2 -> "u1/..", ...: each climbs one folder more, enough to
  // reach "/" from the destination; f -> "uN" + the absolute path of the outside folder.
  QList<TRawZipEntry> lChain{{"x", ".", 3, 0120777}, {"u1", "x/..", 3, 0120777}};
  // One "/" for each level below the root: "/tmp/t/dest" has three. The links then run to u4; u3
  // already reaches "/", and one more ".." stays there.
  const qsizetype lDepth = lDest.count(u'/');
  for (qsizetype i = 2; i <= lDepth + 1; ++i)
    lChain.append(TRawZipEntry{"u" + QByteArray::number(i), "u" + QByteArray::number(i - 1) + "/..", 3, 0120777});
  // lOutside begins with "/", so it can follow the link's name directly.
  lChain.append(TRawZipEntry{"f", "u" + QByteArray::number(lDepth + 1) + EncodeFileName(lOutside), 3, 0120777});
  // An ordinary entry after the chain, which must not be written either.
  lChain.append(TRawZipEntry{"later.txt", "x"});
  const QString lZip = WriteZip(QStringLiteral("chain.zip"), lChain);

  const EZipException lError = CatchError<EZipException>([&] { UnzipFile(lZip, lDest, true); });
  // "x" points to "." and is acceptable by itself. "u1" is the first entry whose target passes
  // through another link, so the chain is cut at its start.
  EXPECT_TRUE(lError.Message().endsWith(S("\"u1\""))) << lError.Message().toStdString();
  EXPECT_EQ(ListFolder(fFolder.path()), (QStringList{S("chain.zip"), S("outside")}));
  EXPECT_EQ(ListFolder(lOutside), QStringList{S("secret.txt")});
}

TEST_F(ZipUtils, LinksToOtherLinksAreRefusedBeforeAnythingIsWritten)
{
  // "a" may point to a link that comes later in the archive, so the check has to know all the
  // links before it judges one. "./a" must be reduced to "a" before it can be seen to point to
  // itself.
  const QList<TSlipCase> lCases{
      {"to a later link", {{"a", "b", 3, 0120777}, {"b", "sub", 3, 0120777}}, "a"},
      {"through a later link", {{"a", "b/x.txt", 3, 0120777}, {"b", "sub", 3, 0120777}}, "a"},
      {"through an earlier link", {{"sub/", "", 3, 040755}, {"b", "sub", 3, 0120777}, {"a", "b/..", 3, 0120777}}, "a"},
      {"to itself", {{"a", "./a", 3, 0120777}}, "a"},
  };
  for (const TSlipCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    const QString lBase = MakeFolderPath(S(lCase.Label));
    const QString lZip = lBase + S("/links.zip");
    WriteFile(lZip, BuildRawZip(lCase.Entries));
    const EZipException lError = CatchError<EZipException>([&] { UnzipFile(lZip, lBase + S("/dest"), true); });
    EXPECT_TRUE(lError.Message().endsWith(u'"' + S(lCase.Refused) + u'"')) << lError.Message().toStdString();
    // The archive alone remains, without a "dest", so the refusal came before any writing.
    EXPECT_EQ(ListFolder(lBase), QStringList{S("links.zip")});
  }
}

TEST_F(ZipUtils, ALinkThroughALinkAlreadyInTheDestinationIsRefusedAndTheRestTakenBack)
{
  // Stays empty on purpose: the target "escape/secret.txt" need not exist for the link to be
  // refused.
  const QString lOutside = MakeFolderPath(QStringLiteral("outside"));
  const QString lDest = MakeFolderPath(QStringLiteral("dest"));
  ASSERT_EQ(::symlink(EncodeFileName(lOutside).constData(), EncodeFileName(lDest + S("/escape")).constData()), 0);
  // The link in the way is on disk and not in the archive, so the entries alone do not reveal it.
  // "new/first.txt" comes first, to show that work already done is undone.
  const QString lZip =
      WriteZip(QStringLiteral("l.zip"), {{"new/first.txt", "1"}, {"l", "escape/secret.txt", 3, 0120777}});
  const EZipException lError = CatchError<EZipException>([&] { UnzipFile(lZip, lDest, true); });
  EXPECT_TRUE(lError.Message().endsWith(S("\"l\""))) << lError.Message().toStdString();
  // The folder "new" must be gone together with its file, whereas "escape", which stood there
  // before, stays.
  EXPECT_EQ(ListFolder(lDest), QStringList{S("escape")});
  EXPECT_EQ(ListFolder(lOutside), QStringList());
}

TEST_F(ZipUtils, LinksInsideTheDestinationAreWrittenInTheirPlainForm)
{
  // A leading ".." is allowed as long as it stays inside: from "sub", "../sub/./f.txt" climbs to
  // the destination and comes back.
  const QString lZip = WriteZip(QStringLiteral("ok.zip"), {{"sub/f.txt", "f"},
                                                           {"top", "sub/f.txt", 3, 0120777},
                                                           {"sub/up", "../sub/./f.txt", 3, 0120777},
                                                           {"round", "sub/../sub//f.txt", 3, 0120777},
                                                           {"here", ".", 3, 0120777}});
  const QString lDest = PathOf(QStringLiteral("dest"));
  UnzipFile(lZip, lDest, true);
  EXPECT_EQ(LinkTargetOf(lDest + S("/top")), S("sub/f.txt"));
  // Reduced as text: "." goes, but the leading ".." stays, since the target has no earlier segment
  // for it to cancel. The result is therefore not shortened to "f.txt".
  EXPECT_EQ(LinkTargetOf(lDest + S("/sub/up")), S("../sub/f.txt"));
  // Here "sub/.." cancels out and the doubled "/" becomes one, which leaves "sub/f.txt".
  EXPECT_EQ(LinkTargetOf(lDest + S("/round")), S("sub/f.txt"));
  EXPECT_EQ(LinkTargetOf(lDest + S("/here")), S("."));
  EXPECT_EQ(ReadFile(lDest + S("/round")), "f");
}

// Links given to the writers are stored as links (their target text, S_IFLNK in the Unix
// mode), never read through: Info-ZIP's unzip makes them links again, and the program's
// own extraction takes back the link that leads out of its destination.
TEST_F(ZipUtils, LinksAreArchivedAsLinksAndNeverReadThrough)
{
  const QString lOutside = MakeFolderPath(QStringLiteral("outside"));
  WriteFile(lOutside + S("/secret.txt"), "secret bytes of another user");
  const QString lSource = MakeSourceTree();
  // One link that stays inside the folder and one with an absolute target outside it; both must be
  // archived alike.
  ASSERT_EQ(::symlink("plain.txt", EncodeFileName(lSource + S("/in")).constData()), 0);
  ASSERT_EQ(::symlink(EncodeFileName(lOutside + S("/secret.txt")).constData(),
                      EncodeFileName(lSource + S("/out")).constData()),
            0);
  const QString lZip = PathOf(QStringLiteral("links.zip"));
  ASSERT_TRUE(ZipFiles({lSource + S("/plain.txt"), lSource + S("/in"), lSource + S("/out")}, lZip, false, false));

  QMap<QString, bool> lIsLink;
  for (const TZipEntryInfo& lEntry : ListZipEntries(lZip))
    lIsLink[lEntry.Name] = lEntry.IsLink;
  // ListZipEntries must report the links as such, so that callers can tell them from files without
  // extracting.
  EXPECT_EQ(lIsLink, (QMap<QString, bool>{{S("in"), true}, {S("out"), true}, {S("plain.txt"), false}}));
  const QMap<QByteArray, TCentralEntry> lCentral = ReadCentralDirectory(ReadFile(lZip));
  for (const QByteArray& lName : {QByteArray("in"), QByteArray("out")}) {
    // The Unix mode lies in the upper 16 bits of the external attributes.
    EXPECT_EQ(lCentral.value(lName).ExternalAttributes >> 16, 0120777u) << lName.constData();
    // Method 0 is stored, without compression, where regular files get method 8.
    EXPECT_EQ(lCentral.value(lName).Method, 0) << lName.constData();
  }

  const QString lUnzipped = MakeFolderPath(QStringLiteral("unzipped"));
  ASSERT_EQ(RunTool(lUnzipped, QStringLiteral("unzip"), {QStringLiteral("-qq"), lZip}), 0);
  EXPECT_EQ(LinkTargetOf(lUnzipped + S("/in")), S("plain.txt"));
  // The link's text is the outside path itself, so the secret file's bytes were not put into the
  // archive.
  EXPECT_EQ(LinkTargetOf(lUnzipped + S("/out")), lOutside + S("/secret.txt"));

  const QString lDest = PathOf(QStringLiteral("dest"));
  // The same archive that unzip took is refused here because of "out", and plain.txt, which
  // precedes it, must not remain.
  const EZipException lError = CatchError<EZipException>([&] { UnzipFile(lZip, lDest, true); });
  EXPECT_TRUE(lError.Message().endsWith(S("\"out\""))) << lError.Message().toStdString();
  EXPECT_FALSE(ExistsRaw(lDest + S("/plain.txt")));
  // The counterpart without "out": the link that stays inside is no reason to refuse, and the same
  // destination can be used again.
  const QString lInside = PathOf(QStringLiteral("inside.zip"));
  ASSERT_TRUE(ZipFiles({lSource + S("/plain.txt"), lSource + S("/in")}, lInside, false, false));
  UnzipFile(lInside, lDest, true);
  EXPECT_EQ(LinkTargetOf(lDest + S("/in")), S("plain.txt"));
  EXPECT_EQ(ReadFile(lDest + S("/in")), "plain");
  EXPECT_EQ(ReadFile(lOutside + S("/secret.txt")), "secret bytes of another user");
}

// A file added to an update is read at Commit only while its name bears that file: one
// swapped for a link or another file meanwhile stops the write, and the former archive stays.
TEST_F(ZipUtils, AnUpdateNeverReadsAFileSwappedAfterItWasAdded)
{
  const QString lOutside = MakeFolderPath(QStringLiteral("outside"));
  WriteFile(lOutside + S("/secret.txt"), "secret bytes of another user");
  const QString lSource = MakeFolderPath(QStringLiteral("src"));
  struct TCase
  {
    const char* Label;
    // Called with the path after the original file has been moved away, so it has to create
    // something new under that name.
    std::function<void(const QString&)> Swap;
  };
  const QList<TCase> lCases{
      {"a link to another user's file",
       [&](const QString& pPath) {
         ASSERT_EQ(
             ::symlink(EncodeFileName(lOutside + S("/secret.txt")).constData(), EncodeFileName(pPath).constData()), 0);
       }},
      {"another file of the same size", [&](const QString& pPath) { WriteFile(pPath, "other bytes of another user"); }},
  };
  // Each case writes its file and archive anew and removes both file names at the end, so the next
  // one starts from the same state.
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    const QString lFile = lSource + S("/mine.txt");
    WriteFile(lFile, "my own bytes of this very user");
    const QString lZip = PathOf(QStringLiteral("swap.zip"));
    WriteFile(lZip, BuildRawZip({{"old.txt", "old"}}));
    // Kept to compare byte for byte: a failed commit may not even rewrite the archive with equal
    // entries.
    const QByteArray lBefore = ReadFile(lZip);
    {
      TZipArchiveUpdate lUpdate(lZip);
      lUpdate.AddFile(lFile, QStringLiteral("mine.txt"));
      // Renamed rather than deleted: while ".orig" keeps the first file alive, its inode number
      // cannot be given to the replacement, so the two differ for certain.
      ASSERT_EQ(::rename(EncodeFileName(lFile).constData(), EncodeFileName(lFile + S(".orig")).constData()), 0);
      lCase.Swap(lFile);
      // AddFile has already succeeded at this point; the swap may come to light no later than in
      // Commit.
      EXPECT_THROW(lUpdate.Commit(), Exception);
    }
    EXPECT_EQ(ReadFile(lZip), lBefore);
    EXPECT_EQ(ReadFile(lOutside + S("/secret.txt")), "secret bytes of another user");
    ::unlink(EncodeFileName(lFile).constData());
    ::unlink(EncodeFileName(lFile + S(".orig")).constData());
  }
}

// --- Reading only regular files, within limits ------------------------------------------------

TEST_F(ZipUtils, FifosAndSocketsAreRefusedWithoutBeingRead)
{
  // Both names end in ".zip", so the file type and not the name has to cause the refusal.
  const QString lFifo = PathOf(QStringLiteral("fifo.zip"));
  ASSERT_EQ(::mkfifo(EncodeFileName(lFifo).constData(), 0644), 0);
  const QString lSocket = PathOf(QStringLiteral("socket.zip"));
  // The descriptor stays open until the child has ended, so the socket has a live owner during the
  // checks.
  const int lListener = BindSocketFile(EncodeFileName(lSocket));
  ASSERT_GE(lListener, 0) << std::strerror(errno);
  const QString lDest = PathOf(QStringLiteral("dest"));

  // In a child: opening a FIFO for reading the ordinary way waits for a writer forever;
  // the alarm only ends a child that waits.
  const pid_t lChild = ::fork();
  ASSERT_GE(lChild, 0);
  if (lChild == 0) {
    ::alarm(60);
    // Test macros in the child would not reach the parent's results, so failures are counted and
    // handed over as the exit status. Three checks for each of two paths make six at most, which
    // fits into the status.
    int lFailures = 0;
    for (const QString& lPath : {lFifo, lSocket}) {
      lFailures += IsValidZipFile(lPath) ? 1 : 0;
      try {
        UnzipFile(lPath, lDest, true);
        // Reached when nothing was raised, which counts as a failure just like an exception of a
        // foreign type or a message without the path.
        ++lFailures;
      } catch (const Exception& lError) {
        lFailures += lError.Message().contains(lPath) ? 0 : 1;
      } catch (...) {
        ++lFailures;
      }
      // A stream is not expected here, and neither is an exception: the answer for such a path is
      // null.
      lFailures += OpenZipEntryStream(lPath + S("/x.txt")) ? 1 : 0;
    }
    ::_exit(lFailures);
  }
  int lStatus = 0;
  ASSERT_EQ(::waitpid(lChild, &lStatus, 0), lChild);
  ::close(lListener);
  // A child ended by the alarm has a signal and no exit status, so this tells waiting apart from a
  // failed check.
  ASSERT_TRUE(WIFEXITED(lStatus)) << "the child waited on the FIFO";
  EXPECT_EQ(WEXITSTATUS(lStatus), 0);
  EXPECT_FALSE(ExistsRaw(lDest));
}

// An archive made by Info-ZIP's zip from files of zeros (sparse, so they take no disk
// space), named "e0", "e1", ... and deflated at about 1000:1.
QString ZipOfZeros(const QString& pFolder, const QList<int64_t>& pSizes)
{
  // The names are collected in order, so "e0" is the first size given; tests look for these names
  // in error messages.
  QStringList lNames;
  for (qsizetype i = 0; i < pSizes.size(); ++i) {
    lNames.append(S("e") + QString::number(i));
    const int lHandle = ::open(EncodeFileName(pFolder + u'/' + lNames.last()).constData(), O_WRONLY | O_CREAT, 0644);
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(::ftruncate(lHandle, off_t(pSizes[i])), 0);
    ::close(lHandle);
  }
  const QString lZip = pFolder + S("/zeros.zip");
  // Runs in the folder with bare names, so the entries carry no path.
  EXPECT_EQ(RunTool(pFolder, QStringLiteral("zip"), QStringList{QStringLiteral("-q"), lZip} + lNames), 0);
  // The files go once they are zipped, because the limit test expects the archive to be alone in
  // its folder.
  for (const QString& lName : lNames)
    ::unlink(EncodeFileName(pFolder + u'/' + lName).constData());
  return lZip;
}

struct TLimitCase
{
  const char* Label;
  // Decides which kind of archive a case gets: when it is empty, Stored is used.
  QList<int64_t> ZeroFiles;   // sizes of files of zeros, zipped by Info-ZIP
  QList<TRawZipEntry> Stored; // or these entries, stored
  // In the rows below these are the entry count, the total of bytes and whether links are allowed;
  // {} takes the defaults.
  TZipLimits Limits;
  const char* Refused; // what the error ends with: an entry name in quotes, or the archive's name
};

TEST_F(ZipUtils, ArchivesBeyondTheLimitsAreRefusedBeforeAnythingIsWritten)
{
  constexpr int64_t cMiB = int64_t(1) << 20;
  // Each row breaks one limit. Five files of 1 MiB are refused together, so the error names the
  // archive and no entry. In "beyond the total" 600 + 600 = 1200 bytes exceed 1000 although each
  // entry fits, and three entries exceed a count of two.
  const QList<TLimitCase> lCases{
      {"one entry expands too much", {cZipRatioFloorBytes + cMiB}, {}, {}, "\"e0\""},
      {"all entries together expand too much", {cMiB, cMiB, cMiB, cMiB, cMiB}, {}, {}, "zeros.zip"},
      {"beyond the total",
       {},
       {{"a", QByteArray(600, 'a')}, {"b", QByteArray(600, 'b')}},
       {cZipMaxEntries, 1000, true},
       "limits.zip"},
      {"beyond the entry count", {}, {{"a", "a"}, {"b", "b"}, {"c", "c"}}, {2, cZipMaxTotalBytes, true}, "limits.zip"},
      {"a link where none may be",
       {},
       {{"a", "a"}, {"l", "a", 3, 0120777}},
       {cZipMaxEntries, cZipMaxTotalBytes, false},
       "\"l\""},
  };
  for (const TLimitCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    const QString lBase = MakeFolderPath(S(lCase.Label));
    QString lZip = lBase + S("/limits.zip");
    // lZip is replaced in the other branch, since ZipOfZeros chooses its own file name; the checks
    // below use whichever applies.
    if (lCase.ZeroFiles.isEmpty())
      WriteFile(lZip, BuildRawZip(lCase.Stored));
    else
      lZip = ZipOfZeros(lBase, lCase.ZeroFiles);
    const EZipException lError =
        CatchError<EZipException>([&] { UnzipFile(lZip, lBase + S("/dest"), true, lCase.Limits); });
    EXPECT_TRUE(lError.Message().contains(S(lCase.Refused))) << lError.Message().toStdString();
    // Cuts the folder and its "/" off the path, which leaves "limits.zip" or "zeros.zip".
    EXPECT_EQ(ListFolder(lBase), QStringList{lZip.mid(lBase.size() + 1)});
  }
}

// The counterpart of the limit cases: two entries of 1 MiB shrink just as strongly as the five
// refused above, but a high ratio alone must not stop a small archive.
TEST_F(ZipUtils, SmallHighlyCompressibleArchivesStillExtract)
{
  const QString lZip = ZipOfZeros(MakeFolderPath(QStringLiteral("src")), {int64_t(1) << 20, int64_t(1) << 20});
  const QString lDest = PathOf(QStringLiteral("dest"));
  UnzipFile(lZip, lDest, true);
  EXPECT_EQ(ReadFile(lDest + S("/e1")), QByteArray(1 << 20, '\0'));
}

TEST_F(ZipUtils, AZipBombIsRefusedByEveryWayOfReading)
{
  const QString lZip = ZipOfZeros(MakeFolderPath(QStringLiteral("src")), {int64_t(64) << 20});
  // Makes sure that the archive is tiny beside its 64 MiB of content; at about 1000:1 it takes
  // some 64 KB.
  ASSERT_LT(ReadFile(lZip).size(), 200000);
  const QString lDest = PathOf(QStringLiteral("dest"));

  const EZipException lUnzip = CatchError<EZipException>([&] { UnzipFile(lZip, lDest, true); });
  EXPECT_TRUE(lUnzip.Message().endsWith(S("\"e0\""))) << lUnzip.Message().toStdString();
  QString lPath;
  // Extracting one entry reports the same refusal differently, as an EOSError with a code instead
  // of an EZipException.
  const EOSError lOne = CatchError<EOSError>([&] { ExtractFileFromZip(lPath, lZip, lDest, S("e0"), false); });
  EXPECT_EQ(lOne.ErrorCode, ERROR_INVALID_DATA);
  EXPECT_EQ(ListFolder(lDest), QStringList());
  // Refused on opening by an exception; null is the answer for an entry that is not there.
  const EZipException lStream = CatchError<EZipException>([&] { OpenZipEntryStream(lZip + S("/e0")); });
  EXPECT_TRUE(lStream.Message().endsWith(S("\"e0\""))) << lStream.Message().toStdString();
}

TEST_F(ZipUtils, AnEntryHoldingMoreThanItDeclaresIsStoppedAndTheExtractionTakenBack)
{
  // Deflated: 16 MiB of zeros declared as 1000 bytes; stored: 5000 bytes declared as 1000.
  QByteArray lDeflated = ReadFile(ZipOfZeros(MakeFolderPath(QStringLiteral("src")), {int64_t(16) << 20}));
  // From here on the headers claim 1000 bytes while the data still inflates to 16 MiB, so the
  // excess shows up only in reading.
  SetDeclaredSizes(lDeflated, 1000);
  const QList<QByteArray> lArchives{lDeflated,
                                    BuildRawZip({{"first.txt", "1"}, {"e0", QByteArray(5000, 's'), 3, 0100644, 1000}})};
  // Both archives take the same path and destination in turn, which works because the first
  // extraction leaves the destination empty.
  for (const QByteArray& lBytes : lArchives) {
    const QString lZip = PathOf(QStringLiteral("lie.zip"));
    WriteFile(lZip, lBytes);
    const QString lDest = PathOf(QStringLiteral("dest"));
    const EZipException lError = CatchError<EZipException>([&] { UnzipFile(lZip, lDest, true); });
    EXPECT_TRUE(lError.Message().endsWith(S("\"e0\""))) << lError.Message().toStdString();
    // In the second archive "first.txt" precedes the bad entry, so this also covers taking back a
    // file that was complete.
    EXPECT_EQ(ListFolder(lDest), QStringList());

    // Opening succeeds because the declared size looks harmless. The stream then yields exactly
    // the 1000 declared bytes and reports the excess through its error text, not by an exception.
    auto lStream = OpenZipEntryStream(lZip + S("/e0"));
    ASSERT_TRUE(lStream);
    EXPECT_EQ(lStream->size(), 1000);
    EXPECT_EQ(lStream->readAll().size(), 1000);
    EXPECT_TRUE(lStream->errorString().contains(S("declares"))) << lStream->errorString().toStdString();
  }
}

// The damage is found while "bad.txt" is being read, after "sub/first.txt". Undoing must remove
// that file and its new folder but leave alone what the destination held before.
TEST_F(ZipUtils, ADamagedEntryRaisesAndTakesBackWhatWasExtracted)
{
  const QString lZip =
      WriteZip(QStringLiteral("crc.zip"), {{"sub/first.txt", "1"}, {"bad.txt", "data", 3, 0100644, -1, true}});
  const QString lDest = MakeFolderPath(QStringLiteral("dest"));
  WriteFile(lDest + S("/kept.txt"), "kept");
  const EZipException lError = CatchError<EZipException>([&] { UnzipFile(lZip, lDest, true); });
  EXPECT_TRUE(lError.Message().endsWith(S("\"bad.txt\""))) << lError.Message().toStdString();
  EXPECT_EQ(ListFolder(lDest), QStringList{S("kept.txt")});
}

// --- One entry -----------------------------------------------------------------------------

TEST_F(ZipUtils, ExtractFileFromZipFindsTheLastSegmentIgnoringCase)
{
  // Two entries match the name when case is ignored; the first in the archive is expected.
  const QString lZip = WriteZip(QStringLiteral("s.zip"), {{"settings/", "", 3, 040755},
                                                          {"settings/GlobalOptions.xml", "<options/>"},
                                                          {"other/globaloptions.xml", "second"}});
  const QString lDest = PathOf(QStringLiteral("dest"));
  // Preset to show that the call overwrites the variable.
  QString lPath = S("stale");
  // The last argument true keeps the entry's folder below the destination; false, as used further
  // down, puts the file directly into it.
  ExtractFileFromZip(lPath, lZip, lDest, S("GLOBALOPTIONS.XML"), true);
  EXPECT_EQ(lPath, lDest + S("/settings/GlobalOptions.xml"));
  EXPECT_EQ(ReadFile(lPath), "<options/>");

  const QString lFlat = PathOf(QStringLiteral("flat"));
  ExtractFileFromZip(lPath, lZip, lFlat, S("globaloptions.xml"), false);
  // The path of the file written: the entry's own spelling of the name.
  EXPECT_EQ(lPath, lFlat + S("/GlobalOptions.xml"));
  EXPECT_EQ(ListFolder(lFlat), QStringList{S("GlobalOptions.xml")});
}

TEST_F(ZipUtils, ExtractFileFromZipErrorsCarryTheirCodes)
{
  // The second name has "evil.txt" as its last segment, so a search for that finds it and the
  // refusal can be tested.
  const QString lZip = WriteZip(QStringLiteral("e.zip"), {{"ok.txt", "ok"}, {"../evil.txt", "x"}});
  const QString lDest = PathOf(QStringLiteral("dest"));
  QString lPath;

  const EOSError lMissingEntry =
      CatchError<EOSError>([&] { ExtractFileFromZip(lPath, lZip, lDest, S("nope.txt"), false); });
  EXPECT_EQ(lMissingEntry.ErrorCode, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(lMissingEntry.Message(), SysErrorMessage(ERROR_FILE_NOT_FOUND) + S(" \"nope.txt\""));
  // No path is given out for an entry that was not found.
  EXPECT_TRUE(lPath.isEmpty());

  const EOSError lUnsafe = CatchError<EOSError>([&] { ExtractFileFromZip(lPath, lZip, lDest, S("evil.txt"), true); });
  EXPECT_EQ(lUnsafe.ErrorCode, ERROR_INVALID_DATA);
  EXPECT_TRUE(lUnsafe.Message().endsWith(S("\"../evil.txt\"")));
  // The EOSError carries the code for callers; the original cause stays reachable as the inner
  // exception.
  EXPECT_TRUE(lUnsafe.InnerException());
  // "../evil.txt" would have landed beside "dest", in this very folder.
  EXPECT_EQ(ListFolder(fFolder.path()), (QStringList{S("dest"), S("e.zip")}));

  const QString lNoZip = PathOf(QStringLiteral("missing.zip"));
  const EOSError lOpen = CatchError<EOSError>([&] { ExtractFileFromZip(lPath, lNoZip, lDest, S("ok.txt"), false); });
  // A missing archive gives a different code here than with UnzipFile, which reports
  // ERROR_FILE_NOT_FOUND in the test below.
  EXPECT_EQ(lOpen.ErrorCode, ERROR_OPEN_FAILED);
  EXPECT_TRUE(lOpen.Message().endsWith(u'"' + lNoZip + u'"'));
  EXPECT_TRUE(lOpen.InnerException());
}

// --- Bad input -----------------------------------------------------------------------------

TEST_F(ZipUtils, BadArchivesGiveClearErrors)
{
  const QString lSource = MakeSourceTree();
  const QString lGood = PathOf(QStringLiteral("good.zip"));
  ASSERT_TRUE(ZipFiles({lSource + S("/plain.txt"), lSource + S("/sub/inner.txt")}, lGood, false, false));
  const QByteArray lBytes = ReadFile(lGood);
  // A ZIP file keeps its directory at the end, so the first half starts like an archive but has
  // lost the list of its entries.
  WriteFile(PathOf(QStringLiteral("truncated.zip")), lBytes.left(lBytes.size() / 2));
  WriteFile(PathOf(QStringLiteral("text.zip")), "this is no archive");
  const QString lDest = PathOf(QStringLiteral("dest"));

  EXPECT_TRUE(IsValidZipFile(lGood));
  for (const char* lName : {"truncated.zip", "text.zip"}) {
    SCOPED_TRACE(lName);
    EXPECT_FALSE(IsValidZipFile(PathOf(S(lName))));
    // The message has to name the archive, since no entry can be blamed.
    const EZipException lError = CatchError<EZipException>([&] { UnzipFile(PathOf(S(lName)), lDest, true); });
    EXPECT_TRUE(lError.Message().contains(PathOf(S(lName)))) << lError.Message().toStdString();
  }
  const EOSError lMissing = CatchError<EOSError>([&] { UnzipFile(PathOf(S("missing.zip")), lDest, true); });
  EXPECT_EQ(lMissing.ErrorCode, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(lMissing.Message().contains(PathOf(S("missing.zip"))));

  // The first source exists, the second does not. No archive may be left behind with just the
  // first one in it.
  const EOSError lNoSource = CatchError<EOSError>([&] {
    ZipFiles({lSource + S("/plain.txt"), PathOf(S("gone.txt"))}, PathOf(S("new.zip")), false, false);
  });
  EXPECT_EQ(lNoSource.ErrorCode, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(lNoSource.Message().contains(PathOf(S("gone.txt"))));
  EXPECT_FALSE(ExistsRaw(PathOf(S("new.zip"))));

  // Here the source is fine and the folder for the archive is missing; the same code is expected.
  const EOSError lNoFolder = CatchError<EOSError>(
      [&] { ZipFiles({lSource + S("/plain.txt")}, PathOf(S("no/such/dir/new.zip")), false, false); });
  EXPECT_EQ(lNoFolder.ErrorCode, ERROR_FILE_NOT_FOUND);
}

TEST_F(ZipUtils, AFailedWriteRaisesAndLeavesNoPartialFile)
{
  // 200000 bytes against a limit of 65536, so the write fails in the middle of the file, after
  // part of it is on disk.
  const QString lZip = WriteZip(QStringLiteral("big.zip"), {{"big.bin", QByteArray(200000, 'b')}});
  const QString lDest = MakeFolderPath(QStringLiteral("dest"));
  // A file-size limit makes writes fail the way a full disk does.
  uint32_t lCode = 0;
  // Code and message are carried out of the block, so the checks run after lLimit is gone. If
  // nothing is raised, the code stays 0 and the comparison below fails.
  QString lMessage;
  {
    const TFileSizeLimit lLimit(65536);
    ASSERT_TRUE(lLimit.Applied());
    try {
      UnzipFile(lZip, lDest, true);
    } catch (const EOSError& lError) {
      lCode = lError.ErrorCode;
      lMessage = lError.Message();
    }
  }
  EXPECT_EQ(lCode, WindowsErrorFromErrno(EFBIG));
  // The message names the file that was being written, not the archive.
  EXPECT_TRUE(lMessage.contains(lDest + S("/big.bin"))) << lMessage.toStdString();
  EXPECT_EQ(ListFolder(lDest), QStringList());
}

// --- Zipping single files ------------------------------------------------------------------

TEST_F(ZipUtils, ZipFileAndDeleteWritesBesideTheSourceReplacingAnOlderArchive)
{
  const QString lSource = PathOf(QStringLiteral("scan.xml"));
  WriteFile(lSource, "<scan/>");
  WriteFile(lSource + S(".zip"), "older");
  // With an empty second argument the archive is named after the source with ".zip" appended,
  // "scan.xml.zip" here. The file already there is no archive and must simply be replaced.
  ASSERT_TRUE(ZipFileAndDelete(lSource, QString()));
  EXPECT_FALSE(ExistsRaw(lSource));
  QByteArray lContent;
  // -p sends the entry's content to the output, so it can be compared without extracting a file.
  ASSERT_EQ(RunTool(fFolder.path(), QStringLiteral("unzip"),
                    {QStringLiteral("-p"), lSource + S(".zip"), QStringLiteral("scan.xml")}, &lContent),
            0);
  EXPECT_EQ(lContent, "<scan/>");

  // A source that cannot be zipped stays.
  EXPECT_THROW(ZipFileAndDelete(PathOf(S("absent.xml")), PathOf(S("x.zip"))), EOSError);
}

// Relies on no IQivZipFile being registered in the global container; the service test further down
// registers one.
TEST_F(ZipUtils, WithoutArchiveServiceFilesAbove4GBAreRefused)
{
  const QString lSource = PathOf(QStringLiteral("huge.bin"));
  WriteFile(lSource, "");
  // Extends the empty file to one byte above the limit without writing data, so it takes hardly
  // any disk space.
  ASSERT_EQ(::truncate(EncodeFileName(lSource).constData(), cMaxZipSingleFileSize + 1), 0);
  const EInvalidOperation lError =
      CatchError<EInvalidOperation>([&] { ZipSingleFile(lSource, PathOf(S("huge.zip"))); });
  EXPECT_EQ(lError.Message(), S("Files > 4GB can not be zipped using this method."));
  EXPECT_FALSE(ExistsRaw(PathOf(S("huge.zip"))));
}

// Static, because the code under test creates and destroys the service objects itself and the test
// never holds one to ask.
struct TServiceLog
{
  static inline QStringList Calls;
};

// Stands in for the archive service and logs the calls in order. The members that only throw turn
// an unexpected call into a visible error.
class TFakeZipFile : public TDisposableObject, public virtual IQivZipFile
{
public:
  // The container passes its arguments as a list, with the archive's path first; an empty list
  // would give an empty path.
  explicit TFakeZipFile(const QVariantList& pArguments)
      : fZipPath(pArguments.value(0).toString())
  {
  }
  void Add(const QString& pPath, const QString& pEntryName) override
  {
    TServiceLog::Calls.append(S("add ") + fZipPath + u' ' + pPath + u' ' + pEntryName);
  }
  // What the ZIP utilities never call.
  QStringList GetFileNames() override { throw EInvalidOperation(S("not called")); }
  QString GetFileName(int) override { throw EInvalidOperation(S("not called")); }
  QString GetFileComment(int) override { throw EInvalidOperation(S("not called")); }
  uint32_t GetAttributes(int) override { throw EInvalidOperation(S("not called")); }
  TQivFileTime GetLastModified(int) override { throw EInvalidOperation(S("not called")); }
  int64_t GetUncompressedSize(int) override { throw EInvalidOperation(S("not called")); }
  int64_t GetCompressedSize(int) override { throw EInvalidOperation(S("not called")); }
  bool IsFolder(int) override { throw EInvalidOperation(S("not called")); }
  bool IsFolderByName(const QString&) override { throw EInvalidOperation(S("not called")); }
  void SetPassword(const QString&) override { throw EInvalidOperation(S("not called")); }
  void CreateFolder(const QString&, const QString&) override { throw EInvalidOperation(S("not called")); }
  void Delete(const QString&) override { throw EInvalidOperation(S("not called")); }
  void Rename(const QString&, const QString&) override { throw EInvalidOperation(S("not called")); }
  void ExtractTo(const QString&, const QString&) override { throw EInvalidOperation(S("not called")); }
  std::unique_ptr<QIODevice> OpenStream(const QString& pPathInsideZip) override
  {
    TServiceLog::Calls.append(S("open ") + fZipPath + u' ' + pPathInsideZip);
    // Its bytes differ from the real entry's, so the test can tell who delivered the stream. The
    // buffer owns its data and does not need the service object afterwards.
    auto lBuffer = std::make_unique<QBuffer>();
    lBuffer->setData("from service");
    lBuffer->open(QIODevice::ReadOnly);
    return lBuffer;
  }
  // Runs again on destruction: logs the first call only.
  void Dispose() override
  {
    // Sets the flag and tests its former value in one step.
    if (!std::exchange(fDisposed, true))
      TServiceLog::Calls.append(S("dispose ") + fZipPath);
  }

private:
  QString fZipPath;
  bool fDisposed = false;
};

TEST_F(ZipUtils, ARegisteredArchiveServiceZipsSingleFilesOfAnySizeAndOpensStreams)
{
  // Registration has to come before Build, and both before the first call that looks for the
  // service.
  TQivGlobalContainer::RegisterType<IQivZipFile, TFakeZipFile>();
  TQivGlobalContainer::Build();
  TServiceLog::Calls.clear();
  const QString lSource = PathOf(QStringLiteral("huge.bin"));
  WriteFile(lSource, "");
  // The size refused without a service must be accepted with one.
  ASSERT_EQ(::truncate(EncodeFileName(lSource).constData(), cMaxZipSingleFileSize + 1), 0);
  const QString lZip = PathOf(QStringLiteral("huge.zip"));
  EXPECT_TRUE(ZipSingleFile(lSource, lZip));

  const QString lReal = PathOf(QStringLiteral("real.zip"));
  // A real archive is needed although the fake supplies the content; "from libzip" would show that
  // the service was passed over.
  WriteFile(lReal, BuildRawZip({{"dir/file.txt", "from libzip"}}));
  auto lStream = OpenZipEntryStream(lReal + S("/dir/file.txt"));
  ASSERT_TRUE(lStream);
  EXPECT_EQ(lStream->readAll(), "from service");
  // Each object is disposed after its one use. "dispose" for the second is already logged while
  // lStream is still alive, so a stream must outlive the service object that opened it.
  EXPECT_EQ(TServiceLog::Calls, (QStringList{S("add ") + lZip + u' ' + lSource + S(" huge.bin"), S("dispose ") + lZip,
                                             S("open ") + lReal + S(" dir/file.txt"), S("dispose ") + lReal}));
}

// --- Entry streams -------------------------------------------------------------------------

TEST_F(ZipUtils, EntryStreamsReadEntriesOfPathsIntoZipFiles)
{
  const QString lSource = MakeSourceTree();
  const QString lZip = PathOf(QStringLiteral("a.zip"));
  ASSERT_EQ(RunTool(lSource, QStringLiteral("zip"), {QStringLiteral("-qr"), lZip, QStringLiteral(".")}), 0);

  auto lStream = OpenZipEntryStream(lZip + S("/sub/inner.txt"));
  ASSERT_TRUE(lStream);
  // The uncompressed size is known before anything has been read.
  EXPECT_EQ(lStream->size(), 100000);
  EXPECT_FALSE(lStream->atEnd());
  EXPECT_EQ(lStream->readAll(), QByteArray(100000, 'i'));
  EXPECT_TRUE(lStream->atEnd());

  // Finds the entry by its decoded name, although the archive holds raw bytes that are not UTF-8.
  auto lLatin = OpenZipEntryStream(lZip + u'/' + Latin1Name());
  ASSERT_TRUE(lLatin);
  EXPECT_EQ(lLatin->readAll(), "latin1");

  // Null, without an exception, for an entry that is missing, a path that leads into no ZIP file
  // and an archive that does not exist.
  EXPECT_FALSE(OpenZipEntryStream(lZip + S("/sub/none.txt")));
  EXPECT_FALSE(OpenZipEntryStream(lSource + S("/plain.txt")));
  EXPECT_FALSE(OpenZipEntryStream(PathOf(S("missing.zip/x.txt"))));
}

// --- Archives of no files and of deep paths ---------------------------------------------------

TEST_F(ZipUtils, AnEmptyListWritesAnEmptyArchiveAndDuplicateNamesReportFalse)
{
  const QString lEmpty = PathOf(QStringLiteral("empty.zip"));
  // No files is not an error: the result is a valid archive with no entries, and extracting it
  // works.
  EXPECT_TRUE(ZipFiles({}, lEmpty, false, false));
  EXPECT_TRUE(IsValidZipFile(lEmpty));
  UnzipFile(lEmpty, PathOf(S("out")), true);
  EXPECT_EQ(ListFolder(PathOf(S("out"))), QStringList());

  const QString lSource = MakeSourceTree();
  // A second "plain.txt" in another folder. Without folders both are stored under one name and the
  // result is false; with folders the names differ and it is true.
  MakeFolder(lSource + S("/other"));
  WriteFile(lSource + S("/other/plain.txt"), "other");
  EXPECT_FALSE(
      ZipFiles({lSource + S("/plain.txt"), lSource + S("/other/plain.txt")}, PathOf(S("dup.zip")), false, false));
  EXPECT_TRUE(
      ZipFiles({lSource + S("/plain.txt"), lSource + S("/other/plain.txt")}, PathOf(S("nodup.zip")), true, false));
}

TEST_F(ZipUtils, ArchivesBeyondPathMaxAreWrittenAndExtracted)
{
  // Folders nested beyond PATH_MAX, made relative to their parents.
  QString lDeep = fFolder.path();
  // Each folder is made and opened relative to the one above it, because a full path beyond
  // PATH_MAX would be refused by the system calls.
  int lDir = ::open(EncodeFileName(lDeep).constData(), O_PATH | O_DIRECTORY);
  const QString lSegment(200, QLatin1Char('d'));
  // 25 segments of 200 characters and a "/" each add 5025 bytes, more than the 4096 of PATH_MAX.
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(::mkdirat(lDir, EncodeFileName(lSegment).constData(), 0755), 0);
    const int lNext = ::openat(lDir, EncodeFileName(lSegment).constData(), O_PATH | O_DIRECTORY);
    ::close(lDir);
    // The parent is closed once its child is open, so one descriptor is held at a time.
    lDir = lNext;
    lDeep += u'/' + lSegment;
  }
  const int lFile = ::openat(lDir, "deep.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::write(lFile, "deep", 4), 4);
  ::close(lFile);
  ::close(lDir);
  // Guards the premise: with a shorter path the calls below would pass without testing anything
  // special.
  ASSERT_GT(EncodeFileName(lDeep).size(), PATH_MAX);

  // From here on source, archive and destinations all lie beyond the limit, and writing, full and
  // single extraction, validation and streaming must each cope with it.
  ASSERT_TRUE(ZipFiles({lDeep + S("/deep.txt")}, lDeep + S("/deep.zip"), false, false));
  UnzipFile(lDeep + S("/deep.zip"), lDeep + S("/out"), true);
  QString lExtracted;
  ExtractFileFromZip(lExtracted, lDeep + S("/deep.zip"), lDeep + S("/one"), S("deep.txt"), false);
  EXPECT_EQ(lExtracted, lDeep + S("/one/deep.txt"));
  EXPECT_TRUE(IsValidZipFile(lDeep + S("/deep.zip")));
  auto lStream = OpenZipEntryStream(lDeep + S("/deep.zip/deep.txt"));
  ASSERT_TRUE(lStream);
  EXPECT_EQ(lStream->readAll(), "deep");
}

} // namespace
