// The breadcrumb bar offscreen: its path and crumbs, hover and presses that fire the click
// events with the right crumb, the chevron's menu of hidden crumbs, the keys, edit mode
// through an editor of the test's own, what a screen reader sees of every crumb, and each
// look's painting checked by facts of the picture.
#include "gui/shell/QivShellBreadCrumbBar.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "tests/gui/foundation/AccessibleWalk.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Zone = TBreadCrumbZoneState;

// Twelve folders below the root.
const QString cDeepPath = QStringLiteral("/home/ada/projects/korvalin/src/shell/breadcrumb/painters/looks/native/icons/"
                                         "scalable");

// An editor over a line edit on the bar.
class TLineEditor : public IBreadCrumbEditor
{
public:
  // The line edit is a child of the bar, so either side may delete it first. If the bar did, the
  // QPointer is null and the delete does nothing.
  ~TLineEditor() override { delete fEdit.data(); }
  void SetHost(TCustomBreadCrumbControl* pHost) override { fEdit = new QLineEdit(pHost); }
  // Like SetText, this uses the edit unchecked, so SetHost must have run and the bar must still
  // live. GetText and HideEditor accept an edit that is gone.
  void ShowEditor() override
  {
    fEdit->setGeometry(fEdit->parentWidget()->rect());
    fEdit->show();
  }
  QString GetText() const override { return fEdit ? fEdit->text() : QString(); }
  void SetText(const QString& pText) override { fEdit->setText(pText); }
  void HideEditor() override
  {
    if (fEdit)
      fEdit->hide();
  }
  QWidget* GetControl() const override { return fEdit.data(); }

private:
  QPointer<QLineEdit> fEdit;
};

// One call of OnBreadCrumbClick. Item is a bare pointer for comparing: once the bar has rebuilt
// its crumbs it may point to a deleted one and must not be dereferenced.
struct TClick
{
  TBreadCrumbItem* Item;
  // True for a press on the crumb's arrow, false for one on its caption.
  bool Button;
  bool Clicked;
};

// A bar with the test's editor that records its events; a path with "refused" in it fails
// to apply as the shell bar's unknown folders do.
class TTestBar : public TCustomBreadCrumbControl
{
public:
  // The handlers are in place before a test sets a path, so the first path change is counted as
  // well. A test that assigns its own OnBreadCrumbClick gets no entries in Clicks.
  TTestBar()
  {
    OnBreadCrumbClick = [this](TBreadCrumbItem* pItem, bool pButton, bool pClicked) {
      Clicks.push_back({pItem, pButton, pClicked});
    };
    OnMenuItemClick = [this](TBreadCrumbItem* pItem) { MenuItems.push_back(pItem); };
    OnBeginEdit = [this] { ++BeginEdits; };
    OnPathChanged = [this] { ++PathChanges; };
    OnComboClick = [this] { ++ComboClicks; };
  }

  std::vector<TClick> Clicks;
  std::vector<TBreadCrumbItem*> MenuItems;
  std::vector<TBreadCrumbItem*> ItemMenus;
  int BeginEdits = 0;
  int PathChanges = 0;
  int ComboClicks = 0;

protected:
  void ShowItemMenu(TBreadCrumbItem* pItem) override
  {
    // Recorded before the base class acts, which must still be called: it opens the chevron's
    // menu.
    ItemMenus.push_back(pItem);
    TCustomBreadCrumbControl::ShowItemMenu(pItem);
  }
  // Each call makes a new editor and with it a new line edit on the bar, so a search for the bar's
  // line edits may find more than one.
  std::shared_ptr<IBreadCrumbEditor> CreateEditor() override { return std::make_shared<TLineEditor>(); }
  void ParsePath(const QString& pText) override
  {
    // Thrown before the base class touches anything, so the crumbs and path of the earlier folder
    // are still there when the error reaches the caller.
    if (pText.contains(QStringLiteral("refused")))
      throw ENavloraError(QStringLiteral("The folder does not exist"), 2);
    TCustomBreadCrumbControl::ParsePath(pText);
  }
};

// A shown bar of the width over pPath, laid out.
std::unique_ptr<TTestBar> ShownBar(int pWidth, const QString& pPath = cDeepPath,
                                   TBreadCrumbStyle pStyle = TBreadCrumbStyle::bsBreadCrumbThemed)
{
  // Style and path are set before the height is asked for, and EnsureLayout comes last, so that
  // tests can read the crumbs' rectangles at once. The wait is checked with EXPECT because a gtest
  // ASSERT cannot stand in a function that returns a value.
  auto lBar = std::make_unique<TTestBar>();
  lBar->SetStyle(pStyle);
  lBar->SetPath(pPath);
  lBar->resize(pWidth, lBar->GetIdealHeight());
  lBar->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(lBar.get()));
  lBar->EnsureLayout();
  return lBar;
}

void SendMouse(QWidget* pWidget, QEvent::Type pType, const QPoint& pPoint)
{
  // Qt's convention for mouse events: the button is the one that caused the event, none for a
  // move, while the buttons are those held after it. A release therefore names the left button but
  // holds none.
  const Qt::MouseButton lButton = pType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons lButtons = pType == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
  QMouseEvent lEvent(pType, QPointF(pPoint), QPointF(pWidget->mapToGlobal(pPoint)), lButton, lButtons, Qt::NoModifier);
  // sendEvent delivers at once, so the bar has handled the event when this returns and a test can
  // check the result on its next line.
  QApplication::sendEvent(pWidget, &lEvent);
}

void Press(QWidget* pWidget, const QPoint& pPoint)
{
  // The move comes first, as with a real mouse, so the bar knows the zone under the pointer before
  // the button goes down.
  SendMouse(pWidget, QEvent::MouseMove, pPoint);
  SendMouse(pWidget, QEvent::MouseButtonPress, pPoint);
}

void Release(QWidget* pWidget, const QPoint& pPoint)
{
  SendMouse(pWidget, QEvent::MouseButtonRelease, pPoint);
}

void Key(QWidget* pWidget, Qt::Key pKey)
{
  // Only the key press is sent, never a release, and straight to the given widget whether or not
  // it has the focus.
  QKeyEvent lEvent(QEvent::KeyPress, pKey, Qt::NoModifier);
  QApplication::sendEvent(pWidget, &lEvent);
}

QPoint CaptionPoint(const TBreadCrumbItem* pItem)
{
  // The caption lies at the left of the crumb's bounds and the arrow at the right. With bounds
  // starting at x 100, 80 wide, a caption of 60 and an arrow of 20, this gives x 130 and
  // ArrowPoint gives 169.
  const QRect lBounds = pItem->GetBoundsRect();
  return QPoint(lBounds.x() + pItem->CaptionWidth() / 2, lBounds.center().y());
}

QPoint ArrowPoint(const TBreadCrumbItem* pItem)
{
  const QRect lBounds = pItem->GetBoundsRect();
  // The -1 steps back to the last pixel column inside the bounds, from which half the arrow's
  // width is taken.
  return QPoint(lBounds.x() + lBounds.width() - 1 - pItem->ButtonWidth() / 2, lBounds.center().y());
}

QStringList Captions(const TCustomBreadCrumbControl& pBar)
{
  // Hidden crumbs are included, and the root appears as an empty string at index 0.
  QStringList lCaptions;
  for (int i = 0; i < pBar.Items()->Count(); ++i)
    lCaptions.append(pBar.Items()->GetButton(i)->Caption());
  return lCaptions;
}

TBreadCrumbItem* LastItem(const TCustomBreadCrumbControl& pBar)
{
  // Needs at least one crumb; an empty bar would ask for index -1.
  return pBar.Items()->GetButton(pBar.Items()->Count() - 1);
}

// ---- path and crumbs ----------------------------------------------------------------------

TEST(BreadCrumbBarPath, SplitsThePathIntoARootAndOneCrumbPerPart)
{
  struct TCase
  {
    QString Path;
    QStringList Captions;
    // The path read after a crumb "x" was added.
    QString Rebuilt;
  };
  // Empty parts make no crumb, yet Path still returns the text as it was set: "/home//ada/" gives
  // the root, home and ada but reads back unchanged. The backslash path gets a root crumb too,
  // though its rebuilt form starts with "C:" and not with a delimiter.
  const TCase cCases[] = {
      {QStringLiteral("/home/ada/docs"),
       {QString(), QStringLiteral("home"), QStringLiteral("ada"), QStringLiteral("docs")},
       QStringLiteral("/home/ada/docs/x/")},
      {QStringLiteral("/home//ada/"),
       {QString(), QStringLiteral("home"), QStringLiteral("ada")},
       QStringLiteral("/home/ada/x/")},
      {QStringLiteral("C:\\Windows"),
       {QString(), QStringLiteral("C:"), QStringLiteral("Windows")},
       QStringLiteral("C:\\Windows\\x\\")},
      {QStringLiteral("/"), {QString()}, QStringLiteral("/x/")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Path.toStdString());
    TTestBar lBar;
    lBar.SetPath(lCase.Path);
    EXPECT_EQ(Captions(lBar), lCase.Captions);
    EXPECT_EQ(lBar.Path(), lCase.Path);
    // One notification for the whole path, however many crumbs it was split into.
    EXPECT_EQ(lBar.PathChanges, 1);
    // Changing the crumbs by hand makes the set text outdated, so from here Path is put together
    // from the captions, with a delimiter after the last one too.
    lBar.Items()->Add()->SetCaption(QStringLiteral("x"));
    EXPECT_EQ(lBar.Path(), lCase.Rebuilt);
  }
}

TEST(BreadCrumbBarPath, TheSamePathAgainRebuildsNothing)
{
  struct TCase
  {
    QString First;
    QString Second;
    bool Rebuilds;
  };
  // A trailing delimiter makes no difference. Upper and lower case count in a path with slashes
  // but not in one with backslashes.
  const TCase cCases[] = {
      {QStringLiteral("/home/ada"), QStringLiteral("/home/ada/"), false},
      {QStringLiteral("/home/ada"), QStringLiteral("/home/Ada"), true},
      {QStringLiteral("C:\\Windows"), QStringLiteral("c:\\windows\\"), false},
      // With at most one crumb the path is always made again.
      {QStringLiteral("/"), QStringLiteral("/"), true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE((lCase.First + QStringLiteral(" then ") + lCase.Second).toStdString());
    TTestBar lBar;
    lBar.SetPath(lCase.First);
    TBreadCrumbItem* lFirstRoot = lBar.Items()->GetButton(0);
    // A new crumb could be allocated at the old address, so comparing pointers would prove
    // nothing. The QPointer turns null when the first root is deleted, which tells a rebuild for
    // certain.
    QPointer<TBreadCrumbItem> lWatch(lFirstRoot);
    lBar.SetPath(lCase.Second);
    // The first SetPath always counts once; a rebuild adds the second.
    EXPECT_EQ(lBar.PathChanges, lCase.Rebuilds ? 2 : 1);
    EXPECT_EQ(lWatch.isNull(), lCase.Rebuilds);
  }
}

TEST(BreadCrumbBarPath, AFailedPathLeavesTheBarAsItWasAndRaisesNothing)
{
  TTestBar lBar;
  lBar.SetPath(QStringLiteral("/home/ada"));
  // The error thrown by ParsePath has to stop inside SetPath. The count of 1 below is from the
  // first path alone.
  EXPECT_NO_THROW(lBar.SetPath(QStringLiteral("/refused/folder")));
  EXPECT_EQ(lBar.PathChanges, 1);
  EXPECT_EQ(lBar.Path(), QStringLiteral("/home/ada"));
}

TEST(BreadCrumbBarPath, TheBarKeepsItsIdealHeightAndANegativeReserveIsIgnored)
{
  TTestBar lBar;
  // Only the width of this request is taken: the height asked for, 200, gives way to the ideal
  // one.
  lBar.resize(300, 200);
  EXPECT_EQ(lBar.height(), lBar.GetIdealHeight());
  EXPECT_GT(lBar.GetIdealHeight(), lBar.fontMetrics().height());
  lBar.SetReservedSpace(-5);
  // 16 is the reserve the bar had before the call, as nothing here has set another.
  EXPECT_EQ(lBar.ReservedSpace(), 16);
  lBar.SetReadOnly(true);
  EXPECT_FALSE(lBar.HasComboButton());
  EXPECT_EQ(lBar.ComboState(), Zone::zsHidden);
}

// ---- mouse -----------------------------------------------------------------------------------

TEST(BreadCrumbBarMouse, HoverMakesACaptionHotAndAPressClicksThatCrumb)
{
  // Wide enough to show all 13 crumbs, the root and twelve folders, so index 5 (src) is on screen
  // and not behind the chevron.
  auto lBar = ShownBar(2000);
  TBreadCrumbItem* lItem = lBar->Items()->GetButton(5);
  SendMouse(lBar.get(), QEvent::MouseMove, CaptionPoint(lItem));
  EXPECT_EQ(lItem->CaptionState(), Zone::zsHot);
  EXPECT_EQ(lBar->SelectedIndex(), 5);
  EXPECT_TRUE(lBar->Clicks.empty());

  // The click is reported on the press itself; the release further down must not add a second one.
  Press(lBar.get(), CaptionPoint(lItem));
  ASSERT_EQ(lBar->Clicks.size(), 1u);
  EXPECT_EQ(lBar->Clicks[0].Item, lItem);
  EXPECT_FALSE(lBar->Clicks[0].Button);
  EXPECT_TRUE(lBar->Clicks[0].Clicked);
  EXPECT_EQ(lItem->CaptionState(), Zone::zsDown);
  Release(lBar.get(), CaptionPoint(lItem));
  // A caption's release opens no drop-down and starts no edit.
  EXPECT_EQ(lBar->Clicks.size(), 1u);
  EXPECT_TRUE(lBar->ItemMenus.empty());
  EXPECT_FALSE(lBar->ButtonDown());
  EXPECT_EQ(lBar->BeginEdits, 0);
  EXPECT_FALSE(lBar->EditMode());

  // Leaving the bar resets every zone.
  QEvent lLeave(QEvent::Leave);
  QApplication::sendEvent(lBar.get(), &lLeave);
  EXPECT_EQ(lItem->CaptionState(), Zone::zsNormal);
  EXPECT_EQ(lBar->SelectedIndex(), -1);
}

TEST(BreadCrumbBarMouse, AClickThatNavigatesMakesNewCrumbsSafely)
{
  // As the shell bar does: a caption's click opens that folder, which makes the crumbs again.
  for (const bool lButton : {false, true}) {
    SCOPED_TRACE(lButton ? "arrow" : "caption");
    // The handler replaces the crumbs while the bar is still working on the press, so the bar has
    // to notice that the pressed crumb is gone before it goes on to OnItemClick or the drop-down.
    auto lBar = ShownBar(2000);
    int lItemClicks = 0;
    lBar->OnBreadCrumbClick = [&lBar](TBreadCrumbItem*, bool, bool) { lBar->SetPath(QStringLiteral("/home/ada")); };
    lBar->OnItemClick = [&lItemClicks](TBreadCrumbItem*, bool, bool, bool&) { ++lItemClicks; };
    TBreadCrumbItem* lItem = lBar->Items()->GetButton(2);
    // Worked out before the press, since lItem points to a deleted crumb afterwards. The release
    // then reuses the point, although other crumbs or none may lie there by now.
    const QPoint lPoint = lButton ? ArrowPoint(lItem) : CaptionPoint(lItem);
    Press(lBar.get(), lPoint);
    EXPECT_EQ(lBar->Path(), QStringLiteral("/home/ada"));
    EXPECT_EQ(Captions(*lBar), (QStringList{QString(), QStringLiteral("home"), QStringLiteral("ada")}));
    // The crumb that was clicked is gone: nothing more is told about it.
    EXPECT_EQ(lItemClicks, 0);
    EXPECT_TRUE(lBar->ItemMenus.empty());
    Release(lBar.get(), lPoint);
    // The new crumbs have no layout yet. Once they have, the short path must fit without a
    // chevron.
    lBar->EnsureLayout();
    EXPECT_EQ(lBar->OverflowCount(), 0);
  }
}

TEST(BreadCrumbBarMouse, APressOnAnArrowAsksForThatCrumbsDropDown)
{
  auto lBar = ShownBar(2000);
  TBreadCrumbItem* lItem = lBar->Items()->GetButton(3);
  Press(lBar.get(), ArrowPoint(lItem));
  // An arrow press does two things: it reports a click with Button set, and it asks for the
  // crumb's drop-down through ShowItemMenu.
  ASSERT_EQ(lBar->Clicks.size(), 1u);
  EXPECT_EQ(lBar->Clicks[0].Item, lItem);
  EXPECT_TRUE(lBar->Clicks[0].Button);
  ASSERT_EQ(lBar->ItemMenus.size(), 1u);
  EXPECT_EQ(lBar->ItemMenus[0], lItem);
  EXPECT_EQ(lBar->DropDownItem(), lItem);
  EXPECT_TRUE(lBar->ButtonDown());
  // Not the chevron: the bar itself opens no menu for it.
  EXPECT_EQ(lBar->OverflowMenu(), nullptr);
  Release(lBar.get(), ArrowPoint(lItem));
  EXPECT_EQ(lBar->Clicks.size(), 1u);
}

TEST(BreadCrumbBarMouse, EmptySpaceStartsTheEditUnlessReadOnlyAndTheComboButtonIsNoCrumb)
{
  for (const bool lReadOnly : {false, true}) {
    SCOPED_TRACE(lReadOnly ? "read-only" : "editable");
    auto lBar = ShownBar(2000, QStringLiteral("/home/ada"));
    lBar->SetReadOnly(lReadOnly);
    // Read-only mode removes the combo button, which changes the layout, so it is done again
    // before the rectangles are read.
    lBar->EnsureLayout();
    const QRect lLast = LastItem(*lBar)->GetBoundsRect();
    // 40 pixels right of the last crumb: past its arrow, and with this short path still well
    // inside the 2000 pixel bar.
    const QPoint lEmpty(lLast.x() + lLast.width() + 40, lLast.center().y());
    Press(lBar.get(), lEmpty);
    Release(lBar.get(), lEmpty);
    EXPECT_TRUE(lBar->Clicks.empty());
    EXPECT_EQ(lBar->EditMode(), !lReadOnly);
    EXPECT_EQ(lBar->BeginEdits, lReadOnly ? 0 : 1);
  }
  auto lBar = ShownBar(2000, QStringLiteral("/home/ada"));
  ASSERT_TRUE(lBar->ComboRect().isValid());
  Press(lBar.get(), lBar->ComboRect().center());
  EXPECT_EQ(lBar->ComboClicks, 1);
  EXPECT_TRUE(lBar->Clicks.empty());
  // Besides its own event, the combo button also starts the edit.
  EXPECT_TRUE(lBar->EditMode());
}

TEST(BreadCrumbBarMouse, TheChevronOpensAMenuOfTheHiddenCrumbs)
{
  auto lBar = ShownBar(200);
  const int lOverflow = lBar->OverflowCount();
  ASSERT_GT(lOverflow, 0);
  // The chevron is the last crumb of the hidden group and takes its place on the bar. With an
  // overflow of 3 it is crumb 2, and crumbs 2, 1 and 0 are in its menu.
  TBreadCrumbItem* lChevron = lBar->Items()->GetButton(lOverflow - 1);
  EXPECT_EQ(lChevron->State(), TBreadCrumbItemState::isOverflow);
  Press(lBar.get(), ArrowPoint(lChevron));
  ASSERT_EQ(lBar->Clicks.size(), 1u);
  EXPECT_EQ(lBar->Clicks[0].Item, lChevron);
  QMenu* lMenu = lBar->OverflowMenu();
  ASSERT_NE(lMenu, nullptr);
  EXPECT_TRUE(lMenu->isVisible());

  // The hidden crumbs, the nearest to the shown ones first, the root by its delimiter.
  QStringList lExpected;
  // Runs backwards from the chevron's own crumb. An overflow of 3 in the test's path gives "ada",
  // "home" and "/".
  for (int i = lOverflow - 1; i >= 0; --i) {
    const QString lCaption = lBar->Items()->GetButton(i)->Caption();
    lExpected.append(lCaption.isEmpty() ? QStringLiteral("/") : lCaption);
  }
  QStringList lShown;
  for (QAction* lAction : lMenu->actions())
    lShown.append(lAction->text());
  EXPECT_EQ(lShown, lExpected);

  const QList<QAction*> lActions = lMenu->actions();
  // Action 1 is the second entry, hence crumb lOverflow - 2. At least two crumbs must be hidden
  // for it to exist.
  lActions[1]->trigger();
  ASSERT_EQ(lBar->MenuItems.size(), 1u);
  EXPECT_EQ(lBar->MenuItems[0], lBar->Items()->GetButton(lOverflow - 2));
  // The chevron stays pressed while its menu is open; closing the menu is what releases it.
  lMenu->close();
  EXPECT_FALSE(lBar->ButtonDown());
  EXPECT_EQ(lChevron->ButtonState(), Zone::zsNormal);
}

// ---- keys ------------------------------------------------------------------------------------

TEST(BreadCrumbBarKeys, ArrowsMoveOverTheShownCrumbsAndWrap)
{
  // The narrow bar starts its keys at the chevron, the wide one at the root.
  for (const int lWidth : {200, 2000}) {
    SCOPED_TRACE(lWidth);
    auto lBar = ShownBar(lWidth);
    // With an overflow of 4 the first crumb shown is number 3, the chevron. Without overflow the
    // -1 is raised to 0, the root.
    const int lFirst = std::max(lBar->OverflowCount() - 1, 0);
    const int lLast = lBar->Items()->Count() - 1;
    // Sent directly, so the test does not depend on the window becoming active. Getting the focus
    // selects the first shown crumb.
    QFocusEvent lFocus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(lBar.get(), &lFocus);
    ASSERT_EQ(lBar->SelectedIndex(), lFirst);
    EXPECT_EQ(lBar->Items()->GetButton(lFirst)->ButtonState(), Zone::zsHot);

    Key(lBar.get(), Qt::Key_Right);
    EXPECT_EQ(lBar->SelectedIndex(), lFirst + 1);
    EXPECT_EQ(lBar->Items()->GetButton(lFirst)->ButtonState(), Zone::zsNormal);
    EXPECT_EQ(lBar->Items()->GetButton(lFirst + 1)->ButtonState(), Zone::zsHot);
    Key(lBar.get(), Qt::Key_Left);
    EXPECT_EQ(lBar->SelectedIndex(), lFirst);
    // Left on the first shown crumb wraps to the last; Right on the last back to the first.
    Key(lBar.get(), Qt::Key_Left);
    EXPECT_EQ(lBar->SelectedIndex(), lLast);
    Key(lBar.get(), Qt::Key_Right);
    EXPECT_EQ(lBar->SelectedIndex(), lFirst);
    // Moving the selection reports no click, so the single click counted after Down comes from
    // that key alone.
    EXPECT_TRUE(lBar->Clicks.empty());

    // Down opens the chosen crumb's drop-down: the chevron's is the menu of hidden crumbs.
    Key(lBar.get(), Qt::Key_Down);
    ASSERT_EQ(lBar->Clicks.size(), 1u);
    EXPECT_EQ(lBar->Clicks[0].Item, lBar->Items()->GetButton(lFirst));
    EXPECT_TRUE(lBar->Clicks[0].Button);
    // Only the chevron has a menu of the bar's own. On the wide bar the first crumb is the root,
    // and Down merely asks for its drop-down.
    EXPECT_EQ(lBar->OverflowMenu() != nullptr, lBar->OverflowCount() > 0);
    if (QMenu* lMenu = lBar->OverflowMenu())
      lMenu->close();
  }
}

TEST(BreadCrumbBarKeys, DownOnACrumbWithoutArrowMovesRight)
{
  auto lBar = ShownBar(2000, QStringLiteral("/home/ada/docs"));
  // Crumb 1 keeps its caption but has no drop-down for Down to open, so the key has to move on to
  // crumb 2 and report no click.
  lBar->Items()->GetButton(1)->SetHasButton(false);
  lBar->EnsureLayout();
  QFocusEvent lFocus(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(lBar.get(), &lFocus);
  Key(lBar.get(), Qt::Key_Right);
  ASSERT_EQ(lBar->SelectedIndex(), 1);
  Key(lBar.get(), Qt::Key_Down);
  EXPECT_EQ(lBar->SelectedIndex(), 2);
  EXPECT_TRUE(lBar->Clicks.empty());
}

// ---- edit mode -------------------------------------------------------------------------------

TEST(BreadCrumbBarEdit, EscapeCancelsLeavingEditModeAppliesAndAFailureKeepsTheText)
{
  auto lBar = ShownBar(600, QStringLiteral("/home/ada"));
  // Read-only keeps the user's click from starting an edit, as the mouse tests show, but
  // SetEditMode still works from code.
  lBar->SetReadOnly(true);
  lBar->SetEditMode(true);
  ASSERT_TRUE(lBar->EditMode());
  auto* lEdit = lBar->findChild<QLineEdit*>();
  ASSERT_NE(lEdit, nullptr);
  EXPECT_EQ(lEdit->text(), QStringLiteral("/home/ada"));
  lEdit->setText(QStringLiteral("/tmp"));
  // Escape drops the typed "/tmp" without applying it, so the path stays as it was.
  Key(lBar.get(), Qt::Key_Escape);
  EXPECT_FALSE(lBar->EditMode());
  EXPECT_EQ(lBar->Path(), QStringLiteral("/home/ada"));

  lBar->SetEditMode(true);
  QLineEdit* lShown = nullptr;
  // The edit of the cancelled round may still be a hidden child of the bar, so the visible one is
  // taken.
  for (QLineEdit* lCandidate : lBar->findChildren<QLineEdit*>())
    if (lCandidate->isVisible())
      lShown = lCandidate;
  ASSERT_NE(lShown, nullptr);
  lShown->setText(QStringLiteral("/srv/refused"));
  // Leaving edit mode applies the text through ParsePath. The test bar refuses this one, so the
  // bar stays in edit mode and the user can correct what was typed.
  lBar->SetEditMode(false);
  EXPECT_TRUE(lBar->EditMode());
  EXPECT_EQ(lShown->text(), QStringLiteral("/srv/refused"));

  // A change of the crumbs cancels the edit.
  lBar->Items()->Add()->SetCaption(QStringLiteral("extra"));
  EXPECT_FALSE(lBar->EditMode());
  EXPECT_EQ(lBar->Path(), QStringLiteral("/home/ada/extra/"));
  lBar->SetEditMode(true);
  for (QLineEdit* lCandidate : lBar->findChildren<QLineEdit*>())
    if (lCandidate->isVisible())
      lShown = lCandidate;
  lShown->setText(QStringLiteral("/srv/data"));
  // The same step as with the refused text, but now the path is accepted: the edit ends and the
  // crumbs are made from it.
  lBar->SetEditMode(false);
  EXPECT_FALSE(lBar->EditMode());
  EXPECT_EQ(lBar->Path(), QStringLiteral("/srv/data"));
  EXPECT_EQ(Captions(*lBar), (QStringList{QString(), QStringLiteral("srv"), QStringLiteral("data")}));
}

// ---- accessibility ---------------------------------------------------------------------------

TEST(BreadCrumbBarAccessibility, EveryCrumbIsAChildNamedByItsCaption)
{
  // The narrow width gives hidden and shown crumbs in one bar, so both sides of the visibility
  // checks below are met.
  auto lBar = ShownBar(200);
  QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lBar.get());
  ASSERT_NE(lAccessible, nullptr);
  EXPECT_EQ(lAccessible->role(), QAccessible::ToolBar);
  EXPECT_FALSE(lAccessible->text(QAccessible::Name).isEmpty());
  // Hidden crumbs count as children too; they are told apart by their invisible state and not left
  // out, so child and crumb indexes agree.
  ASSERT_EQ(lAccessible->childCount(), lBar->Items()->Count());
  for (int i = 0; i < lAccessible->childCount(); ++i) {
    SCOPED_TRACE(i);
    TBreadCrumbItem* lItem = lBar->Items()->GetButton(i);
    QAccessibleInterface* lChild = lAccessible->child(i);
    ASSERT_NE(lChild, nullptr);
    // The root has no caption, so it is named by its delimiter; otherwise a screen reader would
    // have nothing to say for it.
    EXPECT_EQ(lChild->text(QAccessible::Name), lItem->Caption().isEmpty() ? QStringLiteral("/") : lItem->Caption());
    EXPECT_EQ(lAccessible->indexOfChild(lChild), i);
    EXPECT_EQ(lChild->parent(), lAccessible);
    EXPECT_EQ(lChild->state().invisible, !lItem->Visible());
    if (lItem->Visible()) {
      EXPECT_FALSE(lChild->rect().isEmpty());
      // rect and childAt both use screen coordinates, so the centre of a child's rectangle must
      // lead back to the same child.
      EXPECT_EQ(lAccessible->childAt(lChild->rect().center().x(), lChild->rect().center().y()), lChild);
    }
  }
  const TAccessibleWalk lWalk = WalkAccessibleWindow(lBar.get());
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
  EXPECT_GT(lWalk.Interactive, 0);

  // The press action of the last crumb clicks its caption.
  QAccessibleInterface* lLast = lAccessible->child(lAccessible->childCount() - 1);
  ASSERT_NE(lLast->actionInterface(), nullptr);
  // Goes through the accessible interface without a mouse event, yet has to end in the same
  // OnBreadCrumbClick as a press on the caption.
  lLast->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(lBar->Clicks.size(), 1u);
  EXPECT_EQ(lBar->Clicks[0].Item, LastItem(*lBar));
  EXPECT_FALSE(lBar->Clicks[0].Button);
}

// ---- painting --------------------------------------------------------------------------------

// The distinct colours of a rectangle of the picture.
int ColourCount(const QImage& pImage, const QRect& pRect)
{
  // Used to tell drawn from blank: a result of 1 means a flat area with nothing on it. The
  // rectangle is first clipped to the picture, as pixels outside cannot be read, and one wholly
  // outside gives 0.
  QSet<QRgb> lColours;
  const QRect lRect = pRect.intersected(pImage.rect());
  for (int y = lRect.top(); y <= lRect.bottom(); ++y)
    for (int x = lRect.left(); x <= lRect.right(); ++x)
      lColours.insert(pImage.pixel(x, y));
  return static_cast<int>(lColours.size());
}

TEST(BreadCrumbBarPainting, EachLookDrawsEveryShownCrumbInsideTheBar)
{
  const TBreadCrumbStyle cStyles[] = {TBreadCrumbStyle::bsClassic, TBreadCrumbStyle::bsWindowsThemed,
                                      TBreadCrumbStyle::bsBreadCrumbThemed};
  for (const TBreadCrumbStyle lStyle : cStyles)
    for (const int lWidth : {200, 600, 2000}) {
      SCOPED_TRACE(testing::Message() << "look " << int(lStyle) << " width " << lWidth);
      auto lBar = ShownBar(lWidth, cDeepPath, lStyle);
      // The crumb whose own drawing its handler takes over draws nothing at all.
      TBreadCrumbItem* lSkipped = lBar->Items()->GetButton(lBar->Items()->Count() - 2);
      lBar->OnDrawItem = [lSkipped](QPainter&, TBreadCrumbItem* pItem, bool& pDefault) {
        if (pItem == lSkipped)
          pDefault = false;
      };
      // The glyph handler of one arrow, asked by the looks that draw glyph images.
      TBreadCrumbItem* lGlyphless = lBar->Items()->GetButton(lBar->Items()->Count() - 3);
      QRect lGlyphlessArrow;
      lBar->OnDrawButton = [&](QPainter&, const QRect& pRect, Zone, const QImage& pGlyph, bool& pDefault) {
        EXPECT_FALSE(pGlyph.isNull());
        // The handler is called for the arrows of other crumbs too, so the target is found by
        // position. Its rectangle is kept as proof that the handler was asked.
        if (pRect.intersects(lGlyphless->GetBoundsRect())) {
          lGlyphlessArrow = pRect;
          pDefault = false;
        }
      };
      QImage lImage(lBar->size(), QImage::Format_ARGB32);
      // A colour the looks are not expected to use, so a pixel still magenta after rendering was
      // never painted.
      lImage.fill(Qt::magenta);
      lBar->render(&lImage);
      EXPECT_FALSE(lBar->NeedMetrics());
      // The narrowest bar shows the last crumbs behind the chevron, the widest all of them.
      if (lWidth != 600) {
        EXPECT_EQ(lBar->OverflowCount() > 0, lWidth == 200) << lBar->OverflowCount();
      }
      for (int i = 0; i < lBar->Items()->Count(); ++i) {
        const TBreadCrumbItem* lItem = lBar->Items()->GetButton(i);
        if (!lItem->Visible())
          continue;
        SCOPED_TRACE(i);
        EXPECT_FALSE(lItem->GetBoundsRect().isEmpty());
        EXPECT_TRUE(lBar->rect().contains(lItem->GetBoundsRect()));
        // A crumb with no caption width may have only flat background to show, so more than one
        // colour is not demanded of it.
        if (lItem != lSkipped && lItem->CaptionWidth() > 0) {
          EXPECT_GT(ColourCount(lImage, lItem->GetBoundsRect()), 1);
        }
      }
      // The background is painted everywhere, and nothing inside the skipped crumb's caption.
      EXPECT_EQ(ColourCount(lImage, QRect(lSkipped->GetBoundsRect().x() + 2, lSkipped->GetBoundsRect().y() + 4,
                                          lSkipped->CaptionWidth() - 4, lSkipped->GetBoundsRect().height() - 8)),
                1);
      EXPECT_NE(lImage.pixel(lBar->width() / 2, lBar->height() / 2), QColor(Qt::magenta).rgb());
      const QRect lBounds = lGlyphless->GetBoundsRect();
      // The arrow's part at the right end of the bounds, less one column. Bounds from x 100, 80
      // wide, with an arrow of 20 give columns 160 to 178, leaving out the edge at 179.
      const QRect lArrow(lBounds.x() + lBounds.width() - lGlyphless->ButtonWidth(), lBounds.y() + 2,
                         lGlyphless->ButtonWidth() - 1, lBounds.height() - 4);
      if (lStyle == TBreadCrumbStyle::bsBreadCrumbThemed) {
        // The native look draws the style's arrows itself, without glyph images.
        EXPECT_TRUE(lGlyphlessArrow.isNull());
        EXPECT_GT(ColourCount(lImage, lArrow), 1);
      } else {
        EXPECT_FALSE(lGlyphlessArrow.isNull());
        // The handler was asked and turned the default drawing off, so only flat background may be
        // left where the arrow would be.
        EXPECT_EQ(ColourCount(lImage, lArrow), 1);
      }
    }
}

TEST(BreadCrumbBarPainting, NothingButTheEditorIsDrawnInEditMode)
{
  auto lBar = ShownBar(600, QStringLiteral("/home/ada"));
  int lDrawn = 0;
  lBar->OnDrawItem = [&lDrawn](QPainter&, TBreadCrumbItem*, bool&) { ++lDrawn; };
  QImage lImage(lBar->size(), QImage::Format_ARGB32);
  lBar->render(&lImage);
  // One call for each crumb: the root, home and ada. This shows that the handler works, without
  // which the 0 in edit mode would prove nothing.
  EXPECT_EQ(lDrawn, 3);
  lBar->SetEditMode(true);
  ASSERT_TRUE(lBar->EditMode());
  // Reset after the switch to edit mode, so that only the second rendering is counted.
  lDrawn = 0;
  lBar->render(&lImage);
  EXPECT_EQ(lDrawn, 0);
}

} // namespace
