// The bulk renamer window offscreen, driven as a user drives it: a rule added from the add
// menu and typed into, the preview, Execute and the names on disk, Undo; a run that would
// give two items one name refused with both named; the rules and preview lists under the
// model tester (fatal); every control named and reached by Tab; the window reused by
// ShowRenameDialog with the rules of the settings.
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.BulkRenamer.h"
#include "gui/renamer/Qiv.UI.RenamerDialog.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "settings/Korvalin.Options.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Records every dialog the window shows and answers with its first button.
class TRecordingHost : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivTaskDialogHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    Errors.append(pTitle + S(": ") + pMessage);
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    Shown.append(pProperties.Title + S(" / ") + pProperties.Text);
    if (!Answers.isEmpty()) {
      const QString lCaption = Answers.takeFirst();
      for (const TQivDialogCustomButton& lButton : pProperties.CommandButtons)
        if (lButton.Caption == lCaption)
          return lButton.Id;
      ADD_FAILURE() << "no button " << qPrintable(lCaption);
    }
    return pProperties.CommandButtons.isEmpty() ? pProperties.DefaultButton : pProperties.CommandButtons.first().Id;
  }
  QStringList Errors;
  QStringList Shown;
  // The captions of the buttons that answer the next task dialogs; then their first buttons.
  QStringList Answers;
};

QStringList Names(const QString& pFolder)
{
  return QDir(pFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

class RenamerDialog : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    fHost = Make<TRecordingHost>();
    TDialog::SetHost(fHost);
  }
  void TearDown() override { TDialog::SetHost(nullptr); }

  QStringList MakeFiles(std::initializer_list<const char*> pNames)
  {
    QStringList lPaths;
    for (const char* lName : pNames) {
      QFile lFile(fDir.path() + u'/' + S(lName));
      EXPECT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::NewOnly));
      lPaths << lFile.fileName();
    }
    return lPaths;
  }
  static QString Cell(TRenamerDialog& pDialog, int pRow, int pColumn)
  {
    return pDialog.PreviewView()->model()->index(pRow, pColumn).data().toString();
  }
  // Picks the add menu's entry for pType, as a click on "+" and the entry would.
  static void AddFromMenu(TRenamerDialog& pDialog, int pType)
  {
    auto* lAdd = pDialog.findChild<QToolButton*>(S("AddRuleButton"));
    ASSERT_TRUE(lAdd && lAdd->menu());
    lAdd->menu()->actions().at(pType)->trigger();
  }

  QTemporaryDir fDir;
  Ref<TRecordingHost> fHost;
};

} // namespace

TEST_F(RenamerDialog, ARuleTypedIntoTheEditorRenamesThePreviewedNamesOnDisk)
{
  TRenamerDialog lDialog;
  QAbstractItemModelTester lRules(lDialog.RulesView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester lPreview(lDialog.PreviewView()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
  lDialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lDialog));
  lDialog.LoadPaths(MakeFiles({"holiday 1.jpg", "holiday 2.jpg"}));
  EXPECT_FALSE(lDialog.ExecuteButton()->isEnabled());
  EXPECT_TRUE(Cell(lDialog, 0, TRenamerPreviewModel::NewNameColumn).isEmpty());

  // "+", New "Replace" rule, then typing into "Search for:" and "Replace with:".
  AddFromMenu(lDialog, ReplaceRule);
  ASSERT_EQ(lDialog.RulesView()->model()->rowCount(), 1);
  auto* lSearch = lDialog.findChild<QLineEdit*>(S("SearchForEdit"));
  auto* lReplace = lDialog.findChild<QLineEdit*>(S("ReplaceWithEdit"));
  ASSERT_TRUE(lSearch && lReplace);
  QTest::keyClicks(lSearch, S("holiday "));
  QTest::keyClicks(lReplace, S("trip-"));
  EXPECT_EQ(lDialog.RulesView()->model()->rowCount(), 1);
  EXPECT_EQ(Cell(lDialog, 0, TRenamerPreviewModel::NewNameColumn), S("trip-1.jpg"));
  EXPECT_EQ(Cell(lDialog, 1, TRenamerPreviewModel::NewNameColumn), S("trip-2.jpg"));
  EXPECT_EQ(Cell(lDialog, 1, TRenamerPreviewModel::ChangeColumn), S("Changed"));
  EXPECT_TRUE(lDialog.RulesView()->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());

  // A second rule from the idle editor: a click on the empty list area, then a case rule.
  QTest::mouseClick(lDialog.RulesView()->viewport(), Qt::LeftButton, {},
                    QPoint(5, lDialog.RulesView()->viewport()->height() - 5));
  lDialog.RuleTypeBox()->setCurrentIndex(UpperLowerCaseRule);
  lDialog.findChild<QRadioButton*>(S("ToLowerRadioButton"))->click();
  lDialog.findChild<QRadioButton*>(S("ToUpperRadioButton"))->click();
  ASSERT_EQ(lDialog.RulesView()->model()->rowCount(), 2);
  EXPECT_EQ(Cell(lDialog, 0, TRenamerPreviewModel::NewNameColumn), S("TRIP-1.jpg"));

  // Execute with an undo script renames to the preview; Undo names back.
  const QString lScript = fDir.path() + S("/undo.sh");
  lDialog.UndoScriptBox()->setChecked(true);
  lDialog.UndoScriptEdit()->setText(lScript);
  ASSERT_TRUE(lDialog.ExecuteButton()->isEnabled());
  QTest::mouseClick(lDialog.ExecuteButton(), Qt::LeftButton);
  EXPECT_EQ(Names(fDir.path()), (QStringList{S("TRIP-1.jpg"), S("TRIP-2.jpg"), S("undo.sh")}));
  ASSERT_EQ(fHost->Shown.size(), 1) << qPrintable(fHost->Errors.join(u'\n'));
  EXPECT_TRUE(fHost->Shown[0].contains(S("2 out of 2 items were renamed"))) << qPrintable(fHost->Shown[0]);
  EXPECT_EQ(Cell(lDialog, 0, TRenamerPreviewModel::StatusColumn), S("Renamed"));
  EXPECT_TRUE(QFile::exists(lScript));
  ASSERT_TRUE(lDialog.UndoButton()->isEnabled());
  QTest::mouseClick(lDialog.UndoButton(), Qt::LeftButton);
  EXPECT_EQ(Names(fDir.path()), (QStringList{S("holiday 1.jpg"), S("holiday 2.jpg"), S("undo.sh")}));
  EXPECT_FALSE(lDialog.UndoButton()->isEnabled());
  EXPECT_TRUE(fHost->Errors.isEmpty()) << qPrintable(fHost->Errors.join(u'\n'));
}

TEST_F(RenamerDialog, TwoItemsThatWouldShareANameAreRefusedWithBothNamed)
{
  TRenamerDialog lDialog;
  lDialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lDialog));
  const QStringList lPaths = MakeFiles({"a1.txt", "a2.txt"});
  lDialog.LoadPaths(lPaths);
  // "Delete" by position: the second character goes, both become "a.txt".
  AddFromMenu(lDialog, DeleteRule);
  lDialog.findChild<QSpinBox*>(S("DeletePositionSpinEdit"))->setValue(2);
  EXPECT_TRUE(lDialog.findChild<QRadioButton*>(S("DeletePositionRadioButton"))->isChecked());
  EXPECT_EQ(Cell(lDialog, 0, TRenamerPreviewModel::NewNameColumn), S("a.txt"));
  EXPECT_EQ(Cell(lDialog, 0, TRenamerPreviewModel::StatusColumn),
            S("Refused: the same new name \"a.txt\" as \"a2.txt\""));
  EXPECT_EQ(Cell(lDialog, 1, TRenamerPreviewModel::StatusColumn),
            S("Refused: the same new name \"a.txt\" as \"a1.txt\""));
  QTest::mouseClick(lDialog.ExecuteButton(), Qt::LeftButton);
  EXPECT_EQ(Names(fDir.path()), (QStringList{S("a1.txt"), S("a2.txt")}));
  ASSERT_EQ(fHost->Errors.size(), 1);
  EXPECT_TRUE(fHost->Errors[0].contains(lPaths[0]) && fHost->Errors[0].contains(lPaths[1]))
      << qPrintable(fHost->Errors[0]);
  EXPECT_TRUE(fHost->Errors[0].contains(S("Nothing was renamed."))) << qPrintable(fHost->Errors[0]);
  EXPECT_FALSE(lDialog.UndoButton()->isEnabled());
}

TEST_F(RenamerDialog, AHeaderClickSortsTheItemsAndRenumbersThem)
{
  TRenamerDialog lDialog;
  lDialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lDialog));
  lDialog.LoadPaths(MakeFiles({"c.txt", "a.txt", "b.txt"}));
  AddFromMenu(lDialog, SequenceRule);
  EXPECT_EQ(Cell(lDialog, 0, TRenamerPreviewModel::NewNameColumn), S("1c.txt"));
  QHeaderView* lHeader = lDialog.PreviewView()->header();
  const QPoint lName(lHeader->sectionViewportPosition(TRenamerPreviewModel::NameColumn) + 5, lHeader->height() / 2);
  QTest::mouseClick(lHeader->viewport(), Qt::LeftButton, {}, lName);
  QStringList lShown;
  for (int lRow = 0; lRow < 3; ++lRow)
    lShown << Cell(lDialog, lRow, TRenamerPreviewModel::NewNameColumn);
  // The first click sorts up, the second down; the numbers follow the rows.
  EXPECT_EQ(lShown, (QStringList{S("1a.txt"), S("2b.txt"), S("3c.txt")}));
  QTest::mouseClick(lHeader->viewport(), Qt::LeftButton, {}, lName);
  QStringList lAgain;
  for (int lRow = 0; lRow < 3; ++lRow)
    lAgain << Cell(lDialog, lRow, TRenamerPreviewModel::NewNameColumn);
  EXPECT_EQ(lAgain, (QStringList{S("1c.txt"), S("2b.txt"), S("3a.txt")}));
}

TEST_F(RenamerDialog, TheCopyMenuPutsTheReportAndTheSelectedNamesOnTheClipboard)
{
  TRenamerDialog lDialog;
  lDialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lDialog));
  const QStringList lPaths = MakeFiles({"a.txt", "b.txt"});
  lDialog.LoadPaths(lPaths);
  AddFromMenu(lDialog, UpperLowerCaseRule);
  auto* lCopy = lDialog.findChild<QMenu*>(S("CopyMenu"));
  ASSERT_TRUE(lCopy);
  ASSERT_EQ(lCopy->actions().size(), 5);
  lDialog.PreviewView()->selectionModel()->select(lDialog.PreviewView()->model()->index(1, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  lCopy->actions().at(3)->trigger(); // "&New Name"
  EXPECT_EQ(QGuiApplication::clipboard()->text(), S("B.txt"));
  lCopy->actions().at(0)->trigger(); // "&Full report": one selected row reports every item
  EXPECT_EQ(QGuiApplication::clipboard()->text(), lPaths[0] + S("  ->  ") + fDir.path() + S("/A.txt\n") + lPaths[1] +
                                                      S("  ->  ") + fDir.path() + S("/B.txt"));
}

// Ctrl+Down and Ctrl+Up in the rules list move the current rule, and the names follow.
TEST_F(RenamerDialog, CtrlUpAndDownMoveTheCurrentRule)
{
  TRenamerDialog lDialog;
  lDialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lDialog));
  lDialog.LoadPaths(MakeFiles({"x.txt"}));
  AddFromMenu(lDialog, InsertRule);
  QTest::keyClicks(lDialog.findChild<QLineEdit*>(S("InsertTextEdit")), S("a"));
  AddFromMenu(lDialog, InsertRule);
  QTest::keyClicks(lDialog.findChild<QLineEdit*>(S("InsertTextEdit")), S("b"));
  EXPECT_EQ(Cell(lDialog, 0, TRenamerPreviewModel::NewNameColumn), S("bax.txt"));
  lDialog.RulesView()->setFocus();
  ASSERT_EQ(lDialog.RulesView()->currentIndex().row(), 1);
  QTest::keyClick(lDialog.RulesView(), Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(lDialog.RulesView()->currentIndex().row(), 0);
  EXPECT_EQ(Cell(lDialog, 0, TRenamerPreviewModel::NewNameColumn), S("abx.txt"));
  QTest::keyClick(lDialog.RulesView(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(lDialog.RulesView()->currentIndex().row(), 1);
  EXPECT_EQ(Cell(lDialog, 0, TRenamerPreviewModel::NewNameColumn), S("bax.txt"));
}

// The rules list moves its rules in place by dragging: the view takes its own rows only and
// moves them, through the model it shows, which places them and renames the preview. (The
// offscreen platform ends a drag at once, so the view's calls are made here as it makes them
// on a drop: moveRow from its own drag, dropMimeData for the payload.)
TEST_F(RenamerDialog, DraggingARuleMovesItAndTheNamesFollow)
{
  TRenamerDialog lDialog;
  lDialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lDialog));
  lDialog.LoadPaths(MakeFiles({"x.txt"}));
  for (const char* lText : {"a", "b", "c"}) {
    AddFromMenu(lDialog, InsertRule);
    QTest::keyClicks(lDialog.findChild<QLineEdit*>(S("InsertTextEdit")), S(lText));
  }
  EXPECT_EQ(Cell(lDialog, 0, TRenamerPreviewModel::NewNameColumn), S("cbax.txt"));
  QListView* lView = lDialog.RulesView();
  QAbstractItemModelTester lTester(lView->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_TRUE(lView->dragEnabled());
  EXPECT_EQ(lView->dragDropMode(), QAbstractItemView::InternalMove);
  EXPECT_EQ(lView->defaultDropAction(), Qt::MoveAction);
  QAbstractItemModel* lModel = lView->model();
  EXPECT_TRUE(lModel->flags(lModel->index(2, 0)) & Qt::ItemIsDragEnabled);
  EXPECT_EQ(lModel->supportedDragActions(), Qt::MoveAction);

  // The edited rule "c", dragged to the top: it is applied first and stays the one edited.
  ASSERT_EQ(lView->currentIndex().row(), 2);
  ASSERT_TRUE(lModel->moveRow(QModelIndex(), 2, QModelIndex(), 0));
  EXPECT_EQ(Cell(lDialog, 0, TRenamerPreviewModel::NewNameColumn), S("bacx.txt"));
  EXPECT_EQ(lView->currentIndex().row(), 0);
  EXPECT_EQ(lDialog.Core().EditedRule(), 0);
  EXPECT_TRUE(lModel->index(0, 0).data(Qt::FontRole).value<QFont>().bold());

  // The payload of a drag of "c" and "b", dropped at the end.
  const std::unique_ptr<QMimeData> lData(lModel->mimeData({lModel->index(0, 0), lModel->index(2, 0)}));
  ASSERT_TRUE(lData);
  EXPECT_FALSE(lModel->canDropMimeData(lData.get(), Qt::MoveAction, -1, -1, lModel->index(1, 0)));
  ASSERT_TRUE(lModel->dropMimeData(lData.get(), Qt::MoveAction, -1, -1, QModelIndex()));
  EXPECT_EQ(Cell(lDialog, 0, TRenamerPreviewModel::NewNameColumn), S("bcax.txt"));
  EXPECT_EQ(lModel->rowCount(), 3);
  // A list of files dragged onto the rules list is no rule.
  QMimeData lFiles;
  lFiles.setUrls({QUrl::fromLocalFile(fDir.path())});
  EXPECT_FALSE(lModel->canDropMimeData(&lFiles, Qt::MoveAction, 0, 0, QModelIndex()));
}

TEST_F(RenamerDialog, EveryControlIsNamedAndReachedByTab)
{
  TRenamerDialog lDialog;
  lDialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lDialog));
  lDialog.LoadPaths(MakeFiles({"x.txt"}));
  AddFromMenu(lDialog, ReplaceRule);
  for (int lCard = 0; lCard < 5; ++lCard) {
    SCOPED_TRACE(lCard);
    lDialog.RuleTypeBox()->setCurrentIndex(lCard);
    for (QWidget* lControl : lDialog.findChildren<QWidget*>()) {
      if (!lControl->isVisibleTo(&lDialog) || qobject_cast<QAbstractSpinBox*>(lControl->parentWidget()))
        continue;
      const bool lOperated = qobject_cast<QAbstractButton*>(lControl) || qobject_cast<QComboBox*>(lControl) ||
                             qobject_cast<QAbstractSpinBox*>(lControl) || qobject_cast<QLineEdit*>(lControl) ||
                             qobject_cast<QAbstractItemView*>(lControl);
      QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lControl);
      if (lOperated) {
        EXPECT_TRUE(lAccessible && !lAccessible->text(QAccessible::Name).trimmed().isEmpty())
            << lControl->objectName().toStdString() << " " << lControl->metaObject()->className();
      }
      if (auto* lLabel = qobject_cast<QLabel*>(lControl); lLabel && lLabel->text().contains(u'&')) {
        EXPECT_TRUE(lLabel->buddy()) << lLabel->text().toStdString();
      }
    }
  }
  lDialog.RuleTypeBox()->setCurrentIndex(ReplaceRule);
  lDialog.RulesView()->setFocus();
  QSet<QWidget*> lReached;
  QWidget* lStart = QApplication::focusWidget();
  ASSERT_EQ(lStart, lDialog.RulesView());
  for (int i = 0; i < 200; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (QApplication::focusWidget() == lStart)
      break;
    lReached.insert(QApplication::focusWidget());
  }
  EXPECT_EQ(QApplication::focusWidget(), lStart);
  for (const char* lName : {"RuleTypeComboBox", "SearchForEdit", "ReplaceWithEdit", "ReplaceRegexCheckBox",
                            "PreviewList", "AddFilesButton", "ExecuteButton", "CloseButton", "UndoScriptCheckBox"})
    EXPECT_TRUE(lReached.contains(lDialog.findChild<QWidget*>(S(lName)))) << lName;
}

// The windows' one entry: the same window again, its items replaced, the rules from the
// settings; the lists' F2 and the bulk-rename command reach it through the renamer hook.
TEST_F(RenamerDialog, ShowRenameDialogReusesTheWindowWithNewItems)
{
  const QStringList lPaths = MakeFiles({"one.txt", "two.txt"});
  const auto lItem = [](const QString& pPath) {
    const Ref<THierarchicalObject> lObject = Make<THierarchicalObject>(nullptr);
    lObject->SetFullPath(pPath);
    return Ref<IHierarchicalObject>(lObject);
  };
  SetBulkRenamer([](const THierarchicalObjects& pObjects) { TRenamerDialog::ShowRenameDialog(pObjects); });
  ASSERT_TRUE(ShowBulkRenamer({lItem(lPaths[0]), lItem(lPaths[1])}));
  TRenamerDialog* lFirst = TRenamerDialog::Existing();
  ASSERT_TRUE(lFirst);
  EXPECT_TRUE(lFirst->isVisible());
  EXPECT_EQ(lFirst->Core().ItemCount(), 2);
  ASSERT_TRUE(ShowBulkRenamer({lItem(lPaths[1])}));
  EXPECT_EQ(TRenamerDialog::Existing(), lFirst);
  ASSERT_EQ(lFirst->Core().ItemCount(), 1);
  EXPECT_EQ(lFirst->Core().PathAt(0), lPaths[1]);
  SetBulkRenamer(nullptr);
  lFirst->close();
  delete lFirst;
  EXPECT_EQ(TRenamerDialog::Existing(), nullptr);
}

namespace {

class RenamerDialogSettings : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fMain = ::Make<TGlobalOptions>();
    fMain->SetSaveOptionsBeforeDestroy(sbdNever);
    SetMainSettings(fMain.get());
  }
  void TearDown() override
  {
    SetMainSettings(nullptr);
    fMain.Reset();
    TSettingsTestBase::TearDown();
  }
  Ref<TGlobalOptions> fMain;
};

} // namespace

// The rules outlive the window through the setting RenamingRules: stored when it closes (or
// is left with Esc), listed again when it is opened next.
TEST_F(RenamerDialogSettings, RulesAreKeptInTheSettingsBetweenOpenings)
{
  TRenamerDialog* lDialog = TRenamerDialog::ShowRenameDialog({});
  ASSERT_TRUE(lDialog);
  EXPECT_EQ(lDialog->RulesView()->model()->rowCount(), 0);
  lDialog->AddRuleOfType(InsertRule);
  lDialog->AddRuleOfType(UpperLowerCaseRule);
  const TRenamingConfigurations lRules = lDialog->Core().Rules();
  QTest::keyClick(lDialog, Qt::Key_Escape);
  EXPECT_FALSE(lDialog->isVisible());
  EXPECT_EQ(fMain->RenamingRules(), lRules);
  lDialog->Core().SetRules({});
  ASSERT_EQ(TRenamerDialog::ShowRenameDialog({}), lDialog);
  EXPECT_EQ(lDialog->Core().Rules(), lRules);
  EXPECT_EQ(lDialog->RulesView()->model()->rowCount(), 2);
  delete lDialog;
}

// "&Export to file" asks for the file through "Save to file" (text or CSV, "O&pen file after
// saving" preset from the setting OpenSavedFiles and stored back), writes the entry's text,
// puts the CSV list separator around the report's arrows in a CSV file, and for an existing
// file appends, replaces or stops as the user answers; a cancelled dialog writes nothing.
TEST_F(RenamerDialogSettings, ExportWritesTheChosenEntryIntoTheChosenFile)
{
  const Ref<TRecordingHost> lHost = Make<TRecordingHost>();
  TDialog::SetHost(lHost);
  const auto lRestore = qScopeGuard([] { TDialog::SetHost(nullptr); });
  fMain->SetOpenSavedFiles(true);
  fMain->Media()->GetItem(cmCSV)->SetListSeparatorEnum(lsPipe);
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  QStringList lPaths;
  for (const char* lName : {"a.txt", "b.txt"}) {
    QFile lFile(lDir.filePath(S(lName)));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    lPaths << lFile.fileName();
  }
  TRenamerDialog lDialog;
  lDialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lDialog));
  lDialog.LoadPaths(lPaths);
  lDialog.AddRuleOfType(UpperLowerCaseRule);
  lDialog.PreviewView()->selectionModel()->select(lDialog.PreviewView()->model()->index(1, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  auto* lExport = lDialog.findChild<QMenu*>(S("ExportMenu"));
  ASSERT_TRUE(lExport);
  ASSERT_EQ(lExport->actions().size(), 5);
  QTemporaryDir lOut;
  ASSERT_TRUE(lOut.isValid());
  const auto Read = [](const QString& pFile) {
    QFile lRead(pFile);
    return lRead.open(QIODevice::ReadOnly) ? lRead.readAll() : QByteArray("(unreadable)");
  };
  // Answers the save dialog with pName, in the file type holding pType when given.
  const auto Export = [&](int pEntry, const QString& pName, const char* pType = nullptr) {
    QString lTitle;
    bool lPreset = false;
    const auto lAnswer =
        AnswerNextModalWindow({{pName.isEmpty() ? Qt::Key_Escape : Qt::Key_Return}}, [&](QWidget* pWindow) {
          lTitle = pWindow->windowTitle();
          if (auto* lOpen = pWindow->findChild<QCheckBox*>(S("CheckBox1000"))) {
            EXPECT_EQ(lOpen->text(), S("O&pen file after saving"));
            lPreset = lOpen->isChecked();
            lOpen->setChecked(false);
          }
          if (auto* lTypes = pWindow->findChild<QComboBox*>(S("fileTypeCombo")); lTypes && pType) {
            const int lIndex = lTypes->findText(S(pType), Qt::MatchContains);
            EXPECT_GE(lIndex, 0) << pType;
            lTypes->setCurrentIndex(lIndex);
            Q_EMIT lTypes->activated(lIndex);
          }
          if (auto* lName = pWindow->findChild<QLineEdit*>(S("fileNameEdit"))) {
            lName->setFocus();
            lName->setText(pName);
          }
        });
    lExport->actions().at(pEntry)->trigger();
    EXPECT_EQ(lTitle, S("Save to file"));
    return lPreset;
  };

  const QString lNames = lOut.filePath(S("names.txt"));
  EXPECT_TRUE(Export(3, lNames)); // "&New Name" of the selected row
  EXPECT_EQ(Read(lNames), QByteArray("B.txt\n"));
  EXPECT_FALSE(fMain->OpenSavedFiles());
  EXPECT_FALSE(Export(1, lNames)); // "&Original Name": the first button, "Append"
  EXPECT_EQ(Read(lNames), QByteArray("B.txt\nb.txt\n"));
  ASSERT_EQ(lHost->Shown.size(), 1);
  EXPECT_TRUE(lHost->Shown[0].startsWith(S("Append to file? / "))) << qPrintable(lHost->Shown[0]);
  lHost->Answers = {S("Close")};
  Export(2, lNames); // "Original &full path", stopped at the question
  EXPECT_EQ(Read(lNames), QByteArray("B.txt\nb.txt\n"));
  lHost->Answers = {S("Replace")};
  Export(2, lNames);
  EXPECT_EQ(Read(lNames), (lPaths[1] + u'\n').toUtf8());
  Export(4, QString()); // cancelled
  EXPECT_EQ(Read(lNames), (lPaths[1] + u'\n').toUtf8());

  // The full report of one selected row covers both items; in CSV around the separator.
  Export(0, lOut.filePath(S("report")), "CSV");
  EXPECT_EQ(Read(lOut.filePath(S("report.csv"))), (lPaths[0] + S("|->|") + lDir.filePath(S("A.txt")) + u'\n' +
                                                   lPaths[1] + S("|->|") + lDir.filePath(S("B.txt")) + u'\n')
                                                      .toUtf8());
  Export(0, lOut.filePath(S("report.txt")));
  EXPECT_EQ(Read(lOut.filePath(S("report.txt"))), (lPaths[0] + S("  ->  ") + lDir.filePath(S("A.txt")) + u'\n' +
                                                   lPaths[1] + S("  ->  ") + lDir.filePath(S("B.txt")) + u'\n')
                                                      .toUtf8());
  EXPECT_TRUE(lHost->Errors.isEmpty()) << qPrintable(lHost->Errors.join(u'\n'));
}
