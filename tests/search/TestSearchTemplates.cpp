// The ready-made searches: the defaults a new settings object offers, what each finds when
// it runs as an advanced search, and the list in the settings file and in a copy.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "expressions/Qiv.Expressions.h"
#include "search/settings/Search.Options.h"
#include "tests/scanning/RootsTestSupport.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One fixed ID for the search under test: it is registered under this ID, made active by it, and
// looked for again in the resulting definition.
const TPresenterID cTemplateSearchID{QStringLiteral("{7B2E4C10-1A2B-4C3D-8E9F-A0B1C2D3E4F5}")};

// Keeps the order of the list, so comparing two results checks the order as well as the names.
QStringList TemplateTitles(const TFileSearchOptions& pOptions)
{
  QStringList lTitles;
  for (const Ref<TKRVFileMatchOptions>& lTemplate : pOptions.Templates()->ToArray())
    lTitles.append(lTemplate->Title);
  return lTitles;
}

// A file or folder named pName below "/data", with the given values.
Ref<RootsTest::TNode> TemplateItem(THierarchicalObjectType pType, const QString& pName,
                                   std::initializer_list<std::pair<TViewType, int64_t>> pValues)
{
  // Static, because the items get their parent as a plain pointer: the one "/data" folder is
  // shared by them and outlives the call that made it.
  static Ref<RootsTest::TNode> sParent = Make<RootsTest::TNode>(htFolder, QStringLiteral("/data"), nullptr);
  Ref<RootsTest::TNode> lNode = Make<RootsTest::TNode>(pType, pName, sParent.get());
  // Comes before the values of the caller, so a pair for vt_Attributes would be applied after this
  // one.
  lNode->SetValue(Own(vt_Attributes), lNode->GetAttributes());
  for (const auto& [lColumn, lValue] : pValues)
    lNode->SetValue(Own(lColumn), lValue);
  return lNode;
}

} // namespace

TEST(SearchTemplates, ANewSettingsObjectOffersTheFourteenTemplatesInTheirOrder)
{
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  // The order matters beyond this check: other lines reach templates by position, counted from 0,
  // with "Temporary Files" at 5 and "Empty folders" at 8.
  EXPECT_EQ(TemplateTitles(*lOptions),
            (QStringList{QStringLiteral("Large files"), QStringLiteral("Recently created"),
                         QStringLiteral("Modified long time ago"), QStringLiteral("Large files modified long time ago"),
                         QStringLiteral("Specific file group (e.g. Audio Files)"), QStringLiteral("Temporary Files"),
                         QStringLiteral("Exclude system files"), QStringLiteral("Files with long paths"),
                         QStringLiteral("Empty folders"), QStringLiteral("File Content"),
                         QStringLiteral("Invalid sharepoint names"),
                         QStringLiteral("Files and folders that a user is allowed to modify"),
                         QStringLiteral("Files and folders with \"Deny\" permission"),
                         QStringLiteral("Folders with own permissions")}));
  // "Empty folders" alone is no group and counts only topmost matches.
  for (const Ref<TKRVFileMatchOptions>& lTemplate : lOptions->Templates()->ToArray()) {
    SCOPED_TRACE(lTemplate->Title.toStdString());
    const bool lEmptyFolders = lTemplate->Title == QStringLiteral("Empty folders");
    // Both sides are booleans, so this checks two things at once: "Empty folders" must not be a
    // group, and each of the other thirteen must be one.
    EXPECT_EQ(Supports<IMultiExpression>(lTemplate->ExpressionTree) == nullptr, lEmptyFolders);
    EXPECT_EQ(lTemplate->TopmostMatchesOnly, lEmptyFolders);
    EXPECT_FALSE(lTemplate->IsEmpty());
  }
  // The temporary files: the three browser caches and the eight patterns in one group.
  const Ref<IMultiExpression> lTemporary =
      Supports<IMultiExpression>(lOptions->Templates()->GetItem(5)->ExpressionTree);
  // Stops here if the template is no group, since the checks below dereference the pointer.
  ASSERT_TRUE(lTemporary);
  EXPECT_TRUE(dynamic_cast<TExpressionOr*>(lTemporary.get()));
  EXPECT_EQ(lTemporary->Count(), 11);
}

TEST(SearchTemplates, TemplatesAreFoundAndDeletedByTitleWithoutRegardToCase)
{
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  EXPECT_TRUE(lOptions->TemplateExists(QStringLiteral("large files")));
  // "Large" begins several titles but is none of them: a title has to match in full.
  EXPECT_FALSE(lOptions->TemplateExists(QStringLiteral("Large")));
  const QStringList lAll = TemplateTitles(*lOptions);
  // An unknown title leaves the list as it was.
  lOptions->DeleteTemplate(QStringLiteral("no such template"));
  EXPECT_EQ(TemplateTitles(*lOptions), lAll);
  lOptions->DeleteTemplate(QStringLiteral("EMPTY FOLDERS"));
  QStringList lExpected = lAll;
  // Position 8 is "Empty folders" in the default order; the other thirteen must keep their order
  // around the gap.
  lExpected.removeAt(8);
  EXPECT_EQ(TemplateTitles(*lOptions), lExpected);
  EXPECT_FALSE(lOptions->TemplateExists(QStringLiteral("Empty folders")));
}

TEST(SearchTemplates, ATemplateRunAsAnAdvancedSearchFindsWhatItsTitleSays)
{
  const int64_t lMiB = 1048576;
  struct TCase
  {
    const char* Name;
    // A factory and not a finished template: it is called when the case runs, so each case asks
    // for its own.
    std::function<Ref<TKRVFileMatchOptions>()> Template;
    Ref<RootsTest::TNode> Item;
    bool Matches;
  };
  // The limits are tested from both sides: 10 MiB is 10485760 bytes and matches, 10485759 does
  // not; a path length of 255 matches, 254 does not. The folder of 100 MiB is far above the size
  // limit and still must not match, so size alone is not enough.
  const QList<TCase> lCases = {
      {"large files: 10 MiB", &TFileSearchOptions::CreateTemplateLargeFiles,
       TemplateItem(htFile, QStringLiteral("big.iso"), {{vt_Size, 10 * lMiB}}), true},
      {"large files: smaller", &TFileSearchOptions::CreateTemplateLargeFiles,
       TemplateItem(htFile, QStringLiteral("small.iso"), {{vt_Size, 10 * lMiB - 1}}), false},
      {"large files: a large folder", &TFileSearchOptions::CreateTemplateLargeFiles,
       TemplateItem(htFolder, QStringLiteral("big"), {{vt_Size, 100 * lMiB}}), false},
      {"long paths: 255", &TFileSearchOptions::CreateTemplateLongPaths,
       TemplateItem(htFile, QStringLiteral("deep"), {{vt_PathLength, 255}}), true},
      {"long paths: 254", &TFileSearchOptions::CreateTemplateLongPaths,
       TemplateItem(htFile, QStringLiteral("flat"), {{vt_PathLength, 254}}), false},
      {"empty folders: no files", &TFileSearchOptions::CreateTemplateEmptyFolders,
       TemplateItem(htFolder, QStringLiteral("empty"), {{vt_Files, 0}}), true},
      {"empty folders: one file", &TFileSearchOptions::CreateTemplateEmptyFolders,
       TemplateItem(htFolder, QStringLiteral("full"), {{vt_Files, 1}}), false},
      {"sharepoint: leading blank", &TFileSearchOptions::CreateTemplateSharePointNames,
       TemplateItem(htFile, QStringLiteral(" name"), {}), true},
      {"sharepoint: trailing blank", &TFileSearchOptions::CreateTemplateSharePointNames,
       TemplateItem(htFolder, QStringLiteral("name "), {}), true},
      {"sharepoint: a colon", &TFileSearchOptions::CreateTemplateSharePointNames,
       TemplateItem(htFile, QStringLiteral("a:b"), {}), true},
      {"sharepoint: a backslash", &TFileSearchOptions::CreateTemplateSharePointNames,
       TemplateItem(htFile, QStringLiteral("a\\b"), {}), true},
      {"sharepoint: desktop.ini", &TFileSearchOptions::CreateTemplateSharePointNames,
       TemplateItem(htFile, QStringLiteral("DESKTOP.INI"), {}), true},
      {"sharepoint: a plain name", &TFileSearchOptions::CreateTemplateSharePointNames,
       TemplateItem(htFile, QStringLiteral("report-2024.txt"), {}), false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
    // The template is added under the ID, then the ID is made active, and only then are the
    // definitions asked for, as they have to reflect both steps.
    lOptions->AddCustomSearch(cTemplateSearchID, lCase.Template());
    lOptions->ActiveSearchIDs = {cTemplateSearchID};
    const TSearchDefinitions lDefinitions = lOptions->SearchDefinitions();
    // A single ID is active, so a single definition is expected. The assertion also guards the
    // access to element 0 below.
    ASSERT_EQ(lDefinitions.size(), 1);
    EXPECT_EQ(lDefinitions[0].SearchID, cTemplateSearchID);
    // Only the value Match counts as found; any other result value is taken as not found.
    EXPECT_EQ(lDefinitions[0].ExpressionTree->Matches(lCase.Item.get())->Value() == TMatchResultValue::Match,
              lCase.Matches);
  }
}

TEST(SearchTemplates, TheTemplatesGoToTheFileAndBackAndIntoACopy)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lFile = lFolder.filePath(TFileSearchOptions::SettingsFileName());
  const Ref<TFileSearchOptions> lWritten = Make<TFileSearchOptions>();
  // One template removed and one added makes fourteen again, the same count as the defaults. A
  // read that left the defaults in place would pass a check of the count, but not that of the
  // titles.
  lWritten->DeleteTemplate(QStringLiteral("Large files"));
  Ref<TKRVFileMatchOptions> lOwn = TFileSearchOptions::CreateTemplateLongPaths();
  // The angle brackets must come back from the file as plain characters of the title.
  lOwn->Title = QStringLiteral("My own <template>");
  lOwn->ForgetSettings = true;
  lWritten->Templates()->Add(lOwn);
  lWritten->WriteOptions(lFile);

  // Compares with lWritten as it is at the time of the call, so lWritten must not change after it
  // was written. A failed assertion in here leaves only the lambda, not the test: the copy is
  // still checked when the comparison after reading has failed.
  const auto lExpectSame = [&lWritten](const TFileSearchOptions& pOptions) {
    EXPECT_EQ(TemplateTitles(pOptions), TemplateTitles(*lWritten));
    const QList<Ref<TKRVFileMatchOptions>> lExpected = lWritten->Templates()->ToArray();
    const QList<Ref<TKRVFileMatchOptions>> lActual = pOptions.Templates()->ToArray();
    ASSERT_EQ(lActual.size(), lExpected.size());
    for (qsizetype i = 0; i < lActual.size(); ++i) {
      SCOPED_TRACE(lExpected[i]->Title.toStdString());
      // The templates must be objects of their own; with shared ones, a change in one settings
      // object would show up in the other.
      EXPECT_NE(lActual[i].get(), lExpected[i].get());
      EXPECT_EQ(lActual[i]->FilesAndFolders, lExpected[i]->FilesAndFolders);
      EXPECT_EQ(lActual[i]->TopmostMatchesOnly, lExpected[i]->TopmostMatchesOnly);
      EXPECT_EQ(lActual[i]->ForgetSettings, lExpected[i]->ForgetSettings);
      // Compared by content, as the trees belong to different templates. On failure the actual
      // tree is printed.
      EXPECT_TRUE(lActual[i]->ExpressionTree->IsEqualTo(lExpected[i]->ExpressionTree.get()))
          << lActual[i]->ExpressionTree->ToString().toStdString();
    }
  };
  {
    SCOPED_TRACE("read back");
    const Ref<TFileSearchOptions> lRead = Make<TFileSearchOptions>();
    QString lError;
    // The new object already offers its fourteen defaults, so reading has to replace them:
    // appending the fourteen from the file would give 28.
    ASSERT_TRUE(lRead->ReadOptions(lFile, &lError)) << lError.toStdString();
    lExpectSame(*lRead);
  }
  {
    SCOPED_TRACE("copied");
    // The copy is a temporary that lives until the end of this statement, long enough for the
    // comparison.
    lExpectSame(*TFileSearchOptions::CreateCopyOf(lWritten));
  }
}
