// The small work items over result rows: the existence check of one row and its two
// answers, and the child rows of a folder row with the totals of their subtrees, their
// match reason from the row at the top, and links entered only when the settings follow
// them (and then never a folder above).
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.Lists.h"
#include "search/engine/Search.Results.h"
#include "search/engine/Search.WorkItems.h"
#include "tests/search/RootOperationsTestSupport.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace SearchRunTest;

namespace {

// A folder row of the search container's roots for pPath, with the reason pReason.
Ref<IHierarchicalObject> ResultRowOf(const QString& pPath, const QString& pReason)
{
  // The rows made here ask for the same root "/", which is created only if it is not there yet.
  const Ref<IHierarchicalRoot> lRoot =
      TSearchContainer::Instance()->GetSearchRoots()->CreateRootIfNotExists(QStringLiteral("/"), true);
  const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(lRoot);
  lItem->SetFullPath(pPath);
  // The attributes are set by hand and not read from the disk, so a row can also be made for a
  // path that does not exist, such as "gone.txt".
  lItem->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(0x10));
  return Make<TSearchResultData>(lItem, nullptr, Ref<IMatchReason>(Make<TMatchResult>(pReason)));
}

// The child rows of pRow: name -> size, and their reasons.
QMap<QString, int64_t> ChildSizes(const Ref<IHierarchicalObject>& pRow)
{
  // Sorted by name, so a comparison does not depend on the order in which the rows were added. A
  // second row of the same name would replace the first.
  QMap<QString, int64_t> lSizes;
  for (const Ref<IHierarchicalObject>& lChild : Supports<IHierarchicalParent>(pRow)->GetChildList()->ToArray())
    lSizes.insert(lChild->GetObjectName(), lChild->GetSize());
  return lSizes;
}

// Publishes the enumerator flags pFlags for the life of the object.
class TEnumeratorFlagsScope
{
public:
  explicit TEnumeratorFlagsScope(THierarchicalEnumeratorFlags pFlags)
      : fFormer(TModelSettings::Current())
  {
    // Works on a copy of the published settings, so the other settings keep their values and the
    // former object stays unchanged for the way back.
    auto lSettings = std::make_shared<TModelSettings>(*fFormer);
    lSettings->HierarchicalEnumeratorOptions = pFlags;
    TModelSettings::SetCurrent(lSettings);
  }
  // Puts back the very object found at the start. Nested scopes must therefore end in reverse
  // order, as local variables do.
  ~TEnumeratorFlagsScope() { TModelSettings::SetCurrent(fFormer); }

private:
  // Shares ownership, so the former settings stay alive while others are the current ones.
  std::shared_ptr<const TModelSettings> fFormer;
};

} // namespace

TEST(CheckExistenceWorkItem, AnswersThroughTheCallbackOfWhatTheRootSays)
{
  RegisterExistingPathOperations();
  const TSearchTree lTree({QStringLiteral("here.txt=1")});
  ASSERT_TRUE(lTree.IsValid());
  TSearchSettingsScope lSettings;
  struct TCase
  {
    const char* Name;
    Ref<IHierarchicalObject> Item;
    bool Cancelled;
    const char* Expected; // "confirmed", "invalid" or "" (neither)
  };
  // A check that fails and an item without a root get the same answer as an item that is gone. The
  // cancelled check uses the file that exists, so its silence comes from the cancellation and not
  // from the item.
  const QList<TCase> lCases = {
      {"an item that is there", ResultRowOf(lTree.Path(QStringLiteral("here.txt")), {}), false, "confirmed"},
      {"an item that is gone", ResultRowOf(lTree.Path(QStringLiteral("gone.txt")), {}), false, "invalid"},
      {"a check that fails", ResultRowOf(lTree.Path(QStringLiteral("raise.txt")), {}), false, "invalid"},
      {"an item without a root", Make<THierarchicalObject>(nullptr), false, "invalid"},
      {"a cancelled check", ResultRowOf(lTree.Path(QStringLiteral("here.txt")), {}), true, ""},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TCancellationToken> lToken = Make<TCancellationToken>();
    // Cancelled before the work starts, so neither callback may be called.
    if (lCase.Cancelled)
      lToken->Cancel();
    // Collects the answers in order. Joined with commas, a second answer shows up too:
    // "confirmed,invalid" equals none of the expected texts.
    QStringList lHeard;
    // The callbacks refer to local variables of this turn of the loop, and lHeard is read right
    // after DoWork, so the answer has to come before DoWork returns.
    const Ref<TCheckExistenceWorkItem> lCheck = Make<TCheckExistenceWorkItem>(
        lCase.Item, Ref<ICancellationIndicator>(lToken), TWorkDoneEvent(),
        [&](const Ref<IHierarchicalObject>& pItem) {
          EXPECT_EQ(pItem, lCase.Item);
          lHeard.append(QStringLiteral("confirmed"));
        },
        [&](const Ref<IHierarchicalObject>& pItem) {
          EXPECT_EQ(pItem, lCase.Item);
          lHeard.append(QStringLiteral("invalid"));
        });
    lCheck->DoWork();
    EXPECT_EQ(lHeard.join(QLatin1Char(',')), QString::fromUtf8(lCase.Expected));
  }
  // An empty callback is skipped.
  Make<TCheckExistenceWorkItem>(lCases[0].Item, nullptr, TWorkDoneEvent(), TItemEvent(), TItemEvent())->DoWork();
}

TEST(SearchDirectorySizeWorkItem, ChildRowsCarryTheTotalsOfTheirSubtrees)
{
  RegisterSearchServices();
  // "sub" holds 20 bytes itself and 30 in "deep", 50 in all. "loop" leads to the folder that
  // contains "top", "elsewhere" to a folder outside "top" with 5 bytes.
  const TSearchTree lTree({QStringLiteral("top/"), QStringLiteral("top/a.txt=10"), QStringLiteral("top/sub/"),
                           QStringLiteral("top/sub/b.txt=20"), QStringLiteral("top/sub/deep/"),
                           QStringLiteral("top/sub/deep/c.txt=30"), QStringLiteral("top/loop->.."),
                           QStringLiteral("top/elsewhere->../other"), QStringLiteral("other/"),
                           QStringLiteral("other/x.txt=5")});
  ASSERT_TRUE(lTree.IsValid());
  struct TCase
  {
    const char* Name;
    THierarchicalEnumeratorFlags Flags;
    QMap<QString, int64_t> Expected;
  };
  THierarchicalEnumeratorFlags lFollow;
  lFollow.Include(heoFollowLinks);
  // Only "elsewhere" differs between the cases: 0 when links are not followed, 5 when they are.
  // "loop" stays at 0 in both, because following it would lead back into "top". The links keep
  // their rows even when they are not entered.
  const QList<TCase> lCases = {
      {"links not followed",
       THierarchicalEnumeratorFlags(),
       {{QStringLiteral("a.txt"), 10},
        {QStringLiteral("sub"), 50},
        {QStringLiteral("loop"), 0},
        {QStringLiteral("elsewhere"), 0}}},
      {"links followed, a folder above not entered again",
       lFollow,
       {{QStringLiteral("a.txt"), 10},
        {QStringLiteral("sub"), 50},
        {QStringLiteral("loop"), 0},
        {QStringLiteral("elsewhere"), 5}}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TSearchSettingsScope lSettings;
    // Declared after lSettings, so its flags are withdrawn first at the end of the turn.
    const TEnumeratorFlagsScope lFlags(lCase.Flags);
    // A new top row for each case, so the rows of the case before cannot mix with the new ones.
    const Ref<IHierarchicalObject> lTop = ResultRowOf(lTree.Path(QStringLiteral("top")), QStringLiteral("by name"));
    Make<TSearchDirectorySizeWorkItem>(lTop)->DoWork();
    // Compares the whole map, so a missing or an additional child row fails as well as a wrong
    // size.
    EXPECT_EQ(ChildSizes(lTop), lCase.Expected);
    for (const Ref<IHierarchicalObject>& lChild : Supports<IHierarchicalParent>(lTop)->GetChildList()->ToArray()) {
      EXPECT_EQ(lChild->GetFormattedString(Own(vt_MatchReason)),
                QStringLiteral("A parent folder has matched. (by name)"));
      // The parent must be the same row object, not just one with the same path.
      EXPECT_EQ(Supports<IHasParent<Ref<IHierarchicalObject>>>(lChild)->GetParent(), lTop);
    }
    // Comes last, since the checks above still read the child rows and their parent.
    DetachChildRows(lTop);
  }
  // A row below a row takes the reason of the row at the top.
  TSearchSettingsScope lSettings;
  const Ref<IHierarchicalObject> lTop = ResultRowOf(lTree.Path(QStringLiteral("top")), QStringLiteral("by name"));
  Make<TSearchDirectorySizeWorkItem>(lTop)->DoWork();
  Ref<IHierarchicalObject> lSub;
  for (const Ref<IHierarchicalObject>& lChild : Supports<IHierarchicalParent>(lTop)->GetChildList()->ToArray())
    if (lChild->GetObjectName() == QStringLiteral("sub"))
      lSub = lChild;
  // lSub stays null if no row is called "sub"; the work item below needs a row.
  ASSERT_TRUE(lSub);
  // The second item runs on a row that the first one made. Its rows, 20 and 30, add up to the 50
  // that "sub" shows below "top".
  Make<TSearchDirectorySizeWorkItem>(lSub)->DoWork();
  EXPECT_EQ(ChildSizes(lSub), (QMap<QString, int64_t>{{QStringLiteral("b.txt"), 20}, {QStringLiteral("deep"), 30}}));
  // The reason stays "by name" in brackets, as one level higher: the sentence about the parent
  // folder is not wrapped around itself a second time.
  for (const Ref<IHierarchicalObject>& lChild : Supports<IHierarchicalParent>(lSub)->GetChildList()->ToArray())
    EXPECT_EQ(lChild->GetFormattedString(Own(vt_MatchReason)),
              QStringLiteral("A parent folder has matched. (by name)"));
  // Waits until "sub" is checked too, because that row hangs below this one.
  DetachChildRows(lTop);
}

TEST(SearchDirectorySizeWorkItem, ACancelledItemAddsNoRows)
{
  RegisterSearchServices();
  const TSearchTree lTree({QStringLiteral("top/"), QStringLiteral("top/a.txt=10")});
  ASSERT_TRUE(lTree.IsValid());
  TSearchSettingsScope lSettings;
  const Ref<IHierarchicalObject> lTop = ResultRowOf(lTree.Path(QStringLiteral("top")), QStringLiteral("by name"));
  const Ref<TSearchDirectorySizeWorkItem> lItem = Make<TSearchDirectorySizeWorkItem>(lTop);
  // Terminated before it runs, so DoWork starts on an item that is already stopped.
  lItem->Terminate();
  lItem->DoWork();
  // "top" does hold "a.txt", so the empty result is due to the termination and not to an empty
  // folder.
  EXPECT_TRUE(ChildSizes(lTop).isEmpty());
}
