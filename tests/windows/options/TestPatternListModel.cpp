// The pattern list control's model: the insertion rules, the string-list form with the
// prefix of unchecked entries, removal, the delimited text and the pattern files.
#include "core/base/Qiv.Exceptions.h"
#include "tests/settings/SettingsTestSupport.h"
#include "windows/options/Qiv.UI.PatternManager.Core.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PatternListModelTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    ASSERT_TRUE(fDir.isValid());
  }
  QString PathOf(const char* pName) const { return fDir.filePath(QString::fromLatin1(pName)); }
  static QStringList Entries(const TQivPatternListModel& pModel)
  {
    QStringList lResult;
    for (int i = 0; i < pModel.Count(); ++i)
      lResult.append(pModel.Item(i));
    return lResult;
  }

  TQivPatternListModel fModel;
  QAbstractItemModelTester fTester{&fModel, QAbstractItemModelTester::FailureReportingMode::Fatal};
  QTemporaryDir fDir;
};

struct TFormatCase
{
  const char* Input;
  const char* Stored;
};

TEST_F(PatternListModelTest, PathPatternsGetTheirWildcards)
{
  const TFormatCase lCases[] = {
      {"Temp\\", "*Temp\\*"},    {"C:\\Temp", "C:\\Temp*"},   {"*.log", "*.log"},       {"cache/", "*cache/*"},
      {"/var/tmp", "/var/tmp*"}, {"build/*.o", "*build/*.o"}, {"?ache/x*", "?ache/x*"},
  };
  for (const TFormatCase& lCase : lCases) {
    fModel.Clear();
    ASSERT_EQ(fModel.AddString(QString::fromLatin1(lCase.Input), true), 0);
    EXPECT_EQ(fModel.Item(0), QString::fromLatin1(lCase.Stored)) << lCase.Input;
  }
  fModel.SetAutoFormatForPaths(false);
  fModel.AddString(QStringLiteral("Temp\\"), true);
  EXPECT_EQ(fModel.Item(fModel.Count() - 1), QStringLiteral("Temp\\"));
}

TEST_F(PatternListModelTest, DuplicatesIgnoringCaseAddNothingButMayBeChecked)
{
  fModel.AddString(QStringLiteral("*.log"), false);
  QSignalSpy lChanged(&fModel, &TQivPatternListModel::Changed);
  EXPECT_EQ(fModel.AddString(QStringLiteral("*.LOG"), false), 0);
  EXPECT_EQ(fModel.Count(), 1);
  EXPECT_FALSE(fModel.Checked(0));
  EXPECT_EQ(lChanged.count(), 0);
  EXPECT_EQ(fModel.AddString(QStringLiteral("*.Log"), true), 0);
  EXPECT_EQ(fModel.Count(), 1);
  EXPECT_TRUE(fModel.Checked(0));
  EXPECT_EQ(fModel.IndexOf(QStringLiteral("*.LoG")), 0);
  EXPECT_EQ(fModel.IndexOf(QStringLiteral("*.lo")), -1);

  fModel.SetAllowDuplicates(true);
  EXPECT_EQ(fModel.AddString(QStringLiteral("*.LOG"), true), 1);
  EXPECT_EQ(fModel.Count(), 2);
  // After removing one of the two, the other is still found.
  fModel.RemoveRows({0}, 0);
  EXPECT_EQ(fModel.IndexOf(QStringLiteral("*.log")), 0);
}

TEST_F(PatternListModelTest, UpperCaseAndTheOwnersVeto)
{
  fModel.SetUpperCaseOnly(true);
  QStringList lInserted;
  fModel.OnBeforeInsertNewPattern = [](QString& pInsert, bool& pReject) {
    pReject = pInsert.startsWith(QLatin1Char('X'));
    pInsert.prepend(QLatin1Char('.'));
  };
  fModel.OnAfterInsertNewPattern = [&](const QString& pInserted) { lInserted.append(pInserted); };
  EXPECT_EQ(fModel.AddString(QStringLiteral("jpgä"), true), 0);
  EXPECT_EQ(fModel.AddString(QStringLiteral("xyz"), true), -1);
  EXPECT_EQ(Entries(fModel), QStringList{QStringLiteral(".JPGä")});
  EXPECT_EQ(lInserted, QStringList{QStringLiteral(".JPGä")});
}

TEST_F(PatternListModelTest, StringListFormKeepsTheCheckStates)
{
  fModel.AddString(QStringLiteral("a"), true);
  fModel.AddString(QStringLiteral("b"), false);
  const QStringList lAll = fModel.GetStrings(false, true);
  EXPECT_EQ(lAll, (QStringList{QStringLiteral("a"), QStringLiteral("<||b")}));
  EXPECT_EQ(fModel.GetStrings(false, false), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(fModel.GetStrings(true, true), QStringList{QStringLiteral("a")});

  TQivPatternListModel lOther;
  QAbstractItemModelTester lTester(&lOther, QAbstractItemModelTester::FailureReportingMode::Fatal);
  lOther.AddStrings(QStringList{QStringLiteral("a"), QStringLiteral("<||B"), QStringLiteral("<||b")}, true);
  ASSERT_EQ(lOther.Count(), 2);
  EXPECT_TRUE(lOther.Checked(0));
  EXPECT_FALSE(lOther.Checked(1));
  EXPECT_EQ(lOther.CheckedCount(), 1);
  // Without duplicate checking both spellings stay.
  lOther.Assign(QStringList{QStringLiteral("a"), QStringLiteral("A")}, false);
  EXPECT_EQ(lOther.Count(), 2);
  EXPECT_FALSE(lOther.AllowDuplicates());

  // With check boxes off every entry counts as checked.
  fModel.SetShowCheckBoxes(false);
  EXPECT_EQ(fModel.GetStrings(true, true), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_FALSE(fModel.data(fModel.index(0), Qt::CheckStateRole).isValid());
}

TEST_F(PatternListModelTest, SortedListsStaySortedAndKeepTheirSelection)
{
  fModel.SetSorted(true);
  fModel.AddString(QStringLiteral("m"), true);
  fModel.AddString(QStringLiteral("B"), true);
  const QPersistentModelIndex lM(fModel.index(1));
  fModel.AddStrings(QStringList{QStringLiteral("z"), QStringLiteral("a")}, true);
  EXPECT_EQ(Entries(fModel),
            (QStringList{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("m"), QStringLiteral("z")}));
  EXPECT_EQ(lM.row(), 2);
  EXPECT_TRUE(fModel.setData(fModel.index(0), QStringLiteral("y"), Qt::EditRole));
  EXPECT_EQ(Entries(fModel),
            (QStringList{QStringLiteral("B"), QStringLiteral("m"), QStringLiteral("y"), QStringLiteral("z")}));
}

TEST_F(PatternListModelTest, EditingAndChecking)
{
  fModel.AddStrings(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, true);
  QSignalSpy lChanged(&fModel, &TQivPatternListModel::Changed);
  EXPECT_FALSE(fModel.setData(fModel.index(0), QStringLiteral("B"), Qt::EditRole)); // another entry's
  EXPECT_FALSE(fModel.setData(fModel.index(0), QStringLiteral("  "), Qt::EditRole));
  EXPECT_TRUE(fModel.setData(fModel.index(0), QStringLiteral(" d "), Qt::EditRole));
  EXPECT_EQ(fModel.Item(0), QStringLiteral("d"));
  EXPECT_EQ(fModel.IndexOf(QStringLiteral("a")), -1);
  EXPECT_EQ(fModel.IndexOf(QStringLiteral("D")), 0);
  EXPECT_TRUE(fModel.setData(fModel.index(1), int(Qt::Unchecked), Qt::CheckStateRole));
  EXPECT_FALSE(fModel.Checked(1));
  fModel.CheckRows({0, 2}, false);
  EXPECT_EQ(fModel.CheckedCount(), 0);
  fModel.CheckAll(true);
  EXPECT_EQ(fModel.CheckedCount(), 3);
  EXPECT_EQ(lChanged.count(), 4);

  fModel.SetAllowEdit(false);
  EXPECT_FALSE(fModel.flags(fModel.index(0)).testFlag(Qt::ItemIsEditable));
  EXPECT_FALSE(fModel.setData(fModel.index(0), QStringLiteral("e"), Qt::EditRole));
}

TEST_F(PatternListModelTest, RemovingKeepsAnItemIndex)
{
  fModel.AddStrings(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
                    true);
  EXPECT_EQ(fModel.RemoveRows({1, 2}, 1), 1);
  EXPECT_EQ(Entries(fModel), (QStringList{QStringLiteral("a"), QStringLiteral("d")}));
  // Deleting the last item selects the new last item.
  EXPECT_EQ(fModel.RemoveRows({1}, 1), 0);
  EXPECT_EQ(fModel.RemoveRows({0}, 0), -1);
  EXPECT_EQ(fModel.Count(), 0);
}

TEST_F(PatternListModelTest, DelimitedTextQuotesWhatHoldsTheDelimiter)
{
  fModel.SetDelimiter(QLatin1Char(';'));
  fModel.AddString(QStringLiteral("a;b"), true);
  fModel.AddString(QStringLiteral("say \"hi\""), false);
  fModel.AddString(QStringLiteral("*.c"), true);
  const QString lText = fModel.DelimitedText();
  EXPECT_EQ(lText, QStringLiteral("\"a;b\";\"<||say \"\"hi\"\"\";*.c"));
  TQivPatternListModel lOther;
  lOther.SetDelimiter(QLatin1Char(';'));
  lOther.SetDelimitedText(lText);
  EXPECT_EQ(lOther.GetStrings(false, true), fModel.GetStrings(false, true));
  lOther.SetDelimitedText(QString());
  EXPECT_EQ(lOther.Count(), 0);
}

TEST_F(PatternListModelTest, PatternFilesByExtension)
{
  fModel.AddStrings(QStringList{QStringLiteral("*.tmp"), QStringLiteral("<||*.bak"), QStringLiteral("]]>&<x>")}, true);
  struct TFileCase
  {
    const char* Name;
    bool CheckedOnly;
    QStringList Expected;
  };
  const TFileCase lCases[] = {
      {"list.TXT", false, {QStringLiteral("*.tmp"), QStringLiteral("*.bak"), QStringLiteral("]]>&<x>")}},
      {"list.csv", true, {QStringLiteral("*.tmp"), QStringLiteral("]]>&<x>")}},
      {"list.xml", false, {QStringLiteral("*.tmp"), QStringLiteral("*.bak"), QStringLiteral("]]>&<x>")}},
      {"list.patterns", true, {QStringLiteral("*.tmp"), QStringLiteral("]]>&<x>")}},
  };
  for (const TFileCase& lCase : lCases) {
    const QString lPath = PathOf(lCase.Name);
    fModel.ExportPatterns(lPath, lCase.CheckedOnly, QStringLiteral(";"));
    TQivPatternListModel lOther;
    lOther.AddString(QStringLiteral("old"), true);
    lOther.ImportPatterns(lPath, QStringLiteral(";"));
    EXPECT_EQ(lOther.GetStrings(false, false), lCase.Expected) << lCase.Name;
  }
  QFile lCsv(PathOf("list.csv"));
  ASSERT_TRUE(lCsv.open(QIODevice::ReadOnly));
  // UTF-8 text as the program writes it: with its byte order mark, on one line.
  EXPECT_EQ(lCsv.readAll(), QByteArray("\xEF\xBB\xBF*.tmp;]]>&<x>"));
  QFile lXml(PathOf("list.patterns"));
  ASSERT_TRUE(lXml.open(QIODevice::ReadOnly));
  EXPECT_TRUE(lXml.readAll().contains("<?xml"));
}

TEST_F(PatternListModelTest, BadFilesAndTooLongPatternsChangeNothing)
{
  fModel.AddString(QStringLiteral("keep"), true);
  EXPECT_ANY_THROW(fModel.ImportPatterns(PathOf("missing.xml"), QStringLiteral(";")));
  EXPECT_ANY_THROW(fModel.ImportPatterns(PathOf("missing.txt"), QStringLiteral(";")));
  EXPECT_EQ(Entries(fModel), QStringList{QStringLiteral("keep")});

  const QString lHuge(1 << 20, QLatin1Char('a'));
  try {
    fModel.AddString(lHuge, true);
    FAIL() << "a pattern of 1 MB was taken";
  } catch (const EInvalidArgumentValue& e) {
    EXPECT_EQ(e.Message(), TQivPatternListModel::PatternTooLongText(lHuge.size()));
  }
  TQivPatternListModel::WritePatternFile(PathOf("huge.txt"), {QStringLiteral("x"), lHuge}, QStringLiteral(";"));
  EXPECT_THROW(fModel.ImportPatterns(PathOf("huge.txt"), QStringLiteral(";")), EInvalidArgumentValue);
  EXPECT_EQ(Entries(fModel), QStringList{QStringLiteral("keep")});
  EXPECT_FALSE(fModel.setData(fModel.index(0), lHuge, Qt::EditRole));
  EXPECT_EQ(fModel.AddString(QString(cMaxPatternLength, QLatin1Char('b')), true), 1);
}

} // namespace
