// The drive list as a file without the drive-list view: the medium by the file name, the
// columns and cells of each drive, the text and CSV files with their medium's header,
// separator and append settings, and the Excel workbook.
#include "core/files/Qiv.IO.Files.h"
#include "mainwindow/Korvalin.UI.Main.DriveList.h"
#include "reports/Qiv.XLSReadWrite.Workbook.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Opened without QIODevice::Text, so the "\r\n" line ends stay visible to the tests. A file that
// cannot be opened reads as an empty string, which differs from every text expected here.
QString ReadText(const QString& pPath)
{
  QFile lFile(pPath);
  if (!lFile.open(QIODevice::ReadOnly))
    return QString();
  QByteArray lBytes = lFile.readAll();
  // Drops a leading UTF-8 byte order mark, so the expected texts hold with or without one; a mark
  // further inside the file would stay and fail the comparison.
  if (lBytes.startsWith("\xEF\xBB\xBF"))
    lBytes.remove(0, 3);
  return QString::fromUtf8(lBytes);
}

// The cast comes before the shift so that products such as 100 * cGiB are computed in 64 bits;
// they do not fit into 32.
constexpr int64_t cGiB = int64_t(1) << 30;

// Two drives with space figures, one (a name holding the CSV separator) that tells none.
QList<TDriveListRow> Rows()
{
  // Each row is name, total size and free space, with -1 for a figure that is not known. The tests
  // pick rows by position: 0 is "/", 1 the drive without figures, 2 is "/home".
  return {{S("/"), 100 * cGiB, 25 * cGiB}, {S("/media/a,b"), -1, -1}, {S("/home"), 8 * cGiB, 1 * cGiB}};
}

class DriveListExport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fMedia = Make<TMediaOptions>();
    // Header and append are set for each medium here, so a test depends on no default and changes
    // only the setting it is about.
    for (TMediaType lMedium : {cmText, cmCSV, cmExcel}) {
      fMedia->GetItem(lMedium)->SetIncludeHeader(true);
      fMedia->GetItem(lMedium)->SetAppendtoFiles(false);
    }
    fMedia->GetItem(cmCSV)->SetListSeparator(S(","));
    fMedia->GetItem(cmText)->SetListSeparator(S("\t"));
  }
  QString In(const char* pName) const { return fTemp.path() + u'/' + S(pName); }
  // Formats with the medium's own size format, so the expected lines follow its unit and number
  // style instead of repeating them.
  QString Size(TMediaType pMedium, int64_t pSize) const { return fMedia->GetItem(pMedium)->SizeFormat().Format(pSize); }

  QTemporaryDir fTemp;
  Ref<TMediaOptions> fMedia;
};

TEST_F(DriveListExport, TheMediumFollowsTheFileName)
{
  struct TCase
  {
    const char* Name;
    TMediaType Medium;
  };
  // Only the last ending counts, in any case: "d.csv.txt" is text. A name without an ending is
  // text too.
  const TCase cCases[] = {{"d.csv", cmCSV},    {"d.CSV", cmCSV},    {"d.txt", cmText},    {"d", cmText},
                          {"d.xlsx", cmExcel}, {"d.xlsm", cmExcel}, {"d.csv.txt", cmText}};
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TDriveListExport::MediumOf(S(lCase.Name)), lCase.Medium) << lCase.Name;
}

TEST_F(DriveListExport, TheCsvFileHasTheHeaderAndOneLinePerDrive)
{
  const QString lFile = In("drives.csv");
  TDriveListExport::SaveToFile(lFile, Rows(), fMedia.get(), false);
  // One of 8 GiB free is 12.5 percent and is written as "12 %". The empty string at the end is
  // what split leaves after the last "\r\n", so it checks that the last line is ended as well.
  const QStringList lExpected{
      S("Name,Total Size,Free,% Free"), S("/,") + Size(cmCSV, 100 * cGiB) + u',' + Size(cmCSV, 25 * cGiB) + S(",25 %"),
      S("\"/media/a,b\",,,"), // the separator in a name is quoted; no space figures, no cells
      S("/home,") + Size(cmCSV, 8 * cGiB) + u',' + Size(cmCSV, 1 * cGiB) + S(",12 %"), QString()};
  EXPECT_EQ(ReadText(lFile).split(S("\r\n")), lExpected);
}

TEST_F(DriveListExport, TheTextFileTakesItsSeparatorHeaderAndAppendSettings)
{
  const QString lFile = In("drives.txt");
  fMedia->GetItem(cmText)->SetIncludeHeader(false);
  TDriveListExport::SaveToFile(lFile, {Rows().at(0)}, fMedia.get(), true);
  // The used column is on in this test: 100 - 25 gives the 75 GiB in the last cell.
  const QString lLine = S("/\t") + Size(cmText, 100 * cGiB) + u'\t' + Size(cmText, 25 * cGiB) + S("\t25 %\t") +
                        Size(cmText, 75 * cGiB) + S("\r\n");
  EXPECT_EQ(ReadText(lFile), lLine);
  // Appending adds the lines after what is there; without it the file is replaced.
  fMedia->GetItem(cmText)->SetAppendtoFiles(true);
  TDriveListExport::SaveToFile(lFile, {Rows().at(0)}, fMedia.get(), true);
  // The whole file is compared, so a header or a second byte order mark written by the append
  // would show.
  EXPECT_EQ(ReadText(lFile), lLine + lLine);
  fMedia->GetItem(cmText)->SetAppendtoFiles(false);
  TDriveListExport::SaveToFile(lFile, {Rows().at(0)}, fMedia.get(), true);
  EXPECT_EQ(ReadText(lFile), lLine);
}

TEST_F(DriveListExport, TheUsedColumnComesLastWhenShown)
{
  EXPECT_EQ(TDriveListExport::Captions(true),
            (QStringList{S("Name"), S("Total Size"), S("Free"), S("% Free"), S("Used")}));
  const TSizeFormat lFormat = TSizeFormat::Plain();
  EXPECT_EQ(
      TDriveListExport::Cells(Rows().at(2), lFormat, true),
      (QStringList{S("/home"), lFormat.Format(8 * cGiB), lFormat.Format(cGiB), S("12 %"), lFormat.Format(7 * cGiB)}));
  // A drive without figures still answers all five cells, four of them empty, so its row keeps the
  // columns of the others.
  EXPECT_EQ(TDriveListExport::Cells(Rows().at(1), lFormat, true),
            (QStringList{S("/media/a,b"), QString(), QString(), QString(), QString()}));
}

TEST_F(DriveListExport, TheWorkbookHoldsTheHeaderRowAndTheDrives)
{
  const QString lFile = In("drives.xlsx");
  TDriveListExport::SaveToFile(lFile, Rows(), fMedia.get(), false);
  const std::unique_ptr<TQivXLSReadWrite> lWorkbook = TQivXLSReadWrite::CreateForFile(lFile, QString(), false);
  ASSERT_EQ(lWorkbook->SheetCount(), 1);
  const TQivXLSWorkSheet* lSheet = lWorkbook->GetSheet(0);
  // CellText takes the column first and then the row, both from 0: (3, 0) is the fourth caption,
  // and row 4 lies just past the three drives.
  EXPECT_EQ(lSheet->CellText(0, 0), S("Name"));
  EXPECT_EQ(lSheet->CellText(3, 0), S("% Free"));
  EXPECT_EQ(lSheet->CellText(0, 1), S("/"));
  EXPECT_EQ(lSheet->CellText(0, 2), S("/media/a,b"));
  EXPECT_EQ(lSheet->CellText(0, 3), S("/home"));
  EXPECT_TRUE(lSheet->CellText(0, 4).isEmpty());
}

// A link at the file's name is never written through: appending refuses it, replacing
// puts a file in its place.
TEST_F(DriveListExport, ALinkAtTheFileNameIsRefusedOrReplaced)
{
  const QByteArray cKept("keep me\n");
  for (const bool lAppend : {true, false}) {
    SCOPED_TRACE(lAppend ? "appending" : "replacing");
    // Both passes work in the same folder, so each has its own target and link; otherwise the
    // second pass would meet the files of the first.
    const QString lTarget = In(lAppend ? "target-a" : "target-r");
    const QString lLink = In(lAppend ? "link-a.csv" : "link-r.csv");
    QFile lFile(lTarget);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(lFile.write(cKept), cKept.size());
    lFile.close();
    ASSERT_TRUE(QFile::link(lTarget, lLink));
    fMedia->GetItem(cmCSV)->SetAppendtoFiles(lAppend);
    if (lAppend) {
      EXPECT_THROW(TDriveListExport::SaveToFile(lLink, Rows(), fMedia.get(), false), EOSError);
      EXPECT_TRUE(QFileInfo(lLink).isSymLink());
    } else {
      TDriveListExport::SaveToFile(lLink, Rows(), fMedia.get(), false);
      EXPECT_FALSE(QFileInfo(lLink).isSymLink());
      EXPECT_TRUE(ReadText(lLink).startsWith(S("Name,Total Size")));
    }
    // Checked in both passes: whether the export was refused or the link replaced, the file it
    // pointed to must keep its bytes.
    QFile lRead(lTarget);
    ASSERT_TRUE(lRead.open(QIODevice::ReadOnly));
    EXPECT_EQ(lRead.readAll(), cKept);
  }
}

TEST_F(DriveListExport, AFileThatCannotBeWrittenRaises)
{
  // A plain file stands where the path needs a folder. This fails for every user, whereas a folder
  // without write permission would not stop root.
  QFile lBlocker(In("plain-file"));
  ASSERT_TRUE(lBlocker.open(QIODevice::WriteOnly));
  lBlocker.close();
  EXPECT_THROW(TDriveListExport::SaveToFile(In("plain-file/drives.csv"), Rows(), fMedia.get(), false), Exception);
}

} // namespace
