// The presenter actions that carry a column for their window's handlers, the chart's copy to
// the clipboard through the presenter of its id, and the chart and list actions with fixed
// texts.
#include "core/base/Qiv.Core.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Values.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString S(const char* pText)
{
  return QString::fromUtf8(pText);
}

// No presenter's view is on screen: the actions do not ask.
class THiddenViews : public TInterfacedObject, public virtual IPresenterView
{
public:
  bool IsPresenterVisible(const TPresenterID&) override { return false; }
  void ActivateViewState(const TPresenterID&) override {}
};

// A chart presenter that records the modes it was asked to copy in.
class TCopyingPresenter : public TInterfacedObject,
                          public virtual IPresenter<IHierarchicalElement>,
                          public virtual IToClipboardCopyable
{
public:
  explicit TCopyingPresenter(bool pResult)
      : fResult(pResult)
  {
  }
  void Update(const Ref<IHierarchicalElement>&, TUpdateLevel) override {}
  Ref<IPresenterManager<IHierarchicalElement>> GetPresenterManager() override { return nullptr; }
  void Dispose() override {}
  bool CopyToClipboard(TCopyToClipBoardMode pMode) override
  {
    // Recorded before the result is returned, so a copy that fails still counts as asked for.
    fModes.push_back(pMode);
    return fResult;
  }
  std::vector<TCopyToClipBoardMode> fModes;

private:
  bool fResult;
};

// A presenter that copies nothing.
class TPlainPresenter : public TInterfacedObject, public virtual IPresenter<IHierarchicalElement>
{
public:
  // The class does not implement IToClipboardCopyable, which is what sets it apart from the
  // presenter above; its methods do nothing there either.
  void Update(const Ref<IHierarchicalElement>&, TUpdateLevel) override {}
  Ref<IPresenterManager<IHierarchicalElement>> GetPresenterManager() override { return nullptr; }
  void Dispose() override {}
};

// A window that holds presenters under ids, as the main window does.
class TPresenterWindow : public QWidget, public TQivPresenterManagerOwner
{
public:
  TPresenterWindow()
      : fView(Make<THiddenViews>())
      , fManager(Make<TPresenterManager<IHierarchicalElement>>(fView.get()))
  {
  }
  // The destructor body runs before the members are destroyed, so the manager is disposed of while
  // the view it was given still exists.
  ~TPresenterWindow() override { fManager->Dispose(); }
  Ref<IPresenterManager<IHierarchicalElement>> OwnedPresenterManager() const override { return fManager; }

private:
  // Must stay declared above fManager: members are initialised in declaration order, and the
  // manager's constructor is handed fView.get().
  Ref<THiddenViews> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
};

} // namespace

TEST(PresenterValueActions, ViewTypeAndColumnActionsCarryTheirColumnToTheWindowsHandler)
{
  TQivViewTypeAction lViewType;
  EXPECT_EQ(lViewType.Value(), vt_Allocated);
  EXPECT_EQ(lViewType.property("Value").toInt(), 3);
  // setProperty returns true only for a declared property that accepts the value; a misspelt name
  // would create a dynamic property and return false.
  ASSERT_TRUE(lViewType.setProperty("Value", int(vt_Name)));
  EXPECT_EQ(lViewType.Value(), vt_Name);
  // An ordinal no column has leaves the value as it was.
  for (const int lWrong : {-1, ViewTypeCount, 255}) {
    // The values sit on both sides of the valid range: -1 just below it, ViewTypeCount the first
    // ordinal past the end, and 255 well beyond.
    lViewType.setProperty("Value", lWrong);
    EXPECT_EQ(lViewType.Value(), vt_Name) << lWrong;
  }

  TQivMetaDataAction lSize;
  EXPECT_EQ(lSize.Value(), TViewTypeHelper::ToMetaData(vt_Allocated));
  TQivMetaDataAction lName;
  ASSERT_TRUE(lName.setProperty("Value", QVariant::fromValue(TViewTypeHelper::ToMetaData(vt_Name))));
  EXPECT_EQ(lName.property("Value").value<TShellColumnId>(), TViewTypeHelper::ToMetaData(vt_Name));
  // One handler for every sort command: each run names the column of the action that ran.
  std::vector<TShellColumnId> lSorted;
  const auto lSort = [&lSorted](TQivCustomAction* pSender) {
    // The handler knows nothing of the two actions but the sender it gets, so the column has to
    // come from there.
    lSorted.push_back(qobject_cast<TQivMetaDataAction*>(pSender)->Value());
  };
  lSize.SetOnExecute(lSort);
  lName.SetOnExecute(lSort);
  // Triggered in the opposite order to their creation, so the recorded list shows the order of
  // runs and not that of set-up.
  lName.trigger();
  lSize.trigger();
  EXPECT_EQ(lSorted, (std::vector<TShellColumnId>{TViewTypeHelper::ToMetaData(vt_Name),
                                                  TViewTypeHelper::ToMetaData(vt_Allocated)}));
}

TEST(PresenterValueActions, CopyToClipboardFollowsItsModeAndAsksThePresenterOfItsId)
{
  TPresenterWindow lWindow;
  // The window is the parent, so it deletes the action, and it is also where the action finds its
  // presenters.
  auto* lAction = new TChartCopyToClipboardAction(&lWindow);
  // The texts follow the mode each time it changes.
  const QString lImageCaption = S("&Clipboard");
  const QString lImageHint = S("Copy this image to the clipboard, to paste it into other applications.");
  const QString lTextCaption = S("Copy values as plain &text");
  const QString lTextHint = S("Copy the data displayed in the chart as plain text to the clipboard.");
  EXPECT_EQ(lAction->CopyMode(), ctmAuto);
  EXPECT_EQ(lAction->text(), lImageCaption);
  EXPECT_EQ(lAction->toolTip(), lImageHint);
  // The texts must be refreshed by the property as well as by the setter, so the mode is changed
  // through both.
  ASSERT_TRUE(lAction->setProperty("CopyMode", int(ctmText)));
  EXPECT_EQ(lAction->text(), lTextCaption);
  EXPECT_EQ(lAction->statusTip(), lTextHint);
  lAction->SetCopyMode(ctmImage);
  EXPECT_EQ(lAction->text(), lImageCaption);
  // Also leaves the action in text mode, which is the mode the presenters are expected to record
  // below.
  lAction->SetCopyMode(ctmText);
  EXPECT_EQ(lAction->toolTip(), lTextHint);

  // These references are kept after registration so that the recorded modes can be read later.
  const Ref<TCopyingPresenter> lCopies = Make<TCopyingPresenter>(true);
  const Ref<TCopyingPresenter> lFails = Make<TCopyingPresenter>(false);
  lWindow.OwnedPresenterManager()->RegisterPresenter(PresenterIDPieChart, lCopies, true);
  lWindow.OwnedPresenterManager()->RegisterPresenter(PresenterIDBarChart, lFails, true);
  lWindow.OwnedPresenterManager()->RegisterPresenter(PresenterIDTreemap, Make<TPlainPresenter>(), true);
  struct TCase
  {
    const char* What;
    TPresenterID Id;
    bool Expected;
  };
  const TCase lCases[] = {
      {"a presenter that copies", PresenterIDPieChart, true},
      {"a presenter whose copy fails", PresenterIDBarChart, false},
      {"a presenter that copies nothing", PresenterIDTreemap, false},
      {"an id without a presenter", PresenterIDAgeOfFilesChart, false},
  };
  for (const TCase& lCase : lCases) {
    lAction->SetPresenterID(lCase.Id);
    // The action passes on the presenter's own result, and turns a presenter without the copy
    // interface, or an id with no presenter, into a plain false.
    EXPECT_EQ(lAction->Execute(), lCase.Expected) << lCase.What;
  }
  // One entry each: a presenter was asked only when its own id was set.
  EXPECT_EQ(lCopies->fModes, std::vector<TCopyToClipBoardMode>{ctmText});
  EXPECT_EQ(lFails->fModes, std::vector<TCopyToClipBoardMode>{ctmText});
  // The view-type event points the action at another presenter.
  lAction->SetPresenterID(PresenterIDTreemap);
  // The id just set belongs to the presenter that copies nothing, so a true result below can only
  // come from the id the event writes into pId.
  lAction->SetOnGetViewType([](QObject*, TPresenterID& pId) { pId = PresenterIDPieChart; });
  lAction->SetCopyMode(ctmAuto);
  EXPECT_TRUE(lAction->Execute());
  EXPECT_EQ(lCopies->fModes, (std::vector<TCopyToClipBoardMode>{ctmText, ctmAuto}));
  // A window's own handler replaces the copy.
  int lHandled = 0;
  // With a handler set, Execute() reports true and the presenter is not asked: its list stays at
  // two entries.
  lAction->SetOnExecute([&lHandled](TQivCustomAction*) { ++lHandled; });
  EXPECT_TRUE(lAction->Execute());
  EXPECT_EQ(lHandled, 1);
  EXPECT_EQ(lCopies->fModes.size(), 2u);
  // Outside a window with presenters nothing is copied.
  TChartCopyToClipboardAction lAlone;
  // The same id copied successfully above, so the missing window is what makes this run return
  // false.
  lAlone.SetPresenterID(PresenterIDPieChart);
  EXPECT_FALSE(lAlone.Execute());
}

TEST(PresenterValueActions, ChartAndListActionsHaveTheirTexts)
{
  struct TCase
  {
    // A factory rather than an object, so each action is made when its row is reached.
    std::function<TQivCustomAction*()> Make;
    const char* Caption;
    const char* Hint;
    bool Visible;
  };
  const TCase lCases[] = {
      {[] { return new TChartDeletePointFromHistoryAction(); }, "&Remove this Point",
       "Remove this data point from the \"History\" chart.", true},
      {[] { return new TChartShowFilesOfExtensionAction(); }, "S&how files of this extension",
       "Show a list of all files of the selected file type.", false},
      {[] { return new TChartPurgeHistoryAction(); }, "&Purge data...",
       "Remove all history values for this scan that are older than a certain date.", true},
      {[] { return new TChartHistorySelectLocationAction(); }, "&Change storage location...",
       "Select a new location for the data file used to store the \"History\" information.", true},
      {[] { return new TListDeleteLimitCriteriaAction(); }, "Clear &filter",
       "Remove the filter and show the complete file and folder information of the currently selected branch.", true},
  };
  for (const TCase& lCase : lCases) {
    // The actions are made without a parent, so the unique_ptr is their single owner and deletes
    // them at the end of the row.
    const std::unique_ptr<TQivCustomAction> lAction(lCase.Make());
    SCOPED_TRACE(lAction->metaObject()->className());
    // The ampersand that marks the shortcut letter is part of the compared text, so moving it to
    // another letter fails here.
    EXPECT_EQ(lAction->text(), S(lCase.Caption));
    EXPECT_EQ(lAction->toolTip(), S(lCase.Hint));
    EXPECT_EQ(lAction->statusTip(), S(lCase.Hint));
    EXPECT_EQ(lAction->isVisible(), lCase.Visible);
    // Their work is the window's handlers'.
    int lRuns = 0;
    lAction->SetOnExecute([&lRuns](TQivCustomAction*) { ++lRuns; });
    // The row that starts hidden is triggered too: being invisible must not keep the handler from
    // running.
    lAction->trigger();
    EXPECT_EQ(lRuns, 1);
  }
}
