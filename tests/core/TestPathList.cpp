// The path list: unified entries, duplicates, exact identity of local paths (Windows forms
// ignore case), events, existence checks, the NUL-separated block and the shared predicates.
#include "core/base/Qiv.Exceptions.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TEvent
{
  QString Kind;
  QString Path;
  int Index;
  bool operator==(const TEvent&) const = default;
};

// A list that records its events.
class PathList : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Both handlers write to the fixture's own Events, and gtest builds a new fixture for each
    // test, so no test sees the events of another.
    List.OnAdd = [this](const QString& p, int i) { Events.push_back({S("add"), p, i}); };
    List.OnRemove = [this](const QString& p, int i) { Events.push_back({S("remove"), p, i}); };
  }
  TQivPathList List;
  std::vector<TEvent> Events;
};

} // namespace

TEST_F(PathList, UnifiedFormsAndDuplicates)
{
  struct TCase
  {
    const char* Added;
    const char* Stored;
  };
  // A bare drive gains its "\", a leading "-" survives, and a trailing "/" goes unless it is the
  // whole path. "/a\" keeps its "\", which belongs to the local name.
  for (const TCase& c : std::initializer_list<TCase>{
           {"C:", "C:\\"}, {"-C:\\Temp\\", "-C:\\Temp"}, {"/home/me/", "/home/me"}, {"/", "/"}, {"/a\\", "/a\\"}}) {
    const int lIndex = List.Add(S(c.Added));
    ASSERT_GE(lIndex, 0) << c.Added;
    EXPECT_EQ(List[lIndex], S(c.Stored)) << c.Added;
  }
  EXPECT_EQ(List.Count(), 5);

  // Windows forms: present in any letter case.
  const int lFirst = List.Add(S("c:\\data\\"));
  // A duplicate returns the index of the entry already there, and that entry keeps its first
  // spelling.
  EXPECT_EQ(List.Add(S("C:\\Data")), lFirst);
  EXPECT_EQ(List[lFirst], S("c:\\data"));
  EXPECT_TRUE(List.ContainsPath(S("C:\\DATA\\")));
  // Local paths: case and "\" are part of the name.
  ASSERT_GE(List.Add(S("/srv/data")), 0);
  ASSERT_GE(List.Add(S("/srv/Data")), 0);
  EXPECT_NE(List.IndexOfPath(S("/srv/data")), List.IndexOfPath(S("/srv/Data")));
  EXPECT_EQ(List.IndexOfPath(S("/srv/DATA")), -1);
  EXPECT_EQ(List.IndexOfPath(S("/srv/Data/")), List.IndexOfPath(S("/srv/Data")));
  EXPECT_EQ(List.Count(), 8);
  // Sorted: every index answers its own entry.
  for (int i = 0; i < List.Count(); ++i)
    EXPECT_EQ(List.IndexOfPath(List[i]), i) << List[i].toStdString();
}

TEST_F(PathList, EventsAndRemoval)
{
  List.Add(S("/b"));
  List.Add(S("/a"));
  List.Add(S("/a/"));
  // "/a" sorts before "/b", so both are added at index 0. "/a/" unifies to the existing "/a" and
  // raises no event.
  EXPECT_EQ(Events, (std::vector<TEvent>{{S("add"), S("/b"), 0}, {S("add"), S("/a"), 0}}));
  Events.clear();
  EXPECT_TRUE(List.Remove(S("/b/")));
  EXPECT_FALSE(List.Remove(S("/B")));
  // "/b" had moved to index 1 behind "/a", and that is the index reported. The failed removal of
  // "/B" leaves no event.
  EXPECT_EQ(Events, (std::vector<TEvent>{{S("remove"), S("/b"), 1}}));
  List.Add(S("/c"));
  // One missing path makes the result false but does not stop the removal: "/c", listed after it,
  // is gone too.
  EXPECT_FALSE(List.Remove(QStringList{S("/a"), S("/missing"), S("/c")}));
  EXPECT_EQ(List.Count(), 0);
  List.Add(S("/x"));
  Events.clear();
  List.Clear();
  // Clear empties the list without a remove event per entry, so a listener cannot keep count from
  // OnRemove alone.
  EXPECT_TRUE(Events.empty());
  EXPECT_THROW(List.Delete(0), EListError);
  List.Add(S("/y"));
  Events.clear();
  EXPECT_THROW(List.Put(0, S("/z")), EListError);
  EXPECT_TRUE(Events.empty());
  EXPECT_EQ(List[0], S("/y"));
}

TEST_F(PathList, CheckIfExists)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  List.CheckIfExists = true;
  EXPECT_EQ(List.Add(lDir.path() + S("/missing")), -1);
  EXPECT_TRUE(Events.empty());
  EXPECT_EQ(List.Add(lDir.path() + S("/")), 0);
  EXPECT_EQ(List[0], lDir.path());
}

TEST_F(PathList, NetworkFlagStays)
{
  List.Add(S("/local"));
  EXPECT_FALSE(List.ContainsNetworkPath());
  List.Add(S("\\\\srv\\share"));
  EXPECT_TRUE(List.ContainsNetworkPath());
  List.Remove(S("\\\\SRV\\share"));
  List.Clear();
  // The flag records that a network path was once added, not that one is still there: neither
  // Remove nor Clear resets it.
  EXPECT_TRUE(List.ContainsNetworkPath());
}

TEST_F(PathList, ConstructionAndRanges)
{
  // The ";" separates and the blank does not, so "/a b" stays one name. The third entry unifies to
  // the first and drops out.
  TQivPathList lDelimited(S("/a b;/c;/a b/"));
  EXPECT_EQ(lDelimited.ToStringList(), (QStringList{S("/a b"), S("/c")}));
  EXPECT_EQ(lDelimited.DelimitedText(), S("/a b;/c"));
  TQivPathList lCopy(QStringList{S("/x/"), S("/x")});
  EXPECT_EQ(lCopy.Count(), 1);

  const QStringList lSource{S("/0"), S("/1"), S("/2"), S("/3"), S("/4")};
  List.AddRange(lSource, 2);
  EXPECT_EQ(List.ToStringList(), (QStringList{S("/2"), S("/3"), S("/4")}));
  // The last argument is an end index and not a count: 3 to 1 is an empty range, while 0 to 1
  // takes both ends, so 3 entries become 5.
  List.AddRange(lSource, 3, 1);
  EXPECT_EQ(List.Count(), 3);
  List.AddRange(lSource, 0, 1);
  EXPECT_EQ(List.Count(), 5);
}

TEST_F(PathList, AllItemsSubpathOf)
{
  // An empty list has no item to contradict, so the answer is true.
  EXPECT_TRUE(List.AllItemsSubpathOf(S("/a")));
  List.Add(S("/a/x"));
  List.Add(S("/a/y/z"));
  EXPECT_TRUE(List.AllItemsSubpathOf(S("/a")));
  EXPECT_TRUE(List.AllItemsSubpathOf(S("/a/")));
  EXPECT_FALSE(List.AllItemsSubpathOf(S("/A")));
  List.Add(S("/ab"));
  EXPECT_FALSE(List.AllItemsSubpathOf(S("/a")));
}

TEST_F(PathList, StringPointerBlock)
{
  EXPECT_EQ(List.StringPointerSize(), 4); // NUL, NUL
  List.Add(S("a"));
  List.Add(S("b"));
  const char16_t* lBlock = List.StringPointer();
  const char16_t lExpected[] = {u'a', 0, u'b', 0, 0, 0};
  // The size is in bytes: each entry takes its length plus a NUL, and two more NULs end the block,
  // so (2 + 2 + 2) * 2 = 12.
  EXPECT_EQ(List.StringPointerSize(), 12);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(lBlock[i], lExpected[i]) << i;
  List.Add(S("c"));
  EXPECT_EQ(List.StringPointerSize(), 16);

  TWideStringBuilder lBuilder;
  lBuilder.Append(S("xyz"));
  EXPECT_EQ(lBuilder.Size(), 6);
  EXPECT_EQ(lBuilder.Allocated(), TWideStringBuilder::cAllocBy);
  lBuilder.Append(QString(TWideStringBuilder::cAllocBy, QLatin1Char('q')));
  // The text now needs 6 + 2 * cAllocBy bytes, which is past two steps, so the buffer grows to
  // three.
  EXPECT_EQ(lBuilder.Allocated(), 3 * TWideStringBuilder::cAllocBy);
  EXPECT_EQ(lBuilder.StringPointer()[3], u'q');
}

TEST(PathPredicates, UncAndDrives)
{
  struct TCase
  {
    const char* Path;
    bool Unc;
    bool Server;
  };
  // IsUNCPath needs a delimiter after the server name. IsUncServer accepts that delimiter but
  // nothing behind it, so "\\server\" is both. A "\\?\" form counts as UNC only with "UNC\"
  // complete, and forward slashes make neither.
  for (const TCase& c : std::initializer_list<TCase>{{"\\\\server", false, true},
                                                     {"\\\\server\\", true, true},
                                                     {"\\\\server\\share", true, false},
                                                     {"\\\\?\\UNC\\srv\\share", true, false},
                                                     {"\\\\?\\UNC\\", true, false},
                                                     {"\\\\?\\C:\\x", false, false},
                                                     {"\\\\?\\UNC", false, false},
                                                     {"//server/share", false, false},
                                                     {"/home", false, false},
                                                     {"", false, false}}) {
    EXPECT_EQ(TQivPathList::IsUNCPath(S(c.Path)), c.Unc) << c.Path;
    EXPECT_EQ(TQivPathList::IsUncServer(S(c.Path)), c.Server) << c.Path;
  }
  EXPECT_TRUE(TQivPathList::StartsWithDriveLetter(S("c:")));
  EXPECT_FALSE(TQivPathList::StartsWithDriveLetter(S("1:")));
  EXPECT_TRUE(TQivPathList::IsFolderClassId(S("::{20D04FE0}")));
  EXPECT_TRUE(TQivPathList::IsUSBDevicePath(S("\\\\?\\USB#VID_1234")));
}

TEST(PathPredicates, SubPathsAndRoots)
{
  struct TCase
  {
    const char* Superior;
    const char* Possible;
    bool Expected;
  };
  // A path is not below itself, even with a trailing delimiter, and the match must end at a
  // delimiter, so "C:\ab" is not below "C:\a".
  for (const TCase& c : std::initializer_list<TCase>{{"C:\\a", "C:\\a\\", false},
                                                     {"C:\\a", "C:\\ab", false},
                                                     {"C:\\A", "c:\\a\\b", true},
                                                     {"/a", "/a/", false},
                                                     {"/a", "/ab", false},
                                                     {"/a", "/a/b", true},
                                                     {"/A", "/a/b", false},
                                                     {"/", "/a", true},
                                                     {"/a", "", false}})
    EXPECT_EQ(TQivPathList::IsSubPathOf(S(c.Superior), S(c.Possible)), c.Expected) << c.Superior << " > " << c.Possible;

  EXPECT_TRUE(TQivPathList::ShareSameRoot(QStringList{S("C:\\x"), S("c:\\y")}));
  EXPECT_FALSE(TQivPathList::ShareSameRoot(QStringList{S("C:\\x"), S("D:\\y")}));
  EXPECT_TRUE(TQivPathList::ShareSameRoot(QStringList{S("C:\\x")}));
  EXPECT_TRUE(TQivPathList::ShareSameRoot(QStringList{S("/x"), S("/y")}));
  EXPECT_FALSE(TQivPathList::ShareSameRoot(QStringList{S("/x"), S("\\\\srv\\sh\\y")}));
}

TEST(PathPredicates, Splitting)
{
  QString lFolder;
  // The folder part keeps its delimiter, so folder plus name gives the input back.
  EXPECT_EQ(TQivPathList::SplitPath(S("C:\\dir\\file.txt"), lFolder), S("file.txt"));
  EXPECT_EQ(lFolder, S("C:\\dir\\"));
  // In a Windows form ":" ends the folder part as well; in the local name below it is an ordinary
  // character.
  EXPECT_EQ(TQivPathList::SplitPath(S("C:file"), lFolder), S("file"));
  EXPECT_EQ(lFolder, S("C:"));
  EXPECT_EQ(TQivPathList::SplitPath(S("/dir/a\\b:c"), lFolder), S("a\\b:c"));
  EXPECT_EQ(lFolder, S("/dir/"));
  EXPECT_EQ(TQivPathList::SplitPath(S("name"), lFolder), S("name"));
  // The out parameter is overwritten when there is no folder, so "/dir/" from the call before does
  // not remain.
  EXPECT_EQ(lFolder, QString());
  EXPECT_EQ(TQivPathList::SplitPathByDelimiter(S("\\\\srv\\share\\dir"), S("\\")),
            (QStringList{S("srv"), S("share"), S("dir")}));
  EXPECT_EQ(TQivPathList::SplitPathByDelimiter(S("a::b::::c::"), S("::")), (QStringList{S("a"), S("b"), S("c")}));
  EXPECT_EQ(TQivPathList::GetShortcutTarget(S("/nonexistent.lnk")), QString());
  QString lPath = S("/opt/x");
  TQivPathList::AdaptPathOnWow64Systems(lPath);
  EXPECT_EQ(lPath, S("/opt/x"));
}
