// Mask lists, file type groups and the standard groups with their settings section.
#include "classification/Qiv.FileGroupPattern.h"
#include "classification/Qiv.FileTypeGroups.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"

#include <gtest/gtest.h>

namespace {

Ref<TXMLOptionsReaderWriter> MemoryStore()
{
  return Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Settings"), false, false, 0, true);
}

QStringList Captions(const Ref<IFileTypeGroups>& pGroups)
{
  QStringList lResult;
  for (int i = 0; i < pGroups->GetCount(); ++i)
    lResult.append(pGroups->GetItem(i)->GetCaption());
  return lResult;
}

} // namespace

// ---- Mask lists ---------------------------------------------------------------------------

TEST(MaskLists, FreeTextIsSplitAtCommasSemicolonsTabsOrElseBlanks)
{
  const QStringList cExpected{QStringLiteral("*.a"), QStringLiteral("*.b")};
  for (const char* lText : {"*.b; *.a", "*.a *.b", "*.a\t*.b", "*.a,*.b;", "  *.b  *.a ", "*.a;*.A;*.b"}) {
    TPatterns lPatterns;
    lPatterns.AssignFromString(QString::fromUtf8(lText));
    EXPECT_EQ(lPatterns.Items(), cExpected) << lText;
  }
  // With a separator present, blanks stay inside an entry.
  TPatterns lWithBlank;
  lWithBlank.AssignFromString(QStringLiteral("my file.txt;*.b"));
  EXPECT_EQ(lWithBlank.Items(), (QStringList{QStringLiteral("*.b"), QStringLiteral("my file.txt")}));
}

TEST(MaskLists, EmptyAndUncheckedListsAnswerTheirEmptySetting)
{
  for (bool lEmptyMatchesAll : {false, true}) {
    TPatterns lPatterns(QString(), lEmptyMatchesAll);
    EXPECT_EQ(lPatterns.Matches(QStringLiteral("a.txt")), lEmptyMatchesAll);
    lPatterns.Add(QStringLiteral("<||*.txt"));
    EXPECT_EQ(lPatterns.Matches(QStringLiteral("a.txt")), lEmptyMatchesAll);
  }
  TPatterns lAll;
  lAll.Add(QStringLiteral("*"));
  EXPECT_TRUE(lAll.MatchesAll());
  EXPECT_TRUE(lAll.Matches(QStringLiteral("anything")));
}

TEST(MaskLists, MatchingWithAutoWildcardAndNoExtensionMasks)
{
  TPatterns lPatterns;
  lPatterns.AssignFromString(QStringLiteral("*.txt;node_modules;*.*"));
  EXPECT_TRUE(lPatterns.ConvertedPatterns().contains(QStringLiteral("*.*.*")));
  TPatterns lNames;
  lNames.AssignFromString(QStringLiteral("*.txt;node_modules"));
  EXPECT_TRUE(lNames.Matches(QStringLiteral("A.TXT")));
  EXPECT_TRUE(lNames.Matches(QStringLiteral("/p/node_modules/x.js")));
  EXPECT_TRUE(lNames.Matches(QStringLiteral("/p/node_modules")));
  EXPECT_FALSE(lNames.Matches(QStringLiteral("/p/node_modules_old/x.js")));
  lNames.SetAutoWildcard(false);
  lNames.Add(QStringLiteral("*.log")); // takes effect at the next change
  EXPECT_FALSE(lNames.Matches(QStringLiteral("/p/node_modules")));

  EXPECT_TRUE(MatchesWildcardList(QStringLiteral("README"), QStringLiteral("*.")));
  EXPECT_FALSE(MatchesWildcardList(QStringLiteral("a.b"), QStringLiteral("*.")));
  EXPECT_EQ(lNames.GetMatchingPattern(QStringLiteral("x.log")), QStringLiteral("*.log"));
}

TEST(MaskLists, EqualsAndAssign)
{
  TPatterns lLeft(QStringLiteral("L"), false);
  lLeft.AssignFromString(QStringLiteral("*.a;*.b"));
  TPatterns lRight;
  lRight.AssignFromString(QStringLiteral("*.B;*.A"));
  EXPECT_TRUE(lLeft.Equals(&lRight));
  lRight.SetEmptyPatternsMatchAll(true);
  EXPECT_FALSE(lLeft.Equals(&lRight));
  TPatterns lCopy;
  lCopy.Assign(&lLeft);
  EXPECT_EQ(lCopy.Name(), QStringLiteral("L"));
  EXPECT_EQ(lCopy.Items(), lLeft.Items());
  lLeft.Add(QStringLiteral("<||*.c"));
  TPatterns lChecked(&lLeft, true);
  EXPECT_EQ(lChecked.Count(), 2);
  EXPECT_EQ(lLeft.DelimitedTextNoUnchecked(), QStringLiteral("*.a;*.b"));
}

// ---- File type groups ---------------------------------------------------------------------

TEST(FileTypeGroups, StandardGroupsInOrderWithTheCatchAllLast)
{
  const Ref<IFileTypeGroups> lGroups = Make<TStandardFileTypes>();
  EXPECT_EQ(
      Captions(lGroups),
      (QStringList{QStringLiteral("Audio"), QStringLiteral("Videos"), QStringLiteral("Images"),
                   QStringLiteral("Application"), QStringLiteral("Container"), QStringLiteral("Software Development"),
                   QStringLiteral("Virtualization"), QStringLiteral("Office"), QStringLiteral("System"),
                   QStringLiteral("Database"), QStringLiteral("Temporary"), QStringLiteral("Text"),
                   QStringLiteral("Help"), QStringLiteral("Internet"), QStringLiteral("Configuration"),
                   QStringLiteral("Mail"), QStringLiteral("MacOS"), QStringLiteral("Miscellaneous Files")}));
  const Ref<IFileTypeGroup> lLast = lGroups->GetItem(17);
  EXPECT_EQ(lLast->GetDescription(), QStringLiteral("Unknown file types"));
  EXPECT_TRUE(lLast->IsFallbackGroup());
  for (int i = 0; i < 17; ++i)
    EXPECT_FALSE(lGroups->GetItem(i)->IsFallbackGroup()) << i;
  // Masks as stored: sorted, the repeated "*.~*" once, the entries without a dot kept.
  const Ref<IFileTypeGroup> lTemporary = lGroups->GetGroupByCaption(QStringLiteral("Temporary"));
  EXPECT_EQ(lTemporary->GetPatterns()->Items().count(QStringLiteral("*.~*")), 1);
  EXPECT_EQ(lTemporary->GetPatterns()->Count(), 11);
  EXPECT_GE(lGroups->GetGroupByCaption(QStringLiteral("Internet"))->GetPatterns()->IndexOf(QStringLiteral("*ascx")), 0);
  EXPECT_EQ(lGroups->GetItem(0)->GetExtensionForIcon(), QStringLiteral("*.wav"));
  EXPECT_EQ(lGroups->GetGroupByCaption(QStringLiteral("Text"))->GetPatterns()->Count(), 9);
}

TEST(FileTypeGroups, LookupByCaptionAndExtension)
{
  const Ref<IFileTypeGroups> lGroups = Make<TStandardFileTypes>();
  const Ref<IFileTypeGroup> lAudio = lGroups->GetGroupByCaption(QStringLiteral("audio"));
  ASSERT_TRUE(lAudio);
  EXPECT_EQ(lAudio->GetCaption(), QStringLiteral("Audio"));
  EXPECT_FALSE(lGroups->GetGroupByCaption(QStringLiteral("No such group")));

  struct TCase
  {
    const char* Extension;
    int Index;
  };
  const TCase cCases[] = {{".mp3", 0}, {".MKV", 1}, {".cpp", 5}, {".docx", 7}, {".xyz", 17}, {".", 17}};
  for (const TCase& lCase : cCases)
    EXPECT_EQ(lGroups->GetGroupIndexByExtension(QString::fromUtf8(lCase.Extension)), lCase.Index) << lCase.Extension;

  const auto lWithoutCatchAll = Make<TFileTypeGroups>();
  lWithoutCatchAll->AddGroup(QStringLiteral("A"), QStringLiteral("*.a"), QString(), QString());
  lWithoutCatchAll->AddGroup(QStringLiteral("B"), QStringLiteral("*.b"), QString(), QString());
  EXPECT_EQ(lWithoutCatchAll->GetGroupIndexByExtension(QStringLiteral(".b")), 1);
  EXPECT_EQ(lWithoutCatchAll->GetGroupIndexByExtension(QStringLiteral(".z")), 0);
}

TEST(FileTypeGroups, NewGroupsGoInFrontOfTheLast)
{
  const auto lNew = [] {
    return Make<TFileTypeGroup>(QStringLiteral("New"), QStringLiteral("*.new"), QString(), QString());
  };
  const Ref<IFileTypeGroups> lStandard = Make<TStandardFileTypes>();
  lStandard->AddNewGroup(lNew());
  EXPECT_EQ(lStandard->GetItem(17)->GetCaption(), QStringLiteral("New"));
  EXPECT_EQ(lStandard->GetItem(18)->GetCaption(), QStringLiteral("Miscellaneous Files"));

  const auto lEmpty = Make<TFileTypeGroups>();
  lEmpty->AddNewGroup(lNew());
  EXPECT_EQ(lEmpty->GetItem(0)->GetCaption(), QStringLiteral("New"));
  const auto lOne = Make<TFileTypeGroups>();
  lOne->AddGroup(QStringLiteral("Only"), QStringLiteral("*"), QString(), QString());
  lOne->AddNewGroup(lNew());
  EXPECT_EQ(Captions(lOne), (QStringList{QStringLiteral("New"), QStringLiteral("Only")}));
}

TEST(FileTypeGroups, AssignMakesIndependentCopies)
{
  const Ref<IFileTypeGroups> lSource = Make<TStandardFileTypes>();
  const auto lCopy = Make<TFileTypeGroups>();
  lCopy->Assign(lSource);
  EXPECT_EQ(Captions(lCopy), Captions(lSource));
  EXPECT_FALSE(lCopy->SameGroups(lSource)); // other objects
  EXPECT_TRUE(lSource->SameGroups(lSource));
  EXPECT_TRUE(Make<TFileTypeGroups>()->SameGroups(Make<TFileTypeGroups>()));
  lCopy->GetItem(0)->GetPatterns()->Add(QStringLiteral("*.zzz"));
  lCopy->GetItem(0)->SetCaption(QStringLiteral("Sound"));
  EXPECT_FALSE(lSource->GetItem(0)->GetPatterns()->Matches(QStringLiteral(".zzz")));
  EXPECT_EQ(lSource->GetItem(0)->GetCaption(), QStringLiteral("Audio"));
  EXPECT_TRUE(lCopy->GetItem(0)->GetPatterns()->Matches(QStringLiteral(".zzz")));
  lCopy->Assign(lCopy);
  EXPECT_EQ(lCopy->GetCount(), 18);
}

TEST(FileTypeGroups, SettingsSectionRoundTrip)
{
  const auto lWritten = Make<TStandardFileTypes>();
  lWritten->AddNewGroup(Make<TFileTypeGroup>(QStringLiteral("Mine"), QStringLiteral("my file.x;*.y"),
                                             QStringLiteral("Mine & yours"), QString()));
  const auto lStore = MemoryStore();
  lWritten->WriteProperties(lStore.get(), QStringLiteral("FileTypes"));
  const QString lXML = QString::fromUtf8(lStore->GetXMLBytes());
  EXPECT_TRUE(lXML.contains(QStringLiteral("<FileTypes Type=\"TStandardFileTypes\">"))) << qPrintable(lXML.left(400));
  EXPECT_TRUE(lXML.contains(QStringLiteral("<Patterns Type=\"TPatterns\">"))) << qPrintable(lXML.left(800));

  const auto lRead = Make<TFileTypeGroups>();
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("FileTypes")));
  ASSERT_EQ(lRead->GetCount(), lWritten->GetCount());
  for (int i = 0; i < lRead->GetCount(); ++i) {
    const Ref<IFileTypeGroup> lLeft = lRead->GetItem(i);
    const Ref<IFileTypeGroup> lRight = lWritten->GetItem(i);
    EXPECT_EQ(lLeft->GetCaption(), lRight->GetCaption());
    EXPECT_EQ(lLeft->GetDescription(), lRight->GetDescription());
    EXPECT_EQ(lLeft->GetExtensionForIcon(), lRight->GetExtensionForIcon());
    EXPECT_EQ(lLeft->GetPatterns()->Items(), lRight->GetPatterns()->Items()) << i;
  }
  EXPECT_TRUE(lRead->GetGroupByCaption(QStringLiteral("Mine"))->GetPatterns()->IndexOf(QStringLiteral("my file.x")) >=
              0);
}

TEST(FileTypeGroups, MissingEmptyAndPartialSections)
{
  const auto lStore = MemoryStore();
  const auto lGroups = Make<TStandardFileTypes>();
  EXPECT_FALSE(lGroups->ReadProperties(lStore.get(), QStringLiteral("FileTypes")));
  EXPECT_EQ(lGroups->GetCount(), 18);

  lStore->Assign(QStringLiteral("<Settings><FileTypes Type=\"TFileTypeGroups\"><Item><Caption>Bare</Caption>"
                                "</Item></FileTypes><Empty/></Settings>"));
  EXPECT_FALSE(lGroups->ReadProperties(lStore.get(), QStringLiteral("FileTypes")));
  ASSERT_EQ(lGroups->GetCount(), 1);
  EXPECT_EQ(lGroups->GetItem(0)->GetCaption(), QStringLiteral("Bare"));
  EXPECT_FALSE(lGroups->GetItem(0)->GetPatterns()->Matches(QStringLiteral(".x"))); // no masks: matches nothing

  EXPECT_FALSE(lGroups->ReadProperties(lStore.get(), QStringLiteral("Empty")));
  EXPECT_EQ(lGroups->GetCount(), 0);
}

// ---- File-group patterns ------------------------------------------------------------------

namespace {

class TTestGroupsProvider : public TInterfacedObject, public virtual IFileTypeGroupsProvider
{
public:
  Ref<IFileTypeGroups> GetFileTypeGroups() override
  {
    static const Ref<IFileTypeGroups> sGroups = Make<TStandardFileTypes>();
    return sGroups;
  }
};

} // namespace

TEST(FileTypeGroups, FileGroupPatternMatchesTheGroupsMasks)
{
  TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TTestGroupsProvider>();
  TQivGlobalContainer::Build();
  const auto lAudio = Make<TFileGroupPattern>();
  lAudio->SetPattern(QStringLiteral("Audio"));
  EXPECT_TRUE(lAudio->IsValid());
  EXPECT_TRUE(lAudio->Matches(QStringLiteral("/m/song.mp3"), false));
  EXPECT_FALSE(lAudio->Matches(QStringLiteral("/m/movie.mkv"), false));

  const auto lUnknown = Make<TFileGroupPattern>();
  lUnknown->SetPattern(QStringLiteral("Nope"));
  EXPECT_FALSE(lUnknown->IsValid());
  EXPECT_EQ(lUnknown->ErrorMessage(), QStringLiteral("No file group found matching \"Nope\""));
  TQivGlobalContainer::Finalize();
}
