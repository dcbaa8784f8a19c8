// The archive object TQivZipFile: its list of names against Info-ZIP's unzip, the values of
// entries, hostile archives (leaving the folder, links, bombs, names met twice, code page
// 437), encrypted entries, streams from memory or a temporary file, and the changes
// (add, create folder, rename, delete, extract) read back with unzip.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "platform/Platform.Errors.h"
#include "targets/zip/Qiv.ZipFile.h"
#include "tests/core/FileTestSupport.h"
#include "tests/core/ZipTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QSet>
#include <sys/stat.h>

namespace {

// Drives TQivZipFile from outside: a test writes an archive into the fixture's folder, opens it
// with Make<TQivZipFile> and compares what the object reports with unzip's output or with the
// bytes that went in. Archives that Info-ZIP would not write come from BuildRawZip, WriteSparseZip
// or a Python script. Expected errors go through CatchZipFileError, which hands the exception back
// so its code and message can be checked. The fixture skips the tests when zip or unzip does not
// run with exit code 0. Within a test the order of steps matters, because later expectations build
// on the changes made before them.
bool HaveInfoZip()
{
  return RunTool(QStringLiteral("/"), QStringLiteral("zip"), {QStringLiteral("-v")}) == 0 &&
         RunTool(QStringLiteral("/"), QStringLiteral("unzip"), {QStringLiteral("-v")}) == 0;
}

// Runs pCall and returns the E it raises, so the caller can check code and message outside the
// handler. When nothing is raised it records a non-fatal failure and returns an E built from an
// empty text, so the caller's own checks still run. An exception of another type is not caught
// here and leaves the helper. E has to be copyable and constructible from a QString.
template <class E>
E CatchZipFileError(const std::function<void()>& pCall)
{
  try {
    pCall();
  } catch (const E& lError) {
    return lError;
  }
  ADD_FAILURE() << "no error raised";
  return E(QString());
}

class ZipFile : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    TFileTestFolder::SetUp();
    // A skip in SetUp keeps the test body from running, but GoogleTest still calls TearDown.
    if (!HaveInfoZip())
      GTEST_SKIP() << "Info-ZIP's zip and unzip are not installed";
  }
  // Also runs after tests that registered nothing in the container. It keeps the registrations of
  // one test from reaching the next one in the same process.
  void TearDown() override { TQivGlobalContainer::Finalize(); }

  QString MakeFolderAt(const QString& pName)
  {
    MakeFolder(PathOf(pName));
    return PathOf(pName);
  }
  // The names unzip -Z1 lists, in archive order.
  QStringList UnzipNames(const QString& pZip)
  {
    QByteArray lOutput;
    // The check is not fatal: if unzip fails, the test is marked as failed and goes on with
    // whatever output there was.
    EXPECT_EQ(RunTool(fFolder.path(), QStringLiteral("unzip"), {QStringLiteral("-Z1"), pZip}, &lOutput), 0);
    QStringList lNames;
    // The output ends with a line break, so split yields an empty last piece, which must not count
    // as a name. The bytes are decoded as file names to compare equal to the QStrings of the
    // archive object.
    for (const QByteArray& lLine : lOutput.split('\n'))
      if (!lLine.isEmpty())
        lNames.append(DecodeFileName(lLine));
    return lNames;
  }
  // With -p unzip writes only the entry's bytes to its standard output, so the result can be
  // compared with the content as it is.
  QByteArray UnzipContent(const QString& pZip, const QString& pEntry)
  {
    QByteArray lOutput;
    EXPECT_EQ(RunTool(fFolder.path(), QStringLiteral("unzip"), {QStringLiteral("-p"), pZip, pEntry}, &lOutput), 0);
    return lOutput;
  }
  // a/b/c.txt, a/d.txt, e.txt and a read-only a/b/ro.txt, zipped by Info-ZIP with the
  // given options.
  QString ZipOfSampleTree(const QString& pName, const QStringList& pOptions)
  {
    // pName names both the source folder and the archive beside it, so two calls in one test need
    // different names.
    const QString lSource = MakeFolderAt(pName);
    MakeFolder(lSource + S("/a"));
    MakeFolder(lSource + S("/a/b"));
    // 5000 equal bytes compress well, which the check that the compressed size is below 5000
    // relies on.
    WriteFile(lSource + S("/a/b/c.txt"), QByteArray(5000, 'c'));
    WriteFile(lSource + S("/a/d.txt"), "d");
    WriteFile(lSource + S("/e.txt"), "eee");
    WriteFile(lSource + S("/a/b/ro.txt"), "ro");
    ::chmod(EncodeFileName(lSource + S("/a/b/ro.txt")).constData(), 0444);
    // The archive lies beside the source folder, not in it, so the recursive zip does not meet its
    // own output.
    const QString lZip = PathOf(pName + S(".zip"));
    // zip runs inside the source folder on ".", which makes the stored names relative to it, such
    // as "a/b/c.txt". The read-only mode is set before this call, as zip records the mode it
    // finds.
    EXPECT_EQ(RunTool(lSource, QStringLiteral("zip"),
                      pOptions + QStringList{QStringLiteral("-q"), QStringLiteral("-r"), lZip, QStringLiteral(".")}),
              0);
    return lZip;
  }
};

// The ancestor folders of pNames that are not among them, in the order met.
QStringList ImpliedFolders(const QStringList& pNames)
{
  // Seeded with the stored names, so a folder that has an entry of its own is not reported as
  // implied. This works because folder names carry a trailing "/" on both sides.
  QSet<QString> lSeen(pNames.begin(), pNames.end());
  QStringList lImplied;
  for (const QString& lName : pNames) {
    const QStringList lParts = lName.split(u'/', Qt::SkipEmptyParts);
    QString lPath;
    // Stops before the last part, which is the entry itself. "a/b/c.txt" gives "a/" and "a/b/"; a
    // following "a/d.txt" adds nothing, as "a/" is already seen. For a stored folder "a/b/" the
    // empty last piece is skipped, so only "a/" is looked at.
    for (qsizetype i = 0; i + 1 < lParts.size(); ++i) {
      lPath += lParts[i] + u'/';
      if (!lSeen.contains(lPath)) {
        lSeen.insert(lPath);
        lImplied.append(lPath);
      }
    }
  }
  return lImplied;
}

// --- The list of names and the values of entries -------------------------------------------

TEST_F(ZipFile, TheListOfNamesIsUnzipsListFollowedByTheImpliedFolders)
{
  // Label serves as the trace text and, with its spaces replaced, as the name of the sample folder
  // and its archive.
  struct TCase
  {
    const char* Label;
    QStringList Options;
  };
  // -D tells zip to store no folder entries. In the first case "a/" and "a/b/" are stored and
  // nothing is implied; in the second both are missing from unzip's list and have to be appended
  // by the archive object.
  const QList<TCase> lCases{{"with folder entries", {}}, {"without folder entries", {S("-D")}}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    const QString lZip = ZipOfSampleTree(S(lCase.Label).replace(u' ', u'_'), lCase.Options);
    const QStringList lStored = UnzipNames(lZip);
    ASSERT_FALSE(lStored.isEmpty());
    const Ref<IQivZipFile> lArchive = Make<TQivZipFile>(lZip);
    const QStringList lNames = lArchive->GetFileNames();
    EXPECT_EQ(lNames, lStored + ImpliedFolders(lStored));
    for (int i = 0; i < lNames.size(); ++i) {
      SCOPED_TRACE(lNames[i].toStdString());
      EXPECT_EQ(lArchive->IsFolder(i), lNames[i].endsWith(u'/'));
      EXPECT_EQ(lArchive->GetFileName(i), lNames[i]);
      // Indexes from lStored.size() on belong to implied folders. They have no entry to take
      // values from, so the size is 0 and the attributes are exactly the directory flag.
      if (i >= lStored.size()) {
        EXPECT_EQ(lArchive->GetUncompressedSize(i), 0);
        EXPECT_EQ(lArchive->GetAttributes(i), uint32_t(FILE_ATTRIBUTE_DIRECTORY));
      }
    }
    // Both forms list the same folders once each.
    EXPECT_EQ(lNames.filter(QRegularExpression(S("/$"))).size(), 2);
  }
}

TEST_F(ZipFile, EntriesReportTheirSizesTimesAndAttributes)
{
  // Zipped without folder entries, so that "a/b/" is an implied folder here.
  const QString lZip = ZipOfSampleTree(S("values"), {S("-D")});
  const Ref<IQivZipFile> lArchive = Make<TQivZipFile>(lZip);
  const QStringList lNames = lArchive->GetFileNames();
  const int lBig = int(lNames.indexOf(S("a/b/c.txt")));
  const int lReadOnly = int(lNames.indexOf(S("a/b/ro.txt")));
  const int lFolder = int(lNames.indexOf(S("a/b/")));
  ASSERT_GE(lBig, 0);
  ASSERT_GE(lReadOnly, 0);
  // The list holds four files followed by the two implied folders, six names in all, so the folder
  // has to be at index 4 or 5. The lower bound also rules out the -1 that indexOf gives for a
  // missing name.
  ASSERT_GE(lFolder, lNames.size() - 2);
  EXPECT_EQ(lArchive->GetUncompressedSize(lBig), 5000);
  EXPECT_GT(lArchive->GetCompressedSize(lBig), 0);
  EXPECT_LT(lArchive->GetCompressedSize(lBig), 5000);
  // Only the bit in question is compared, since an entry may carry other attributes too.
  EXPECT_EQ(lArchive->GetAttributes(lReadOnly) & FILE_ATTRIBUTE_READONLY, uint32_t(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(lArchive->GetAttributes(lBig) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY), 0u);
  // ZIP times have a resolution of two seconds.
  struct stat lStat
  {
  };
  ASSERT_EQ(::stat(EncodeFileName(PathOf(S("values/a/b/c.txt"))).constData(), &lStat), 0);
  const int64_t lEntrySeconds = lArchive->GetLastModified(lBig).ToUnixTime().tv_sec;
  EXPECT_LE(std::abs(lEntrySeconds - int64_t(lStat.st_mtime)), 2);
  // An implied folder takes the newest time below it.
  EXPECT_GE(lArchive->GetLastModified(lFolder).ToUnixTime().tv_sec, lEntrySeconds);
  // A name the archive does not hold counts as a folder, so this call cannot be used to test
  // whether an entry exists.
  EXPECT_TRUE(lArchive->IsFolderByName(S("no/such/name")));
  EXPECT_FALSE(lArchive->IsFolderByName(S("a/d.txt")));
  // Valid indexes run from 0 to size - 1; one past the end and -1 both raise EListError.
  EXPECT_THROW(lArchive->GetFileName(int(lNames.size())), EListError);
  EXPECT_THROW(lArchive->GetUncompressedSize(-1), EListError);
}

// --- Hostile archives ------------------------------------------------------------------------

struct THostileCase
{
  const char* Label;
  // Written in this order. The link cases depend on it: the link "in" comes before the file that
  // would be written through it. For links the content is the target and 0120777 is the Unix mode
  // of a symbolic link.
  QList<TRawZipEntry> Entries;
  const char* Named; // what the error names
};

TEST_F(ZipFile, HostileArchivesAreRefusedWithClearErrorsAndNothingIsWrittenAnywhere)
{
  // Each case begins with a harmless "ok.txt". Since that one may not appear on disk either, the
  // whole archive has to be checked before the first entry is written. The backslash case expects
  // the name with "/", so delimiters are converted before the name is judged and reported.
  const QList<THostileCase> lCases{
      {"traversal", {{"ok.txt", "ok"}, {"../evil.txt", "evil"}}, "\"../evil.txt\""},
      {"deep traversal", {{"ok.txt", "ok"}, {"a/../../evil.txt", "evil"}}, "\"a/../../evil.txt\""},
      {"absolute", {{"ok.txt", "ok"}, {"/tmp/evil.txt", "evil"}}, "\"/tmp/evil.txt\""},
      {"backslashes from windows", {{"ok.txt", "ok"}, {"..\\evil.txt", "evil", 0}}, "\"../evil.txt\""},
      {"link leading outside", {{"ok.txt", "ok"}, {"out", "../../outside", 3, 0120777}}, "\"out\""},
      {"file behind a link", {{"ok.txt", "ok"}, {"in", ".", 3, 0120777}, {"in/evil.txt", "evil"}}, "\"in/evil.txt\""},
      {"name met twice", {{"ok.txt", "ok"}, {"twice.txt", "1"}, {"twice.txt", "2"}}, "\"twice.txt\""},
  };
  for (const THostileCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    const QString lBase = MakeFolderAt(S(lCase.Label).replace(u' ', u'_'));
    const QString lZip = lBase + S("/hostile.zip");
    WriteFile(lZip, BuildRawZip(lCase.Entries));
    // Made outside the catching call: opening such an archive raises nothing, the refusal comes
    // from ExtractTo.
    const Ref<IQivZipFile> lArchive = Make<TQivZipFile>(lZip);
    // The destination lies two levels below lBase, so a name climbing one level would end in
    // "dest" and the link's "../../outside" in lBase itself, where the listing below would show
    // it.
    const EOSError lError = CatchZipFileError<EOSError>([&] { lArchive->ExtractTo(lBase + S("/dest/in"), S("*")); });
    EXPECT_TRUE(lError.Message().contains(S(lCase.Named))) << lError.Message().toStdString();
    // Not even the destination folder may have been created.
    EXPECT_EQ(ListFolder(lBase), QStringList{S("hostile.zip")});
    EXPECT_EQ(ListFolder(fFolder.path() + S("/..")).filter(S("evil")), QStringList());
  }
}

// The second pair shows that a file "d" and a folder "d/" count as the same name, although their
// stored texts differ.
TEST_F(ZipFile, AnArchiveHoldingANameTwiceIsNotListed)
{
  for (const QList<TRawZipEntry>& lEntries :
       {QList<TRawZipEntry>{{"a.txt", "1"}, {"a.txt", "2"}}, QList<TRawZipEntry>{{"d", "file"}, {"d/", ""}}}) {
    const QString lZip = PathOf(S("twice.zip"));
    WriteFile(lZip, BuildRawZip(lEntries));
    const Ref<IQivZipFile> lArchive = Make<TQivZipFile>(lZip);
    const EOSError lError = CatchZipFileError<EOSError>([&] { lArchive->GetFileNames(); });
    EXPECT_TRUE(lError.Message().contains(S("more than once"))) << lError.Message().toStdString();
    EXPECT_TRUE(lError.Message().contains(S("twice.zip"))) << lError.Message().toStdString();
  }
}

TEST_F(ZipFile, NamesWithoutTheUtf8FlagFromDosHostsAreCodePage437)
{
  // "café/naïve.txt" in code page 437: é is 82, ï is 8B.
  const QString lZip = PathOf(S("cp437.zip"));
  // A hex escape takes in as many hex digits as follow it. Here "/" and "v" end the two escapes; a
  // letter from a to f in that place would become part of the number.
  WriteFile(lZip, BuildRawZip({{"caf\x82/na\x8bve.txt", "dos", 0}}));
  const Ref<IQivZipFile> lArchive = Make<TQivZipFile>(lZip);
  EXPECT_EQ(lArchive->GetFileNames(), (QStringList{S("café/naïve.txt"), S("café/")}));
  const std::unique_ptr<QIODevice> lStream = lArchive->OpenStream(S("café/naïve.txt"));
  ASSERT_TRUE(lStream);
  EXPECT_EQ(lStream->readAll(), "dos");
  lArchive->ExtractTo(PathOf(S("dest")), S("*"));
  EXPECT_EQ(ReadFile(PathOf(S("dest/café/naïve.txt"))), "dos");
  // The new name replaces only the last part of the path, so the entry becomes "café/plain.txt"
  // and stays in its folder. The list is then read by a fresh object, which proves that the change
  // reached the file.
  lArchive->Rename(S("café/naïve.txt"), S("plain.txt"));
  EXPECT_EQ(Make<TQivZipFile>(lZip)->GetFileNames(), (QStringList{S("café/plain.txt"), S("café/")}));

  // Windows hosts delimit with "\" too: the entry is found by the name it is listed under.
  const QString lBackslashes = PathOf(S("backslashes.zip"));
  WriteFile(lBackslashes, BuildRawZip({{"dir\\old.txt", "old", 0}, {"dir\\keep.txt", "keep", 0}}));
  const Ref<IQivZipFile> lWindows = Make<TQivZipFile>(lBackslashes);
  EXPECT_EQ(lWindows->GetFileNames(), (QStringList{S("dir/old.txt"), S("dir/keep.txt"), S("dir/")}));
  // "dir/" has no entry of its own. It stays in the list below only because "dir/keep.txt" still
  // implies it.
  lWindows->Delete(S("dir/old.txt"));
  EXPECT_EQ(lWindows->GetFileNames(), (QStringList{S("dir/keep.txt"), S("dir/")}));
}

TEST_F(ZipFile, ABombOfTenThousandToOneIsRefusedByStreamsAndExtraction)
{
  const QString lZip = PathOf(S("bomb.zip"));
  // Writes 40 << 20 = 41,943,040 zero bytes. bzip2 is needed because deflate cannot get much
  // beyond 1000 to 1.
  const QString lScript = S("import sys, zipfile\n"
                            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_BZIP2) as z:\n"
                            "    z.writestr('zeros.bin', bytes(40 << 20))\n");
  if (RunTool(fFolder.path(), QStringLiteral("/usr/bin/python3"), {S("-c"), lScript, lZip}) != 0)
    GTEST_SKIP() << "/usr/bin/python3 cannot write a bzip2 archive";
  const Ref<IQivZipFile> lArchive = Make<TQivZipFile>(lZip);
  ASSERT_EQ(lArchive->GetFileNames(), QStringList{S("zeros.bin")});
  // Makes sure the archive really reaches the ratio, which means at most 4194 compressed bytes;
  // otherwise the refusals below would prove nothing.
  ASSERT_GE(lArchive->GetUncompressedSize(0), 10000 * lArchive->GetCompressedSize(0));
  const EOSError lStream = CatchZipFileError<EOSError>([&] { lArchive->OpenStream(S("zeros.bin")); });
  EXPECT_TRUE(lStream.Message().contains(S("\"zeros.bin\""))) << lStream.Message().toStdString();
  const QString lDest = PathOf(S("dest"));
  const EOSError lExtract = CatchZipFileError<EOSError>([&] { lArchive->ExtractTo(lDest, S("*")); });
  EXPECT_TRUE(lExtract.Message().contains(S("\"zeros.bin\""))) << lExtract.Message().toStdString();
  EXPECT_EQ(ListFolder(lDest), QStringList());
  // Add also takes a path leading into another archive as its source, so copying between archives
  // is a third way to unpack the entry. The refusal has to come before the target archive is
  // created.
  const EOSError lCopy = CatchZipFileError<EOSError>(
      [&] { Make<TQivZipFile>(PathOf(S("other.zip")))->Add(lZip + S("/zeros.bin"), S("copy.bin")); });
  EXPECT_TRUE(lCopy.Message().contains(S("\"zeros.bin\""))) << lCopy.Message().toStdString();
  EXPECT_FALSE(QFile::exists(PathOf(S("other.zip"))));
}

TEST_F(ZipFile, EncryptedEntriesNeedTheRightPasswordWhichNoErrorShows)
{
  const QString lSource = MakeFolderAt(S("src"));
  WriteFile(lSource + S("/secret.txt"), QByteArray(3000, 's'));
  const QString lZip = PathOf(S("enc.zip"));
  const QString lPassword = S("Pa55-w0rd");
  ASSERT_EQ(RunTool(lSource, QStringLiteral("zip"), {S("-q"), S("-P"), lPassword, lZip, S("secret.txt")}), 0);
  // No password is needed to open the archive or to read the attributes of its entry, only to open
  // the stream.
  const Ref<IQivZipFile> lArchive = Make<TQivZipFile>(lZip);
  EXPECT_EQ(lArchive->GetAttributes(0) & FILE_ATTRIBUTE_ENCRYPTED, uint32_t(FILE_ATTRIBUTE_ENCRYPTED));
  for (const QString& lTried : {QString(), S("wrong"), S("wrong-again"), S("123")}) {
    SCOPED_TRACE(lTried.toStdString());
    // The password is replaced on the same object each time. The failed attempts must leave it
    // usable, because the right password is set on it after the loop.
    lArchive->SetPassword(lTried);
    const EOSError lError = CatchZipFileError<EOSError>([&] { lArchive->OpenStream(S("secret.txt")); });
    EXPECT_EQ(lError.ErrorCode, ERROR_NOT_AUTHENTICATED);
    EXPECT_TRUE(lError.Message().contains(S("secret.txt")));
    EXPECT_FALSE(lError.Message().contains(lPassword));
    // The empty password is left out of this check, as each text contains the empty string.
    EXPECT_TRUE(lTried.isEmpty() || !lError.Message().contains(lTried));
  }
  lArchive->SetPassword(lPassword);
  const std::unique_ptr<QIODevice> lStream = lArchive->OpenStream(S("secret.txt"));
  ASSERT_TRUE(lStream);
  EXPECT_EQ(lStream->readAll(), QByteArray(3000, 's'));
}

// --- Streams -----------------------------------------------------------------------------------

TEST_F(ZipFile, EntriesOfOneHundredMebibytesAndMoreAreStreamedFromATemporaryFile)
{
  struct TCase
  {
    uint32_t Size;
    bool FromFile;
  };
  // The two sizes lie on either side of the limit: an entry of exactly cStreamInMemoryLimit bytes
  // goes to a file, one byte less stays in memory.
  for (const TCase& lCase : {TCase{uint32_t(TQivZipFile::cStreamInMemoryLimit), true},
                             TCase{uint32_t(TQivZipFile::cStreamInMemoryLimit - 1), false}}) {
    SCOPED_TRACE(lCase.Size);
    const QString lZip = PathOf(S("big.zip"));
    ASSERT_TRUE(WriteSparseZip(lZip, "big.bin", lCase.Size));
    const Ref<IQivZipFile> lArchive = Make<TQivZipFile>(lZip);
    std::unique_ptr<QIODevice> lStream = lArchive->OpenStream(S("big.bin"));
    ASSERT_TRUE(lStream);
    // The stream's class tells where the data lies: a QFile for the temporary file, a QBuffer for
    // memory. Exactly one of the two casts may succeed.
    EXPECT_EQ(dynamic_cast<QFile*>(lStream.get()) != nullptr, lCase.FromFile);
    EXPECT_EQ(dynamic_cast<QBuffer*>(lStream.get()) != nullptr, !lCase.FromFile);
    EXPECT_EQ(lStream->size(), qint64(lCase.Size));
    // The stream is handed out at its start, ready for reading.
    EXPECT_EQ(lStream->pos(), 0);
    EXPECT_EQ(lStream->read(16), QByteArray(16, '\0'));
    lStream.reset();
  }
  // A missing entry gives a null stream, not an error, so callers have to test the pointer.
  EXPECT_EQ(Make<TQivZipFile>(PathOf(S("big.zip")))->OpenStream(S("missing.bin")), nullptr);
}

// --- Changes --------------------------------------------------------------------------------

TEST_F(ZipFile, AddCreateRenameDeleteAndExtractRoundTripThroughUnzip)
{
  const QString lSource = MakeFolderAt(S("src"));
  WriteFile(lSource + S("/one.txt"), "one");
  WriteFile(lSource + S("/two.txt"), "two");
  MakeFolder(lSource + S("/tree"));
  MakeFolder(lSource + S("/tree/sub"));
  WriteFile(lSource + S("/tree/t.txt"), "t");
  WriteFile(lSource + S("/tree/sub/s.txt"), "s");
  const QString lZip = PathOf(S("work.zip"));
  // There is no file at this path yet. That reads as an empty archive, and the first Add creates
  // it.
  const Ref<IQivZipFile> lArchive = Make<TQivZipFile>(lZip);
  EXPECT_EQ(lArchive->GetFileNames(), QStringList());

  lArchive->Add(lSource + S("/one.txt"), S("docs/readme.txt"));
  // The names are chosen as prefixes of one another: "docs/readme.txt" and its ".bak", "x" and
  // "x2". Deleting or renaming the shorter one must not touch the longer one.
  lArchive->Add(lSource + S("/two.txt"), S("docs\\readme.txt.bak"));
  lArchive->Add(lSource + S("/tree"), S("x"));
  lArchive->Add(lSource + S("/one.txt"), S("x2/b.txt"));
  // Folders only implied so far are stored as well.
  lArchive->CreateFolder(S("made/deeper"), S("docs"));
  EXPECT_EQ(UnzipNames(lZip),
            (QStringList{S("docs/readme.txt"), S("docs/readme.txt.bak"), S("x/"), S("x/sub/"), S("x/sub/s.txt"),
                         S("x/t.txt"), S("x2/b.txt"), S("docs/"), S("docs/made/"), S("docs/made/deeper/")}));
  // The list follows every change.
  EXPECT_TRUE(lArchive->GetFileNames().contains(S("docs/made/deeper/")));

  // Adding under a name that is there replaces the entry.
  lArchive->Add(lSource + S("/two.txt"), S("docs/readme.txt"));
  EXPECT_EQ(UnzipContent(lZip, S("docs/readme.txt")), "two");
  // An entry of this archive, and a folder of it, copied inside it.
  lArchive->Add(lZip + S("/x/t.txt"), S("copied.txt"));
  // Adding a folder stores the folder entry and what lies below it: "x/sub/s.txt" arrives as
  // "subcopy/s.txt".
  lArchive->Add(lZip + S("/x/sub"), S("subcopy"));
  EXPECT_EQ(UnzipContent(lZip, S("copied.txt")), "t");
  EXPECT_EQ(UnzipContent(lZip, S("subcopy/s.txt")), "s");

  // Renaming a folder renames the entries below it as well: "x/sub/s.txt" becomes "y/sub/s.txt",
  // while "x2/b.txt" stays.
  lArchive->Rename(S("x/"), S("y"));
  lArchive->Rename(S("copied.txt"), S("renamed.txt"));
  lArchive->Delete(S("docs/readme.txt"));
  // Takes "docs/made/deeper/" along. "docs/" remains, since CreateFolder stored it as an entry.
  lArchive->Delete(S("docs/made/"));
  EXPECT_EQ(UnzipNames(lZip),
            (QStringList{S("docs/readme.txt.bak"), S("y/"), S("y/sub/"), S("y/sub/s.txt"), S("y/t.txt"), S("x2/b.txt"),
                         S("docs/"), S("renamed.txt"), S("subcopy/"), S("subcopy/s.txt")}));
  // The ten stored names take indexes 0 to 9, so what follows are the implied folders. Only "x2/"
  // is one.
  EXPECT_EQ(lArchive->GetFileNames().mid(10), QStringList{S("x2/")});

  const EOSError lMissing = CatchZipFileError<EOSError>([&] { lArchive->Delete(S("no/such.txt")); });
  EXPECT_EQ(lMissing.ErrorCode, ERROR_FILE_NOT_FOUND);
  // A new name may not be taken, by a file or by a folder, stored or implied.
  for (const QString& lTaken : {S("subcopy"), S("docs"), S("x2")})
    EXPECT_EQ(CatchZipFileError<EOSError>([&] { lArchive->Rename(S("renamed.txt"), lTaken); }).ErrorCode,
              ERROR_ALREADY_EXISTS);
  // Add replaces a file of the same name, but a folder in that place is an error.
  EXPECT_EQ(CatchZipFileError<EOSError>([&] { lArchive->Add(lSource + S("/one.txt"), S("docs")); }).ErrorCode,
            ERROR_ALREADY_EXISTS);
  // Put together, "y/t.txt/../../up" would come out as "up" at the top of the archive. A new name
  // with ".." in it is refused even when the result would stay inside.
  EXPECT_EQ(CatchZipFileError<EOSError>([&] { lArchive->Rename(S("y/t.txt"), S("t.txt/../../up")); }).ErrorCode,
            ERROR_INVALID_NAME);
  EXPECT_EQ(CatchZipFileError<EOSError>([&] { lArchive->Add(lSource + S("/one.txt"), S("../up.txt")); }).ErrorCode,
            ERROR_INVALID_NAME);

  lArchive->ExtractTo(PathOf(S("all")), S("*"));
  EXPECT_EQ(ReadFile(PathOf(S("all/y/sub/s.txt"))), "s");
  EXPECT_EQ(ReadFile(PathOf(S("all/docs/readme.txt.bak"))), "two");
  // The mask is matched against the path within the archive, and that path is kept below the
  // destination: the files arrive in "some/y", not directly in "some".
  lArchive->ExtractTo(PathOf(S("some")), S("y/*"));
  EXPECT_EQ(ListFolder(PathOf(S("some"))), QStringList{S("y")});
  EXPECT_EQ(ListFolder(PathOf(S("some/y"))), (QStringList{S("sub"), S("t.txt")}));

  // Another archive takes entries of this one.
  const Ref<IQivZipFile> lOther = Make<TQivZipFile>(PathOf(S("other.zip")));
  // "from/" is not stored, only implied by the entries below it, in contrast to CreateFolder,
  // which stores the folders on the way.
  lOther->Add(lZip + S("/y"), S("from/work"));
  EXPECT_EQ(UnzipNames(PathOf(S("other.zip"))),
            (QStringList{S("from/work/"), S("from/work/sub/"), S("from/work/sub/s.txt"), S("from/work/t.txt")}));
}

TEST_F(ZipFile, TheContainerMakesTheArchiveObjectForTheZipUtilities)
{
  // Registration and Build have to come before the first Resolve of IQivZipFile.
  RegisterZipFile();
  TQivGlobalContainer::Build();
  const QString lSource = MakeFolderAt(S("src"));
  WriteFile(lSource + S("/report.xml"), "<report/>");
  const QString lZip = PathOf(S("report.zip"));
  ASSERT_TRUE(ZipSingleFile(lSource + S("/report.xml"), lZip));
  // The entry carries only the file's name, without the folder it was read from.
  EXPECT_EQ(UnzipNames(lZip), QStringList{S("report.xml")});
  const std::unique_ptr<QIODevice> lStream = OpenZipEntryStream(lZip + S("/report.xml"));
  ASSERT_TRUE(lStream);
  EXPECT_EQ(lStream->readAll(), "<report/>");
  // The archive's path travels as the single constructor argument in the list; the empty QString
  // is the name of the registration.
  const Ref<IQivZipFile> lArchive = TQivGlobalContainer::Resolve<IQivZipFile>(QString(), QVariantList{lZip});
  EXPECT_EQ(lArchive->GetFileNames(), QStringList{S("report.xml")});
}

} // namespace
