// The helpers beside the shell item: the time-boxed questions (answered in time, timed out,
// cancelled while waited for), archives answered without a work item, links made without
// replacing anything, and the search folder's validity.
#include "core/threading/Qiv.Threading.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/QivItemIdList.Helpers.h"
#include "tests/sizetree/HierarchicalDataTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

// An item whose Reload and SpecialFolder wait until the test opens the gate: a network
// item that does not answer.
class THangingItem : public TTestItemIdList
{
public:
  explicit THangingItem(QString pPath, std::shared_future<void> pGate)
      : TTestItemIdList(std::move(pPath))
      , fGate(std::move(pGate))
  {
  }
  bool Reload() override
  {
    // The overrides return answers that differ from those given on a time-out: true here against
    // false, and SF_PERSONAL below against SF_UNKNOWN. An answer that slipped through would
    // therefore show.
    fGate.wait();
    return true;
  }
  TQivShellFolder SpecialFolder() override
  {
    fGate.wait();
    return SF_PERSONAL;
  }
  bool HasAttributes(uint32_t) override
  {
    fGate.wait();
    return true;
  }

private:
  // The item holds its own share of the future's state, so a question still waiting on another
  // thread does not depend on the test's promise staying alive.
  std::shared_future<void> fGate;
};

class TItemIdListHelperTest : public ::testing::Test
{
protected:
  // Without this, threads stuck in a hanging item would never return. A promise can be set once,
  // so a test must not open the gate itself.
  void TearDown() override { fGate.set_value(); } // the timed-out questions run to their end
  std::promise<void> fGate;
  // A promise gives out its future once and throws on a second request, so a test can make one
  // hanging item.
  Ref<IItemIdList> Hanging(const char* pPath) { return Make<THangingItem>(S(pPath), fGate.get_future().share()); }
  QTemporaryDir fDir;
};

TEST_F(TItemIdListHelperTest, QuestionsAnsweredInTime)
{
  const Ref<IItemIdList> lFolder = Make<TQivItemIdList>(fDir.path());
  bool lFinished = false;
  EXPECT_TRUE(TItemIdListHelper::TryReload(lFolder, 60000, lFinished, nullptr));
  EXPECT_TRUE(lFinished);
  EXPECT_FALSE(TItemIdListHelper::TryIsInvalid(lFolder, 60000, nullptr));
  EXPECT_TRUE(TItemIdListHelper::TryIsInvalid(Make<TQivItemIdList>(fDir.path() + S("/none")), 60000, nullptr));
  lFinished = false;
  // The folder is empty, so the answer is no. lFinished being true is what tells this real no from
  // a question that got no answer in time.
  EXPECT_FALSE(TItemIdListHelper::TryHasSubFolders(lFolder, 60000, true, lFinished, nullptr));
  EXPECT_TRUE(lFinished);
  ASSERT_TRUE(QDir(fDir.path()).mkdir(S("sub")));
  // Asked of a new item, because lFolder had already been asked before "sub" was made.
  EXPECT_TRUE(TItemIdListHelper::TryHasSubFolders(Make<TQivItemIdList>(fDir.path()), 60000, true, lFinished, nullptr));
  EXPECT_EQ(TItemIdListHelper::TryGetSpecialFolder(lFolder, 60000, lFinished, nullptr), SF_FILESYSTEMFOLDER);
  EXPECT_TRUE(lFinished);
}

TEST_F(TItemIdListHelperTest, QuestionsThatDoNotFinishGiveTheTimeOutAnswers)
{
  const Ref<IItemIdList> lItem = Hanging("/net/server/share");
  for (const int lStopAfter : {0, 39, 80}) {
    // The flag starts as true before each question, so the check below proves that the call
    // cleared it.
    bool lFinished = true;
    EXPECT_FALSE(TItemIdListHelper::TryReload(lItem, lStopAfter, lFinished, nullptr)) << lStopAfter;
    EXPECT_FALSE(lFinished) << lStopAfter;
    lFinished = true;
    EXPECT_EQ(TItemIdListHelper::TryGetSpecialFolder(lItem, lStopAfter, lFinished, nullptr), SF_UNKNOWN);
    EXPECT_FALSE(lFinished);
    lFinished = true;
    EXPECT_FALSE(TItemIdListHelper::TryHasSubFolders(lItem, lStopAfter, false, lFinished, nullptr));
    EXPECT_FALSE(lFinished);
    // There is no finished flag here: an item that does not answer in time simply counts as
    // invalid, and a caller cannot tell the two apart.
    EXPECT_TRUE(TItemIdListHelper::TryIsInvalid(lItem, lStopAfter, nullptr)) << lStopAfter;
  }
}

TEST_F(TItemIdListHelperTest, ACancellationEndsTheWait)
{
  const Ref<IItemIdList> lItem = Hanging("/net/server/share");
  const Ref<ICancellationToken> lToken = TCancellationToken::Construct();
  // The thread may cancel before the wait begins or during it, and both have to end it. The token
  // stays cancelled, so the TryIsInvalid below does not wait a minute either.
  std::thread lCanceller([&] { lToken->Cancel(); });
  bool lFinished = true;
  // Without the cancellation this waits a minute; the test's guard would notice.
  EXPECT_FALSE(TItemIdListHelper::TryReload(lItem, 60000, lFinished, lToken));
  EXPECT_FALSE(lFinished);
  EXPECT_TRUE(TItemIdListHelper::TryIsInvalid(lItem, 60000, lToken));
  // A std::thread must be joined before it is destroyed, or the program ends. The checks above are
  // EXPECTs, which do not return, so this line is reached even when one fails.
  lCanceller.join();
}

TEST_F(TItemIdListHelperTest, ArchivesHaveSubFoldersOnlyOutsideTheFileSystem)
{
  const Ref<IItemIdList> lArchive = Hanging("/data/Archive.ZIP"); // never asked: it would hang
  bool lFinished = false;
  // Even with no time to wait the question counts as finished, because the answer comes from the
  // extension, compared without regard to case. Limited to the file system, an archive is a mere
  // file and the answer below is no.
  EXPECT_TRUE(TItemIdListHelper::TryHasSubFolders(lArchive, 0, false, lFinished, nullptr));
  EXPECT_TRUE(lFinished);
  lFinished = false;
  EXPECT_FALSE(TItemIdListHelper::TryHasSubFolders(lArchive, 0, true, lFinished, nullptr));
  EXPECT_TRUE(lFinished);
  EXPECT_TRUE(TItemIdListHelper::HasSubFolders(lArchive, false));
}

TEST_F(TItemIdListHelperTest, LinksAreMadeBesideWhatIsThereNeverOverIt)
{
  QFile lFile(fDir.path() + S("/target.txt"));
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write("content");
  lFile.close();
  ASSERT_TRUE(QDir(fDir.path()).mkdir(S("links")));
  const Ref<IItemIdList> lTarget = Make<TQivItemIdList>(lFile.fileName());
  const QString lLinks = fDir.path() + S("/links");

  // An empty name lets the link take the name of its target.
  const Ref<IItemIdList> lLink = TShellLinkHelper::AddLinkTo(lTarget, lLinks, QString());
  ASSERT_TRUE(lLink);
  EXPECT_EQ(lLink->Path(), lLinks + S("/target.txt"));
  EXPECT_TRUE(lLink->HasAttributes(SFGAO_LINK));
  EXPECT_TRUE(TShellLinkHelper::Resolve(lLink)->Equals(lTarget, ilcExact));
  EXPECT_TRUE(TShellLinkHelper::Resolve(lLinks + S("/target.txt"))->Equals(lTarget, ilcExact));
  // For an item that is no link the result is null, unlike LinkTarget, which gives the item
  // itself.
  EXPECT_FALSE(TShellLinkHelper::Resolve(lTarget)); // no link

  try {
    // The link would have to take the place of the file it points to, and the content would be
    // lost.
    TShellLinkHelper::AddLinkTo(lTarget, fDir.path(), S("target.txt")); // the target's own name
    ADD_FAILURE() << "replaced";
  } catch (const ENavloraError& lError) {
    EXPECT_EQ(lError.ErrorCode, uint32_t(ERROR_ALREADY_EXISTS));
  }
  // A new item is made for this check, so the answer comes from the disk as it is after the
  // refused call.
  EXPECT_FALSE(Make<TQivItemIdList>(lFile.fileName())->HasAttributes(SFGAO_LINK));
  // The name would lead out of the links folder into its parent, which is where the next line
  // looks for it.
  EXPECT_THROW(TShellLinkHelper::AddLinkTo(lTarget, lLinks, S("../escape")), ENavloraError);
  EXPECT_FALSE(QFileInfo::exists(fDir.path() + S("/escape")));
  // A missing folder or a missing target gives null, while a name that is taken or not allowed
  // raises an error; callers have to handle both.
  EXPECT_FALSE(TShellLinkHelper::AddLinkTo(lTarget, QString(), S("x")));
  EXPECT_FALSE(TShellLinkHelper::AddLinkTo(Make<TQivItemIdList>(fDir.path() + S("/none")), lLinks, S("x")));
}

TEST_F(TItemIdListHelperTest, SearchFoldersNeedAQueryAndAScope)
{
  const Ref<IItemIdList> lScope = Make<TQivItemIdList>(fDir.path());
  const Ref<IItemIdList> lSearch = TQivSearchFolder::CreateSearchFolder(S("report"), lScope);
  EXPECT_FALSE(lSearch->IsInvalid());
  EXPECT_TRUE(lSearch->IsSlow());
  // A search has no path of its own and shows that of its scope, so a path alone cannot tell the
  // two apart.
  EXPECT_EQ(lSearch->Path(), fDir.path());
  EXPECT_EQ(dynamic_cast<TQivSearchFolder*>(lSearch.get())->SearchScope().get(), lScope.get());
  EXPECT_TRUE(TQivSearchFolder::CreateSearchFolder(S("  "), lScope)->IsInvalid());
  EXPECT_TRUE(TQivSearchFolder::CreateSearchFolder(S("report"), nullptr)->IsInvalid());
  EXPECT_TRUE(
      TQivSearchFolder::CreateSearchFolder(S("report"), Make<TQivItemIdList>(fDir.path() + S("/none")))->IsInvalid());
}

TEST_F(TItemIdListHelperTest, SearchFoldersDifferFromTheirScopeAndFromOtherQueries)
{
  const Ref<IItemIdList> lScope = Make<TQivItemIdList>(fDir.path());
  const Ref<IItemIdList> lReport = TQivSearchFolder::CreateSearchFolder(S("report"), lScope);
  // The scope is a second object for the same path: two searches are equal by query and scope
  // path, not by sharing the scope object.
  const Ref<IItemIdList> lSameReport =
      TQivSearchFolder::CreateSearchFolder(S("report"), Make<TQivItemIdList>(fDir.path()));
  const Ref<IItemIdList> lOther = TQivSearchFolder::CreateSearchFolder(S("notes"), lScope);
  // Both ways round: the history and the shell link compare from either side.
  EXPECT_FALSE(lScope->Equals(lReport, ilcExact));
  EXPECT_FALSE(lReport->Equals(lScope, ilcExact));
  EXPECT_TRUE(lReport->Equals(lSameReport, ilcExact));
  EXPECT_FALSE(lReport->Equals(lOther, ilcExact));
  // Scope and search share a path, so the order needs a rule of its own: the plain folder comes
  // before the search in it.
  EXPECT_LT(lScope->CompareTo(lReport, ilcExact), 0);
  EXPECT_GT(lReport->CompareTo(lScope, ilcExact), 0);
  // Which of two queries comes first is left open. What counts is that swapping the sides flips
  // the sign, as sorting relies on it.
  EXPECT_EQ(lReport->CompareTo(lOther, ilcExact), -lOther->CompareTo(lReport, ilcExact));
  EXPECT_EQ(lReport->DisplayName(dnfInFolder), S("report"));
  EXPECT_EQ(lReport->DisplayName(dnfPath), fDir.path());
  // A history keeps the scope and the search as two entries.
  Ref<TPidlHistory> lHistory = Make<TPidlHistory>();
  lHistory->Add(lScope);
  lHistory->Add(lReport);
  EXPECT_EQ(lHistory->Count(), 2);
}

TEST_F(TItemIdListHelperTest, LocalFoldersAreNoNetworkPaths)
{
  const Ref<IItemIdList> lFolder = Make<TQivItemIdList>(fDir.path());
  EXPECT_FALSE(TItemIdListHelper::IsNetworkPath(lFolder));
  // A local folder counts as reachable even with no time to wait.
  EXPECT_TRUE(TItemIdListHelper::IsNetworkPathReachable(lFolder, 0, nullptr));
  EXPECT_TRUE(TItemIdListHelper::IsNullOrInvalid(nullptr));
  EXPECT_TRUE(TItemIdListHelper::IsNullOrInvalid(TQivItemIdList::InvalidItem()));
}

} // namespace
