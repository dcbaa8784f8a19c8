// Media types, recursion levels, item kinds, state words, item arrays and ancestry.
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "model/Qiv.FullPathMemo.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

class TFakeRoot;

// A node of a small test tree: kind, name, parent, root and plain values.
class TFakeNode : public TInterfacedObject, public virtual IHierarchicalElement
{
public:
  TFakeNode(THierarchicalObjectType pType, QString pName, Ref<IHierarchicalElement> pParent,
            Ref<IHierarchicalRoot> pRoot)
      : fType(pType)
      , fName(std::move(pName))
      , fParent(std::move(pParent))
      , fRoot(std::move(pRoot))
  {
  }
  // Replaces an earlier value of the same column, so a test can move one node across a threshold,
  // such as 999999 and then 1000000. Own() makes the same key here as in the lookups of the size
  // getters.
  void SetPlainValue(TViewType pColumn, int64_t pValue) { fValues.insert(Own(pColumn), pValue); }
  // Links downwards only: the child's parent comes from its constructor, so both must name the
  // same node. TFakeTree::Node keeps the two in step.
  void AddChild(const Ref<IHierarchicalElement>& pChild) { fChildren.append(pChild); }
  // There is no call that takes this state back, so tests do it after their checks on the live
  // node.
  void SetRemoving() { fStates.Include(fsRemoving); }
  // Leaves fFullPath as it is, so a path built from the name and one read from the field can be
  // told apart afterwards.
  void Rename(const QString& pName) { fName = pName; }
  // Breaks the parent-child cycles of the test tree.
  void Unlink()
  {
    // fRoot stays set. The cycle through the root is cut from the other side, by
    // TFakeRoot::Dispose.
    fChildren.clear();
    fParent = nullptr;
  }

  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    // Two columns have text; another column gives an empty string rather than an error.
    if (pViewType == Own(vt_FullPath))
      return fFullPath;
    if (pViewType == Own(vt_PathDelimiter))
      return QStringLiteral("/");
    return {};
  }
  // A column that was not set gives NoPlainValue. Tests rely on this for the root folder, which
  // gets no vt_DirLevel.
  int64_t GetPlainValue(const TShellColumnId& pViewType) override { return fValues.value(pViewType, NoPlainValue); }
  QString GetObjectName() override { return fName; }
  QString GetFullPath() override { return fFullPath; }
  TAttributes GetAttributes() override { return AttributesUnknown; }
  TQivFileTime GetLastAccessDate() override { return {}; }
  TQivFileTime GetLastChangeDate() override { return {}; }
  int64_t GetSize() override { return GetPlainValue(Own(vt_Size)); }
  int64_t GetAllocated() override { return GetPlainValue(Own(vt_Allocated)); }
  // A "[Files]" node is an htFileCollection and so answers false, although it has children.
  bool IsFolder() override { return fType == htFolder; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }
  THierarchicalObjectType GetHierarchicalObjectType() override { return fType; }
  Ref<IHierarchicalRoot> GetRoot() override { return fRoot; }
  void Assign(const Ref<IHierarchicalBase>&) override {}
  Ref<IHierarchicalElement> GetParent() override { return fParent; }
  // Collects the whole result before the future is made, so later changes to the tree don't alter
  // it. Of the level, the object kinds alone are applied; thresholds, mark state and filters are
  // ignored here.
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> GetEnumeratorFiltered(const TRecursionLevel& pLevel) override
  {
    QList<Ref<IHierarchicalElement>> lIncluded;
    CollectBelow(pLevel, lIncluded);
    Ref<IHierarchicalElementEnumerator> lEnumerator =
        Make<TDeletionSafeEnumerator<Ref<IHierarchicalElement>>>(lIncluded);
    // The lambda captures the finished enumerator by value. It must not capture pLevel, a
    // reference that may be gone when the future runs.
    return TFuture<Ref<IHierarchicalElementEnumerator>>::CreateAndQueue([lEnumerator] { return lEnumerator; }, nullptr);
  }
  Ref<IHierarchicalElement> GetSubFolder(const QString&, bool, THierarchicalObjectTypes) override { return nullptr; }
  TFolderStates GetFolderState() override { return fStates; }
  // Reports that nothing was changed, and indeed leaves fStates untouched.
  bool ChangeFolderStatesInterlocked(TFolderStates, TFolderStates) override { return false; }
  void AddSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}
  void SubSizes(const Ref<IMetaDataFormatter>&, const TMetaDataArray&) override {}

  // Set directly by tests and not derived from the name or the parent. It is empty until then,
  // which is why a file below an unset "[Files]" node gets just its name as its path.
  QString fFullPath;

private:
  // The descendants at any depth whose kind the level takes (the levels of these tests
  // have no depth limit).
  void CollectBelow(const TRecursionLevel& pLevel, QList<Ref<IHierarchicalElement>>& pIncluded)
  {
    // Depth first, in the order the children were added. Asked for htFile from the root folder, it
    // goes through sub/ and its "[Files]" node to file.txt, and then through the other "[Files]"
    // node to top.txt. The starting node itself is not listed.
    for (const Ref<IHierarchicalElement>& lChild : fChildren) {
      if (pLevel.HierarchicalObjectTypes.Contains(lChild->GetHierarchicalObjectType()))
        pIncluded.append(lChild);
      // Goes down whether or not the child was taken. Without this, a level that takes only files
      // would stop at the first folder and find nothing below it.
      if (auto* lNode = dynamic_cast<TFakeNode*>(lChild.get()))
        lNode->CollectBelow(pLevel, pIncluded);
    }
  }

  THierarchicalObjectType fType;
  QString fName;
  Ref<IHierarchicalElement> fParent;
  Ref<IHierarchicalRoot> fRoot;
  QList<Ref<IHierarchicalElement>> fChildren;
  QHash<TShellColumnId, int64_t> fValues;
  TFolderStates fStates;
};

class TFakeRoot : public TInterfacedObject, public virtual IHierarchicalRoot
{
public:
  QString GetFormattedString(const TShellColumnId&) override { return {}; }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString GetPath() override { return QStringLiteral("/"); }
  // Null before TFakeTree has attached the folder and again after Dispose.
  Ref<IHierarchicalElement> GetRootFolder() override { return fRootFolder; }
  TRootStates GetState() override { return fState; }
  void SetState(TRootStates Value) override { fState = Value; }
  QString GetRootTypeName() override { return QStringLiteral("TFakeRoot"); }
  void Scan() override {}
  QString ToString() override { return GetPath(); }
  // The root holds its folder and the folder holds the root, so letting go here is what allows
  // both to be freed.
  void Dispose() override { fRootFolder = nullptr; }

  Ref<IHierarchicalElement> fRootFolder;
  // Starts with no flags. The path test sets RootStateUrlAddressed to switch name encoding on.
  TRootStates fState = 0;
};

// root/ -> sub/ -> [Files] -> file.txt; root/ -> [Files] -> top.txt
struct TFakeTree
{
  // Made by its initializer, before the constructor body runs, because each node takes the root
  // when it is created.
  Ref<TFakeRoot> Root = Make<TFakeRoot>();
  Ref<TFakeNode> RootFolder;
  Ref<TFakeNode> Sub;
  Ref<TFakeNode> SubFiles;
  Ref<TFakeNode> File;
  Ref<TFakeNode> RootFiles;
  Ref<TFakeNode> Top;

  TFakeTree()
  {
    // Made directly, since Node() needs a parent to attach to. It still gets into fAll, as the
    // parent of the nodes made below.
    RootFolder = Make<TFakeNode>(htFolder, QStringLiteral("root"), nullptr, Root);
    Root->fRootFolder = RootFolder;
    // sub/ is added before the root's own "[Files]" node. This order makes file.txt come before
    // top.txt in a walk, and the expected arrays of later tests depend on it.
    Sub = Node(htFolder, QStringLiteral("sub"), RootFolder);
    SubFiles = Node(htFileCollection, QStringLiteral("[Files]"), Sub);
    File = Node(htFile, QStringLiteral("file.txt"), SubFiles);
    RootFiles = Node(htFileCollection, QStringLiteral("[Files]"), RootFolder);
    Top = Node(htFile, QStringLiteral("top.txt"), RootFiles);
  }
  ~TFakeTree()
  {
    // fAll holds references of its own, so no node is destroyed while its links are being cleared.
    // Parents are in the list more than once, which does no harm: a second Unlink finds nothing
    // left to clear.
    for (const Ref<TFakeNode>& lNode : fAll)
      lNode->Unlink();
    Root->Dispose();
  }
  // Creates a node and links it both ways. Tests that need an extra node should use this too, so
  // that the destructor unlinks it with the rest.
  Ref<TFakeNode> Node(THierarchicalObjectType pType, const QString& pName, const Ref<TFakeNode>& pParent)
  {
    Ref<TFakeNode> lNode = Make<TFakeNode>(pType, pName, pParent, Root);
    pParent->AddChild(lNode);
    fAll.append(lNode);
    // The parent is recorded as well because the root folder did not come from this method and
    // would otherwise keep its children.
    fAll.append(pParent);
    return lNode;
  }

private:
  QList<Ref<TFakeNode>> fAll;
};

// Gives the nodes the interface type that the item arrays hold, so that expected and actual arrays
// compare element by element.
Ref<IHierarchicalObject> Obj(const Ref<TFakeNode>& pNode)
{
  return Ref<IHierarchicalObject>(pNode);
}

TEST(ModelRecords, MediaTypes)
{
  struct TCase
  {
    TMediaType Medium;
    const char* Caption;
    const char* Keyword;
  };
  // The caption and the keyword are separate texts: cmScreen has an empty caption but the keyword
  // SCREEN, and cmMail reads "Email" and not "Mail". cmTouchUI is left out because both helpers
  // throw for it.
  const TCase lCases[] = {
      {cmScreen, "", "SCREEN"}, {cmExcel, "Excel", "EXCEL"},
      {cmText, "Text", "TEXT"}, {cmPrinter, "Printer", "PRINTER"},
      {cmHTML, "HTML", "HTML"}, {cmCSV, "CSV", "CSV"},
      {cmXML, "XML", "XML"},    {cmMail, "Email", "EMAIL"},
      {cmPDF, "PDF", "PDF"},    {cmSQLite, "SQLite", "SQLITE"},
  };
  for (const TCase& lCase : lCases) {
    EXPECT_EQ(TMediaTypeHelper::GetCaption(lCase.Medium), QString::fromUtf8(lCase.Caption));
    EXPECT_EQ(TMediaTypeHelper::ToCommandLineName(lCase.Medium), QString::fromUtf8(lCase.Keyword));
  }
  // A medium without a text is an error here, whereas the file filter helpers in the next test
  // answer ffUndefined for the same cmTouchUI.
  EXPECT_THROW(TMediaTypeHelper::GetCaption(cmTouchUI), EUnknownEnumException);
  EXPECT_THROW(TMediaTypeHelper::ToCommandLineName(cmTouchUI), EUnknownEnumException);
  EXPECT_THROW(TMediaTypeHelper::ToCommandLineName(static_cast<TMediaType>(11)), EUnknownEnumException);
}

TEST(ModelRecords, MediaFileFilters)
{
  // Media that are not written to a file map to ffUndefined. The set form then holds that one
  // value; it is not an empty set.
  const std::pair<TMediaType, TFileFilter> lCases[] = {
      {cmScreen, ffUndefined},  {cmExcel, ffExcelSave}, {cmText, ffText},         {cmPrinter, ffUndefined},
      {cmHTML, ffHtml},         {cmCSV, ffCsv},         {cmXML, ffxmlZippedSave}, {cmMail, ffUndefined},
      {cmTouchUI, ffUndefined}, {cmPDF, ffPdf},         {cmSQLite, ffSQLite},
  };
  for (const auto& [lMedium, lFilter] : lCases) {
    EXPECT_EQ(TMediaTypeHelper::ToFileFilter(lMedium), lFilter) << int(lMedium);
    EXPECT_EQ(TMediaTypeHelper::ToFileFilterSet(lMedium), TFileFilters{lFilter}) << int(lMedium);
  }

  struct TSetCase
  {
    TMediaTypes Media;
    TFileFilters Filters;
    TFileFilter Result;
  };
  // Each chosen medium adds its filter, and a choice that isn't empty adds ffAllFiles too. With
  // cmExcel and cmPDF the set has three filters and the one returned is ffPdf. No media gives an
  // empty set and ffUndefined.
  const TSetCase lSets[] = {
      {{cmExcel, cmPDF}, {ffExcelSave, ffPdf, ffAllFiles}, ffPdf},
      {{}, {}, ffUndefined},
      {{cmSQLite, cmText}, {ffSQLite, ffText, ffAllFiles}, ffSQLite}, // the highest ordinal, not the order given
      {{cmCSV}, {ffCsv, ffAllFiles}, ffCsv},
  };
  for (const TSetCase& lCase : lSets) {
    TFileFilters lFilters{ffPng}; // replaced, not added to
    EXPECT_EQ(TMediaTypesHelper::ToFileFilters(lCase.Media, lFilters), lCase.Result);
    EXPECT_EQ(lFilters, lCase.Filters);
    EXPECT_EQ(TMediaTypesHelper::ToFileFilter(lCase.Media), lCase.Result);
  }
}

TEST(ModelRecords, RecursionLevelsFullAndEqual)
{
  EXPECT_TRUE(TRecursionLevel::Unrestricted().IsFull());
  EXPECT_TRUE(TRecursionLevel::Full().IsFull());
  EXPECT_FALSE(TRecursionLevel::AllFiles().IsFull());
  // Full() restricted to expanded rows must no longer count as full, although its kinds and
  // threshold are unchanged.
  TRecursionLevel lExpanded = TRecursionLevel::Full();
  lExpanded.IncludeExpandedOnly = true;
  EXPECT_FALSE(lExpanded.IsFull());
  // A depth of 100 that takes folders and file collections but no files is still a restriction.
  EXPECT_FALSE(TRecursionLevel::Create(Own(vt_DirLevel), 100, false, {htFolder, htFileCollection}, nullptr).IsFull());

  TRecursionLevel lOther = TRecursionLevel::Full();
  lOther.MarkState = ms_Checked; // not compared
  EXPECT_TRUE(lOther.Equals(TRecursionLevel::Full()));
  EXPECT_FALSE(TRecursionLevel::AllFiles().Equals(TRecursionLevel::Full()));
  EXPECT_EQ(TRecursionLevel::Full().FilterSmallerThanMetaData, Own(vt_Allocated));

  TModelSettingsScope lScope;
  // 52428800 is 50 * 1024 * 1024, so the threshold of a size level is written in 1024-based units,
  // here without decimals.
  EXPECT_EQ(TRecursionLevel::Create(Own(vt_Size), 52428800, false, {}, nullptr).ToString(), QStringLiteral("50 MB"));
}

TEST(ModelRecords, MaximizeWithMinimalKeepsTheLevel)
{
  // The fields are given distinct values so that a merge which took one from the minimal level is
  // likely to show.
  TRecursionLevel lLevel = TRecursionLevel::Create(Own(vt_Size), 1000, true, {htFile}, nullptr);
  lLevel.MarkState = ms_Selected;
  lLevel.FilterSmallerThan = 5;
  lLevel.FilterSmallerThanMetaData = Own(vt_Size);
  // Merging with Minimal() from either side must give the level back unchanged, so callers can
  // start from Minimal() and add levels one by one in any order.
  for (const TRecursionLevel& lMerged :
       {TRecursionLevel::Minimal().Maximize(lLevel), lLevel.Maximize(TRecursionLevel::Minimal())}) {
    EXPECT_EQ(lMerged.MetaData, lLevel.MetaData);
    EXPECT_EQ(lMerged.Value, lLevel.Value);
    EXPECT_EQ(lMerged.IncludeExpandedOnly, lLevel.IncludeExpandedOnly);
    EXPECT_EQ(lMerged.IncludeInitializedOnly, lLevel.IncludeInitializedOnly);
    EXPECT_EQ(lMerged.MarkState, lLevel.MarkState);
    EXPECT_EQ(lMerged.HierarchicalObjectTypes, lLevel.HierarchicalObjectTypes);
    EXPECT_EQ(lMerged.FilterSmallerThan, lLevel.FilterSmallerThan);
    EXPECT_EQ(lMerged.FilterSmallerThanMetaData, lLevel.FilterSmallerThanMetaData);
    EXPECT_EQ(lMerged.FlatListOnly, lLevel.FlatListOnly);
  }
  // Kinds are united: whatever one of the two levels takes, the merged level takes.
  const TRecursionLevel lBoth = TRecursionLevel::AllFiles().Maximize(TRecursionLevel::Full());
  EXPECT_EQ(lBoth.HierarchicalObjectTypes, (THierarchicalObjectTypes{htFolder, htFile, htFileCollection}));
}

TEST(ModelRecords, ShouldIncludeByThresholdAndState)
{
  TFakeTree lTree;
  TRecursionLevel lBySize = TRecursionLevel::Create(Own(vt_Size), 1000000, false, {htFile}, nullptr);
  // A size threshold is a lower bound that includes its own value: with 1000000, a file of 999999
  // is left out and one of 1000000 is taken.
  lTree.File->SetPlainValue(vt_Size, 999999);
  EXPECT_FALSE(lBySize.ShouldInclude(lTree.File, false));
  lTree.File->SetPlainValue(vt_Size, 1000000);
  EXPECT_TRUE(lBySize.ShouldInclude(lTree.File, false));
  EXPECT_FALSE(lBySize.ShouldInclude(lTree.Sub, false)); // not a file
  // The size still passes, so from here on the removing state alone turns the file down, even for
  // a level without restrictions.
  lTree.File->SetRemoving();
  EXPECT_FALSE(lBySize.ShouldInclude(lTree.File, true));
  EXPECT_FALSE(TRecursionLevel::Unrestricted().ShouldInclude(lTree.File, true));

  // For vt_DirLevel the comparison runs the other way: the value is the deepest level taken. With
  // 2, a folder on level 2 passes and one on level 3 does not. A missing level value fails too.
  TRecursionLevel lByDepth = TRecursionLevel::Create(Own(vt_DirLevel), 2, false, {htFolder}, nullptr);
  lTree.Sub->SetPlainValue(vt_DirLevel, 2);
  EXPECT_TRUE(lByDepth.ShouldInclude(lTree.Sub, false));
  lTree.Sub->SetPlainValue(vt_DirLevel, 3);
  EXPECT_FALSE(lByDepth.ShouldInclude(lTree.Sub, false));
  EXPECT_FALSE(lByDepth.ShouldInclude(lTree.RootFolder, false)); // no level value

  TRecursionLevel lFiltered = TRecursionLevel::Unrestricted();
  // The filter is a second lower bound beside the threshold. It is measured on vt_Allocated here,
  // so 4095 is left out and 4096 passes.
  lFiltered.FilterSmallerThan = 4096;
  lTree.Top->SetPlainValue(vt_Allocated, 4095);
  EXPECT_FALSE(lFiltered.ShouldInclude(lTree.Top, false));
  lTree.Top->SetPlainValue(vt_Allocated, 4096);
  EXPECT_TRUE(lFiltered.ShouldInclude(lTree.Top, false));

  // Top has just passed a stricter level, so a refusal here comes from the mark state.
  TRecursionLevel lSelected = TRecursionLevel::Unrestricted();
  lSelected.MarkState = ms_Selected; // no presenter: nothing is selected
  EXPECT_FALSE(lSelected.ShouldInclude(lTree.Top, false));
}

// A walk asks a row it holds as an element through ShouldIncludeElement: every level gives it
// the answer ShouldInclude gives the same row, for each kind of node and each filter.
TEST(ModelRecords, ShouldIncludeElementAnswersAsShouldInclude)
{
  TFakeTree lTree;
  // The values are uneven on purpose: the root folder has no depth, the two files lie on either
  // side of the 4096 filter, and just one node has a size. Missing values are thus compared as
  // well as present ones.
  lTree.Sub->SetPlainValue(vt_DirLevel, 1);
  lTree.SubFiles->SetPlainValue(vt_DirLevel, 2);
  lTree.File->SetPlainValue(vt_DirLevel, 2);
  lTree.RootFiles->SetPlainValue(vt_DirLevel, 1);
  lTree.Top->SetPlainValue(vt_DirLevel, 1);
  lTree.File->SetPlainValue(vt_Allocated, 8192);
  lTree.Top->SetPlainValue(vt_Allocated, 100);
  lTree.File->SetPlainValue(vt_Size, 5000);
  const THierarchicalObjectTypes cAll{htFolder, htFile, htFileCollection};
  TRecursionLevel lSmall = TRecursionLevel::Unrestricted();
  lSmall.FilterSmallerThan = 4096;
  TRecursionLevel lSelected = TRecursionLevel::Unrestricted();
  lSelected.MarkState = ms_Selected;
  TRecursionLevel lExpanded = TRecursionLevel::Unrestricted();
  lExpanded.IncludeExpandedOnly = true;
  const TRecursionLevel cLevels[] = {
      TRecursionLevel::Unrestricted(),
      TRecursionLevel::Full(),
      TRecursionLevel::AllFiles(),
      TRecursionLevel::Create(Own(vt_DirLevel), 1, false, cAll, nullptr),
      TRecursionLevel::Create(Own(vt_DirLevel), 2, false, {htFile}, nullptr),
      TRecursionLevel::Create(Own(vt_Size), 4000, false, {htFile}, nullptr),
      lSmall,
      lSelected,
      lExpanded,
  };
  const Ref<TFakeNode> cNodes[] = {lTree.RootFolder, lTree.Sub, lTree.SubFiles, lTree.File, lTree.RootFiles, lTree.Top};
  // Counts the answers of ShouldInclude. Each pass compares 9 levels, 6 nodes and 2 flags, 108
  // pairs, and agreement would prove little if they all had the same answer.
  int lIncluded = 0;
  int lLeftOut = 0;
  auto lCompare = [&](const char* pWhen) {
    for (size_t i = 0; i < std::size(cLevels); ++i)
      for (const Ref<TFakeNode>& lNode : cNodes)
        for (const bool lForEnumeration : {false, true}) {
          // The same node is passed once as a plain formatter and once as an element. The answer
          // may not depend on which interface the caller holds.
          const bool lGeneric = cLevels[i].ShouldInclude(Ref<IMetaDataFormatter>(lNode), lForEnumeration);
          EXPECT_EQ(cLevels[i].ShouldIncludeElement(Ref<IHierarchicalElement>(lNode), lForEnumeration), lGeneric)
              << pWhen << ": level " << i << ", " << lNode->GetObjectName().toStdString()
              << (lForEnumeration ? ", for the enumeration" : "");
          // The conditional yields one of the two variables itself, so the increment changes that
          // counter.
          ++(lGeneric ? lIncluded : lLeftOut);
        }
  };
  lCompare("live");
  // Comes after the live pass because the state can't be undone; the second pass then repeats the
  // same questions.
  lTree.File->SetRemoving();
  lCompare("a file being removed");
  // The table asks questions with both answers.
  EXPECT_GT(lIncluded, 0);
  EXPECT_GT(lLeftOut, 0);
}

// A level answers that a node's children may pass exactly when the children the tree gives
// it (a folder's one level deeper, the files of a "[Files]" node on its level) would.
TEST(ModelRecords, ChildrenMayPassWhereTheLevelWouldTakeThem)
{
  TFakeTree lTree;
  lTree.Sub->SetPlainValue(vt_DirLevel, 1);
  lTree.SubFiles->SetPlainValue(vt_DirLevel, 2);
  lTree.File->SetPlainValue(vt_DirLevel, 2);
  const THierarchicalObjectTypes cAll{htFolder, htFile, htFileCollection};
  struct TCase
  {
    TRecursionLevel Level;
    bool BelowSub;      // the "[Files]" node of sub/ may pass
    bool BelowSubFiles; // its file may pass
  };
  // Sub is on level 1 and its "[Files]" node on level 2, so a limit of 1 stops below Sub while a
  // limit of 2 lets it through. The file shares level 2 with its "[Files]" node and gets the same
  // answers. The limit 2147483647 is the largest 32-bit integer, where computing a child's level
  // must not wrap around.
  const TCase cCases[] = {
      {TRecursionLevel::Create(Own(vt_DirLevel), 0, false, cAll, nullptr), false, false},
      {TRecursionLevel::Create(Own(vt_DirLevel), 1, false, cAll, nullptr), false, false},
      {TRecursionLevel::Create(Own(vt_DirLevel), 2, false, cAll, nullptr), true, true},
      {TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false, cAll, nullptr), true, true},
      // No depth limit: a threshold says nothing about the children from the parent.
      {TRecursionLevel::Create(Own(vt_Size), 1000000, false, cAll, nullptr), true, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Level.Value);
    EXPECT_EQ(lCase.Level.MayIncludeChildrenOf(lTree.Sub), lCase.BelowSub);
    EXPECT_EQ(lCase.Level.MayIncludeChildrenOf(lTree.SubFiles), lCase.BelowSubFiles);
    // Only a depth limit can be checked against the children themselves. For a size level "may
    // pass" is a mere possibility, and these nodes have no size to decide it.
    if (lCase.Level.MetaData == Own(vt_DirLevel)) {
      EXPECT_EQ(lCase.Level.ShouldInclude(lTree.SubFiles, false), lCase.BelowSub);
      EXPECT_EQ(lCase.Level.ShouldInclude(lTree.File, false), lCase.BelowSubFiles);
    }
  }
  // A node without a level gives no limit.
  EXPECT_TRUE(
      TRecursionLevel::Create(Own(vt_DirLevel), 0, false, cAll, nullptr).MayIncludeChildrenOf(lTree.RootFolder));
}

TEST(ModelRecords, ObjectKindsAndOtherHelpers)
{
  // The integer is a bit set with one bit for each kind. 7 gives the three kinds and turns back
  // into 7, while 8 stands for no kind and is dropped.
  const THierarchicalObjectTypes lAll = THierarchicalObjectTypesHelper::FromInteger({}, 7);
  EXPECT_EQ(lAll, (THierarchicalObjectTypes{htFolder, htFile, htFileCollection}));
  EXPECT_EQ(THierarchicalObjectTypesHelper::ToInteger(lAll), 7);
  EXPECT_TRUE(THierarchicalObjectTypesHelper::FromInteger({}, 8).IsEmpty());
  // The set passed in is kept and the bits are added to it: htFolder stays, 2 adds htFile, and 16
  // is ignored.
  EXPECT_EQ(THierarchicalObjectTypesHelper::FromInteger({htFolder}, 2 | 16),
            (THierarchicalObjectTypes{htFolder, htFile}));
  EXPECT_EQ(THierarchicalObjectTypesHelper::Count(lAll), 3);
  EXPECT_EQ(THierarchicalObjectTypesHelper::ToHierarchicalObjectType({htFileCollection}), htFileCollection);
  // EXPECT_THROW would check just the type. The catch lets the message be compared too, and FAIL
  // ends the test if no exception comes.
  try {
    THierarchicalObjectTypesHelper::ToHierarchicalObjectType({htFolder, htFile});
    FAIL();
  } catch (const EInvalidOperation& lError) {
    EXPECT_EQ(lError.Message(),
              QStringLiteral("ToHierarchicalObjectType() can only be called if a single flag is set."));
  }

  // ms_All has the caption "None" and yet maps to vsVisible. ms_UnChecked has a caption, which the
  // error text uses, but no view state, so converting it throws.
  EXPECT_EQ(TMarkStateHelper::GetCaption(ms_All), QStringLiteral("None"));
  EXPECT_EQ(TMarkStateHelper::GetCaption(ms_UnSelected), QStringLiteral("Unselected"));
  EXPECT_EQ(TMarkStateHelper::ToViewState(ms_Checked), vsChecked);
  EXPECT_EQ(TMarkStateHelper::ToViewState(ms_All), vsVisible);
  try {
    TMarkStateHelper::ToViewState(ms_UnChecked);
    FAIL();
  } catch (const EInvalidArgumentValue& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("Cannot determine TViewState for TMarkState: Unchecked"));
  }
  // The no-undo form is shown simply as "Delete". NoOperation gives an empty text and does not
  // throw.
  EXPECT_EQ(TFileOperationTypeHelper::GetCaption(DeleteNoUndoOperation), QStringLiteral("Delete"));
  EXPECT_EQ(TFileOperationTypeHelper::GetCaption(DeCompressOperation), QStringLiteral("Decompress"));
  EXPECT_EQ(TFileOperationTypeHelper::GetCaption(NoOperation), QString());

  TItemCount lCount = TItemCount::CreateNew();
  lCount.IncreaseFilesCount(3);
  lCount.IncreaseFolderCount(2);
  lCount.IncreaseFilesCount(4);
  EXPECT_EQ(lCount.Files, 7);
  EXPECT_EQ(lCount.Folders, 2);

  const TCustomStyleSettings lStyle = TCustomStyleSettings::Create();
  EXPECT_EQ(lStyle.FontColor, clBlack);
  EXPECT_EQ(lStyle.BackGroundColor, 0xFFFFFFu);
  EXPECT_EQ(lStyle.FontColorTextHint, 0x808080u);
  EXPECT_TRUE(lStyle.FontStyle.IsEmpty());
}

TEST(ModelRecords, StateWords)
{
  std::atomic<uint32_t> lStates{0x1};
  // The result tells whether the word changed: 0x1 with 0x6 becomes 0x7 and answers true, and
  // adding 0x2 again changes nothing and answers false.
  EXPECT_TRUE(AtomicIncludeStates(lStates, 0x6));
  EXPECT_FALSE(AtomicIncludeStates(lStates, 0x2));
  EXPECT_EQ(lStates.load(), 0x7u);
  // Excluding returns the word as it was before, 0x7, and leaves 0x7 without 0x3, which is 0x4.
  EXPECT_EQ(AtomicExcludeStates(lStates, 0x3), 0x7u);
  EXPECT_EQ(lStates.load(), 0x4u);
  // The second argument is a bit number, not a mask. 31 is the highest bit, 32 must answer false
  // instead of shifting out of range, and 0x4 has bit 2 but not bit 1.
  EXPECT_TRUE(HasState(0x80000000u, 31));
  EXPECT_FALSE(HasState(0xFFFFFFFFu, 32));
  EXPECT_FALSE(HasState(0x4u, 1));
}

TEST(ModelRecords, AncestryAndNesting)
{
  TFakeTree lTree;
  // The last argument is how many levels up the parent may be. From file.txt, sub/ is one level up
  // and root/ is two.
  EXPECT_TRUE(IsParentOf(Obj(lTree.Sub), Obj(lTree.File), 1)); // the "[Files]" node does not count
  EXPECT_FALSE(IsParentOf(Obj(lTree.RootFolder), Obj(lTree.File), 1));
  EXPECT_TRUE(IsParentOf(Obj(lTree.RootFolder), Obj(lTree.File), 2));
  EXPECT_TRUE(IsParentOf(Obj(lTree.RootFolder), Obj(lTree.File), 2147483647));
  EXPECT_FALSE(IsParentOf(Obj(lTree.File), Obj(lTree.Sub), 2147483647));
  EXPECT_FALSE(IsParentOf(Obj(lTree.Sub), Obj(lTree.Sub), 2147483647)); // the same item
  EXPECT_FALSE(IsParentOf(Obj(lTree.Sub), nullptr, 1));
  // A second tree with the same names and shape: ancestry goes by the objects, not by names.
  TFakeTree lOtherTree;
  EXPECT_FALSE(IsParentOf(Obj(lTree.Sub), Obj(lOtherTree.File), 2147483647));

  THierarchicalObjects lItems{Obj(lTree.Sub), Obj(lTree.File), Obj(lTree.Sub), Obj(lTree.Top)};
  // A nested item is replaced by null, so the other positions don't shift until Compact closes the
  // gaps. The second Sub stays, because an item is not its own parent.
  THierarchicalObjectsHelper::RemoveNestedItems(lItems, false);
  EXPECT_EQ(lItems, (THierarchicalObjects{Obj(lTree.Sub), nullptr, Obj(lTree.Sub), Obj(lTree.Top)}));
  THierarchicalObjectsHelper::Compact(lItems);
  EXPECT_EQ(lItems, (THierarchicalObjects{Obj(lTree.Sub), Obj(lTree.Sub), Obj(lTree.Top)}));
  // Takes out one occurrence: of the two Subs, one remains. Removing an item that is not in the
  // array, as below, changes nothing.
  THierarchicalObjectsHelper::Remove(lItems, Obj(lTree.Sub));
  EXPECT_EQ(lItems, (THierarchicalObjects{Obj(lTree.Sub), Obj(lTree.Top)}));
  THierarchicalObjectsHelper::Remove(lItems, Obj(lTree.File));
  EXPECT_EQ(THierarchicalObjectsHelper::Count(lItems), 2);
}

TEST(ModelRecords, ExpandFileCollections)
{
  TFakeTree lTree;
  // Folders stay and each "[Files]" node gives way to its files. The result has Sub first, then
  // file.txt, then top.txt, although the node holding top.txt came first in the array.
  THierarchicalObjects lItems{Obj(lTree.RootFiles), Obj(lTree.Sub), Obj(lTree.SubFiles)};
  THierarchicalObjectsHelper::ExpandFileCollections(lItems);
  EXPECT_EQ(lItems, (THierarchicalObjects{Obj(lTree.Sub), Obj(lTree.File), Obj(lTree.Top)}));
}

TEST(ModelRecords, AssignMatchingTakesFilesBelowByFullPath)
{
  TFakeTree lTree;
  lTree.File->fFullPath = QStringLiteral("/root/sub/file.txt");
  lTree.Top->fFullPath = QStringLiteral("/root/top.TXT");
  const THierarchicalObjects lBoth{Obj(lTree.File), Obj(lTree.Top)};
  struct TCase
  {
    Ref<TFakeNode> Source;
    const char* Pattern;
    THierarchicalObjects Expected;
  };
  // A semicolon separates alternative patterns, and one match is enough: "*.iso;*top*" finds
  // top.TXT through its second part. Matches come in tree order, file.txt before top.TXT.
  const TCase lCases[] = {
      {lTree.RootFolder, "*", lBoth},                   // every file at any depth
      {lTree.RootFolder, "*.txt", lBoth},               // letter case ignored
      {lTree.RootFolder, "*/sub/*", {Obj(lTree.File)}}, // the full path, not the name
      {lTree.RootFolder, "file.txt", {}},               // a name alone is not the full path
      {lTree.RootFolder, "*.iso;*top*", {Obj(lTree.Top)}},
      {lTree.RootFolder, "*.iso", {}},
      {lTree.Sub, "*", {Obj(lTree.File)}},
  };
  for (const TCase& lCase : lCases) {
    THierarchicalObjects lItems{Obj(lTree.Sub)}; // replaced
    THierarchicalObjectsHelper::AssignMatching(lItems, lCase.Source, QString::fromUtf8(lCase.Pattern));
    EXPECT_EQ(lItems, lCase.Expected) << lCase.Pattern;
  }
  // A missing source empties the array as well; the old item must not remain.
  THierarchicalObjects lItems{Obj(lTree.Sub)};
  THierarchicalObjectsHelper::AssignMatching(lItems, nullptr, QStringLiteral("*"));
  EXPECT_TRUE(lItems.isEmpty());
}

TEST(ModelRecords, EncodedPaths)
{
  TFakeTree lTree;
  // This path has no delimiter at its end while the others do, so joining must add one here and
  // must not double it there.
  lTree.RootFolder->fFullPath = QStringLiteral("/data");
  lTree.Sub->fFullPath = QStringLiteral("/data/sub/");
  lTree.SubFiles->fFullPath = QStringLiteral("/data/sub/");
  EXPECT_EQ(BuildEncodedFullPath(lTree.Sub), QStringLiteral("/data/sub/"));
  EXPECT_EQ(BuildEncodedFullPath(lTree.SubFiles), QStringLiteral("/data/sub/"));
  EXPECT_EQ(BuildEncodedFullPath(lTree.File), QStringLiteral("/data/sub/file.txt"));
  // The root folder has no parent to build on, so the result is empty even though its own
  // fFullPath is set.
  EXPECT_EQ(BuildEncodedFullPath(lTree.RootFolder), QString());

  Ref<TFakeNode> lOdd = lTree.Node(htFile, QStringLiteral("a b%.txt"), lTree.SubFiles);
  EXPECT_EQ(GetEncodedObjectName(Obj(lOdd)), QStringLiteral("a b%.txt"));
  // Names are encoded only while the root has this state: the space becomes %20 and the percent
  // sign %25. The same name came back unchanged just before.
  lTree.Root->SetState(RootStateUrlAddressed);
  EXPECT_EQ(GetEncodedObjectName(Obj(lOdd)), QStringLiteral("a%20b%25.txt"));
  EXPECT_EQ(BuildEncodedFullPath(lOdd), QStringLiteral("/data/sub/a%20b%25.txt"));
}

// Inside a walk's scope the parents' paths are read once: a parent's path that changes
// meanwhile is not seen until the scope ends, and the scope lets go of the parents.
TEST(ModelRecords, FullPathsOfParentsAreKeptWhileAWalksScopeLives)
{
  TFakeTree lTree;
  lTree.RootFolder->fFullPath = QStringLiteral("/data");
  lTree.Sub->fFullPath = QStringLiteral("/data/sub/");
  lTree.SubFiles->fFullPath = QStringLiteral("/data/sub/");
  // Taken before the scope opens. References held by the scope show up as a higher count, and the
  // count must return to this number afterwards.
  const int lCountBefore = lTree.SubFiles->RefCount();
  {
    const TFullPathMemoScope lOuter;
    EXPECT_EQ(BuildEncodedFullPath(lTree.File), QStringLiteral("/data/sub/file.txt"));
    EXPECT_EQ(BuildEncodedFullPath(lTree.Sub), QStringLiteral("/data/sub/"));
    EXPECT_GT(lTree.SubFiles->RefCount(), lCountBefore);
    lTree.SubFiles->fFullPath = QStringLiteral("/moved/sub/");
    {
      // Its end must not clear what the outer scope holds, or the next check would already see
      // "/moved/sub/".
      const TFullPathMemoScope lInner; // nested: the outer scope's paths stay
    }
    EXPECT_EQ(BuildEncodedFullPath(lTree.File), QStringLiteral("/data/sub/file.txt"));
    // A parent not read before is read now.
    EXPECT_EQ(BuildEncodedFullPath(lTree.Top), QStringLiteral("top.txt"));
  }
  EXPECT_EQ(lTree.SubFiles->RefCount(), lCountBefore);
  EXPECT_EQ(BuildEncodedFullPath(lTree.File), QStringLiteral("/moved/sub/file.txt"));
}

// A folder's own path, asked by several rows of a walk, is built once inside the walk's
// scope: a name that changes meanwhile is not seen until the scope ends. Files are built
// every time.
TEST(ModelRecords, FullPathsOfFoldersAreBuiltOnceWhileAWalksScopeLives)
{
  TFakeTree lTree;
  // Sub gets no path of its own, so "/data/sub/" below has to come from the parent's path, the
  // name and the delimiters.
  lTree.RootFolder->fFullPath = QStringLiteral("/data");
  lTree.SubFiles->fFullPath = QStringLiteral("/data/sub/");
  {
    const TFullPathMemoScope lScope;
    EXPECT_EQ(BuildEncodedFullPath(lTree.Sub), QStringLiteral("/data/sub/"));
    EXPECT_EQ(BuildEncodedFullPath(lTree.File), QStringLiteral("/data/sub/file.txt"));
    // Both nodes are renamed after their paths were asked for. Sub keeps the path built earlier,
    // while the file shows its new name behind the parent's path.
    lTree.Sub->Rename(QStringLiteral("renamed"));
    lTree.File->Rename(QStringLiteral("other.txt"));
    EXPECT_EQ(BuildEncodedFullPath(lTree.Sub), QStringLiteral("/data/sub/"));
    EXPECT_EQ(BuildEncodedFullPath(lTree.File), QStringLiteral("/data/sub/other.txt"));
  }
  EXPECT_EQ(BuildEncodedFullPath(lTree.Sub), QStringLiteral("/data/renamed/"));
}

} // namespace
