// The link between shell controls: news from one control reaches every other registered
// control once and never the sender, over controls that leave while the news goes round;
// the navigation veto, the history moves, a control's move from one link to another, the
// shared selection list's changes as check-box refreshes and the custom-icon hook.
#include "shellitems/Qiv.Shell.Controls.Types.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/ShellLink.h"
#include "tests/sizetree/HierarchicalDataTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Makes an item from the text alone, so paths such as "/data" need not exist on the machine that
// runs the tests.
Ref<IItemIdList> Item(const QString& pPath)
{
  return Make<TTestItemIdList>(pPath);
}

// The back/forward history as a browsing control keeps it: entries in visiting order, an
// equal item replaces the current entry, entries after the position go on Add.
class TTestHistory : public TInterfacedObject, public virtual IQivShellHistory
{
public:
  // The position must be -1 or the index of an entry, because it is used as an index without a
  // further check.
  Ref<IItemIdList> CurrentFolderItemIdList() const override { return fPosition < 0 ? nullptr : fItems[fPosition]; }
  int Count() const override { return int(fItems.size()); }
  int Position() const override { return fItems.isEmpty() ? -1 : fPosition; }
  // Stores the value as given. A test that sees an out-of-range position refused is therefore
  // seeing the link's own check.
  void SetPosition(int pPosition) override { fPosition = pPosition; }
  void Add(const Ref<IItemIdList>& pItem) override
  {
    if (!pItem || pItem->IsInvalid())
      return;
    // An equal current entry is removed first, so that the append below replaces it. With "/a /b
    // /c" at position 0, adding "/a" removes it, then drops "/c" as lying after position 0, and
    // ends with "/b /a" at position 1.
    if (!fItems.isEmpty() && fItems[fPosition]->CompareTo(pItem, ilcDisplay) == 0)
      fItems.removeAt(fPosition);
    // Cuts the list to the entries up to the position. On an empty list the position is -1, the
    // limit is 0 and nothing is removed.
    while (fItems.size() > fPosition + 1)
      fItems.removeLast();
    fItems.append(pItem);
    fPosition = int(fItems.size()) - 1;
  }
  void Clear() override
  {
    fItems.clear();
    fPosition = -1;
  }
  bool IsMovePossible(int pDelta) const override
  {
    if (fItems.isEmpty())
      return false;
    // With three entries at position 2, a move of -2 is possible (2 >= 2), and +1 is not, as 3 - 2
    // - 1 leaves 0 entries ahead. A delta of 0 is possible once there is an entry.
    return pDelta > 0 ? Count() - fPosition - 1 >= pDelta : fPosition >= -pDelta;
  }
  void MoveBack(std::uint8_t pSteps) override
  {
    // Stops at the first entry when asked for more steps than there are; on an empty history the
    // position stays -1.
    for (int i = 0; i < pSteps && fPosition > 0; ++i)
      --fPosition;
  }
  void MoveForward(std::uint8_t pSteps) override
  {
    for (int i = 0; i < pSteps && fPosition < Count() - 1; ++i)
      ++fPosition;
  }

  QStringList Paths() const
  {
    QStringList lPaths;
    for (const Ref<IItemIdList>& lItem : fItems)
      lPaths << lItem->Path();
    return lPaths;
  }

private:
  QList<Ref<IItemIdList>> fItems;
  int fPosition = -1;
};

// A control that writes every call it gets into a shared log as "name:call[:argument]".
class TFakeControl : public TInterfacedObject, public virtual IQivShellControl
{
public:
  // The log is kept by reference, so it must outlive the control. Sharing one log is what lets the
  // tests check the order of calls across controls.
  TFakeControl(QString pName, QStringList& pLog)
      : fName(std::move(pName))
      , fLog(pLog)
  {
  }

  // What GoUp returns; true tells the link that this control went up and no other need be asked.
  bool GoUpAnswer = false;
  // Runs after the control logged a call.
  std::function<void()> AfterCall;
  TQivShellLink* Link = nullptr;

  // Only records the link and logs the call; it doesn't register the control. The field is set
  // before the log line, so AfterCall already sees the new value.
  void SetShellLink(TQivShellLink* pShellLink) override
  {
    Link = pShellLink;
    Log(QStringLiteral("SetShellLink:") + (pShellLink ? QStringLiteral("link") : QStringLiteral("nil")));
  }
  TQivShellLink* GetShellLink() const override { return Link; }
  void ChangePath(const Ref<IItemIdList>& pItem) override { Log(QStringLiteral("ChangePath:") + pItem->Path()); }
  void ChangeFile(const Ref<IItemIdList>& pFolder, const Ref<IItemIdList>& pFile) override
  {
    Log(QStringLiteral("ChangeFile:") + pFolder->Path() + QLatin1Char('|') + pFile->Path());
  }
  void SelectAll() override { Log(QStringLiteral("SelectAll")); }
  void Refresh(TRefreshLevel pLevel, const Ref<IItemIdList>& pItem) override
  {
    // The level is logged as its number and a missing item as "nil", so a full refresh of
    // everything reads "Refresh:0:nil".
    Log(QStringLiteral("Refresh:%1:%2").arg(int(pLevel)).arg(pItem ? pItem->Path() : QStringLiteral("nil")));
  }
  bool GoUp() override
  {
    Log(QStringLiteral("GoUp"));
    return GoUpAnswer;
  }

protected:
  void Log(const QString& pCall)
  {
    // The line is written before AfterCall runs, so a call stays on record even if the callback
    // takes this control off the link.
    fLog << fName + QLatin1Char(':') + pCall;
    if (AfterCall)
      AfterCall();
  }

private:
  const QString fName;
  QStringList& fLog;
};

// The filter is a separate interface that TFakeControl lacks, so the link has to find out which
// controls support it. In the fixture B and C do and A doesn't.
class TFilteringControl : public TFakeControl, public virtual IQivSupportsFilter
{
public:
  using TFakeControl::TFakeControl;
  void SetFilter(const QString& Filter) override { Log(QStringLiteral("SetFilter:") + Filter); }
};

class ShellLinkTest : public ::testing::Test
{
protected:
  ShellLinkTest()
  {
    A = Make<TFakeControl>(QStringLiteral("A"), Log);
    B = Make<TFilteringControl>(QStringLiteral("B"), Log);
    C = Make<TFilteringControl>(QStringLiteral("C"), Log);
    // The order A, B, C matters: the link tells controls in the order of registration, and the
    // expected logs rely on it. Registering logs nothing, so each test starts with an empty log.
    for (const Ref<IQivShellControl>& lControl :
         {Ref<IQivShellControl>(A), Ref<IQivShellControl>(B), Ref<IQivShellControl>(C)})
      Link->RegisterShellControl(lControl);
  }

  // Hands out the calls since the last look and empties the log, so every expectation covers just
  // the step before it.
  QStringList TakeLog() { return std::exchange(Log, QStringList()); }

  // Declared first and thus destroyed last: when the link ends it calls its controls, and they
  // still write here.
  QStringList Log;
  Ref<TTestHistory> History = Make<TTestHistory>();
  Ref<TQivShellLink> Link = Make<TQivShellLink>(Ref<IQivShellHistory>(History));
  Ref<TFakeControl> A;
  Ref<TFilteringControl> B;
  Ref<TFilteringControl> C;
};

TEST_F(ShellLinkTest, EachNotificationReachesTheOthersOnceAndNeverTheSender)
{
  QStringList lChanges;
  Link->OnChange = [&](QObject*, const Ref<IItemIdList>& pFolder) { lChanges << pFolder->Path(); };
  Link->PathChanged(A.get(), Item(S("/data")));
  EXPECT_EQ(TakeLog(), (QStringList{S("B:ChangePath:/data"), S("C:ChangePath:/data")}));
  EXPECT_EQ(lChanges, QStringList{S("/data")});
  EXPECT_EQ(Link->CurrentFolderItemIdList()->Path(), S("/data"));

  // The same folder again: no control hears of it, the history keeps one entry, OnChange still fires.
  Link->PathChanged(B.get(), Item(S("/data")));
  EXPECT_TRUE(TakeLog().isEmpty());
  EXPECT_EQ(History->Paths(), QStringList{S("/data")});
  EXPECT_EQ(lChanges.size(), 2);

  QStringList lSelections;
  Link->OnSelectionChanged = [&](QObject*, const Ref<IItemIdList>& pFile) { lSelections << pFile->Path(); };
  // The file is given relative to its folder. The controls get both parts as they are, while
  // OnSelectionChanged gets the joined path "/data/a.txt".
  Link->FileChanged(B.get(), Item(S("/data")), Item(S("a.txt")));
  EXPECT_EQ(TakeLog(), (QStringList{S("A:ChangeFile:/data|a.txt"), S("C:ChangeFile:/data|a.txt")}));
  EXPECT_EQ(lSelections, QStringList{S("/data/a.txt")});
  // The same file reported by another control is no news, so nobody is told, just as with an
  // unchanged folder.
  Link->FileChanged(C.get(), Item(S("/data")), Item(S("a.txt")));
  EXPECT_TRUE(TakeLog().isEmpty());
  // A new folder forgets the selected file.
  Link->PathChanged(C.get(), Item(S("/data/sub")));
  EXPECT_FALSE(Link->CurrentFileItemIdList());
  TakeLog();

  Link->FilterChanged(A.get(), S("*.txt"));
  EXPECT_EQ(TakeLog(), (QStringList{S("B:SetFilter:*.txt"), S("C:SetFilter:*.txt")}));
  // B is the sender and A takes no filter, which leaves C alone.
  Link->FilterChanged(B.get(), S("x"));
  EXPECT_EQ(TakeLog(), QStringList{S("C:SetFilter:x")});

  Link->Refresh(C.get(), rfSmart, Item(S("/data")));
  EXPECT_EQ(TakeLog(), (QStringList{S("A:Refresh:1:/data"), S("B:Refresh:1:/data")}));
  // Without a sender there is nobody to leave out, so all three are told; a missing item means
  // that the refresh isn't limited to one.
  Link->Refresh(rfCheckboxes);
  EXPECT_EQ(TakeLog(), (QStringList{S("A:Refresh:2:nil"), S("B:Refresh:2:nil"), S("C:Refresh:2:nil")}));
  Link->SelectAll(B.get());
  EXPECT_EQ(TakeLog(), (QStringList{S("A:SelectAll"), S("C:SelectAll")}));
}

TEST_F(ShellLinkTest, ADisabledLinkPassesOnlyFilters)
{
  Link->SetEnabled(false);
  Link->PathChanged(A.get(), Item(S("/data")));
  Link->FileChanged(A.get(), Item(S("/data")), Item(S("a")));
  Link->SelectAll();
  Link->Refresh(rfFull);
  Link->GoUp(A.get());
  EXPECT_TRUE(TakeLog().isEmpty());
  // The disabled link also kept the folder out of the history, so nothing waits there to be shown
  // later.
  EXPECT_EQ(History->Count(), 0);
  Link->FilterChanged(A.get(), S("f"));
  EXPECT_EQ(TakeLog(), (QStringList{S("B:SetFilter:f"), S("C:SetFilter:f")}));
  EXPECT_FALSE(Link->GetEnabled());
}

TEST_F(ShellLinkTest, GoUpAsksTheOthersUntilOneGoesThenTheSender)
{
  B->GoUpAnswer = true;
  // B answers true and ends the round: neither C nor the sender A is asked.
  Link->GoUp(A.get());
  EXPECT_EQ(TakeLog(), QStringList{S("B:GoUp")});
  B->GoUpAnswer = false;
  Link->GoUp(A.get());
  // When all refuse, the sender is asked last, though it was registered first. Without a sender,
  // as below, the plain order of registration holds.
  EXPECT_EQ(TakeLog(), (QStringList{S("B:GoUp"), S("C:GoUp"), S("A:GoUp")}));
  Link->GoUp();
  EXPECT_EQ(TakeLog(), (QStringList{S("A:GoUp"), S("B:GoUp"), S("C:GoUp")}));
}

TEST_F(ShellLinkTest, AControlUnregisteredWhileTheNewsGoesRoundHearsNoMore)
{
  // B takes C off the link when it hears of a folder, and then itself.
  B->AfterCall = [&] {
    // This runs inside the link's own round, after B was called and before C is reached. The link
    // must cope with its list of controls shrinking at that moment and must skip C.
    Link->UnregisterShellControl(C);
    Link->UnregisterShellControl(B);
  };
  Link->PathChanged(A.get(), Item(S("/data")));
  EXPECT_EQ(TakeLog(), QStringList{S("B:ChangePath:/data")});
  Link->Refresh(rfFull);
  EXPECT_EQ(TakeLog(), QStringList{S("A:Refresh:0:nil")});
  EXPECT_FALSE(Link->IsRegistered(B.get()));

  // Registering twice keeps one entry; the link's end tells the controls, last first.
  Link->RegisterShellControl(C);
  Link->RegisterShellControl(C);
  Link->SelectAll();
  EXPECT_EQ(TakeLog(), (QStringList{S("A:SelectAll"), S("C:SelectAll")}));
  // This drops the fixture's reference and ends the link. The controls are told so that none keeps
  // a pointer to it; B was taken off before and hears nothing.
  Link = nullptr;
  EXPECT_EQ(TakeLog(), (QStringList{S("C:SetShellLink:nil"), S("A:SetShellLink:nil")}));
}

TEST_F(ShellLinkTest, TheVetoIsAskedOncePerFolder)
{
  int lAsked = 0;
  Link->OnNavigating = [&](IInterface*, const Ref<IItemIdList>& pFolder, bool& pCancel) {
    ++lAsked;
    pCancel = pFolder->Path() == S("/secret");
  };
  Link->PathChanged(A.get(), Item(S("/secret")));
  Link->PathChanged(A.get(), Item(S("/secret")));
  // The refusal is remembered for that folder, so a control that reports it again doesn't make the
  // user answer twice. A different folder is asked about anew, as the count of 2 below shows.
  EXPECT_EQ(lAsked, 1);
  EXPECT_TRUE(TakeLog().isEmpty());
  EXPECT_FALSE(Link->CurrentFolderItemIdList());
  Link->PathChanged(A.get(), Item(S("/open")));
  EXPECT_EQ(lAsked, 2);
  EXPECT_EQ(TakeLog().size(), 2);
}

TEST_F(ShellLinkTest, HistoryMovesSpreadTheFolderToAllControlsOnce)
{
  for (const char* lPath : {"/a", "/b", "/c"})
    Link->PathChanged(A.get(), Item(S(lPath)));
  TakeLog();
  EXPECT_EQ(Link->Count(), 3);
  // The position goes from 2 to 0. A history move has no sender, so A hears of it too, and the
  // three entries stay, because showing an old folder must not add it again.
  Link->MoveBack(2);
  EXPECT_EQ(TakeLog(), (QStringList{S("A:ChangePath:/a"), S("B:ChangePath:/a"), S("C:ChangePath:/a")}));
  EXPECT_EQ(Link->Position(), 0);
  EXPECT_EQ(History->Paths(), (QStringList{S("/a"), S("/b"), S("/c")}));
  // At the first entry there is no way back.
  EXPECT_FALSE(Link->IsMovePossible(-1));
  Link->MoveBack(1);
  EXPECT_TRUE(TakeLog().isEmpty());
  Link->MoveForward(1);
  EXPECT_EQ(Link->CurrentFolderItemIdList()->Path(), S("/b"));
  EXPECT_EQ(TakeLog().size(), 3);

  // The link turns -1 down and the position stays 1; the test history would have stored it.
  Link->SetPosition(-1);
  EXPECT_EQ(Link->Position(), 1);
  Link->Clear();
  // The current folder "/b" survives as the one entry, although TTestHistory::Clear itself keeps
  // nothing.
  EXPECT_EQ(History->Paths(), QStringList{S("/b")});
}

TEST_F(ShellLinkTest, SwitchShellLinkMovesAControlFromOneLinkToAnother)
{
  const Ref<TQivShellLink> lOther = Make<TQivShellLink>(Ref<IQivShellHistory>(Make<TTestHistory>()));
  const Ref<TFakeControl> lD = Make<TFakeControl>(S("D"), Log);
  // SwitchShellLink takes this field by reference: it reads the old link from it, to leave that
  // one, and writes the new one into it. The result is true only if the link changed.
  TQivShellLink* lField = nullptr; // the control's own link field, as its setter keeps it

  EXPECT_TRUE(SwitchShellLink(lD.get(), lField, Link.get()));
  EXPECT_EQ(lField, Link.get());
  EXPECT_TRUE(Link->IsRegistered(lD.get()));
  EXPECT_FALSE(SwitchShellLink(lD.get(), lField, Link.get())); // already there
  Link->SelectAll(A.get());
  EXPECT_EQ(TakeLog(), (QStringList{S("B:SelectAll"), S("C:SelectAll"), S("D:SelectAll")})); // once

  EXPECT_TRUE(SwitchShellLink(lD.get(), lField, lOther.get()));
  EXPECT_EQ(lField, lOther.get());
  EXPECT_FALSE(Link->IsRegistered(lD.get()));
  EXPECT_TRUE(lOther->IsRegistered(lD.get()));
  Link->SelectAll(A.get());
  lOther->SelectAll();
  // B and C come from the first link and D from the other. Had D stayed registered with the first,
  // it would appear twice.
  EXPECT_EQ(TakeLog(), (QStringList{S("B:SelectAll"), S("C:SelectAll"), S("D:SelectAll")}));

  EXPECT_TRUE(SwitchShellLink(lD.get(), lField, nullptr));
  EXPECT_EQ(lField, nullptr);
  EXPECT_FALSE(lOther->IsRegistered(lD.get()));
  EXPECT_FALSE(SwitchShellLink(lD.get(), lField, nullptr));
  EXPECT_TRUE(TakeLog().isEmpty()); // the switch itself tells the control nothing
}

TEST_F(ShellLinkTest, ChangesOfTheSelectionListRefreshEveryControlsCheckBoxes)
{
  QTemporaryDir lTemp;
  ASSERT_TRUE(lTemp.isValid());
  const QString lRoot = lTemp.path();
  ASSERT_TRUE(QDir(lRoot).mkdir(S("d")));
  for (const char* lName : {"f", "g"}) {
    QFile lFile(lRoot + QLatin1Char('/') + QLatin1String(lName));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  }
  // A change of the list has no sender, so one line per control is expected, in order of
  // registration, such as "A:Refresh:2:" followed by the path.
  const auto lRefreshedEverywhere = [](const QString& pPath) {
    QStringList lCalls;
    for (const char* lControl : {"A", "B", "C"})
      lCalls << QStringLiteral("%1:Refresh:%2:%3").arg(QLatin1String(lControl)).arg(int(rfCheckboxes)).arg(pPath);
    return lCalls;
  };
  auto lOwned = std::make_shared<TQivSelectionList>();
  // The shared pointer is moved into the link, so a plain one is kept to make changes through. It
  // must not be used once the link has been given another list.
  TQivSelectionList* const lSelection = lOwned.get();
  Link->SetSelectionList(std::move(lOwned));

  // A file checked, a folder checked (its item without "/*"), a check taken back.
  lSelection->AddPathToSelection(lRoot + S("/f"));
  EXPECT_EQ(TakeLog(), lRefreshedEverywhere(lRoot + S("/f")));
  lSelection->AddPathToSelection(lRoot + S("/d"));
  EXPECT_EQ(TakeLog(), lRefreshedEverywhere(lRoot + S("/d")));
  lSelection->RemovePathFromSelection(lRoot + S("/f"));
  EXPECT_EQ(TakeLog(), lRefreshedEverywhere(lRoot + S("/f")));

  // An update tells once, at its end, for all items.
  lSelection->BeginUpdate();
  // Clearing and adding inside the update stay silent. EndUpdate then sends one refresh without an
  // item, since more than one check may have changed.
  lSelection->Clear();
  lSelection->AddPathToSelection(lRoot + S("/g"));
  EXPECT_TRUE(TakeLog().isEmpty());
  lSelection->EndUpdate();
  EXPECT_EQ(TakeLog(), lRefreshedEverywhere(S("nil")));

  // A disabled link passes none on, as it passes no refresh.
  Link->SetEnabled(false);
  lSelection->AddPathToSelection(lRoot + S("/f"));
  EXPECT_TRUE(TakeLog().isEmpty());
  // Enabling the link doesn't catch up on the change made meanwhile, and setting another list
  // below tells nothing either: the last expectation finds only the refresh for "/g".
  Link->SetEnabled(true);

  // A new list replaces it: its changes are passed on.
  auto lNext = std::make_shared<TQivSelectionList>();
  TQivSelectionList* const lNextSelection = lNext.get();
  Link->SetSelectionList(std::move(lNext));
  lNextSelection->AddPathToSelection(lRoot + S("/g"));
  EXPECT_EQ(TakeLog(), lRefreshedEverywhere(lRoot + S("/g")));
}

TEST(ShellLinkComponent, VersionAndHistoryAreTheLinks)
{
  const Ref<TQivShellLink> lLink = Make<TQivShellLink>(Ref<IQivShellHistory>(Make<TTestHistory>()));
  EXPECT_EQ(lLink->Version(), S("TQivShellLink V12.3.0.931"));
  // The version can also be read by name through Qt's property system, with the same text as from
  // the method.
  EXPECT_EQ(lLink->property("Version").toString(), S("TQivShellLink V12.3.0.931"));
  EXPECT_TRUE(lLink->ShowParentFolderItem());
  // A link can't exist without a history, so a null one is refused at construction and not at the
  // first move.
  EXPECT_THROW(Make<TQivShellLink>(Ref<IQivShellHistory>()), EArgumentNilException);
}

TEST(GlobalCustomIconHandler, AnswersWhatTheLastQuestionLeft)
{
  EXPECT_FALSE(TGlobalCustomIconHandler::HasCustomization(nullptr, S("/x")));
  // The hook is global to the process. It is cleared at the end, because its effect would
  // otherwise reach tests that run later.
  TGlobalCustomIconHandler::SetOnGetCustomIconForPath(
      [](QObject*, const QString& pPath, TCustomizeIconEventArgs& pArgs) {
        if (pPath == S("/home"))
          pArgs.SetCaption(S("Home"));
      });
  EXPECT_TRUE(TGlobalCustomIconHandler::HasCustomization(nullptr, S("/home")));
  // GetCustomization takes no path and returns what the last HasCustomization call left, so the
  // question must come first and no other may come between.
  EXPECT_EQ(TGlobalCustomIconHandler::GetCustomization().fCaption, S("Home"));
  // The next question starts from nothing.
  EXPECT_FALSE(TGlobalCustomIconHandler::HasCustomization(nullptr, S("/tmp")));
  EXPECT_TRUE(TGlobalCustomIconHandler::GetCustomization().fCaption.isEmpty());
  TGlobalCustomIconHandler::SetOnGetCustomIconForPath({});
}

} // namespace
