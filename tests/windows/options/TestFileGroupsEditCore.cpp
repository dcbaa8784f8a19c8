// The file group editor's core: the shown groups (sorted, the catch-all hidden but kept),
// adding, renaming and removing groups with their name rules, the extension patterns a
// group takes (normalised, refused, invalid), the already-associated lookup, moving a
// pattern, and the reset to the built-in groups.
#include "windows/options/Korvalin.UI.FileGroupEdit.Core.h"

#include <gtest/gtest.h>

namespace {

// Four groups in unsorted order, with the special patterns the cases need: "*ogg" lacks its dot,
// "a/b" holds a forbidden character, and the last group is the catch-all. Each call builds a new
// list, so a case can hold one as the host's next to the editor's.
Ref<IFileTypeGroups> SmallGroups()
{
  const Ref<TFileTypeGroups> lGroups = Make<TFileTypeGroups>();
  lGroups->AddGroup(QStringLiteral("Video"), QStringLiteral("*.mp4;*.mkv"), QStringLiteral("Films"), QString());
  lGroups->AddGroup(QStringLiteral("Audio"), QStringLiteral("*.mp3;*ogg"), QStringLiteral("Sound"), QString());
  lGroups->AddGroup(QStringLiteral("Odd"), QStringLiteral("*.x;a/b"), QString(), QString());
  lGroups->AddGroup(QStringLiteral("Miscellaneous Files"), QStringLiteral("*"), QString(), QString());
  return lGroups;
}

class FileGroupsEditCoreTest : public ::testing::Test
{
protected:
  // The counter is connected before Assign, so the cases that expect an exact fChanges also
  // require that handing over the groups fires no change.
  void SetUp() override
  {
    fEditor.OnChange = [this] { ++fChanges; };
    fEditor.Assign(SmallGroups());
  }
  TFileGroupsEditCore fEditor;
  int fChanges = 0;
};

TEST_F(FileGroupsEditCoreTest, ShowsTheGroupsSortedWithoutTheCatchAllWhichStaysInTheList)
{
  EXPECT_EQ(fEditor.Captions(), (QStringList{QStringLiteral("Audio"), QStringLiteral("Odd"), QStringLiteral("Video")}));
  EXPECT_EQ(fEditor.FileTypeGroups()->GetCount(), 4);
  EXPECT_TRUE(fEditor.FileTypeGroups()->GetItem(3)->IsFallbackGroup());
  EXPECT_EQ(fEditor.Selected(), QStringLiteral("Audio"));
  // A copy: editing leaves the host's groups alone.
  const Ref<IFileTypeGroups> lHost = SmallGroups();
  fEditor.Assign(lHost);
  fEditor.SetDescription(QStringLiteral("Audio"), QStringLiteral("changed"));
  EXPECT_EQ(lHost->GetGroupByCaption(QStringLiteral("Audio"))->GetDescription(), QStringLiteral("Sound"));
  // The selection index of a rebuild; beyond the shown groups the first.
  fEditor.SetSelectedFileGroup(2);
  // Assign applies the index to the sorted captions Audio, Odd, Video: 2 picks Video, and 7 below
  // falls back to Audio.
  fEditor.Assign(lHost);
  EXPECT_EQ(fEditor.Selected(), QStringLiteral("Video"));
  fEditor.SetSelectedFileGroup(7);
  fEditor.Assign(lHost);
  EXPECT_EQ(fEditor.Selected(), QStringLiteral("Audio"));
}

TEST_F(FileGroupsEditCoreTest, AddsAGroupOnlyUnderANewName)
{
  QString lMessage;
  // The name check ignores case, while the message repeats the name as entered. A refusal leaves
  // the change count alone.
  EXPECT_FALSE(fEditor.AddGroup(QStringLiteral("aUDIO"), lMessage));
  EXPECT_EQ(lMessage, QStringLiteral("A file group named \"aUDIO\" already exists."));
  EXPECT_EQ(fChanges, 0);
  ASSERT_TRUE(fEditor.AddGroup(QStringLiteral("Books"), lMessage));
  EXPECT_EQ(fChanges, 1);
  EXPECT_EQ(fEditor.Selected(), QStringLiteral("Books"));
  const Ref<IFileTypeGroup> lBooks = fEditor.FindGroupByCaption(QStringLiteral("Books"));
  ASSERT_TRUE(lBooks);
  EXPECT_EQ(lBooks->GetDescription(), QStringLiteral("Books"));
  EXPECT_EQ(lBooks->GetPatterns()->Count(), 0);
  EXPECT_TRUE(fEditor.LoadPatterns(QStringLiteral("Books")).isEmpty());
  // Added in front of the catch-all group, which stays last.
  EXPECT_TRUE(fEditor.FileTypeGroups()->GetItem(fEditor.FileTypeGroups()->GetCount() - 1)->IsFallbackGroup());
}

// The check for a taken name ignores case but must leave out the group being renamed, or "Audio"
// to "AUDIO" would collide with itself. FindGroupByCaption does compare case, so the old spelling
// finds nothing afterwards. The refused rename adds no change, which leaves the count at 1.
TEST_F(FileGroupsEditCoreTest, RenamesToItsOwnNameInOtherCaseButNotToAnotherGroupsName)
{
  QString lMessage;
  EXPECT_FALSE(fEditor.RenameGroup(QStringLiteral("Audio"), QStringLiteral("video"), lMessage));
  EXPECT_EQ(lMessage, QStringLiteral("A file group named \"video\" already exists."));
  EXPECT_TRUE(fEditor.FindGroupByCaption(QStringLiteral("Audio")));
  ASSERT_TRUE(fEditor.RenameGroup(QStringLiteral("Audio"), QStringLiteral("AUDIO"), lMessage));
  EXPECT_EQ(fEditor.Selected(), QStringLiteral("AUDIO"));
  EXPECT_FALSE(fEditor.FindGroupByCaption(QStringLiteral("Audio"))); // exact comparison
  EXPECT_TRUE(fEditor.FindGroupByCaption(QStringLiteral("AUDIO")));
  EXPECT_EQ(fChanges, 1);
}

TEST_F(FileGroupsEditCoreTest, RemovingMovesTheSelectionAndTheLastRemovalLeavesNone)
{
  fEditor.Select(QStringLiteral("Odd"));
  fEditor.RemoveGroup(QStringLiteral("Odd"));
  // In the order Audio, Odd, Video the group after the removed one takes over. Video has none
  // after it, so the next removal sends the selection back to Audio.
  EXPECT_EQ(fEditor.Selected(), QStringLiteral("Video"));
  fEditor.RemoveGroup(QStringLiteral("Video"));
  EXPECT_EQ(fEditor.Selected(), QStringLiteral("Audio"));
  fEditor.RemoveGroup(QStringLiteral("Audio"));
  EXPECT_TRUE(fEditor.Selected().isEmpty());
  EXPECT_TRUE(fEditor.Captions().isEmpty());
  EXPECT_TRUE(fEditor.LoadPatterns(fEditor.Selected()).isEmpty());
  EXPECT_EQ(fEditor.FileTypeGroups()->GetCount(), 1); // the catch-all group
  EXPECT_EQ(fChanges, 3);
}

// CheckExtensionPattern takes the pattern by reference and rewrites it when it accepts it. Ignored
// and invalid input stays as entered, so the caller still has the original text.
TEST(FileGroupsEditCoreExtensions, NormalisesRefusesAndRejectsEnteredPatterns)
{
  using TCheck = TFileGroupsEditCore::TExtensionCheck;
  struct TCase
  {
    const char* Entered;
    TCheck Check;
    const char* Stored;
  };
  // Accepted entries end up as "*." plus the text without its inner dots: "*.tar.gz" becomes
  // "*.targz", and "*ascx" gains the missing dot.
  const TCase cCases[] = {
      {"jpg", TCheck::Accepted, "*.jpg"},    {".jpg", TCheck::Accepted, "*.jpg"},
      {"*.jpg", TCheck::Accepted, "*.jpg"},  {"*.tar.gz", TCheck::Accepted, "*.targz"},
      {"*ascx", TCheck::Accepted, "*.ascx"}, {"*", TCheck::Ignored, "*"},
      {"*.*", TCheck::Ignored, "*.*"},       {"a/b", TCheck::Invalid, "a/b"},
      {"c:\\x", TCheck::Invalid, "c:\\x"},   {"\"q\"", TCheck::Invalid, "\"q\""},
      {"<a>", TCheck::Invalid, "<a>"},       {"a|b", TCheck::Invalid, "a|b"},
  };
  for (const TCase& lCase : cCases) {
    QString lPattern = QString::fromUtf8(lCase.Entered);
    EXPECT_EQ(TFileGroupsEditCore::CheckExtensionPattern(lPattern), lCase.Check) << lCase.Entered;
    EXPECT_EQ(lPattern, QString::fromUtf8(lCase.Stored)) << lCase.Entered;
  }
  EXPECT_EQ(TFileGroupsEditCore::InvalidCharactersText(),
            QStringLiteral("The extension contains invalid characters.\nExtension must not contain: / \\ : \" < > "
                           "|\nExtension not added."));
}

TEST_F(FileGroupsEditCoreTest, LoadingShowsTheNormalisedPatternsAndStoresTheShownForm)
{
  EXPECT_EQ(fEditor.LoadPatterns(QStringLiteral("Audio")),
            (QStringList{QStringLiteral("*.mp3"), QStringLiteral("*.ogg")}));
  // LoadPatterns is more than a read: it replaces "*ogg" with "*.ogg" in the group itself, so a
  // later lookup has to use the shown form.
  EXPECT_EQ(fEditor.FindGroupByCaption(QStringLiteral("Audio"))->GetPatterns()->IndexOf(QStringLiteral("*ogg")), -1);
  EXPECT_GE(fEditor.FindGroupByCaption(QStringLiteral("Audio"))->GetPatterns()->IndexOf(QStringLiteral("*.ogg")), 0);
  QStringList lInvalid;
  // Invalid patterns are left out of the result and handed over through the optional second
  // argument.
  EXPECT_EQ(fEditor.LoadPatterns(QStringLiteral("Odd"), &lInvalid), QStringList{QStringLiteral("*.x")});
  EXPECT_EQ(lInvalid, QStringList{QStringLiteral("a/b")});
  // A group already in the shown form is not touched.
  const int lChanges = fChanges;
  fEditor.LoadPatterns(QStringLiteral("Video"));
  EXPECT_EQ(fChanges, lChanges);
}

TEST_F(FileGroupsEditCoreTest, StoresMovesAndFindsTheGroupAPatternBelongsTo)
{
  // StorePatterns replaces the group's whole list, so "*.mkv" is gone afterwards.
  fEditor.StorePatterns(QStringLiteral("Video"), {QStringLiteral("*.avi"), QStringLiteral("*.mp4")});
  EXPECT_EQ(fEditor.FindGroupByCaption(QStringLiteral("Video"))->GetPatterns()->Items(),
            (QStringList{QStringLiteral("*.avi"), QStringLiteral("*.mp4")}));
  // The second argument names the group to leave out: "*.mp4" belongs to Video, so asking on
  // behalf of Audio gives Video, and asking on behalf of Video gives nothing.
  EXPECT_EQ(fEditor.AssociatedGroupOf(QStringLiteral("*.mp4"), QStringLiteral("Audio")), QStringLiteral("Video"));
  EXPECT_TRUE(fEditor.AssociatedGroupOf(QStringLiteral("*.mp4"), QStringLiteral("Video")).isEmpty());
  EXPECT_TRUE(fEditor.AssociatedGroupOf(QStringLiteral("*.doc"), QString()).isEmpty());

  const int lChanges = fChanges;
  ASSERT_TRUE(fEditor.MovePattern(QStringLiteral("Video"), QStringLiteral("Audio"), QStringLiteral("*.avi")));
  // One move fires the change event twice, so a listener has to cope with two calls for a single
  // action.
  EXPECT_EQ(fChanges, lChanges + 2);
  EXPECT_EQ(fEditor.FindGroupByCaption(QStringLiteral("Video"))->GetPatterns()->IndexOf(QStringLiteral("*.avi")), -1);
  EXPECT_GE(fEditor.FindGroupByCaption(QStringLiteral("Audio"))->GetPatterns()->IndexOf(QStringLiteral("*.avi")), 0);
  // Not in the source, or already in the target: nothing moves.
  EXPECT_FALSE(fEditor.MovePattern(QStringLiteral("Video"), QStringLiteral("Audio"), QStringLiteral("*.avi")));
  // StorePatterns does not look at other groups, so "*.mp3" now stands in both. The refused move
  // must leave the source's entry in place, or the pattern would drop out of Video without having
  // been moved.
  fEditor.StorePatterns(QStringLiteral("Video"), {QStringLiteral("*.mp3"), QStringLiteral("*.mp4")});
  EXPECT_FALSE(fEditor.MovePattern(QStringLiteral("Video"), QStringLiteral("Audio"), QStringLiteral("*.mp3")));
  EXPECT_GE(fEditor.FindGroupByCaption(QStringLiteral("Video"))->GetPatterns()->IndexOf(QStringLiteral("*.mp3")), 0);
}

TEST_F(FileGroupsEditCoreTest, ResetBringsBackTheBuiltInGroups)
{
  fEditor.RemoveGroup(QStringLiteral("Audio"));
  fEditor.ResetToDefault();
  // Equal counts are asserted first because the loop reads both lists by the same index.
  ASSERT_EQ(fEditor.FileTypeGroups()->GetCount(), fEditor.DefaultFileTypeGroups()->GetCount());
  for (int lIndex = 0; lIndex < fEditor.DefaultFileTypeGroups()->GetCount(); ++lIndex) {
    EXPECT_EQ(fEditor.FileTypeGroups()->GetItem(lIndex)->GetCaption(),
              fEditor.DefaultFileTypeGroups()->GetItem(lIndex)->GetCaption());
    // Same captions but separate objects: sharing them would let an edit change the built-in
    // groups, and a later reset would bring that edit back.
    EXPECT_NE(fEditor.FileTypeGroups()->GetItem(lIndex), fEditor.DefaultFileTypeGroups()->GetItem(lIndex));
  }
  // The reset replaces the list and does not merge, so a group the built-in set lacks is gone.
  EXPECT_FALSE(fEditor.FindGroupByCaption(QStringLiteral("Odd")));
}

TEST(FileGroupsEditCoreCaption, SemicolonsAreDroppedAndTheCaretFollows)
{
  // Caret 5 stands between c and d. Two semicolons lie before it, so it moves to 3, which is still
  // between c and d in "abcde". The semicolon behind it does not count.
  int lCaret = 5;
  EXPECT_EQ(TFileGroupsEditCore::WithoutSemicolons(QStringLiteral("a;b;cd;e"), lCaret), QStringLiteral("abcde"));
  EXPECT_EQ(lCaret, 3);
}

} // namespace
