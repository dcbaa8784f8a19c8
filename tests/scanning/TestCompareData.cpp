// What a scan is compared with: creating, asking and resetting the comparison data, and
// the translation of paths between the compared roots.
#include "core/base/Qiv.Exceptions.h"
#include "scanning/Korvalin.ComparePaths.h"
#include "tests/scanning/CompareTestSupport.h"

#include <gtest/gtest.h>

namespace {

const TQivFileTime cDate(uint64_t(133000000000000000ull));

TEST(CompareDataTest, OnlySnapshotsAndPathsCanBeQueriedLive)
{
  const struct
  {
    TScanCompareType Type;
    bool Live;
  } cCases[] = {{sctUnknown, false}, {sctXML, false}, {sctSnapshot, true}, {sctPath, true}};
  for (const auto& lCase : cCases) {
    TCompareData lData;
    lData.CompareType = lCase.Type;
    EXPECT_EQ(lData.CanQueryLiveData(), lCase.Live) << int(lCase.Type);
  }
}

TEST(CompareDataTest, ANewRecordComparesWithNothing)
{
  TCompareData lData;
  EXPECT_EQ(lData.CompareType, sctUnknown);
  EXPECT_EQ(lData.CompareRoot, nullptr);
  EXPECT_EQ(lData.CompareStartNode(), nullptr);
  EXPECT_EQ(lData.CompareObserver, nullptr);
  EXPECT_EQ(lData.Date, TQivFileTime());
  lData.Path = QStringLiteral("x");
  lData.Date = cDate;
  lData.Reset();
  EXPECT_EQ(lData.Path, QString());
  EXPECT_EQ(lData.Date, TQivFileTime());
}

TEST(CompareDataTest, AComparisonWithARootStartsAtItsRootFolderAndObservesIt)
{
  auto lCompareRoot = Make<TCompareTestRoot>(QStringLiteral("/old"));
  auto lFolder = Make<TCompareTestFolder>(QStringLiteral("old"), nullptr);
  lCompareRoot->RootFolder = lFolder;
  auto lObservingRoot = Make<TCompareTestRoot>(QStringLiteral("/data"));

  TCompareData lData(lCompareRoot, lObservingRoot, QStringLiteral("scan of monday"), sctPath, cDate);
  EXPECT_EQ(lData.CompareType, sctPath);
  EXPECT_EQ(lData.Path, QStringLiteral("scan of monday"));
  EXPECT_EQ(lData.Date, cDate);
  EXPECT_EQ(lData.CompareRoot.get(), lCompareRoot.get());
  EXPECT_EQ(lData.CompareStartNode().get(), lFolder.get());
  EXPECT_EQ(lFolder->GetFolderState(), TFolderStates({fsCreatedForComparison, fsIsRoot}));
  EXPECT_EQ(lFolder->GetObjectName(), QStringLiteral("old")) << "only a start folder is renamed";

  // The observer forwards to the observing root without being it (the comparison root
  // must not keep the comparing root alive).
  ASSERT_TRUE(lData.CompareObserver);
  ASSERT_EQ(lCompareRoot->Observers.size(), 1);
  EXPECT_EQ(lCompareRoot->Observers.first(), lData.CompareObserver);
  EXPECT_NE(static_cast<void*>(lData.CompareObserver.get()),
            static_cast<void*>(static_cast<IObserver<Ref<IHierarchicalObject>>*>(lObservingRoot.get())));
  lCompareRoot->Notify(lFolder, tvoChanged);
  EXPECT_EQ(lObservingRoot->Updates, QList<TElementOperation>{tvoChanged});
  lCompareRoot->RootFolder = nullptr;
}

TEST(CompareDataTest, NoObserverWithoutAnObservableRootAndAnObservingOne)
{
  auto lObservable = Make<TCompareTestRoot>(QStringLiteral("/old"));
  auto lObserving = Make<TCompareTestRoot>(QStringLiteral("/data"));
  auto lPlainOld = Make<TPlainCompareTestRoot>(QStringLiteral("/old"));
  auto lPlainNew = Make<TPlainCompareTestRoot>(QStringLiteral("/data"));
  const struct
  {
    const char* Name;
    Ref<IHierarchicalRoot> CompareRoot;
    Ref<IHierarchicalRoot> ObservingRoot;
  } cCases[] = {
      {"comparison root not observable", lPlainOld, lObserving},
      {"observing root no observer", lObservable, lPlainNew},
      {"no observing root", lObservable, nullptr},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TCompareData lData(lCase.CompareRoot, lCase.ObservingRoot, QStringLiteral("p"), sctXML, {});
    EXPECT_EQ(lData.CompareObserver, nullptr);
    EXPECT_TRUE(lObservable->Observers.isEmpty());
    EXPECT_EQ(lData.CompareStartNode(), nullptr) << "a root without folder";
  }
}

TEST(CompareDataTest, AComparisonFromAStartFolderStartsThere)
{
  auto lCompareRoot = Make<TCompareTestRoot>(QStringLiteral("/old"));
  auto lRootFolder = Make<TCompareTestFolder>(QStringLiteral("old"), nullptr);
  lCompareRoot->RootFolder = lRootFolder;
  auto lStart = Make<TCompareTestFolder>(QStringLiteral("start"), lCompareRoot);
  auto lObservingRoot = Make<TCompareTestRoot>(QStringLiteral("/data"));

  TCompareData lData(Ref<IHierarchicalElement>(lStart), lObservingRoot, QStringLiteral("DUMMY"), sctXML, cDate);
  EXPECT_EQ(lData.CompareStartNode().get(), lStart.get());
  EXPECT_EQ(lData.CompareRoot.get(), lCompareRoot.get());
  EXPECT_EQ(lStart->GetFolderState(), TFolderStates({fsCreatedForComparison, fsIsRoot}));
  EXPECT_EQ(lRootFolder->GetFolderState(), TFolderStates());
  EXPECT_EQ(lStart->GetFormattedString(TViewTypeHelper::ToMetaData(vt_Name)), QStringLiteral("DUMMY"));
  EXPECT_EQ(lCompareRoot->Observers.size(), 1);
  lData.Reset();
  lCompareRoot->RootFolder = nullptr;
}

TEST(CompareDataTest, ResetDisposesOnlyWhatWasMadeForTheComparison)
{
  const struct
  {
    const char* Name;
    TRootStates State;
    int Disposals;
  } cCases[] = {
      {"made only for the comparison", rsComparisonSource | rsScanFinished, 1},
      {"scanned by the user", rsScanFinished, 0},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    auto lCompareRoot = Make<TCompareTestRoot>(QStringLiteral("/old"), lCase.State);
    auto lStart = Make<TCompareTestFolder>(QStringLiteral("start"), lCompareRoot);
    auto lObservingRoot = Make<TCompareTestRoot>(QStringLiteral("/data"));
    TCompareData lData(Ref<IHierarchicalElement>(lStart), lObservingRoot, QStringLiteral("p"), sctSnapshot, cDate);
    const auto lObserver = lData.CompareObserver;
    ASSERT_TRUE(lObserver);

    TCompareData lCopy = lData;
    lData.Reset();
    EXPECT_EQ(lCompareRoot->Disposals, lCase.Disposals);
    EXPECT_EQ(lStart->Disposals, 1);
    EXPECT_TRUE(lCompareRoot->Observers.isEmpty());
    EXPECT_EQ(lData.CompareRoot, nullptr);
    EXPECT_EQ(lData.CompareStartNode(), nullptr);
    EXPECT_EQ(lData.Path, QString());
    EXPECT_EQ(lData.Date, TQivFileTime());
    EXPECT_EQ(lData.CompareType, sctSnapshot);
    EXPECT_EQ(lData.CompareObserver, lObserver);
    // A copy keeps what it refers to.
    EXPECT_EQ(lCopy.CompareRoot.get(), lCompareRoot.get());
    EXPECT_EQ(lCopy.Path, QStringLiteral("p"));
  }
}

// ---- paths between the compared roots ----------------------------------------------------

struct TRootForm
{
  const char* Path;
  TRootStates State = 0;
  const char* Delimiter = "/";
};

Ref<IHierarchicalRoot> RootOf(const TRootForm& pForm)
{
  return Make<TCompareTestRoot>(QString::fromUtf8(pForm.Path), pForm.State, QString::fromUtf8(pForm.Delimiter));
}

TEST(ComparePathsTest, TranslatesIntoTheOtherRoot)
{
  const struct
  {
    TRootForm Source;
    TRootForm Target;
    const char* Path;
    const char* Expected;
  } cCases[] = {
      // the root itself, with and without delimiter
      {{"/data"}, {"/old"}, "/data", "/old"},
      {{"/data/"}, {"/old/"}, "/data/", "/old/"},
      {{"/data"}, {"/old"}, "/data/a/b.txt", "/old/a/b.txt"},
      // from and to the file-system root
      {{"/"}, {"/mnt/old"}, "/home/x", "/mnt/old/home/x"},
      {{"/"}, {"/mnt/old"}, "/", "/mnt/old/"},
      {{"/mnt/old"}, {"/"}, "/mnt/old/home", "/home"},
      {{"/mnt/old"}, {"/"}, "/mnt/old", "/"},
      // into a Unix root: percent-encoded; out of one: decoded; between two: untouched
      {{"/data"}, {"/srv", rsUnixPaths}, "/data/a b/c#1", "/srv/a%20b/c%231"},
      {{"/srv", rsUnixPaths}, {"/data"}, "/srv/a%20b/c%231", "/data/a b/c#1"},
      {{"/srv", rsUnixPaths}, {"/srv2", rsUnixPaths}, "/srv/a%20b", "/srv2/a%20b"},
      {{"/data"}, {"/old"}, "/data/a%20b", "/old/a%20b"},
      // another delimiter
      {{"C:\\data", 0, "\\"}, {"/old"}, "C:\\data\\a\\b", "/old/a/b"},
      {{"/old"}, {"C:\\data", 0, "\\"}, "/old/a/b", "C:\\data\\a\\b"},
      // letter case counts
      {{"/Data"}, {"/Data"}, "/data/x", "/data/x"},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Path);
    EXPECT_EQ(TranslatePathToCompareRoot(QString::fromUtf8(lCase.Path), RootOf(lCase.Source), RootOf(lCase.Target)),
              QString::fromUtf8(lCase.Expected));
  }
}

TEST(ComparePathsTest, APathOutsideTheSourceRootIsRefused)
{
  const struct
  {
    const char* Source;
    const char* Target;
    const char* Path;
  } cCases[] = {
      {"/data", "/old", "/other/x"},
      {"/data", "/old", "/Data/x"},
      // a longer name that begins like the root is no item of it
      {"/data", "/old", "/database/x"},
      {"/data", "/old", "/data2"},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Path);
    try {
      TranslatePathToCompareRoot(QString::fromUtf8(lCase.Path), RootOf({lCase.Source}), RootOf({lCase.Target}));
      ADD_FAILURE() << "nothing raised";
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("The given path %1 has to relate to the source root %2")
                                 .arg(QString::fromUtf8(lCase.Path), QString::fromUtf8(lCase.Source)));
    }
  }
  // Between two roots of the same path, a path of neither comes back unchanged.
  EXPECT_EQ(TranslatePathToCompareRoot(QStringLiteral("/database/x"), RootOf({"/data"}), RootOf({"/data"})),
            QStringLiteral("/database/x"));
}

TEST(ComparePathsTest, ABadEscapeFromAUnixRootIsAnError)
{
  EXPECT_THROW(
      TranslatePathToCompareRoot(QStringLiteral("/srv/a%zz"), RootOf({"/srv", rsUnixPaths}), RootOf({"/data"})),
      EConvertError);
}

} // namespace
