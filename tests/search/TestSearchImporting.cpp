// Path lists read back as search results: the line rules and encodings, folder rows, the
// lists the path-list exporter writes (plain and with groups) giving back the same rows and
// groups, and files that are refused whole.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "model/Qiv.VizoZorerEvorizizuz.Lists.h"
#include "tests/search/PathListImportTestSupport.h"
#include "tests/search/SearchRowsTestSupport.h"

#include <QStringEncoder>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SearchRunTest;
using namespace PathListImportTest;
using namespace SearchRowsTest;

namespace {

// Writes path lists into a test tree, imports each one through TImportRun and compares the search
// it made with the expected rows, presenter ID, scan errors and callback counts. Rows and groups
// are compared as the texts RowsAndGroups makes of them, which lets one test export a list and
// read it back. An import can end in three ways: with a search, without a search because the list
// names no path, or refused with an error text.
QByteArray Utf8(const QString& pText)
{
  return pText.toUtf8();
}

} // namespace

// The same text goes through four encodings and must give the same rows each time, so a failure in
// one case points to decoding and a failure in all of them to the line rules.
TEST(PathListImport, LinesOfEveryEncodingBecomeRowsOfANewSearchTitledWithTheFile)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("d/"), QStringLiteral("d/a.txt=1"), QStringLiteral("d/b c.txt=1"),
                           QStringLiteral("d/é.txt=1"), QStringLiteral("d/last.txt=1")});
  ASSERT_TRUE(lTree.IsValid());
  const QString lD = lTree.Path(QStringLiteral("d"));
  // Quoted, with trailing blanks, a folder with its delimiter, a name line, an empty line
  // and a last line without a line break.
  const QString lText =
      QStringLiteral("\"%1/a.txt\"\r\n%1/b c.txt   \r\n\r\n%1/\nname only\n   \n\t%1/é.txt\n%1/last.txt").arg(lD);
  // Five of the eight lines become rows: the empty line, the blank line and "name only" are passed
  // over. Quotes, trailing blanks and the leading tab are not part of the paths, while the folder
  // keeps its delimiter.
  const QStringList lExpected = {lD + QStringLiteral("/a.txt"), lD + QStringLiteral("/b c.txt"),
                                 lD + QStringLiteral("/"), lD + QStringLiteral("/é.txt"),
                                 lD + QStringLiteral("/last.txt")};
  struct TCase
  {
    const char* Name;
    QByteArray Bytes;
  };
  // QStringEncoder writes no byte-order mark unless it is told to, so the UTF-16 case puts FF FE
  // in front itself.
  QStringEncoder lUtf16(QStringEncoder::Utf16LE);
  // In windows-1252 the é is the single byte E9, which is not valid UTF-8 in front of a dot. That
  // is what tells this case from UTF-8 without a mark.
  QStringEncoder lAnsi("windows-1252");
  const QList<TCase> lCases = {
      {"UTF-8 without a byte-order mark", Utf8(lText)},
      {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF") + Utf8(lText)},
      {"UTF-16 little-endian with a byte-order mark", QByteArray("\xFF\xFE") + QByteArray(lUtf16.encode(lText))},
      {"the ANSI code page", QByteArray(lAnsi.encode(lText))},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TSearchSettingsScope lSettings;
    const QString lFile = lTree.Path(QStringLiteral("list.txt"));
    ASSERT_TRUE(WriteFileBytes(lFile, lCase.Bytes));
    // The second argument switches on the check that leaves out paths which are gone; it is off in
    // this and the following tests.
    const TImportRun lRun(lFile, false);
    EXPECT_TRUE(lRun.Item->ErrorText().isEmpty()) << lRun.Item->ErrorText().toStdString();
    const TPresenterID lID = lRun.Item->GetPresenterID();
    ASSERT_FALSE(lID.isNull());
    // A list without groups gets an ID of its own; the fixed ID of the duplicate search is for
    // lists with groups.
    EXPECT_NE(lID, PresenterIDDuplicatesSearch);
    EXPECT_EQ(RowsAndGroups(lRun.Results()), lExpected);
    ASSERT_EQ(lRun.Provider->Asked.size(), 1);
    // The presenter is asked for with the bare file name as the title, without its folder.
    EXPECT_EQ(lRun.Provider->Asked[0], std::make_pair(lID, QStringLiteral("list.txt")));
    EXPECT_TRUE(lRun.Finished);
    EXPECT_EQ(lRun.WorkDoneCalls, 1);
    // The search must also be found in the shared container under the ID the import reports.
    EXPECT_EQ(TSearchContainer::Instance()->GetSearch(lID), lRun.Item->GetSearch());
    for (const Ref<IHierarchicalObject>& lRow : lRun.Results()->ToArray()) {
      EXPECT_EQ(lRow->GetFormattedString(Own(vt_MatchReason)), QStringLiteral("Imported from path list"));
      EXPECT_EQ(lRow->IsFolder(), lRow->GetFullPath().endsWith(QLatin1Char('/'))) << lRow->GetFullPath().toStdString();
    }
  }
}

// A round trip: rows are built by hand, exported, imported again and compared as texts on both
// sides.
TEST(PathListImport, AListTheExporterWroteGivesBackItsRowsAndGroups)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("x/"), QStringLiteral("x/one.bin=4"), QStringLiteral("y/"),
                           QStringLiteral("y/one.bin=4"), QStringLiteral("y/two.bin=8"), QStringLiteral("z/"),
                           QStringLiteral("z/two.bin=8"), QStringLiteral("z/two copy.bin=8")});
  ASSERT_TRUE(lTree.IsValid());
  struct TCase
  {
    const char* Name;
    // Paths of plain rows; a group as "[" and its members after it.
    QStringList Rows;
    // Rows whose names hold a line break: left out by the exporter, never split.
    QStringList Broken;
  };
  const QList<TCase> lCases = {
      {"plain rows", {QStringLiteral("x/one.bin"), QStringLiteral("y"), QStringLiteral("z/two copy.bin")}, {}},
      {"groups of duplicates",
       {QStringLiteral("["), QStringLiteral("x/one.bin"), QStringLiteral("y/one.bin"), QStringLiteral("["),
        QStringLiteral("y/two.bin"), QStringLiteral("z/two copy.bin"), QStringLiteral("z/two.bin")},
       {}},
      {"a name with a line break",
       {QStringLiteral("x/one.bin"), QStringLiteral("y/two.bin")},
       {QStringLiteral("y/line\n/x/break.bin"), QStringLiteral("y/cr\rz.bin")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TSearchSettingsScope lSettings;
    const Ref<TSearchResults> lSource = TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList();
    Ref<IHierarchicalObject> lGroup;
    bool lNewGroup = false;
    for (const QString& lEntry : lCase.Rows) {
      // The mark makes no row. It only notes that the next row opens a group, because the group is
      // named after that row: the first group is called "one.bin".
      if (lEntry == QStringLiteral("[")) {
        lNewGroup = true;
        continue;
      }
      const Ref<IHierarchicalObject> lRow = RowOf(lTree.Path(lEntry));
      if (lNewGroup) {
        lGroup = Make<TDuplicatesGroup>(lRow->GetObjectName());
        lSource->Add(lGroup);
        lNewGroup = false;
      }
      // Once a group exists, each following row joins the latest one, so plain rows can stand only
      // in front of the first "[". A member gets the group as its parent and is not added to the
      // source list itself.
      if (lGroup)
        Supports<IHasParent<Ref<IHierarchicalObject>>>(lRow)->SetParent(lGroup);
      else
        lSource->Add(lRow);
    }
    // Taken before the broken rows are added, so they are missing from the expectation just as
    // they must be missing from the file.
    const QStringList lExpected = RowsAndGroups(lSource);
    // A file name may hold a line break. Written as it is, "y/line\n/x/break.bin" would come back
    // as two lines, the second of which, "/x/break.bin", looks like a path of its own.
    for (const QString& lBroken : lCase.Broken)
      lSource->Add(RowOf(lTree.Path(lBroken)));
    // The case name becomes the file name, so no case reads the list of another.
    const QString lFile = lTree.Path(QString::fromUtf8(lCase.Name) + QStringLiteral(".txt"));
    // The exporter answers with the number of rows it left out: 2 in the last case, 0 in the
    // others.
    EXPECT_EQ(ExportPathList(lSource, lFile), lCase.Broken.size());
    const TImportRun lRun(lFile, false);
    EXPECT_TRUE(lRun.Item->ErrorText().isEmpty()) << lRun.Item->ErrorText().toStdString();
    // The duplicate search's ID is expected exactly when the source had a group.
    EXPECT_EQ(lRun.Item->GetPresenterID() == PresenterIDDuplicatesSearch, lGroup != nullptr);
    EXPECT_EQ(RowsAndGroups(lRun.Results()), lExpected);
    EXPECT_TRUE(lRun.Finished);
    // The source groups and their members hold each other, so they are taken apart before the case
    // ends.
    for (const Ref<IHierarchicalObject>& lRow : lSource->ToArray())
      DetachChildRows(lRow);
  }
}

// A line names a folder with or without its trailing delimiter: without it, the folder is
// told from a file by the entry itself, and a link stays a link even when it points to a
// folder. A path that is not there is no row but a scan error of the import.
TEST(PathListImport, AFolderIsAFolderRowWithOrWithoutItsTrailingDelimiter)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("d/"), QStringLiteral("d/in.txt=1"), QStringLiteral("f.txt=1")});
  ASSERT_TRUE(lTree.IsValid());
  const QString lLink = lTree.Path(QStringLiteral("link"));
  // The C call needs the path in the file system's own encoding, which encodeName gives. Without
  // the link the fourth case would have nothing to import.
  ASSERT_EQ(
      ::symlink(QFile::encodeName(lTree.Path(QStringLiteral("d"))).constData(), QFile::encodeName(lLink).constData()),
      0);
  struct TCase
  {
    const char* Name;
    QString Line;
    bool Folder;
  };
  const QList<TCase> lCases = {
      {"a folder with its delimiter", lTree.Path(QStringLiteral("d/")), true},
      {"a folder without its delimiter", lTree.Path(QStringLiteral("d")), true},
      {"a file", lTree.Path(QStringLiteral("f.txt")), false},
      {"a link to a folder without a delimiter", lLink, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TSearchSettingsScope lSettings;
    const QString lFile = lTree.Path(QStringLiteral("list.txt"));
    ASSERT_TRUE(WriteFileBytes(lFile, Utf8(lCase.Line + QLatin1Char('\n'))));
    const TImportRun lRun(lFile, false);
    EXPECT_TRUE(lRun.Item->ErrorText().isEmpty()) << lRun.Item->ErrorText().toStdString();
    // An import that made no search has no result list. The empty list lets the size check fail
    // instead of reading through null.
    const QList<Ref<IHierarchicalObject>> lRows =
        lRun.Results() ? lRun.Results()->ToArray() : QList<Ref<IHierarchicalObject>>();
    ASSERT_EQ(lRows.size(), 1);
    // The path comes back as the line wrote it: a folder named without its delimiter is a folder
    // row, yet gets no delimiter added.
    EXPECT_EQ(lRows[0]->GetFullPath(), lCase.Line);
    EXPECT_EQ(lRows[0]->IsFolder(), lCase.Folder);
    EXPECT_EQ(lRun.Item->GetSearch()->GetScanErrors()->GetCount(), 0);
  }
  SCOPED_TRACE("a path that is not there");
  TSearchSettingsScope lSettings;
  const QString lFile = lTree.Path(QStringLiteral("list.txt"));
  const QString lMissing = lTree.Path(QStringLiteral("missing"));
  ASSERT_TRUE(WriteFileBytes(lFile, Utf8(lTree.Path(QStringLiteral("f.txt")) + QLatin1Char('\n') + lMissing)));
  const TImportRun lRun(lFile, false);
  ASSERT_TRUE(lRun.Results());
  // One path that is not there does not spoil the list: the good line in front of it still gives
  // its row.
  EXPECT_EQ(RowsAndGroups(lRun.Results()), QStringList{lTree.Path(QStringLiteral("f.txt"))});
  const QList<Ref<IHierarchicalObject>> lErrors = lRun.Item->GetSearch()->GetScanErrors()->ToArray();
  ASSERT_EQ(lErrors.size(), 1);
  EXPECT_EQ(lErrors[0]->GetFullPath(), lMissing);
  // 2 is ENOENT, the system's code for no such file or directory.
  EXPECT_EQ(lErrors[0]->GetPlainValue(Own(vt_ErrorCode)), 2);
}

// A refusal is complete. Good lines in front of the bad one must leave no search, no ID, no
// request for a presenter and no completion call.
TEST(PathListImport, FilesThatCannotBeReadWholeAreRefusedAndNothingIsImported)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("f.txt=1"), QStringLiteral("folder/")});
  ASSERT_TRUE(lTree.IsValid());
  const QString lGood = lTree.Path(QStringLiteral("f.txt")) + QLatin1Char('\n');
  const QString lFifo = lTree.Path(QStringLiteral("fifo"));
  // Opening a FIFO for reading normally blocks until a writer comes, so an import that opened it
  // like a plain file would hang here.
  ASSERT_EQ(::mkfifo(lFifo.toUtf8().constData(), 0600), 0);
  struct TCase
  {
    const char* Name;
    QString File;
    QByteArray Bytes; // written to File when not empty
    const char* ErrorPart;
  };
  // The slash and the limit's number of letters make a line one byte too long. The slash also
  // makes it a path line.
  const QByteArray lLongLine = "/" + QByteArray(TFileSearchImportWorkItem::cMaxLineBytes, 'n');
  const QList<TCase> lCases = {
      {"a line longer than 64 KiB after good lines", lTree.Path(QStringLiteral("long.txt")),
       Utf8(lGood) + Utf8(lGood) + lLongLine + "\n" + Utf8(lGood), "Line 3 of the path list"},
      {"a long line without a line break at the end", lTree.Path(QStringLiteral("tail.txt")), Utf8(lGood) + lLongLine,
       "is longer than 64 KiB"},
      {"UTF-16 big-endian", lTree.Path(QStringLiteral("be.txt")), QByteArray("\xFE\xFF\0/\0\n", 6), "Unknown Encoding"},
      {"a missing file", lTree.Path(QStringLiteral("missing.txt")), {}, "missing.txt"},
      {"a FIFO", lFifo, {}, "fifo"},
      {"a folder", lTree.Path(QStringLiteral("folder")), {}, "folder"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TSearchSettingsScope lSettings;
    // The last three cases have no bytes: writing would create the missing file, and the FIFO and
    // the folder must stay what they are.
    if (!lCase.Bytes.isEmpty()) {
      ASSERT_TRUE(WriteFileBytes(lCase.File, lCase.Bytes));
    }
    const TImportRun lRun(lCase.File, false);
    EXPECT_TRUE(lRun.Item->ErrorText().contains(QString::fromUtf8(lCase.ErrorPart)))
        << lRun.Item->ErrorText().toStdString();
    EXPECT_FALSE(lRun.Item->GetSearch());
    EXPECT_TRUE(lRun.Item->GetPresenterID().isNull());
    EXPECT_TRUE(lRun.Provider->Asked.isEmpty());
    EXPECT_EQ(lRun.WorkDoneCalls, 0);
  }
  // A line of exactly the limit is read.
  TSearchSettingsScope lSettings;
  const QString lFile = lTree.Path(QStringLiteral("limit.txt"));
  // One letter less than in the long line: the slash and the limit minus one make exactly the
  // limit. The line break after it does not count.
  const QByteArray lAtLimit = "/" + QByteArray(TFileSearchImportWorkItem::cMaxLineBytes - 1, 'n');
  ASSERT_TRUE(WriteFileBytes(lFile, lAtLimit + "\r\n"));
  const TImportRun lRun(lFile, false);
  EXPECT_TRUE(lRun.Item->ErrorText().isEmpty()) << lRun.Item->ErrorText().toStdString();
  const QStringList lRows = RowsAndGroups(lRun.Results());
  ASSERT_EQ(lRows.size(), 1);
  // Compared with EXPECT_TRUE, so a failure does not print two texts of 64 KiB.
  EXPECT_TRUE(lRows[0] == QString::fromLatin1(lAtLimit));
}

// Finding no path is not an error: the error text stays empty as after a good import, but no
// search is made and no completion call comes.
TEST(PathListImport, AFileWithoutPathLinesMakesNoSearch)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("x/")});
  ASSERT_TRUE(lTree.IsValid());
  // An empty file, a lone byte-order mark, and names without a path. The mark must not be taken
  // for the text of a line.
  for (const QByteArray& lBytes :
       {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("name\n  other name  \r\n\n")}) {
    SCOPED_TRACE(lBytes.toStdString());
    TSearchSettingsScope lSettings;
    const QString lFile = lTree.Path(QStringLiteral("names.txt"));
    ASSERT_TRUE(WriteFileBytes(lFile, lBytes));
    const TImportRun lRun(lFile, false);
    EXPECT_TRUE(lRun.Item->ErrorText().isEmpty());
    EXPECT_FALSE(lRun.Item->GetSearch());
    EXPECT_TRUE(lRun.Item->GetPresenterID().isNull());
    EXPECT_EQ(lRun.WorkDoneCalls, 0);
  }
}
