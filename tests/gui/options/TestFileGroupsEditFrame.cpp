// The file group editor offscreen: a ";" typed or pasted into the new group's name is taken
// out with the caret kept where it was and a balloon at the edit says why, which hides by
// itself; the extensions of a group show their file type's icon, also one the user adds.
#include "classification/Qiv.FileTypeGroups.h"
#include "gui/foundation/Qiv.UI.BalloonHelpButton.h"
#include "gui/options/Korvalin.UI.FileGroupEdit.h"
#include "gui/options/Qiv.UI.PatternManager.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "tests/settings/SettingsTestSupport.h"
#include "windows/options/Qiv.UI.PatternManager.Core.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class FileGroupsEditFrameTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fCore.Assign(Make<TStandardFileTypes>());
    fFrame.SetEditor(&fCore);
    fFrame.resize(640, 400);
    fFrame.show();
    fFrame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fFrame));
  }

  TFileGroupsEditCore fCore;
  TFileGroupsEditFrame fFrame;
  QAbstractItemModelTester fTester{fFrame.PatternManager()->Model(),
                                   QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(FileGroupsEditFrameTest, ASemicolonIsTakenOutWithTheCaretKeptAndABalloonThatHidesByItself)
{
  struct Case
  {
    const char* Name;
    const char* Before; // the text typed first
    int Caret;          // where the caret then goes
    const char* Typed;  // typed there
    const char* After;
    int CaretAfter;
  };
  const Case lCases[] = {
      {"at the end", "Video", 5, ";", "Video", 5},
      {"in the middle", "Vid", 1, "x;", "Vxid", 2},
      {"at the start", "abc", 0, ";", "abc", 0},
  };
  QLineEdit* lEdit = fFrame.CaptionEdit();
  TQivBalloonHint* lBalloon = fFrame.BalloonHint();
  ASSERT_NE(lBalloon, nullptr);
  EXPECT_EQ(lBalloon->Description(), QStringLiteral("A file group definition may not contain a semicolon."));
  EXPECT_FALSE(lBalloon->accessibleName().isEmpty());
  for (const Case& lCase : lCases) {
    lEdit->setFocus();
    lEdit->clear();
    QTest::keyClicks(lEdit, QString::fromLatin1(lCase.Before));
    EXPECT_FALSE(lBalloon->isVisible()) << lCase.Name;
    lEdit->setCursorPosition(lCase.Caret);
    QSignalSpy lHidden(lBalloon, &TQivBalloonHint::Hidden);
    QTest::keyClicks(lEdit, QString::fromLatin1(lCase.Typed));
    EXPECT_EQ(lEdit->text(), QString::fromLatin1(lCase.After)) << lCase.Name;
    EXPECT_EQ(lEdit->cursorPosition(), lCase.CaretAfter) << lCase.Name;
    // Shown at once, at the edit, below it.
    EXPECT_TRUE(lBalloon->isVisible()) << lCase.Name;
    EXPECT_EQ(lBalloon->Control(), lEdit) << lCase.Name;
    EXPECT_GE(lBalloon->geometry().top(), lEdit->mapToGlobal(QPoint(0, lEdit->height())).y()) << lCase.Name;
    EXPECT_EQ(lBalloon->HideAfter(), 2000);
    ASSERT_TRUE(lHidden.wait(10000)) << lCase.Name;
    EXPECT_FALSE(lBalloon->isVisible()) << lCase.Name;
  }

  // Pasted text loses every ";"; the group is added under the cleaned name.
  lEdit->clear();
  QSignalSpy lHidden(lBalloon, &TQivBalloonHint::Hidden);
  lEdit->insert(QStringLiteral("a;b;;c"));
  EXPECT_EQ(lEdit->text(), QStringLiteral("abc"));
  EXPECT_EQ(lEdit->cursorPosition(), 3);
  EXPECT_TRUE(lBalloon->isVisible());
  EXPECT_TRUE(fFrame.AddButton()->isEnabled());
  fFrame.AddButton()->click();
  ASSERT_NE(fFrame.Tree()->currentItem(), nullptr);
  EXPECT_EQ(fFrame.Tree()->currentItem()->text(0), QStringLiteral("abc"));
  ASSERT_TRUE(lHidden.wait(10000));
}

TEST_F(FileGroupsEditFrameTest, EachExtensionShowsItsFileTypesIcon)
{
  TQivPatternManager* lPatterns = fFrame.PatternManager();
  TQivPatternListModel* lModel = lPatterns->Model();
  ASSERT_GT(fFrame.Tree()->topLevelItemCount(), 0);
  fFrame.Tree()->setCurrentItem(fFrame.Tree()->topLevelItem(0));
  ASSERT_GT(lModel->Count(), 0);
  const auto lCheckRows = [&](const char* pWhen) {
    for (int lRow = 0; lRow < lModel->Count(); ++lRow) {
      const QString lPattern = lModel->Item(lRow);
      const int lIcon = TFileGroupsEditFrame::PatternImageIndex(lPattern);
      EXPECT_GE(lIcon, 0) << pWhen << " " << lPattern.toStdString();
      EXPECT_EQ(lModel->ImageIndex(lRow), lIcon) << pWhen << " " << lPattern.toStdString();
      const QVariant lDecoration = lModel->index(lRow).data(Qt::DecorationRole);
      ASSERT_TRUE(lDecoration.canConvert<QImage>()) << pWhen << " " << lPattern.toStdString();
      const QImage lImage = lDecoration.value<QImage>();
      EXPECT_FALSE(lImage.isNull()) << pWhen << " " << lPattern.toStdString();
      EXPECT_EQ(lImage.width(), lImage.height()) << pWhen;
    }
  };
  lCheckRows("loaded");

  // An extension typed in: an icon as well; one nothing knows gets the unknown file's.
  lPatterns->Edit()->setFocus();
  lPatterns->Edit()->setText(QStringLiteral("qqzzxy"));
  QSignalSpy lDecorated(lModel, &QAbstractItemModel::dataChanged);
  lPatterns->AddButton()->click();
  const int lAdded = lModel->IndexOf(QStringLiteral("*.qqzzxy"));
  ASSERT_GE(lAdded, 0);
  EXPECT_EQ(lModel->ImageIndex(lAdded), TQivSystemImageList::GetUnknownFileIconNumber());
  lCheckRows("after adding");
}

} // namespace
