// The folder combo box in its rounded panel, offscreen: the box fills the panel, is clipped one
// pixel inside its frame and follows its size, style and state; the panel's options, the
// drop-down handler, the choice of an entry and the keys reach the box and come back from it.
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/shell/QivControls.FolderCombo.h"
#include "gui/shell/QivControls.RoundedFolderCombo.h"
#include "tests/sizetree/HierarchicalDataTestSupport.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Upper bound in milliseconds for the wait on the select signal. The wait returns as soon as the
// signal comes, so the bound costs time only when the signal fails to arrive.
constexpr int cRoundedComboGuardMs = 30000;

// Builds the mount record the fixture's drive source hands out, so the entries of the box come
// from the test and not from what the machine has mounted.
TMountEntry RoundedComboMount(const QString& pMountPoint)
{
  TMountEntry lEntry;
  lEntry.MountPoint = pMountPoint;
  lEntry.FileSystemType = QStringLiteral("ext4");
  lEntry.Source = QStringLiteral("/dev/nonexistent");
  return lEntry;
}

// Puts the panel into a host window and gives its box two known drives. The tests call Show()
// themselves, so they can look at the panel before it is shown.
class RoundedFolderCombo : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // In a shown window: a visible widget's resizes arrive at once.
    fHost.resize(400, 100);
    // The panel gets a factory that turns a path into an item; here it makes the tests' own item
    // type.
    fPanel = std::make_unique<TQivRoundedFolderCombo>([](const QString& pPath) { return Make<TTestItemIdList>(pPath); },
                                                      &fHost);
    fCombo = fPanel->FolderCombo();
    // Fatal mode aborts at the first broken model rule. The tester is attached before the drive
    // source is set, so changes to the model from then on are checked in both tests.
    fTester = std::make_unique<QAbstractItemModelTester>(fCombo->Model(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    // "/srv" is given first on purpose: the keys test expects "/" as the current entry and "/srv"
    // at index 1, so the box has its own order and does not copy that of the source.
    fCombo->SetDriveSource([] {
      return QList<TMountEntry>{RoundedComboMount(QStringLiteral("/srv")), RoundedComboMount(QStringLiteral("/"))};
    });
  }

  // Shows the window with the panel in it.
  void Show()
  {
    fHost.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fHost));
  }

  // The order of the members matters. They are destroyed from the last to the first: the tester
  // before the model it watches, then the panel, then the window. A window destroyed first would
  // delete the panel as its child, and fPanel would delete it again.
  QWidget fHost;
  std::unique_ptr<TQivRoundedFolderCombo> fPanel;
  // Borrowed from the panel, which is its parent; valid as long as fPanel is.
  TQivFolderCombo* fCombo = nullptr;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

} // namespace

TEST_F(RoundedFolderCombo, BoxFillsThePanelInsideItsFrameAndFollowsIt)
{
  ASSERT_NE(fCombo, nullptr);
  EXPECT_EQ(fCombo->parent(), fPanel.get());
  // The default height goes through the same scaling as in the panel, so the check holds at other
  // screen scales too.
  EXPECT_EQ(fPanel->height(), ScaleValue(fPanel.get(), TQivRoundedFolderCombo::cDefaultHeight));
  EXPECT_EQ(fCombo->geometry(), fPanel->rect());
  EXPECT_TRUE(fCombo->isEditable());
  EXPECT_FALSE(fCombo->UseSystemFont());
  // Qt sets this attribute when a widget is given a font of its own; without it the font is
  // inherited from the parent.
  EXPECT_FALSE(fCombo->testAttribute(Qt::WA_SetFont)) << "the box takes the panel's font";
  EXPECT_EQ(fPanel->focusProxy(), fCombo) << "a label's buddy gives the box the focus";
  EXPECT_EQ(fPanel->sizeHint().height(), fPanel->height()) << "layouts keep the panel's height";
  EXPECT_EQ(fPanel->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

  Show();
  // At 300 by 30 the last column is 299 and the last row 29, which gives the points below: 0 and
  // 299 across and 0 and 29 down are frame, 1 and 298 are the first and last columns of the box
  // left visible.
  fPanel->resize(300, 30);
  EXPECT_EQ(fCombo->geometry(), QRect(0, 0, 300, 30));
  ASSERT_EQ(fPanel->Style(), TPanelStyle::Rounded);
  const QRegion lMask = fCombo->mask();
  struct TPoint
  {
    QPoint At;
    bool Inside;
    const char* What;
  };
  // The two corner points lie inside the straight frame and are cut off by the rounding alone, so
  // a plain rectangle shrunk by one pixel would fail on them.
  const TPoint lPoints[] = {
      {{150, 15}, true, "the middle"},       {{1, 15}, true, "one pixel inside the left edge"},
      {{298, 15}, true, "inside the right"}, {{150, 1}, true, "inside the top"},
      {{0, 15}, false, "the left frame"},    {{299, 15}, false, "the right frame"},
      {{150, 0}, false, "the top frame"},    {{150, 29}, false, "the bottom frame"},
      {{1, 1}, false, "the rounded corner"}, {{298, 28}, false, "the lower right corner"},
  };
  for (const TPoint& lPoint : lPoints)
    EXPECT_EQ(lMask.contains(lPoint.At), lPoint.Inside) << lPoint.What;

  // An empty region is how Qt reports that no mask is set, not a mask that hides everything.
  fPanel->SetStyle(TPanelStyle::Normal);
  EXPECT_TRUE(fCombo->mask().isEmpty()) << "a plain panel does not clip the box";
  fPanel->SetStyle(TPanelStyle::Rounded);
  EXPECT_EQ(fCombo->mask(), lMask);

  // The panel keeps the box's height (the control binder), and the box fills it again.
  fCombo->resize(300, 40);
  // The resize was made on the box and is read from the panel, so the height has to travel upwards
  // as well as down.
  EXPECT_EQ(fPanel->height(), 40);
  EXPECT_EQ(fPanel->sizeHint().height(), 40);
  EXPECT_EQ(fCombo->geometry(), QRect(0, 0, 300, 40));
  // With 40 rows the bottom frame is row 39 and row 38 is the last one visible. A mask left over
  // from the height of 30 would fail on row 38.
  EXPECT_FALSE(fCombo->mask().contains(QPoint(150, 39)));
  EXPECT_TRUE(fCombo->mask().contains(QPoint(150, 38)));

  fPanel->setEnabled(false);
  EXPECT_FALSE(fCombo->isEnabled());
  fPanel->setEnabled(true);
  EXPECT_TRUE(fCombo->isEnabled());
}

TEST_F(RoundedFolderCombo, OptionsEventsAndKeysReachTheBox)
{
  struct TOption
  {
    const char* Name;
    void (TQivRoundedFolderCombo::*Set)(bool);
    bool (TQivRoundedFolderCombo::*Get)() const;
    bool (TQivFolderCombo::*BoxGet)() const;
  };
  // Each row pairs the panel's setter and getter with the box's getter, so a setter wired to the
  // wrong option of the box shows up under its name.
  const TOption lOptions[] = {
      {"drives", &TQivRoundedFolderCombo::SetFolderComboIncludeDrives,
       &TQivRoundedFolderCombo::FolderComboIncludeDrives, &TQivFolderCombo::IncludeDrives},
      {"clouds", &TQivRoundedFolderCombo::SetFolderComboIncludeClouds,
       &TQivRoundedFolderCombo::FolderComboIncludeClouds, &TQivFolderCombo::IncludeClouds},
      {"documents", &TQivRoundedFolderCombo::SetFolderComboIncludeMyDocuments,
       &TQivRoundedFolderCombo::FolderComboIncludeMyDocuments, &TQivFolderCombo::IncludeMyDocuments},
      {"removable drives", &TQivRoundedFolderCombo::SetFolderComboIncludeRemovableDrives,
       &TQivRoundedFolderCombo::FolderComboIncludeRemovableDrives, &TQivFolderCombo::IncludeRemovableDrives},
      {"mobile devices", &TQivRoundedFolderCombo::SetFolderComboIncludeMobileDevices,
       &TQivRoundedFolderCombo::FolderComboIncludeMobileDevices, &TQivFolderCombo::IncludeMobileDevices},
  };
  // Both values are tried, so a getter that returns a constant fails in one of the passes.
  for (const bool lValue : {true, false})
    for (const TOption& lOption : lOptions) {
      (fPanel.get()->*lOption.Set)(lValue);
      EXPECT_EQ((fCombo->*lOption.BoxGet)(), lValue) << lOption.Name;
      EXPECT_EQ((fPanel.get()->*lOption.Get)(), lValue) << lOption.Name;
    }
  // The loop leaves all five options off. Drives go on again because the two entries expected
  // below come from the drive source.
  fPanel->SetFolderComboIncludeDrives(true);
  fPanel->SetDropDownCount(12);
  EXPECT_EQ(fCombo->maxVisibleItems(), 12);
  EXPECT_EQ(fPanel->DropDownCount(), 12);

  int lDropDowns = 0;
  fPanel->SetOnFolderComboDropDown([&lDropDowns] { ++lDropDowns; });
  fPanel->resize(300, 26);
  Show();
  ASSERT_EQ(fCombo->count(), 2);
  ASSERT_EQ(fCombo->currentText(), QStringLiteral("/"));

  // The user opens the list and picks the second entry with the keys.
  QSignalSpy lSelected(fPanel.get(), &TQivRoundedFolderCombo::FolderComboSelect);
  // Opened by code rather than by a click; the handler has to run exactly once for it.
  fCombo->showPopup();
  EXPECT_EQ(lDropDowns, 1);
  QAbstractItemView* lList = fCombo->view();
  // The keys go to the list in its popup window, so that window must be up first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lList->window()));
  // Down moves from "/" in row 0 to "/srv" in row 1, and Return chooses it.
  QTest::keyClick(lList, Qt::Key_Down);
  QTest::keyClick(lList, Qt::Key_Return);
  // The signal may already have come during the key click. The count is looked at first because
  // wait() only notices signals that arrive after it starts.
  ASSERT_TRUE(lSelected.count() > 0 || lSelected.wait(cRoundedComboGuardMs));
  EXPECT_EQ(lSelected.takeFirst().at(0).toInt(), 1);
  EXPECT_EQ(fCombo->currentText(), QStringLiteral("/srv"));

  // Keys typed into the box are told before the box takes them.
  QSignalSpy lKeys(fPanel.get(), &TQivRoundedFolderCombo::FolderComboKeyDown);
  // With the text selected, the typed key replaces "/srv", which leaves just "h" to compare at the
  // end.
  fCombo->lineEdit()->selectAll();
  QTest::keyClick(fCombo, Qt::Key_H, Qt::NoModifier);
  // A key click is a press and a release; a count of one shows that the release is not reported as
  // a second key.
  ASSERT_EQ(lKeys.count(), 1);
  EXPECT_EQ(lKeys.at(0).at(0).toInt(), int(Qt::Key_H));
  EXPECT_EQ(lKeys.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::NoModifier);
  EXPECT_EQ(fCombo->lineEdit()->text(), QStringLiteral("h")) << "the box still handles the key";
}
