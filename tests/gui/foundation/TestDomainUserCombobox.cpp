// The combo box of the default domain's users, offscreen: the source's names sorted and each
// once, typed names never listed, the first entry selected, an empty domain without selection,
// and its enumerator made for the default domain with a 10 s time-out.
#include "enumerators/Qiv.Security.User.h"
#include "gui/foundation/Qiv.UI.DomainUserCombobox.h"
#include "tests/support/TestAccountSource.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList DomainUserEntries(const QComboBox& pCombo)
{
  QStringList lEntries;
  for (int lIndex = 0; lIndex < pCombo.count(); ++lIndex)
    lEntries.append(pCombo.itemText(lIndex));
  return lEntries;
}

} // namespace

TEST(TDomainUserComboboxTest, ListsTheDomainsUsersOnlyAndIgnoresTypedNames)
{
  auto lSource = Make<TFixedAccountSource>(
      QStringList{QStringLiteral("carol"), QStringLiteral("alice"), QStringLiteral("PC7$"), QStringLiteral("bob")});
  TDomainUserCombobox lCombo(nullptr, lSource);
  QAbstractItemModelTester lTester(lCombo.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lCombo.show();
  const QStringList lUsers{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")};
  EXPECT_EQ(DomainUserEntries(lCombo), lUsers);
  EXPECT_EQ(lCombo.currentIndex(), 0);

  // A typed name stays the text (one listed in other letters is completed to the entry) and
  // never becomes an entry.
  const struct
  {
    QString Typed;
    QString Text;
  } cTyped[] = {{QStringLiteral("CORP\\mallory"), QStringLiteral("CORP\\mallory")},
                {QStringLiteral("BOB"), QStringLiteral("bob")}};
  for (const auto& lCase : cTyped) {
    SCOPED_TRACE(lCase.Typed.toStdString());
    lCombo.lineEdit()->selectAll();
    QTest::keyClicks(lCombo.lineEdit(), lCase.Typed);
    QTest::keyClick(lCombo.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(DomainUserEntries(lCombo), lUsers);
    EXPECT_EQ(lCombo.CustomItems().Count(), 0);
    EXPECT_EQ(lCombo.currentText(), lCase.Text);
  }
  // Refills list the users again, from the names read once.
  lCombo.EndUpdate();
  EXPECT_EQ(DomainUserEntries(lCombo), lUsers);
  EXPECT_EQ(lSource->Asked, 1);

  // Made for the default domain, with the box's time-out.
  const Ref<IHierarchicalEnumerator> lMade = lCombo.Enumerator();
  auto* lEnumerator = dynamic_cast<TDomainUserEnumerator*>(lMade.get());
  ASSERT_NE(lEnumerator, nullptr);
  EXPECT_EQ(lEnumerator->Domain(), TUser::GetLoggedOnUserDomainName());
  EXPECT_EQ(lEnumerator->TimeOut(), 10000u);
}

TEST(TDomainUserComboboxTest, ADomainWithoutUsersGivesAnEmptyListWithoutSelection)
{
  for (const bool lTimesOut : {false, true}) {
    SCOPED_TRACE(lTimesOut);
    TDomainUserCombobox lCombo(nullptr, Make<TFixedAccountSource>(QStringList{}, lTimesOut));
    QAbstractItemModelTester lTester(lCombo.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    lCombo.show();
    EXPECT_EQ(lCombo.count(), 0);
    EXPECT_EQ(lCombo.currentIndex(), -1);
  }
}
