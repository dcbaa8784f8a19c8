// Rename rule records: what each kind's constructor function fills, and the rule array as
// the settings and rule-set files hold it.
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "fileops/Qiv.RenamingRules.Wrapper.h"
#include "tests/support/OptionsStoreSupport.h"

#include <gtest/gtest.h>

namespace {

TRenamingConfiguration Record(TRenamingType pType, bool pActive, TRenamingScope pScope, const char* pRemove,
                              const char* pInsert, int pPosition, int pLength, bool pFromLeft, bool pRegex, int pMode)
{
  TRenamingConfiguration lResult;
  lResult.RenamingType = pType;
  lResult.Active = pActive;
  lResult.Scope = pScope;
  lResult.RemoveString = QString::fromUtf8(pRemove);
  lResult.InsertString = QString::fromUtf8(pInsert);
  lResult.Position = pPosition;
  lResult.Length = pLength;
  lResult.UsePositionFromLeft = pFromLeft;
  lResult.UseRegex = pRegex;
  lResult.Mode = pMode;
  return lResult;
}

TEST(RenamingRules, EachKindFillsOnlyItsFields)
{
  struct TCase
  {
    const char* Kind;
    TRenamingConfiguration Made;
    TRenamingConfiguration Expected;
  };
  const TCase lCases[] = {
      {"replace",
       TRenamingConfiguration::CreateReplaceRuleConfiguration(QStringLiteral("a"), QStringLiteral("b"), ExtensionOnly,
                                                              true, true),
       Record(ReplaceRule, true, ExtensionOnly, "a", "b", 0, 0, false, true, 0)},
      {"insert",
       TRenamingConfiguration::CreateInsertRuleConfiguration(QStringLiteral("%DATE%_"), 3, true, FileNameOnly, false),
       Record(InsertRule, false, FileNameOnly, "", "%DATE%_", 3, 0, true, false, 0)},
      {"sequence",
       TRenamingConfiguration::CreateSequenceRuleConfiguration(-12, 2, 4, false, FileNameAndExtension, true),
       Record(SequenceRule, true, FileNameAndExtension, "", "-12", 2, 4, false, false, 0)},
      {"delete by text",
       TRenamingConfiguration::CreateDeletionRuleConfiguration(QStringLiteral("[0-9]+"), 5, 6, true, FileNameOnly, true,
                                                               true),
       Record(DeleteRule, true, FileNameOnly, "[0-9]+", "", 5, 6, true, true, 0)},
      {"case", TRenamingConfiguration::CreateUpperLowercaseRuleConfiguration(FirstLetterToUpper, ExtensionOnly, true),
       Record(UpperLowerCaseRule, true, ExtensionOnly, "", "", 0, 0, false, false, 2)},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(lCase.Made, lCase.Expected) << lCase.Kind;
}

TRenamingConfigurations ThreeRules()
{
  return {TRenamingConfiguration::CreateReplaceRuleConfiguration(QStringLiteral("old"), QStringLiteral("new <&>"),
                                                                 FileNameOnly, false, true),
          TRenamingConfiguration::CreateSequenceRuleConfiguration(7, 1, 3, false, FileNameAndExtension, false),
          TRenamingConfiguration::CreateUpperLowercaseRuleConfiguration(ToLower, ExtensionOnly, true)};
}

TEST(RenamingRules, RuleSetIsWrittenAsItemsWithTheFieldsInOrder)
{
  const Ref<TRuleConfigurationWrapper> lWrapper = Make<TRuleConfigurationWrapper>(ThreeRules());
  const auto lStore = MemoryStore();
  WritePublishedProperties(lWrapper.get(), lStore.get(), QString());
  const QString lXML = lStore->GetXMLString(false, QStringLiteral("RenamingConfigurations"));
  EXPECT_EQ(
      lXML,
      QStringLiteral(
          "<RenamingConfigurations>"
          "<Item><RenamingType>0</RenamingType><Active>True</Active><Scope>0</Scope>"
          "<RemoveString>old</RemoveString><InsertString>new &lt;&amp;&gt;</InsertString><Position>0</Position>"
          "<Length>0</Length><UsePositionFromLeft>False</UsePositionFromLeft><UseRegex>False</UseRegex>"
          "<Mode>0</Mode></Item>"
          "<Item><RenamingType>2</RenamingType><Active>False</Active><Scope>1</Scope><RemoveString/>"
          "<InsertString>7</InsertString><Position>1</Position><Length>3</Length>"
          "<UsePositionFromLeft>False</UsePositionFromLeft><UseRegex>False</UseRegex><Mode>0</Mode></Item>"
          "<Item><RenamingType>4</RenamingType><Active>True</Active><Scope>2</Scope><RemoveString/>"
          "<InsertString/><Position>0</Position><Length>0</Length><UsePositionFromLeft>False</UsePositionFromLeft>"
          "<UseRegex>False</UseRegex><Mode>1</Mode></Item>"
          "</RenamingConfigurations>"))
      << qPrintable(lXML);
}

TEST(RenamingRules, RuleSetReadsBackInOrder)
{
  const Ref<TRuleConfigurationWrapper> lWritten = Make<TRuleConfigurationWrapper>(ThreeRules());
  const auto lStore = MemoryStore();
  WritePublishedProperties(lWritten.get(), lStore.get(), QString());

  const Ref<TRuleConfigurationWrapper> lRead = Make<TRuleConfigurationWrapper>();
  EXPECT_TRUE(
      ReadPublishedProperties(lRead.get(), MemoryStore(QString::fromUtf8(lStore->GetXMLBytes())).get(), QString()));
  EXPECT_EQ(lRead->RenamingConfigurations(), ThreeRules());
}

TEST(RenamingRules, EmptyRuleSetReplacesTheRulesHeld)
{
  const Ref<TRuleConfigurationWrapper> lRead = Make<TRuleConfigurationWrapper>(ThreeRules());
  const auto lStore = MemoryStore(QStringLiteral("<Settings><RenamingConfigurations/></Settings>"));
  EXPECT_TRUE(ReadPublishedProperties(lRead.get(), lStore.get(), QString()));
  EXPECT_TRUE(lRead->RenamingConfigurations().isEmpty());
}

} // namespace
