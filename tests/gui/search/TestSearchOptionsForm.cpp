// The search window's options dialog offscreen: controls clicked as a user would and OK
// write the settings files; the templates list's commands; the Exclude Filter page's check
// boxes made anew at each showing; every control named; the list models pass the tester.
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "gui/search/Search.UI.Options.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.h"
#include "settings/Korvalin.Options.h"
#include "tests/support/TestSupport.h"
#include "tests/windows/search/SearchOptionsTestSupport.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test builds a TSearchOptionsForm over the base fixture's main, window and file settings,
// acts on its controls, and compares those settings before and after OK, Apply or Cancel. Edits
// stay inside the dialog until OK or Apply, so the fixture's objects show what was really stored.
// The first test runs the dialog modally, with its clicks queued beforehand. The others fill it
// with LoadControls and click directly, without a modal loop. The list the user sees is read
// through Rows, the stored one through the settings objects.
class SearchOptionsFormTest : public TSearchSettingsTestBase
{
protected:
  Ref<TSearchOptionsForm> NewForm()
  {
    const Ref<TSearchOptionsForm> lForm = Make<TSearchOptionsForm>(fMain.get(), fWindow.get(), fFiles.get());
    // The callback stands in for the name prompt, so a rename runs without a second dialog. pValue
    // carries the offered name in and the answer out, so it has to be recorded before it is
    // overwritten.
    lForm->AskName = [this](const QString&, const QString&, QString& pValue) {
      fOfferedNames.append(pValue);
      pValue = S("Renamed");
      return true;
    };
    return lForm;
  }
  // Reads the texts shown in the list widget, not the stored templates, so a test can tell an edit
  // on screen from one that was saved.
  QStringList Rows(const Ref<TSearchOptionsForm>& pForm) const
  {
    QStringList lRows;
    for (int lRow = 0; lRow < pForm->TemplatesList()->count(); ++lRow)
      lRows.append(pForm->TemplatesList()->item(lRow)->text());
    return lRows;
  }

  QStringList fOfferedNames;
};

TEST_F(SearchOptionsFormTest, ClickedControlsAndOkWriteTheSettingsFiles)
{
  const Ref<TSearchOptionsForm> lForm = NewForm();
  // In Fatal mode a model inconsistency ends the whole test process instead of failing one
  // expectation.
  QAbstractItemModelTester lNavigationTester(lForm->Navigation()->model(),
                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The clicks must be queued before ShowModal, which returns only once the dialog closes. The
  // timer fires inside the dialog's own loop, and the OK click at the end of the lambda is what
  // lets the test go on.
  QTimer::singleShot(0, lForm.get(), [&] {
    qobject_cast<QCheckBox*>(lForm->Control(S("FollowLinksCheckBox")))->click();
    qobject_cast<QRadioButton*>(lForm->Control(S("CombinedSearchesRadioButton")))->click();
    qobject_cast<QRadioButton*>(lForm->Control(S("RadioButtonSHA256")))->click();
    // The thread count is the main settings' own: editable while they are inherited.
    qobject_cast<QRadioButton*>(lForm->Control(S("UseCustomThreadOptionsRadioButton")))->click();
    EXPECT_FALSE(lForm->Control(S("MaximumThreadsSpin"))->isEnabled());
    // Going back to the inherited options comes before setting the value, because the spin box is
    // disabled under custom options. It also leaves InheritThreadOptions true, as checked after
    // OK.
    qobject_cast<QRadioButton*>(lForm->Control(S("InheritThreadOptionsRadioButton")))->click();
    EXPECT_TRUE(lForm->Control(S("MaximumThreadsSpin"))->isEnabled());
    qobject_cast<QSpinBox*>(lForm->Control(S("MaximumThreadsSpin")))->setValue(7);
    qobject_cast<QCheckBox*>(lForm->Control(S("ExpandableFoldersCheckBox")))->click();
    qobject_cast<QRadioButton*>(lForm->Control(S("DarkThemeRadioButton")))->click();
    // Typing a path chooses the saved settings.
    auto* lPath = qobject_cast<QLineEdit*>(lForm->Control(S("SavedSearchOptionsPathEdit")));
    lPath->setText(fTemp.path() + S("/start.xml"));
    // QLineEdit does not emit editingFinished for setText, only for Enter or loss of focus, so the
    // signal is raised by hand.
    Q_EMIT lPath->editingFinished();
    lForm->OKButton()->click();
  });
  lForm->ShowModal(sopSearchEngine);
  EXPECT_TRUE(fFiles->FollowReparsePoints);
  EXPECT_TRUE(fWindow->AllowMultipleSearches);
  EXPECT_EQ(fFiles->DuplicatesSearchChecksumMethod, Own(vt_SHA256));
  EXPECT_EQ(fMain->GetMaximumThreads(), 7);
  EXPECT_TRUE(fWindow->InheritThreadOptions);
  EXPECT_TRUE(fWindow->ViewExpandable);
  EXPECT_EQ(fMain->UIStyle(), TUIStyle::Dark);
  EXPECT_TRUE(qobject_cast<QRadioButton*>(lForm->Control(S("LoadSavedSettingsRadioButton")))->isChecked());
  EXPECT_EQ(fMain->LoadAndRunSearchOptionsPath(), fTemp.path() + S("/start.xml"));
  // Both files hold it.
  TFileSearchOptions lRead;
  // Reading into a new object shows that the value reached the disk and not just the object in
  // memory.
  ASSERT_TRUE(lRead.ReadOptions(fFiles->XMLFileName));
  EXPECT_TRUE(lRead.FollowReparsePoints);
  EXPECT_TRUE(QFile(fFiles->XMLFileName).size() > 0);
  // The last page is remembered whichever button closes the dialog: the search engine page after
  // this OK, the view page after the Cancel below.
  EXPECT_EQ(LastSearchOptionsPageIndex(), sopSearchEngine);

  // Cancel keeps what OK wrote.
  const QByteArray lBefore = [&] {
    // The file is local to this lambda, so it is closed again before the dialog is shown a second
    // time.
    QFile lFile(fFiles->XMLFileName);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }();
  QTimer::singleShot(0, lForm.get(), [&] {
    // The setting is true by now, so this click would turn it to false if Cancel let the edit
    // through.
    qobject_cast<QCheckBox*>(lForm->Control(S("FollowLinksCheckBox")))->click();
    lForm->CancelButton()->click();
  });
  lForm->ShowModal(sopView);
  EXPECT_TRUE(fFiles->FollowReparsePoints);
  QFile lAfter(fFiles->XMLFileName);
  ASSERT_TRUE(lAfter.open(QIODevice::ReadOnly));
  EXPECT_EQ(lAfter.readAll(), lBefore);
  EXPECT_EQ(LastSearchOptionsPageIndex(), sopView);
}

TEST_F(SearchOptionsFormTest, TheTemplatesListDeletesRenamesMovesAndResets)
{
  const Ref<TSearchOptionsForm> lForm = NewForm();
  lForm->LoadControls();
  QListWidget* lList = lForm->TemplatesList();
  QAbstractItemModelTester lTester(lList->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  const QStringList lDefaults = Rows(lForm);
  // The steps below address rows 0 and 1 directly, so a shorter list has to stop the test here.
  ASSERT_GE(lDefaults.size(), 3);
  // Nothing selected: only Reset works.
  EXPECT_FALSE(lForm->TemplateAction(S("DeleteTemplateAction"))->isEnabled());
  EXPECT_TRUE(lForm->TemplateAction(S("ResetTemplatesAction"))->isEnabled());

  // Row 1 is chosen because it has a row above it to move past.
  lList->item(1)->setSelected(true);
  EXPECT_TRUE(lForm->TemplateAction(S("DeleteTemplateAction"))->isEnabled());
  // With defaults A, B, C the list becomes B, A, C after the move, Renamed, A, C after the rename,
  // and A, C after the deletion. That is why the expected list drops index 1 although the deleted
  // row stood at index 0.
  lForm->TemplateAction(S("MoveTemplateUpAction"))->trigger();
  EXPECT_EQ(Rows(lForm).first(), lDefaults.at(1));
  EXPECT_TRUE(lList->item(0)->isSelected()); // the moved row stays selected
  lForm->TemplateAction(S("RenameTemplateAction"))->trigger();
  EXPECT_EQ(fOfferedNames, QStringList{lDefaults.at(1)});
  EXPECT_EQ(Rows(lForm).first(), S("Renamed"));
  lForm->TemplateAction(S("DeleteTemplateAction"))->trigger();
  QStringList lExpected = lDefaults;
  lExpected.removeAt(1);
  EXPECT_EQ(Rows(lForm), lExpected);
  // Not stored until OK or Apply.
  QStringList lStored;
  // Titles are compared, so a rename made directly on a stored template object would show up here
  // as well as a move or a deletion.
  for (const auto& lTemplate : fFiles->Templates()->ToArray())
    lStored.append(lTemplate->Title);
  EXPECT_EQ(lStored, lDefaults);
  // Apply stores the list and leaves the dialog in use, so the reset below works on the same form.
  lForm->ApplyButton()->click();
  lStored.clear();
  for (const auto& lTemplate : fFiles->Templates()->ToArray())
    lStored.append(lTemplate->Title);
  EXPECT_EQ(lStored, lExpected);

  lForm->TemplateAction(S("ResetTemplatesAction"))->trigger();
  EXPECT_EQ(Rows(lForm), lDefaults);
  // Passes when at least one of the first two rows has a tooltip; it does not demand both.
  EXPECT_FALSE(lList->item(0)->toolTip().isEmpty() && lList->item(1)->toolTip().isEmpty());
}

TEST_F(SearchOptionsFormTest, ExcludeFilterBoxesFollowTheAdvancedSearchesAndEveryControlIsNamed)
{
  const TPresenterID lFirst = QUuid::createUuid();
  const Ref<TKRVFileMatchOptions> lSearch = Make<TKRVFileMatchOptions>();
  lSearch->Title = S("Photos");
  fFiles->AddCustomSearch(lFirst, lSearch);
  // Only the added search is selected at the start, so its box must open checked and the first box
  // unchecked.
  fFiles->UseExcludeFilterIDs = {lFirst};
  const Ref<TSearchOptionsForm> lForm = NewForm();
  lForm->LoadControls();
  ASSERT_EQ(lForm->ExcludeFilterCheckBoxes().size(), 3);
  auto* lPhotos = qobject_cast<QCheckBox*>(lForm->ExcludeFilterCheckBoxes().at(2));
  EXPECT_EQ(lPhotos->text(), S("Photos"));
  EXPECT_TRUE(lPhotos->isChecked());
  EXPECT_FALSE(qobject_cast<QCheckBox*>(lForm->ExcludeFilterCheckBoxes().at(0))->isChecked());
  // The two clicks swap the selection: the stored IDs go from the added search alone to the basic
  // search alone. The exact comparison after Apply thus covers both adding and removing.
  qobject_cast<QCheckBox*>(lForm->ExcludeFilterCheckBoxes().at(0))->click();
  lPhotos->click();
  lForm->ApplyButton()->click();
  EXPECT_EQ(fFiles->UseExcludeFilterIDs, (TPresenterIDs{PresenterIDBasicSearch}));

  // Showing again makes the boxes anew: never twice, and a removed search has none.
  fFiles->CustomSearchOptionsListObject()->Clear();
  lForm->LoadControls();
  lForm->LoadControls();
  EXPECT_EQ(lForm->ExcludeFilterCheckBoxes().size(), 2);
  // No event loop runs between loading and this lookup, so the old box must already be gone from
  // the dialog's children; a deletion merely scheduled for later would still be found.
  EXPECT_EQ(
      lForm->findChildren<QCheckBox*>(S("UseExcludeFilterCheckBox") + lFirst.toString(QUuid::WithoutBraces)).size(), 0);

  lForm->show();
  for (QWidget* lWidget : lForm->findChildren<QWidget*>()) {
    // Widgets hidden within the dialog are passed over, so the name check covers what is showing
    // in its present state.
    if (!lWidget->isVisibleTo(lForm.get()))
      continue;
    if (qobject_cast<QAbstractButton*>(lWidget) || qobject_cast<QSpinBox*>(lWidget) ||
        qobject_cast<QComboBox*>(lWidget) || qobject_cast<QLineEdit*>(lWidget) || qobject_cast<QListWidget*>(lWidget)) {
      if (qobject_cast<QLineEdit*>(lWidget) && qobject_cast<QAbstractSpinBox*>(lWidget->parentWidget()))
        continue; // the spin box's own edit
      if (qobject_cast<QAbstractButton*>(lWidget) && qobject_cast<QLineEdit*>(lWidget->parentWidget()))
        continue; // an edit's state icon, read with it
      bool lInEditor = false;
      // Climbs the whole parent chain, since an editor's widgets may be nested at any depth inside
      // it.
      for (QObject* lAt = lWidget->parent(); lAt && !lInEditor; lAt = lAt->parent())
        lInEditor = qobject_cast<TExpressionBuilder*>(lAt) != nullptr;
      if (lInEditor)
        continue; // the filter editor's rows (its own tests)
      // A button without an accessible name may fall back on its text; other kinds of control need
      // an explicit name.
      const QString lName =
          lWidget->accessibleName().isEmpty()
              ? (qobject_cast<QAbstractButton*>(lWidget) ? qobject_cast<QAbstractButton*>(lWidget)->text() : QString())
              : lWidget->accessibleName();
      EXPECT_FALSE(lName.trimmed().isEmpty()) << lWidget->objectName().toStdString();
    }
  }
  // Goes through the binding table of every page, shown or not. A radio binding lists several
  // controls, the other kinds a single one, and each name must lead to an existing control.
  for (int lPage = 0; lPage < cSearchOptionsPageCount; ++lPage)
    for (const TSearchOptionBinding& lBinding :
         TSearchOptionsDialogCore::Bindings(static_cast<TSearchOptionsPage>(lPage)))
      for (const QString& lName :
           lBinding.Kind == TSearchOptionKind::Radio ? lBinding.Controls : QStringList{lBinding.Control})
        EXPECT_NE(lForm->Control(lName), nullptr) << lName.toStdString();
}

} // namespace

// The View page's application mode: each level shows its groups, controls and pages; a
// click puts the level's standard set into the main settings' working copy, which OK
// writes; a stored Expert or Custom level opens in expert mode.
TEST_F(SearchOptionsFormTest, TheApplicationModeShowsItsLevelsGroupsAndOkWritesTheLevel)
{
  // The level is fixed before the dialog is made, so the starting state does not depend on the
  // default settings.
  fMain->SetInternalUILevelOptions(TUILevelHelper::UIOptions(TUILevel::Normal).get());
  const Ref<TSearchOptionsForm> lForm = NewForm();
  lForm->LoadControls();
  const auto lButton = [&lForm](const char* pName) { return qobject_cast<QRadioButton*>(lForm->Control(S(pName))); };
  ASSERT_TRUE(lButton("RadioButtonNormalMode") && lButton("RadioButtonSimpleMode") && lButton("RadioButtonExpertMode"));
  // Shown or not: an expert-only group, a group and a control above the simple mode, and the
  // Templates page's navigation item.
  const auto lShown = [&lForm] {
    // The named control must sit directly in its group box; with any other parent the cast gives
    // null and the group counts as not shown.
    const auto lGroupOf = [&lForm](const char* pInside) {
      auto* lGroup = qobject_cast<QGroupBox*>(lForm->Control(S(pInside))->parentWidget());
      // This test never shows the dialog, so isVisible would be false throughout; isHidden reports
      // only what was hidden explicitly.
      return lGroup && !lGroup->isHidden();
    };
    bool lTemplatesItem = false;
    // The core's items and the navigation's menu items share one order, so the index found by page
    // is valid in both lists.
    const QList<TSearchOptionsNavigationItem>& lEntries = TSearchOptionsDialogCore::Items();
    for (int lIndex = 0; lIndex < lEntries.size(); ++lIndex)
      if (lEntries.at(lIndex).Page == sopTemplates)
        lTemplatesItem = lForm->Navigation()->MenuItems().at(lIndex).Visible;
    // The order matches the Shown lists below: thread group, expandable folders group, follow
    // links box, Templates item.
    return QList<bool>{lGroupOf("MaximumThreadsSpin"), lGroupOf("ExpandableFoldersCheckBox"),
                       !lForm->Control(S("FollowLinksCheckBox"))->isHidden(), lTemplatesItem};
  };
  // Starting from Normal, each click changes the level, and the last one climbs from Simple, so
  // hidden controls must also come back.
  const struct
  {
    const char* Button;
    TUILevel Level;
    QList<bool> Shown;
  } cClicks[] = {{"RadioButtonExpertMode", TUILevel::Expert, {true, true, true, true}},
                 {"RadioButtonSimpleMode", TUILevel::Simple, {false, false, false, false}},
                 {"RadioButtonNormalMode", TUILevel::Normal, {false, true, true, true}}};
  EXPECT_TRUE(lButton("RadioButtonNormalMode")->isChecked());
  EXPECT_EQ(lShown(), (QList<bool>{false, true, true, true}));
  for (const auto& lClick : cClicks) {
    SCOPED_TRACE(lClick.Button);
    lButton(lClick.Button)->click();
    EXPECT_EQ(lForm->Core().ApplicationMode(), lClick.Level);
    EXPECT_EQ(lForm->Core().Copies().Main->InternalUILevelOptions()->GetUILevel(), lClick.Level);
    EXPECT_EQ(lShown(), lClick.Shown);
  }
  // The loop ends on Normal, so this click makes the working copy differ from the stored level,
  // and the check before OK can tell them apart.
  lButton("RadioButtonSimpleMode")->click();
  EXPECT_EQ(fMain->InternalUILevelOptions()->GetUILevel(), TUILevel::Normal); // not before OK
  lForm->OKButton()->click();
  EXPECT_EQ(fMain->InternalUILevelOptions()->GetUILevel(), TUILevel::Simple);

  // Custom: the Normal set and a flag of Expert's only; it opens in expert mode, and the
  // filling puts Expert's standard set in the working copy.
  Ref<IUIOptions> lCustom = TUILevelHelper::UIOptions(TUILevel::Normal);
  // The set difference must not be empty, as its first element is taken. Which flag that is does
  // not matter: one extra is enough to make the level Custom, as asserted below.
  lCustom->Add(*(TUILevelHelper::OptionSet(TUILevel::Expert) - TUILevelHelper::OptionSet(TUILevel::Normal)).begin());
  fMain->SetInternalUILevelOptions(lCustom.get());
  ASSERT_EQ(fMain->InternalUILevelOptions()->GetUILevel(), TUILevel::Custom);
  lForm->LoadControls();
  EXPECT_TRUE(lButton("RadioButtonExpertMode")->isChecked());
  EXPECT_EQ(lShown(), (QList<bool>{true, true, true, true}));
  EXPECT_EQ(lForm->Core().Copies().Main->InternalUILevelOptions()->GetUILevel(), TUILevel::Expert);
}
