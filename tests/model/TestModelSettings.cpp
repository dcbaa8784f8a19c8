// The settings snapshot as the libraries below settings/ read it: what a thread reads
// after a change, and a thread's snapshot held while a read on the same thread renews it.
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Settings told apart by their title and decimals.
std::shared_ptr<const TModelSettings> SettingsTitled(const QString& pTitle, int pDecimals)
{
  TModelSettings lSettings;
  lSettings.ExportTitle = pTitle;
  lSettings.SizeFormat.Decimals = pDecimals;
  return std::make_shared<const TModelSettings>(std::move(lSettings));
}

// Restores the defaults when the test ends.
struct TPublishedSettingsReset
{
  ~TPublishedSettingsReset() { TModelSettings::SetCurrent(nullptr); }
};

} // namespace

TEST(ThreadSnapshot, EveryReadAnswersWhatWasPublishedLast)
{
  const TPublishedSettingsReset lReset;
  const struct
  {
    QString Title;
    int Decimals;
  } cPublished[] = {{QStringLiteral("first"), 0}, {QStringLiteral("second"), 3}, {QStringLiteral("third"), 2}};
  for (const auto& lCase : cPublished) {
    TModelSettings::SetCurrent(SettingsTitled(lCase.Title, lCase.Decimals));
    const TModelSettings::TThreadSnapshot lSnapshot;
    EXPECT_EQ(lSnapshot->ExportTitle, lCase.Title);
    EXPECT_EQ((*lSnapshot).SizeFormat.Decimals, lCase.Decimals);
    EXPECT_EQ(TModelSettings::Current()->ExportTitle, lCase.Title);
  }
  TModelSettings::SetCurrent(nullptr);
  EXPECT_EQ(TModelSettings::TThreadSnapshot()->ExportTitle, TModelSettings().ExportTitle);
}

TEST(ThreadSnapshot, AHeldSnapshotKeepsItsValuesWhileNestedReadsRenewIt)
{
  const TPublishedSettingsReset lReset;
  TModelSettings::SetCurrent(SettingsTitled(QStringLiteral("held"), 1));
  const TModelSettings::TThreadSnapshot lHeld;
  // Two changes, each renewed by a read on this thread while lHeld lives: the second
  // renewal makes a new copy where a released first one could have been.
  for (const QString& lTitle : {QStringLiteral("newer"), QStringLiteral("newest")}) {
    TModelSettings::SetCurrent(SettingsTitled(lTitle, 4));
    const TModelSettings::TThreadSnapshot lNested;
    EXPECT_EQ(lNested->ExportTitle, lTitle);
    EXPECT_EQ(TModelSettings::Current()->ExportTitle, lTitle);
  }
  EXPECT_EQ(lHeld->ExportTitle, QStringLiteral("held"));
  EXPECT_EQ(lHeld->SizeFormat.Decimals, 1);
}
