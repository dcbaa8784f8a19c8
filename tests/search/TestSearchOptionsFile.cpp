// The searches of the file search in its settings file: every search with its condition
// written and read back, the advanced searches by id, and files that are refused whole.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.h"
#include "search/settings/Search.Options.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The two ids differ only in their last digit. The order case adds B before A, so a reader that
// sorted by id would give A first and fail.
const TPresenterID cFileSearchA{QStringLiteral("{3A1F0C22-6D4B-4E8A-9B71-0C2D3E4F5A61}")};
const TPresenterID cFileSearchB{QStringLiteral("{3A1F0C22-6D4B-4E8A-9B71-0C2D3E4F5A62}")};

Ref<IExpression> OptionsFileNameCondition(const QString& pValue)
{
  return Make<TStringExpression>(TStringExpressionParameters::Create(
      pValue, TStringOperator::Matches, TViewTypeHelper::ToMetaData(vt_Name), false, false, false));
}

// Callers pass a different number for each tree (1, 2, 5, 99, 4096), so a condition that ends up
// in the wrong search does not compare equal.
Ref<IExpression> OptionsFileSizeCondition(int64_t pSize)
{
  return Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, pSize, false);
}

Ref<IExpression> OptionsFileAndOf(std::initializer_list<Ref<IExpression>> pMembers)
{
  // The group is held by its concrete type because members are added through it; the caller gets
  // it as a plain IExpression.
  Ref<TExpressionAnd> lGroup = Make<TExpressionAnd>();
  for (const Ref<IExpression>& lMember : pMembers)
    lGroup->Add(lMember);
  return lGroup;
}

Ref<TKRVFileMatchOptions> OptionsFileSearch(const QString& pTitle, const Ref<IExpression>& pTree, TFilesFolders pKind)
{
  Ref<TKRVFileMatchOptions> lSearch = Make<TKRVFileMatchOptions>();
  lSearch->Title = pTitle;
  lSearch->ExpressionTree = pTree;
  lSearch->FilesAndFolders = pKind;
  return lSearch;
}

// Trees are compared by their content and not by pointer, since the read tree is a new object.
// Null is a legal tree here: the case without an exclude filter writes one.
bool SameOptionsFileTree(const Ref<IExpression>& pLeft, const Ref<IExpression>& pRight)
{
  // With at least one side null the result is true only when both are, so the call below has two
  // real trees.
  if (!pLeft || !pRight)
    return !pLeft && !pRight;
  return pLeft->IsEqualTo(pRight.get());
}

void ExpectSameOptionsFileSearch(const Ref<TKRVFileMatchOptions>& pRead, const Ref<TKRVFileMatchOptions>& pWritten)
{
  // An ASSERT leaves only this helper, not the test that called it. It protects the member
  // accesses below; the caller goes on with its next statement.
  ASSERT_TRUE(pRead);
  EXPECT_EQ(pRead->Title, pWritten->Title);
  EXPECT_EQ(pRead->FilesAndFolders, pWritten->FilesAndFolders);
  EXPECT_EQ(pRead->TopmostMatchesOnly, pWritten->TopmostMatchesOnly);
  EXPECT_EQ(pRead->ForgetSettings, pWritten->ForgetSettings);
  EXPECT_EQ(pRead->SearchPaths, pWritten->SearchPaths);
  EXPECT_TRUE(SameOptionsFileTree(pRead->ExpressionTree, pWritten->ExpressionTree))
      << pRead->ExpressionTree->ToString().toStdString();
}

// The helper returns void because ASSERT_TRUE contains a plain return and does not compile in a
// function with a result.
void WriteSearchOptionsTestFile(const QString& pFile, const QByteArray& pContent)
{
  // QFile closes in its destructor, so the content is on disk when the helper returns and the test
  // can open the same path for reading.
  QFile lOut(pFile);
  ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
  lOut.write(pContent);
}

} // namespace

TEST(SearchOptionsFile, ANewSearchLooksForFilesInTheRootFolderWithAnEmptyCondition)
{
  const Ref<TKRVFileMatchOptions> lSearch = Make<TKRVFileMatchOptions>();
  EXPECT_TRUE(lSearch->Title.isEmpty());
  EXPECT_EQ(lSearch->FilesAndFolders, ffFilesOnly);
  EXPECT_FALSE(lSearch->TopmostMatchesOnly);
  EXPECT_FALSE(lSearch->ForgetSettings);
  EXPECT_EQ(lSearch->SearchPaths, QStringList{QStringLiteral("/")});
  EXPECT_TRUE(lSearch->InactiveSearchPaths.isEmpty());
  // The condition of a new search is a group without members, not null, and IsEmpty has to be true
  // for it as well.
  ASSERT_TRUE(dynamic_cast<TExpressionAnd*>(lSearch->ExpressionTree.get()));
  EXPECT_TRUE(lSearch->IsEmpty());
  EXPECT_TRUE(Make<TKRVFileMatchOptions>(true)->ForgetSettings);

  // IsEmpty follows the condition alone: the title is still empty and the paths are unchanged, yet
  // one size condition makes the search count as filled.
  lSearch->ExpressionTree = OptionsFileSizeCondition(1);
  EXPECT_FALSE(lSearch->IsEmpty());
  // A search without any tree is empty too, so IsEmpty has to cope with null.
  lSearch->ExpressionTree = nullptr;
  EXPECT_TRUE(lSearch->IsEmpty());
}

TEST(SearchOptionsFile, EverySearchAndTheExcludeFilterGoToTheFileAndBack)
{
  // Change edits a fresh options object before it is written; Expect gets the object read from the
  // file first and the written one second.
  struct TCase
  {
    const char* Name;
    std::function<void(TFileSearchOptions&)> Change;
    std::function<void(const TFileSearchOptions& pRead, const TFileSearchOptions& pWritten)> Expect;
  };
  const auto lSameBasic = [](const TFileSearchOptions& pRead, const TFileSearchOptions& pWritten) {
    ExpectSameOptionsFileSearch(pRead.BasicSearchOptions(), pWritten.BasicSearchOptions());
  };
  const auto lSameDuplicates = [](const TFileSearchOptions& pRead, const TFileSearchOptions& pWritten) {
    ExpectSameOptionsFileSearch(pRead.DuplicateSearchOptions(), pWritten.DuplicateSearchOptions());
  };
  const auto lSameCustom = [](const TFileSearchOptions& pRead, const TFileSearchOptions& pWritten) {
    // The loop indexes both lists with the same i, so unequal sizes have to end the lambda here.
    // Entries are compared by position, which makes the order part of the check.
    ASSERT_EQ(pRead.CustomSearchOptionsList().size(), pWritten.CustomSearchOptionsList().size());
    for (qsizetype i = 0; i < pRead.CustomSearchOptionsList().size(); ++i) {
      EXPECT_EQ(pRead.CustomSearchOptionsList()[i].first, pWritten.CustomSearchOptionsList()[i].first);
      ExpectSameOptionsFileSearch(pRead.CustomSearchOptionsList()[i].second,
                                  pWritten.CustomSearchOptionsList()[i].second);
    }
  };
  const auto lSameExclude = [](const TFileSearchOptions& pRead, const TFileSearchOptions& pWritten) {
    EXPECT_TRUE(SameOptionsFileTree(pRead.GetGlobalExcludeExpressions(), pWritten.GetGlobalExcludeExpressions()));
  };
  const QList<TCase> lCases = {
      {"the basic search",
       [](TFileSearchOptions& pOptions) {
         // The reference is const only as a handle; the object behind it is the one held by
         // pOptions, so the assignments below change what gets written.
         const Ref<TKRVFileMatchOptions>& lBasic = pOptions.BasicSearchOptions();
         // The angle brackets, the ampersand and the quotes have a meaning in XML and come back
         // unchanged only if they are escaped on writing and resolved on reading.
         lBasic->Title = QStringLiteral("Basic <one> & \"two\"");
         lBasic->ExpressionTree =
             OptionsFileAndOf({OptionsFileNameCondition(QStringLiteral("*.iso")), OptionsFileSizeCondition(4096)});
         // These values differ from those of a new search (files only, both flags false, the one
         // path /), so a property lost on the way would read back as its default and fail.
         lBasic->FilesAndFolders = ffFilesAndFolders;
         lBasic->TopmostMatchesOnly = true;
         lBasic->ForgetSettings = true;
         lBasic->SearchPaths = {QStringLiteral("/data"), QStringLiteral("/with blank")};
       },
       lSameBasic},
      {"the duplicates search",
       [](TFileSearchOptions& pOptions) {
         pOptions.DuplicateSearchOptions()->ExpressionTree = OptionsFileSizeCondition(1);
         pOptions.DuplicateSearchOptions()->FilesAndFolders = ffFoldersOnly;
         // A path list that was written empty has to be read as empty.
         pOptions.DuplicateSearchOptions()->SearchPaths = {};
       },
       lSameDuplicates},
      {"an empty condition",
       [](TFileSearchOptions& pOptions) { pOptions.BasicSearchOptions()->ExpressionTree = Make<TExpressionAnd>(); },
       [](const TFileSearchOptions& pRead, const TFileSearchOptions&) {
         // This case checks fixed expectations instead of the written object: the group without
         // members must come back as such a group and not as null.
         EXPECT_TRUE(pRead.BasicSearchOptions()->IsEmpty());
         EXPECT_TRUE(dynamic_cast<TExpressionAnd*>(pRead.BasicSearchOptions()->ExpressionTree.get()));
       }},
      {"two advanced searches in their order",
       [](TFileSearchOptions& pOptions) {
         pOptions.AddCustomSearch(cFileSearchB,
                                  OptionsFileSearch(QStringLiteral("B"), OptionsFileSizeCondition(2), ffFoldersOnly));
         pOptions.AddCustomSearch(
             cFileSearchA,
             OptionsFileSearch(QStringLiteral("A"), OptionsFileNameCondition(QStringLiteral("a*")), ffFilesOnly));
         pOptions.ActiveSearchIDs = {cFileSearchA};
       },
       lSameCustom},
      {"the global exclude filter",
       [](TFileSearchOptions& pOptions) {
         pOptions.SetGlobalExcludeExpressions(OptionsFileNameCondition(QStringLiteral("*.tmp")));
       },
       lSameExclude},
      {"no global exclude filter", [](TFileSearchOptions& pOptions) { pOptions.SetGlobalExcludeExpressions(nullptr); },
       lSameExclude},
  };
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  int lNumber = 0;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // The counter gives each case its own file, 1.xml to 6.xml, so no case can read what an
    // earlier one wrote.
    const QString lFile = lFolder.filePath(QString::number(++lNumber) + QStringLiteral(".xml"));
    const Ref<TFileSearchOptions> lWritten = Make<TFileSearchOptions>();
    // Cases that leave the filter alone therefore write one next to their searches, and the last
    // case has a set filter to clear.
    lWritten->SetGlobalExcludeExpressions(OptionsFileSizeCondition(99)); // changed by some cases
    lCase.Change(*lWritten);
    lWritten->WriteOptions(lFile);
    const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
    QString lError;
    // This ASSERT stands in the test body, so a failed read ends the whole test and the later
    // cases do not run.
    ASSERT_TRUE(lRead->ReadOptions(lFile, &lError)) << lError.toStdString();
    lCase.Expect(*lRead, *lWritten);
    // A read object defines the same searches as the written one.
    ASSERT_EQ(lRead->SearchDefinitions().size(), lWritten->SearchDefinitions().size());
    for (qsizetype i = 0; i < lRead->SearchDefinitions().size(); ++i)
      EXPECT_TRUE(SameOptionsFileTree(lRead->SearchDefinitions()[i].ExpressionTree,
                                      lWritten->SearchDefinitions()[i].ExpressionTree));
  }
}

TEST(SearchOptionsFile, AdvancedSearchSectionsAreReadByTheirKeys)
{
  // The XML goes into the store as text, without a file. The store is moved to the first level
  // before the list looks for its section Custom, and the lambda returns what ReadProperties
  // reports.
  const auto lRead = [](const QString& pXML, const Ref<TKRVFileMatchOptionsList>& pList) {
    const Ref<TXMLOptionsReaderWriter> lStore =
        Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, false, 0, true);
    lStore->Assign(pXML);
    lStore->MoveToFirstLevelSection();
    return pList->ReadProperties(lStore.get(), QStringLiteral("Custom"));
  };
  // One list serves all three reads, so each step starts from what the step before left in it.
  const Ref<TKRVFileMatchOptionsList> lList = Make<TKRVFileMatchOptionsList>();
  // Sections without a key fill one search under the fixed id; the later values win.
  ASSERT_TRUE(lRead(QStringLiteral("<Root><Custom><Item><Title>first</Title><TopmostMatchesOnly>True</"
                                   "TopmostMatchesOnly></Item><Item><Title>second</Title></Item></Custom></Root>"),
                    lList));
  ASSERT_EQ(lList->Count(), 1);
  EXPECT_EQ(lList->Entries()[0].first, PresenterIDCustomSearch);
  EXPECT_EQ(lList->Entries()[0].second->Title, QStringLiteral("second"));
  // The flag comes from the first Item. The second Item has only a title, so it replaces "first"
  // by "second" and leaves the flag as it was.
  EXPECT_TRUE(lList->Entries()[0].second->TopmostMatchesOnly);

  // A missing section keeps what is held; a section without entries empties the list.
  EXPECT_FALSE(lRead(QStringLiteral("<Root><Other/></Root>"), lList));
  EXPECT_EQ(lList->Count(), 1);
  // Both this read and the one before return false; only the count tells a list that was kept (1)
  // from one that was emptied (0).
  EXPECT_FALSE(lRead(QStringLiteral("<Root><Custom Type=\"TKRVFileMatchOptionsList\"/></Root>"), lList));
  EXPECT_EQ(lList->Count(), 0);
}

TEST(SearchOptionsFile, AFileThatCannotBeReadWholeIsRefusedWithItsReasonAndChangesNothing)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  struct TCase
  {
    const char* Name;
    QByteArray Content; // empty: no file
    const char* Reason;
  };
  // The two well-formed files also carry the path /planted. In the last one it follows the bad
  // key, so a reader that took over values before the whole file was accepted would replace /kept.
  const QList<TCase> lCases = {
      {"missing", {}, "File not found: "},
      {"not XML", "<TFileSearchOptions><ScanPaths>", "cannot be read: "},
      {"another settings object's file",
       "<TGlobalSearchOptions><ScanPaths Type=\"TStringList\"><Item>/planted</Item></ScanPaths>"
       "</TGlobalSearchOptions>",
       "is no settings file of the file search"},
      {"a search id that is no GUID",
       "<TFileSearchOptions><CustomSearchOptionsList Type=\"TKRVFileMatchOptionsList\"><Item><Key>{no}</Key>"
       "<Title>x</Title></Item></CustomSearchOptionsList><ScanPaths Type=\"TStringList\"><Item>/planted</Item>"
       "</ScanPaths></TFileSearchOptions>",
       "'{no}' is not a valid GUID value"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lFile = lFolder.filePath(QString::fromUtf8(lCase.Name) + QStringLiteral(".xml"));
    // Only the case "missing" has no content. Its file is not created, and ReadOptions gets a path
    // that does not exist.
    if (!lCase.Content.isEmpty())
      WriteSearchOptionsTestFile(lFile, lCase.Content);
    const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
    // The object is filled before the read, so a refused file can be seen to leave both the paths
    // and the advanced searches as they were.
    lOptions->ScanPaths = {QStringLiteral("/kept")};
    lOptions->AddCustomSearch(cFileSearchA,
                              OptionsFileSearch(QStringLiteral("kept"), OptionsFileSizeCondition(5), ffFilesOnly));
    QString lError;
    EXPECT_FALSE(lOptions->ReadOptions(lFile, &lError));
    EXPECT_TRUE(lError.contains(QString::fromUtf8(lCase.Reason))) << lError.toStdString();
    // The message must name the file in every case, also for the bad GUID, whose reason text has
    // no path in it.
    EXPECT_TRUE(lError.contains(lFile)) << lError.toStdString();
    EXPECT_EQ(lOptions->ScanPaths, QStringList{QStringLiteral("/kept")});
    ASSERT_EQ(lOptions->CustomSearchOptionsList().size(), 1);
    EXPECT_EQ(lOptions->CustomSearchOptionsList()[0].second->Title, QStringLiteral("kept"));
  }
}
