// The back and forward history of visited paths.
#include "model/Qiv.PathNavigationList.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList Entries(const TPathNavigationList& pList)
{
  return QStringList(pList.Entries());
}

void AddAll(TPathNavigationList& pList, const QStringList& pPaths)
{
  for (const QString& lPath : pPaths)
    pList.Add(lPath);
}

// Shows only the paths it was told exist; records what it was asked.
class TTestNavigator : public TInterfacedObject, public virtual IPathNavigator
{
public:
  explicit TTestNavigator(QStringList pExisting)
      : fExisting(std::move(pExisting))
  {
  }
  bool NavigateToPath(const QString& pPath) override
  {
    fAsked.append(pPath);
    return fExisting.contains(pPath);
  }
  QStringList fAsked;

private:
  QStringList fExisting;
};

TEST(PathNavigationList, BackAndForward)
{
  TPathNavigationList lList;
  EXPECT_FALSE(lList.CanNavigate(false));
  EXPECT_FALSE(lList.CanNavigate(true));
  EXPECT_EQ(lList.Navigate(false), QString());
  AddAll(lList, {u"/a"_qs, u"/b"_qs, u"/c"_qs});
  EXPECT_EQ(lList.Navigate(true), QString()); // past the end: nothing changes
  EXPECT_EQ(lList.NavigationIndex(), 2);

  EXPECT_EQ(lList.Navigate(false), u"/b"_qs);
  lList.Add(u"/b"_qs); // the tree reporting the node navigation selected
  EXPECT_EQ(lList.Navigate(false), u"/a"_qs);
  lList.Add(u"/a"_qs);
  EXPECT_FALSE(lList.CanNavigate(false));
  EXPECT_TRUE(lList.CanNavigate(true));
  EXPECT_EQ(Entries(lList), (QStringList{u"/a"_qs, u"/b"_qs, u"/c"_qs}));

  // A new path drops the forward history.
  lList.Add(u"/d"_qs);
  EXPECT_EQ(Entries(lList), (QStringList{u"/a"_qs, u"/d"_qs}));
  EXPECT_EQ(lList.NavigationIndex(), 1);
  EXPECT_FALSE(lList.CanNavigate(true));
}

TEST(PathNavigationList, SamePathIsNotRecordedTwice)
{
  TPathNavigationList lList;
  AddAll(lList, {u"/a"_qs, u"/a/"_qs, QString()});
  EXPECT_EQ(Entries(lList), QStringList{u"/a"_qs});
  // Local paths that differ in letter case are different places.
  lList.Add(u"/A"_qs);
  EXPECT_EQ(Entries(lList), (QStringList{u"/a"_qs, u"/A"_qs}));
}

TEST(PathNavigationList, RemoveByPrefix)
{
  TPathNavigationList lList;
  AddAll(lList, {u"/a"_qs, u"/x"_qs, u"/a/b"_qs, u"/ab"_qs, u"/y"_qs, u"/a/c"_qs});
  ASSERT_EQ(lList.Navigate(false), u"/y"_qs);
  lList.Add(u"/y"_qs);
  ASSERT_EQ(lList.NavigationIndex(), 4);
  // A plain prefix: "/ab" goes too; three removed entries lie below the current one.
  lList.Remove(u"/a"_qs);
  EXPECT_EQ(Entries(lList), (QStringList{u"/x"_qs, u"/y"_qs}));
  EXPECT_EQ(lList.NavigationIndex(), 1);
  EXPECT_EQ(lList.Navigate(false), u"/x"_qs);
  lList.Add(u"/x"_qs);

  // Removing everything leaves an empty history.
  lList.Remove(u"/"_qs);
  EXPECT_EQ(lList.NavigationIndex(), -1);
  EXPECT_FALSE(lList.CanNavigate(true));
  EXPECT_FALSE(lList.CanNavigate(false));
  lList.Add(u"/z"_qs);
  EXPECT_EQ(lList.NavigationIndex(), 0);
}

TEST(PathNavigationList, RemoveKeepsOtherLetterCase)
{
  TPathNavigationList lList;
  AddAll(lList, {u"/a"_qs, u"/A/b"_qs});
  lList.Remove(u"/a"_qs);
  EXPECT_EQ(Entries(lList), QStringList{u"/A/b"_qs});
  EXPECT_EQ(lList.NavigationIndex(), 0);
}

TEST(PathNavigationList, NavigateSkipsPathsThatAreGone)
{
  TPathNavigationList lList;
  AddAll(lList, {u"/a"_qs, u"/b"_qs, u"/c"_qs, u"/d"_qs});
  auto lNavigator = Make<TTestNavigator>(QStringList{u"/a"_qs});
  lList.Navigate(lNavigator, false);
  EXPECT_EQ(lNavigator->fAsked, (QStringList{u"/c"_qs, u"/b"_qs, u"/a"_qs}));
  EXPECT_EQ(lList.NavigationIndex(), 0);
  // Nothing shows: the walk ends at the end of the history.
  auto lNothing = Make<TTestNavigator>(QStringList());
  lList.Navigate(lNothing, true);
  EXPECT_EQ(lNothing->fAsked, (QStringList{u"/b"_qs, u"/c"_qs, u"/d"_qs}));
}

TEST(PathNavigationList, NavigationHints)
{
  TPathNavigationList lList;
  EXPECT_EQ(lList.GetNavigationHint(false), u"Navigation in this direction is not possible"_qs);
  const QString lLong = u"/srv/data/projects/2024/reports/quarterly"_qs;
  ASSERT_GE(lLong.size(), 32);
  AddAll(lList, {u"/home/user"_qs, lLong, u"/srv/data/projects/2024/archives/*.*"_qs, u"/tmp"_qs});
  ASSERT_EQ(lList.Navigate(false), u"/srv/data/projects/2024/archives/*.*"_qs);
  EXPECT_EQ(lList.GetNavigationHint(true), u"Forward to \"/tmp\""_qs);
  EXPECT_EQ(lList.GetNavigationHint(false), u"Back to \"quarterly\""_qs);
  ASSERT_EQ(lList.Navigate(false), lLong);
  EXPECT_EQ(lList.GetNavigationHint(true), u"Forward to \"[Files]\""_qs);
  EXPECT_EQ(lList.GetNavigationHint(false), u"Back to \"/home/user\""_qs); // short: shown whole
}

} // namespace
