// The main options dialog offscreen: each control of its pages, changed as a user would and
// confirmed with OK, writes its setting into "GlobalOptions.xml"; Cancel leaves the file as
// it was; the dialog opens on the page asked for; every control is named for assistive
// technology and the navigation model passes the model tester.
#include "core/files/Qiv.PathUtils.h"
#include "core/system/Qiv.Localization.h"
#include "expressions/Qiv.Search.Parser.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.h"
#include "gui/foundation/Qiv.UI.ButtonEx.h"
#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "gui/foundation/Qiv.UI.SpinEdit.h"
#include "gui/foundation/Qiv.UI.Validators.h"
#include "gui/options/Korvalin.UI.AzureConfigurationFrame.h"
#include "gui/options/Korvalin.UI.ColumnsListView.h"
#include "gui/options/Korvalin.UI.FileAgeEditor.h"
#include "gui/options/Korvalin.UI.FileGroupEdit.h"
#include "gui/options/Korvalin.UI.LanguageComboBox.h"
#include "gui/options/Korvalin.UI.MailFrame.h"
#include "gui/options/Korvalin.UI.Options.h"
#include "gui/options/Qiv.UI.MediaOptions.Frame.h"
#include "gui/options/Qiv.UI.PageSetupFrame.h"
#include "gui/options/Qiv.UI.PatternManager.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "model/Qiv.PresenterIDs.h"
#include "platform/Platform.FileNames.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.Presenter.Columns.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fixture for the dialog tests. One settings object, fMain, plays the settings in force: the
// dialogs are built on it and it is registered as the main settings. Results are judged on the
// file instead, either as raw bytes or through a second settings object that reads it, so a value
// that merely stayed in memory does not pass for a saved one.
class OptionsDialogTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    // The old file goes before fMain is made, because a new settings object takes its values from
    // the file; a file left by an earlier run would otherwise decide the starting values.
    QFile::remove(Make<TGlobalOptions>()->XMLFileName());
    fMain = Make<TGlobalOptions>();
    // Writing on destruction is switched off, so that the file changes when a test or the dialog
    // writes it and not as a side effect of an object going away. The readers made in the tests do
    // the same for that reason.
    fMain->SetSaveOptionsBeforeDestroy(sbdNever);
    // Gives each test a real file to start from. The Cancel tests compare its bytes before and
    // after, which needs something to be there.
    fMain->WriteOptions();
    SetMainSettings(fMain.get());
  }
  void TearDown() override
  {
    // Undoes SetUp in reverse: the raw pointer handed to the main settings is taken back while the
    // object still exists, then the reference is dropped, and the base class cleans up last.
    SetMainSettings(nullptr);
    fMain.Reset();
    TSettingsTestBase::TearDown();
  }
  QByteArray FileBytes() const
  {
    QFile lFile(fMain->XMLFileName());
    // A file that cannot be opened gives an empty array, the same as an empty file. Two failed
    // reads would compare equal, so a test that relies on equality should first check that the
    // content is not empty.
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }
  // The value the bound setting has in the file, as a new settings object reads it.
  static QVariant ValueInFile(const QByteArray& pProperty)
  {
    // A new object each time, because fMain already holds the confirmed value in memory and would
    // hide a write that never happened.
    const Ref<TGlobalOptions> lRead = Make<TGlobalOptions>();
    lRead->SetSaveOptionsBeforeDestroy(sbdNever);
    // Reading through a dialog core looks the property up by the same name the dialog uses and
    // gives a QVariant that can be compared directly with the one from the dialog's own core.
    TOptionsDialogCore lCore(lRead.get());
    return lCore.Value(pProperty);
  }
  // Changes the control of pBinding as a user would; the value it then stands for.
  static QVariant ChangeControl(TOptionDlg& pDialog, const TOptionBinding& pBinding)
  {
    // Each case has to leave the control on a value other than the one it had, since the callers
    // depend on a real change. The value returned is in the form of the setting, not of the
    // widget: ordinals for choices and radio buttons, a bit mask for members.
    switch (pBinding.Kind) {
    case TOptionControlKind::Check: {
      auto* lBox = qobject_cast<QCheckBox*>(pDialog.Control(pBinding.Control));
      lBox->click();
      return lBox->isChecked();
    }
    case TOptionControlKind::Number: {
      auto* lSpin = qobject_cast<QSpinBox*>(pDialog.Control(pBinding.Control));
      lSpin->setFocus();
      // A step up from the maximum would change nothing, so there the step goes down: with a
      // maximum of 100, a value of 100 is stepped down while 42 is stepped up.
      QTest::keyClick(lSpin, lSpin->value() < lSpin->maximum() ? Qt::Key_Up : Qt::Key_Down);
      return lSpin->value();
    }
    case TOptionControlKind::Choice: {
      auto* lCombo = qobject_cast<QComboBox*>(pDialog.Control(pBinding.Control));
      // Moves to the next entry and wraps at the end: with three entries, index 2 becomes (2 + 1)
      // % 3 = 0. The list needs at least two entries for this to be a change, and an empty one
      // would divide by zero.
      lCombo->setCurrentIndex((lCombo->currentIndex() + 1) % lCombo->count());
      // The list position is translated to the stored ordinal, so Ordinals must have the same
      // order as the entries of the box.
      return pBinding.Ordinals.at(lCombo->currentIndex());
    }
    case TOptionControlKind::Radio:
      // Clicks the first button that is not checked. If the first button is the checked one, the
      // second is clicked; if the third is checked, the first is. Controls and Ordinals run in
      // parallel, so the index found serves both.
      for (int lIndex = 0; lIndex < pBinding.Controls.size(); ++lIndex) {
        auto* lButton = qobject_cast<QRadioButton*>(pDialog.Control(pBinding.Controls.at(lIndex)));
        if (!lButton->isChecked()) {
          lButton->click();
          return pBinding.Ordinals.at(lIndex);
        }
      }
      // Reached when no button was left to click; the invalid variant stands for no value.
      return {};
    case TOptionControlKind::Text: {
      auto* lEdit = qobject_cast<QLineEdit*>(pDialog.Control(pBinding.Control));
      lEdit->setFocus();
      // Puts the caret behind the existing text without selecting it, so the keys typed next
      // extend the text and the result differs from the old value even if that was not empty.
      lEdit->end(false);
      // The characters typed are ones that XML treats specially: the end of a CDATA section, a
      // quotation mark and an ampersand. A text setting therefore passes only if it is escaped on
      // writing and restored on reading.
      QTest::keyClicks(lEdit, QStringLiteral("x]]>\"&"));
      return lEdit->text();
    }
    case TOptionControlKind::Members: {
      // One member is enough for a change; the others keep their state and are still counted in
      // the mask below.
      auto* lBox = qobject_cast<QCheckBox*>(pDialog.Control(pBinding.Controls.constFirst()));
      lBox->click();
      // The set is rebuilt from all boxes as one bit per checked member, placed by its ordinal and
      // not by its position: checked boxes with the ordinals 0 and 2 give 1 | 4 = 5.
      int lMask = 0;
      for (int lIndex = 0; lIndex < pBinding.Controls.size(); ++lIndex)
        if (qobject_cast<QCheckBox*>(pDialog.Control(pBinding.Controls.at(lIndex)))->isChecked())
          lMask |= 1 << pBinding.Ordinals.at(lIndex);
      return lMask;
    }
    }
    return {};
  }

  // The settings in force. Dialogs receive it as a raw pointer, so it has to outlive them; it
  // does, because they are locals of the test body and it is released in TearDown.
  Ref<TGlobalOptions> fMain;
};

// Runs through the bindings with a single dialog, so each round starts from what the OK of the
// previous round left in force. A new entry in the binding table is covered without touching this
// test, as long as ChangeControl can handle its kind.
TEST_F(OptionsDialogTest, EachControlChangedAndConfirmedWritesItsSettingIntoTheFile)
{
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  for (const TOptionBinding& lBinding : TOptionsDialogCore::AllBindings()) {
    SCOPED_TRACE(lBinding.Property.constData());
    // Reloading first makes the controls and the core agree on the value in force; the old value
    // read next is then the one the control shows.
    lDialog->LoadControls();
    const QVariant lOld = lDialog->Core().Value(lBinding.Property);
    const QVariant lNew = ChangeControl(*lDialog, lBinding);
    // Without a real change the checks below would hold trivially, so a control that did not move
    // ends the test here.
    ASSERT_NE(lNew, lOld);
    // The core has to follow the control at once, before OK; this separates a control that is not
    // connected from a value that is not saved.
    EXPECT_EQ(lDialog->Core().Value(lBinding.Property), lNew);
    lDialog->OKButton()->click();
    EXPECT_EQ(lDialog->ModalResult(), mrOk);
    EXPECT_EQ(ValueInFile(lBinding.Property), lNew);
  }
}

// The Email page's frame: each control used as a user would, then OK, reaches the file.
TEST_F(OptionsDialogTest, TheEmailFramesControlsConfirmedWriteTheMailAndServerIntoTheFile)
{
  // Starting values that differ from what the cases choose: MAPI against the SMTP button and plain
  // text against HTML. Otherwise those two cases would pass without having changed anything.
  fMain->SetEmailTransportType(ettMapi);
  fMain->Mail()->SetFormat(mfText);
  fMain->WriteOptions();
  // Selecting everything first makes the first key replace the old content, so the field ends up
  // with exactly pText whatever an earlier case left in it.
  const auto Type = [](QLineEdit* pEdit, const QString& pText) {
    pEdit->setFocus();
    pEdit->selectAll();
    QTest::keyClicks(pEdit, pText);
  };
  // Reads the file anew on each call; a settings object kept from an earlier call would still hold
  // the older values.
  const auto Read = [] {
    const Ref<TGlobalOptions> lRead = Make<TGlobalOptions>();
    lRead->SetSaveOptionsBeforeDestroy(sbdNever);
    return lRead;
  };
  // One control with what is done to it and what the file must then say. Control is used for the
  // failure trace alone; the widget itself is picked in Use.
  struct TCase
  {
    const char* Control;
    std::function<void(TEmailFrame&)> Use;
    std::function<bool(TGlobalOptions&)> InFile;
  };
  // The order of the cases matters, because each OK leaves its values for the next round. SMTP is
  // chosen before the sender and server fields are used, and the port is stepped before SSL is
  // switched on.
  const TCase cCases[] = {
      {"MailToEdit", [&](TEmailFrame& f) { Type(f.MailToEdit(), QStringLiteral("a@example.org;b@example.org")); },
       [](TGlobalOptions& o) { return o.Mail()->MailTo() == QStringLiteral("a@example.org;b@example.org"); }},
      {"MailSubjectEdit", [&](TEmailFrame& f) { Type(f.MailSubjectEdit(), QStringLiteral("Quota <%DATE%> & \"x\"")); },
       [](TGlobalOptions& o) { return o.Mail()->Subject() == QStringLiteral("Quota <%DATE%> & \"x\""); }},
      {"MailFormatComboBox", [](TEmailFrame& f) { f.MailFormatComboBox()->setCurrentIndex(mfHtml); },
       [](TGlobalOptions& o) { return o.Mail()->Format() == mfHtml; }},
      {"SMTPRadioButton", [](TEmailFrame& f) { f.SMTPRadioButton()->click(); },
       [](TGlobalOptions& o) { return o.EmailTransportType() == ettSmtp; }},
      {"MailFromEdit", [&](TEmailFrame& f) { Type(f.MailFromEdit(), QStringLiteral("disk@example.org")); },
       [](TGlobalOptions& o) {
         // Checks the transport as well: entering a sender must not undo the SMTP choice confirmed
         // one case earlier.
         return o.Mail()->MailFrom() == QStringLiteral("disk@example.org") && o.EmailTransportType() == ettSmtp;
       }},
      {"ServerAddressEdit", [&](TEmailFrame& f) { Type(f.ServerAddressEdit(), QStringLiteral("smtp.example.org")); },
       [](TGlobalOptions& o) {
         return o.MailTransportSettings()->ServerAddress() == QStringLiteral("smtp.example.org");
       }},
      {"ServerPortLabelSpinEdit",
       [](TEmailFrame& f) {
         f.ServerPortLabelSpinEdit()->setFocus();
         // One step up is expected to give 26, so the port in force before it is 25, the usual
         // SMTP port.
         QTest::keyClick(f.ServerPortLabelSpinEdit(), Qt::Key_Up);
       },
       [](TGlobalOptions& o) { return o.MailTransportSettings()->ServerPort() == 26; }},
      {"UseSSLCheckBox", [](TEmailFrame& f) { f.UseSSLCheckBox()->click(); },
       [](TGlobalOptions& o) {
         // Switching SSL on must bring the port along. The previous case left 26 in the settings,
         // so 465 here can come only from the check box and not from a default.
         return o.MailTransportSettings()->UseSSL() && o.MailTransportSettings()->ServerPort() == 465;
       }},
      {"ServerRequiresAuthCheckBox", [](TEmailFrame& f) { f.ServerRequiresAuthCheckBox()->click(); },
       [](TGlobalOptions& o) { return o.MailTransportSettings()->IsAuthenticationRequired(); }},
  };
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  ASSERT_NE(lDialog->EmailFrame(), nullptr);
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Control);
    // Every round loads, shows and selects the page again, because the OK at its end finishes the
    // showing.
    lDialog->LoadControls();
    lDialog->show();
    lDialog->SelectOptionsPage(odmpEmail);
    lCase.Use(*lDialog->EmailFrame());
    lDialog->OKButton()->click();
    const Ref<TGlobalOptions> lRead = Read();
    EXPECT_TRUE(lCase.InFile(*lRead));
  }
  // The credentials: usable only with a login, the password never shown nor stored in clear.
  lDialog->LoadControls();
  // The credentials are tested in a showing of their own, after the table, since enabling,
  // validity and storage depend on each other and need several steps before one OK.
  lDialog->show();
  lDialog->SelectOptionsPage(odmpEmail);
  TEmailFrame& lFrame = *lDialog->EmailFrame();
  EXPECT_EQ(lFrame.PasswordQivEdit()->echoMode(), QLineEdit::Password);
  // Brings the box to off whatever the table left; its last case has just confirmed it as on. The
  // disabled state of the two fields can then be checked before the box is switched on again.
  if (lFrame.ServerRequiresAuthCheckBox()->isChecked())
    lFrame.ServerRequiresAuthCheckBox()->click();
  EXPECT_FALSE(lFrame.UsernameQivEdit()->isEnabled());
  EXPECT_FALSE(lFrame.PasswordQivEdit()->isEnabled());
  lFrame.ServerRequiresAuthCheckBox()->click();
  ASSERT_TRUE(lFrame.PasswordQivEdit()->isEnabled());
  Type(lFrame.UsernameQivEdit(), QStringLiteral("reports"));
  // A quotation mark makes the password invalid, which the edit must report while it is still
  // being typed. The retyped text replaces it entirely, so the quotation mark is gone before OK.
  Type(lFrame.PasswordQivEdit(), QStringLiteral("Quote\"Pw-0815"));
  EXPECT_FALSE(lFrame.PasswordQivEdit()->IsValid());
  Type(lFrame.PasswordQivEdit(), QStringLiteral("Pw-0815-clear"));
  EXPECT_TRUE(lFrame.PasswordQivEdit()->IsValid());
  lDialog->OKButton()->click();
  // Looks at the raw bytes on purpose. The settings object below returns the password in readable
  // form, so only the file's own content can show that it was not stored that way.
  EXPECT_FALSE(FileBytes().contains("Pw-0815-clear"));
  const Ref<TGlobalOptions> lRead = Read();
  EXPECT_EQ(lRead->MailTransportSettings()->Username(), QStringLiteral("reports"));
  // Together with the check of the bytes this shows that the stored form can be turned back into
  // the password by a new settings object, not just by the one that wrote it.
  EXPECT_EQ(lRead->MailTransportSettings()->Password(), QStringLiteral("Pw-0815-clear"));
}

TEST_F(OptionsDialogTest, TheMailFormatChosenSwitchesTheEmailPagesColumnUnitAtOnce)
{
  // Set in memory and not written, which is enough here: the dialog loads from fMain and this test
  // never looks at the file.
  fMain->Mail()->SetFormat(mfHtml);
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  lDialog->LoadControls();
  lDialog->show();
  lDialog->SelectOptionsPage(odmpEmail);
  // The format box belongs to the mail frame and the unit label to the medium frame on the same
  // page; the test is about the link between these two.
  TMediaOptionsFrame* lMedia = lDialog->MediaFrame(odmpEmail);
  ASSERT_NE(lMedia, nullptr);
  const auto* lUnit = lMedia->findChild<QLabel*>(QStringLiteral("ColumnSizeLabel"));
  ASSERT_NE(lUnit, nullptr);
  EXPECT_EQ(lUnit->text(), QStringLiteral("&Size of selected column (in pixels):"));
  QComboBox* lFormat = lDialog->EmailFrame()->MailFormatComboBox();
  // The entry is looked up by its caption, so the test does not depend on the order of the list.
  // The label is checked straight after, without OK or a reload.
  lFormat->setCurrentIndex(lFormat->findText(QStringLiteral("Text")));
  EXPECT_EQ(lUnit->text(), QStringLiteral("&Size of selected column (in characters):"));
  // Switching back shows that the label follows the format both ways and does not just change
  // once.
  lFormat->setCurrentIndex(lFormat->findText(QStringLiteral("HTML")));
  EXPECT_EQ(lUnit->text(), QStringLiteral("&Size of selected column (in pixels):"));
  lDialog->CancelButton()->click();
}

TEST_F(OptionsDialogTest, PathSettingsAreEditedInPathEditsWhoseHintFollowsThePath)
{
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  lDialog->LoadControls();
  lDialog->show();
  // Browse tells whether the page offers a file dialog for the path. The style sheet has none, so
  // its button must be both disabled and out of sight.
  const struct
  {
    const char* Control;
    TOptDlgMenuPage Page;
    const char* Group;
    bool Browse;
  } cCases[] = {{"StyleSheetPathEdit", odmpHtml, "Style Sheet", false},
                {"ExcelDefaultTargetPathEdit", odmpExcel, "Default Target File", true}};
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Control);
    // The page must be in front before the button is checked below: isVisible is false for a
    // widget as long as one of its parents is hidden.
    lDialog->SelectOptionsPage(lCase.Page);
    auto* lEdit = qobject_cast<QLineEdit*>(lDialog->Control(QString::fromLatin1(lCase.Control)));
    ASSERT_NE(lEdit, nullptr);
    // The control registered under the name is the inner line edit. Its parent must be the path
    // edit and the parent of that the group box, so an extra container in between would break this
    // test.
    auto* lPath = qobject_cast<TQivPathEdit*>(lEdit->parentWidget());
    ASSERT_NE(lPath, nullptr);
    const auto* lGroup = qobject_cast<QGroupBox*>(lPath->parentWidget());
    ASSERT_NE(lGroup, nullptr);
    EXPECT_EQ(lGroup->title(), QString::fromLatin1(lCase.Group));
    EXPECT_EQ(lPath->OpenDialogButtonEnabled(), lCase.Browse);
    EXPECT_EQ(lPath->Button()->isVisible(), lCase.Browse);
    EXPECT_FALSE(lPath->FileFilter().isEmpty());
    // The binding is searched by control name because it carries the hint that the edit shows
    // while it is empty.
    const TOptionBinding* lBinding = nullptr;
    for (const TOptionBinding& lEach : TOptionsDialogCore::Bindings(lCase.Page))
      if (lEach.Control == QLatin1String(lCase.Control))
        lBinding = &lEach;
    ASSERT_NE(lBinding, nullptr);
    // Emptying the edit covers the first state of the hint, the text from the binding. Typing a
    // path afterwards covers the second, where the hint is the path itself.
    lEdit->clear();
    EXPECT_EQ(lEdit->toolTip(), lBinding->EmptyPathHint);
    lEdit->setFocus();
    QTest::keyClicks(lEdit, QStringLiteral("/srv/a.x"));
    EXPECT_EQ(lEdit->toolTip(), QStringLiteral("/srv/a.x"));
  }
  // One OK for both pages: the style sheet was edited on a page that is no longer in front, and it
  // must be saved all the same.
  lDialog->OKButton()->click();
  EXPECT_EQ(ValueInFile("HTMLStyleSheet").toString(), QStringLiteral("/srv/a.x"));
  EXPECT_EQ(ValueInFile("DefaultExcelExportFileW").toString(), QStringLiteral("/srv/a.x"));
}

TEST_F(OptionsDialogTest, TheSignInFrameTypedAndConfirmedWritesBothValues)
{
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  ASSERT_NE(lDialog->SignInFrame(), nullptr);
  const auto Type = [](QLineEdit* pEdit, const QString& pText) {
    // Focus, select all, then type, so that the text replaces what is there, as in the test of the
    // mail frame.
    pEdit->setFocus();
    pEdit->selectAll();
    QTest::keyClicks(pEdit, pText);
  };
  lDialog->LoadControls();
  lDialog->show();
  lDialog->SelectOptionsPage(odmpScan);
  TAzureConfigFrame& lFrame = *lDialog->SignInFrame();
  EXPECT_EQ(lFrame.RedirectURIEdit()->placeholderText(), QStringLiteral("Korvalin://auth"));
  EXPECT_EQ(lFrame.ApplicationIDEdit()->placeholderText(), QStringLiteral("xxxxxxxx-yyyy-xxxx-yyyy-xxxxxxxxxxxx"));
  Type(lFrame.ApplicationIDEdit(), QStringLiteral("0f1e2d3c-aaaa-bbbb-cccc-001122334455"));
  // The first showing is cancelled with a typed value in the field. It must neither reach the
  // settings in force nor still be there after the next LoadControls.
  lDialog->CancelButton()->click();
  EXPECT_TRUE(fMain->AADApplicationID().isEmpty());
  lDialog->LoadControls();
  lDialog->show();
  EXPECT_TRUE(lFrame.ApplicationIDEdit()->text().isEmpty());
  Type(lFrame.ApplicationIDEdit(), QStringLiteral("0f1e2d3c-aaaa-bbbb-cccc-001122334455"));
  // Written with a small first letter, unlike the placeholder, so the value found in the file can
  // be told apart from the placeholder text.
  Type(lFrame.RedirectURIEdit(), QStringLiteral("korvalin://auth"));
  lDialog->OKButton()->click();
  const Ref<TGlobalOptions> lRead = Make<TGlobalOptions>();
  lRead->SetSaveOptionsBeforeDestroy(sbdNever);
  EXPECT_EQ(lRead->AADApplicationID(), QStringLiteral("0f1e2d3c-aaaa-bbbb-cccc-001122334455"));
  EXPECT_EQ(lRead->AADRedirectURI(), QStringLiteral("korvalin://auth"));
}

TEST_F(OptionsDialogTest, TheTopFilesColumnListChecksMovesAndKeepsOneColumn)
{
  // Three columns are available and only the name is visible, so the list starts with one checked
  // row of three. That is the state in which unchecking the last column can be tried right away.
  fMain->ListPresenterColumns()->AddOrSetValue(
      PresenterIDTopFilesList,
      Ref<IViewTypeColumns>(Make<TViewTypeListColumns>(TMetaDataArray{Own(vt_Name), Own(vt_Size), Own(vt_LastChange)},
                                                       TMetaDataArray{Own(vt_Name)})
                                .get()));
  fMain->WriteOptions();
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  ASSERT_NE(lDialog->TopFilesColumns(), nullptr);
  TColumnsListView& lView = *lDialog->TopFilesColumns();
  // Attached before LoadControls, so that filling the model is watched too. In fatal mode a model
  // that breaks the rules of QAbstractItemModel stops the program at the offending change. It is
  // declared after the dialog and therefore goes first.
  QAbstractItemModelTester lTester(lView.Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  lDialog->LoadControls();
  lDialog->show();
  lDialog->SelectOptionsPage(odmpTopFiles);
  QAbstractItemModel* lModel = lView.Model();
  ASSERT_EQ(lModel->rowCount(), 3);
  // Both helpers build the index on every call, since rows move during the test and an index kept
  // from before could point at another column.
  const auto Checked = [lModel](int pRow) { return lModel->index(pRow, 0).data(Qt::CheckStateRole) == Qt::Checked; };
  const auto Caption = [lModel](int pRow) { return lModel->index(pRow, 0).data().toString(); };
  EXPECT_TRUE(Checked(0));
  EXPECT_FALSE(Checked(1));
  EXPECT_FALSE(lView.UpButton()->isEnabled());
  // The last visible column cannot be unchecked.
  fHost->Messages.clear();
  // Row 0 is the only checked one. The model has to refuse the change by returning false, keep the
  // check mark and report exactly one message; the list of messages was emptied just before so
  // that older ones do not count.
  EXPECT_FALSE(lModel->setData(lModel->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_TRUE(Checked(0));
  ASSERT_EQ(fHost->Messages.size(), 1);
  EXPECT_EQ(fHost->Messages[0], QStringLiteral("At least one column must be selected!"));
  // Space over a selection of two checks both.
  lView.ColumnList()->setFocus();
  // The range is set through the selection model and covers rows 1 and 2, both unchecked. The key
  // must act on the whole selection and not just on the current row.
  lView.ColumnList()->selectionModel()->select(QItemSelection(lModel->index(1, 0), lModel->index(2, 0)),
                                               QItemSelectionModel::ClearAndSelect);
  QTest::keyClick(lView.ColumnList(), Qt::Key_Space);
  EXPECT_TRUE(Checked(1));
  EXPECT_TRUE(Checked(2));
  // Up moves both; they stay selected.
  const QString lSecond = Caption(1);
  // The captions are noted before the move because afterwards the row numbers mean other columns.
  const QString lThird = Caption(2);
  ASSERT_TRUE(lView.UpButton()->isEnabled());
  // The selection already includes the last row, so it can go up but not down.
  EXPECT_FALSE(lView.DownButton()->isEnabled());
  // The block moves as a whole: name, size, last change becomes size, last change, name. The
  // selection moves with it and then touches the top, which is why the button must be disabled
  // afterwards.
  lView.UpButton()->click();
  EXPECT_EQ(Caption(0), lSecond);
  EXPECT_EQ(Caption(1), lThird);
  EXPECT_EQ(lView.ColumnList()->selectionModel()->selectedIndexes().size(), 2);
  EXPECT_FALSE(lView.UpButton()->isEnabled());
  lDialog->OKButton()->click();
  const Ref<TGlobalOptions> lRead = Make<TGlobalOptions>();
  lRead->SetSaveOptionsBeforeDestroy(sbdNever);
  Ref<IViewTypeColumns> lColumns;
  ASSERT_TRUE(lRead->ListPresenterColumns()->TryGetValue(PresenterIDTopFilesList, lColumns));
  EXPECT_EQ(lColumns->GetVisibleCount(cmScreen), 3);
  // Orders count from 0 among the visible columns, so the first visible column has order 0.
  EXPECT_EQ(lColumns->GetVisibleColumnSettings(cmScreen, 0)->GetOrder(), 0);
  Ref<IColumnSettings> lSize;
  // Identifies that first column as the size, which started in the second row. The move has
  // therefore reached the file and not just the view.
  ASSERT_TRUE(lColumns->GetColumn(Own(vt_Size))->GetMedia()->TryGetValue(cmScreen, lSize));
  EXPECT_EQ(lSize->GetOrder(), 0);
}

TEST_F(OptionsDialogTest, CancelAfterChangingEveryControlLeavesTheFileByteIdentical)
{
  const QByteArray lBefore = FileBytes();
  // Guards the comparison at the end: FileBytes returns an empty array when the file cannot be
  // read, and two empty arrays would be equal.
  ASSERT_FALSE(lBefore.isEmpty());
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  lDialog->LoadControls();
  // Unlike the test that confirms each control, this one does not reload between the changes, so a
  // single Cancel has to discard them all together.
  for (const TOptionBinding& lBinding : TOptionsDialogCore::AllBindings())
    ChangeControl(*lDialog, lBinding);
  lDialog->CancelButton()->click();
  EXPECT_EQ(lDialog->ModalResult(), mrCancel);
  EXPECT_EQ(FileBytes(), lBefore);
  // The next showing shows the settings in force again.
  lDialog->LoadControls();
  // The expected values come from a second core built directly on fMain, so an edit that survived
  // in the dialog's own core shows up as a difference.
  for (const TOptionBinding& lBinding : TOptionsDialogCore::AllBindings())
    EXPECT_EQ(lDialog->Core().Value(lBinding.Property), TOptionsDialogCore(fMain.get()).Value(lBinding.Property))
        << lBinding.Property.constData();
}

TEST_F(OptionsDialogTest, ApplyWritesAndStaysOpen)
{
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  lDialog->LoadControls();
  // The dialog has to be shown here, because staying open after Apply and closing after Cancel are
  // both checked through isVisible.
  lDialog->show();
  auto* lSpin = qobject_cast<QSpinBox*>(lDialog->Control(QStringLiteral("TopFilesAmountSpinEdit")));
  lSpin->setValue(42);
  lDialog->ApplyButton()->click();
  EXPECT_TRUE(lDialog->isVisible());
  EXPECT_EQ(ValueInFile("NumberOfTopFiles").toInt(), 42);
  lDialog->CancelButton()->click();
  EXPECT_FALSE(lDialog->isVisible());
  // Cancel discards what was changed since the last write. It does not take back what Apply has
  // already stored.
  EXPECT_EQ(ValueInFile("NumberOfTopFiles").toInt(), 42);
}

// ShowModal opens on the page asked for (a hidden or unknown one: the first visible page)
// with the header naming the page's group; the loop ends with the button pressed.
TEST_F(OptionsDialogTest, ShowModalOpensOnThePageAskedForAndTheHeaderNamesItsGroup)
{
  // Page is the argument given to ShowModal, Shown the page that must then be in front and Title
  // the header, which names the group of that page.
  struct TCase
  {
    int Page;
    int Shown;
    const char* Title;
  };
  // Both -1 and 99 are no valid page and must end on the first visible one. cEmailPage is the
  // constant callers outside the dialog use, and it has to lead to the same page as odmpEmail.
  // Several pages share a title because the header names the group.
  const TCase cCases[] = {{-1, odmpView, "Options - View"},
                          {IOptionsUI::cEmailPage, odmpEmail, "Options - Export"},
                          {odmpStart, odmpStart, "Options - System"},
                          {odmpScan, odmpScan, "Options - Scan"},
                          {odmpFileGroups, odmpFileGroups, "Options - View"},
                          {odmpPrinter, odmpPrinter, "Options - Export"},
                          {odmpContextMenu, odmpContextMenu, "Options - System"},
                          {99, odmpView, "Options - View"}};
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Page);
    // Starts at a value no page has, so that a callback that never ran is noticed as a wrong page.
    int lShown = -1;
    QString lTitle;
    bool lVisible = false;
    // ShowModal blocks in its own event loop, so the state can be looked at only from inside that
    // loop. The timer is queued before the call and fires once the loop runs; its click on Cancel
    // is what lets ShowModal return. Capturing the locals by reference works because the call does
    // not return before that.
    QTimer::singleShot(0, lDialog.get(), [&] {
      lShown = lDialog->SelectedItemIndex();
      lTitle = lDialog->HeaderTitle();
      lVisible = lDialog->isVisible();
      lDialog->CancelButton()->click();
    });
    lDialog->ShowModal(lCase.Page);
    EXPECT_TRUE(lVisible);
    EXPECT_EQ(lShown, lCase.Shown);
    EXPECT_EQ(lTitle, QString::fromLatin1(lCase.Title));
    EXPECT_EQ(lDialog->ModalResult(), mrCancel);
    EXPECT_FALSE(lDialog->isVisible());
  }
  // The count is the first index past the last page, and it must be refused with an exception, not
  // mapped to some item.
  EXPECT_THROW(lDialog->PageIndexToItemIndex(lDialog->PageControl()->count()), EInvalidArgumentValue);
  EXPECT_EQ(lDialog->PageIndexToItemIndex(0), odmpView);
}

TEST_F(OptionsDialogTest, EveryControlIsNamedAndReachableByKeyboard)
{
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  // The tester is attached to the navigation before anything is loaded, so selecting and showing
  // pages later is checked along with the model's initial state.
  QAbstractItemModelTester lTester(lDialog->Navigation()->model(),
                                   QAbstractItemModelTester::FailureReportingMode::Fatal);
  lDialog->LoadControls();
  lDialog->show();
  // findChildren goes through the whole tree, including widgets that Qt creates inside its own
  // controls. The exceptions in the loop are for such parts, which are reached through the control
  // around them.
  for (QWidget* lWidget : lDialog->findChildren<QWidget*>()) {
    if (qobject_cast<QAbstractButton*>(lWidget) || qobject_cast<QSpinBox*>(lWidget) ||
        qobject_cast<QComboBox*>(lWidget) || qobject_cast<QLineEdit*>(lWidget)) {
      if (qobject_cast<QLineEdit*>(lWidget) && qobject_cast<QAbstractSpinBox*>(lWidget->parentWidget()))
        continue; // the spin box's own edit
      if (qobject_cast<QAbstractButton*>(lWidget) && qobject_cast<QLineEdit*>(lWidget->parentWidget()))
        continue; // an edit's state icon, shown inside it and read with it
      // A button may be named by its own text. For edits, spin boxes and lists the text is content
      // and not a name, so they need an accessible name of their own.
      const QString lName =
          lWidget->accessibleName().isEmpty()
              ? (qobject_cast<QAbstractButton*>(lWidget) ? qobject_cast<QAbstractButton*>(lWidget)->text() : QString())
              : lWidget->accessibleName();
      EXPECT_FALSE(lName.trimmed().isEmpty()) << lWidget->objectName().toStdString();
      // A check-list box's drop button: its edit takes the focus and opens the list with
      // Alt+Down or F4.
      if (qobject_cast<QAbstractButton*>(lWidget) && qobject_cast<TCheckListCombobox*>(lWidget->parentWidget()))
        continue;
      // Tests the tab bit alone, so both TabFocus and StrongFocus pass, while ClickFocus and
      // NoFocus fail.
      EXPECT_NE(lWidget->focusPolicy() & Qt::TabFocus, 0) << lWidget->objectName().toStdString();
    }
  }
  for (QLabel* lLabel : lDialog->findChildren<QLabel*>()) {
    // A single ampersand marks a keyboard shortcut, which on a label works only by moving the
    // focus to its buddy. A doubled one is shown as a plain ampersand, so labels containing it are
    // left out.
    if (lLabel->text().contains(u'&') && !lLabel->text().contains(QStringLiteral("&&"))) {
      EXPECT_NE(lLabel->buddy(), nullptr) << lLabel->text().toStdString();
    }
  }
  // Every bound setting has its control.
  for (const TOptionBinding& lBinding : TOptionsDialogCore::AllBindings())
    for (const QString& lName :
         lBinding.Kind == TOptionControlKind::Radio || lBinding.Kind == TOptionControlKind::Members
             ? lBinding.Controls
             : QStringList{lBinding.Control})
      EXPECT_NE(lDialog->Control(lName), nullptr) << lName.toStdString();
}

// The Age of Files page's interval editor: rows as the borders in force, edited as a user
// would and confirmed with OK, become the intervals in the file; each showing has one
// editor over the settings in force; Cancel writes nothing.
TEST_F(OptionsDialogTest, TheIntervalEditorsRowsEditedAndConfirmedBecomeTheFilesIntervals)
{
  // The last border, the largest 32-bit integer, stands for the open end and gets no row. The
  // other three appear in the largest fitting unit: 7 days as 1 week, 30 as 1 month and 365 as 1
  // year.
  fMain->FileAges()->SetAsString(QStringLiteral("7;30;365;2147483647"));
  fMain->WriteOptions();
  const QByteArray lBefore = FileBytes();
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  lDialog->LoadControls();
  lDialog->SelectOptionsPage(odmpAgeOfFiles);
  lDialog->show();
  TFileAgesEditor* lEditor = lDialog->FileAgesEditor();
  ASSERT_NE(lEditor, nullptr);
  // The helpers look the widget up by row on every call. Rows are added and removed during the
  // test, so a pointer taken earlier might belong to another row.
  const auto lSpin = [&](int pRow) { return lEditor->RowWidgets().at(pRow)->findChild<QSpinBox*>(); };
  const auto lUnit = [&](int pRow) { return lEditor->RowWidgets().at(pRow)->findChild<QComboBox*>(); };
  const auto lButton = [&](int pRow, const char* pName) {
    return lEditor->RowWidgets().at(pRow)->findChild<QToolButton*>(QString::fromLatin1(pName));
  };
  ASSERT_EQ(lEditor->RowWidgets().size(), 3);
  EXPECT_EQ(lSpin(0)->value(), 1);
  EXPECT_EQ(lUnit(0)->currentText(), QStringLiteral("weeks"));
  EXPECT_EQ(lUnit(2)->currentText(), QStringLiteral("years"));

  // Cancel after editing: the file stays as it was.
  lSpin(0)->setFocus();
  QTest::keyClick(lSpin(0), Qt::Key_Up);
  lButton(1, "AddButton")->click();
  lDialog->CancelButton()->click();
  EXPECT_EQ(FileBytes(), lBefore);

  // The next showing: one editor, the rows of the settings in force again.
  lDialog->LoadControls();
  lDialog->show();
  // Loading again must reuse the editor. lEditor was fetched in the first showing and is used on
  // in this one, which is valid only if it was not replaced.
  EXPECT_EQ(lDialog->findChildren<TFileAgesEditor*>().size(), 1);
  ASSERT_EQ(lEditor->RowWidgets().size(), 3);
  EXPECT_EQ(lSpin(0)->value(), 1);
  // 2 weeks; the month row's "+" adds a second row of 1 month; the year row goes; the
  // first row's unit becomes days.
  lSpin(0)->setFocus();
  QTest::keyClick(lSpin(0), Qt::Key_Up);
  // The new row is placed directly below the one whose button was pressed and copies it. The month
  // row is row 1, so the copy becomes row 2 and the year row moves from 2 to 3.
  lButton(1, "AddButton")->click();
  ASSERT_EQ(lEditor->RowWidgets().size(), 4);
  EXPECT_EQ(lSpin(2)->value(), 1);
  EXPECT_EQ(lUnit(2)->currentText(), QStringLiteral("months"));
  // The focus goes to the number of the new row, so the user can type at once.
  EXPECT_EQ(lDialog->focusWidget(), lSpin(2));
  lButton(3, "RemoveButton")->click();
  ASSERT_EQ(lEditor->RowWidgets().size(), 3);
  lUnit(0)->setFocus();
  // Home selects the first unit, days. The number stays as it is: 2 weeks becomes 2 days and not
  // 14.
  QTest::keyClick(lUnit(0), Qt::Key_Home);
  EXPECT_EQ(lUnit(0)->currentText(), QStringLiteral("days"));
  lDialog->OKButton()->click();
  EXPECT_EQ(lDialog->ModalResult(), mrOk);
  const Ref<TGlobalOptions> lRead = Make<TGlobalOptions>();
  lRead->SetSaveOptionsBeforeDestroy(sbdNever);
  // The rows are now 2 days, 1 month and 1 month. The two equal borders of 30 days are stored
  // once, and the open end is added again.
  EXPECT_EQ(lRead->FileAges()->GetAsString(), QStringLiteral("2;30;2147483647"));
}

// The Filter page's filter editor: an OK after nothing was edited leaves the filter in
// force; what the editor holds at OK after an edit is the file's filter; Cancel writes
// nothing.
TEST_F(OptionsDialogTest, TheFilterPagesEditorWritesItsFilterOnOkAfterAnEditOnly)
{
  // Holding a reference keeps the original filter for the comparisons, even after the settings
  // have been given another one.
  const Ref<IExpression> lInForce = fMain->Expression();
  const Ref<IExpression> lEdited =
      Make<TDSMExpressionParser>(TGrammarSettings::Default())->Parse(QStringLiteral("size:>10MB name:*.log"));
  ASSERT_TRUE(lEdited);
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  // Used for each showing, so the editor is checked for its names each time. It uses EXPECT and
  // returns the pointer, because the fatal ASSERT macros cannot be used in a function that returns
  // a value; the callers assert on the result.
  const auto lShow = [&] {
    lDialog->LoadControls();
    lDialog->SelectOptionsPage(odmpFilter);
    lDialog->show();
    TExpressionBuilder* lEditor = lDialog->ExpressionBuilder();
    EXPECT_NE(lEditor, nullptr);
    if (lEditor) {
      EXPECT_EQ(lEditor->objectName(), QStringLiteral("ExpressionBuilder"));
      EXPECT_EQ(lEditor->accessibleName(), QStringLiteral("Files and folders to include"));
    }
    return lEditor;
  };
  // Returns a counted reference, so the expression stays alive after the settings object it was
  // read from is gone.
  const auto lFilterInFile = [] {
    const Ref<TGlobalOptions> lRead = Make<TGlobalOptions>();
    lRead->SetSaveOptionsBeforeDestroy(sbdNever);
    return lRead->Expression();
  };

  ASSERT_TRUE(lShow());
  // OK without an edit. The filter in the file must still equal the one in force, so merely
  // opening the page must not replace it.
  lDialog->OKButton()->click();
  EXPECT_TRUE(lFilterInFile()->IsEqualTo(lInForce.get()));

  const QByteArray lBefore = FileBytes();
  TExpressionBuilder* lEditor = lShow();
  ASSERT_TRUE(lEditor);
  // Setting the tree counts as an edit, and Cancel must drop it from the file as well as from the
  // settings in force.
  lEditor->SetExpressionTree(lEdited);
  lDialog->CancelButton()->click();
  EXPECT_EQ(FileBytes(), lBefore);
  EXPECT_TRUE(fMain->Expression()->IsEqualTo(lInForce.get()));

  // Shown once more after the Cancel and edited in the same way, so the only difference from the
  // round before is the button pressed.
  lEditor = lShow();
  ASSERT_TRUE(lEditor);
  lEditor->SetExpressionTree(lEdited);
  lDialog->OKButton()->click();
  EXPECT_TRUE(lFilterInFile()->IsEqualTo(lEdited.get()));
  EXPECT_TRUE(fMain->Expression()->IsEqualTo(lEdited.get()));
}

// The File Groups page: a group added with a name that needs escaping, given an extension
// in the pattern list and confirmed with OK is in the file byte for byte; a renamed and a
// removed group likewise; Cancel writes nothing.
TEST_F(OptionsDialogTest, TheFileGroupsEditedAndConfirmedAreTheFilesGroups)
{
  const QByteArray lBefore = FileBytes();
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  QAbstractItemModelTester lTester(lDialog->FileGroupsEditFrame()->Tree()->model(),
                                   QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester lPatternsTester(lDialog->FileGroupsEditFrame()->PatternManager()->Model(),
                                           QAbstractItemModelTester::FailureReportingMode::Fatal);
  lDialog->LoadControls();
  lDialog->SelectOptionsPage(odmpFileGroups);
  lDialog->show();
  TFileGroupsEditFrame* lFrame = lDialog->FileGroupsEditFrame();
  ASSERT_NE(lFrame, nullptr);
  // The captions come from the editor behind the tree, so the tree is checked against its source
  // and not against a fixed list of groups.
  const QStringList lShown = lDialog->Core().FileGroupsEditor()->Captions();
  ASSERT_EQ(lFrame->Tree()->topLevelItemCount(), lShown.size());
  // One group will be removed and another renamed; with more than two there is at least one left
  // that nobody touched.
  ASSERT_GT(lShown.size(), 2);
  const QString lFirst = lShown.at(0);
  const QString lSecond = lShown.at(1);

  // Holds what is awkward in XML: quotation marks, the end of a CDATA section, an ampersand and
  // angle brackets.
  const QString lName = QStringLiteral("Say \"cheese\" ]]> & <more>");
  lFrame->CaptionEdit()->setFocus();
  QTest::keyClicks(lFrame->CaptionEdit(), lName + QStringLiteral(";"));
  EXPECT_EQ(lFrame->CaptionEdit()->text(), lName); // no semicolon in a group's name
  lFrame->AddButton()->click();
  ASSERT_NE(lFrame->Tree()->currentItem(), nullptr);
  // Adding selects the new group and empties the name field. The selection matters for what
  // follows, because patterns are added to the selected group.
  EXPECT_EQ(lFrame->Tree()->currentItem()->text(0), lName);
  EXPECT_TRUE(lFrame->CaptionEdit()->text().isEmpty());
  TQivPatternManager* lPatterns = lFrame->PatternManager();
  EXPECT_EQ(lPatterns->Count(), 0);
  // One acceptable entry and two that must be refused. The extension is completed to *.CHz with
  // its case kept, while the bare star and the entry with a slash leave the list unchanged, so one
  // pattern remains.
  for (const char* lEntered : {".CHz", "*", "a/b"}) {
    lPatterns->Edit()->setFocus();
    lPatterns->Edit()->clear();
    QTest::keyClicks(lPatterns->Edit(), QString::fromLatin1(lEntered));
    lPatterns->AddButton()->click();
  }
  EXPECT_EQ(lPatterns->GetStrings(false, false), QStringList{QStringLiteral("*.CHz")});
  // The second shown group goes; the first is renamed in place.
  lFrame->Tree()->setCurrentItem(lFrame->Tree()->topLevelItem(1));
  lFrame->RemoveButton()->click();
  // Changing the text of the item stands for the in-place edit of the tree; the dialog has to pick
  // the new caption up from there.
  lFrame->Tree()->topLevelItem(0)->setText(0, QStringLiteral("Renamed"));

  // Cancel: nothing is written, the next showing shows the groups in force.
  lDialog->CancelButton()->click();
  EXPECT_EQ(FileBytes(), lBefore);
  lDialog->LoadControls();
  // The added group is gone and the removed one is back, so the count is the one from the start.
  EXPECT_EQ(lFrame->Tree()->topLevelItemCount(), lShown.size());

  lFrame->CaptionEdit()->setText(lName);
  lFrame->AddButton()->click();
  // Entered without a dot this time; it must be completed to *.chz, just as the form with a dot
  // was.
  lPatterns->Edit()->setText(QStringLiteral("chz"));
  lPatterns->AddButton()->click();
  // The groups are now searched by caption, because the added group may have changed the row
  // numbers.
  for (int lIndex = 0; lIndex < lFrame->Tree()->topLevelItemCount(); ++lIndex)
    if (lFrame->Tree()->topLevelItem(lIndex)->text(0) == lSecond)
      lFrame->Tree()->setCurrentItem(lFrame->Tree()->topLevelItem(lIndex));
  lFrame->RemoveButton()->click();
  for (int lIndex = 0; lIndex < lFrame->Tree()->topLevelItemCount(); ++lIndex)
    if (lFrame->Tree()->topLevelItem(lIndex)->text(0) == lFirst)
      lFrame->Tree()->topLevelItem(lIndex)->setText(0, QStringLiteral("Renamed"));
  lDialog->OKButton()->click();
  EXPECT_EQ(lDialog->ModalResult(), mrOk);

  const Ref<TGlobalOptions> lRead = Make<TGlobalOptions>();
  lRead->SetSaveOptionsBeforeDestroy(sbdNever);
  Ref<IFileTypeGroup> lAdded;
  // Compares the UTF-8 bytes of the captions, so that a character damaged in escaping cannot go
  // unnoticed.
  for (int lIndex = 0; lIndex < lRead->FileTypes()->GetCount(); ++lIndex)
    if (lRead->FileTypes()->GetItem(lIndex)->GetCaption().toUtf8() == lName.toUtf8())
      lAdded = lRead->FileTypes()->GetItem(lIndex);
  ASSERT_TRUE(lAdded);
  EXPECT_EQ(lAdded->GetPatterns()->Items(), QStringList{QStringLiteral("*.chz")});
  EXPECT_FALSE(lRead->FileTypes()->GetGroupByCaption(lSecond));
  EXPECT_FALSE(lRead->FileTypes()->GetGroupByCaption(lFirst));
  EXPECT_TRUE(lRead->FileTypes()->GetGroupByCaption(QStringLiteral("Renamed")));
  // The fallback group must remain the last one, after an add, a removal and a rename.
  EXPECT_TRUE(lRead->FileTypes()->GetItem(lRead->FileTypes()->GetCount() - 1)->IsFallbackGroup());
}

TEST_F(OptionsDialogTest, TheOnlyIntervalRowCannotBeRemoved)
{
  // One border and the open end give a single row, the smallest state the editor allows.
  fMain->FileAges()->SetAsString(QStringLiteral("7;2147483647"));
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  lDialog->LoadControls();
  TFileAgesEditor* lEditor = lDialog->FileAgesEditor();
  ASSERT_EQ(lEditor->RowWidgets().size(), 1);
  auto* lRemove = lEditor->RowWidgets().at(0)->findChild<QToolButton*>(QStringLiteral("RemoveButton"));
  EXPECT_FALSE(lRemove->isEnabled());
  // A click on a disabled button does nothing in Qt. The rows are counted in the widget and in the
  // core, so the two cannot drift apart unnoticed.
  lRemove->click();
  EXPECT_EQ(lEditor->RowWidgets().size(), 1);
  EXPECT_EQ(lDialog->Core().FileAgesEditor()->RowCount(), 1);
}

TEST_F(OptionsDialogTest, CtrlEndAndCtrlHomeScrollTheActivePage)
{
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  lDialog->LoadControls();
  // Made low on purpose so that the page does not fit and has something to scroll.
  lDialog->resize(640, 260);
  lDialog->SelectOptionsPage(odmpView);
  lDialog->show();
  QScrollArea* lScroll = lDialog->ActiveScrollArea();
  ASSERT_NE(lScroll, nullptr);
  // With a maximum of 0 the top and the end would be the same position, and both checks below
  // would pass without any scrolling.
  ASSERT_GT(lScroll->verticalScrollBar()->maximum(), 0);
  // The key goes to the dialog itself, not to the scroll area, so it is the dialog that has to
  // pass it on to the page in front.
  QTest::keyClick(lDialog.get(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(lScroll->verticalScrollBar()->value(), lScroll->verticalScrollBar()->maximum());
  QTest::keyClick(lDialog.get(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(lScroll->verticalScrollBar()->value(), 0);
}

// The export pages' medium frames: each control used as a user would, then OK, reaches its
// medium's settings in the file; a page never opened leaves its medium as it was.
TEST_F(OptionsDialogTest, EachMediumFrameControlConfirmedWritesItsMediumIntoTheFile)
{
  // The expert level makes the groups reserved for experts available, so that their controls can
  // be used and tested as well.
  fMain->SetInternalUILevelOptions(TUILevelHelper::UIOptions(TUILevel::Expert).get());
  fMain->WriteOptions();
  using P = TMediaFramePart;
  // Takes the state of one medium from the file. Called before and after each case, it gives the
  // two sides that InFile compares.
  const auto Read = [](TMediaType pMedia) {
    const Ref<TGlobalOptions> lRead = Make<TGlobalOptions>();
    lRead->SetSaveOptionsBeforeDestroy(sbdNever);
    return Ref<TMediaSettings>(Make<TMediaSettings>(lRead->Media()->GetItem(pMedia).get()));
  };
  const auto Down = [](QWidget* pControl) {
    pControl->setFocus();
    QTest::keyClick(pControl, Qt::Key_Down);
  };
  // InFile gets the state before as well as after. The dialog is shared and every OK is kept, so a
  // check box is tested for having been toggled and not for a fixed value.
  struct TCase
  {
    const char* Control;
    P Part;
    std::function<void(TMediaOptionsFrame&)> Use;
    std::function<bool(TMediaSettings& pBefore, TMediaSettings& pAfter)> InFile;
  };
  const int lPie = 0;       // "Pie chart", the first chart
  const int lTopFiles = 10; // "Top files", among the lists
  // The position is fixed in this test, so it is checked against the identifier first. If the
  // boxes are reordered, the test stops here and does not click some other box.
  ASSERT_EQ(TMediaOptionsFrameCore::PresenterBoxes().at(lTopFiles).Id, PresenterIDTopFilesList);
  const TCase cCases[] = {
      {"ExportUnitsCheckBox", P::Units, [](TMediaOptionsFrame& f) { f.ExportUnitsCheckBox()->click(); },
       [](auto& b, auto& a) { return a.IncludeUnits() == !b.IncludeUnits(); }},
      {"ExportUnitsComboBox", P::Units,
       [](TMediaOptionsFrame& f) {
         // From "Last used in user interface" up to "Automatic Units", which includes the units.
         f.ExportUnitsComboBox()->setFocus();
         QTest::keyClick(f.ExportUnitsComboBox(), Qt::Key_Up);
         EXPECT_FALSE(f.ExportUnitsCheckBox()->isEnabled());
       },
       [](auto&, auto& a) { return a.SizeUnit() == suAuto && a.IncludeUnits(); }},
      {"ExportHeaderCheckBox", P::Header, [](TMediaOptionsFrame& f) { f.ExportHeaderCheckBox()->click(); },
       [](auto& b, auto& a) { return a.IncludeHeader() == !b.IncludeHeader(); }},
      {"RadioButtonCustomColumnSettings", P::ColumnChoice,
       [](TMediaOptionsFrame& f) {
         (f.RadioButtonCustomColumnSettings()->isChecked() ? f.RadioButtonUseDetailsViewColumns()
                                                           : f.RadioButtonCustomColumnSettings())
             ->click();
       },
       [](auto& b, auto& a) { return a.UseDetailsViewColumns() == !b.UseDetailsViewColumns(); }},
      {"ExportPieChartCheckBox", P::Charts, [&](TMediaOptionsFrame& f) { f.PresenterCheckBox(lPie)->click(); },
       [](auto& b, auto& a) {
         // The chart must have changed sides: in the list if it was not there before, and out of
         // it if it was.
         return a.PresenterIDs().contains(PresenterIDPieChart) == !b.PresenterIDs().contains(PresenterIDPieChart);
       }},
      {"ExportTopFilesCheckBox", P::Lists, [&](TMediaOptionsFrame& f) { f.PresenterCheckBox(lTopFiles)->click(); },
       [](auto& b, auto& a) {
         return a.PresenterIDs().contains(PresenterIDTopFilesList) ==
                !b.PresenterIDs().contains(PresenterIDTopFilesList);
       }},
      {"UseBoldTextAndColorsCheckbox", P::Formatting,
       [](TMediaOptionsFrame& f) { f.UseBoldTextAndColorsCheckbox()->click(); },
       [](auto& b, auto& a) { return a.UseBoldTextAndColors() == !b.UseBoldTextAndColors(); }},
      {"RecursionLevelSpinEdit", P::ExportDepth,
       [](TMediaOptionsFrame& f) {
         f.RecursionLevelSpinEdit()->setFocus();
         QTest::keyClick(f.RecursionLevelSpinEdit(), Qt::Key_Up);
       },
       [](auto&, auto& a) {
         // One step in the number box must do two things: select the depth by folder level in
         // place of the expanded folders, and set that level to 1.
         return !a.IncludeExpandedOnly() && a.RecursionLevel().MetaData == TViewTypeHelper::ToMetaData(vt_DirLevel) &&
                a.RecursionLevel().Value == 1;
       }},
      {"SizeRecursionLevelRadioButton", P::ExportDepth,
       [](TMediaOptionsFrame& f) { f.DepthButton(edSizeRecursionLevel)->click(); },
       [](auto&, auto& a) { return a.RecursionLevel().MetaData == TViewTypeHelper::ToMetaData(vt_Size); }},
      {"ListSeparatorTxtComboBox", P::ListSeparator, [&](TMediaOptionsFrame& f) { Down(f.ListSeparatorTxtComboBox()); },
       [](auto& b, auto& a) { return a.ListSeparatorEnum() != b.ListSeparatorEnum(); }},
      {"SingleFilesCheckBox", P::ExportedElements,
       [](TMediaOptionsFrame& f) {
         // Full expansion is chosen first, so that both effects are checked together: the files
         // are toggled and the export is no longer limited to what is expanded.
         f.DepthButton(edFullExpand)->click();
         f.SingleFilesCheckBox()->click();
       },
       [](auto& b, auto& a) {
         return a.IncludedObjectTypes().Contains(htFile) == !b.IncludedObjectTypes().Contains(htFile) &&
                !a.IncludeExpandedOnly();
       }},
      {"FilesNodeCheckBox", P::ExportedElements, [](TMediaOptionsFrame& f) { f.FilesNodeCheckBox()->click(); },
       [](auto& b, auto& a) {
         return a.IncludedObjectTypes().Contains(htFileCollection) ==
                !b.IncludedObjectTypes().Contains(htFileCollection);
       }},
  };
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  for (const TOptDlgMenuPage lPage : {odmpPrinter, odmpPdf, odmpCsv, odmpXml, odmpSQlite, odmpText}) {
    TMediaType lMedia;
    // The function fills in the medium and says whether the page has one at all; lMedia must not
    // be read if it returns false.
    ASSERT_TRUE(TOptionsDialogCore::PageMediaType(lPage, lMedia));
    for (const TCase& lCase : cCases) {
      // A core of its own, given just the medium and the expert mode, tells which groups this
      // medium offers. Cases for other groups are skipped, since their controls would not be
      // usable on this page. The formatting case needs the bold text group in addition.
      TMediaOptionsFrameCore lShown(lMedia);
      lShown.SetExpertMode(true);
      if (!lShown.IsGroupVisible(lCase.Part) || (lCase.Part == P::Formatting && !lShown.IsGroupVisible(P::BoldText)))
        continue;
      SCOPED_TRACE(std::to_string(int(lMedia)) + " " + lCase.Control);
      const Ref<TMediaSettings> lBefore = Read(lMedia);
      // A second medium serves as the control: the text medium, or CSV when text is the one being
      // changed.
      const Ref<TMediaSettings> lOtherBefore = Read(lMedia == cmText ? cmCSV : cmText);
      lDialog->LoadControls();
      lDialog->show();
      lDialog->SelectOptionsPage(lPage);
      TMediaOptionsFrame* lFrame = lDialog->MediaFrame(lPage);
      ASSERT_NE(lFrame, nullptr);
      // Being visible, loaded and in expert mode are conditions for the control to react; checking
      // them first keeps a failure here apart from a value that was not saved.
      ASSERT_TRUE(lFrame->isVisible());
      ASSERT_TRUE(lFrame->Core()->IsLoaded());
      ASSERT_TRUE(lFrame->Core()->ExpertMode());
      lCase.Use(*lFrame);
      lDialog->OKButton()->click();
      const Ref<TMediaSettings> lAfter = Read(lMedia);
      EXPECT_TRUE(lCase.InFile(*lBefore, *lAfter));
      const Ref<TMediaSettings> lOtherAfter = Read(lMedia == cmText ? cmCSV : cmText);
      // The page of the other medium was not opened in this round, so confirming must leave its
      // separator, its lists and its header settings as they were.
      EXPECT_EQ(lOtherAfter->ListSeparatorEnum(), lOtherBefore->ListSeparatorEnum());
      EXPECT_EQ(lOtherAfter->PresenterIDs(), lOtherBefore->PresenterIDs());
      EXPECT_EQ(lOtherAfter->HeaderSettings(), lOtherBefore->HeaderSettings());
    }
  }
  // Cancel after using a frame leaves the file as it was.
  const QByteArray lFile = FileBytes();
  lDialog->LoadControls();
  lDialog->show();
  lDialog->SelectOptionsPage(odmpCsv);
  lDialog->MediaFrame(odmpCsv)->ExportHeaderCheckBox()->click();
  lDialog->CancelButton()->click();
  EXPECT_EQ(FileBytes(), lFile);
}

// The page set-up of the Printer and PDF pages: a margin stepped with the keyboard and the
// PDF's orientation, confirmed with OK, reach the file; without a printer the Printer page's
// orientation cannot be changed.
TEST_F(OptionsDialogTest, ThePageSetupFramesConfirmedWriteTheMarginsAndOrientation)
{
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  const auto Read = [] {
    const Ref<TGlobalOptions> lRead = Make<TGlobalOptions>();
    lRead->SetSaveOptionsBeforeDestroy(sbdNever);
    return lRead;
  };
  for (const TOptDlgMenuPage lPage : {odmpPrinter, odmpPdf}) {
    SCOPED_TRACE(int(lPage));
    const TMediaType lMedia = lPage == odmpPrinter ? cmPrinter : cmPDF;
    // Read from the file, so the margins compared at the end come from the same source before and
    // after.
    const TRect lBefore = Read()->Media()->GetItem(lMedia)->PrintMargins();
    lDialog->LoadControls();
    lDialog->show();
    lDialog->SelectOptionsPage(lPage);
    TPageSetupFrame* lFrame = lDialog->PageSetupFrame(lPage);
    ASSERT_NE(lFrame, nullptr);
    ASSERT_TRUE(lFrame->isVisible());
    TQivMeasureEdit* lTop = lFrame->MarginTopSpinEdit();
    EXPECT_DOUBLE_EQ(lTop->InternalValue(), lBefore.Top);
    lTop->setFocus();
    QTest::keyClick(lTop, Qt::Key_Up);
    // The edit works with a floating-point value while margins are whole numbers, so the value
    // shown is rounded the way the file is expected to hold it: 12.7 would become 13.
    const int lTopShown = static_cast<int>(std::lround(lTop->InternalValue()));
    // A step that vanished in the rounding would leave the margin equal to the old one, and the
    // comparison with the file would prove nothing.
    ASSERT_NE(lTopShown, lBefore.Top);
    if (lPage == odmpPdf)
      lFrame->OrientationLandscapeCheckbox()->click();
    lDialog->OKButton()->click();
    const Ref<TGlobalOptions> lRead = Read();
    const TRect lAfter = lRead->Media()->GetItem(lMedia)->PrintMargins();
    EXPECT_EQ(lAfter.Top, lTopShown);
    // Only the top margin was stepped; the other three must come back unchanged, which also
    // reveals margins stored in the wrong order.
    EXPECT_EQ(lAfter.Left, lBefore.Left);
    EXPECT_EQ(lAfter.Right, lBefore.Right);
    EXPECT_EQ(lAfter.Bottom, lBefore.Bottom);
    if (lPage == odmpPdf) {
      EXPECT_TRUE(lRead->OrientationLandscape());
    } else {
      // The expected state is taken from the core and not fixed, so the test gives the same result
      // on machines with and without a printer.
      EXPECT_EQ(lFrame->OrientationLandscapeCheckbox()->isEnabled(),
                lDialog->Core().PageSetup(odmpPrinter).OrientationAvailable);
    }
  }
  lDialog->LoadControls();
  EXPECT_TRUE(lDialog->PageSetupFrame(odmpPdf)->OrientationLandscapeCheckbox()->isChecked());
  // A page without a page set-up gives a null pointer, so callers have to check the result.
  EXPECT_EQ(lDialog->PageSetupFrame(odmpCsv), nullptr);
}

TEST_F(OptionsDialogTest, TheProviderMakesTheDialogOnceOverTheMainSettings)
{
  TOptionsDialogProvider lProvider;
  const Ref<IOptionsUI> lFirst = lProvider.GetOptionsUI();
  ASSERT_NE(lFirst, nullptr);
  // Asking again must return the same object, not a second dialog over the same settings.
  EXPECT_EQ(lProvider.GetOptionsUI().get(), lFirst.get());
  // A new provider is asked after the main settings are taken away, because the first one has
  // already made its dialog. With no settings to work on, the result is null.
  SetMainSettings(nullptr);
  EXPECT_EQ(TOptionsDialogProvider().GetOptionsUI(), nullptr);
}

} // namespace

// The Display page's application mode: a click shows or hides the expert-only groups, the
// sign-in frame and the export frames' expert groups at once; OK writes the level.
TEST_F(OptionsDialogTest, TheApplicationModeButtonsShowTheExpertGroupsAndOkWritesTheLevel)
{
  fMain->SetInternalUILevelOptions(TUILevelHelper::UIOptions(TUILevel::Normal).get());
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  lDialog->LoadControls();
  const auto lButton = [&lDialog](const char* pName) {
    return qobject_cast<QRadioButton*>(lDialog->Control(QString::fromLatin1(pName)));
  };
  ASSERT_TRUE(lButton("RadioButtonSimpleMode") && lButton("RadioButtonNormalMode") && lButton("RadioButtonExpertMode"));
  EXPECT_TRUE(lButton("RadioButtonNormalMode")->isChecked());
  // Whether each expert-only part is shown on its page (the pages not in front are hidden
  // themselves): the groups found by a control inside them.
  const auto lShown = [&lDialog] {
    QList<bool> lStates;
    for (const char* lInside : {"UpdateRightPane", "MaximumThreadsSpin", "FolderDateBasedOnFilesCheckBox"}) {
      QWidget* lControl = lDialog->Control(QString::fromLatin1(lInside));
      auto* lGroup = lControl ? qobject_cast<QGroupBox*>(lControl->parentWidget()) : nullptr;
      lStates.append(lGroup && !lGroup->isHidden());
    }
    // isHidden reports the widget's own state, whereas isVisible would also be false because the
    // page or the dialog around it is not shown.
    lStates.append(!lDialog->SignInFrame()->isHidden());
    lStates.append(!lDialog->MediaFrame(odmpHtml)->findChild<QGroupBox*>(QStringLiteral("UnitsGroupBox"))->isHidden());
    return lStates;
  };
  // The length must match the number of states the helper collects: 3 groups + 1 frame + 1 units
  // group = 5.
  const QList<bool> lAllHidden(5, false);
  const QList<bool> lAllShown(5, true);
  EXPECT_EQ(lShown(), lAllHidden);
  lButton("RadioButtonExpertMode")->click();
  EXPECT_EQ(lShown(), lAllShown);
  // The core changes its mode with the click, while the settings in force keep the old level until
  // OK.
  EXPECT_EQ(lDialog->Core().ApplicationMode(), TUILevel::Expert);
  lButton("RadioButtonSimpleMode")->click();
  EXPECT_EQ(lShown(), lAllHidden);
  EXPECT_EQ(fMain->InternalUILevelOptions()->GetUILevel(), TUILevel::Normal); // not before OK
  lDialog->OKButton()->click();
  EXPECT_EQ(fMain->InternalUILevelOptions()->GetUILevel(), TUILevel::Simple);
  const Ref<TGlobalOptions> lRead = Make<TGlobalOptions>();
  lRead->SetSaveOptionsBeforeDestroy(sbdNever);
  EXPECT_EQ(lRead->InternalUILevelOptions()->GetUILevel(), TUILevel::Simple);

  // Shown again with an expert level, the dialog opens in expert mode.
  fMain->SetInternalUILevelOptions(TUILevelHelper::UIOptions(TUILevel::Expert).get());
  lDialog->LoadControls();
  EXPECT_TRUE(lButton("RadioButtonExpertMode")->isChecked());
  EXPECT_EQ(lShown(), lAllShown);
}

// The Display page's "Language" group, between the date/time format and the appearance,
// lists the translations there are (the test catalogue "xx" beside English) with the one in
// use chosen. Cancel stores nothing and keeps English; the list keeps its choice to the next
// showing, and OK then stores the language in the file and switches to it.
TEST_F(OptionsDialogTest, TheLanguageChosenAndConfirmedIsStoredAndSwitchedTo)
{
  // Puts the environment and the language back in its destructor, so that this also happens when a
  // fatal assertion leaves the test early. Being declared first, it is destroyed last, after the
  // dialog.
  struct TRestore
  {
    QByteArray Folder = qgetenv("KORVALIN_LOCALE_DIR");
    // Kept apart from the value, because a variable that is set but empty reads the same as one
    // that is not set, and the two must be restored differently.
    bool HadFolder = qEnvironmentVariableIsSet("KORVALIN_LOCALE_DIR");
    ~TRestore()
    {
      TLocalization::SetCurrentLanguage(QStringLiteral("en"));
      if (HadFolder)
        qputenv("KORVALIN_LOCALE_DIR", Folder);
      else
        qunsetenv("KORVALIN_LOCALE_DIR");
    }
  } lRestore;
  // The folder is set before the languages are asked for, so that the test catalogue is found
  // among them.
  qputenv("KORVALIN_LOCALE_DIR", EncodeFileName(TestProgramPath(QStringLiteral("locale"))));
  TLocalization::SetCurrentLanguage(QStringLiteral("en"));
  const QStringList lCodes = TLocalization::GetAvailableLanguages();
  ASSERT_TRUE(lCodes.contains(QStringLiteral("xx"))) << "the test catalogue was not built";

  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  TLanguageComboBox* lList = lDialog->LanguageComboBox();
  ASSERT_TRUE(lList);
  // The language box can also be reached by its control name and must be the same widget, not a
  // second one.
  EXPECT_EQ(lDialog->Control(QStringLiteral("UILanguageComboBox")), lList);
  EXPECT_EQ(lList->accessibleName(), QStringLiteral("Use language:"));
  ASSERT_EQ(lList->count(), lCodes.size());
  for (int lIndex = 0; lIndex < lList->count(); ++lIndex)
    EXPECT_EQ(lList->itemData(lIndex).toString(), lCodes.at(lIndex));
  EXPECT_EQ(lList->currentData().toString(), QStringLiteral("en"));
  // The page's groups in the order the page shows them, by title.
  QStringList lGroups;
  // Goes from the box to its group and from there to the page, whose layout holds the groups in
  // the order shown.
  const QLayout* lPage = lList->parentWidget()->parentWidget()->layout();
  ASSERT_TRUE(lPage);
  for (int lItem = 0; lItem < lPage->count(); ++lItem)
    if (const auto* lGroup = qobject_cast<QGroupBox*>(lPage->itemAt(lItem)->widget()))
      lGroups.append(lGroup->title());
  const qsizetype lLanguageAt = lGroups.indexOf(QStringLiteral("Language"));
  // Must be greater than 0, not just found, because the group before it is read next.
  ASSERT_GT(lLanguageAt, 0) << lGroups.join(u',').toStdString();
  EXPECT_EQ(lGroups.at(lLanguageAt - 1), QStringLiteral("Date/Time Format"));
  // value() gives an empty string past the end of the list, so a missing last group fails the
  // comparison and does not stop the program.
  EXPECT_EQ(lGroups.value(lLanguageAt + 1), QStringLiteral("Appearance"));

  const QByteArray lBefore = FileBytes();
  lDialog->LoadControls();
  lDialog->show();
  lList->setCurrentIndex(lList->findData(QStringLiteral("xx")));
  lDialog->CancelButton()->click();
  EXPECT_EQ(FileBytes(), lBefore);
  EXPECT_EQ(TLocalization::GetCurrentLanguage(), QStringLiteral("en"));

  lDialog->LoadControls();
  lDialog->show();
  // The list keeps the cancelled choice through LoadControls, unlike the bound controls, which go
  // back to the settings in force. The OK that follows therefore stores xx without a new
  // selection.
  EXPECT_EQ(lList->currentData().toString(), QStringLiteral("xx"));
  lDialog->OKButton()->click();
  EXPECT_EQ(TLocalization::GetCurrentLanguage(), QStringLiteral("xx"));
  EXPECT_TRUE(FileBytes().contains("<Language>xx</Language>")) << FileBytes().toStdString();
}

// A pattern dragged from the pattern list onto another group moves there (one per drop);
// a drop on its own group, on a group that holds it already, or of a payload
// another editor made is refused and changes nothing. Each group shows an icon.
TEST_F(OptionsDialogTest, APatternDroppedOnAnotherGroupMovesThereAndOtherDropsAreRefused)
{
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  lDialog->LoadControls();
  lDialog->SelectOptionsPage(odmpFileGroups);
  lDialog->show();
  // The drop points are taken from the rows as they are laid out, so the window has to be on
  // screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lDialog.get()));
  TFileGroupsEditFrame* lFrame = lDialog->FileGroupsEditFrame();
  TFileGroupsEditCore* lEditor = lDialog->Core().FileGroupsEditor();
  QTreeWidget* lTree = lFrame->Tree();
  for (int lIndex = 0; lIndex < lTree->topLevelItemCount(); ++lIndex)
    EXPECT_FALSE(lTree->topLevelItem(lIndex)->icon(0).isNull()) << lTree->topLevelItem(lIndex)->text(0).toStdString();

  // Two groups of our own, the first with two patterns, the second with one of them.
  const auto lAdd = [&](const QString& pCaption, const QStringList& pPatterns) {
    // Adding a group selects it, so the patterns entered next land in that group.
    lFrame->CaptionEdit()->setText(pCaption);
    lFrame->AddButton()->click();
    for (const QString& lPattern : pPatterns) {
      lFrame->PatternManager()->Edit()->setText(lPattern);
      lFrame->PatternManager()->AddButton()->click();
    }
  };
  lAdd(QStringLiteral("Target"), {QStringLiteral("*.zzc")});
  // Source is added last and is therefore the selected group, whose patterns the list shows and
  // from which the drags start.
  lAdd(QStringLiteral("Source"), {QStringLiteral("*.zza"), QStringLiteral("*.zzc")});
  ASSERT_EQ(lEditor->Selected(), QStringLiteral("Source"));
  const auto lPatternsOf = [&](const char* pCaption) {
    QStringList lPatterns = lEditor->FindGroupByCaption(QString::fromLatin1(pCaption))->GetPatterns()->Items();
    // Sorted, so that the comparisons do not depend on the order in which patterns were added or
    // moved.
    lPatterns.sort();
    return lPatterns;
  };
  const auto lPointOf = [&](const QString& pCaption) {
    for (int lIndex = 0; lIndex < lTree->topLevelItemCount(); ++lIndex)
      if (lTree->topLevelItem(lIndex)->text(0) == pCaption)
        return lTree->visualItemRect(lTree->topLevelItem(lIndex)).center();
    // A point outside the view for a caption that is not there, so the drop does not hit some
    // other group.
    return QPoint(-1, -1);
  };
  const auto lRowOf = [&](const QString& pPattern) {
    return lFrame->PatternManager()->GetStrings(false, false).indexOf(pPattern);
  };
  // What a drop of pData at pPoint does: whether the move was taken.
  const auto lDrop = [&](QMimeData* pData, QPoint pPoint) {
    // The events are sent by hand, since a real drag would block in a loop of its own. Entering
    // and dropping must agree, or the cursor would promise a move that is then refused. The events
    // do not own the data, so the same payload can be dropped repeatedly.
    QDragEnterEvent lEnter(pPoint, Qt::MoveAction, pData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(lTree->viewport(), &lEnter);
    const bool lEntered = lEnter.isAccepted();
    QDropEvent lDropped(pPoint, Qt::MoveAction, pData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(lTree->viewport(), &lDropped);
    EXPECT_EQ(lEntered, lDropped.isAccepted());
    return lDropped.isAccepted();
  };

  // Refused: on its own group, on a group that holds the pattern, and a payload of another
  // editor.
  std::unique_ptr<QMimeData> lZza(lFrame->PatternDragData(lRowOf(QStringLiteral("*.zza"))));
  // Both payloads are made before the first drop, as the row numbers they are looked up by may
  // change once a pattern has moved.
  std::unique_ptr<QMimeData> lZzc(lFrame->PatternDragData(lRowOf(QStringLiteral("*.zzc"))));
  ASSERT_TRUE(lZza && lZzc);
  TFileGroupsEditCore lOtherEditor;
  // Names the same group and pattern as the payload from this dialog, so that the editor it comes
  // from is the sole difference and the sole possible reason to refuse it.
  std::unique_ptr<QMimeData> lForeign(lOtherEditor.PatternDragData(QStringLiteral("Source"), QStringLiteral("*.zza")));
  EXPECT_FALSE(lDrop(lZza.get(), lPointOf(QStringLiteral("Source"))));
  EXPECT_FALSE(lDrop(lZzc.get(), lPointOf(QStringLiteral("Target"))));
  EXPECT_FALSE(lDrop(lForeign.get(), lPointOf(QStringLiteral("Target"))));
  EXPECT_EQ(lPatternsOf("Source"), (QStringList{QStringLiteral("*.zza"), QStringLiteral("*.zzc")}));
  EXPECT_EQ(lPatternsOf("Target"), QStringList{QStringLiteral("*.zzc")});

  // Taken: the pattern leaves the shown group's list and joins the other group.
  EXPECT_TRUE(lDrop(lZza.get(), lPointOf(QStringLiteral("Target"))));
  // The moved pattern must be gone from Source and present in Target; a copy would leave it in
  // both.
  EXPECT_EQ(lPatternsOf("Source"), QStringList{QStringLiteral("*.zzc")});
  EXPECT_EQ(lPatternsOf("Target"), (QStringList{QStringLiteral("*.zza"), QStringLiteral("*.zzc")}));
  EXPECT_EQ(lFrame->PatternManager()->GetStrings(false, false), QStringList{QStringLiteral("*.zzc")});
  // The drop must not change the selection: the list goes on showing Source, now without the moved
  // pattern.
  EXPECT_EQ(lEditor->Selected(), QStringLiteral("Source"));
  // The same payload again: the source holds it no more.
  EXPECT_FALSE(lDrop(lZza.get(), lPointOf(QStringLiteral("Target"))));
}

// The separator box of the text and CSV pages: an entry per separator the medium offers, in
// order, each carrying its type with its caption (no regional default for text files); a
// text medium stored with the default shows "Space"; an entry chosen with the keyboard and
// confirmed with OK is stored as its type.
TEST_F(OptionsDialogTest, TheSeparatorBoxOffersTheMediumsSeparatorsAndStoresTheOneChosen)
{
  fMain->SetInternalUILevelOptions(TUILevelHelper::UIOptions(TUILevel::Expert).get());
  // The text medium does not offer the default, so this stored value has no entry of its own in
  // the box; the first case checks what is shown in its place.
  fMain->Media()->GetItem(cmText)->SetListSeparatorEnum(lsDefault);
  fMain->Media()->GetItem(cmCSV)->SetListSeparatorEnum(lsComma);
  fMain->WriteOptions();
  const auto lStored = [](TMediaType pMedia) {
    const Ref<TGlobalOptions> lRead = Make<TGlobalOptions>();
    lRead->SetSaveOptionsBeforeDestroy(sbdNever);
    return lRead->Media()->GetItem(pMedia)->ListSeparatorEnum();
  };
  // Offered lists the separators in the order of the box. CSV has six, beginning with the default,
  // and text has the same list without it, so five.
  const struct
  {
    TOptDlgMenuPage Page;
    TMediaType Media;
    QList<TListSeparatorType> Offered;
    TListSeparatorType Shown;
  } lCases[] = {
      {odmpText, cmText, {lsSemicolon, lsComma, lsTab, lsSpace, lsPipe}, lsSpace},
      {odmpCsv, cmCSV, {lsDefault, lsSemicolon, lsComma, lsTab, lsSpace, lsPipe}, lsComma},
  };
  const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(fMain.get());
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(int(lCase.Media));
    lDialog->LoadControls();
    lDialog->show();
    lDialog->SelectOptionsPage(lCase.Page);
    TMediaOptionsFrame* lFrame = lDialog->MediaFrame(lCase.Page);
    ASSERT_NE(lFrame, nullptr);
    TListSeparatorCombobox* lBox = lFrame->ListSeparatorTxtComboBox();
    ASSERT_NE(lBox, nullptr);
    EXPECT_FALSE(lBox->accessibleName().isEmpty());
    ASSERT_EQ(lBox->ItemCount(), lCase.Offered.size());
    QStringList lCaptions;
    for (int i = 0; i < lBox->ItemCount(); ++i) {
      // The type is compared entry by entry and the captions as a whole afterwards, so an entry
      // whose caption belongs to another type is noticed.
      EXPECT_EQ(lBox->GetTypedItem(i), lCase.Offered[i]);
      lCaptions.append(TListSeparatorTypeHelper::GetCaption(lCase.Offered[i]));
    }
    EXPECT_EQ(lBox->Captions(), lCaptions);
    // The index is derived from the type, because the same separator sits at different positions
    // on the two pages: the comma is at 1 for text and at 2 for CSV.
    EXPECT_EQ(lBox->ItemIndex(), lBox->GetIndexOfTypedItem(lCase.Shown));
    // The last entry, the pipe, by the keyboard.
    lBox->setFocus();
    QTest::keyClick(lBox, Qt::Key_End);
    EXPECT_EQ(lBox->currentText(), QStringLiteral("Pipe Symbol"));
    lDialog->OKButton()->click();
    // Both lists end with the pipe, so one key serves for both pages. The file must hold the type,
    // not the position, which is 4 on one page and 5 on the other.
    EXPECT_EQ(lStored(lCase.Media), lsPipe);
  }
}
