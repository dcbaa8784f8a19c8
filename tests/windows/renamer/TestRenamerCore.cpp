// The bulk renamer's core on real folders: every rule kind by scope, position and
// expressions, the preview equal to what the run names the files; a run that would give
// two items one name renames nothing; names no item can carry are refused per item; the
// undo script and the core's undo bring every name back byte for byte (names with newlines,
// quotes, "$" and bytes that are no UTF-8); rule-set files written, read, and refused.
#include "core/base/Qiv.Exceptions.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"
#include "windows/renamer/Korvalin.Renamer.Core.h"

#include <QDate>
#include <QTemporaryDir>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TListing = std::set<QByteArray>;

// Every entry below pTop (bytes, relative), folders with a trailing "/", links not followed.
void ListInto(const QByteArray& pTop, const QByteArray& pRelative, TListing& pListing)
{
  // At the top level the relative part is empty and pTop is opened as it is, without a slash
  // appended.
  DIR* lDir = ::opendir((pRelative.isEmpty() ? pTop : pTop + '/' + pRelative).constData());
  // ASSERT_ macros return from the function they stand in, so they need a void function. That is
  // why the listing is filled through a parameter.
  ASSERT_NE(lDir, nullptr) << pTop.constData() << '/' << pRelative.constData();
  while (const dirent* lEntry = ::readdir(lDir)) {
    const QByteArray lName(lEntry->d_name);
    // Descending into "." would recurse without end, and ".." would leave the tree.
    if (lName == "." || lName == "..")
      continue;
    const QByteArray lPath = pRelative.isEmpty() ? lName : pRelative + '/' + lName;
    struct stat lStat;
    // lstat describes a link itself, so a link to a folder is listed like a file and a dangling
    // link doesn't fail.
    ASSERT_EQ(::lstat((pTop + '/' + lPath).constData(), &lStat), 0);
    if (S_ISDIR(lStat.st_mode)) {
      // The trailing "/" keeps a folder distinct from a file of the same name when two listings
      // are compared.
      pListing.insert(lPath + '/');
      ListInto(pTop, lPath, pListing);
    } else
      pListing.insert(lPath);
  }
  ::closedir(lDir);
}

// Gives ListInto's result as a value for use in comparisons. As a sorted set it doesn't depend on
// the order in which readdir returns the entries.
TListing Listing(const QByteArray& pTop)
{
  TListing lListing;
  ListInto(pTop, QByteArray(), lListing);
  return lListing;
}

void MakeFile(const QByteArray& pPath)
{
  // O_EXCL makes an existing name an error. Without it, two names of a case that meet on the disk
  // would quietly share one file.
  const int lFile = ::open(pPath.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(lFile, 0) << pPath.constData();
  ::close(lFile);
}

// Decodes UTF-8, which names such as "straße" need. Names with bytes that are no UTF-8 go through
// DecodeFileName instead.
QString S(const char* pText)
{
  return QString::fromUtf8(pText);
}

using C = TRenamingConfiguration;

// The final true in this and the following helpers makes the rule active. A case that needs an
// inactive rule calls the create function itself.
TRenamingConfiguration Replace(const char* pFind, const char* pWith, TRenamingScope pScope, bool pRegex = false)
{
  return C::CreateReplaceRuleConfiguration(S(pFind), S(pWith), pScope, pRegex, true);
}
TRenamingConfiguration Insert(const char* pText, int pPosition, bool pFromLeft, TRenamingScope pScope)
{
  return C::CreateInsertRuleConfiguration(S(pText), pPosition, pFromLeft, pScope, true);
}
TRenamingConfiguration Sequence(int pStart, int pPosition, int pPad, bool pFromLeft, TRenamingScope pScope)
{
  return C::CreateSequenceRuleConfiguration(pStart, pPosition, pPad, pFromLeft, pScope, true);
}
// Deletion by text: position and length are passed as 0, since the text decides what goes.
TRenamingConfiguration DeleteText(const char* pText, TRenamingScope pScope, bool pRegex = false)
{
  return C::CreateDeletionRuleConfiguration(S(pText), 0, 0, true, pScope, pRegex, true);
}
// Deletion by position: the search text stays empty, and start and length decide.
TRenamingConfiguration DeleteAt(int pStart, int pLength, bool pFromLeft, TRenamingScope pScope)
{
  return C::CreateDeletionRuleConfiguration(QString(), pStart, pLength, pFromLeft, pScope, false, true);
}
TRenamingConfiguration Case(TCaseMode pMode, TRenamingScope pScope)
{
  return C::CreateUpperLowercaseRuleConfiguration(pMode, pScope, true);
}

// Names and Expected run in parallel. The names of a case share one pass and one folder, so their
// order decides the numbers of a sequence, and both the old and the new names must differ from
// each other.
struct TRuleCase
{
  const char* What;
  TRenamingConfigurations Rules;
  QStringList Names;
  QStringList Expected;
};

QStringList L(std::initializer_list<const char*> pNames)
{
  QStringList lResult;
  for (const char* lName : pNames)
    lResult << S(lName);
  return lResult;
}

// One "a." in front of this makes a name whose last part is too long to count as an extension, so
// the name-only scope covers all of it.
const QString cLong40 = QString(40, u'e');

// Built on each call, because the date case needs the current day in its expected name.
std::vector<TRuleCase> RuleCases()
{
  const QString lToday = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  // Positions count from 1. Inserting at 3 leaves two characters on the side counted from:
  // "abcdef" becomes "abXcdef" from the left and "abcdXef" from the right. Deleting 3 from
  // position 2 takes "bcd" from the left, and from the right starts at "e" and runs towards the
  // front, taking "cde". A position beyond the end is clipped for an insert, while a delete then
  // changes nothing. An extension insert adds the missing dot, and deleting the whole extension
  // takes the dot along.
  return {
      // replace: plain text, letter case ignored, by scope
      {"replace, name only, extension untouched",
       {Replace("txt", "doc", FileNameOnly)},
       L({"report.TXT"}),
       L({"report.TXT"})},
      {"replace, full name", {Replace("txt", "doc", FileNameAndExtension)}, L({"report.TXT"}), L({"report.doc"})},
      {"replace, extension only, dots dropped", {Replace(".txt", ".md", ExtensionOnly)}, L({"a.TXT"}), L({"a.md"})},
      {"replace, every occurrence without overlaps",
       {Replace("aa", "b", FileNameOnly)},
       L({"aaaaa.aa"}),
       L({"bba.aa"})},
      {"replace, empty search changes nothing",
       {Replace("", "x", FileNameAndExtension)},
       L({"keep.me"}),
       L({"keep.me"})},
      {"replace, folder name's extension",
       {Replace("project", "x", FileNameOnly)},
       L({"my.project"}),
       L({"my.project"})},
      // regular expressions: case-sensitive, groups, never empty, invalid ones do nothing
      {"regex, groups swap",
       {Replace("(\\w+)-(\\w+)", "$2-$1", FileNameOnly, true)},
       L({"left-right.txt"}),
       L({"right-left.txt"})},
      {"regex, case-sensitive", {Replace("A", "_", FileNameAndExtension, true)}, L({"aAa.A"}), L({"a_a._"})},
      {"regex, no empty matches", {Replace("x*", "-", FileNameOnly, true)}, L({"axxb.c"}), L({"a-b.c"})},
      {"regex, invalid pattern leaves the name",
       {Replace("([a", "z", FileNameAndExtension, true)},
       L({"abc.d"}),
       L({"abc.d"})},
      {"regex, extension only", {Replace("^j", "J", ExtensionOnly, true)}, L({"photo.jpeg"}), L({"photo.Jpeg"})},
      // insert from the left and from the right
      {"insert, prefix", {Insert("X", 1, true, FileNameOnly)}, L({"abc.txt"}), L({"Xabc.txt"})},
      {"insert, position 3 from the left", {Insert("X", 3, true, FileNameAndExtension)}, L({"abcdef"}), L({"abXcdef"})},
      {"insert, beyond the end from the left",
       {Insert("X", 10, true, FileNameAndExtension)},
       L({"abcdef"}),
       L({"abcdefX"})},
      {"insert, position 3 from the right",
       {Insert("X", 3, false, FileNameAndExtension)},
       L({"abcdef"}),
       L({"abcdXef"})},
      {"insert, suffix", {Insert("X", 1, false, FileNameAndExtension)}, L({"abcdef"}), L({"abcdefX"})},
      {"insert, beyond the length from the right",
       {Insert("X", 10, false, FileNameAndExtension)},
       L({"abcdef"}),
       L({"Xabcdef"})},
      {"insert, suffix of the name part", {Insert("_v2", 1, false, FileNameOnly)}, L({"doc.pdf"}), L({"doc_v2.pdf"})},
      {"insert, extension only on a name without one",
       {Insert("txt", 1, true, ExtensionOnly)},
       L({"README"}),
       L({"README.txt"})},
      {"insert, extension only sees the last one",
       {Insert("x", 1, false, ExtensionOnly)},
       L({"archive.tar.gz"}),
       L({"archive.tar.gzx"})},
      {"insert, a date",
       {Insert("%DATE%_", 1, true, FileNameAndExtension)},
       L({"a.txt"}),
       QStringList{lToday + QStringLiteral("_a.txt")}},
      // sequence: numbered in the order of the set, padded, never cut
      {"sequence, prefix padded",
       {Sequence(9, 1, 2, true, FileNameOnly)},
       L({"a", "b", "c"}),
       L({"09a", "10b", "11c"})},
      {"sequence, suffix of the name part",
       {Sequence(1, 1, 3, false, FileNameOnly)},
       L({"x.jpg", "y.jpg"}),
       L({"x001.jpg", "y002.jpg"})},
      {"sequence, longer number than the pad",
       {Sequence(123, 1, 1, true, FileNameAndExtension)},
       L({"n"}),
       L({"123n"})},
      {"sequence, position 2 from the right",
       {Sequence(5, 2, 0, false, FileNameAndExtension)},
       L({"ab", "cd"}),
       L({"a5b", "c6d"})},
      {"sequence, two rules count apart",
       {Sequence(1, 1, 0, true, FileNameOnly), Sequence(7, 1, 0, false, FileNameOnly)},
       L({"p", "q"}),
       L({"1p7", "2q8"})},
      // delete by text, by expression, by position
      {"delete, quoted item with a semicolon",
       {DeleteText("a;\"b;c\"", FileNameAndExtension)},
       L({"xa;b;cy"}),
       L({"x;y"})},
      {"delete, letter case ignored", {DeleteText("TMP", FileNameOnly)}, L({"tmpfile.tmp"}), L({"file.tmp"})},
      {"delete, expression", {DeleteText("[0-9]+", FileNameOnly, true)}, L({"a1b22c.mp3"}), L({"abc.mp3"})},
      {"delete, position 2 length 3 from the left",
       {DeleteAt(2, 3, true, FileNameAndExtension)},
       L({"abcdef"}),
       L({"aef"})},
      {"delete, position 2 length 3 from the right",
       {DeleteAt(2, 3, false, FileNameAndExtension)},
       L({"abcdef"}),
       L({"abf"})},
      {"delete, start beyond the end", {DeleteAt(10, 3, true, FileNameAndExtension)}, L({"abcdef"}), L({"abcdef"})},
      {"delete, run past the end", {DeleteAt(4, 99, true, FileNameOnly)}, L({"abcdef.txt"}), L({"abc.txt"})},
      {"delete, the whole extension takes the dot", {DeleteAt(1, 3, true, ExtensionOnly)}, L({"a.txt"}), L({"a"})},
      // case
      {"upper, name only", {Case(ToUpper, FileNameOnly)}, L({"straße.txt"}), L({"STRASSE.txt"})},
      {"lower, full name", {Case(ToLower, FileNameAndExtension)}, L({"MiXeD.JPG"}), L({"mixed.jpg"})},
      {"upper, extension of a dot file", {Case(ToUpper, ExtensionOnly)}, L({".gitignore"}), L({".GITIGNORE"})},
      {"first letters, blanks shrink",
       {Case(FirstLetterToUpper, FileNameAndExtension)},
       L({"  hello   wORLD  "}),
       L({" Hello WORLD"})},
      // scope edges
      {"a 40-character extension is no extension",
       {Insert("X", 1, false, FileNameOnly)},
       QStringList{QStringLiteral("a.") + cLong40},
       QStringList{QStringLiteral("a.") + cLong40 + u'X'}},
      {"dot file: the name part is empty", {Insert("n", 1, true, FileNameOnly)}, L({".profile"}), L({"n.profile"})},
      {"inactive rules do nothing and do not count",
       {C::CreateSequenceRuleConfiguration(1, 1, 0, true, FileNameOnly, false), Sequence(4, 1, 0, true, FileNameOnly)},
       L({"a", "b"}),
       L({"4a", "5b"})},
      {"rules in order",
       {Replace("a", "b", FileNameOnly), Case(ToUpper, FileNameOnly)},
       L({"cat.txt"}),
       L({"CBT.txt"})},
  };
}

class RenamerCore : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fTemp.isValid()); }
  // Names that are no UTF-8 and read-only folders of the generated tree: QTemporaryDir
  // cannot remove them.
  void TearDown() override { EXPECT_TRUE(RemoveTreeAt(Top())); }
  // The folder as bytes: paths are built and compared as bytes, because some names in these tests
  // can't be written as valid UTF-8.
  QByteArray Top() const { return EncodeFileName(fTemp.path()); }

  // TearDown empties the tree before this member is destroyed, so the destructor of QTemporaryDir
  // no longer meets names it can't remove.
  QTemporaryDir fTemp;
};

TEST_F(RenamerCore, EveryRuleCaseGivesItsNamesAndTheRunNamesTheFilesAsPreviewed)
{
  int lCaseNumber = 0;
  for (const TRuleCase& lCase : RuleCases()) {
    SCOPED_TRACE(lCase.What);
    // The rules alone.
    const TRenamingRules lRules = CreateRules(lCase.Rules);
    {
      // Sequence rules count only while a pass is open and raise without one. The single pass
      // spans all names of the case, so the numbers go on from name to name (09a, 10b, 11c), and
      // it ends before the core does its own counting.
      const TRenamingPass lPass(lRules);
      QStringList lNames;
      for (const QString& lName : lCase.Names)
        lNames << ApplyRules(lRules, lName);
      EXPECT_EQ(lNames, lCase.Expected);
    }
    // The same names on the disk, each case in a folder of its own.
    const QByteArray lFolder = Top() + "/case" + QByteArray::number(++lCaseNumber);
    // A folder per case keeps equal names of different cases apart and lets the listing at the end
    // show exactly what this case left.
    ASSERT_EQ(::mkdir(lFolder.constData(), 0755), 0);
    TRenamerCore lCore;
    QStringList lPaths;
    for (const QString& lName : lCase.Names) {
      MakeFile(lFolder + '/' + EncodeFileName(lName));
      lPaths << DecodeFileName(lFolder) + u'/' + lName;
    }
    lCore.LoadPaths(lPaths);
    lCore.SetRules(lCase.Rules);
    // The preview must not use up numbers of a sequence, or the run after it would start at a
    // later one and name the files differently.
    const QStringList lPreview = lCore.Preview();
    EXPECT_EQ(lPreview, lCase.Expected);
    const TRenameOutcome lOutcome = lCore.Execute();
    EXPECT_FALSE(lOutcome.Refused());
    // Several cases leave a name as it is, such as "report.TXT"; such an item doesn't count as
    // failed.
    EXPECT_EQ(lOutcome.FailedCount, 0);
    // The names expected on the disk are taken from the preview, which ties the run to what was
    // shown before it.
    TListing lExpected;
    for (const QString& lName : lPreview)
      lExpected.insert(EncodeFileName(lName));
    // The comparison covers the whole folder, so a file left under its old name or a stray extra
    // one fails it too.
    EXPECT_EQ(Listing(lFolder), lExpected);
  }
}

TEST_F(RenamerCore, SequenceRuleOutsideAPassRaisesAndDescriptionsNameTheirValues)
{
  const Ref<IRenamingRule> lSequence = CreateRule(Sequence(3, 2, 4, false, FileNameOnly));
  // The rule has no pass here, and therefore no number to give out; it raises rather than starting
  // to count on its own.
  EXPECT_THROW(lSequence->Apply(S("a")), EInvalidOpException);
  EXPECT_EQ(lSequence->ToString(),
            S("Insert consecutive number at position 2 from the right, starting with 3. Pad to length 4 "
              "(Filename/Foldername only)"));
  EXPECT_EQ(CreateRule(Replace("a", "b", ExtensionOnly, true))->ToString(),
            S("Replace Regular Expression \"a\" with \"b\" (Extension only)"));
  EXPECT_EQ(CreateRule(DeleteAt(2, 3, false, FileNameAndExtension))->ToString(),
            S("Delete 3 characters, starting from position 2 from the right (Full name)"));
  // The start of a sequence is carried as text in InsertString. Replacing it with a word shows
  // that the conversion happens when the rule is created, not when it is first applied.
  TRenamingConfiguration lBadStart = Sequence(1, 1, 0, true, FileNameOnly);
  lBadStart.InsertString = S("one");
  EXPECT_THROW(CreateRule(lBadStart), EConvertError);
  // Each configuration comes back from its rule as it was, but for the dots an extension's
  // replace drops when it is made.
  for (const TRuleCase& lCase : RuleCases()) {
    // The cases serve a second time here, now for the way from configuration to rule and back.
    // Inactive rules must come back as well.
    TRenamingConfigurations lExpected = lCase.Rules;
    for (TRenamingConfiguration& lRule : lExpected)
      if (lRule.RenamingType == ReplaceRule && lRule.Scope == ExtensionOnly) {
        // At most one leading dot goes from each text: ".txt" and ".md" are expected back as "txt"
        // and "md", while "^j" stays as it is.
        lRule.RemoveString.remove(0, lRule.RemoveString.startsWith(u'.') ? 1 : 0);
        lRule.InsertString.remove(0, lRule.InsertString.startsWith(u'.') ? 1 : 0);
      }
    EXPECT_EQ(RuleConfigurations(CreateRules(lCase.Rules)), lExpected) << lCase.What;
  }
}

TEST_F(RenamerCore, TwoItemsGettingOneNameRefuseTheWholeRunAndAreBothNamed)
{
  const QByteArray lTop = Top();
  for (const char* lName : {"a1.txt", "a2.txt", "b.txt"})
    MakeFile(lTop + '/' + lName);
  const TListing lBefore = Listing(lTop);
  TRenamerCore lCore;
  // The item that collides with nothing comes first, so a core that renamed until it met the
  // collision would already have changed it.
  lCore.LoadPaths({fTemp.filePath(S("b.txt")), fTemp.filePath(S("a1.txt")), fTemp.filePath(S("a2.txt"))});
  // The first rule turns "a1" and "a2" both into "a", the second makes that "a-". The two meet
  // only in the final result of all rules, and "b" becomes "b-".
  lCore.SetRules({DeleteText("[0-9]", FileNameOnly, true), Insert("-", 1, false, FileNameOnly)});
  const QString lScript = fTemp.filePath(S("undo.sh"));
  const TRenameOutcome lOutcome = lCore.Execute({QString(), lScript, true});
  ASSERT_TRUE(lOutcome.Refused());
  EXPECT_EQ(lOutcome.RenamedCount, 0);
  // One group per contested name, holding the items in the order of the set; "b.txt" isn't part of
  // it.
  ASSERT_EQ(lOutcome.Collisions.size(), 1);
  EXPECT_EQ(lOutcome.Collisions[0], (QStringList{fTemp.filePath(S("a1.txt")), fTemp.filePath(S("a2.txt"))}));
  const QString lMessage = lOutcome.CollisionMessage();
  EXPECT_EQ(lOutcome.CollisionNames, QStringList{S("a-.txt")});
  EXPECT_TRUE(lMessage.contains(fTemp.filePath(S("a1.txt"))) && lMessage.contains(fTemp.filePath(S("a2.txt"))) &&
              lMessage.contains(S("\"a-.txt\"")))
      << lMessage.toStdString();
  // Also "b.txt", whose new name was free, keeps its old one: the check comes before the first
  // rename.
  EXPECT_EQ(Listing(lTop), lBefore);
  // A refused run leaves no undo script behind, as there is nothing to take back.
  EXPECT_FALSE(TFile::Exists(lScript));
}

TEST_F(RenamerCore, NamesNoItemCanCarryAreRefusedForThatItemAndTheOthersGoOn)
{
  const QByteArray lTop = Top();
  for (const char* lName : {"slash", "empty", "dot", "dotdot", "long", "fine", "taken", "chain"})
    MakeFile(lTop + '/' + lName);
  // This file exists on the disk but isn't loaded, so it won't make way for "taken".
  MakeFile(lTop + "/occupied");
  TRenamerCore lCore;
  QStringList lPaths;
  for (const char* lName : {"slash", "empty", "dot", "dotdot", "long", "fine", "taken", "chain"})
    lPaths << fTemp.filePath(S(lName));
  lCore.LoadPaths(lPaths);
  // 256 bytes is one more than the 255 that Linux file systems usually allow for a name.
  const std::string lLong(256, 'x');
  // The anchors make each expression hit one whole name. The order matters too: each rule sees the
  // result of those before it, so "chain" becomes "fine" only after the rule for "fine" has run.
  // The other way round it would go on to "fine2" and collide.
  lCore.SetRules({Replace("^slash$", "a/b", FileNameAndExtension, true),
                  Replace("^empty$", "", FileNameAndExtension, true), Replace("^dot$", ".", FileNameAndExtension, true),
                  Replace("^dotdot$", "..", FileNameAndExtension, true),
                  Replace("^long$", lLong.c_str(), FileNameAndExtension, true),
                  Replace("^fine$", "fine2", FileNameAndExtension, true),
                  // a name on the disk, and the name another item of the set gives up
                  Replace("^taken$", "occupied", FileNameAndExtension, true),
                  Replace("^chain$", "fine", FileNameAndExtension, true)});
  const TRenameOutcome lOutcome = lCore.Execute();
  // A name taken by a file outside the set isn't a collision within the set, so the run isn't
  // refused and the failure stays with that item.
  ASSERT_FALSE(lOutcome.Refused());
  EXPECT_EQ(lOutcome.RenamedCount, 2);
  EXPECT_EQ(lOutcome.FailedCount, 6);
  // In the order of the loaded paths: 123 for the five names that no item can carry, 183 for the
  // name already on the disk, and 0 for the two renamed.
  const uint32_t lExpected[] = {123, 123, 123, 123, 123, 0, 183, 0};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(lOutcome.Results[i].Code, lExpected[i]) << lOutcome.Results[i].OldPath.toStdString();
    // A message is there exactly when the code isn't 0.
    EXPECT_EQ(lOutcome.Results[i].Message.isEmpty(), lExpected[i] == 0) << lOutcome.Results[i].OldPath.toStdString();
  }
  // "chain" now carries the name "fine", which was free only after "fine" had become "fine2".
  EXPECT_EQ(Listing(lTop), (TListing{"slash", "empty", "dot", "dotdot", "long", "fine2", "taken", "fine", "occupied"}));
}

TEST_F(RenamerCore, UndoScriptRestoresEveryHostileNameByteForByte)
{
  const QString lTree = fTemp.filePath(S("tree"));
  // The fixed seed and counts ask for the same tree on each run, and the hostile option for names
  // that are hard on a shell script.
  ASSERT_FIXTURE(
      BuildGeneratedTree(lTree, {S("--files"), S("30"), S("--dirs"), S("4"), S("--seed"), S("5"), S("--hostile")})
          .Outcome());
  const QByteArray lTreeBytes = EncodeFileName(lTree);
  const TListing lBefore = Listing(lTreeBytes);
  // Every entry of the top level: files, folders, links (renamed, never followed).
  QStringList lPaths;
  TListing lExpected;
  // The prefix puts "$", both kinds of quotes, a newline and a dash into each new name, so the
  // script has to quote the new names properly and not just the old ones.
  const QByteArray lPrefix = "r$'\"\n-";
  for (const QByteArray& lEntry : lBefore) {
    // Keeps entries of the top level: those without a slash, and folders, whose only slash is the
    // last character. Items deeper down move along with their folder.
    if (lEntry.indexOf('/') >= 0 && lEntry.indexOf('/') != lEntry.size() - 1)
      continue;
    const QByteArray lName = lEntry.endsWith('/') ? lEntry.chopped(1) : lEntry;
    lPaths << DecodeFileName(lTreeBytes + '/' + lName);
    // The expected name is worked out on the bytes, independently of the rules. Replacing "t" this
    // way is sound because in UTF-8 an ASCII byte isn't part of a longer character.
    QByteArray lNew = lPrefix + lName;
    lNew.replace('t', 'T');
    lExpected.insert(lNew);
  }
  // Guards the test itself: with a nearly empty tree the checks below would pass without showing
  // much.
  ASSERT_GT(lPaths.size(), 15);
  TRenamerCore lCore;
  lCore.LoadPaths(lPaths);
  lCore.SetRules(
      {Insert(lPrefix.constData(), 1, true, FileNameAndExtension), Replace("t", "T", FileNameAndExtension, true)});
  const QString lScript = fTemp.filePath(S("undo.sh"));
  const QString lLog = fTemp.filePath(S("rename.log"));
  const TRenameOutcome lOutcome = lCore.Execute({lLog, lScript, true});
  ASSERT_FALSE(lOutcome.Refused()) << lOutcome.CollisionMessage().toStdString();
  EXPECT_EQ(lOutcome.RenamedCount, lPaths.size());
  EXPECT_EQ(lOutcome.FailedCount, 0);
  // Reduced to the top level in the same way as the set, since the paths further down now begin
  // with the new folder names.
  TListing lTopAfter;
  for (const QByteArray& lEntry : Listing(lTreeBytes))
    if (lEntry.indexOf('/') < 0 || lEntry.indexOf('/') == lEntry.size() - 1)
      lTopAfter.insert(lEntry.endsWith('/') ? lEntry.chopped(1) : lEntry);
  EXPECT_EQ(lTopAfter, lExpected);
  // The log names each item by its bytes, also where they are no UTF-8.
  const QByteArray lLogText = TFile::ReadAllBytes(lLog);
  EXPECT_TRUE(lLogText.contains(lTreeBytes + "/bad-\xff\xfe.bin")) << lLogText.constData();

  TProgramOptions lOptions;
  lOptions.WorkingDirectory = fTemp.path();
  // The script is run by a real shell in a process of its own, so its quoting is judged by what
  // the shell makes of it.
  const TProgramRun lRun = RunProgram(QStringLiteral("/bin/sh"), {lScript}, lOptions);
  ASSERT_TRUE(lRun.Started);
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Errors.constData();
  // The full listing is compared, nested entries included, so a folder that came back with other
  // contents would show.
  EXPECT_EQ(Listing(lTreeBytes), lBefore);
}

TEST_F(RenamerCore, UndoAfterTwoRunsRestoresTheNamesBeforeTheSecond)
{
  const QByteArray lTop = Top();
  for (const char* lName : {"one.txt", "two.txt", "bad-\xff.txt"})
    MakeFile(lTop + '/' + lName);
  TRenamerCore lCore;
  lCore.LoadPaths({fTemp.filePath(S("one.txt")), fTemp.filePath(S("two.txt")), DecodeFileName(lTop + "/bad-\xff.txt")});
  lCore.SetRules({Insert("a-", 1, true, FileNameOnly)});
  ASSERT_EQ(lCore.Execute().RenamedCount, 3);
  const TListing lAfterFirst = Listing(lTop);
  lCore.SetRules({Case(ToUpper, FileNameOnly)});
  ASSERT_EQ(lCore.Execute().RenamedCount, 3);
  // Changing the case leaves the byte that is no UTF-8 as it was.
  EXPECT_EQ(Listing(lTop), (TListing{"A-ONE.txt", "A-TWO.txt", "A-BAD-\xff.txt"}));
  ASSERT_TRUE(lCore.CanUndo());
  // Only the last run is taken back: the names return to those with the "a-" prefix, not to the
  // first ones. The 0 returned goes with every name being restored.
  EXPECT_EQ(lCore.Undo(), 0);
  EXPECT_EQ(Listing(lTop), lAfterFirst);
  // The core's paths follow their items, so the undo has to move them back as well, or the next
  // run would look for files that are no longer there.
  EXPECT_EQ(lCore.Paths()[2], DecodeFileName(lTop + "/a-bad-\xff.txt"));
}

// Each name of the chain cases: a hostile stem (a leading "-", a newline, quotes, "$", a
// blank and a byte that is no UTF-8) and a number, "#" standing for the stem.
const QByteArray cStem = "-h\n'\"$ \xff";

// Each "#" is replaced, so "#2/#5" gets the stem in both parts of the path. The stem itself
// contains neither "#" nor "/", which keeps the parts apart.
QByteArray Stemmed(const char* pName)
{
  QByteArray lName(pName);
  lName.replace('#', cStem);
  return lName;
}

// Device and inode of every entry below pTop, by relative path: which item carries a name.
std::map<QByteArray, ino_t> Identities(const QByteArray& pTop)
{
  // The value kept is the inode number. A rename doesn't change it, so it tells which item sits
  // behind a name as long as the folder lies within one file system. After a swap the listing
  // looks the same as before; only these numbers show that something moved.
  std::map<QByteArray, ino_t> lIdentities;
  for (const QByteArray& lEntry : Listing(pTop)) {
    const QByteArray lPath = lEntry.endsWith('/') ? lEntry.chopped(1) : lEntry;
    struct stat lStat;
    if (::lstat((pTop + '/' + lPath).constData(), &lStat) == 0)
      lIdentities[lPath] = lStat.st_ino;
  }
  return lIdentities;
}

// Set, Final and Codes belong together by index. Entries may hold more, such as the file that
// blocks a chain from outside the set.
struct TChainCase
{
  const char* What;
  std::vector<const char*> Entries; // made on the disk; a trailing "/" makes a folder
  std::vector<const char*> Set;     // the rename set, in order
  int Start;                        // every name's number is replaced by Start, Start + 1, ...
  // An item that fails stays where it was, so its entry here repeats its old name.
  std::vector<const char*> Final;   // where each item of the set ends up
  std::vector<uint32_t> Codes;
  // Items not renamed because the item whose name they take failed: (item, that item).
  std::vector<std::pair<int, int>> Waits = {};
};

std::vector<TChainCase> ChainCases()
{
  // With Start 1, the set "#2", "#1" becomes "#1", "#2": neither name is free until the other item
  // has moved. In the blocked chain "#2" wants "#3", which isn't in the set, and "#1" waits for
  // "#2", so both fail with 183. In the folder case "#2/#5" is third and gets number 3, and since
  // its folder has become "#1" it ends as "#1/#3".
  return {
      {"a chain: each item takes the name the next gives up",
       {"#1", "#2", "#3"},
       {"#1", "#2", "#3"},
       2,
       {"#2", "#3", "#4"},
       {0, 0, 0}},
      {"a swap", {"#1", "#2"}, {"#2", "#1"}, 1, {"#1", "#2"}, {0, 0}},
      {"a 3-cycle", {"#1", "#2", "#3"}, {"#3", "#1", "#2"}, 1, {"#1", "#2", "#3"}, {0, 0, 0}},
      {"two swaps and a lone rename in one folder",
       {"#1", "#2", "#3", "#4", "#6"},
       {"#2", "#1", "#4", "#3", "#6"},
       1,
       {"#1", "#2", "#3", "#4", "#5"},
       {0, 0, 0, 0, 0}},
      {"a chain whose end is a file outside the set: nothing of it is renamed",
       {"#1", "#2", "#3"},
       {"#1", "#2"},
       2,
       {"#1", "#2"},
       {183, 183},
       {{0, 1}}},
      {"two folders swapped, an item renamed in each",
       {"#1/", "#2/", "#2/#5", "#1/#7"},
       {"#2", "#1", "#2/#5", "#1/#7"},
       1,
       {"#1", "#2", "#1/#3", "#2/#4"},
       {0, 0, 0, 0}},
  };
}

// Takes off the number at the end and appends a new one without padding. The position in the set
// alone decides the new name: "#6" as the fifth item with Start 1 becomes "#5".
TRenamingConfigurations ChainRules(int pStart)
{
  return {DeleteText("[0-9]+$", FileNameAndExtension, true), Sequence(pStart, 1, 0, false, FileNameAndExtension)};
}

TEST_F(RenamerCore, ChainsSwapsAndCyclesOfNamesAreRenamedInOrderAndUndoneByteForByte)
{
  int lCaseNumber = 0;
  for (const TChainCase& lCase : ChainCases()) {
    SCOPED_TRACE(lCase.What);
    const QByteArray lFolder = Top() + "/chain" + QByteArray::number(++lCaseNumber);
    ASSERT_EQ(::mkdir(lFolder.constData(), 0755), 0);
    // Entries are made in the order given, so a folder has to be listed before the files in it.
    for (const char* lEntry : lCase.Entries) {
      const QByteArray lPath = lFolder + '/' + Stemmed(lEntry);
      if (lPath.endsWith('/'))
        ASSERT_EQ(::mkdir(lPath.chopped(1).constData(), 0755), 0);
      else
        MakeFile(lPath);
    }
    // Both are taken before the first run and serve all three ways below, which must each bring
    // the folder back to this state.
    const TListing lBefore = Listing(lFolder);
    const std::map<QByteArray, ino_t> lIdentitiesBefore = Identities(lFolder);
    QStringList lSet;
    for (const char* lName : lCase.Set)
      lSet << DecodeFileName(lFolder + '/' + Stemmed(lName));
    QStringList lFinal;
    for (const char* lName : lCase.Final)
      lFinal << DecodeFileName(lFolder + '/' + Stemmed(lName));
    // The lambda returns nothing, so ASSERT_TRUE may be used in it; a failure there leaves the
    // lambda only, not the test.
    const auto RunScript = [this](const QString& pScript) {
      TProgramOptions lOptions;
      lOptions.WorkingDirectory = fTemp.path();
      const TProgramRun lRun = RunProgram(QStringLiteral("/bin/sh"), {pScript}, lOptions);
      ASSERT_TRUE(lRun.Started);
      EXPECT_EQ(lRun.ExitCode, 0) << lRun.Errors.constData();
    };
    // After the run every item carries its new name; the script, run by the shell, and the
    // core's own undo each give every item its old name back. The script of a run in which
    // no rename was made (as one cut off before its first) changes nothing.
    enum class TUndo { Script, Core, NothingMade };
    // All three ways work in the same folder one after the other. Each therefore depends on the
    // one before having restored the names, which the checks at the end of the loop confirm.
    for (const TUndo lUndo : {TUndo::Script, TUndo::Core, TUndo::NothingMade}) {
      SCOPED_TRACE(int(lUndo));
      TRenamerCore lCore;
      lCore.LoadPaths(lSet);
      lCore.SetRules(ChainRules(lCase.Start));
      // The number of the case and the way taken are part of the name, so each run writes a script
      // of its own.
      const QString lScript = fTemp.filePath(QStringLiteral("undo%1-%2.sh").arg(lCaseNumber).arg(int(lUndo)));
      // With an interval of 1 each move fails, so the run gets as far as writing its script but
      // renames nothing.
      if (lUndo == TUndo::NothingMade)
        TFaultInjection::ArmEveryNth(TFaultPoint::Move, ERROR_ACCESS_DENIED, 1);
      const TRenameOutcome lOutcome = lCore.Execute({QString(), lScript, true});
      // Cleared directly after the run and before any check can leave the test. A fault still
      // armed would also hit the undo and the runs after it.
      TFaultInjection::ClearAnyThread();
      ASSERT_FALSE(lOutcome.Refused()) << lOutcome.CollisionMessage().toStdString();
      // Fatal, because the loops below index the results with the positions of the expected codes.
      ASSERT_EQ(lOutcome.Results.size(), qsizetype(lCase.Codes.size()));
      if (lUndo == TUndo::NothingMade) {
        EXPECT_EQ(lOutcome.RenamedCount, 0);
        for (const TRenameResult& lResult : lOutcome.Results)
          EXPECT_NE(lResult.Code, 0u);
        // After failed renames the core must still point at the old paths.
        EXPECT_EQ(lCore.Paths(), lSet);
        EXPECT_EQ(Identities(lFolder), lIdentitiesBefore);
        RunScript(lScript);
        EXPECT_EQ(Identities(lFolder), lIdentitiesBefore);
        continue;
      }
      int lRenamed = 0;
      for (size_t i = 0; i < lCase.Codes.size(); ++i) {
        EXPECT_EQ(lOutcome.Results[i].Code, lCase.Codes[i]) << lOutcome.Results[i].Message.toStdString();
        lRenamed += lCase.Codes[i] == 0 ? 1 : 0;
      }
      // An item that waits for the name of an item that failed names it.
      for (const auto& [lWaiting, lFailed] : lCase.Waits)
        EXPECT_TRUE(lOutcome.Results[lWaiting].Message.contains(lSet[lFailed]))
            << lOutcome.Results[lWaiting].Message.toStdString();
      EXPECT_EQ(lOutcome.RenamedCount, lRenamed);
      EXPECT_EQ(lCore.Paths(), lFinal);
      // Each final path carries the item that had the old one, and nothing else is there.
      const std::map<QByteArray, ino_t> lIdentitiesAfter = Identities(lFolder);
      // An equal count shows that no item was lost or overwritten and that no temporary name of a
      // swap was left behind.
      EXPECT_EQ(lIdentitiesAfter.size(), lIdentitiesBefore.size());
      // Compares the item behind each final path with the one that had the old path. Names alone
      // couldn't tell a completed swap from one that never took place.
      for (size_t i = 0; i < lCase.Set.size(); ++i)
        EXPECT_EQ(lIdentitiesAfter.at(Stemmed(lCase.Final[i])), lIdentitiesBefore.at(Stemmed(lCase.Set[i])))
            << lCase.Final[i];
      if (lUndo == TUndo::Script)
        RunScript(lScript);
      else {
        EXPECT_EQ(lCore.Undo(), 0);
        EXPECT_EQ(lCore.Paths(), lSet);
      }
      EXPECT_EQ(Listing(lFolder), lBefore);
      // The listing covers the names, this the items behind them: an undo that restored the names
      // of a swap but not their owners would pass the line before.
      EXPECT_EQ(Identities(lFolder), lIdentitiesBefore);
    }
  }
}

TEST_F(RenamerCore, ARingWhoseRenameFailsIsTakenBackOrLeftWhereTheUndoFindsIt)
{
  const QByteArray lTop = Top() + "/ring";
  ASSERT_EQ(::mkdir(lTop.constData(), 0755), 0);
  for (const char* lName : {"#1", "#2", "#3"})
    MakeFile(lTop + '/' + Stemmed(lName));
  const TListing lBefore = Listing(lTop);
  const std::map<QByteArray, ino_t> lIdentitiesBefore = Identities(lTop);
  // Gives the path as the core stores it, so it can be used for the set, for arming a fault and
  // for comparing messages.
  const auto PathOf = [&lTop](const char* pName) { return DecodeFileName(lTop + '/' + Stemmed(pName)); };
  // #3 steps aside, #2 takes #3, #1 would take #2, and #3 would take #1.
  const QStringList lSet{PathOf("#3"), PathOf("#1"), PathOf("#2")};

  // The rename of #1 fails: the two renames made are taken back.
  {
    TRenamerCore lCore;
    lCore.LoadPaths(lSet);
    lCore.SetRules(ChainRules(1));
    // The fault is tied to one path, so the other two items can move before the ring breaks.
    TFaultInjection::Arm(TFaultPoint::Move, PathOf("#1"), ERROR_ACCESS_DENIED);
    const TRenameOutcome lOutcome = lCore.Execute();
    TFaultInjection::Clear();
    EXPECT_EQ(lOutcome.RenamedCount, 0);
    // All three count as failed though one rename met the error, because a ring is renamed
    // completely or not at all where it can be taken back.
    EXPECT_EQ(lOutcome.FailedCount, 3);
    for (const TRenameResult& lResult : lOutcome.Results) {
      EXPECT_EQ(lResult.Code, uint32_t(ERROR_ACCESS_DENIED));
      // The two items that were taken back name "#1" as the cause. The message of "#1" itself
      // doesn't repeat its own path.
      EXPECT_EQ(lResult.Message.contains(PathOf("#1")), lResult.OldPath != PathOf("#1"))
          << lResult.Message.toStdString();
    }
    EXPECT_EQ(lCore.Paths(), lSet);
    EXPECT_EQ(Identities(lTop), lIdentitiesBefore);
    // Everything is back in place, so no undo may be offered.
    EXPECT_FALSE(lCore.CanUndo());
  }
  // The taking back fails too: #2 keeps its new name, #3 is left at the temporary name that
  // its result names; the script or the core's undo give both their names back.
  for (const bool lByScript : {true, false}) {
    SCOPED_TRACE(lByScript ? "undo script" : "undo of the core");
    TRenamerCore lCore;
    lCore.LoadPaths(lSet);
    lCore.SetRules(ChainRules(1));
    TFaultInjection::Arm(TFaultPoint::Move, PathOf("#1"), ERROR_ACCESS_DENIED);
    // As the results below show, this fault lets "#3" step aside first and then stops the move
    // that would take "#2" out of the name "#3" again. That name stays occupied, so the item set
    // aside can't return to it.
    TFaultInjection::Arm(TFaultPoint::Move, PathOf("#3"), ERROR_ACCESS_DENIED, 1, 1);
    const QString lScript = fTemp.filePath(QStringLiteral("ring%1.sh").arg(int(lByScript)));
    const TRenameOutcome lOutcome = lCore.Execute({QString(), lScript, true});
    // The faults must be gone before the script or the undo does its work, since the undo has to
    // move the same paths.
    TFaultInjection::Clear();
    // Only "#2" carries its new name. "#1" hasn't moved, and the item set aside counts as failed
    // although it no longer has its old name.
    EXPECT_EQ(lOutcome.RenamedCount, 1);
    EXPECT_EQ(lOutcome.FailedCount, 2);
    EXPECT_TRUE(lOutcome.Results[2].Renamed);
    // The path kept for the first item is where it really lies now, not its old name. Without
    // this, a user couldn't find the file and the undo couldn't reach it.
    const QString lAside = lCore.Paths()[0];
    // The temporary name lies in the folder of the item itself, so stepping aside is a rename
    // within one folder.
    EXPECT_TRUE(lAside.startsWith(DecodeFileName(lTop) + QStringLiteral("/.korvalin-ring-"))) << lAside.toStdString();
    EXPECT_TRUE(lOutcome.Results[0].Message.contains(lAside)) << lOutcome.Results[0].Message.toStdString();
    EXPECT_EQ(lCore.Paths()[1], PathOf("#1"));
    EXPECT_EQ(lCore.Paths()[2], PathOf("#3"));
    const std::map<QByteArray, ino_t> lIdentitiesAfter = Identities(lTop);
    // The listing is keyed by file name, so the folder is cut off and the rest turned into bytes.
    // The item behind the temporary name must be the former "#3".
    EXPECT_EQ(lIdentitiesAfter.at(EncodeFileName(lAside.mid(lAside.lastIndexOf(u'/') + 1))),
              lIdentitiesBefore.at(Stemmed("#3")));
    EXPECT_EQ(lIdentitiesAfter.at(Stemmed("#3")), lIdentitiesBefore.at(Stemmed("#2")));
    if (lByScript) {
      TProgramOptions lOptions;
      lOptions.WorkingDirectory = fTemp.path();
      const TProgramRun lRun = RunProgram(QStringLiteral("/bin/sh"), {lScript}, lOptions);
      ASSERT_TRUE(lRun.Started);
      EXPECT_EQ(lRun.ExitCode, 0) << lRun.Errors.constData();
    } else {
      EXPECT_EQ(lCore.Undo(), 0);
      EXPECT_EQ(lCore.Paths(), lSet);
    }
    // Also needed for the loop: the second way starts from the files the first one restored.
    EXPECT_EQ(Listing(lTop), lBefore);
    EXPECT_EQ(Identities(lTop), lIdentitiesBefore);
  }
}

TEST_F(RenamerCore, RuleSetFilesRoundTripAndOnesOthersCanWriteAreRefused)
{
  // The texts contain "<", "&", ">" and quotes, which XML has to escape, and the second rule is
  // inactive, so the active flag must survive the file as well.
  const TRenamingConfigurations lRules = {
      Replace("old", "new <&> \"q\"", FileNameOnly),
      C::CreateSequenceRuleConfiguration(7, 1, 3, false, FileNameAndExtension, false), Case(ToLower, ExtensionOnly)};
  const QString lFile = fTemp.filePath(S("rules.xml"));
  TRenamerCore::WriteRuleSetFile(lFile, lRules);
  const QByteArray lBytes = TFile::ReadAllBytes(lFile);
  // The file starts with the UTF-8 byte order mark, directly followed by the root element without
  // an XML declaration.
  EXPECT_TRUE(lBytes.startsWith("\xEF\xBB\xBF<RenamingConfigurations>")) << lBytes.constData();
  // The bits of a new file depend on the umask of whoever runs the test. They are fixed here so
  // that reading doesn't fail over them.
  ASSERT_EQ(::chmod(EncodeFileName(lFile).constData(), 0600), 0);
  EXPECT_EQ(TRenamerCore::ReadRuleSetFile(lFile), lRules);
  // Well-formed XML with another root element gives an empty rule set and no exception.
  EXPECT_TRUE(TRenamerCore::RulesFromXML(S("<Other/>")).isEmpty());

  // 0620 lets the group write, 0602 everyone else. Each bit alone is enough for the refusal.
  for (const mode_t lMode : {mode_t(0620), mode_t(0602)}) {
    ASSERT_EQ(::chmod(EncodeFileName(lFile).constData(), lMode), 0);
    EXPECT_THROW(TRenamerCore::ReadRuleSetFile(lFile), EOSError) << std::oct << lMode;
  }
  // Back to the accepted bits, so that what follows is refused for the link and the owner and not
  // for the mode.
  ASSERT_EQ(::chmod(EncodeFileName(lFile).constData(), 0600), 0);
  const QString lLink = fTemp.filePath(S("link.xml"));
  ASSERT_EQ(::symlink(EncodeFileName(lFile).constData(), EncodeFileName(lLink).constData()), 0);
  // The link leads to a file that could be read directly a moment ago; it is the link that is
  // refused.
  EXPECT_THROW(TRenamerCore::ReadRuleSetFile(lLink), EOSError);
  // Another user's file, however its bits are set.
  if (::geteuid() == 0) {
    // Giving a file away takes root's rights, so this part runs only as root. The mode is still
    // 0600, which leaves the owner as the sole reason for the refusal.
    ASSERT_EQ(::chown(EncodeFileName(lFile).constData(), 65534, 65534), 0);
    EXPECT_THROW(TRenamerCore::ReadRuleSetFile(lFile), EOSError);
  }
}

} // namespace
