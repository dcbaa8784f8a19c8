// The parts of a mailbox file's items beyond their listing: the conversation column and the
// body text (as the file-content column and for the content search). The fixtures are
// written at test time by the test-only writer tests/fixtures/outlook/make-pst
// ("--conversations") into the test's temporary folder, in each of its three forms.
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "expressions/Qiv.Expressions.h"
#include "targets/outlook/Qiv.Enumerators.Outlook.h"
#include "targets/outlook/Qiv.Outlook.Service.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/outlook/OutlookTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Named: the test program is built as one unit with the other tests of the target.
namespace OutlookItemPartsTests {

struct TForm
{
  const char* Name;
  QString Flag; // empty for the 64-bit form with 512-byte pages
  QString Suffix;
};
const TForm cForms[] = {{"Unicode", QString(), QStringLiteral(".pst")},
                        {"ANSI", QStringLiteral("--ansi"), QStringLiteral("-ansi.pst")},
                        {"4 KiB pages", QStringLiteral("--4k"), QStringLiteral("-4k.ost")}};

const QString cInbox = QStringLiteral("Test mailbox/Top of Personal Folders/Inbox");

QString Hex(int pFrom)
{
  QByteArray lBytes;
  for (int i = 0; i < 16; ++i)
    lBytes.append(char(pFrom + i));
  return QString::fromLatin1(lBytes.toHex().toUpper());
}

class OutlookItemParts : public TOutlookFixtureTest
{
protected:
  QString MakeFixture(const TForm& pForm, const QString& pStem)
  {
    QStringList lArguments{QStringLiteral("--conversations")};
    if (!pForm.Flag.isEmpty())
      lArguments.prepend(pForm.Flag);
    return TOutlookFixtureTest::MakeFixture(pStem + pForm.Suffix, lArguments);
  }
};

// The conversation column: the stored conversation id when the item has one, else the GUID
// of its conversation index (a reply's longer index gives the same), empty without either;
// the body text as the file-content column (either case choice), empty without a body; the
// conversation column is offered with the other mail columns. In each form of the file.
TEST_F(OutlookItemParts, ConversationAndBodyColumns)
{
  const TShellColumnId lContent = TPatternTargetHelper::ToMetaData(ptaFileContent);
  const TShellColumnId lContentAnyCase = TPatternTargetHelper::ToMetaData(ptaFileContentCaseInsensitive);
  const struct
  {
    const char* Item;
    QString Conversation;
    QString Body;
  } cCases[] = {
      {"Figures.msg", Hex(0xA0), QStringLiteral("The quarterly figures are attached.\r\nRegards, Ann")},
      {"Re: Figures.msg", Hex(0xA0), QStringLiteral("Thank you for the numbers.")},
      {"Lunch.msg", Hex(0xC0), QStringLiteral("Caf\u00e9 at noon?")},
      {"Silent.msg", QString(), QString()},
  };
  for (const TForm& lForm : cForms) {
    SCOPED_TRACE(lForm.Name);
    const QString lFile = MakeFixture(lForm, QStringLiteral("columns"));
    QString lAddress = TRDOEnumerator::ProtocolPrefix() + lFile + u'/' + cInbox;
    const Ref<IHierarchicalEnumerator> lInbox = TRDOStoreEnumerator::CreateForPath(lAddress, {});
    ASSERT_TRUE(lInbox);
    QMap<QString, QStringList> lSeen; // item name -> conversation, body, body (any case)
    while (lInbox->Next()) {
      const Ref<IHierarchicalBase> lItem = lInbox;
      EXPECT_TRUE(lItem->GetAdditionalMetaData().contains(TShellColumns::ConversationID()));
      lSeen[lItem->GetObjectName()] = {lItem->GetFormattedString(TShellColumns::ConversationID()),
                                       lItem->GetFormattedString(lContent), lItem->GetFormattedString(lContentAnyCase)};
    }
    EXPECT_EQ(lSeen.size(), qsizetype(std::size(cCases)));
    for (const auto& lCase : cCases) {
      SCOPED_TRACE(lCase.Item);
      const QStringList lTexts = lSeen.value(QString::fromUtf8(lCase.Item));
      ASSERT_EQ(lTexts.size(), 3);
      EXPECT_EQ(lTexts[0], lCase.Conversation);
      EXPECT_EQ(lTexts[1], lCase.Body);
      EXPECT_EQ(lTexts[2], lCase.Body);
    }
  }
}

// The content search reads an item's body text (words, any case, regular expressions,
// negated), not its name or its message file, and so do the scan's content patterns;
// folders are never matched by content.
TEST_F(OutlookItemParts, TheContentSearchReadsTheBodyText)
{
  const struct
  {
    const char* Text;
    TStringOperator Operator;
    bool CaseSensitive;
    QStringList Matches; // the items that match, in the folder's order
  } cCases[] = {
      {"quarterly", TStringOperator::Contains, true, {QStringLiteral("Figures.msg")}},
      {"QUARTERLY", TStringOperator::Contains, true, {}},
      {"QUARTERLY", TStringOperator::Contains, false, {QStringLiteral("Figures.msg")}},
      {"CAF\u00c9", TStringOperator::Contains, false, {QStringLiteral("Lunch.msg")}},
      {"Lunch", TStringOperator::Contains, false, {}}, // a subject is no body text
      {"{numbers;Thank}", TStringOperator::Contains, true, {QStringLiteral("Re: Figures.msg")}},
      {"^Regards, \\w+$", TStringOperator::MatchesRegEx, true, {QStringLiteral("Figures.msg")}},
      {"noon",
       TStringOperator::NotContains,
       true,
       {QStringLiteral("Figures.msg"), QStringLiteral("Re: Figures.msg"), QStringLiteral("Silent.msg")}},
  };
  for (const TForm& lForm : cForms) {
    SCOPED_TRACE(lForm.Name);
    const QString lFile = MakeFixture(lForm, QStringLiteral("search"));
    for (const auto& lCase : cCases) {
      SCOPED_TRACE(lCase.Text);
      const Ref<TFileContentExpression> lCondition = Make<TFileContentExpression>(TStringExpressionParameters::Create(
          QString::fromUtf8(lCase.Text), lCase.Operator, PatternColumn(59), false, false, lCase.CaseSensitive));
      QString lAddress = TRDOEnumerator::ProtocolPrefix() + lFile + QStringLiteral("/Test mailbox");
      const Ref<IHierarchicalEnumerator> lTop = TRDOStoreEnumerator::CreateForPath(lAddress, {});
      ASSERT_TRUE(lTop);
      QStringList lMatched;
      // The level of "Top of Personal Folders": a folder, never matched.
      ASSERT_TRUE(lTop->Next());
      EXPECT_TRUE(Ref<IHierarchicalBase>(lTop)->IsFolder());
      EXPECT_EQ(lCondition->Matches(lTop.get())->Value(), TMatchResultValue::NoMatch);
      const Ref<IHierarchicalEnumerator> lInbox = lTop->GetChildHierarchicalEnumerator();
      ASSERT_TRUE(lInbox && lInbox->Next());
      const Ref<IHierarchicalEnumerator> lItems = lInbox->GetChildHierarchicalEnumerator();
      // The scan's content patterns read the same text.
      const bool lAsPattern = lCase.Operator == TStringOperator::Contains;
      const Ref<TWildcardPattern> lPattern = Make<TWildcardPattern>(
          QString::fromUtf8(lCase.Text),
          TPatternTargetHelper::ToMetaData(lCase.CaseSensitive ? ptaFileContent : ptaFileContentCaseInsensitive),
          ptyInclude);
      QStringList lPatternMatched;
      while (lItems->Next()) {
        if (lCondition->Matches(lItems.get())->Value() == TMatchResultValue::Match)
          lMatched.append(Ref<IHierarchicalBase>(lItems)->GetObjectName());
        if (lAsPattern && lPattern->Matches(lItems.get(), false))
          lPatternMatched.append(Ref<IHierarchicalBase>(lItems)->GetObjectName());
      }
      EXPECT_EQ(lMatched, lCase.Matches);
      if (lAsPattern) {
        EXPECT_EQ(lPatternMatched, lCase.Matches);
      }
    }
  }
}

} // namespace OutlookItemPartsTests
