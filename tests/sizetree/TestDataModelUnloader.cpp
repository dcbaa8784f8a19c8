// The data model unloader: its policy (settings, run mode and post-scan actions) and the
// unloading of a folder's children.
#include "core/composition/Qiv.ServiceLocator.h"
#include "sizetree/Korvalin.DataModel.Unloader.h"
#include "tests/sizetree/FolderTestSupport.h"
#include "tests/sizetree/TopSizeListTestSupport.h"

#include <gtest/gtest.h>

namespace {

class TTestPostScanAction : public TInterfacedObject, public virtual IPostScanAction
{
public:
  TTestPostScanAction(TMediaType pMedium, double pDepth)
      : fMedium(pMedium)
      , fLevel(TRecursionLevel::Create(Own(vt_DirLevel), pDepth, false, {htFolder, htFileCollection}, nullptr))
  {
  }
  TMediaType GetMediaType() override { return fMedium; }
  TRecursionLevel GetRecursionlevel() override { return fLevel; }

private:
  const TMediaType fMedium;
  const TRecursionLevel fLevel;
};

class TTestParentAction : public TInterfacedObject, public virtual IParentAction
{
public:
  TTestParentAction() = default;
  explicit TTestParentAction(TPostScanActions pActions)
      : fActions(std::move(pActions))
  {
  }
  TPostScanActions PostScanActions() override { return fActions; }

private:
  TPostScanActions fActions;
};

struct TAction
{
  TMediaType Medium;
  double Depth;
};

// An empty list still yields a handler, just one without actions. That differs from a null
// handler: under the same settings the policy allows unloading for the former and forbids it for
// the latter.
Ref<IParentAction> Handler(std::initializer_list<TAction> pActions)
{
  TPostScanActions lActions;
  for (const TAction& lAction : pActions)
    lActions.append(Make<TTestPostScanAction>(lAction.Medium, lAction.Depth));
  return Make<TTestParentAction>(lActions);
}

TModelSettings Settings(bool pUnloadFiles, bool pNoGui, bool pCloseAfterExport)
{
  TModelSettings lSettings;
  lSettings.UnloadFiles = pUnloadFiles;
  lSettings.NOGUI = pNoGui;
  lSettings.CloseAfterExport = pCloseAfterExport;
  return lSettings;
}

// Unloading needs UnloadFiles, a handler, and either NOGUI or an unattended run that closes after
// export. Screen actions count neither as a medium nor towards the level, and the deepest
// remaining action sets the level: Excel 2, screen 9 and Excel 5 give 5. Two different export
// media forbid unloading, yet the level is still reported, here 3.
TEST(DataModelUnloadPolicy, FollowsTheSettingsTheRunModeAndTheExportMedia)
{
  struct
  {
    const char* Name;
    TModelSettings Settings;
    bool Unattended;
    Ref<IParentAction> Handler;
    bool CanUnload;
    bool HasUnloadLevel;
    double Level;
  } const lCases[] = {
      {"UnloadFiles off", Settings(false, true, true), true, Handler({{cmExcel, 2}}), false, false, 0},
      {"interactive", Settings(true, false, true), false, Handler({{cmExcel, 2}}), false, false, 0},
      {"unattended, stays open", Settings(true, false, false), true, Handler({{cmExcel, 2}}), false, false, 0},
      {"unattended, closes", Settings(true, false, true), true, Handler({{cmExcel, 2}}), true, true, 2},
      {"NOGUI", Settings(true, true, false), false, Handler({{cmExcel, 2}}), true, true, 2},
      {"no handler", Settings(true, true, true), true, nullptr, false, false, 0},
      {"two media", Settings(true, true, true), true, Handler({{cmExcel, 2}, {cmPDF, 3}}), false, true, 3},
      {"one medium", Settings(true, true, true), true, Handler({{cmExcel, 2}, {cmScreen, 9}, {cmExcel, 5}}), true, true,
       5},
      {"screen only", Settings(true, true, true), true, Handler({{cmScreen, 2}, {cmScreen, 4}}), true, false, 0},
      {"no actions", Settings(true, true, true), true, Handler({}), true, false, 0},
  };
  for (const auto& lCase : lCases) {
    const TDataModelUnloadPolicy lPolicy =
        TDataModelUnloadPolicy::Compute(lCase.Settings, lCase.Unattended, lCase.Handler);
    EXPECT_EQ(lPolicy.CanUnload, lCase.CanUnload) << lCase.Name;
    EXPECT_EQ(lPolicy.HasUnloadLevel, lCase.HasUnloadLevel) << lCase.Name;
    // Rows without an unload level hold 0 only as a filler, so the value is not compared for them.
    if (lCase.HasUnloadLevel) {
      EXPECT_EQ(lPolicy.UnloadRecursionLevel.Value, lCase.Level) << lCase.Name;
    }
  }
}

// The process policy from the current settings, the run mode and the container.
class DataModelUnloader : public ::testing::Test
{
protected:
  void TearDown() override
  {
    if (fTop)
      fTop->Remove(false);
    TDataModelUnloadPolicy::Reset();
    TModelSettings::SetCurrent(nullptr);
    TQivGlobalContainer::Finalize();
  }

  // Publishes settings of an unattended export run, registers a handler with one export
  // when pWithHandler, and forgets the policy.
  void PrepareRun(bool pUnloadFiles, bool pWithHandler)
  {
    // NOGUI and CloseAfterExport are both on, which leaves UnloadFiles and the handler as the only
    // conditions that vary between runs.
    TModelSettings::SetCurrent(std::make_shared<const TModelSettings>(Settings(pUnloadFiles, true, true)));
    if (pWithHandler) {
      TQivGlobalContainer::RegisterType<IParentAction, TTestParentAction>().DelegateTo([](const QVariantList&) {
        return Ref<IInterface>(Handler({{cmCSV, 1}}));
      });
    }
    TQivGlobalContainer::Build();
    // Forgetting the policy makes the next query compute it from the settings and container just
    // set up, instead of repeating the answer of an earlier run.
    TDataModelUnloadPolicy::Reset();
  }

  // fTop with the sub-folders a and b, each with files.
  void MakeTree()
  {
    for (const char* lName : {"a", "b"}) {
      Ref<IFolderData> lChild = fTop->CreateSubItem(Make<TFolderTestItem>(QString::fromLatin1(lName), true));
      // Each child adds 2 times 10, so the two children bring fTop to a total size of 40.
      lChild->AddSizesRecursive(MakeLevel(fRoot.get(), 2, 10));
      // The extra references keep the children available for inspection after fTop has let go of
      // them.
      fChildren.append(lChild);
    }
  }

  // Must stay declared before fTop, whose initializer uses it; members are destroyed in reverse
  // order, so this reference is also released last.
  Ref<TFolderTestRoot> fRoot = Make<TFolderTestRoot>();
  Ref<IFolderData> fTop = MakeRootFolder(fRoot.get());
  QList<Ref<IFolderData>> fChildren;
};

TEST_F(DataModelUnloader, UnloadsEveryChildWhenThePolicyAllowsIt)
{
  PrepareRun(true, true);
  EXPECT_TRUE(CanUnload());
  EXPECT_TRUE(HasUnloadLevel());
  // The level comes from the depth of the single CSV action that PrepareRun registers.
  EXPECT_EQ(GetUnloadRecursionLevel().Value, 1);
  MakeTree();
  Make<TDataModelUnloader>()->Unload(fTop, false);
  for (const Ref<IFolderData>& lChild : fChildren)
    EXPECT_TRUE(lChild->GetFolderState().Contains(fsDisposed));
  EXPECT_EQ(fTop->GetSubFolders()->GetCount(), 0);
  EXPECT_EQ(fTop->GetPlainValue(Own(vt_Size)), 40); // the totals stay
}

TEST_F(DataModelUnloader, KeepsEveryChildWhenThePolicyForbidsIt)
{
  struct
  {
    const char* Name;
    bool UnloadFiles;
    bool WithHandler;
  } const lCases[] = {{"UnloadFiles off", false, true}, {"no handler registered", true, false}};
  for (const auto& lCase : lCases) {
    PrepareRun(lCase.UnloadFiles, lCase.WithHandler);
    MakeTree();
    Make<TDataModelUnloader>()->Unload(fTop, false);
    EXPECT_FALSE(CanUnload()) << lCase.Name;
    EXPECT_EQ(fTop->GetSubFolders()->GetCount(), 2) << lCase.Name;
    for (const Ref<IFolderData>& lChild : fChildren)
      EXPECT_FALSE(lChild->GetFolderState().Contains(fsDisposed)) << lCase.Name;
    fTop->Remove(false);
    fTop = MakeRootFolder(fRoot.get());
    fChildren.clear();
    // Drops the first case's handler registration; the second case relies on finding none.
    TQivGlobalContainer::Finalize();
  }
}

TEST_F(DataModelUnloader, ThePolicyIsComputedOnceForTheProcess)
{
  PrepareRun(true, true);
  EXPECT_TRUE(CanUnload());
  // These settings alone would forbid unloading, so a second true answer can only come from the
  // policy computed before the change.
  TModelSettings::SetCurrent(std::make_shared<const TModelSettings>(Settings(false, false, false)));
  EXPECT_TRUE(CanUnload());
}

TEST_F(DataModelUnloader, ANonFolderOrAFolderWithoutChildrenIsLeftAlone)
{
  PrepareRun(true, true);
  Ref<TListTestRoot> lRoot = Make<TListTestRoot>();
  Ref<TListTestFile> lFile = Make<TListTestFile>(lRoot.get(), QStringLiteral("/data/f"), 5);
  Make<TDataModelUnloader>()->Unload(lFile, true);
  EXPECT_EQ(lFile->GetSize(), 5);
  Make<TDataModelUnloader>()->Unload(nullptr, true);

  // Gives fTop files but no sub-folders: 3 times 7 makes the 21 expected below. Unload must not
  // dispose of the folder it is handed.
  fTop->AddSizesRecursive(MakeLevel(fRoot.get(), 3, 7));
  Make<TDataModelUnloader>()->Unload(fTop, true);
  EXPECT_FALSE(fTop->GetFolderState().Contains(fsDisposed));
  EXPECT_EQ(fTop->GetPlainValue(Own(vt_Size)), 21);
}

TEST_F(DataModelUnloader, IsTheContainersDataModelUnloaderOnceRegistered)
{
  RegisterDataModelUnloader();
  TQivGlobalContainer::Build();
  EXPECT_TRUE(Supports<TDataModelUnloader>(TQivGlobalContainer::Resolve<IDataModelUnloader>()));
}

} // namespace
