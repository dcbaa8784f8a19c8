// The pattern preview window offscreen: opened by a double click on a pattern row, which
// opens none while the window is shown; the pattern shown, the colours of the folder's items
// in the list and the tree and their inversion by Exclude, the pattern taken back with OK,
// an invalid expression that keeps the window open, the folder kept in the settings; the
// list of paths ("Add to List", Delete, "Clear") and a catastrophic expression stopped by
// its match limit with the error text while the window goes on; names for assistive
// technology.
#include "classification/Qiv.PatternMatchingEx.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/options/Qiv.UI.PatternManagerEx.h"
#include "gui/options/Qiv.UI.PatternPreview.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "gui/shell/QivControls.FileList.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using C = TPatternPreviewFormCore;
using M = TPatternEditorModel;

TShellColumnId PreviewTarget(TPatternTarget pTarget)
{
  return TPatternTargetHelper::ToMetaData(pTarget);
}

// The colour a list or tree draws for an item of that colour.
QColor Shown(C::TColour pColour)
{
  const QPalette lPalette = QApplication::palette();
  return ReadableTextColor(lPalette.color(QPalette::Base), TPatternPreviewForm::ItemColour(pColour), lPalette);
}

// The colour the list draws for the row of pPath; invalid when no row holds it.
QColor RowColour(TQivBaseShellListView* pList, const QString& pPath)
{
  TQivBaseShellListModel* lModel = pList->Model();
  for (int lRow = 0; lRow < lModel->Count(); ++lRow)
    if (lModel->Item(lRow).Path() == pPath)
      return lModel->index(lRow, 0).data(Qt::ForegroundRole).value<QColor>();
  return {};
}

// Waits until the folder list shows pPath (it follows the tree through the shell link).
bool WaitForRow(TQivShellList* pList, const QString& pPath)
{
  QSignalSpy lPopulated(pList, &TQivShellList::Populated);
  QSignalSpy lInserted(pList->Model(), &QAbstractItemModel::rowsInserted);
  while (!RowColour(pList, pPath).isValid())
    if (!lPopulated.wait(30000) && !RowColour(pList, pPath).isValid())
      return false;
  return true;
}

class PatternPreviewTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fFolder = QDir(fTemp.path()).filePath(QStringLiteral("items"));
    ASSERT_TRUE(QDir().mkpath(fFolder + QStringLiteral("/sub")));
    for (const char* lName : {"notes.txt", "notes.md"}) {
      QFile lFile(Item(lName));
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    }
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    C::StoreFolder(fFolder); // the tree opens there
  }
  void TearDown() override
  {
    EXPECT_TRUE(C::PreviewsAllowed());
    fSettings.Reset();
    TSettingsTestBase::TearDown();
  }
  QString Item(const char* pName) const { return fFolder + QLatin1Char('/') + QLatin1String(pName); }
  static Ref<IPatterns> OnePattern(const QString& pText, TPatternClass pClass, TPatternTarget pTarget)
  {
    const Ref<IPatterns> lPatterns = Make<TPatternList>(false, ptyInclude, false);
    lPatterns->Add(pText, PreviewTarget(pTarget), ptyInclude, pClass);
    return lPatterns;
  }
  static void DoubleClickRow(TPatternManagerEx* pEditor, int pRow)
  {
    QTableView* lView = pEditor->View();
    const QRect lCell = lView->visualRect(pEditor->Model()->index(pRow, M::colPattern));
    QTest::mouseDClick(lView->viewport(), Qt::LeftButton, Qt::NoModifier, lCell.center());
  }

  QString fFolder;
  Ref<TGlobalOptions> fSettings;
};

TEST_F(PatternPreviewTest, ARowOpensItsPreviewWhichColoursItemsAndGivesThePatternBack)
{
  TPatternManagerEx lEditor;
  QAbstractItemModelTester lTester(lEditor.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lEditor.Assign(OnePattern(QStringLiteral("*.txt"), pcWildcard, ptaFileName));
  lEditor.resize(700, 200);
  lEditor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lEditor));

  bool lInspected = false;
  bool lSecondOpened = false;
  const auto lAnswer = AnswerNextModalWindow({}, [&](QWidget* pWindow) {
    auto* lForm = qobject_cast<TPatternPreviewForm*>(pWindow);
    ASSERT_NE(lForm, nullptr);
    lInspected = true;
    EXPECT_EQ(lForm->windowTitle(), QStringLiteral("Pattern Preview"));
    EXPECT_FALSE(C::PreviewsAllowed());
    TPatternManagerEx* lInner = lForm->PatternManager();
    QAbstractItemModelTester lInnerTester(lInner->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(lInner->Model()->rowCount(), 1);
    EXPECT_EQ(lInner->Model()->index(0, M::colPattern).data().toString(), QStringLiteral("*.txt"));
    EXPECT_TRUE(lInner->View()->isColumnHidden(M::colActive));
    EXPECT_FALSE(lInner->View()->isColumnHidden(M::colAction));

    // The tree opened at the folder kept in the settings; the list shows its items.
    EXPECT_EQ(lForm->ShellTree()->SelectedFolder(), fFolder);
    ASSERT_TRUE(WaitForRow(lForm->ShellList(), Item("notes.md")));
    ASSERT_TRUE(WaitForRow(lForm->ShellList(), Item("notes.txt")));
    EXPECT_EQ(RowColour(lForm->ShellList(), Item("notes.txt")), Shown(C::pcGreen));
    EXPECT_EQ(RowColour(lForm->ShellList(), Item("notes.md")), Shown(C::pcRed));
    EXPECT_EQ(RowColour(lForm->ShellList(), Item("sub")), Shown(C::pcRed));
    TQivShellTreeModel* lTree = lForm->ShellTree()->ShellModel();
    const QList<TQivShellTreeNode*> lNodes = lTree->FindNodes(fFolder);
    ASSERT_FALSE(lNodes.isEmpty());
    const QModelIndex lNode = lTree->IndexOf(lNodes.constFirst());
    EXPECT_EQ(lNode.data(Qt::ForegroundRole).value<QColor>(), Shown(C::pcRed));

    // Exclude inverts every colour.
    ASSERT_TRUE(lInner->Model()->setData(lInner->Model()->index(0, M::colAction), int(ptyExclude), Qt::EditRole));
    EXPECT_EQ(RowColour(lForm->ShellList(), Item("notes.txt")), Shown(C::pcRed));
    EXPECT_EQ(RowColour(lForm->ShellList(), Item("notes.md")), Shown(C::pcGreen));
    EXPECT_EQ(lNode.data(Qt::ForegroundRole).value<QColor>(), Shown(C::pcGreen));

    // A double click on the window's own row opens no second preview.
    const auto lSecond = AnswerNextModalWindow({TKeyPress{Qt::Key_Escape}}, [&](QWidget* pSecond) {
      lSecondOpened = qobject_cast<TPatternPreviewForm*>(pSecond) != nullptr;
    });
    DoubleClickRow(lInner, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(lSecondOpened);
    // A cell editor the double click may have opened is closed unchanged.
    for (QLineEdit* lCellEditor : lInner->View()->findChildren<QLineEdit*>())
      if (lCellEditor->isVisible())
        QTest::keyClick(lCellEditor, Qt::Key_Escape);

    ASSERT_TRUE(lInner->Model()->setData(lInner->Model()->index(0, M::colPattern), QStringLiteral("*.md")));
    EXPECT_EQ(RowColour(lForm->ShellList(), Item("notes.md")), Shown(C::pcRed));
    lForm->ShellTree()->SetSelectedFolder(fFolder + QStringLiteral("/sub"));
    lForm->OKButton()->click();
  });
  DoubleClickRow(&lEditor, 0);
  ASSERT_TRUE(lInspected);
  EXPECT_FALSE(lSecondOpened);
  EXPECT_TRUE(C::PreviewsAllowed());
  // The pattern the window closed with, and the folder the tree showed last.
  const Ref<IPatterns> lPatterns = lEditor.GetPatterns(TIncludeType::itAll);
  ASSERT_EQ(lPatterns->Count(false), 1);
  const Ref<IEnumerator<Ref<IPattern>>> lEnumerator = lPatterns->GetEnumerator();
  ASSERT_TRUE(lEnumerator->MoveNext());
  const Ref<IPattern> lPattern = lEnumerator->GetCurrent();
  EXPECT_EQ(lPattern->GetPattern(), QStringLiteral("*.md"));
  EXPECT_EQ(lPattern->GetPatternType(), ptyExclude);
  EXPECT_EQ(C::StoredFolder(QString()), fFolder + QStringLiteral("/sub"));
}

TEST_F(PatternPreviewTest, OkWithAnInvalidExpressionKeepsTheWindowOpenAndCancelLeavesTheRow)
{
  TPatternManagerEx lEditor;
  lEditor.Assign(OnePattern(QStringLiteral("^notes"), pcRegEx, ptaFileName));
  lEditor.resize(700, 200);
  lEditor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lEditor));
  bool lInspected = false;
  const auto lAnswer = AnswerNextModalWindow({}, [&](QWidget* pWindow) {
    auto* lForm = qobject_cast<TPatternPreviewForm*>(pWindow);
    ASSERT_NE(lForm, nullptr);
    lInspected = true;
    TPatternEditorModel* lInner = lForm->PatternManager()->Model();
    ASSERT_TRUE(lInner->setData(lInner->index(0, M::colPattern), QStringLiteral("(notes")));
    lForm->OKButton()->click();
    EXPECT_TRUE(lForm->isVisible());
    ASSERT_EQ(fHost->Messages.size(), 1);
    EXPECT_TRUE(fHost->Messages.constFirst().startsWith(QStringLiteral("The given pattern is not valid:\r\n\r\n")))
        << fHost->Messages.constFirst().toStdString();
    lForm->CancelButton()->click();
  });
  DoubleClickRow(&lEditor, 0);
  ASSERT_TRUE(lInspected);
  EXPECT_EQ(lEditor.Model()->index(0, M::colPattern).data().toString(), QStringLiteral("^notes"));
}

TEST_F(PatternPreviewTest, APathPatternOpensTheTreeAtItsFolder)
{
  TPatternPreviewForm lForm;
  lForm.AddPattern(
      Make<TWildcardPattern>(fFolder + QStringLiteral("/sub/*.txt"), PreviewTarget(ptaFullPath), ptyInclude));
  lForm.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lForm));
  EXPECT_EQ(lForm.ShellTree()->SelectedFolder(), fFolder + QStringLiteral("/sub"));
  // A pattern that reports itself invalid is refused with its error.
  lForm.AddPattern(Make<TRegExPattern>(QStringLiteral("(a"), PreviewTarget(ptaFileName), ptyInclude));
  ASSERT_EQ(fHost->Messages.size(), 1);
  EXPECT_TRUE(fHost->Messages.constFirst().startsWith(QStringLiteral("The given pattern is not valid:")));
  EXPECT_EQ(lForm.PatternManager()->Model()->index(0, M::colPattern).data().toString(),
            fFolder + QStringLiteral("/sub/*.txt"));
  lForm.reject();
}

TEST_F(PatternPreviewTest, TheListOfPathsAndACatastrophicExpression)
{
  TPatternPreviewForm lForm;
  lForm.AddPattern(Make<TWildcardPattern>(QStringLiteral("*.txt"), PreviewTarget(ptaFileName), ptyInclude));
  lForm.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lForm));
  lForm.PageControl()->setCurrentIndex(1);
  QAbstractItemModelTester lTester(lForm.FileList()->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

  // "Add to List" takes a path written in quotes with a trailing delimiter without them.
  EXPECT_FALSE(lForm.AddButton()->isEnabled());
  lForm.PathEdit()->SetPath(QLatin1Char('"') + fFolder + QStringLiteral("/sub/\""));
  EXPECT_TRUE(lForm.AddButton()->isEnabled());
  lForm.AddButton()->click();
  lForm.PathEdit()->SetPath(Item("notes.txt"));
  lForm.AddButton()->click();
  ASSERT_EQ(lForm.FileList()->Model()->Count(), 2);
  EXPECT_EQ(RowColour(lForm.FileList(), fFolder + QStringLiteral("/sub")), Shown(C::pcRed));
  EXPECT_EQ(RowColour(lForm.FileList(), Item("notes.txt")), Shown(C::pcGreen));
  lForm.PathEdit()->SetPath(QString());
  EXPECT_FALSE(lForm.AddButton()->isEnabled());

  // Delete takes the selected path off the list, never the file.
  lForm.FileList()->setFocus();
  lForm.FileList()->SetSelectedPaths({Item("notes.txt")});
  QTest::keyClick(lForm.FileList(), Qt::Key_Delete);
  ASSERT_EQ(lForm.FileList()->Model()->Count(), 1);
  EXPECT_TRUE(QFile::exists(Item("notes.txt")));

  // (a+)+$ against 10 kB: stopped by the match limit, red, the error shown under the editor.
  const QString lLong = QLatin1Char('/') + QString(10240, QLatin1Char('a')) + QLatin1Char('!');
  TPatternEditorModel* lInner = lForm.PatternManager()->Model();
  ASSERT_TRUE(lInner->setData(lInner->index(0, M::colType), int(pcRegEx)));
  ASSERT_TRUE(lInner->setData(lInner->index(0, M::colPattern), QStringLiteral("(a+)+$")));
  ASSERT_EQ(lInner->index(0, M::colType).data(Qt::EditRole).toInt(), int(pcRegEx));
  EXPECT_FALSE(lForm.LimitLabel()->isVisible());
  lForm.PathEdit()->SetPath(lLong);
  lForm.AddButton()->click();
  EXPECT_EQ(RowColour(lForm.FileList(), lLong), Shown(C::pcRed));
  QCoreApplication::processEvents(); // the notice is queued behind the colouring
  EXPECT_TRUE(lForm.LimitLabel()->isVisible());
  EXPECT_TRUE(lForm.LimitLabel()->text().startsWith(QStringLiteral("The given pattern is not valid:\n\n")))
      << lForm.LimitLabel()->text().toStdString();
  EXPECT_TRUE(lForm.LimitLabel()->text().contains(QStringLiteral("was stopped by a limit")));
  // The window goes on: the next edit colours again and the notice goes with the pattern.
  ASSERT_TRUE(lInner->setData(lInner->index(0, M::colPattern), QStringLiteral("a+!$")));
  EXPECT_EQ(RowColour(lForm.FileList(), lLong), Shown(C::pcGreen));
  EXPECT_FALSE(lForm.LimitLabel()->isVisible());

  // "Clear" empties the list.
  QAction* lClear = lForm.FileListPopupMenu()->findChild<QAction*>(QStringLiteral("ClearMenuItem"));
  ASSERT_NE(lClear, nullptr);
  EXPECT_EQ(lClear->text(), QStringLiteral("Clear"));
  lClear->trigger();
  EXPECT_EQ(lForm.FileList()->Model()->Count(), 0);
  lForm.reject();
}

TEST_F(PatternPreviewTest, EveryControlIsNamedOnBothPages)
{
  TPatternPreviewForm lForm;
  lForm.AddPattern(Make<TWildcardPattern>(QStringLiteral("*.txt"), PreviewTarget(ptaFileName), ptyInclude));
  lForm.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lForm));
  for (int lPage = 0; lPage < 2; ++lPage) {
    lForm.PageControl()->setCurrentIndex(lPage);
    const TAccessibleWalk lWalk = WalkAccessibleWindow(&lForm);
    EXPECT_GT(lWalk.Interactive, 5);
    EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
  }
  EXPECT_EQ(lForm.PageControl()->tabText(0), QStringLiteral("&File Manager View"));
  EXPECT_EQ(lForm.PageControl()->tabText(1), QStringLiteral("&List of Paths"));
  lForm.reject();
}

} // namespace
