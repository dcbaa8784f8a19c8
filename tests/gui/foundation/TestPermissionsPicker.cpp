// The permissions picker: every check box read back through the value's text, the basic
// and advanced layouts, full control, the account list, the drop-down field's caption, the
// accessibility of its controls, and the boxes a value read from setfacl fixtures checks,
// compared with what getfacl shows.
#include "enumerators/Qiv.Security.PosixPermissions.h"
#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "gui/foundation/Qiv.UI.LinkLabel.h"
#include "gui/foundation/Qiv.UI.PermissionsPopup.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/AclFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Feeds settings into a permissions frame through SetValue, or clicks its boxes, and compares the
// box states, the mode and the setting that Value() hands back. Boxes are found by object name, so
// a renamed child comes back as null here. The frame keeps a basic and an advanced set of boxes,
// and its mode decides which set Value() reads, so many checks look at the mode beside the value.
// The panel cases work the same frame through its popup and watch the caption; the fixture cases
// start from an ACL entry on disk.
QCheckBox* Box(const TPermissionsFrame& pFrame, const char* pName)
{
  return pFrame.findChild<QCheckBox*>(S(pName));
}

std::vector<QCheckBox*> AllBoxes(const TPermissionsFrame& pFrame)
{
  std::vector<QCheckBox*> lBoxes = pFrame.BasicCheckBoxes();
  // begin() and end() come from two calls, so the accessor has to return a reference to one
  // container; with a copy per call the iterators would not belong together.
  lBoxes.insert(lBoxes.end(), pFrame.AdvancedCheckBoxes().begin(), pFrame.AdvancedCheckBoxes().end());
  return lBoxes;
}

TEST(PermissionsFrameTest, EveryCheckBoxRoundTripsThroughTheValueText)
{
  struct TCase
  {
    const char* Box;
    // A bit position, not a mask: 30 stands for the right 1 << 30.
    int Bit;
    bool Advanced; // the mode the value opens the frame in
  };
  const TCase cCases[] = {
      {"CheckBoxListFolder", 0, true},
      {"CheckBoxCreateFiles", 1, true},
      {"CheckBoxCreateFolders", 2, true},
      {"CheckBoxReadExtendedAttributes", 3, true},
      {"CheckBoxWriteExtendedAttributes", 4, true},
      {"CheckBoxTraverseFolder", 5, true},
      {"CheckBoxDeleteSubfolders", 6, true},
      {"CheckBoxReadAttributes", 7, true},
      {"CheckBoxWriteAttributes", 8, true},
      {"CheckBoxDelete", 16, true},
      {"CheckBoxReadPermissions", 17, true},
      {"CheckBoxChangePermissions", 18, true},
      {"CheckBoxTakeOwnership", 19, true},
      // full control checks the basic and the advanced box alike
      {"CheckBoxFullControlAdvanced", 28, false},
      {"CheckBoxFull", 28, false},
      {"CheckBoxReadExecute", 29, false},
      {"CheckBoxWrite", 30, false},
      {"CheckBoxRead", 31, false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Box);
    // A new frame for each row, so a box left checked by the previous row cannot pass for a result
    // of this one.
    TPermissionsFrame lFrame;
    QCheckBox* lBox = Box(lFrame, lCase.Box);
    ASSERT_NE(lBox, nullptr);
    EXPECT_EQ(lFrame.AccessRightOfCheckBox(lBox), lCase.Bit);
    EXPECT_EQ(lBox->text(), GetAccessRightCaption(lCase.Bit));
    EXPECT_EQ(lBox->isEnabled(), AccessRightHasPosixForm(lCase.Bit));

    // The cast comes before the shift, so that a high bit such as 31 is shifted in the mask's type
    // and not in a plain int.
    const TPermissionSetting lSet = TPermissionSetting::Create(S("alice"), aiAll, TAccessRights(1) << lCase.Bit);
    lFrame.SetValue(lSet);
    // Rows whose box is disabled are not skipped: a right the user cannot tick must still be shown
    // when a value holds it, and be read back below.
    EXPECT_TRUE(lBox->isChecked());
    EXPECT_EQ(lFrame.AdvancedMode(), lCase.Advanced);
    // Boxes are matched by caption, not by pointer. The two full control boxes share one caption,
    // so bit 28 expects both checked, while a box with a different caption must stay clear.
    for (QCheckBox* lOther : AllBoxes(lFrame))
      EXPECT_EQ(lOther->isChecked(), lOther->text() == lBox->text()) << lOther->objectName().toStdString();
    // aiAll adds no suffix to the text, so bit 31 gives "alice: [Read]".
    const QString lText = S("alice: [") + GetAccessRightCaption(lCase.Bit) + u']';
    EXPECT_EQ(lFrame.Value().ToString(), lText);
    EXPECT_EQ(lFrame.Value(), lSet);
    // full control, which both sets show, reads back the same from the other set too
    if (lCase.Bit == 28) {
      // From here Value() reads the advanced boxes; the text stays the same because SetValue
      // checked both full control boxes.
      lFrame.SetAdvancedMode(true);
      EXPECT_EQ(lFrame.Value().ToString(), lText);
    }
  }
}

TEST(PermissionsFrameTest, ValuesOpenTheModeTheyNeed)
{
  TPermissionsFrame lFrame;
  // design-time state
  EXPECT_FALSE(lFrame.AdvancedMode());
  EXPECT_EQ(lFrame.Value().ToString(), S("Anyone: [Read]"));
  EXPECT_TRUE(lFrame.RadioButtonBoth()->isChecked());

  // an inheritance choice opens the advanced boxes, which alone are read then
  lFrame.SetValue(TPermissionSetting::Create(S("bob"), aiInheritedOnly, cGenericRead | cFileReadData));
  EXPECT_TRUE(lFrame.AdvancedMode());
  EXPECT_TRUE(lFrame.RadioButtonInherited()->isChecked());
  EXPECT_TRUE(Box(lFrame, "CheckBoxRead")->isChecked());
  // Generic read went in and checked the basic Read box, but it is missing here: in advanced mode
  // that box is shown state only and does not reach the value.
  EXPECT_EQ(lFrame.Value().ToString(), S("bob: [List folder / read data] (Inherited only)"));
  lFrame.SetValue(TPermissionSetting::Create(S("bob"), aiNonInheritedOnly, cFileExecute));
  EXPECT_EQ(lFrame.Value().ToString(), S("bob: [Traverse folder / execute file] (Own only)"));
  // back to both: the choice is read in advanced mode only
  lFrame.SetValue(TPermissionSetting::Create(S("bob"), aiAll, cFileExecute));
  EXPECT_TRUE(lFrame.RadioButtonBoth()->isChecked());
  EXPECT_EQ(lFrame.Value().Inheritance, aiAll);

  // a right without a box of its own leaves every box unchecked
  TPermissionsFrame lSynchronize;
  // A nonzero mask clears the boxes even when none of its bits has one, so the Read box checked at
  // design time goes off too. A zero mask, below, behaves differently.
  lSynchronize.SetValue(TPermissionSetting::Create(S("carol"), aiAll, cSynchronize));
  for (QCheckBox* lBox : AllBoxes(lSynchronize))
    EXPECT_FALSE(lBox->isChecked()) << lBox->objectName().toStdString();
  EXPECT_FALSE(lSynchronize.AdvancedMode());

  // no rights: the boxes keep their states
  TPermissionsFrame lEmpty;
  lEmpty.SetValue(TPermissionSetting::Create(S("dave"), aiAll, 0));
  // The account is still taken over; only the boxes are left alone, so the Read comes from the
  // design-time state and not from the value.
  EXPECT_EQ(lEmpty.Value().ToString(), S("dave: [Read]"));

  // an empty or wildcard account is anyone
  for (const char* lName : {"", "*"}) {
    lEmpty.SetValue(TPermissionSetting::Create(S(lName), aiAll, cGenericWrite));
    EXPECT_EQ(lEmpty.Value().Username, S("Anyone")) << lName;
  }
}

TEST(PermissionsFrameTest, FullControlAndTheModeLink)
{
  TPermissionsFrame lFrame;
  QSignalSpy lChanged(&lFrame, &TPermissionsFrame::Changed);
  lFrame.CheckBoxFull()->click();
  // One click toggles many boxes, yet listeners must hear of it once, so the boxes that follow
  // along must not report changes of their own.
  EXPECT_EQ(lChanged.size(), 1);
  EXPECT_EQ(lFrame.Value().AccessRights, cGenericAll | cGenericExecute | cGenericWrite | cGenericRead);
  // every box a POSIX entry can hold goes along; the others stay as they were
  for (QCheckBox* lBox : AllBoxes(lFrame))
    EXPECT_EQ(lBox->isChecked(), lBox->isEnabled()) << lBox->objectName().toStdString();
  lFrame.CheckBoxFull()->click();
  for (QCheckBox* lBox : AllBoxes(lFrame))
    EXPECT_FALSE(lBox->isChecked()) << lBox->objectName().toStdString();

  // the advanced full control sets only itself
  QCheckBox* lAdvancedFull = Box(lFrame, "CheckBoxFullControlAdvanced");
  lFrame.SetAdvancedMode(true);
  lAdvancedFull->click();
  // The boxes were cleared above, so any further bit here would mean that the advanced box had
  // pulled others along.
  EXPECT_EQ(lFrame.Value().AccessRights, cGenericAll);

  // the link switches the mode, the width and its own text, and reports a change
  const int lAdvancedWidth = lFrame.width();
  // Earlier clicks and the mode switch may have been recorded; clearing the spy makes the count
  // below belong to the link alone.
  lChanged.clear();
  Q_EMIT lFrame.AdvancedLabel()->linkActivated(S("mode"));
  EXPECT_FALSE(lFrame.AdvancedMode());
  EXPECT_EQ(lChanged.size(), 1);
  EXPECT_LT(lFrame.width(), lAdvancedWidth);
  EXPECT_TRUE(lFrame.AdvancedLabel()->text().contains(S("Show advanced permissions")));
  // Cross-multiplied to keep the ratio exact in integers: an advanced width of 512 requires a
  // basic width of 225, with no rounding from a division.
  EXPECT_EQ(lFrame.width() * 512, lAdvancedWidth * 225);
  Q_EMIT lFrame.AdvancedLabel()->linkActivated(S("mode"));
  EXPECT_TRUE(lFrame.AdvancedMode());
  EXPECT_TRUE(lFrame.AdvancedLabel()->text().contains(S("Show basic permissions")));
  EXPECT_EQ(lFrame.width(), lAdvancedWidth);

  // disabled boxes tell why
  for (QCheckBox* lBox : AllBoxes(lFrame)) {
    if (!lBox->isEnabled()) {
      EXPECT_FALSE(lBox->toolTip().isEmpty()) << lBox->objectName().toStdString();
    }
  }
}

TEST(PermissionsFrameTest, TheAccountListIsReadOnTheFirstDropDown)
{
  TPermissionsFrame lFrame;
  int lListed = 0;
  lFrame.SetAccountLister([&lListed] {
    ++lListed;
    return QStringList{S("alice"), S("bob"), S("staff")};
  });
  TQivComboBox* lCombo = lFrame.UsernameComboBox();
  // Attached before the first drop-down so that it watches the rows being added; in Fatal mode an
  // inconsistent model signal aborts the run.
  QAbstractItemModelTester lTester(lCombo->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(lCombo->count(), 1);
  lCombo->showPopup();
  lCombo->hidePopup();
  lCombo->showPopup();
  lCombo->hidePopup();
  EXPECT_EQ(lListed, 1);
  // The entry present from the start plus the three listed accounts. The assertion stops the test
  // before rows that may not exist are read.
  ASSERT_EQ(lCombo->count(), 4);
  EXPECT_EQ(lCombo->itemText(0), S("Anyone"));
  EXPECT_EQ(lCombo->itemText(3), S("staff"));
  // Filling the list must not move the selection, or merely opening the drop-down would change the
  // value.
  EXPECT_EQ(lFrame.Value().Username, S("Anyone"));
}

TEST(PermissionsPanelTest, CaptionFollowsTheFrame)
{
  TPermissionsPanel lPanel;
  EXPECT_EQ(lPanel.Text(), S(" Anyone: [Read]"));
  EXPECT_EQ(lPanel.toolTip(), lPanel.Text());
  EXPECT_FALSE(lPanel.ApplyWidthToPopup());
  QSignalSpy lChanged(&lPanel, &TPermissionsPanel::Changed);
  // The popup is not opened first: the frame inside it already exists and reports to the panel.
  lPanel.Popup()->PermissionsFrame()->CheckBoxFull()->click();
  EXPECT_EQ(lChanged.size(), 1);
  // The captions follow ascending bit order, 28 to 31, after one leading space that belongs to the
  // panel's text and not to the value's.
  EXPECT_EQ(lPanel.Text(), S(" Anyone: [Full control, Execute, Write, Read]"));
  lPanel.SetValue(TPermissionSetting::Create(S("alice"), aiNonInheritedOnly, cFileWriteData));
  EXPECT_EQ(lPanel.Value().ToString(), S("alice: [Create files / write data] (Own only)"));
  EXPECT_EQ(lPanel.Text(), S(" alice: [Create files / write data] (Own only)"));
}

TEST(PermissionsPanelTest, EveryControlHasAnAccessibleName)
{
  TPermissionsPanel lPanel;
  TPermissionsFrame* lFrame = lPanel.Popup()->PermissionsFrame();
  // The mode link changes its text with the mode, so its name has to hold in both.
  for (bool lAdvanced : {false, true}) {
    lFrame->SetAdvancedMode(lAdvanced);
    QList<QWidget*> lControls{&lPanel, lPanel.Popup(), lFrame};
    for (QWidget* lWidget : lFrame->findChildren<QWidget*>())
      if (qobject_cast<QAbstractButton*>(lWidget) || qobject_cast<QComboBox*>(lWidget) ||
          qobject_cast<TQivLinkLabel*>(lWidget))
        lControls.append(lWidget);
    for (QWidget* lWidget : lControls) {
      QAccessibleInterface* lInterface = QAccessible::queryAccessibleInterface(lWidget);
      ASSERT_NE(lInterface, nullptr);
      EXPECT_FALSE(lInterface->text(QAccessible::Name).isEmpty()) << lWidget->objectName().toStdString();
    }
  }
}

class PermissionsFrameFixtureTest : public TAclFixtureTest
{
protected:
  // Takes the letters after the seven characters of "other::", so "other::r-x" gives "r-x". Lines
  // for default entries begin with "default:" and do not match. Without a matching line the result
  // is empty, which the caller's comparison then reports.
  static QString OtherLetters(const QString& pPath)
  {
    for (const QString& lLine : GetFacl(pPath).split(u'\n'))
      if (lLine.startsWith(S("other::")))
        return lLine.mid(7).trimmed();
    return {};
  }
};

TEST_F(PermissionsFrameFixtureTest, CheckedBoxesShowWhatGetfaclShows)
{
  // the boxes of each letter, basic and advanced
  struct TLetterBoxes
  {
    QChar Letter;
    const char* Basic;
    std::vector<const char*> Advanced;
  };
  // Write is the uneven one: a single basic box, but two advanced boxes that must be checked
  // together.
  const TLetterBoxes cLetters[] = {
      {u'r', "CheckBoxRead", {"CheckBoxListFolder"}},
      {u'w', "CheckBoxWrite", {"CheckBoxCreateFiles", "CheckBoxCreateFolders"}},
      {u'x', "CheckBoxReadExecute", {"CheckBoxTraverseFolder"}},
  };
  // "---" is not among the entries; a setting without rights would leave the Read box of a new
  // frame checked.
  const char* const cEntries[] = {"r--", "-w-", "--x", "rw-", "r-x", "-wx", "rwx"};
  int lNumber = 0;
  for (const char* lEntry : cEntries) {
    SCOPED_TRACE(lEntry);
    const QString lPath = MakeFile(QStringLiteral("fixture%1").arg(++lNumber));
    // A fatal failure inside a helper only leaves that helper; the macro ends the whole test, so
    // no box is compared against a file whose entry was not set.
    ASSERT_NO_FATAL_FAILURE(SetFacl(lPath, S("o::") + S(lEntry)));
    const QString lShown = OtherLetters(lPath);
    // Confirms that getfacl reports the entry just written before its letters serve as the
    // expected result.
    ASSERT_EQ(lShown, S(lEntry));
    for (bool lAdvanced : {false, true}) {
      SCOPED_TRACE(lAdvanced ? "advanced" : "basic");
      TPermissionSetting lSetting;
      ASSERT_EQ(ReadPermissionSetting(lPath, S("Anyone"), lAdvanced, lSetting), 0);
      TPermissionsFrame lFrame;
      lFrame.SetValue(lSetting);
      EXPECT_EQ(lFrame.AdvancedMode(), lAdvanced);
      for (const TLetterBoxes& lBoxes : cLetters) {
        const bool lHas = lShown.contains(lBoxes.Letter);
        // The basic boxes must stay clear in the advanced pass, and the reverse below. For "r-x"
        // the basic pass checks CheckBoxRead and CheckBoxReadExecute but not CheckBoxWrite.
        EXPECT_EQ(Box(lFrame, lBoxes.Basic)->isChecked(), lHas && !lAdvanced) << lBoxes.Basic;
        for (const char* lName : lBoxes.Advanced)
          EXPECT_EQ(Box(lFrame, lName)->isChecked(), lHas && lAdvanced) << lName;
      }
      const bool lAll = lShown == S("rwx");
      // both full control boxes carry the same right
      EXPECT_EQ(lFrame.CheckBoxFull()->isChecked(), lAll);
      EXPECT_EQ(Box(lFrame, "CheckBoxFullControlAdvanced")->isChecked(), lAll);
      // and the value read back stands for the same letters
      const uint8_t lLetters = PosixPermissionsOfPickerRights(lFrame.Value().AccessRights);
      // Rebuilds the three letters in getfacl's order from the mask: write and execute without
      // read give "-wx".
      EXPECT_EQ(QString(QChar((lLetters & cAclRead) ? u'r' : u'-')) + QChar((lLetters & cAclWrite) ? u'w' : u'-') +
                    QChar((lLetters & cAclExecute) ? u'x' : u'-'),
                lShown);
    }
  }
}

} // namespace
