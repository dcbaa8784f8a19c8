// The built korvalin scanning "shell:" places from outside, without a display, in a
// temporary home: the CSV report of the Trash against what the trash holds (original paths,
// deletion dates, the content of trashed folders), a malformed information file named as an
// error with a non-zero exit code, and a user folder scanned as the folder it is.
#include "platform/Platform.FileNames.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A report row cut down to the columns the tests compare. Size starts at -1 so that a row the map
// lacks, which QMap's const operator[] returns as a default TRow, cannot pass for an empty file.
struct TRow
{
  qint64 Size = -1;
  QString Original;
  QString Date;
  QString Error;
  friend bool operator==(const TRow&, const TRow&) = default;
};

// googletest finds this by argument-dependent lookup, so it must stay in TRow's namespace; without
// it a failed comparison would print raw bytes instead of the four values.
void PrintTo(const TRow& pRow, std::ostream* pStream)
{
  *pStream << "{" << pRow.Size << ", " << pRow.Original.toStdString() << ", " << pRow.Date.toStdString() << ", "
           << pRow.Error.toStdString() << "}";
}

// googletest builds a new fixture for each test, so every test has its own home and tag, and no
// trash item carries over to the next.
class ShellScanRun : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fHome.isValid());
    // The tag makes item names unique to this test: a home "/tmp/abc" gives "abc-", and
    // "report.txt" is stored as "abc-report.txt". Rows() later selects by this prefix and cuts it
    // off.
    fTag = QDir(fHome.path()).dirName() + u'-';
  }

  // Bytes rather than a QString, since the path goes to open() and symlink() as it is.
  QByteArray Trash() const { return EncodeFileName(fHome.path()) + "/data/Trash"; }

  // The ASSERT macros need a void function. A failure here is recorded but ends only this helper,
  // not the calling test.
  static void WriteBytes(const QByteArray& pPath, const QByteArray& pContent)
  {
    // O_CREAT makes the file but not its folders, so everything before the last slash is made
    // first: "photos/raw/b.raw" needs "photos/raw".
    ASSERT_TRUE(QDir().mkpath(DecodeFileName(pPath.left(pPath.lastIndexOf('/')))));
    const int lFile = ::open(pPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(lFile, 0);
    // A short write counts as a failure too, because the expected sizes rest on the full content.
    ASSERT_EQ(::write(lFile, pContent.constData(), size_t(pContent.size())), pContent.size());
    ::close(lFile);
  }

  // Both halves of an item must carry the same name, "files/NAME" and "info/NAME.trashinfo"; that
  // is the only link between content and information. The tag is added here, so callers pass the
  // bare name.
  void Trashed(const QString& pName, const QByteArray& pContent, const QByteArray& pInfo) const
  {
    const QByteArray lName = EncodeFileName(fTag + pName);
    WriteBytes(Trash() + "/files/" + lName, pContent);
    WriteBytes(Trash() + "/info/" + lName + ".trashinfo", pInfo);
  }

  KorvalinRun::TRun Run(const QStringList& pArguments) const
  {
    return KorvalinRun::Run(pArguments, KorvalinRun::Options(fHome.path()));
  }

  // The report's rows of this test's items (other trash folders of the machine may add
  // theirs), "*.*" rows left out: the path below "shell:Trash/" without the tag, to the row.
  QMap<QString, TRow> Rows(const QString& pCsv) const
  {
    // Python's csv module does the parsing because a quoted name may hold a line break. The header
    // is the first row that starts with "Path", so lines before it do not matter, and columns are
    // found by name, not by position. Fields leave with 0x1f between them and 0x1e behind each
    // row, characters that no test name contains.
    const QString lScript =
        S("import csv,sys\n"
          "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='',errors='surrogateescape')))\n"
          "head=next(i for i,r in enumerate(rows) if r and r[0]=='Path')\n"
          "h=rows[head]\n"
          "for r in rows[head+1:]:\n"
          "  if r: sys.stdout.write('\\x1f'.join([r[0],r[h.index('Size')],r[h.index('Description')],"
          "r[h.index('Annotation')],r[h.index('Error')]])+'\\x1e')\n");
    const TProgramRun lPython = RunProgram(S("/usr/bin/python3"), {S("-c"), lScript, pCsv});
    // EXPECT, as ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(lPython.Succeeded()) << lPython.Errors.toStdString();
    QMap<QString, TRow> lRows;
    const QString lPrefix = S("shell:Trash/") + fTag;
    // Each row ends with 0x1e, so the split leaves an empty last part, which is skipped.
    for (const QString& lLine : QString::fromUtf8(lPython.Output).split(QChar(0x1e), Qt::SkipEmptyParts)) {
      const QStringList lParts = lLine.split(QChar(0x1f));
      // The "*.*" rows sum a folder's files beside its sub-folders.
      if (lParts.size() != 5 || !lParts[0].startsWith(lPrefix) || lParts[0].endsWith(S("/*.*")))
        continue;
      // "shell:Trash/abc-photos/a.jpg" becomes the key "photos/a.jpg". toLongLong() gives 0 for
      // text that is not a plain number, so the runs must pass /NOUNITS.
      lRows.insert(lParts[0].mid(lPrefix.size()), TRow{lParts[1].toLongLong(), lParts[2], lParts[3], lParts[4]});
    }
    return lRows;
  }

  QTemporaryDir fHome;
  QString fTag;
};

TEST_F(ShellScanRun, TheTrashReportListsEachItemWithItsOriginalPath)
{
  // The path in the information file is percent-encoded: "%20" has to come back as a space.
  Trashed(S("report.txt"), "12345",
          "[Trash Info]\nPath=/home/u/docs/report%20final.txt\nDeletionDate=2027-01-02T10:20:30\n");
  // The line break is in the stored name as it is and in the original path as "%0A", so both the
  // CSV quoting and the decoding are put to the test.
  Trashed(S("two\nlines"), "ab", "[Trash Info]\nPath=/home/u/two%0Alines\nDeletionDate=2026-12-31T23:59:59\n");
  // The folder's row must sum both levels, 1000 + 3000 = 4000, while "photos/raw/" shows 3000.
  WriteBytes(Trash() + "/files/" + EncodeFileName(fTag) + "photos/a.jpg", QByteArray(1000, 'x'));
  WriteBytes(Trash() + "/files/" + EncodeFileName(fTag) + "photos/raw/b.raw", QByteArray(3000, 'y'));
  // Only the trashed folder itself has an information file, so the rows below it are expected
  // without original path and date.
  WriteBytes(Trash() + "/info/" + EncodeFileName(fTag) + "photos.trashinfo",
             "[Trash Info]\nPath=/home/u/Pictures/photos\nDeletionDate=2027-01-01T08:00:00\n");
  // A link planted as an item: reported as the link (its own size), never followed.
  const QByteArray lOutside = EncodeFileName(fHome.path()) + "/outside";
  WriteBytes(lOutside + "/big.bin", QByteArray(50000, 'z'));
  // A symbolic link's own size is the length of its target path, hence lOutside.size() in the
  // expected row; 50000 would mean that the link was followed.
  ASSERT_EQ(::symlink(lOutside.constData(), (Trash() + "/files/" + EncodeFileName(fTag) + "planted").constData()), 0);
  WriteBytes(Trash() + "/info/" + EncodeFileName(fTag) + "planted.trashinfo",
             "[Trash Info]\nPath=/home/u/planted\nDeletionDate=2027-01-02T00:00:00\n");

  const QString lCsv = fHome.path() + S("/trash.csv");
  const KorvalinRun::TRun lRun =
      Run({S("/SCAN"), S("shell:Trash"), S("/NOGUI"), S("/NOUNITS"), S("/ExportFiles"), S("/EXPAND"), S("/USECOLUMNS"),
           S("Path,Size,Description,Annotation,Error"), S("/CSV"), lCsv});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  // The whole map is compared, so an extra row, such as one below "planted", fails as well as a
  // missing one. QMap sorts by key, so the order of the report plays no part.
  const QMap<QString, TRow> lExpected{
      {S("report.txt"), {5, S("/home/u/docs/report final.txt"), S("2027-01-02T10:20:30"), QString()}},
      {S("two\nlines"), {2, S("/home/u/two\nlines"), S("2026-12-31T23:59:59"), QString()}},
      {S("photos/"), {4000, S("/home/u/Pictures/photos"), S("2027-01-01T08:00:00"), QString()}},
      {S("photos/a.jpg"), {1000, QString(), QString(), QString()}},
      {S("photos/raw/"), {3000, QString(), QString(), QString()}},
      {S("photos/raw/b.raw"), {3000, QString(), QString(), QString()}},
      {S("planted"), {qint64(lOutside.size()), S("/home/u/planted"), S("2027-01-02T00:00:00"), QString()}},
  };
  EXPECT_EQ(Rows(lCsv), lExpected);

  // The Windows name of the place, in other letters, is the same place.
  const QString lAgain = fHome.path() + S("/again.csv");
  // A second file, so that the first run's report cannot be read in place of this one.
  ASSERT_EQ(Run({S("/SCAN"), S("shell:recyclebinfolder"), S("/NOGUI"), S("/NOUNITS"), S("/ExportFiles"), S("/EXPAND"),
                 S("/USECOLUMNS"), S("Path,Size,Description,Annotation,Error"), S("/CSV"), lAgain})
                .ExitCode,
            0);
  EXPECT_EQ(Rows(lAgain), lExpected);
}

TEST_F(ShellScanRun, AMalformedInformationFileIsNamedAndTheScanFails)
{
  // A sound item beside the broken one shows that the error does not cost the other rows their
  // information.
  Trashed(S("good.txt"), "good", "[Trash Info]\nPath=/home/u/good.txt\nDeletionDate=2027-01-02T10:20:30\n");
  Trashed(S("broken.txt"), "broken", "this is no trash information\n");
  const QString lCsv = fHome.path() + S("/trash.csv");
  const KorvalinRun::TRun lRun =
      Run({S("/SCAN"), S("shell:Trash"), S("/NOGUI"), S("/NOUNITS"), S("/ExportFiles"), S("/EXPAND"), S("/USECOLUMNS"),
           S("Path,Size,Description,Annotation,Error"), S("/CSV"), lCsv});
  // EXPECT, since the report must still be written and is read below in spite of the failed exit
  // code.
  EXPECT_NE(lRun.ExitCode, 0);
  EXPECT_TRUE(lRun.ErrorText().contains(EncodeFileName(fTag + S("broken.txt")))) << lRun.ErrorText().toStdString();
  const QMap<QString, TRow> lRows = Rows(lCsv);
  ASSERT_TRUE(lRows.contains(S("good.txt")));
  EXPECT_EQ(lRows[S("good.txt")].Original, S("/home/u/good.txt"));
  ASSERT_TRUE(lRows.contains(S("broken.txt")));
  // The content is still measured: "broken" has 6 bytes, although its information cannot be used.
  EXPECT_EQ(lRows[S("broken.txt")].Size, 6);
  EXPECT_TRUE(lRows[S("broken.txt")].Original.isEmpty());
  EXPECT_TRUE(lRows[S("broken.txt")].Error.contains(S("names no original path")))
      << lRows[S("broken.txt")].Error.toStdString();
}

TEST_F(ShellScanRun, ADeleteInTheTrashRemovesTheItemAndItsInformationForGood)
{
  Trashed(S("drop.txt"), "drop", "[Trash Info]\nPath=/home/u/drop.txt\nDeletionDate=2027-01-02T10:20:30\n");
  Trashed(S("stay.txt"), "stay", "[Trash Info]\nPath=/home/u/stay.txt\nDeletionDate=2027-01-02T10:20:30\n");
  const QByteArray lTag = EncodeFileName(fTag);
  // The scan may also reach other trash folders of the machine, and this run deletes for good. The
  // tag in the filter limits it to this test's item and must not be dropped.
  const KorvalinRun::TRun lRun = Run({S("/SEARCH"), S("/NOGUI"), S("/FILTER"), S("name:") + fTag + S("drop.txt"),
                                      S("/SCAN"), S("shell:Trash"), S("/DELETE")});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  EXPECT_FALSE(QFile::exists(DecodeFileName(Trash() + "/files/" + lTag + "drop.txt")));
  EXPECT_FALSE(QFile::exists(DecodeFileName(Trash() + "/info/" + lTag + "drop.txt.trashinfo")));
  // The neighbour must keep both halves, which shows that the filter and not the whole scanned
  // place decided what went.
  EXPECT_TRUE(QFile::exists(DecodeFileName(Trash() + "/files/" + lTag + "stay.txt")));
  EXPECT_TRUE(QFile::exists(DecodeFileName(Trash() + "/info/" + lTag + "stay.txt.trashinfo")));
}

TEST_F(ShellScanRun, AUserFolderIsScannedAsTheFolderItIs)
{
  const QByteArray lHome = EncodeFileName(fHome.path());
  // "Papers" differs from the place's name "Documents", so the right path in the report can come
  // only from this file.
  WriteBytes(lHome + "/config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  WriteBytes(lHome + "/Papers/a.txt", QByteArray(700, 'a'));
  WriteBytes(lHome + "/Papers/sub/b.txt", QByteArray(300, 'b'));
  const QString lCsv = fHome.path() + S("/docs.csv");
  const KorvalinRun::TRun lRun = Run({S("/SCAN"), S("shell:Documents"), S("/NOGUI"), S("/NOUNITS"), S("/USECOLUMNS"),
                                      S("Path,Size"), S("/CSV"), lCsv});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  QFile lFile(lCsv);
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QByteArray lReport = lFile.readAll();
  // The row is sought as raw bytes, because Rows() accepts only paths below "shell:Trash/". The
  // size is 700 + 300 = 1000, sub-folder included.
  EXPECT_TRUE(lReport.contains("\"" + lHome + "/Papers/\",1000")) << lReport.toStdString();

  // An unknown place is an error of the scan, not a folder of that name.
  const KorvalinRun::TRun lUnknown = Run({S("/SCAN"), S("shell:Nowhere"), S("/NOGUI"), S("/CSV"), lCsv});
  EXPECT_NE(lUnknown.ExitCode, 0);
}

} // namespace
