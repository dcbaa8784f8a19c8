// Pattern lists: the include/exclude rules, pattern strings with marks, the text form,
// pruning of folders, and the settings section.
#include "ClassificationTestItems.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "tests/support/OptionsStoreSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The tests below build small pattern lists and ask them about paths, files and folders, then take
// the lists through text, settings and XML and compare what comes back. This helper makes the list
// most of them start from: includes by default and no sorting, so GetItem(i) answers the pattern
// added as number i. Tests that need sorting or another default type construct the list
// themselves.
Ref<TPatternList> NewList(bool pEmptyMatchesAll = false)
{
  return Make<TPatternList>(pEmptyMatchesAll, ptyInclude, false);
}

// Sets the activity before the pattern reaches a list, because adding an inactive pattern and
// adding an active one have different effects on a list that holds an equal pattern.
Ref<IPattern> Wildcard(const QString& pText, TPatternTarget pTarget, TPatternType pType, bool pActive = true)
{
  Ref<IPattern> lResult = Make<TWildcardPattern>(pText, T(pTarget), pType);
  lResult->SetActive(pActive);
  return lResult;
}

} // namespace

TEST(PatternList, EmptyOrInactiveListAnswersItsEmptySetting)
{
  for (bool lEmptyMatchesAll : {false, true}) {
    const auto lList = NewList(lEmptyMatchesAll);
    EXPECT_EQ(lList->Matches(QStringLiteral("/a/b")), lEmptyMatchesAll);
    EXPECT_EQ(lList->Matches(FileItem(QStringLiteral("/a/b")).get(), false), lEmptyMatchesAll);
    // The round with true is the telling one: an active include "zzz" would reject "/a/b", so an
    // answer that stays true shows that the inactive pattern is ignored. In the round with false
    // both cases would give the same answer.
    lList->Add(Wildcard(QStringLiteral("zzz"), ptaObjectName, ptyInclude, false));
    EXPECT_EQ(lList->Matches(QStringLiteral("/a/b")), lEmptyMatchesAll);
    EXPECT_EQ(lList->Matches(FileItem(QStringLiteral("/a/b")).get(), false), lEmptyMatchesAll);
  }
}

TEST(PatternList, CatchAllIncludeMatchesEverythingUntilAnExcludeIsAdded)
{
  const auto lList = NewList();
  lList->Add(Wildcard(QStringLiteral("*"), ptaObjectName, ptyInclude));
  EXPECT_TRUE(lList->MatchesAll());
  // "*" still accepts every name, but one active exclude is enough to end MatchesAll. After that
  // "b.txt" passes through "*", while "b.tmp" fits both patterns and the exclude wins.
  lList->Add(Wildcard(QStringLiteral("*.tmp"), ptaObjectName, ptyExclude));
  EXPECT_FALSE(lList->MatchesAll());
  EXPECT_TRUE(lList->Matches(QStringLiteral("/a/b.txt")));
  EXPECT_FALSE(lList->Matches(QStringLiteral("/a/b.tmp")));
}

TEST(PatternList, IncludesOfOneGroupAreAlternativesGroupsMustAllMatchExcludesReject)
{
  struct TCase
  {
    const char* Path;
    const char* Owner;
    bool Expected;
  };
  // Name group: *.txt or *.log; owner group: ann; exclude: secret*.
  const auto lList = NewList();
  lList->Add(Wildcard(QStringLiteral("*.txt"), ptaObjectName, ptyInclude));
  // This targets file names and the line above object names, yet both belong to one group: "a.log"
  // passes without fitting "*.txt".
  lList->Add(Wildcard(QStringLiteral("*.log"), ptaFileName, ptyInclude));
  lList->Add(Make<TExactPattern>(QStringLiteral("ann"), T(ptaOwner), ptyInclude));
  lList->Add(Wildcard(QStringLiteral("secret*"), ptaObjectName, ptyExclude));
  // "a.doc" fails the name group although the owner fits, and bob's "a.txt" fails the owner group
  // although the name fits. "secret.txt" of ann meets both groups, so its rejection can come from
  // the exclude alone.
  const TCase cCases[] = {
      {"/d/a.txt", "ann", true},  {"/d/a.log", "ann", true},       {"/d/a.doc", "ann", false},
      {"/d/a.txt", "bob", false}, {"/d/secret.txt", "ann", false},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(lList->Matches(FileItem(QString::fromUtf8(lCase.Path), QString::fromUtf8(lCase.Owner)).get(), false),
              lCase.Expected)
        << lCase.Path << " " << lCase.Owner;

  // Paths: two name includes are alternatives, an exclude rejects.
  const auto lNames = NewList();
  lNames->Add(Wildcard(QStringLiteral("*.txt"), ptaObjectName, ptyInclude));
  lNames->Add(Wildcard(QStringLiteral("*.log"), ptaObjectName, ptyInclude));
  // The text has no star but still rejects "/d/old/a.log", where it is just a part of the path.
  // That path ends in ".log" and would otherwise pass.
  lNames->Add(Wildcard(QStringLiteral("old"), ptaFullPath, ptyExclude));
  EXPECT_TRUE(lNames->Matches(QStringLiteral("/d/a.log")));
  EXPECT_FALSE(lNames->Matches(QStringLiteral("/d/a.doc")));
  EXPECT_FALSE(lNames->Matches(QStringLiteral("/d/old/a.log")));
}

TEST(PatternList, ExcludesOnFileOrFolderTargetsRejectOnlyTheirKind)
{
  // "build*" fits the folder "build" as well as the file "build.log", so the differing answers
  // come from the kind of item and not from its name.
  const auto lFiles = NewList(true);
  lFiles->Add(Wildcard(QStringLiteral("build*"), ptaFileName, ptyExclude));
  EXPECT_TRUE(lFiles->Matches(FolderItem(QStringLiteral("/p/build")).get(), false));
  EXPECT_FALSE(lFiles->Matches(FileItem(QStringLiteral("/p/build.log")).get(), false));

  const auto lFolders = NewList(true);
  lFolders->Add(Wildcard(QStringLiteral("build*"), ptaFolderName, ptyExclude));
  EXPECT_FALSE(lFolders->Matches(FolderItem(QStringLiteral("/p/build")).get(), false));
  EXPECT_TRUE(lFolders->Matches(FileItem(QStringLiteral("/p/build.log")).get(), false));
}

TEST(PatternList, AddingAnEqualPatternActivatesTheHeldOne)
{
  const auto lList = NewList();
  lList->Add(Wildcard(QStringLiteral("*"), ptaObjectName, ptyInclude));
  lList->Add(Wildcard(QStringLiteral("*.TMP"), ptaObjectName, ptyExclude, false));
  // Checks the starting point: an inactive exclude does not count for MatchesAll, so the change
  // seen further down is caused by the next Add.
  ASSERT_TRUE(lList->MatchesAll());
  // Differs from the held pattern in letter case and activity, and still counts as equal. The list
  // therefore stays at two patterns, and the held "*.TMP" becomes active. Count(false) counts all
  // patterns, Count(true) the active ones.
  lList->Add(Wildcard(QStringLiteral("*.tmp"), ptaObjectName, ptyExclude));
  EXPECT_EQ(lList->Count(false), 2);
  EXPECT_EQ(lList->Count(true), 2);
  EXPECT_FALSE(lList->MatchesAll());
  EXPECT_FALSE(lList->Matches(QStringLiteral("/a/b.tmp")));
  // An inactive newcomer equal to an active one changes nothing.
  lList->Add(Wildcard(QStringLiteral("*.tmp"), ptaObjectName, ptyExclude, false));
  EXPECT_EQ(lList->Count(true), 2);
}

TEST(PatternList, PatternStringsWithMarks)
{
  const auto lList = NewList();
  // ";" separates the patterns. "(-)" makes the first an exclude despite the include default
  // passed here, "<||" makes the second inactive, slashes mark a regular expression whose trailing
  // "i" ignores case, and quotes mark an exact text. The marks and delimiters do not become part
  // of the pattern text.
  lList->AddStrings(QStringLiteral("(-)*.bak;<||/^te.t$/I;\"exact name\""), ptyInclude);
  ASSERT_EQ(lList->Count(false), 3);
  const Ref<IPattern> lFirst = lList->GetItem(0);
  EXPECT_EQ(lFirst->PatternClass(), pcWildcard);
  EXPECT_EQ(lFirst->GetPatternType(), ptyExclude);
  EXPECT_TRUE(lFirst->GetActive());
  const Ref<IPattern> lSecond = lList->GetItem(1);
  EXPECT_EQ(lSecond->PatternClass(), pcRegEx);
  EXPECT_EQ(lSecond->GetPattern(), QStringLiteral("^te.t$"));
  EXPECT_FALSE(lSecond->GetActive());
  EXPECT_EQ(lSecond->GetPatternType(), ptyInclude);
  EXPECT_FALSE(dynamic_cast<TRegExPattern*>(lSecond.get())->GetCaseSensitive());
  const Ref<IPattern> lThird = lList->GetItem(2);
  EXPECT_EQ(lThird->PatternClass(), pcExact);
  EXPECT_EQ(lThird->GetPattern(), QStringLiteral("exact name"));
  EXPECT_TRUE(lThird->GetActive());
  EXPECT_EQ(lThird->GetPatternType(), ptyInclude);

  // A regular expression without the trailing "i" respects case.
  lList->Add(QStringLiteral("/abc/"), ptyInclude);
  EXPECT_TRUE(dynamic_cast<TRegExPattern*>(lList->GetItem(3).get())->GetCaseSensitive());
  // An empty pattern string is refused with an exception instead of being held as a pattern.
  EXPECT_THROW(lList->Add(QString(), ptyInclude), EInvalidArgumentValue);
}

TEST(PatternList, TextFormWritesMarksThatParseBack)
{
  const auto lList = NewList();
  lList->AddStrings(QStringLiteral("*.bak;(-)tmp;<||\"x\";/r/i"), ptyInclude);
  // The bare "tmp" was stored as "*tmp*". The type set limits the output to excludes, and the last
  // argument, false, leaves out the "(-)" mark.
  EXPECT_EQ(lList->ToString(false, {}, TPatternTypes{ptyExclude}, QStringLiteral("; "), false),
            QStringLiteral("*tmp*"));
  // An empty type set means both types, and the leading false lets inactive patterns through, so
  // "x" appears with its "<||" mark.
  const QString lAll = lList->ToString(false, {}, {}, QStringLiteral("; "), true);
  EXPECT_EQ(lAll, QStringLiteral("(+)*.bak; (-)*tmp*; <||(+)\"x\"; (+)/r/i"));
  // The overload that takes just a separator writes the marks too but skips inactive patterns:
  // three of the four appear.
  EXPECT_EQ(lList->ToString(QStringLiteral(";")), QStringLiteral("(+)*.bak;(-)*tmp*;(+)/r/i"));

  const auto lParsed = NewList();
  // The text was joined with "; ", so the blank is removed to give the plain ";" form used for
  // parsing in these tests.
  lParsed->AddStrings(QString(lAll).replace(QStringLiteral("; "), QStringLiteral(";")), ptyInclude);
  ASSERT_EQ(lParsed->Count(false), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lParsed->GetItem(i)->PatternClass(), lList->GetItem(i)->PatternClass()) << i;
    EXPECT_EQ(lParsed->GetItem(i)->GetPatternType(), lList->GetItem(i)->GetPatternType()) << i;
    EXPECT_EQ(lParsed->GetItem(i)->GetActive(), lList->GetItem(i)->GetActive()) << i;
  }
}

TEST(PatternList, CloneSharesThePatternObjects)
{
  const auto lList = NewList(true);
  lList->Add(Wildcard(QStringLiteral("*.tmp"), ptaObjectName, ptyExclude));
  // The clone is a list of its own, but it holds the same pattern objects. Changing a pattern
  // through either list therefore shows in both; code that wants independent patterns cannot rely
  // on Clone.
  const Ref<IPatterns> lClone = lList->Clone();
  const Ref<IEnumerator<Ref<IPattern>>> lPatterns = lClone->GetEnumerator();
  // The enumerator starts before the first pattern, so MoveNext has to succeed before GetCurrent
  // is used.
  ASSERT_TRUE(lPatterns->MoveNext());
  lPatterns->GetCurrent()->SetActive(false);
  EXPECT_FALSE(lList->GetItem(0)->GetActive());
  EXPECT_TRUE(dynamic_cast<TPatternList*>(lClone.get())->GetEmptyPatternListMatchesAll());
}

TEST(PatternList, AssignCopiesSettingsAndDeactivatesInvalidPatterns)
{
  const auto lSource = Make<TPatternList>(true, ptyExclude, true);
  // The group is never closed, so this is no valid regular expression, though the pattern can be
  // built and added.
  lSource->Add(Make<TRegExPattern>(QStringLiteral("(broken"), ptyInclude));
  lSource->Add(Wildcard(QStringLiteral("*.a"), ptaObjectName, ptyInclude, false));
  const auto lTarget = NewList();
  // With true, inactive patterns are not taken over: "*.a" stays behind and the broken expression
  // arrives, which gives a count of 1. It is then held inactive, so the target has no active
  // pattern left.
  lTarget->Assign(Ref<IPatternEnumerable>(lSource), true);
  EXPECT_EQ(lTarget->Count(false), 1);
  EXPECT_TRUE(lTarget->GetEmptyPatternListMatchesAll());
  EXPECT_TRUE(lTarget->GetAutoSort());
  EXPECT_FALSE(lTarget->GetItem(0)->GetActive()); // the broken expression was sanitised
  // With no active pattern the answer comes from the copied empty-list setting, true, and not from
  // the false that the target was built with.
  EXPECT_TRUE(lTarget->Matches(QStringLiteral("/x/y")));
  // Assigning a list to itself keeps it.
  lTarget->Assign(Ref<IPatternEnumerable>(lTarget), false);
  // Emptying the target before reading the source would lose the pattern here, as both are the
  // same list. False is passed because the one pattern held is inactive.
  EXPECT_EQ(lTarget->Count(false), 1);
}

TEST(PatternList, EqualComparesPatternsAndActivity)
{
  const auto lLeft = NewList();
  const auto lRight = NewList();
  lLeft->AddStrings(QStringLiteral("*.a;(-)*.b"), ptyInclude);
  // The same two patterns in reverse order and other letter case still make an equal list.
  lRight->AddStrings(QStringLiteral("(-)*.B;*.A"), ptyInclude);
  EXPECT_TRUE(lLeft->Equal(lRight, false));
  // Item 0 on this side is the exclude "*.B". Its text and type stay the same, so activity alone
  // makes the lists differ.
  lRight->GetItem(0)->SetActive(false);
  EXPECT_FALSE(lLeft->Equal(lRight, false));
  EXPECT_FALSE(lLeft->Equal(nullptr, false));
}

TEST(PatternList, AutoSortPutsTheCheapestPatternsFirst)
{
  const auto lList = Make<TPatternList>(false, ptyInclude, true);
  // The patterns are added from dearest to cheapest. Target, class and type costs add up to 30 + 6
  // + 6 = 42 for this one, 16 + 4 + 2 = 22 for the path wildcard and 12 + 2 + 2 = 16 for the exact
  // name, so sorting reverses the order of adding.
  lList->Add(Make<TRegExPattern>(QStringLiteral("x"), T(ptaOwner), ptyExclude));
  lList->Add(Wildcard(QStringLiteral("/d"), ptaFullPath, ptyInclude));
  lList->Add(Make<TExactPattern>(QStringLiteral("n"), T(ptaObjectName), ptyInclude));
  EXPECT_EQ(lList->GetItem(0)->PatternClass(), pcExact);
  EXPECT_EQ(lList->GetItem(1)->GetTarget(), T(ptaFullPath));
  EXPECT_EQ(lList->GetItem(2)->PatternClass(), pcRegEx);
}

TEST(PatternList, StopTraversingPrunesFoldersAPathIncludeCannotReach)
{
  const auto lList = NewList();
  lList->Add(Wildcard(QStringLiteral("/data/keep/*"), ptaFullPath, ptyInclude));
  struct TCase
  {
    const char* Folder;
    bool Stop;
  };
  // "/data" does not match the include itself but lies on the way to it, so it must be entered.
  // "/data/keep" and "/data/keep/sub" can hold matches, whereas nothing below "/data/other" can
  // start with "/data/keep/".
  const TCase cCases[] = {{"/data", false}, {"/data/keep", false}, {"/data/keep/sub", false}, {"/data/other", true}};
  for (const TCase& lCase : cCases)
    EXPECT_EQ(lList->StopTraversing(FolderItem(QString::fromUtf8(lCase.Folder)).get()), lCase.Stop) << lCase.Folder;
  // A file has nothing to enter, so the answer is true even though this path matches the include.
  // It says nothing about whether the file passes.
  EXPECT_TRUE(lList->StopTraversing(FileItem(QStringLiteral("/data/keep/a")).get()));

  // Prunes by folder name even where the path include would have the walk go on.
  lList->Add(Wildcard(QStringLiteral("cache"), ptaFolderName, ptyExclude));
  EXPECT_TRUE(lList->StopTraversing(FolderItem(QStringLiteral("/data/keep/cache")).get()));
  // While traversing the full hierarchy a folder that must be entered counts as matching.
  EXPECT_TRUE(lList->Matches(FolderItem(QStringLiteral("/data")).get(), true));
  // StopTraversing answers true for this folder, so the full-hierarchy flag does not let it pass
  // as it does "/data".
  EXPECT_FALSE(lList->Matches(FolderItem(QStringLiteral("/data/other")).get(), true));
}

TEST(PatternList, GetMatchingPatternAnswersTheFirstActiveMatch)
{
  const auto lList = NewList();
  // Fits "xy.a" and comes first, but is skipped as inactive. The next pattern is answered although
  // it is an exclude, and the later "*.a" is not reached. A result therefore names a matching
  // pattern and does not mean that the item passes.
  lList->Add(Wildcard(QStringLiteral("*.a"), ptaObjectName, ptyInclude, false));
  lList->Add(Wildcard(QStringLiteral("x*"), ptaObjectName, ptyExclude));
  lList->Add(Wildcard(QStringLiteral("*.a"), ptaFileName, ptyInclude));
  const Ref<IPattern> lMatch = lList->GetMatchingPattern(FileItem(QStringLiteral("/d/xy.a")).get());
  ASSERT_TRUE(lMatch);
  EXPECT_EQ(lMatch->GetPattern(), QStringLiteral("x*"));
  // Null is the answer when no active pattern fits, so callers have to test the result.
  EXPECT_FALSE(lList->GetMatchingPattern(FileItem(QStringLiteral("/d/b.c")).get()));
}

// ---- Settings section ---------------------------------------------------------------------

TEST(PatternList, SettingsSectionRoundTrip)
{
  const auto lWritten = NewList();
  lWritten->Add(Wildcard(QStringLiteral("/data/*"), ptaFullPath, ptyInclude));
  const auto lRegEx = Make<TRegExPattern>(QStringLiteral("^a"), T(ptaFileName), ptyInclude);
  // A new regular expression ignores case and is active. Both values are changed here, so they can
  // only come back if the section really stores them.
  lRegEx->SetCaseSensitive(true);
  lRegEx->SetActive(false);
  lWritten->Add(lRegEx);
  lWritten->Add(Make<TExactPattern>(QStringLiteral("core"), T(ptaFolderName), ptyExclude));

  const auto lStore = IndentedMemoryStore();
  lWritten->WriteProperties(lStore.get(), QStringLiteral("Patterns"));
  const QString lXML = QString::fromUtf8(lStore->GetXMLBytes());
  EXPECT_TRUE(lXML.contains(QStringLiteral("<Patterns Type=\"TPatternList\">"))) << qPrintable(lXML);
  // All three patterns are written, the inactive one included.
  EXPECT_EQ(lXML.count(QStringLiteral("<Item Type=\"")), 3) << qPrintable(lXML);
  EXPECT_TRUE(lXML.contains(QStringLiteral("<Item Type=\"TRegExPattern\">"))) << qPrintable(lXML);

  const auto lRead = Make<TPatternList>(false, ptyInclude, false);
  lRead->Add(Wildcard(QStringLiteral("old"), ptaObjectName, ptyInclude)); // replaced by the read
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("Patterns")));
  EXPECT_TRUE(lRead->Equal(lWritten, false));
  ASSERT_EQ(lRead->Count(false), 3);
  // The raw pointer stays valid because the list keeps its own reference to the pattern. Index 1
  // relies on the read keeping the written order.
  const auto lReadRegEx = dynamic_cast<TRegExPattern*>(lRead->GetItem(1).get());
  ASSERT_NE(lReadRegEx, nullptr);
  EXPECT_TRUE(lReadRegEx->GetCaseSensitive());
  EXPECT_FALSE(lReadRegEx->GetActive());
  EXPECT_EQ(lRead->GetItem(2)->GetTarget(), T(ptaFolderName));
  EXPECT_TRUE(lRead->Matches(QStringLiteral("/data/x")));
}

TEST(PatternList, MissingSectionLeavesTheListUnchanged)
{
  const auto lList = NewList();
  lList->Add(Wildcard(QStringLiteral("keep"), ptaObjectName, ptyInclude));
  const auto lStore = IndentedMemoryStore();
  // A read that finds its section replaces the held patterns, so the list may only be emptied once
  // the section is known to exist.
  EXPECT_FALSE(lList->ReadProperties(lStore.get(), QStringLiteral("Nothing")));
  EXPECT_EQ(lList->Count(false), 1);
}

TEST(PatternList, OlderStringListSectionIsReadAsPatternStrings)
{
  const auto lStore = IndentedMemoryStore();
  lStore->MoveToChildSection(QStringLiteral("Old"), coIfNotExists);
  // Settings are mixed in with the patterns as "Name=Value" strings. Those two must not turn into
  // patterns, so four strings give a count of 2.
  lStore->WriteStrings(QStringList{QStringLiteral("*.tmp"), QStringLiteral("EmptyPatternsMatchAll=1"),
                                   QStringLiteral("(-)*.bak"), QStringLiteral("ClassName=TPatterns")});
  lStore->WriteObjectType(QStringLiteral("TPathPatterns"));
  // Goes back up so that ReadProperties can find "Old" by name from the first level.
  lStore->MoveToFirstLevelSection();

  const auto lList = Make<TPatternList>(false, ptyExclude, false);
  EXPECT_TRUE(lList->ReadProperties(lStore.get(), QStringLiteral("Old")));
  ASSERT_EQ(lList->Count(false), 2);
  EXPECT_EQ(lList->GetItem(0)->GetPatternType(), ptyExclude); // the list's default type
  // The "(-)" was taken as the type mark and removed from the text.
  EXPECT_EQ(lList->GetItem(1)->GetPattern(), QStringLiteral("*.bak"));
}

TEST(PatternList, DamagedItemIsSkippedAndTheOthersAreRead)
{
  const auto lWritten = NewList();
  lWritten->Add(Wildcard(QStringLiteral("*.a"), ptaObjectName, ptyInclude));
  lWritten->Add(Wildcard(QStringLiteral("*.b"), ptaObjectName, ptyInclude));
  const auto lStore = IndentedMemoryStore();
  lWritten->WriteProperties(lStore.get(), QStringLiteral("P"));
  QString lXML = QString::fromUtf8(lStore->GetXMLBytes());
  // Without this check a changed XML layout would make the replacement below do nothing, and the
  // list would be read undamaged.
  ASSERT_TRUE(lXML.contains(QStringLiteral("<Pattern>*.a</Pattern>"))) << qPrintable(lXML);
  lXML.replace(QStringLiteral("<Pattern>*.a</Pattern>"), QStringLiteral("<Pattern></Pattern>"));
  lStore->Assign(lXML);

  const auto lRead = NewList();
  // A dropped item does not make the read fail: the result is still true, so callers cannot tell
  // from it that a pattern was lost.
  EXPECT_TRUE(lRead->ReadProperties(lStore.get(), QStringLiteral("P")));
  ASSERT_EQ(lRead->Count(false), 1);
  EXPECT_EQ(lRead->GetItem(0)->GetPattern(), QStringLiteral("*.b"));
}

TEST(PatternList, ScanFileElementListsEveryPattern)
{
  const auto lList = NewList(true);
  lList->AddStrings(QStringLiteral("*.a;<||(-)\"b\""), ptyInclude);
  QTemporaryDir lFolder;
  const QString lFileName = lFolder.filePath(QStringLiteral("scan.xml"));
  {
    // The inner block ends the stream's life before the file is opened for reading.
    TXMLFileStream lStream(lFileName, false, QStringLiteral("UTF-8"));
    lStream.StartDocument();
    lList->WriteToXML(lStream, QString());
    lStream.EndDocument();
  }
  QFile lFile(lFileName);
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QString lText = QString::fromUtf8(lFile.readAll());
  // "-1" is the written form of true.
  EXPECT_TRUE(lText.contains(QStringLiteral("<TPatternList EmptyPatternListMatchesAll=\"-1\">"))) << qPrintable(lText);
  // The inactive exclude "b" is listed as well as the active "*.a".
  EXPECT_EQ(lText.count(QStringLiteral("<Pattern Class=")), 2) << qPrintable(lText);
  // The list cannot fill itself from attributes, since its patterns are separate elements. A
  // reader creates the list from the attribute and adds each "Pattern" element to it.
  EXPECT_THROW(lList->ReadFromXML(QXmlStreamAttributes()), ENotImplemented);
}
