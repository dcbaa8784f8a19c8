// The keys the main window handles itself (going up, excluding, the folder combo box, the
// style switch while debugging) and the files dropped on it: scanned the last first, a
// list with anything but local files refused with a message.
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/logging/Qiv.Debug.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "gui/mainwindow/Korvalin.UI.Main.DropFiles.h"
#include "gui/mainwindow/Korvalin.UI.Main.Keyboard.h"
#include "settings/Korvalin.Options.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/gui/mainwindow/MainFormKeysTestSupport.h"
#include "tests/settings/SettingsTestSupport.h"

#include <QLineEdit>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace MainFormKeysTest;

namespace {

// Sends synthetic key, drag and drop events to a small test form and checks which actions ran,
// which paths were requested and which messages were logged. SetUp puts a keyboard handler and a
// drop handler on the same window. The key tests read the names collected in the form's Ran list,
// while the drop tests read the Paths of the shared roots recorder, so both are cleared between
// cases. Key tests show the form first because they depend on focus; drop tests send their events
// straight to the window. The last test needs no fixture and calls the path trimming directly.
class MainKeyboardAndDrops : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fParent = fForm.AddAction(S("ParentFolderAction"));
    fExclude = fForm.AddAction(S("ExcludePermanentlyAction"));
    fKeyboard = new TMainFormKeyboard(&fForm.Window, fRoots, fSettings.get());
    fDrops = new TMainFormDropFiles(&fForm.Window, fRoots);
  }
  void TearDown() override
  {
    fSettings = nullptr;
    TSettingsTestBase::TearDown();
  }
  // Drops pUris (one a line) on the form itself.
  bool Drop(const QByteArray& pUris)
  {
    // Both events keep only a pointer to this data, so it has to outlive the two sendEvent calls.
    QMimeData lData;
    lData.setData(S("text/uri-list"), pUris);
    QDragEnterEvent lEnter(QPoint(5, 5), Qt::CopyAction, &lData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&fForm.Window, &lEnter);
    // Sending events directly bypasses Qt's drag handling, so the helper itself withholds the drop
    // after a refused enter. A false result therefore doesn't tell which of the two events was
    // refused.
    if (!lEnter.isAccepted())
      return false;
    QDropEvent lDrop(QPointF(5, 5), Qt::CopyAction, &lData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&fForm.Window, &lDrop);
    return lDrop.isAccepted();
  }

  TNamedActionForm fForm;
  Ref<TRecordingRoots> fRoots = Make<TRecordingRoots>();
  Ref<TGlobalOptions> fSettings;
  TQivCustomAction* fParent = nullptr;
  TQivCustomAction* fExclude = nullptr;
  TMainFormKeyboard* fKeyboard = nullptr;
  TMainFormDropFiles* fDrops = nullptr;
};

TEST_F(MainKeyboardAndDrops, BackspaceGoesUpFromTheTreeAndTheListUnlessANameIsEdited)
{
  ASSERT_TRUE(fForm.Show());
  const struct
  {
    QWidget* Focus;
    bool GoesUp;
  } lCases[] = {{fForm.Tree, true}, {fForm.Details, true}, {fForm.Combo, false}};
  for (const auto& lCase : lCases) {
    fForm.Ran.clear();
    lCase.Focus->setFocus();
    QTest::keyClick(lCase.Focus, Qt::Key_Backspace);
    EXPECT_EQ(fForm.Ran, lCase.GoesUp ? QStringList{S("ParentFolderAction")} : QStringList())
        << lCase.Focus->objectName().toStdString();
  }

  // Renaming a node: the key edits the name.
  fForm.Ran.clear();
  fForm.Tree->setFocus();
  fForm.Tree->edit(fForm.Model.index(0, 0));
  // The open editor has taken the focus from the tree, so it is found through the application's
  // focus widget.
  auto* lEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(lEditor, nullptr);
  // Moves the cursor to the end without selecting. With the whole name selected, Backspace would
  // empty the field instead of removing one letter.
  lEditor->end(false);
  QTest::keyClick(lEditor, Qt::Key_Backspace);
  EXPECT_EQ(lEditor->text(), S("folde"));
  EXPECT_TRUE(fForm.Ran.isEmpty());
}

TEST_F(MainKeyboardAndDrops, CtrlMinusExcludesFromTheTreeWhileTheActionIsEnabled)
{
  ASSERT_TRUE(fForm.Show());
  // The first two rows cover the main and the keypad minus; each later row changes one condition
  // of the first: action disabled, no Ctrl, focus in the details list.
  const struct
  {
    QWidget* Focus;
    Qt::KeyboardModifiers Modifiers;
    bool Enabled;
    bool Runs;
  } lCases[] = {
      {fForm.Tree, Qt::ControlModifier, true, true},
      {fForm.Tree, Qt::ControlModifier | Qt::KeypadModifier, true, true},
      {fForm.Tree, Qt::ControlModifier, false, false},
      {fForm.Tree, Qt::NoModifier, true, false},
      {fForm.Details, Qt::ControlModifier, true, false},
  };
  for (const auto& lCase : lCases) {
    fForm.Ran.clear();
    const bool lEnabled = lCase.Enabled;
    // The handler stays on the action after this pass, so it captures the flag by value. Setting
    // the state here means an update before the key is handled yields the row's value again.
    fExclude->SetOnUpdate([lEnabled](TQivCustomAction* pSender) { pSender->setEnabled(lEnabled); });
    lCase.Focus->setFocus();
    QTest::keyClick(lCase.Focus, Qt::Key_Minus, lCase.Modifiers);
    EXPECT_EQ(fForm.Ran, lCase.Runs ? QStringList{S("ExcludePermanentlyAction")} : QStringList())
        << lCase.Focus->objectName().toStdString() << " " << lCase.Enabled;
  }
}

TEST_F(MainKeyboardAndDrops, F4FocusesTheFolderComboAndCtrlF7SwitchesTheStyleOnlyWhileDebugging)
{
  ASSERT_TRUE(fForm.Show());
  fForm.Tree->setFocus();
  QTest::keyClick(fForm.Tree, Qt::Key_F4);
  // The focus may land on a child of the combo box, such as its line edit, so either counts.
  EXPECT_TRUE(fForm.Combo->hasFocus() || fForm.Combo->isAncestorOf(QApplication::focusWidget()));

  fSettings->SetUIStyle(TUIStyle::Light);
  fForm.Tree->setFocus();
  QTest::keyClick(fForm.Tree, Qt::Key_F7, Qt::ControlModifier);
  EXPECT_EQ(fSettings->UIStyle(), TUIStyle::Light);
  TDebug::SetActive(true);
  QTest::keyClick(fForm.Tree, Qt::Key_F7, Qt::ControlModifier);
  // The results are stored first so that the static debug flag is off again before they are
  // compared.
  const TUIStyle lFirst = fSettings->UIStyle();
  QTest::keyClick(fForm.Tree, Qt::Key_F7, Qt::ControlModifier);
  const TUIStyle lSecond = fSettings->UIStyle();
  TDebug::SetActive(false);
  EXPECT_EQ(lFirst, TUIStyle::Dark);
  EXPECT_EQ(lSecond, TUIStyle::Light);
}

TEST_F(MainKeyboardAndDrops, DroppedFoldersAreScannedTheLastFirst)
{
  // Also covers a comment line being skipped, %20 decoded to a space and the host localhost taken
  // as local.
  EXPECT_TRUE(Drop("file:///srv/first\r\n# a comment\r\nfile:///srv/second%20one\r\nfile://localhost/srv/third\r\n"));
  EXPECT_EQ(fRoots->Paths, (QStringList{S("/srv/third"), S("/srv/second one"), S("/srv/first")}));
  EXPECT_TRUE(fHost->Messages.isEmpty());
  // Blanks around a dropped path go, as they go from a typed one.
  fRoots->Paths.clear();
  // %C2%A0 is the UTF-8 form of the no-break space U+00A0, so a plain and a no-break blank trail
  // the path.
  EXPECT_TRUE(Drop("file:///srv/fourth%20%C2%A0\r\n"));
  EXPECT_EQ(fRoots->Paths, QStringList{S("/srv/fourth")});
}

TEST_F(MainKeyboardAndDrops, ADropWithAnythingButLocalFilesIsRefusedWithAMessage)
{
  // The first list shows that one remote entry refuses the local one too. In the last, the padding
  // is only a comment line, so size alone decides: 19 bytes over cMaxDropBytes.
  const QByteArray lRefused[] = {
      "file:///srv/first\r\nfile://nas/share/x\r\n",
      "https://example.org/x\r\n",
      "file:///srv/first\r\n" + QByteArray(cMaxDropBytes, '#'),
  };
  const Ref<TMessageLineRecorder> lLog = Make<TMessageLineRecorder>();
  TMessageManager::Enregister(lLog);
  for (const QByteArray& lUris : lRefused) {
    fRoots->Paths.clear();
    lLog->Lines.clear();
    EXPECT_FALSE(Drop(lUris));
    EXPECT_TRUE(fRoots->Paths.isEmpty());
    EXPECT_EQ(lLog->Lines.filter(TMainFormDropFiles::RefusedDropMessage()).size(), 1)
        << lLog->Lines.join(u'|').toStdString();
  }
  // Reached even when a case fails, because the loop uses EXPECT rather than ASSERT, so the
  // recorder doesn't stay registered.
  TMessageManager::Deregister(lLog);
  // A drag without a file list is not taken at all.
  QMimeData lText;
  lText.setText(S("/srv/first"));
  QDragEnterEvent lEnter(QPoint(5, 5), Qt::CopyAction, &lText, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&fForm.Window, &lEnter);
  EXPECT_FALSE(lEnter.isAccepted());
}

TEST(MainScanPaths, DroppedAndTypedPathsAreTrimmedAndUnquoted)
{
  // Of several quoted paths only the first is kept, and a doubled quote inside quotes becomes one.
  // Quotes are left alone when the closing one is missing or the text doesn't start with one.
  // Blanks and control characters alone give an empty path.
  const struct
  {
    const char16_t* Typed;
    const char16_t* Scanned;
  } lCases[] = {
      {u" \t/srv/data\u00A0\u200B", u"/srv/data"},
      {u"\"/srv/my data\"", u"/srv/my data"},
      {u"\"/srv/a\";\"/srv/b\"", u"/srv/a"},
      {u"\"/srv/say \"\"hi\"\"\"", u"/srv/say \"hi\""},
      {u"\"/srv/open", u"\"/srv/open"},
      {u"/srv/plain \"x\"", u"/srv/plain \"x\""},
      {u" \u007F ", u""},
  };
  for (const auto& lCase : lCases)
    EXPECT_EQ(TMainFormDropFiles::TrimScanPath(QString::fromUtf16(lCase.Typed)), QString::fromUtf16(lCase.Scanned))
        << QString::fromUtf16(lCase.Typed).toStdString();
}

} // namespace
