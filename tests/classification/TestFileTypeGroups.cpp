// Mask lists, file type groups and the standard groups with their settings section.
#include "classification/Qiv.FileGroupPattern.h"
#include "classification/Qiv.FileTypeGroups.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "tests/support/OptionsStoreSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks mask lists first, then the file type groups that each hold one, and last a pattern that
// names a group. Text becomes a sorted list of entries, and from these the masks used for matching
// are prepared, so the tests watch which changes renew them. Groups are looked up by caption or
// extension, with the catch-all at the end taking what no other group knows, and they pass through
// a settings section and back. The group pattern gets its groups from a provider registered in the
// global container, which must be built first.
QStringList Captions(const Ref<IFileTypeGroups>& pGroups)
{
  QStringList lResult;
  for (int i = 0; i < pGroups->GetCount(); ++i)
    lResult.append(pGroups->GetItem(i)->GetCaption());
  return lResult;
}

} // namespace

// ---- Mask lists ---------------------------------------------------------------------------

namespace {

// Keeps the order given, so expected lists have to be written in the sorted order of the mask
// list.
QStringList L(std::initializer_list<const char*> pItems)
{
  QStringList lResult;
  for (const char* lItem : pItems)
    lResult.append(QString::fromUtf8(lItem));
  return lResult;
}

struct TParseCase
{
  const char* Text;
  QStringList Expected;
};

} // namespace

TEST(MaskLists, FreeTextIsSplitAtCommasSemicolonsTabsOrElseBlanks)
{
  // Blanks split the text only if it has no comma, semicolon or tab: "*.a *.b" gives two entries,
  // while "my file.txt;*.b" keeps the blank inside its first part. Empty parts vanish, so ";;, \t"
  // gives an empty list, and the entries come out sorted whatever their order in the text.
  const TParseCase cCases[] = {
      {"*.b; *.a", L({"*.a", "*.b"})},
      {"*.a *.b", L({"*.a", "*.b"})},
      {"*.a\t*.b", L({"*.a", "*.b"})},
      {"*.a,*.b;", L({"*.a", "*.b"})},
      {"  *.b  *.a ", L({"*.a", "*.b"})},
      // Duplicates in another letter case: the first one stays.
      {"*.a;*.A;*.b", L({"*.a", "*.b"})},
      {"*.A;*.a", L({"*.A"})},
      // With a separator present, blanks stay inside an entry; those after a separator go.
      {"my file.txt;*.b", L({"*.b", "my file.txt"})},
      {"*.a\t  my file", L({"*.a", "my file"})},
      {"*.b ;*.a", L({"*.a", "*.b "})},
      // Control characters and blanks around the whole text are trimmed.
      {"\t*.a\t\n", L({"*.a"})},
      {"", {}},
      {"   ", {}},
      {";;, \t", {}},
  };
  for (const TParseCase& lCase : cCases) {
    TPatterns lPatterns;
    lPatterns.Add(QStringLiteral("*.old")); // cleared first
    lPatterns.AssignFromString(QString::fromUtf8(lCase.Text));
    EXPECT_EQ(lPatterns.Items(), lCase.Expected) << lCase.Text;
  }
}

TEST(MaskLists, LongFreeTextIsParsedCompletely)
{
  QStringList lMasks;
  // The four digits with leading zeros make text order equal to number order; without them e10
  // would sort before e2 and the list could not be compared directly.
  for (int i = 0; i < 2000; ++i)
    lMasks.append(QStringLiteral("*.e%1").arg(i, 4, 10, QLatin1Char('0')));
  const QString lText = lMasks.join(QStringLiteral("; "));
  // Makes sure the text really is long: 2000 masks of 7 characters and 1999 separators of 2 make
  // 17998.
  ASSERT_GT(lText.size(), 9999);
  TPatterns lPatterns;
  lPatterns.AssignFromString(lText);
  EXPECT_EQ(lPatterns.Count(), 2000);
  EXPECT_EQ(lPatterns.Items(), lMasks); // already in sorted order
  // The very last mask has to work too, and in another letter case.
  EXPECT_TRUE(lPatterns.Matches(QStringLiteral("last.E1999")));
}

namespace {

// MatchesAll and MatchesNothing are not opposites: an ordinary list is neither. MatchesNothing
// being false does not promise a match either, as the list with one unchecked entry shows.
struct TFlagsCase
{
  bool EmptyPatternsMatchAll;
  QStringList Entries;
  bool MatchesAll;
  bool MatchesNothing;
  bool MatchesName; // "a.txt"
};

} // namespace

TEST(MaskLists, EmptyStarAndUncheckedListsAnswerByTheirFlags)
{
  // "<||" in front marks an entry as unchecked. With "*" and an unchecked entry, MatchesAll is
  // false although "a.txt" still matches through the mask itself.
  const TFlagsCase cCases[] = {
      {false, {}, false, true, false},
      {true, {}, true, false, true},
      // Only unchecked entries: like an empty list.
      {false, L({"<||*.txt"}), false, false, false},
      {true, L({"<||*.txt", "<||*.doc"}), true, false, true},
      // "*" alone matches all; beside another entry it is an ordinary mask.
      {false, L({"*"}), true, false, true},
      {false, L({"*", "<||x"}), false, false, true},
      {true, L({"*.doc", "<||*.txt"}), false, false, false},
  };
  for (const TFlagsCase& lCase : cCases) {
    TPatterns lPatterns(QString(), lCase.EmptyPatternsMatchAll);
    lPatterns.AddStrings(lCase.Entries);
    const QString lWhat =
        lCase.Entries.join(QLatin1Char(';')) + QLatin1String(lCase.EmptyPatternsMatchAll ? " +" : " -");
    EXPECT_EQ(lPatterns.MatchesAll(), lCase.MatchesAll) << qPrintable(lWhat);
    EXPECT_EQ(lPatterns.MatchesNothing(), lCase.MatchesNothing) << qPrintable(lWhat);
    EXPECT_EQ(lPatterns.Matches(QStringLiteral("a.txt")), lCase.MatchesName) << qPrintable(lWhat);

    // The same list filled first and told the setting afterwards answers alike.
    TPatterns lLater(QString(), !lCase.EmptyPatternsMatchAll);
    lLater.AddStrings(lCase.Entries);
    // This list was filled under the opposite setting, so answers worked out while filling must be
    // renewed by the setter.
    lLater.SetEmptyPatternsMatchAll(lCase.EmptyPatternsMatchAll);
    EXPECT_EQ(lLater.MatchesAll(), lCase.MatchesAll) << qPrintable(lWhat);
    EXPECT_EQ(lLater.Matches(QStringLiteral("a.txt")), lCase.MatchesName) << qPrintable(lWhat);
  }
}

TEST(MaskLists, UncheckedEntriesMatchNoNameEvenOneHoldingTheirMark)
{
  // A local name may hold "<" and "|".
  TPatterns lPatterns;
  lPatterns.AssignFromString(QStringLiteral("<||*.txt;*.log"));
  // Taken as an ordinary mask, "<||*.txt" would match this name letter for letter; the entry has
  // to be left out of matching altogether. The second name matches through *.log.
  EXPECT_FALSE(lPatterns.Matches(QStringLiteral("<||a.txt")));
  EXPECT_TRUE(lPatterns.Matches(QStringLiteral("<||a.log")));
  EXPECT_EQ(lPatterns.GetMatchingPattern(QStringLiteral("<||a.txt")), QString());
  EXPECT_TRUE(TCustomPatterns::PatternIsUnchecked(QStringLiteral("<||x")));
  // The mark counts only at the very start of an entry; after a blank it is ordinary text.
  EXPECT_FALSE(TCustomPatterns::PatternIsUnchecked(QStringLiteral(" <||x")));
}

namespace {

struct TAutoWildcardCase
{
  const char* Entry;
  char16_t Delimiter;
  bool AutoWildcard;
  const char* Text;
  bool Expected;
};

} // namespace

TEST(MaskLists, AutoWildcardMatchesTheNameAsAFolderOrLastComponentInTheTargetsDelimiter)
{
  const TAutoWildcardCase cCases[] = {
      {"tmp", u'/', true, "TMP", true},
      {"tmp", u'/', true, "/p/tmp", true},
      {"tmp", u'/', true, "/p/Tmp/x.c", true},
      {"tmp", u'/', true, "/p/tmpx/y", false},
      {"tmp", u'/', true, "/p/xtmp", false},
      // On a local root "\" is part of a name, never a delimiter.
      {"tmp", u'/', true, "a\\tmp", false},
      {"tmp", u'/', true, "a\\tmp\\b", false},
      // A target with "\" as its delimiter.
      {"tmp", u'\\', true, "c:\\p\\tmp", true},
      {"tmp", u'\\', true, "c:\\p\\tmp\\x", true},
      {"tmp", u'\\', true, "/p/tmp", false},
      // Off, or an entry with a wildcard: the mask alone.
      {"tmp", u'/', false, "/p/tmp", false},
      {"tm?", u'/', true, "/p/tmp", false},
      {"tm?", u'/', true, "tmp", true},
  };
  for (const TAutoWildcardCase& lCase : cCases) {
    TPatterns lPatterns;
    // Delimiter and AutoWildcard are set before the entry is added, because a changed AutoWildcard
    // takes effect only when the entries change next.
    lPatterns.SetDelimiter(QChar(lCase.Delimiter));
    lPatterns.SetAutoWildcard(lCase.AutoWildcard);
    lPatterns.Add(QString::fromUtf8(lCase.Entry));
    EXPECT_EQ(lPatterns.Matches(QString::fromUtf8(lCase.Text)), lCase.Expected)
        << lCase.Entry << " on " << lCase.Text << " with " << char(lCase.Delimiter);
  }
}

TEST(MaskLists, PreparedMasksFollowEntriesSettingsAndEnvironment)
{
  TPatterns lPatterns;
  lPatterns.AssignFromString(QStringLiteral("tmp;*.*"));
  // Shows the prepared masks and not the entries: tmp yields the name alone, the name as a folder
  // in the path and the name as the last component.
  EXPECT_EQ(lPatterns.ConvertedPatterns(), QStringLiteral("*.*.*;tmp;*/tmp/*;*/tmp"));
  EXPECT_TRUE(lPatterns.Matches(QStringLiteral("x.b")));

  // A new delimiter prepares the masks again; AutoWildcard takes effect at the next change.
  lPatterns.SetDelimiter(QLatin1Char('\\'));
  EXPECT_EQ(lPatterns.ConvertedPatterns(), QStringLiteral("*.*.*;tmp;*\\tmp\\*;*\\tmp"));
  lPatterns.SetAutoWildcard(false);
  EXPECT_EQ(lPatterns.ConvertedPatterns(), QStringLiteral("*.*.*;tmp;*\\tmp\\*;*\\tmp"));
  // Index 0 is "*.*" in the sorted list. Its removal prepares the remaining entry again, and only
  // now are the two folder forms of tmp gone.
  lPatterns.Delete(0);
  EXPECT_EQ(lPatterns.ConvertedPatterns(), QStringLiteral("tmp"));

  TPatterns lNames;
  lNames.AssignFromString(QStringLiteral("*.txt;node_modules"));
  EXPECT_TRUE(lNames.Matches(QStringLiteral("A.TXT")));
  EXPECT_TRUE(lNames.Matches(QStringLiteral("/p/node_modules/x.js")));
  EXPECT_TRUE(lNames.Matches(QStringLiteral("/p/node_modules")));
  // The folder form needs a delimiter right after the name, so a longer folder name with the same
  // beginning is not caught.
  EXPECT_FALSE(lNames.Matches(QStringLiteral("/p/node_modules_old/x.js")));
  lNames.SetAutoWildcard(false);
  lNames.Add(QStringLiteral("*.log")); // takes effect at the next change
  EXPECT_FALSE(lNames.Matches(QStringLiteral("/p/node_modules")));

  // The blanks around a mask are not part of it.
  TPatterns lBlanks;
  lBlanks.AssignFromString(QStringLiteral("*.b ;*.a"));
  EXPECT_TRUE(lBlanks.Matches(QStringLiteral("x.b")));

  // Environment variables in a mask are expanded when the masks are prepared.
  ASSERT_TRUE(qputenv("KORVALIN_TEST_MASK_EXT", "xyz"));
  TPatterns lExpanded;
  // The variable has to be set before the masks are prepared. The entry then works as *.xyz, which
  // matches a.XYZ since letter case does not count.
  lExpanded.Add(QStringLiteral("*.%KORVALIN_TEST_MASK_EXT%"));
  EXPECT_TRUE(lExpanded.Matches(QStringLiteral("a.XYZ")));
  EXPECT_FALSE(lExpanded.Matches(QStringLiteral("a.txt")));
  // The environment belongs to the whole process, so the variable is removed again for the tests
  // that follow.
  qunsetenv("KORVALIN_TEST_MASK_EXT");
}

TEST(MaskLists, MatchesWildcardListTakesNamesWithoutExtensionForStarDot)
{
  struct TCase
  {
    const char* Text;
    const char* Mask;
    bool Expected;
  };
  // "*." asks for names without an extension: README and "a." match, "a.b" does not. "name.*"
  // likewise accepts "name" with no dot at all. A star may run across dots, so a.tar.gz matches
  // *.gz, and a blank after the semicolon is not part of the next mask.
  const TCase cCases[] = {
      {"README", "*.", true},
      {"a.b", "*.", false},
      {"a.", "*.", true},
      {"a.TXT", "*.txt", true},
      {"a.doc", "*.txt; *.doc", true},
      {"a.doc", "*.txt;*.log", false},
      {"a.tar.gz", "*.gz", true},
      {"name", "name.*", true},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(MatchesWildcardList(QString::fromUtf8(lCase.Text), QString::fromUtf8(lCase.Mask)), lCase.Expected)
        << lCase.Text << " ~ " << lCase.Mask;
}

TEST(MaskLists, GetMatchingPatternAnswersTheFirstEntryInSortedOrder)
{
  TPatterns lPatterns;
  // Added out of order on purpose: sorted, the list is "*.", "ab*", "abc*". ABCD.x has an
  // extension and fails the first, so "ab*" answers although "abc*" was added earlier and fits
  // more closely.
  lPatterns.Add(QStringLiteral("abc*"));
  lPatterns.Add(QStringLiteral("ab*"));
  lPatterns.Add(QStringLiteral("*."));
  EXPECT_EQ(lPatterns.GetMatchingPattern(QStringLiteral("ABCD.x")), QStringLiteral("ab*"));
  EXPECT_EQ(lPatterns.GetMatchingPattern(QStringLiteral("readme")), QStringLiteral("*."));
  // No match gives an empty text. The same name is found after the next Add, so an earlier miss
  // must not be remembered.
  EXPECT_EQ(lPatterns.GetMatchingPattern(QStringLiteral("x.log")), QString());
  lPatterns.Add(QStringLiteral("*.log"));
  EXPECT_EQ(lPatterns.GetMatchingPattern(QStringLiteral("x.log")), QStringLiteral("*.log"));
}

TEST(MaskLists, EqualsAndAssign)
{
  TPatterns lLeft(QStringLiteral("L"), false);
  lLeft.AssignFromString(QStringLiteral("*.a;*.b"));
  TPatterns lRight;
  lRight.AssignFromString(QStringLiteral("*.B;*.A"));
  // Neither letter case nor the order of entry counts, and the differing names "L" and none do not
  // matter.
  EXPECT_TRUE(lLeft.Equals(&lRight));
  EXPECT_FALSE(lLeft.Equals(nullptr));
  lRight.SetEmptyPatternsMatchAll(true);
  // The setting for empty lists is part of the comparison, even though neither list is empty.
  EXPECT_FALSE(lLeft.Equals(&lRight));
  lRight.SetEmptyPatternsMatchAll(false);
  lRight.Add(QStringLiteral("*.c"));
  // Asked from both sides, as comparing only the entries of the shorter list would call them
  // equal.
  EXPECT_FALSE(lLeft.Equals(&lRight));
  EXPECT_FALSE(lRight.Equals(&lLeft));

  TPatterns lCopy;
  // The copy starts with the opposite setting, so the checks below show that Assign takes over
  // AutoWildcard and delimiter along with name and entries.
  lCopy.SetAutoWildcard(false);
  lLeft.SetDelimiter(QLatin1Char('\\'));
  lCopy.Assign(&lLeft);
  EXPECT_EQ(lCopy.Name(), QStringLiteral("L"));
  EXPECT_EQ(lCopy.Items(), lLeft.Items());
  EXPECT_TRUE(lCopy.AutoWildcard());
  EXPECT_EQ(lCopy.Delimiter(), QLatin1Char('\\'));
  // An equal list is left as it is, name included.
  TPatterns lEqual(QStringLiteral("E"), false);
  lEqual.AssignFromString(QStringLiteral("*.A;*.B"));
  // The lists differ only in letter case and name, which counts as equal, so the entries keep
  // their capitals.
  lEqual.Assign(&lLeft);
  EXPECT_EQ(lEqual.Name(), QStringLiteral("E"));
  EXPECT_EQ(lEqual.Items(), L({"*.A", "*.B"}));

  lLeft.Add(QStringLiteral("<||*.c"));
  // With true the constructor leaves out unchecked entries; with false all three are taken.
  TPatterns lChecked(&lLeft, true);
  EXPECT_EQ(lChecked.Items(), L({"*.a", "*.b"}));
  EXPECT_EQ(lChecked.Name(), QStringLiteral("L"));
  TPatterns lAll(&lLeft, false);
  EXPECT_EQ(lAll.Count(), 3);
  EXPECT_EQ(lLeft.DelimitedTextNoUnchecked(), QStringLiteral("*.a;*.b"));
  // Dropping the unchecked entries of the list itself.
  lLeft.AssignWithoutUnchecked(&lLeft);
  // Source and target were the same list here, so the entries to keep had to outlast the clearing
  // of the target.
  EXPECT_EQ(lLeft.Items(), L({"*.a", "*.b"}));
}

TEST(MaskLists, DelimitedTextsQuoteEntriesHoldingTheirDelimiterOrAQuote)
{
  TPatterns lPatterns;
  lPatterns.Add(QStringLiteral("c file.txt"));
  lPatterns.Add(QStringLiteral("b;c"));
  lPatterns.Add(QStringLiteral("a\"q"));
  // An entry is quoted if it holds the delimiter or a quote, and quotes inside it are doubled: a"q
  // becomes "a""q". The blank in "c file.txt" needs quotes only where a blank is the delimiter.
  EXPECT_EQ(lPatterns.DelimitedText(), QStringLiteral("\"a\"\"q\";\"b;c\";c file.txt"));
  EXPECT_EQ(lPatterns.SpaceText(), QStringLiteral("\"a\"\"q\" b;c \"c file.txt\""));
  // This form does not quote, so the entry b;c reads like two entries and the text cannot be split
  // back into the same list.
  EXPECT_EQ(lPatterns.DelimitedTextNoUnchecked(), QStringLiteral("a\"q;b;c;c file.txt"));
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
  // The catch-all has to be last: new groups are inserted in front of the last entry, and unknown
  // extensions are answered with this index.
  const Ref<IFileTypeGroup> lLast = lGroups->GetItem(17);
  EXPECT_EQ(lLast->GetDescription(), QStringLiteral("Unknown file types"));
  EXPECT_TRUE(lLast->IsFallbackGroup());
  for (int i = 0; i < 17; ++i)
    EXPECT_FALSE(lGroups->GetItem(i)->IsFallbackGroup()) << i;
  // Masks as stored: sorted, the repeated "*.~*" once, the entries without a dot kept.
  const Ref<IFileTypeGroup> lTemporary = lGroups->GetGroupByCaption(QStringLiteral("Temporary"));
  // The list drops repeated masks, so the count of 11 below includes this one once.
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
  // Extensions are given with their dot and match in any letter case: ".MKV" gives 1. What no
  // group knows, a lone dot included, gets the index of the catch-all, 17.
  const TCase cCases[] = {{".mp3", 0}, {".MKV", 1}, {".cpp", 5}, {".docx", 7}, {".xyz", 17}, {".", 17}};
  for (const TCase& lCase : cCases)
    EXPECT_EQ(lGroups->GetGroupIndexByExtension(QString::fromUtf8(lCase.Extension)), lCase.Index) << lCase.Extension;

  const auto lWithoutCatchAll = Make<TFileTypeGroups>();
  lWithoutCatchAll->AddGroup(QStringLiteral("A"), QStringLiteral("*.a"), QString(), QString());
  lWithoutCatchAll->AddGroup(QStringLiteral("B"), QStringLiteral("*.b"), QString(), QString());
  EXPECT_EQ(lWithoutCatchAll->GetGroupIndexByExtension(QStringLiteral(".b")), 1);
  // Without a catch-all, an unknown extension gets index 0, the same answer as a real match in the
  // first group.
  EXPECT_EQ(lWithoutCatchAll->GetGroupIndexByExtension(QStringLiteral(".z")), 0);
}

TEST(FileTypeGroups, NewGroupsGoInFrontOfTheLast)
{
  // Builds a new group on each call, so the three lists below do not share one object.
  const auto lNew = [] {
    return Make<TFileTypeGroup>(QStringLiteral("New"), QStringLiteral("*.new"), QString(), QString());
  };
  const Ref<IFileTypeGroups> lStandard = Make<TStandardFileTypes>();
  lStandard->AddNewGroup(lNew());
  // The 18 standard groups have indexes 0 to 17. The new one takes 17 and pushes the catch-all to
  // 18.
  EXPECT_EQ(lStandard->GetItem(17)->GetCaption(), QStringLiteral("New"));
  EXPECT_EQ(lStandard->GetItem(18)->GetCaption(), QStringLiteral("Miscellaneous Files"));

  const auto lEmpty = Make<TFileTypeGroups>();
  lEmpty->AddNewGroup(lNew());
  // An empty list has no last entry to stay in front of, so the group simply becomes the first.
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
  // SameGroups asks for the same group objects and not for equal content, so a full copy is not
  // the same, while two empty lists are.
  EXPECT_FALSE(lCopy->SameGroups(lSource)); // other objects
  EXPECT_TRUE(lSource->SameGroups(lSource));
  EXPECT_TRUE(Make<TFileTypeGroups>()->SameGroups(Make<TFileTypeGroups>()));
  // Changes mask list and caption in the copy only. If Assign had shared groups or mask lists, the
  // source would change with it.
  lCopy->GetItem(0)->GetPatterns()->Add(QStringLiteral("*.zzz"));
  lCopy->GetItem(0)->SetCaption(QStringLiteral("Sound"));
  EXPECT_FALSE(lSource->GetItem(0)->GetPatterns()->Matches(QStringLiteral(".zzz")));
  EXPECT_EQ(lSource->GetItem(0)->GetCaption(), QStringLiteral("Audio"));
  EXPECT_TRUE(lCopy->GetItem(0)->GetPatterns()->Matches(QStringLiteral(".zzz")));
  // Assigning a list to itself must not clear it before copying, or all 18 groups would be lost.
  lCopy->Assign(lCopy);
  EXPECT_EQ(lCopy->GetCount(), 18);
}

TEST(FileTypeGroups, SettingsSectionRoundTrip)
{
  const auto lWritten = Make<TStandardFileTypes>();
  // The blank in a mask and the "&" in the description are there to be damaged if an entry is
  // split at blanks or a text is not escaped for XML.
  lWritten->AddNewGroup(Make<TFileTypeGroup>(QStringLiteral("Mine"), QStringLiteral("my file.x;*.y"),
                                             QStringLiteral("Mine & yours"), QString()));
  const auto lStore = IndentedMemoryStore();
  lWritten->WriteProperties(lStore.get(), QStringLiteral("FileTypes"));
  const QString lXML = QString::fromUtf8(lStore->GetXMLBytes());
  EXPECT_TRUE(lXML.contains(QStringLiteral("<FileTypes Type=\"TStandardFileTypes\">"))) << qPrintable(lXML.left(400));
  EXPECT_TRUE(lXML.contains(QStringLiteral("<Patterns Type=\"TPatterns\">"))) << qPrintable(lXML.left(800));

  // The section names TStandardFileTypes as its type but is read into an empty TFileTypeGroups;
  // the differing type does not hinder reading, and nothing here can come from defaults.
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
  const auto lStore = IndentedMemoryStore();
  const auto lGroups = Make<TStandardFileTypes>();
  // A section that does not exist leaves the standard groups as they are.
  EXPECT_FALSE(lGroups->ReadProperties(lStore.get(), QStringLiteral("FileTypes")));
  EXPECT_EQ(lGroups->GetCount(), 18);

  lStore->Assign(QStringLiteral("<Settings><FileTypes Type=\"TFileTypeGroups\"><Item><Caption>Bare</Caption>"
                                "</Item></FileTypes><Empty/></Settings>"));
  // The result is false again, yet the groups were replaced by the single one in the section.
  // False therefore does not mean unchanged; it only says that not everything was found.
  EXPECT_FALSE(lGroups->ReadProperties(lStore.get(), QStringLiteral("FileTypes")));
  ASSERT_EQ(lGroups->GetCount(), 1);
  EXPECT_EQ(lGroups->GetItem(0)->GetCaption(), QStringLiteral("Bare"));
  EXPECT_FALSE(lGroups->GetItem(0)->GetPatterns()->Matches(QStringLiteral(".x"))); // no masks: matches nothing

  // An existing but empty section clears the list, unlike a missing one.
  EXPECT_FALSE(lGroups->ReadProperties(lStore.get(), QStringLiteral("Empty")));
  EXPECT_EQ(lGroups->GetCount(), 0);
}

// ---- File-group patterns ------------------------------------------------------------------

namespace {

// Hands out one set of standard groups, created at the first call and shared by all instances of
// the provider, so a change made through one is seen by the others.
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
  // Registration has to come before Build, and both before the pattern looks up its group through
  // the provider.
  TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TTestGroupsProvider>();
  TQivGlobalContainer::Build();
  const auto lAudio = Make<TFileGroupPattern>();
  lAudio->SetPattern(QStringLiteral("Audio"));
  EXPECT_TRUE(lAudio->IsValid());
  // The masks of the group decide, given the whole path: song.mp3 belongs to Audio, while
  // movie.mkv belongs to Videos.
  EXPECT_TRUE(lAudio->Matches(QStringLiteral("/m/song.mp3"), false));
  EXPECT_FALSE(lAudio->Matches(QStringLiteral("/m/movie.mkv"), false));

  const auto lUnknown = Make<TFileGroupPattern>();
  lUnknown->SetPattern(QStringLiteral("Nope"));
  // A caption without a group makes the pattern invalid and leaves a message; setting it raises no
  // exception.
  EXPECT_FALSE(lUnknown->IsValid());
  EXPECT_EQ(lUnknown->ErrorMessage(), QStringLiteral("No file group found matching \"Nope\""));
  // The container is global, so it is emptied again and the test provider does not stay registered
  // for later tests.
  TQivGlobalContainer::Finalize();
}
