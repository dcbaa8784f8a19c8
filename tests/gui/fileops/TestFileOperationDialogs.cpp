// The file-operation dialogs offscreen: the move options frame shows what its core decides
// and hands the controls' changes to it; the dialog's item information, its checks (a ZIP
// name, an invalid destination, the unsupported-options question) and its results; the list
// of failed items as an item model, with its path and error columns. Every control is named
// and reachable by keyboard.
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/logging/Qiv.Dialogs.h"
#include "gui/fileops/QIV.UI.MoveDialog.h"
#include "gui/fileops/Qiv.UI.MoveOptionsFrame.h"
#include "gui/fileops/Qiv.UI.VizoZorerEvorizizuz.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/fileops/Qiv.UI.ScanErrorList.Core.h"

#include <QAbstractItemModelTester>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// Read finds nothing and Write drops its input, so no test sees a destination left by another.
class TNoStore : public TInterfacedObject, public virtual IMoveDestinationStore
{
public:
  bool Read(const QString&, QString&) override { return false; }
  void Write(const QString&, const QString&) override {}
};

// Answers every question with one button and records what was asked.
class TRecordingHost : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivTaskDialogHost
{
public:
  void ShowErrorDialog(const QString&, const QString& pMessage) override { Errors.append(pMessage); }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    // The form is "Caption: Title / Text". The tests match on its beginning or on parts of it, so
    // a change here changes what they have to expect.
    Asked.append(pProperties.Caption + S(": ") + pProperties.Title + S(" / ") + pProperties.Text);
    // The answer when the dialog has that button, else its first.
    for (const TQivDialogCustomButton& lButton : pProperties.CommandButtons)
      if (lButton.Id == Answer)
        return Answer;
    // An answer the dialog does not offer falls back to the first button, and a dialog without
    // command buttons gets its own default.
    return pProperties.CommandButtons.isEmpty() ? pProperties.DefaultButton : pProperties.CommandButtons.first().Id;
  }
  // Must equal a button's id to have an effect. In the question about unsupported options, 101
  // cancels and 100 continues.
  int Answer = 100;
  QStringList Errors;
  QStringList Asked;
};

// Each test gets a fresh recorder as the host of all dialogs, so no question blocks the run and
// the recorded lists start empty. The host is global and is therefore taken out again after each
// test.
class FileOperationDialogs : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fHost = Make<TRecordingHost>();
    TDialog::SetHost(fHost);
  }
  void TearDown() override { TDialog::SetHost(nullptr); }

  static Ref<IHierarchicalObject> Item(const QString& pPath, int64_t pSize)
  {
    // The item has no parent and needs no file on disk; a path and a size are enough for the
    // dialog's item information.
    const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(nullptr);
    lItem->SetFullPath(pPath);
    lItem->SetValue(Own(vt_Size), QVariant::fromValue<qint64>(pSize));
    return lItem;
  }

  // Every control a user operates in pWidget carries a name for assistive technology; a
  // label names its buddy.
  static void ExpectEveryControlNamed(QWidget* pWidget)
  {
    for (QWidget* lControl : pWidget->findChildren<QWidget*>()) {
      // isVisibleTo asks whether the control would show if pWidget did, so hidden panels are left
      // out. The line edit inside a spin box is skipped too, because the spin box itself is what
      // gets checked.
      if (!lControl->isVisibleTo(pWidget) || qobject_cast<QAbstractSpinBox*>(lControl->parentWidget()))
        continue;
      const bool lOperated = qobject_cast<QAbstractButton*>(lControl) || qobject_cast<QComboBox*>(lControl) ||
                             qobject_cast<QAbstractSpinBox*>(lControl) || qobject_cast<QLineEdit*>(lControl);
      QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lControl);
      if (lOperated) {
        EXPECT_TRUE(lAccessible && !lAccessible->text(QAccessible::Name).trimmed().isEmpty())
            << lControl->objectName().toStdString() << " " << lControl->metaObject()->className();
      }
      // An ampersand in a label's text marks a shortcut key, which can only move the focus if the
      // label has a buddy.
      if (auto* lLabel = qobject_cast<QLabel*>(lControl); lLabel && lLabel->text().contains(u'&')) {
        EXPECT_TRUE(lLabel->buddy()) << lLabel->text().toStdString();
      }
    }
  }

  Ref<TRecordingHost> fHost;
};

} // namespace

// Each change is made on a control and then read from the core, from the other controls, or from
// both, so the two directions are tested together. The operations follow one another on the same
// frame.
TEST_F(FileOperationDialogs, TheFrameShowsWhatItsCoreDecidesPerOperation)
{
  TMoveOptionsFrameCore lCore(Make<TNoStore>());
  TMoveOptionsFrame lFrame(lCore);
  lFrame.Apply(TFileOperationOptions::Create(S("/srv/old"), MoveOperation));
  lFrame.show();
  // isVisible needs every ancestor shown as well, which is why the frame is shown first. A name
  // that finds no widget counts as not shown.
  const auto lShown = [&lFrame](const char* pName) {
    QWidget* lWidget = lFrame.findChild<QWidget*>(S(pName));
    return lWidget && lWidget->isVisible();
  };
  EXPECT_TRUE(lShown("LeaveShortcutPanel"));
  EXPECT_TRUE(lShown("UndoScriptPanel"));
  EXPECT_FALSE(lShown("ZipKeepCheckBox"));
  EXPECT_FALSE(lShown("RecycleCheckBox"));
  // A click on the zip button: the core switches, the controls follow.
  lFrame.findChild<QRadioButton*>(S("ZipRadioButton"))->click();
  EXPECT_EQ(lCore.MoveType(), ZipOperation);
  EXPECT_TRUE(lShown("ZipKeepCheckBox"));
  EXPECT_FALSE(lShown("LeaveShortcutPanel"));
  EXPECT_FALSE(lShown("UndoScriptPanel"));
  auto* lPath = lFrame.findChild<TQivPathEdit*>(S("PathEdit"));
  // The path is compared with the core's own value, since the core decides which destination a zip
  // gets. A zip is a file, so folder mode must be off.
  EXPECT_EQ(lPath->Path(), lCore.Controls().Path);
  EXPECT_FALSE(lPath->FolderMode());
  // Keeping the originals disables the empty-folders box.
  auto* lKeep = lFrame.findChild<QCheckBox*>(S("ZipKeepCheckBox"));
  auto* lEmpty = lFrame.findChild<QCheckBox*>(S("DeleteEmptyFoldersCheckBox"));
  // Checked before the click as well, so that it is the click that disables the box.
  EXPECT_TRUE(lEmpty->isEnabled());
  lKeep->click();
  EXPECT_FALSE(lEmpty->isEnabled());
  EXPECT_TRUE(lCore.MoveFlags().Contains(KeepAfterZip));
  // Delete: no destination.
  lFrame.findChild<QRadioButton*>(S("DeleteRadioButton"))->click();
  EXPECT_FALSE(lShown("DestinationPanel"));
  EXPECT_TRUE(lShown("RecycleCheckBox"));
  // Typed text reaches the core; the log box enables its path.
  lFrame.findChild<QRadioButton*>(S("CopyRadioButton"))->click();
  // Copy was chosen first because Delete had hidden the destination. The text must arrive in the
  // core without any further confirmation.
  lPath->Edit()->setText(S("/srv/typed"));
  EXPECT_EQ(lCore.Controls().Path, S("/srv/typed"));
  auto* lLogPath = lFrame.findChild<TQivPathEdit*>(S("LogFilePathEdit"));
  EXPECT_FALSE(lLogPath->isEnabled());
  lFrame.findChild<QCheckBox*>(S("LogOperationsCheckBox"))->click();
  EXPECT_TRUE(lLogPath->isEnabled());
  ExpectEveryControlNamed(&lFrame);
}

// First a dialog without items, then one with two items that is refused three times for different
// reasons before it may run. Each refusal adds one entry to the recorded questions, so the indexes
// 0, 1 and 2 belong to the three attempts in order.
TEST_F(FileOperationDialogs, TheDialogShowsTheItemsAndRefusesWhatCannotRun)
{
  // No items: nothing to execute, and the dialog says so.
  {
    TMoveToDialogCore lCore({}, Make<TNoStore>());
    lCore.Frame().Apply(TFileOperationOptions::Create(S("/srv/old"), MoveOperation));
    TMoveToDialog lDialog(lCore);
    lDialog.show();
    EXPECT_FALSE(lDialog.ExecuteButton()->isEnabled());
    EXPECT_EQ(lDialog.ExecuteButton()->toolTip(), S("No items to move"));
    EXPECT_TRUE(lDialog.findChild<QLabel*>(S("DescriptionItemsLabel"))->isVisible());
    EXPECT_FALSE(lDialog.findChild<QWidget*>(S("NumberOfFilesPanel"))->isVisible());
    // Saving does not need items: it gives its own result even while Execute is disabled.
    lDialog.SaveClicked();
    EXPECT_EQ(lDialog.Result(), TMoveDialogResult::SaveAndClose);
  }
  // The sizes add up to 1000 + 24 = 1024, the number formatted for the size label below.
  const THierarchicalObjects lItems{Item(S("/srv/a"), 1000), Item(S("/srv/b"), 24)};
  TMoveToDialogCore lCore(lItems, Make<TNoStore>());
  lCore.Frame().Apply(TFileOperationOptions::Create(S("/srv/out.ZIP"), ZipOperation));
  lCore.SetNumberOfFiles(2);
  lCore.SetTotalSizeOfFiles(TMoveToDialogCore::SumOfSizes(lItems));
  lCore.SetMarkState(ms_Selected);
  TMoveToDialog lDialog(lCore);
  // The counts, the total and the mark state are set in the core before this call, so that the
  // labels can show them.
  lDialog.RefreshItems();
  lDialog.show();
  EXPECT_EQ(lDialog.findChild<QLabel*>(S("NumberOfFilesLabel"))->text(), S("2"));
  EXPECT_EQ(lDialog.findChild<QLabel*>(S("SizeOfFilesLabel"))->text(), TSizeFormat::Default().Format(1024));
  EXPECT_TRUE(lDialog.ExecuteButton()->isEnabled());
  // A ZIP name in capitals is refused and the dialog stays.
  EXPECT_FALSE(lDialog.ExecuteClicked());
  ASSERT_EQ(fHost->Asked.size(), 1);
  EXPECT_TRUE(fHost->Asked.at(0).startsWith(S("Invalid path: Invalid destination path")))
      << fHost->Asked.at(0).toStdString();
  EXPECT_TRUE(lDialog.isVisible());
  // A relative folder for a move is no destination.
  lDialog.Frame()->findChild<QRadioButton*>(S("MoveRadioButton"))->click();
  lDialog.Frame()->findChild<TQivPathEdit*>(S("PathEdit"))->Edit()->setText(S("relative/folder"));
  EXPECT_FALSE(lDialog.ExecuteClicked());
  EXPECT_EQ(fHost->Asked.size(), 2);
  EXPECT_TRUE(fHost->Asked.at(1).contains(S("The destination path is not valid."))) << fHost->Asked.at(1).toStdString();
  // An address with options it cannot honour: "&Cancel" keeps the dialog, "Continue" closes it.
  lDialog.Frame()->findChild<TQivPathEdit*>(S("PathEdit"))->Edit()->setText(S("s3://bucket/folder"));
  // The options were created without this flag, so the click turns it on; the question must then
  // list it by its caption.
  lDialog.Frame()->findChild<QCheckBox*>(S("PreserveTimestampsCheckbox"))->click();
  fHost->Answer = 101;
  EXPECT_FALSE(lDialog.ExecuteClicked());
  ASSERT_EQ(fHost->Asked.size(), 3);
  EXPECT_TRUE(fHost->Asked.at(2).startsWith(S("Unsupported operations: The following options are not supported")));
  EXPECT_TRUE(fHost->Asked.at(2).contains(S("Preserve timestamps of the original items\n")));
  // Nothing but the answer changes between the two attempts, so the answer alone decides whether
  // the dialog closes.
  fHost->Answer = 100;
  EXPECT_TRUE(lDialog.ExecuteClicked());
  EXPECT_EQ(lDialog.Result(), TMoveDialogResult::Execute);
}

// Tab is pressed for real and the widgets that get the focus are collected, so a control left out
// of the tab chain is noticed even if it is named.
TEST_F(FileOperationDialogs, TheDialogIsNamedAndItsControlsAreReachedByTab)
{
  TMoveToDialogCore lCore({Item(S("/srv/a"), 10)}, Make<TNoStore>());
  lCore.Frame().Apply(TFileOperationOptions::Create(S("/srv/old"), MoveOperation));
  lCore.SetNumberOfFiles(1);
  TMoveToDialog lDialog(lCore);
  lDialog.RefreshItems();
  lDialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lDialog));
  ExpectEveryControlNamed(&lDialog);
  // The shown operation's button has the focus; Tab reaches Execute and comes back.
  EXPECT_EQ(QApplication::focusWidget(), lDialog.Frame()->findChild<QRadioButton*>(S("MoveRadioButton")));
  QSet<QWidget*> lReached;
  QWidget* lStart = QApplication::focusWidget();
  // Both limits end the loop if the chain never comes back to its start, for example when the
  // focus is caught between two controls.
  for (int i = 0; i < 200 && lReached.size() < 100; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Coming back to the start ends the walk before the insertion, so the starting button itself
    // is not in the set.
    if (QApplication::focusWidget() == lStart)
      break;
    lReached.insert(QApplication::focusWidget());
  }
  EXPECT_TRUE(lReached.contains(lDialog.ExecuteButton()));
  EXPECT_TRUE(lReached.contains(lDialog.SaveButton()));
  // The focus goes to the line edit inside the path control, so that is the widget to look for.
  EXPECT_TRUE(lReached.contains(lDialog.Frame()->findChild<TQivPathEdit*>(S("PathEdit"))->Edit()));
  EXPECT_TRUE(lReached.contains(lDialog.Frame()->findChild<QComboBox*>(S("HandleExistingFilesComboBox"))));
}

TEST_F(FileOperationDialogs, TheErrorListShowsEachItemWithItsPathAndError)
{
  // A scan of three folders that cannot be read (the tests run as root, who reads every
  // folder: their opens fail as for another user).
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  QStringList lLocked;
  // The folders are made in the order c, a, b, so the sorted rows expected below cannot simply
  // come from the order of creation.
  for (const char* lName : {"c", "a", "b"}) {
    lLocked.append(lDir.path() + u'/' + QString::fromLatin1(lName));
    ASSERT_TRUE(QDir().mkpath(lLocked.last() + S("/inner")));
  }
  // Also runs when an assertion leaves the test early; otherwise the faults would reach into later
  // tests. The explicit clearing after the scan comes sooner and makes this one a repetition.
  const auto lClear = qScopeGuard([] { TFaultInjection::ClearAnyThread(); });
  for (const QString& lFolder : lLocked)
    for (const QString& lPath : {lFolder, lFolder + u'/'})
      TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lPath, 5, 1000);
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(lDir.path());
  ASSERT_TRUE(lRoot->ScanAndWait());
  TFaultInjection::ClearAnyThread();
  // Declared before the panel and so run after the panel is destroyed: the list never shows items
  // of a disposed root.
  const auto lDispose = qScopeGuard([&lRoot] { lRoot->Dispose(); });

  TErrorListPanel lPanel(TScanErrorListCore::Collect(Ref<IScanErrorProvider>(lRoot)),
                         TScanErrorListCore::ErrorColumns());
  lPanel.show();
  QAbstractItemModel* lModel = lPanel.View()->model();
  ASSERT_TRUE(lModel);
  // Watches the model from here on and, in this mode, aborts the run as soon as the model breaks
  // the rules of Qt's item models.
  QAbstractItemModelTester lTester(lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(lModel->rowCount(), 3);
  ASSERT_EQ(lModel->columnCount(), 2);
  // Sorting gives a, b, c, the order the rows must have. The list shows each folder with a
  // trailing slash, which is added in the comparison.
  lLocked.sort();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lModel->index(i, 0).data().toString(), lLocked.at(i) + u'/');
    EXPECT_FALSE(lModel->index(i, 1).data().toString().isEmpty());
  }
  EXPECT_FALSE(lPanel.View()->accessibleName().isEmpty());
  EXPECT_TRUE(lPanel.findChild<QAction*>(S("CopyMenuItem")));
}

// Closes each dialog holding the error list as soon as it shows, and counts them.
class TErrorListCloser : public QObject
{
public:
  // A filter on the application sees the events of every object in the main thread, so the dialog
  // can be caught although the test never gets a pointer to it.
  TErrorListCloser() { qApp->installEventFilter(this); }
  ~TErrorListCloser() override { qApp->removeEventFilter(this); }
  int Shown = 0;
  // Stays -1 until a list was seen, which tells "never shown" from a list with no rows.
  int Rows = -1;

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    auto* lDialog = qobject_cast<QDialog*>(pWatched);
    if (pEvent->type() == QEvent::Show && lDialog)
      if (auto* lPanel = lDialog->findChild<TErrorListPanel*>()) {
        ++Shown;
        Rows = lPanel->View()->model()->rowCount();
        // The dialog is still handling its show event, so the rejection waits for the next turn of
        // the event loop. With the dialog as context, the call is dropped if the dialog is gone by
        // then.
        QTimer::singleShot(0, lDialog, &QDialog::reject);
      }
    // The event is only observed; returning true would keep it from the dialog.
    return false;
  }
};

// ShowErrors is called from a thread that may not create widgets, so it has to hand the dialog
// over to the main thread and return at once.
TEST_F(FileOperationDialogs, AWorkerThreadsErrorListIsShownLaterOnTheMainThread)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lLocked = lDir.path() + S("/locked");
  ASSERT_TRUE(QDir().mkpath(lLocked + S("/inner")));
  const auto lClear = qScopeGuard([] { TFaultInjection::ClearAnyThread(); });
  for (const QString& lPath : {lLocked, lLocked + u'/'})
    TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lPath, 5, 1000);
  const Ref<ScanTest::TScanRoot> lRoot = ScanTest::TScanRoot::Create(lDir.path());
  ASSERT_TRUE(lRoot->ScanAndWait());
  TFaultInjection::ClearAnyThread();
  const auto lDispose = qScopeGuard([&lRoot] { lRoot->Dispose(); });

  // Installed before the worker starts, so the dialog cannot appear unnoticed and stay open.
  TErrorListCloser lCloser;
  std::thread lWorker([&lRoot] { TDSMDialog::ShowErrors(Ref<IScanErrorProvider>(lRoot)); });
  // The main thread handles no events while it joins. If ShowErrors waited for the dialog, the two
  // threads would wait for each other forever.
  lWorker.join();
  // The worker returned before anything was shown.
  EXPECT_EQ(lCloser.Shown, 0);
  // Waiting runs the event loop, and only then can the queued dialog appear. The wait ends with
  // the first one shown and gives up after 30 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return lCloser.Shown == 1; }, 30000));
  // One folder was locked, so the list has one row; its inner folder was never reached and adds
  // none.
  EXPECT_EQ(lCloser.Rows, 1);
}
