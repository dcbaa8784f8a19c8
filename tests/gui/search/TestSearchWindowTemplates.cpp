// The search window's templates offscreen: the template menu lists the templates after an
// empty advanced search, a chosen one becomes a new advanced search that shares nothing with
// it, and the filter of the search shown is saved as a template under the name asked for.
#include "core/diagnostics/Qiv.RunMode.h"
#include "expressions/Qiv.Search.Parser.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "gui/foundation/Qiv.UI.Panel.Navigation.h"
#include "gui/search/Search.UI.Main.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/search/SearchWindowTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.Presenters.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace SearchRunTest;

namespace {

class SearchWindowTemplates : public TSearchWindowTest
{
protected:
  // Separators are kept as "-", so a position in this list is also the index of the action in the
  // menu.
  QStringList MenuTexts() const
  {
    QStringList lTexts;
    for (QAction* lAction : fForm->TemplatesMenu()->actions())
      lTexts.append(lAction->isSeparator() ? S("-") : lAction->text());
    return lTexts;
  }
};

TEST_F(SearchWindowTemplates, AChosenTemplateBecomesANewAdvancedSearchOfItsOwn)
{
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  const QList<Ref<TKRVFileMatchOptions>> lTemplates = lOptions->Templates()->ToArray();
  // The test compares the first template with the menu and then chooses the second, so it needs
  // two.
  ASSERT_GE(lTemplates.size(), 2);
  fForm->FillTemplatesMenu();
  const QStringList lTexts = MenuTexts();
  // The two extra entries are the empty search and the separator below it, so template n stands at
  // index n + 2.
  ASSERT_EQ(lTexts.size(), lTemplates.size() + 2);
  EXPECT_EQ(lTexts.at(0), S("Empty &advanced search"));
  EXPECT_EQ(lTexts.at(1), S("-"));
  // A single "&" in a menu text marks a shortcut key, so a title such as "A & B" is listed as "A
  // && B"; the doubling is undone before comparing.
  EXPECT_EQ(QString(lTexts.at(2)).replace(S("&&"), S("&")), lTemplates.at(0)->Title);

  // Taken as text before the template is chosen, so a later change to its tree cannot alter the
  // value compared at the end.
  const QString lText = lTemplates.at(1)->ExpressionTree->ToString();
  // Index 3 is the template at index 1, after the two fixed entries.
  fForm->TemplatesMenu()->actions().at(3)->trigger();
  const TPresenterID lID = fForm->GetCurrentSearchType();
  EXPECT_EQ(fForm->SearchTypes().Entry(lID).Caption, lTemplates.at(1)->Title);
  EXPECT_TRUE(fForm->GetSearchTypeEnabled(lID));
  const Ref<TKRVFileMatchOptions> lSearch = fForm->Presenter(lID)->GetFileMatchOptions();
  ASSERT_TRUE(lSearch);
  // Equal content is not enough: the search must hold another options object than the template,
  // with an equal expression tree.
  EXPECT_NE(lSearch.get(), lTemplates.at(1).get());
  EXPECT_TRUE(lSearch->ExpressionTree->IsEqualTo(lTemplates.at(1)->ExpressionTree.get()));
  // Editing the search leaves the template as it was.
  const Ref<IExpressionParser> lParser = Make<TDSMExpressionParser>(TGrammarSettings::Default());
  fForm->FilterEditor(lID)->SetExpressionTree(lParser->Parse(S("name:*.changed")));
  // Brings the edited filter into the search's options, so a tree shared with the template would
  // show in the comparison below.
  fForm->ApplyFormToSearchOptions();
  EXPECT_EQ(lTemplates.at(1)->ExpressionTree->ToString(), lText);
}

TEST_F(SearchWindowTemplates, TheFilterShownIsSavedAsATemplateUnderTheNameAskedFor)
{
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  fForm->Action("NewCustomSearchAction")->trigger();
  const TPresenterID lID = fForm->GetCurrentSearchType();
  const Ref<IExpressionParser> lParser = Make<TDSMExpressionParser>(TGrammarSettings::Default());
  fForm->FilterEditor(lID)->SetExpressionTree(lParser->Parse(S("name:*.iso")));
  QStringList lOffered;
  // One answer for the one name conflict expected; takeFirst needs a non-empty list, so a second
  // conflict has no answer here.
  QList<TTemplateConflictChoice> lAnswers{TTemplateConflictChoice::ChangeName};
  const QString lTaken = lOptions->Templates()->GetItem(0)->Title;
  // The first name differs from a stored title only in case and must still count as taken; the
  // second one is free.
  QStringList lNames{lTaken.toUpper(), S("Disc images")};
  // The name question receives the suggested name in pName and overwrites it with the one entered;
  // returning false cancels. Here the caption is offered first and the taken name entered, the
  // conflict is answered with ChangeName, the taken name is offered again and "Disc images"
  // entered. Both lists are captured by reference, so they can be changed between saves.
  fForm->SetTemplateQuestions({[&](QString& pName) {
                                 lOffered.append(pName);
                                 if (lNames.isEmpty())
                                   return false;
                                 pName = lNames.takeFirst();
                                 return true;
                               },
                               [&](const QString&) { return lAnswers.takeFirst(); }});
  // Also the index at which the new template is expected, as it is added at the end.
  const int lCount = lOptions->Templates()->GetCount();
  const QString lCaption = fForm->SearchTypes().Entry(lID).Caption;
  ASSERT_TRUE(fForm->SaveCurrentSearchAsTemplate());
  // The search's own name first, then the name entered last.
  EXPECT_EQ(lOffered, (QStringList{lCaption, lTaken.toUpper()}));
  ASSERT_EQ(lOptions->Templates()->GetCount(), lCount + 1);
  const Ref<TKRVFileMatchOptions> lStored = lOptions->Templates()->GetItem(lCount);
  EXPECT_EQ(lStored->Title, S("Disc images"));
  EXPECT_TRUE(lStored->ExpressionTree->ToString().contains(S("*.iso")))
      << lStored->ExpressionTree->ToString().toStdString();
  // Saving also renames the search itself to the template's title.
  EXPECT_EQ(fForm->SearchTypes().Entry(lID).Caption, S("Disc images"));
  // The menu opens and lists it last.
  EXPECT_TRUE(fForm->TemplatesMenu()->isVisible());
  EXPECT_EQ(MenuTexts().last(), S("Disc images"));
  fForm->TemplatesMenu()->close();
  // Cancelled: nothing more is stored.
  lNames.clear();
  // With no names left the name question returns false, which cancels the save.
  EXPECT_FALSE(fForm->SaveCurrentSearchAsTemplate());
  EXPECT_EQ(lOptions->Templates()->GetCount(), lCount + 1);
  // The fixed search types have no filter to keep.
  fForm->ShowPresenter(PresenterIDBasicSearch);
  EXPECT_FALSE(fForm->SaveCurrentSearchAsTemplate());
}

} // namespace
