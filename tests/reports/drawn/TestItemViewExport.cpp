// The text, CSV and HTML of what a view shows, walked over a small item model: the visible
// columns in display order, rows under collapsed parents left out, selected-only and
// checked-only rows, indents, quoting and numbers, the thousands separator next to the list
// separator, a call from another thread, and the file types without a text; the text written
// to a file: its byte-order mark, appending and replacing, an HTML document, links at the
// target and failed writes.
#include "core/base/Qiv.Exceptions.h"
#include "reports/drawn/Qiv.ItemView.Exporting.h"
#include "tests/support/FileSizeLimit.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// Name, size, note:
//   docs (expanded)           "2 KB"  plain
//     a "quoted" file         "1,024" with "quote"
//     sub (collapsed)         "5"     deeper
//       hidden                "1"     below a collapsed row
//   music (collapsed)         "7 MB"  songs
//     song                    "3"     under a collapsed row
class ItemViewExport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    fModel.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Note")});
    auto lRow = [](const QString& pName, const QString& pSize, const QString& pNote) {
      QList<QStandardItem*> lItems{new QStandardItem(pName), new QStandardItem(pSize), new QStandardItem(pNote)};
      lItems.front()->setCheckable(true);
      lItems.front()->setCheckState(Qt::Checked);
      return lItems;
    };
    QList<QStandardItem*> lDocs = lRow(QStringLiteral("docs"), QStringLiteral("2 KB"), QStringLiteral("plain"));
    QList<QStandardItem*> lFile =
        lRow(QStringLiteral("a \"quoted\" file"), QStringLiteral("1,024"), QStringLiteral("with \"quote\""));
    QList<QStandardItem*> lSub = lRow(QStringLiteral("sub"), QStringLiteral("5"), QStringLiteral("deeper"));
    lSub.front()->appendRow(lRow(QStringLiteral("hidden"), QStringLiteral("1"), QStringLiteral("below")));
    lDocs.front()->appendRow(lFile);
    lDocs.front()->appendRow(lSub);
    QList<QStandardItem*> lMusic = lRow(QStringLiteral("music"), QStringLiteral("7 MB"), QStringLiteral("songs"));
    lMusic.front()->appendRow(lRow(QStringLiteral("song"), QStringLiteral("3"), QStringLiteral("under")));
    fModel.appendRow(lDocs);
    fModel.appendRow(lMusic);
    fTester =
        std::make_unique<QAbstractItemModelTester>(&fModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
    fExpanded = {Index({0})};
    fShape.Columns = {0, 2, 1};
    fShape.IsExpanded = [this](const QModelIndex& pIndex) { return fExpanded.count(pIndex) > 0; };
    fShape.IsSelected = [this](const QModelIndex& pIndex) { return fSelected.count(pIndex) > 0; };
  }

  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  // The index of column 0 at the path of row numbers.
  QModelIndex Index(std::initializer_list<int> pRows) const
  {
    QModelIndex lIndex;
    for (int lRow : pRows)
      lIndex = fModel.index(lRow, 0, lIndex);
    return lIndex;
  }

  void Select(std::initializer_list<QModelIndex> pIndexes)
  {
    fSelected.clear();
    for (const QModelIndex& lIndex : pIndexes)
      fSelected.insert(lIndex);
    fShape.SelectedCount = int(fSelected.size());
  }

  QString Text(const TVtExportSettings& pSettings) { return GetTextualRepresentation(fModel, fShape, pSettings); }

  QStandardItemModel fModel;
  std::unique_ptr<QAbstractItemModelTester> fTester;
  std::set<QPersistentModelIndex> fExpanded;
  std::set<QPersistentModelIndex> fSelected;
  TItemViewShape fShape;
};

TEST_F(ItemViewExport, ShownRowsInColumnOrderWithIndentAndQuoting)
{
  struct TCase
  {
    TFileFilter FileType;
    QString Expected;
  };
  const TCase cCases[] = {
      // Text: two blanks per level, the regional separator, numbers trimmed and without the
      // thousands separator that equals the list separator, no quotes.
      {ffText, QStringLiteral("Name,Note,Size\r\n"
                              "docs,plain,2 KB\r\n"
                              "  a \"quoted\" file,with \"quote\",1024\r\n"
                              "  sub,deeper,5\r\n"
                              "music,songs,7 MB\r\n")},
      // CSV: no indent, texts quoted with doubled quotes, numbers bare.
      {ffCsv, QStringLiteral("\"Name\",\"Note\",\"Size\"\r\n"
                             "\"docs\",\"plain\",2 KB\r\n"
                             "\"a \"\"quoted\"\" file\",\"with \"\"quote\"\"\",1024\r\n"
                             "\"sub\",\"deeper\",5\r\n"
                             "\"music\",\"songs\",7 MB\r\n")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(int(lCase.FileType));
    TVtExportSettings lSettings = TVtExportSettings::Create(lCase.FileType, QStringLiteral("Tree"));
    ASSERT_EQ(lSettings.Separator, QStringLiteral(","));
    EXPECT_EQ(Text(lSettings), lCase.Expected);
  }
}

TEST_F(ItemViewExport, HeaderSubTitlesAndHtml)
{
  TVtExportSettings lSettings = TVtExportSettings::Create(ffText, QStringLiteral("Tree"));
  lSettings.SubTitleList = {QStringLiteral("First"), QStringLiteral("Second")};
  EXPECT_TRUE(Text(lSettings).startsWith(QStringLiteral("\r\nFirst\r\nSecond\r\n\r\nName,Note,Size\r\n")));
  lSettings.IncludeHeader = false;
  EXPECT_TRUE(Text(lSettings).startsWith(QStringLiteral("docs,plain,2 KB\r\n")));

  const QString lHtml = Text(TVtExportSettings::Create(ffHtml, QStringLiteral("Tree")));
  EXPECT_TRUE(lHtml.contains(QStringLiteral("<tr><th>Name</th><th>Note</th><th>Size</th></tr>")));
  EXPECT_TRUE(lHtml.contains(
      QStringLiteral("<tr><td>  a &quot;quoted&quot; file</td><td>with &quot;quote&quot;</td><td>1,024</td></tr>")));
  EXPECT_FALSE(lHtml.contains(QStringLiteral("hidden")));
}

TEST_F(ItemViewExport, SelectedCheckedAndExpandedOnly)
{
  TVtExportSettings lSettings = TVtExportSettings::Create(ffText, QString());
  lSettings.IncludeHeader = false;
  lSettings.Separator = QStringLiteral("|");
  fShape.Columns = {0};
  // One selected row of several: the view's copy takes every shown row.
  Select({Index({1})});
  TVtExportSettings lOne = ViewExportSettings(ffText, QString(), fShape, true, false);
  EXPECT_FALSE(lOne.SelectedOnly);
  EXPECT_EQ(lOne.Separator, QStringLiteral("\t"));
  EXPECT_EQ(ViewExportSettings(ffCsv, QString(), fShape, true, false).Separator, QStringLiteral(";"));
  EXPECT_EQ(ViewExportSettings(ffCsv, QString(), fShape, true, false).Quote, QStringLiteral("\""));

  // Two selected rows: those rows and the children of each, even under a collapsed row.
  Select({Index({0, 1}), Index({1})});
  TVtExportSettings lTwo = ViewExportSettings(ffText, QString(), fShape, true, false);
  EXPECT_TRUE(lTwo.SelectedOnly);
  lTwo.IncludeHeader = false;
  EXPECT_EQ(Text(lTwo), QStringLiteral("  sub\r\n    hidden\r\nmusic\r\n  song\r\n"));
  // Expanded-only: no children of collapsed selected rows.
  lTwo.ExpandedOnly = true;
  EXPECT_EQ(Text(lTwo), QStringLiteral("  sub\r\nmusic\r\n"));

  // Checked-only leaves out the unchecked rows.
  fModel.itemFromIndex(Index({0, 0}))->setCheckState(Qt::Unchecked);
  lSettings.CheckedOnly = true;
  EXPECT_EQ(Text(lSettings), QStringLiteral("docs\r\n  sub\r\nmusic\r\n"));
}

TEST_F(ItemViewExport, OtherThreadWaitsForTheModelThread)
{
  const TVtExportSettings lSettings = TVtExportSettings::Create(ffCsv, QString());
  const QString lExpected = Text(lSettings);
  QString lText;
  QThread* lThread = QThread::create([&] { lText = GetTextualRepresentation(fModel, fShape, lSettings); });
  QEventLoop lLoop;
  QObject::connect(lThread, &QThread::finished, &lLoop, &QEventLoop::quit);
  lThread->start();
  lLoop.exec();
  lThread->wait();
  delete lThread;
  EXPECT_EQ(lText, lExpected);
}

TEST_F(ItemViewExport, FileTypesWithoutTextRaise)
{
  for (TFileFilter lType : {ffPdf, ffExcelSave, ffRtf}) {
    try {
      Text(TVtExportSettings::Create(lType, QString()));
      ADD_FAILURE() << int(lType);
    } catch (const ENotImplemented& lError) {
      EXPECT_TRUE(lError.Message().startsWith(QStringLiteral("No textual representation for file type: ")));
    }
  }
}

// ---- the text in a file

QByteArray ReadBytes(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray("<unreadable>");
}

bool WriteBytes(const QString& pPath, const QByteArray& pBytes)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::WriteOnly | QIODevice::Truncate) && lFile.write(pBytes) == pBytes.size();
}

const QByteArray cBom("\xEF\xBB\xBF");

// A new file gets the byte-order mark and the text; appended text follows what is there
// without one; replacing gives the mark and the new text alone. The text is the walk's.
TEST_F(ItemViewExport, TheFileHoldsTheTextWithTheMarkOnlyAtItsStart)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(QStringLiteral("view.csv"));
  const QString lCsv = Text(TVtExportSettings::Create(ffCsv, QString()));
  const QString lText = Text(TVtExportSettings::Create(ffText, QString()));
  struct TStep
  {
    const QString& Text;
    bool Append;
    QByteArray Expected;
  };
  const TStep cSteps[] = {
      {lCsv, true, cBom + lCsv.toUtf8()},                   // a missing file is created
      {lText, true, cBom + lCsv.toUtf8() + lText.toUtf8()}, // appended: no second mark
      {lText, false, cBom + lText.toUtf8()},                // replaced
      {lCsv, false, cBom + lCsv.toUtf8()},                  // and again
  };
  for (const TStep& lStep : cSteps) {
    SaveTextualRepresentation(lFile, ffCsv, lStep.Text, QString(), lStep.Append);
    EXPECT_EQ(ReadBytes(lFile), lStep.Expected) << lStep.Append;
  }
  EXPECT_EQ(QDir(lFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("view.csv")})
      << "no temporary file left";
}

// The HTML table becomes a document with its title; appended to a report that ends with its
// closing tags, the table goes in their place after a rule and the document is closed again.
TEST_F(ItemViewExport, TheHtmlFileIsOneDocument)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(QStringLiteral("view.html"));
  const QByteArray lTable = Text(TVtExportSettings::Create(ffHtml, QString())).toUtf8();
  SaveTextualRepresentation(lFile, ffHtml, QString::fromUtf8(lTable), QStringLiteral("Tree <1>"), false);
  const QByteArray lFirst = ReadBytes(lFile);
  EXPECT_TRUE(lFirst.startsWith(cBom + "<!DOCTYPE HTML><HTML><HEAD>")) << lFirst.constData();
  EXPECT_TRUE(lFirst.contains("charset=UTF-8")) << lFirst.constData();
  EXPECT_TRUE(lFirst.contains("<TITLE>Tree &lt;1&gt;</TITLE></HEAD><BODY>")) << lFirst.constData();
  EXPECT_TRUE(lFirst.endsWith("<BODY>\r\n" + lTable + "</BODY></HTML>")) << lFirst.constData();

  SaveTextualRepresentation(lFile, ffHtml, QString::fromUtf8(lTable), QStringLiteral("Tree"), true);
  EXPECT_EQ(ReadBytes(lFile), lFirst.chopped(int(qstrlen("</BODY></HTML>"))) + "<HR>" + lTable + "</BODY></HTML>");

  // A file that is no report of ours gets a document of its own after its text.
  ASSERT_TRUE(WriteBytes(lFile, "plain words\r\n"));
  SaveTextualRepresentation(lFile, ffHtml, QString::fromUtf8(lTable), QStringLiteral("Tree"), true);
  const QByteArray lMixed = ReadBytes(lFile);
  EXPECT_TRUE(lMixed.startsWith("plain words\r\n<!DOCTYPE HTML>")) << lMixed.constData();
  EXPECT_TRUE(lMixed.endsWith(lTable + "</BODY></HTML>")) << lMixed.constData();
}

// A write that fails half-way raises and leaves the former file as it was, appended to or
// replaced, and no temporary file; a link at the target is never written through: appending
// refuses it, replacing puts a file in the link's place.
TEST_F(ItemViewExport, AFailedWriteLeavesTheFormerFileAndLinksAreNotFollowed)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(QStringLiteral("view.txt"));
  const QByteArray lFormer = cBom + "former report\r\n";
  const QString lLong = QString(4096, u'x') + QStringLiteral("\r\n");
  for (const bool lAppend : {true, false}) {
    SCOPED_TRACE(lAppend);
    ASSERT_TRUE(WriteBytes(lFile, lFormer));
    bool lRaised = false;
    {
      const TFileSizeLimit lLimit(1024);
      ASSERT_TRUE(lLimit.Applied());
      try {
        SaveTextualRepresentation(lFile, ffText, lLong, QString(), lAppend);
      } catch (const EOSError& lError) {
        lRaised = true;
        EXPECT_TRUE(lError.Message().contains(lFile)) << qPrintable(lError.Message());
      }
    }
    EXPECT_TRUE(lRaised);
    EXPECT_EQ(ReadBytes(lFile), lFormer);
    EXPECT_EQ(QDir(lFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("view.txt")});
  }

  const QString lElsewhere = lFolder.filePath(QStringLiteral("elsewhere.txt"));
  const QString lLink = lFolder.filePath(QStringLiteral("link.txt"));
  ASSERT_TRUE(WriteBytes(lElsewhere, lFormer));
  ASSERT_TRUE(QFile::link(lElsewhere, lLink));
  EXPECT_THROW(SaveTextualRepresentation(lLink, ffText, QStringLiteral("new\r\n"), QString(), true), EOSError);
  EXPECT_EQ(ReadBytes(lElsewhere), lFormer);
  SaveTextualRepresentation(lLink, ffText, QStringLiteral("new\r\n"), QString(), false);
  EXPECT_EQ(ReadBytes(lElsewhere), lFormer);
  EXPECT_FALSE(QFileInfo(lLink).isSymLink());
  EXPECT_EQ(ReadBytes(lLink), cBom + "new\r\n");
}

} // namespace
