// One widget shown as a modal dialog, answered with QTest keys: which buttons the captions
// and actions give and their names, the window's least size, the list to choose from that
// hands back its selection also on Cancel, and F1 for the widget's help topic.
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.SingleControlDialog.h"
#include "tests/gui/foundation/RecordingHelp.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// What the shown window held.
struct TShownSingleControlDialog
{
  bool HasButtonPanel = false;
  QStringList Buttons; // object names, left to right
  bool OkAtRightEdge = false;
  int ClientWidth = 0;
  QString Title;
};

void RecordSingleControlDialog(QWidget* pWindow, TShownSingleControlDialog& pShown)
{
  pShown.Title = pWindow->windowTitle();
  pShown.ClientWidth = pWindow->width();
  const QWidget* lPanel = pWindow->findChild<QWidget*>(QStringLiteral("ButtonPanel"));
  pShown.HasButtonPanel = lPanel != nullptr;
  if (!lPanel)
    return;
  QList<QPushButton*> lButtons = lPanel->findChildren<QPushButton*>();
  std::sort(lButtons.begin(), lButtons.end(),
            [](const QPushButton* a, const QPushButton* b) { return a->x() < b->x(); });
  for (const QPushButton* lButton : lButtons)
    pShown.Buttons << lButton->objectName();
  if (const auto* lOk = lPanel->findChild<QPushButton*>(QStringLiteral("OkButton")))
    pShown.OkAtRightEdge = lOk->geometry().right() == lPanel->width() - 1;
}

class SingleControlDialogTest : public TWindowedDialogTest
{
};

} // namespace

TEST_F(SingleControlDialogTest, CaptionsAndActionsGiveTheButtonRow)
{
  QAction lNamed(QStringLiteral("Select all"));
  lNamed.setObjectName(QStringLiteral("SelectAll"));
  QAction lUnnamed(QStringLiteral("Invert"));
  struct TCase
  {
    const char* Name;
    QString Commit;
    QString Cancel;
    QList<QAction*> Actions;
    bool Panel;
    QStringList Buttons;
    bool OkAtRightEdge;
  };
  const TCase cCases[] = {
      {"no buttons", QString(), QString(), {}, false, {}, false},
      {"commit only", QStringLiteral("Use"), QString(), {}, true, {QStringLiteral("OkButton")}, true},
      {"both",
       QStringLiteral("OK"),
       QStringLiteral("Cancel"),
       {},
       true,
       {QStringLiteral("OkButton"), QStringLiteral("CancelButton")},
       false},
      {"actions",
       QStringLiteral("OK"),
       QStringLiteral("Cancel"),
       {&lNamed, &lUnnamed},
       true,
       {QStringLiteral("SelectAllButton0"), QStringLiteral("Button1"), QStringLiteral("OkButton"),
        QStringLiteral("CancelButton")},
       false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TShownSingleControlDialog lShown;
    // Esc closes every variant, also the one without buttons.
    const auto lAnswerer = AnswerNextModalWindow(
        {{Qt::Key_Escape}}, [&lShown](QWidget* pWindow) { RecordSingleControlDialog(pWindow, lShown); });
    auto* lEdit = new QLineEdit;
    lEdit->resize(200, 24);
    const int lResult =
        TSingleControlDialog::ShowDialog(lEdit, QStringLiteral("Name of the list:"), QStringLiteral("Lists"), nullptr,
                                         lCase.Commit, lCase.Cancel, lCase.Actions);
    EXPECT_EQ(lResult, QDialog::Rejected);
    EXPECT_EQ(lShown.Title, QStringLiteral("Lists"));
    EXPECT_EQ(lShown.HasButtonPanel, lCase.Panel);
    EXPECT_EQ(lShown.Buttons, lCase.Buttons);
    EXPECT_EQ(lShown.OkAtRightEdge, lCase.OkAtRightEdge);
  }
}

TEST_F(SingleControlDialogTest, CommitAnswersAcceptedAndTheWindowHoldsTwoButtons)
{
  QWidget lProbe;
  const int lAverage =
      lProbe.fontMetrics().horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
      52;
  TShownSingleControlDialog lShown;
  const auto lAnswerer =
      AnswerNextModalWindow(TypedKeys(QStringLiteral("x")) << TKeyPress{Qt::Key_Return},
                            [&lShown](QWidget* pWindow) { RecordSingleControlDialog(pWindow, lShown); });
  auto* lEdit = new QLineEdit;
  lEdit->resize(40, 24);
  TSingleControlDialog lDialog(lEdit);
  EXPECT_EQ(lDialog.Show(), QDialog::Accepted);
  EXPECT_EQ(lEdit->text(), QStringLiteral("x"));
  EXPECT_GE(lShown.ClientWidth, 4 * ScaleValue(lEdit, 9) + 2 * 16 * lAverage);
}

TEST_F(SingleControlDialogTest, TheListHandsBackItsSelectionAlsoOnCancel)
{
  const QStringList lItems{QStringLiteral("Documents"), QStringLiteral("Music"), QStringLiteral("Pictures")};
  struct TCase
  {
    Qt::Key Answer;
    int Result;
  };
  for (const TCase& lCase : {TCase{Qt::Key_Return, QDialog::Accepted}, TCase{Qt::Key_Escape, QDialog::Rejected}}) {
    SCOPED_TRACE(lCase.Result);
    const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Down}, {lCase.Answer}});
    int lIndex = 0;
    EXPECT_EQ(TSingleControlDialog::ShowListBoxDialog(lItems, lIndex, QStringLiteral("Choose a folder:"),
                                                      QStringLiteral("Folders")),
              lCase.Result);
    EXPECT_EQ(lIndex, 1);
  }
}

TEST_F(SingleControlDialogTest, F1ShowsTheHelpTopicOfTheWidget)
{
  const TRecordingHelpScope lHelp;
  const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_F1}, {Qt::Key_Escape}});
  auto* lEdit = new QLineEdit;
  lEdit->setProperty("HelpContext", 4711);
  TSingleControlDialog::ShowDialog(lEdit, QString(), QStringLiteral("Owner"));
  EXPECT_EQ(TRecordingWidgetHelp::Topics(), QList<int>{4711});

  // On the caller's own window the key is left to that window.
  QDialog lOwn;
  const auto lSecond = AnswerNextModalWindow({{Qt::Key_F1}, {Qt::Key_Escape}});
  auto* lOther = new QLineEdit;
  lOther->setProperty("HelpContext", 99);
  TSingleControlDialog::ShowDialog(lOther, QString(), QStringLiteral("Owner"), &lOwn);
  EXPECT_EQ(TRecordingWidgetHelp::Topics(), QList<int>{4711});
}

TEST_F(SingleControlDialogTest, AWrappedMessageShowsAllItsLines)
{
  int lLabelHeight = 0;
  int lNeeded = 0;
  int lLabelTop = -1;
  const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Escape}}, [&](QWidget* pWindow) {
    if (const auto* lLabel = pWindow->findChild<QLabel*>(QStringLiteral("MessageLabel"))) {
      lLabelHeight = lLabel->height();
      lNeeded = lLabel->heightForWidth(lLabel->width());
      lLabelTop = lLabel->y();
    }
  });
  auto* lEdit = new QLineEdit;
  lEdit->resize(120, lEdit->sizeHint().height());
  TSingleControlDialog::ShowDialog(lEdit,
                                   QStringLiteral("Choose a new name for each of the files that are selected in the "
                                                  "list, then press OK to rename them all at once:"),
                                   QStringLiteral("Rename"));
  ASSERT_GT(lNeeded, QFontMetrics(QApplication::font()).height()) << "the message wraps";
  EXPECT_GE(lLabelHeight, lNeeded);
  EXPECT_GE(lLabelTop, 0);
}
