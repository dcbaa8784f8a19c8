// The back/forward history of a browsing control, alone and behind the shell link, and the
// helpers the shell controls share: names with and without extensions, renames that keep
// an extension, attribute letters, pixel scaling, auto-complete flags and the command veto.
#include "core/base/Qiv.Exceptions.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"
#include "shellitems/QivItemIdList.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Four real folders stand ready because the history ignores an item whose folder is missing: the
// case that adds "gone" leaves the list unchanged. The temporary folder is new for each test, so
// removing one of them in a test can't disturb another test.
class PidlHistory : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    for (const char* lName : {"A", "B", "C", "D"})
      ASSERT_TRUE(QDir(fDir.path()).mkdir(S(lName)));
  }
  Ref<IItemIdList> Item(const char* pName) const { return TQivItemIdList::Parse(fDir.filePath(S(pName))); }
  // The entries' names, the current one in brackets.
  static QString Entries(const IQivShellHistory& pHistory, const TPidlHistory& pPaths)
  {
    // With "A", "B" and "C" added this gives "A B [C]". An empty history has position -1 and gives
    // an empty string.
    QStringList lNames;
    for (int lIndex = 0; lIndex < pHistory.Count(); ++lIndex) {
      const QString lName = QFileInfo(pPaths.GetPaths(lIndex)).fileName();
      lNames.append(lIndex == pHistory.Position() ? u'[' + lName + u']' : lName);
    }
    return lNames.join(u' ');
  }

  QTemporaryDir fDir;
};

} // namespace

TEST_F(PidlHistory, AddDropsTheEntriesAfterTheCurrentOneAndReplacesAnEqualOne)
{
  struct TCase
  {
    const char* Name;
    std::function<void(TPidlHistory&)> Steps;
    const char* Expected;
  };
  // Items are parsed at the moment of the call, so a case can remove a folder between two calls
  // and the later items still reflect the disk.
  auto lAdd = [this](TPidlHistory& pHistory, std::initializer_list<const char*> pNames) {
    for (const char* lName : pNames)
      pHistory.Add(Item(lName));
  };
  const TCase lCases[] = {
      {"the current one again",
       [&](TPidlHistory& h) {
         lAdd(h, {"A", "B", "C", "C"});
       },
       "A B [C]"},
      {"back two, then a new one",
       [&](TPidlHistory& h) {
         // Position 2 goes back to 0. Adding D then drops B and C, the entries after A, and D
         // becomes the current one.
         lAdd(h, {"A", "B", "C"});
         h.MoveBack(2);
         lAdd(h, {"D"});
       },
       "A [D]"},
      {"back to the first, then the first again",
       [&](TPidlHistory& h) {
         lAdd(h, {"A", "B", "C"});
         // Five steps from position 2 stop at 0 instead of failing. A is then equal to the current
         // entry, so it is taken out and added again at the end. C goes as an entry after the
         // current one and B stays, which gives "B [A]".
         h.MoveBack(5);
         lAdd(h, {"A"});
       },
       "B [A]"},
      {"nil and invalid items are ignored",
       [&](TPidlHistory& h) {
         lAdd(h, {"A"});
         h.Add(nullptr);
         // No folder "gone" is made, so parsing it gives an invalid item; like the null before it,
         // it must leave both entries and position alone.
         h.Add(TQivItemIdList::Parse(fDir.filePath(S("gone"))));
       },
       "[A]"},
      {"a current folder that went is replaced",
       [&](TPidlHistory& h) {
         lAdd(h, {"A", "B"});
         // B is valid when added and gone when C arrives. C then takes its place instead of
         // following it, so going back can't lead to a folder that no longer exists.
         QDir(fDir.path()).rmdir(S("B"));
         lAdd(h, {"C"});
       },
       "A [C]"},
      {"forward stops at the end",
       [&](TPidlHistory& h) {
         lAdd(h, {"A", "B", "C"});
         h.MoveBack(2);
         h.MoveForward(9);
       },
       "A B [C]"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // An earlier case removes B, and later ones need it again. Where B is still there mkdir just
    // returns false, which doesn't matter here.
    QDir(fDir.path()).mkdir(S("B"));
    const Ref<TPidlHistory> lHistory = Make<TPidlHistory>();
    lCase.Steps(*lHistory);
    EXPECT_EQ(Entries(*lHistory, *lHistory), S(lCase.Expected));
  }
}

TEST_F(PidlHistory, MovesArePossibleOnlyWithinTheEntries)
{
  const Ref<TPidlHistory> lHistory = Make<TPidlHistory>();
  // An empty history has no current item and allows no move in either direction, so a caller has
  // to expect a null item here.
  EXPECT_EQ(lHistory->Position(), -1);
  EXPECT_EQ(lHistory->CurrentFolderItemIdList(), nullptr);
  EXPECT_FALSE(lHistory->IsMovePossible(-1));
  EXPECT_FALSE(lHistory->IsMovePossible(1));
  for (const char* lName : {"A", "B", "C"})
    lHistory->Add(Item(lName));
  // Three entries, position 2: nothing lies ahead, -2 reaches the first entry exactly, and -3
  // would fall before it.
  EXPECT_FALSE(lHistory->IsMovePossible(1));
  EXPECT_TRUE(lHistory->IsMovePossible(-2));
  EXPECT_FALSE(lHistory->IsMovePossible(-3));
  lHistory->MoveBack(1);
  EXPECT_TRUE(lHistory->IsMovePossible(-1));
  lHistory->MoveBack(1);
  EXPECT_FALSE(lHistory->IsMovePossible(-1));
  EXPECT_TRUE(lHistory->IsMovePossible(2));
  EXPECT_EQ(lHistory->CurrentFolderItemIdList()->Path(), fDir.filePath(S("A")));
  lHistory->Clear();
  EXPECT_EQ(lHistory->Count(), 0);
  EXPECT_EQ(lHistory->Position(), -1);
}

TEST_F(PidlHistory, TheShellLinkGoesBackAndForwardThroughIt)
{
  const Ref<TPidlHistory> lHistory = Make<TPidlHistory>();
  const Ref<TQivShellLink> lLink = Make<TQivShellLink>(lHistory);
  // Nothing is added to lHistory directly; the count of 3 at the end shows that the link works on
  // this very object and that its moves add no entries.
  for (const char* lName : {"A", "B", "C"})
    lLink->Add(Item(lName));
  lLink->MoveBack(1);
  EXPECT_EQ(lLink->CurrentFolderItemIdList()->Path(), fDir.filePath(S("B")));
  lLink->MoveBack(1);
  EXPECT_EQ(lLink->CurrentFolderItemIdList()->Path(), fDir.filePath(S("A")));
  lLink->MoveForward(2);
  EXPECT_EQ(lLink->CurrentFolderItemIdList()->Path(), fDir.filePath(S("C")));
  EXPECT_EQ(lHistory->Count(), 3);
}

TEST(ShellControlHelper, NamesRenamesAndAttributeLetters)
{
  QTemporaryDir lDir;
  QFile lFile(lDir.filePath(S("notes.txt")));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.close();
  const Ref<IItemIdList> lItem = TQivItemIdList::Parse(lFile.fileName());
  // The extension goes only when the format excludes it and the last argument is true. With false
  // the full name comes back in spite of the format.
  EXPECT_EQ(TShellControlHelper::GetDisplayName(lItem, TQivFileNameFormat::ExcludeExtensions, true), S("notes"));
  EXPECT_EQ(TShellControlHelper::GetDisplayName(lItem, TQivFileNameFormat::IncludeExtensions, true), S("notes.txt"));
  EXPECT_EQ(TShellControlHelper::GetDisplayName(lItem, TQivFileNameFormat::ExcludeExtensions, false), S("notes.txt"));
  EXPECT_THROW(TShellControlHelper::GetDisplayName(nullptr, TQivFileNameFormat::Auto, true), EArgumentException);

  struct TRename
  {
    const char* Old;
    const char* New;
    TQivFileNameFormat Format;
    const char* Expected;
  };
  // When extensions are hidden, a new name without one gets the old one back ("b" becomes
  // "b.txt"), while "b.md" is taken as typed. When they are shown, the name counts as complete,
  // except that a .lnk file keeps its ending, as in "y.txt.lnk".
  for (const TRename& lCase : {TRename{"a.txt", "b", TQivFileNameFormat::ExcludeExtensions, "b.txt"},
                               TRename{"a.txt", "b", TQivFileNameFormat::IncludeExtensions, "b"},
                               TRename{"a.txt", "b.md", TQivFileNameFormat::ExcludeExtensions, "b.md"},
                               TRename{"x.lnk", "y.txt", TQivFileNameFormat::IncludeExtensions, "y.txt.lnk"}})
    EXPECT_EQ(TShellControlHelper::PrepareForRename(S(lCase.Old), S(lCase.New), lCase.Format), S(lCase.Expected))
        << lCase.Old << " -> " << lCase.New;

  // The letters follow the Windows attribute bits: 0x21 is read-only plus archive, 0x812 is
  // hidden, directory and compressed. The value with all bits set means that the attributes
  // couldn't be read, so it gives no letters at all.
  EXPECT_EQ(TShellControlHelper::AttributesToString(0x21), S("RA"));
  EXPECT_EQ(TShellControlHelper::AttributesToString(0x812), S("HDC"));
  EXPECT_EQ(TShellControlHelper::AttributesToString(0xFFFFFFFF), QString());
  // Pixels scale against 96 dpi: 16 * 144 / 96 is 24. At 72 dpi the same sum would give 12, but
  // the size isn't reduced below its input.
  EXPECT_EQ(TShellControlHelper::ScaledPixels(16, 144), 24);
  EXPECT_EQ(TShellControlHelper::ScaledPixels(16, 72), 16);
  // An empty option set still gives a mask other than 0, so "no options" must not be read as "no
  // flags".
  EXPECT_EQ(TShellControlHelper::AutoCompleteFlags({}), 0xA0000047u);
  EXPECT_EQ(TShellControlHelper::AutoCompleteFlags({acoFileSystem, acoFolderOnly}), 0x29u);
}

TEST(ShellControlHelper, OnlySearchAndNetworkFoldersAreReadInTheBackground)
{
  QTemporaryDir lDir;
  EXPECT_FALSE(TShellControlHelper::ShouldEnumerateAsync(nullptr));
  EXPECT_FALSE(TShellControlHelper::ShouldEnumerateAsync(TQivItemIdList::Parse(lDir.path())));
  EXPECT_FALSE(TShellControlHelper::ShouldEnumerateAsync(TQivItemIdList::Parse(lDir.filePath(S("gone")))));
  // The result is a Windows error code: 0 for a folder that can be reached, 3 (path not found) for
  // one that is missing.
  EXPECT_EQ(TShellControlHelper::Authenticate(lDir.path(), false), 0u);
  EXPECT_EQ(TShellControlHelper::Authenticate(lDir.filePath(S("gone")), false), 3u);
}

TEST(ShellControlHelper, TheVetoSeesAbsoluteItemsAndCanStopTheCommand)
{
  QTemporaryDir lDir;
  const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>(TQivItemIdList::Parse(lDir.path()));
  // The child is stored relative to the collection's folder and doesn't exist on disk. The
  // callback must still see the joined path, so the check doesn't depend on the file being there.
  lItems->Add(Ref<IItemIdList>(TQivItemIdList::FromBytes("child", false)));
  QString lSeen;
  // The flag and the return value say the same thing: cancelled means false. Only a delete is
  // refused, so one callback serves both outcomes.
  const TBeforeCommandFunc lVeto = [&](TBeforeCommandEventArgs& pArgs) {
    lSeen = pArgs.fItems->GetItem(0)->Path();
    pArgs.fCancel = pArgs.fCommand == saDelete;
    return !pArgs.fCancel;
  };
  EXPECT_TRUE(
      TShellControlHelper::DoBeforeShellCommand(lVeto, TShellCommand(saCopy), lItems, TCommandSource::Keyboard));
  EXPECT_EQ(lSeen, lDir.filePath(S("child")));
  EXPECT_FALSE(TShellControlHelper::DoBeforeShellCommand(lVeto, TShellCommand(saDelete), lItems, TCommandSource::Call));
  // Without a callback nobody can object, and even the delete that was just refused goes ahead.
  EXPECT_TRUE(TShellControlHelper::DoBeforeShellCommand({}, TShellCommand(saDelete), lItems, TCommandSource::Call));
}
