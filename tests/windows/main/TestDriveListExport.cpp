// The drive list as a file without the drive-list view: the medium by the file name, the
// columns and cells of each drive, the text and CSV files with their medium's header,
// separator and append settings, and the Excel workbook with its row limit and column widths.
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/xml/Qiv.XMLUtils.FileStream.h"
#include "platform/Platform.RecentFiles.h"
#include "reports/drawn/Qiv.XLSReadWrite.Workbook.h"
#include "tests/support/TestSupport.h"
#include "windows/main/Korvalin.UI.Main.DriveList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

QString ReadText(const QString& pPath)
{
  QFile lFile(pPath);
  if (!lFile.open(QIODevice::ReadOnly))
    return QString();
  QByteArray lBytes = lFile.readAll();
  if (lBytes.startsWith("\xEF\xBB\xBF"))
    lBytes.remove(0, 3);
  return QString::fromUtf8(lBytes);
}

constexpr int64_t cGiB = int64_t(1) << 30;

// Two drives with space figures, one (a name holding the CSV separator) that tells none.
QList<TDriveListRow> Rows()
{
  return {{S("/"), 100 * cGiB, 25 * cGiB}, {S("/media/a,b"), -1, -1}, {S("/home"), 8 * cGiB, 1 * cGiB}};
}

class DriveListExport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fMedia = Make<TMediaOptions>();
    for (TMediaType lMedium : {cmText, cmCSV, cmExcel}) {
      fMedia->GetItem(lMedium)->SetIncludeHeader(true);
      fMedia->GetItem(lMedium)->SetAppendtoFiles(false);
    }
    fMedia->GetItem(cmCSV)->SetListSeparator(S(","));
    fMedia->GetItem(cmText)->SetListSeparator(S("\t"));
    // the recently used files of the desktop go to the test's folder
    fDataHome = std::make_unique<TScopedEnvironmentVariable>("XDG_DATA_HOME", QFile::encodeName(In("data")));
  }
  QString In(const char* pName) const { return fTemp.path() + u'/' + S(pName); }
  QString Size(TMediaType pMedium, int64_t pSize) const { return fMedia->GetItem(pMedium)->SizeFormat().Format(pSize); }

  QTemporaryDir fTemp;
  Ref<TMediaOptions> fMedia;
  std::unique_ptr<TScopedEnvironmentVariable> fDataHome;
};

TEST_F(DriveListExport, TheMediumFollowsTheFileName)
{
  struct TCase
  {
    const char* Name;
    TMediaType Medium;
  };
  const TCase cCases[] = {{"d.csv", cmCSV},    {"d.CSV", cmCSV},    {"d.txt", cmText},    {"d", cmText},
                          {"d.xlsx", cmExcel}, {"d.xlsm", cmExcel}, {"d.csv.txt", cmText}};
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TDriveListExport::MediumOf(S(lCase.Name)), lCase.Medium) << lCase.Name;
}

TEST_F(DriveListExport, TheCsvFileHasTheHeaderAndOneLinePerDrive)
{
  const QString lFile = In("drives.csv");
  TDriveListExport::SaveToFile(lFile, Rows(), fMedia.get(), TDriveListExport::DefaultColumns(false));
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
  TDriveListExport::SaveToFile(lFile, {Rows().at(0)}, fMedia.get(), TDriveListExport::DefaultColumns(true));
  const QString lLine = S("/\t") + Size(cmText, 100 * cGiB) + u'\t' + Size(cmText, 25 * cGiB) + S("\t25 %\t") +
                        Size(cmText, 75 * cGiB) + S("\r\n");
  EXPECT_EQ(ReadText(lFile), lLine);
  // Appending adds the lines after what is there; without it the file is replaced.
  fMedia->GetItem(cmText)->SetAppendtoFiles(true);
  TDriveListExport::SaveToFile(lFile, {Rows().at(0)}, fMedia.get(), TDriveListExport::DefaultColumns(true));
  EXPECT_EQ(ReadText(lFile), lLine + lLine);
  fMedia->GetItem(cmText)->SetAppendtoFiles(false);
  TDriveListExport::SaveToFile(lFile, {Rows().at(0)}, fMedia.get(), TDriveListExport::DefaultColumns(true));
  EXPECT_EQ(ReadText(lFile), lLine);
}

TEST_F(DriveListExport, TheUsedColumnComesLastWhenShown)
{
  EXPECT_EQ(TDriveListExport::Captions(TDriveListExport::DefaultColumns(true)),
            (QStringList{S("Name"), S("Total Size"), S("Free"), S("% Free"), S("Used")}));
  const TSizeFormat lFormat = TSizeFormat::Plain();
  EXPECT_EQ(
      TDriveListExport::Cells(Rows().at(2), lFormat, TDriveListExport::DefaultColumns(true)),
      (QStringList{S("/home"), lFormat.Format(8 * cGiB), lFormat.Format(cGiB), S("12 %"), lFormat.Format(7 * cGiB)}));
  EXPECT_EQ(TDriveListExport::Cells(Rows().at(1), lFormat, TDriveListExport::DefaultColumns(true)),
            (QStringList{S("/media/a,b"), QString(), QString(), QString(), QString()}));
}

TEST_F(DriveListExport, TheWorkbookHoldsTheHeaderRowAndTheDrives)
{
  const QString lFile = In("drives.xlsx");
  TDriveListExport::SaveToFile(lFile, Rows(), fMedia.get(), TDriveListExport::DefaultColumns(false));
  const std::unique_ptr<TQivXLSReadWrite> lWorkbook = TQivXLSReadWrite::CreateForFile(lFile, QString(), false);
  ASSERT_EQ(lWorkbook->SheetCount(), 1);
  const TQivXLSWorkSheet* lSheet = lWorkbook->GetSheet(0);
  EXPECT_EQ(lSheet->CellText(0, 0), S("Name"));
  EXPECT_EQ(lSheet->CellText(3, 0), S("% Free"));
  EXPECT_EQ(lSheet->CellText(0, 1), S("/"));
  EXPECT_EQ(lSheet->CellText(0, 2), S("/media/a,b"));
  EXPECT_EQ(lSheet->CellText(0, 3), S("/home"));
  EXPECT_TRUE(lSheet->CellText(0, 4).isEmpty());
}

// The columns as the list shows them: a text file leaves out those narrower than 3 pixels;
// a workbook names them all and leaves the cells of a column of width 0 empty.
TEST_F(DriveListExport, NarrowColumnsAreLeftOutOfTextAndEmptyInTheWorkbook)
{
  TDriveListExportColumns lColumns = TDriveListExport::DefaultColumns(false);
  lColumns[1].Width = 0; // Total Size
  lColumns[2].Width = 2; // Free
  const QString lText = In("narrow.csv");
  TDriveListExport::SaveToFile(lText, {Rows().at(0)}, fMedia.get(), lColumns);
  EXPECT_EQ(ReadText(lText).split(S("\r\n")), (QStringList{S("Name,% Free"), S("/,25 %"), QString()}));

  const QString lFile = In("narrow.xlsx");
  TDriveListExport::SaveToFile(lFile, {Rows().at(0)}, fMedia.get(), lColumns);
  const std::unique_ptr<TQivXLSReadWrite> lWorkbook = TQivXLSReadWrite::CreateForFile(lFile, QString(), false);
  const TQivXLSWorkSheet* lSheet = lWorkbook->GetSheet(0);
  ASSERT_TRUE(lSheet);
  const QStringList lHeader{lSheet->CellText(0, 0), lSheet->CellText(1, 0), lSheet->CellText(2, 0),
                            lSheet->CellText(3, 0)};
  EXPECT_EQ(lHeader, (QStringList{S("Name"), S("Total Size"), S("Free"), S("% Free")}));
  EXPECT_EQ(lSheet->CellText(0, 1), S("/"));
  EXPECT_TRUE(lSheet->CellText(1, 1).isEmpty()) << "a column of width 0 keeps its place, empty";
  EXPECT_FALSE(lSheet->CellText(2, 1).isEmpty());
  EXPECT_FALSE(lSheet->CellText(3, 1).isEmpty());
}

// A link at the file's name is never written through: appending refuses it, replacing
// puts a file in its place.
TEST_F(DriveListExport, ALinkAtTheFileNameIsRefusedOrReplaced)
{
  const QByteArray cKept("keep me\n");
  for (const bool lAppend : {true, false}) {
    SCOPED_TRACE(lAppend ? "appending" : "replacing");
    const QString lTarget = In(lAppend ? "target-a" : "target-r");
    const QString lLink = In(lAppend ? "link-a.csv" : "link-r.csv");
    QFile lFile(lTarget);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(lFile.write(cKept), cKept.size());
    lFile.close();
    ASSERT_TRUE(QFile::link(lTarget, lLink));
    fMedia->GetItem(cmCSV)->SetAppendtoFiles(lAppend);
    if (lAppend) {
      EXPECT_THROW(TDriveListExport::SaveToFile(lLink, Rows(), fMedia.get(), TDriveListExport::DefaultColumns(false)),
                   EOSError);
      EXPECT_TRUE(QFileInfo(lLink).isSymLink());
    } else {
      TDriveListExport::SaveToFile(lLink, Rows(), fMedia.get(), TDriveListExport::DefaultColumns(false));
      EXPECT_FALSE(QFileInfo(lLink).isSymLink());
      EXPECT_TRUE(ReadText(lLink).startsWith(S("Name,Total Size")));
    }
    QFile lRead(lTarget);
    ASSERT_TRUE(lRead.open(QIODevice::ReadOnly));
    EXPECT_EQ(lRead.readAll(), cKept);
  }
}

// A medium without a separator of its own takes the user's list separator.
TEST_F(DriveListExport, AnEmptySeparatorTakesTheUsersListSeparator)
{
  const QString lUsers = Make<TMediaSettings>(cmCSV)->DefaultSeperator();
  ASSERT_FALSE(lUsers.isEmpty());
  for (const TMediaType lMedium : {cmText, cmCSV}) {
    SCOPED_TRACE(int(lMedium));
    const QString lFile = In(lMedium == cmCSV ? "empty.csv" : "empty.txt");
    fMedia->GetItem(lMedium)->SetListSeparator(QString());
    TDriveListExport::SaveToFile(lFile, {Rows().at(0)}, fMedia.get(), TDriveListExport::DefaultColumns(false));
    EXPECT_TRUE(ReadText(lFile).startsWith(S("Name") + lUsers + S("Total Size") + lUsers + S("Free") + lUsers))
        << ReadText(lFile).toStdString();
  }
}

// A workbook that cannot be written says which file and to close it, and leaves nothing
// behind.
TEST_F(DriveListExport, AWorkbookThatCannotBeWrittenRaisesAWriteError)
{
  const QString lFile = fTemp.path() + u'/' + QString(300, u'x') + S(".xlsx"); // a name too long to make
  try {
    TDriveListExport::SaveToFile(lFile, Rows(), fMedia.get(), TDriveListExport::DefaultColumns(false));
    ADD_FAILURE() << "no error";
  } catch (const EWriteError& E) {
    EXPECT_TRUE(E.Message().startsWith(S("An error occurred while writing to the file: \"") + lFile +
                                       S("\".\r\nPlease ensure that the file is closed.\r\n\r\n")))
        << E.Message().toStdString();
    EXPECT_GT(E.Message().size(), 450) << "the reason is missing";
  }
  EXPECT_EQ(QDir(fTemp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Records the error dialogs instead of showing them.
class TRecordingDialogHost : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    Errors.append(pTitle + S(": ") + pMessage);
  }
  QStringList Errors;
};

// A sheet with room for the header and two drives: the third is left out, the workbook
// keeps the rest, and only a run with a window says so. Columns are as wide as their
// longest value (plus the padding), never narrower than 5 characters.
TEST_F(DriveListExport, AWorkbookEndsAtTheRowLimitAndFitsItsColumns)
{
  const Ref<TRecordingDialogHost> lHost = Make<TRecordingDialogHost>();
  TDialog::SetHost(lHost);
  const bool lWasUnattended = TRunMode::Unattended();
  struct TCase
  {
    bool Unattended;
    QStringList Errors;
  };
  const TCase cCases[] = {
      {false,
       {S("Error: The Number of rows in the Excel sheet exceeds the limit of 3 rows supported in this file format.")}},
      {true, {}}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Unattended);
    lHost->Errors.clear();
    TRunMode::SetUnattended(lCase.Unattended);
    const QString lFile = In(lCase.Unattended ? "unattended.xlsx" : "window.xlsx");
    TDriveListExport::SaveToFile(lFile, Rows(), fMedia.get(), TDriveListExport::DefaultColumns(false), 3);
    EXPECT_EQ(lHost->Errors, lCase.Errors);
    const std::unique_ptr<TQivXLSReadWrite> lWorkbook = TQivXLSReadWrite::CreateForFile(lFile, QString(), false);
    ASSERT_EQ(lWorkbook->SheetCount(), 1);
    const TQivXLSWorkSheet* lSheet = lWorkbook->GetSheet(0);
    EXPECT_EQ(lSheet->CellText(0, 1), S("/"));
    EXPECT_EQ(lSheet->CellText(0, 2), S("/media/a,b"));
    EXPECT_TRUE(lSheet->CellText(0, 3).isEmpty());
    // Read back in whole pixels of a 7-pixel character.
    EXPECT_NEAR(lSheet->ColumnWidth(0), 10 + 1.5, 0.5); // "/media/a,b"
    EXPECT_GE(lSheet->ColumnWidth(1), 5);
    EXPECT_LT(lSheet->ColumnWidth(3), lSheet->ColumnWidth(0));
  }
  // A list that fits exactly says nothing.
  lHost->Errors.clear();
  TRunMode::SetUnattended(false);
  TDriveListExport::SaveToFile(In("exact.xlsx"), Rows(), fMedia.get(), TDriveListExport::DefaultColumns(false), 4);
  EXPECT_TRUE(lHost->Errors.isEmpty());
  TRunMode::SetUnattended(lWasUnattended);
  TDialog::SetHost(nullptr);
}

TEST_F(DriveListExport, AFileThatCannotBeWrittenRaises)
{
  QFile lBlocker(In("plain-file"));
  ASSERT_TRUE(lBlocker.open(QIODevice::WriteOnly));
  lBlocker.close();
  EXPECT_THROW(TDriveListExport::SaveToFile(In("plain-file/drives.csv"), Rows(), fMedia.get(),
                                            TDriveListExport::DefaultColumns(false)),
               Exception);
}

// A file written, text or workbook, is among the desktop's recently used files; one that
// could not be written is not.
TEST_F(DriveListExport, AWrittenFileIsAddedToTheRecentlyUsedFiles)
{
  QFile lBlocker(In("plain-file"));
  ASSERT_TRUE(lBlocker.open(QIODevice::WriteOnly));
  lBlocker.close();
  const struct
  {
    const char* Name;
    bool Written;
  } cCases[] = {{"drives.csv", true}, {"drives.txt", true}, {"drives.xlsx", true}, {"plain-file/drives.csv", false}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lFile = In(lCase.Name);
    try {
      TDriveListExport::SaveToFile(lFile, Rows(), fMedia.get(), TDriveListExport::DefaultColumns(false));
      EXPECT_TRUE(lCase.Written);
    } catch (const Exception&) {
      EXPECT_FALSE(lCase.Written);
    }
    QFile lRecent(RecentFilesPath());
    const QByteArray lBookmarks = lRecent.open(QIODevice::ReadOnly) ? lRecent.readAll() : QByteArray();
    const QByteArray lHref = "href=\"" + QUrl::fromLocalFile(lFile).toEncoded() + '"';
    EXPECT_EQ(lBookmarks.contains(lHref), lCase.Written) << lBookmarks.toStdString();
  }
}

} // namespace
