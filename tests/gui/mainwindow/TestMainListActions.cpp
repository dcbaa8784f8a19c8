// The main window's commands on its lists and tools, offscreen over a scanned folder: the
// terminal's working folder (and nothing of the folder's name in its arguments), the file
// lists of an extension on the clipboard, the lists' enabled state and export caption by
// page, the decimals and check boxes, the settings reset with its question, a mail whose
// settings cannot be used, and the window's scans handed to the elevated child.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/system/Qiv.RegUtils.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.ListTreeModel.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "gui/mainwindow/Korvalin.UI.Main.ListActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanStart.h"
#include "platform/Platform.Desktop.h"
#include "platform/Platform.FileNames.h"
#include "postscan/Qiv.PostScanActions.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Email.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Korvalin.Options.h"
#include "shellitems/Qiv.Shell.ItemProperties.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "tests/gui/mainwindow/MainFormTestSupport.h"
#include "tests/gui/mainwindow/MainWindowTestBase.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>

namespace ListActionsTest {

constexpr int cGuardMs = 60000;

// Records the starts and the elevated child it is asked for, starting nothing.
class TRecordingRunner : public TInterfacedObject, public virtual IElevatedProcessRunner
{
public:
  void Start(const QString& pProgram, const QStringList& pArguments, TFinished pFinished) override
  {
    Program = pProgram;
    Arguments = pArguments;
    // The child "fails" so that nothing is read back.
    QMetaObject::invokeMethod(
        qApp, [pFinished] { pFinished(1, QString()); }, Qt::QueuedConnection);
  }
  QString Program;
  QStringList Arguments;
};

class MainListActions : public TMainWindowTestBase
{
protected:
  void Register() override { RegisterEmailExporters(); }
  void SetUp() override
  {
    TMainWindowTestBase::SetUp();
    fDialogs = Make<TRecordingDialogs>();
    TDialog::SetHost(fDialogs);
    TMainListActions::SetStartProcedure([this](const TStartCommand& pCommand) {
      fStarts.append(pCommand);
      return true;
    });
  }
  void TearDown() override
  {
    TMainListActions::SetStartProcedure({});
    TMainWindowTestBase::TearDown();
  }

  TMainForm& Open() { return OpenWindow(true); }

  // A folder with a sub-folder whose name holds what a shell would act on, and files of two
  // extensions; scanned by the window until its tree shows it.
  QString ScanSample()
  {
    const QString lRoot = fTemp.filePath(S("sample"));
    WriteAndScan(lRoot, {S("one.txt"), S("two.txt"), S("big.dat"), cOddFolder + S("/inner.txt")}, 4096);
    return lRoot;
  }
  // The window's action of that name; one of the test's own (doing nothing) when the window
  // has none.
  TQivCustomAction* EnsureAction(const char* pName)
  {
    if (TQivCustomAction* lAction = fForm->Action(S(pName)))
      return lAction;
    return fForm->AddAction(S(pName), S(pName), [](TQivCustomAction*) {});
  }
  QAbstractItemView* View(const char* pName) const { return fForm->findChild<QAbstractItemView*>(S(pName)); }
  // Waits until the list shows rows, then selects the first row whose first column reads
  // pText; false when there is none.
  bool SelectRow(const char* pView, const QString& pText)
  {
    return SelectRowWhere(pView, [pText](const QString& pShown) { return pShown == pText; });
  }
  bool SelectRowWhere(const char* pView, const std::function<bool(const QString&)>& pTake)
  {
    QAbstractItemView* lView = View(pView);
    if (!lView)
      return false;
    // Rows arrive as the list fills (the files of a folder after the folder).
    QModelIndex lFound;
    const auto lFind = [&] {
      const QAbstractItemModel* lModel = lView->model();
      for (int lRow = 0; lRow < lModel->rowCount(); ++lRow)
        if (pTake(lModel->data(lModel->index(lRow, 0)).toString())) {
          lFound = lModel->index(lRow, 0);
          return true;
        }
      return false;
    };
    if (!QTest::qWaitFor(lFind, cGuardMs))
      return false;
    lView->selectionModel()->select(lFound, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
  }

  const QString cOddFolder = S("a;b $(touch x) 'q'");
  Ref<TRecordingDialogs> fDialogs;
  QList<TStartCommand> fStarts;
};

// At first show every column of the Details and Top Files lists is as wide as its header
// text needs, and as its widest visible cell needs while the list has room for it (the
// cells of a long path may need more than the list holds: then the list has no room left),
// and the first row lies below the header.
TEST_F(MainListActions, TheListsColumnsFitTheirTextsAndTheFirstRowIsBelowTheHeader)
{
  Open();
  // Room to spare, as on a full-HD desktop.
  fForm->resize(1800, 1000);
  ScanSample();
  for (const auto& [lPage, lName] :
       {std::pair{"ShowDetailsAction", "DetailsList"}, std::pair{"ShowTopFilesAction", "TopFilesList"}}) {
    SCOPED_TRACE(lName);
    Action(lPage)->Execute();
    auto* lList = fForm->findChild<TListPresenterView*>(S(lName));
    ASSERT_NE(lList, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([lList] { return lList->isVisible() && lList->model()->rowCount() > 0; }, cGuardMs));
    QAbstractItemView* lCells = lList->TreeForm() ? static_cast<QAbstractItemView*>(lList->TreeForm()) : lList;
    // What a column needs: its header text and the text of each of its visible cells.
    const auto lShortfalls = [lList, lCells] {
      QStringList lShort;
      const QHeaderView* lHeader = lList->header();
      const QAbstractItemModel* lModel = lCells->model();
      const QFontMetrics lHeaderFont(lHeader->font());
      const QFontMetrics lCellFont(lCells->font());
      int lUsed = 0;
      for (int lSection = 0; lSection < lHeader->count(); ++lSection)
        if (!lHeader->isSectionHidden(lSection))
          lUsed += lHeader->sectionSize(lSection);
      const bool lRoomLeft = lUsed < lHeader->viewport()->width();
      for (int lSection = 0; lSection < lHeader->count(); ++lSection) {
        if (lHeader->isSectionHidden(lSection))
          continue;
        const QString lTitle = lModel->headerData(lSection, Qt::Horizontal).toString();
        const int lTitleNeed = lHeaderFont.horizontalAdvance(lTitle);
        int lCellNeed = 0;
        for (int lRow = 0; lRow < lModel->rowCount(); ++lRow) {
          const QModelIndex lCell = lModel->index(lRow, lSection);
          if (lCells->viewport()->rect().intersects(lCells->visualRect(lCell)))
            lCellNeed = std::max(lCellNeed, lCellFont.horizontalAdvance(lModel->data(lCell).toString()));
        }
        const int lNeed = lRoomLeft ? std::max(lTitleNeed, lCellNeed) : lTitleNeed;
        if (lHeader->sectionSize(lSection) < lNeed)
          lShort.append(S("%1: %2 < %3").arg(lTitle).arg(lHeader->sectionSize(lSection)).arg(lNeed));
      }
      return lShort;
    };
    // The check below names what is still short when the guard ends.
    (void)QTest::qWaitFor([&lShortfalls] { return lShortfalls().isEmpty(); }, cGuardMs);
    EXPECT_EQ(lShortfalls(), QStringList());
    // The first row starts where the header ends, not under it.
    const QModelIndex lFirst = lCells->model()->index(0, 0);
    const int lRowTop = lCells->viewport()->mapTo(lCells, lCells->visualRect(lFirst).topLeft()).y();
    const QHeaderView* lHeader = lList->header();
    const int lHeaderBottom = lHeader->mapTo(lCells, QPoint(0, lHeader->height())).y();
    EXPECT_GE(lRowTop, lHeaderBottom);
  }
}

TEST_F(MainListActions, TheDecimalsActionsSetAndShowTheNumberOfDecimals)
{
  Open();
  const char* const cNames[] = {"Decimals0Action", "Decimals1Action", "Decimals2Action", "DecimalsAction"};
  for (int lTag : {3, 0, 2, 1}) {
    Action(cNames[lTag])->Execute();
    EXPECT_EQ(fSettings->Decimals(), lTag);
    fForm->UpdateActions();
    for (int lOther = 0; lOther < 4; ++lOther)
      EXPECT_EQ(Action(cNames[lOther])->isChecked(), lOther == lTag) << cNames[lOther] << " after " << lTag;
  }
  // The check boxes of the details list switch on and off again.
  const bool lBefore = fSettings->ShowCheckBoxesInDetails();
  Action("DetailsShowCheckboxes")->Execute();
  EXPECT_EQ(fSettings->ShowCheckBoxesInDetails(), !lBefore);
  fForm->UpdateActions();
  EXPECT_EQ(Action("DetailsShowCheckboxes")->isChecked(), !lBefore);
  Action("DetailsShowCheckboxes")->Execute();
  EXPECT_EQ(fSettings->ShowCheckBoxesInDetails(), lBefore);
}

// The terminal opens in the folder selected in the details list, else in the folder shown;
// the folder's name reaches it only as its working folder.
TEST_F(MainListActions, TheTerminalOpensInTheSelectedFolderOrTheOneShown)
{
  Open();
  const QString lRoot = ScanSample();
  Action("ShowDetailsAction")->Execute();
  struct TCase
  {
    const char* Name;
    std::function<bool(const QString&)> Select; // empty: nothing selected
    QString Folder;
  };
  const TCase cCases[] = {
      {"nothing", {}, lRoot},
      {"the folder", [this](const QString& pShown) { return pShown == cOddFolder; }, lRoot + S("/") + cOddFolder},
      {"a file", [](const QString& pShown) { return pShown == S("one.txt"); }, lRoot},
  };
  QAbstractItemView* lDetails = View("DetailsList");
  ASSERT_TRUE(QTest::qWaitFor([lDetails] { return lDetails->model()->rowCount() > 0; }, cGuardMs));
  for (const TCase& lCase : cCases) {
    if (!lCase.Select)
      lDetails->clearSelection();
    else
      ASSERT_TRUE(SelectRowWhere("DetailsList", lCase.Select)) << lCase.Name;
    fStarts.clear();
    fForm->UpdateActions();
    ASSERT_TRUE(Action("DetailsListCommandPromptAction")->isEnabled());
    Action("DetailsListCommandPromptAction")->Execute();
    ASSERT_EQ(fStarts.size(), 1) << lCase.Name;
    EXPECT_EQ(QDir::cleanPath(fStarts[0].WorkingDirectory), QDir::cleanPath(lCase.Folder)) << lCase.Name;
    EXPECT_TRUE(fStarts[0].Arguments.isEmpty());
    EXPECT_FALSE(fStarts[0].Program.contains(cOddFolder));
  }
  EXPECT_FALSE(QFile::exists(lRoot + S("/x")));
  // A terminal that does not start says so.
  TMainListActions::SetStartProcedure([](const TStartCommand&) { return false; });
  fDialogs->Errors.clear();
  Action("DetailsListCommandPromptAction")->Execute();
  ASSERT_EQ(fDialogs->Errors.size(), 1);
  EXPECT_TRUE(fDialogs->Errors[0].contains(S("The terminal could not be started."))) << qPrintable(fDialogs->Errors[0]);
}

// The properties of the details background: of the selection, else of the folder shown.
TEST_F(MainListActions, ThePropertiesShowTheSelectionOrTheFolderShown)
{
  QList<QStringList> lShown;
  TItemPropertiesHandler::SetOnShowProperties([&lShown](const QList<Ref<IItemIdList>>& pItems) {
    QStringList lPaths;
    for (const Ref<IItemIdList>& lItem : pItems)
      lPaths.append(QDir::cleanPath(lItem->Path()));
    lPaths.sort();
    lShown.append(lPaths);
    return true;
  });
  const std::unique_ptr<void, void (*)(void*)> lRestore(this,
                                                        [](void*) { TItemPropertiesHandler::SetOnShowProperties({}); });
  Open();
  const QString lRoot = QDir::cleanPath(ScanSample());
  Action("ShowDetailsAction")->Execute();
  struct TCase
  {
    const char* Name;
    std::function<bool(const QString&)> Select; // empty: nothing selected
    QStringList Paths;
  };
  const TCase cCases[] = {
      {"nothing", {}, {lRoot}},
      {"the folder", [this](const QString& pShown) { return pShown == cOddFolder; }, {lRoot + S("/") + cOddFolder}},
      {"a file", [](const QString& pShown) { return pShown == S("one.txt"); }, {lRoot + S("/one.txt")}},
  };
  QAbstractItemView* lDetails = View("DetailsList");
  ASSERT_TRUE(QTest::qWaitFor([lDetails] { return lDetails->model()->rowCount() > 0; }, cGuardMs));
  for (const TCase& lCase : cCases) {
    if (!lCase.Select)
      lDetails->clearSelection();
    else
      ASSERT_TRUE(SelectRowWhere("DetailsList", lCase.Select)) << lCase.Name;
    lShown.clear();
    fForm->UpdateActions();
    ASSERT_TRUE(Action("DetailsBackgroundPropertiesAction")->isEnabled());
    Action("DetailsBackgroundPropertiesAction")->Execute();
    ASSERT_EQ(lShown.size(), 1) << lCase.Name;
    EXPECT_EQ(lShown[0], lCase.Paths) << lCase.Name;
  }
  // The print preview has no window here: its action stays off.
  EXPECT_FALSE(Action("PrintPreviewAction")->isEnabled());
}

// The lists' commands follow the page shown: enabled with rows, the export's caption named
// after the list; off on a page without a list.
TEST_F(MainListActions, TheListCommandsFollowThePageShown)
{
  TMainForm& lForm = Open();
  TQivCustomAction* lSave = EnsureAction("SaveListDefaultAction");
  lForm.UpdateActions();
  EXPECT_FALSE(Action("DetailsListEmailAction")->isEnabled()); // no scan, no rows
  ScanSample();
  struct TCase
  {
    const char* Page;
    bool Enabled;
    TPresenterID List;
  };
  const TCase cCases[] = {
      {"ShowDetailsAction", true, PresenterIDDetailsList},
      {"ShowTopFilesAction", true, PresenterIDTopFilesList},
      {"ShowExtensionsListAction", true, PresenterIDExtensionsList},
      {"ShowHistoryAction", false, PresenterIDHistoryChart},
  };
  for (const TCase& lCase : cCases) {
    Action(lCase.Page)->Execute();
    if (lCase.Enabled) {
      ASSERT_TRUE(QTest::qWaitFor([&lForm] { return TMainListActions::ActiveListRowCount(lForm) > 0; }, cGuardMs))
          << lCase.Page;
    }
    lForm.UpdateActions();
    for (const char* lName :
         {"DetailsListEmailAction", "Top100EmailAction", "CmdListToClipboard", "DetailsListCommandPromptAction"})
      EXPECT_EQ(Action(lName)->isEnabled(), lCase.Enabled) << lName << " on " << lCase.Page;
    if (lCase.Enabled) {
      EXPECT_EQ(lSave->text(), S("Export ") + TPresenterIDHelper::ToDisplayName(lCase.List)) << lCase.Page;
    }
  }
}

// The files of the selected extension, and only they, go to the clipboard as a text list.
TEST_F(MainListActions, TheFilesOfTheSelectedExtensionAreCopied)
{
  Open();
  ScanSample();
  Action("ShowExtensionsListAction")->Execute();
  fForm->UpdateActions();
  EXPECT_FALSE(Action("ExtensionsCopyFileListAction")->isEnabled());
  // Grouped by file type: ".txt" belongs to "Text", ".dat" to another group.
  ASSERT_TRUE(fSettings->GroupExtensionsByFileType());
  ASSERT_TRUE(SelectRow("ExtensionsList", S("Text")));
  fForm->UpdateActions();
  ASSERT_TRUE(Action("ExtensionsCopyFileListAction")->isEnabled());
  QGuiApplication::clipboard()->clear();
  Action("ExtensionsCopyFileListAction")->Execute();
  const QString lText = QGuiApplication::clipboard()->text();
  for (const char* lName : {"one.txt", "two.txt", "inner.txt"})
    EXPECT_TRUE(lText.contains(S(lName))) << lName << "\n" << qPrintable(lText);
  EXPECT_FALSE(lText.contains(S("big.dat"))) << qPrintable(lText);
}

// Ctrl+C and Ctrl+X on a Details row put the item on the clipboard as the desktop's file
// managers paste it: its file URI (the name's bytes percent-encoded), "copy" or "cut" with
// the URI, and its path as text. Closing the window afterwards leaves the run's code at 0.
TEST_F(MainListActions, CtrlCAndCtrlXOnADetailsRowPutItsFileOnTheClipboard)
{
  Open();
  const QString lRoot = ScanSample();
  const QString lPath = lRoot + QLatin1Char('/') + cOddFolder;
  const QByteArray lUri = EncodedFileUri(lPath);
  // The URI is the path's own (a reader decodes it back) and holds no blank or quote raw.
  ASSERT_EQ(QUrl::fromEncoded(lUri).toLocalFile(), lPath);
  ASSERT_TRUE(lUri.contains("%20%24%28touch%20x%29%20%27q%27")) << lUri.constData();
  const struct
  {
    Qt::Key Key;
    const char* Verb;
  } lCases[] = {{Qt::Key_C, "copy"}, {Qt::Key_X, "cut"}};
  for (const auto& lCase : lCases) {
    ASSERT_TRUE(SelectRow("DetailsList", cOddFolder)) << lCase.Verb;
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(View("DetailsList"), lCase.Key, Qt::ControlModifier);
    const QMimeData* lData = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(lData, nullptr) << lCase.Verb;
    EXPECT_EQ(lData->data(S("text/uri-list")), lUri + "\r\n") << lCase.Verb;
    EXPECT_EQ(lData->data(S("x-special/gnome-copied-files")), QByteArray(lCase.Verb) + '\n' + lUri) << lCase.Verb;
    EXPECT_EQ(lData->text(), lPath) << lCase.Verb;
  }
  EXPECT_TRUE(fDialogs->Errors.isEmpty()) << qPrintable(fDialogs->Errors.join(QLatin1Char('\n')));
  fForm->close();
  EXPECT_EQ(TRunMode::ExitCode(), 0);
  EXPECT_TRUE(fDialogs->Errors.isEmpty()) << qPrintable(fDialogs->Errors.join(QLatin1Char('\n')));
}

// The one user of the sample owns every file: all of them are copied; the right pane's list
// is copied with its title and rows.
TEST_F(MainListActions, TheFilesOfTheSelectedUserAndTheRightPanesListAreCopied)
{
  fSettings->SetGroupUsers(true); // the scan counts by owner
  Open();
  ScanSample();
  Action("ShowUsersListAction")->Execute();
  fForm->UpdateActions();
  EXPECT_FALSE(Action("UsersCopyListOfFilesAction")->isEnabled());
  ASSERT_TRUE(SelectRowWhere("UsersList", [](const QString& pShown) { return !pShown.isEmpty(); }));
  fForm->UpdateActions();
  ASSERT_TRUE(Action("UsersCopyListOfFilesAction")->isEnabled());
  QGuiApplication::clipboard()->clear();
  Action("UsersCopyListOfFilesAction")->Execute();
  const QString lFiles = QGuiApplication::clipboard()->text();
  for (const char* lName : {"one.txt", "two.txt", "big.dat", "inner.txt"})
    EXPECT_TRUE(lFiles.contains(S(lName))) << lName << "\n" << qPrintable(lFiles);

  // The right pane's list: its title and its folder row, not the users list's rows.
  Action("ShowDetailsAction")->Execute();
  QAbstractItemView* lDetails = View("DetailsList");
  ASSERT_TRUE(QTest::qWaitFor([lDetails] { return lDetails->model()->rowCount() > 0; }, cGuardMs));
  QGuiApplication::clipboard()->clear();
  fForm->UpdateActions();
  Action("CmdListToClipboard")->Execute();
  const QString lList = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(lList.contains(TPresenterIDHelper::ToDisplayName(PresenterIDDetailsList))) << qPrintable(lList);
  EXPECT_TRUE(lList.contains(cOddFolder)) << qPrintable(lList);
  EXPECT_FALSE(lList.contains(TPresenterIDHelper::ToDisplayName(PresenterIDUsersList))) << qPrintable(lList);
}

TEST(MainListActionsUsers, AFileIsAUsersWhenItsOwnerIsTheNameInAnyCase)
{
  struct TCase
  {
    const char* Owner;
    const char* User;
    bool Taken;
  };
  const TCase cCases[] = {
      {"alice", "alice", true}, {"Alice", "aLICE", true}, {"alice", "alicia", false},
      {"", "alice", false},     {"bob", "", true},        {"ålice", "ÅLICE", true},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TMainListActions::IsFileOfUser(S(lCase.Owner), S(lCase.User)), lCase.Taken)
        << lCase.Owner << " / " << lCase.User;
}

// Without a scan the question offers no refresh; Cancel keeps the settings, the reset
// answer brings back the factory values and writes them.
TEST_F(MainListActions, TheResetAsksAndBringsBackTheFactorySettings)
{
  Open();
  fSettings->SetDecimals(3);
  fSettings->SetShowCheckBoxesInDetails(!fSettings->ShowCheckBoxesInDetails());
  const bool lChangedBoxes = fSettings->ShowCheckBoxesInDetails();
  const Ref<TGlobalOptions> lFactory = Make<TGlobalOptions>();
  lFactory->SetSaveOptionsBeforeDestroy(sbdNever);
  lFactory->ResetToFactorySettings();
  ASSERT_NE(lFactory->Decimals(), 3);

  fDialogs->Answers = {{102, false}};
  Action("ResetOptionsAction")->Execute();
  ASSERT_EQ(fDialogs->Shown.size(), 1);
  const TTaskDialogProperties lAsked = fDialogs->Shown.constFirst();
  EXPECT_EQ(lAsked.Title, S("Reset the user settings?"));
  EXPECT_EQ(lAsked.DefaultButton, 102);
  ASSERT_EQ(lAsked.CommandButtons.size(), 2);
  EXPECT_EQ(lAsked.CommandButtons[0].Caption, S("Reset to default "));
  EXPECT_EQ(lAsked.CommandButtons[1].Caption, S("Cancel"));
  EXPECT_EQ(fSettings->Decimals(), 3);

  // The program's key goes with everything below it.
  const QString lProbe = TQivGlobalOptions::DefaultRegPath() + S("\\Probe\\Value");
  TRegUtils::SetKeyValue(lProbe, 5);
  ASSERT_TRUE(TRegUtils::GetKeyExists(lProbe));
  fDialogs->Answers = {{101, false}};
  Action("ResetOptionsAction")->Execute();
  EXPECT_FALSE(TRegUtils::GetKeyExists(lProbe));
  EXPECT_EQ(fSettings->Decimals(), lFactory->Decimals());
  EXPECT_EQ(fSettings->ShowCheckBoxesInDetails(), lFactory->ShowCheckBoxesInDetails());
  EXPECT_NE(fSettings->ShowCheckBoxesInDetails(), lChangedBoxes);
  EXPECT_TRUE(QFile::exists(fSettings->XMLFileName())) << qPrintable(fSettings->XMLFileName());
}

// With a scan whose settings differ from the factory ones in what a scan collects, the
// question offers the refresh too, and that answer refreshes every scan after the reset.
TEST_F(MainListActions, TheResetWithScansThatNeedRefreshingOffersTheRefresh)
{
  Open();
  ScanSample();
  fSettings->SetNumberOfTopFiles(fSettings->NumberOfTopFiles() + 7);
  int lRefreshes = 0;
  EnsureAction("UpdateAllAction")->SetOnExecute([&lRefreshes](TQivCustomAction*) { ++lRefreshes; });
  for (const int lAnswer : {101, 100}) {
    fDialogs->Shown.clear();
    fDialogs->Answers = {{lAnswer, false}};
    Action("ResetOptionsAction")->Execute();
    ASSERT_EQ(fDialogs->Shown.size(), 1);
    const QList<TQivDialogCustomButton> lButtons = fDialogs->Shown.constFirst().CommandButtons;
    ASSERT_EQ(lButtons.size(), 3) << lAnswer;
    EXPECT_EQ(lButtons[0].Caption, S("&Reset to default and refresh all scans "));
    EXPECT_EQ(lButtons[0].Id, 100);
    EXPECT_EQ(lRefreshes, lAnswer == 100 ? 1 : 0) << lAnswer;
    // The reset brought the factory value back: the next question needs a change again.
    fSettings->SetNumberOfTopFiles(fSettings->NumberOfTopFiles() + 7);
  }
}

// SMTP without a server: the mail is not sent, the error is shown, and the export settings
// action carries no tag afterwards.
TEST_F(MainListActions, AMailWithUnusableSettingsSaysWhyAndSendsNothing)
{
  fSettings->SetEmailTransportType(ettSmtp);
  Open();
  TQivCustomAction* lCustomize = EnsureAction("CustomizeExportAction");
  ScanSample();
  Action("ShowDetailsAction")->Execute();
  for (const char* lName : {"DetailsListEmailAction", "SendChartByMailAction"}) {
    fDialogs->Errors.clear();
    Action(lName)->Execute();
    EXPECT_EQ(fDialogs->Errors.size(), 1) << lName << qPrintable(fDialogs->Errors.join(S(" || ")));
    EXPECT_TRUE(fDialogs->Errors.value(0).contains(S("SMTP"))) << qPrintable(fDialogs->Errors.value(0));
    EXPECT_EQ(lCustomize->data().toInt(), 0) << lName;
  }
}

// The window's local scans go to the elevated child; the action shows only for a user
// without the rights, and not in the restricted mode.
TEST_F(MainListActions, TheScansAsAdministratorGoToTheElevatedChild)
{
  TMainForm& lForm = Open();
  lForm.UpdateActions();
  EXPECT_EQ(Action("KorvalinAsAdminAction")->isVisible(), !IsUserAnAdmin());
  EXPECT_FALSE(Action("KorvalinAsAdminAction")->isEnabled()); // no scan yet
  const QString lRoot = ScanSample();
  const Ref<TRecordingRunner> lRunner = Make<TRecordingRunner>();
  lForm.ScanStart().SetElevatedScan(Make<TElevatedScan>(lForm.Roots(), lRunner));
  lForm.UpdateActions();
  // A hidden action is disabled too: for an administrator it stays off.
  EXPECT_EQ(Action("KorvalinAsAdminAction")->isEnabled(), !IsUserAnAdmin());
  Action("KorvalinAsAdminAction")->Execute();
  EXPECT_EQ(lRunner->Program, S(TElevatedScan::cElevator));
  EXPECT_TRUE(lRunner->Arguments.contains(S("/NOGUI")));
  EXPECT_TRUE(lRunner->Arguments.contains(lRoot + S("/")) || lRunner->Arguments.contains(lRoot))
      << qPrintable(lRunner->Arguments.join(S(" | ")));
  QTest::qWait(0);
  fSettings->SetRestrictedMode(true);
  lForm.UpdateActions();
  EXPECT_FALSE(Action("KorvalinAsAdminAction")->isVisible());
  fSettings->SetRestrictedMode(false);
  // The first-run wizard's command is always on (TestMainWizard opens the wizard with it).
  EXPECT_TRUE(Action("ShowWizardAction")->isEnabled());
}

// ---- the order and the header of the statistics lists --------------------------------------

namespace {

// The list's rows, level by level, in the order of the values of the column whose sort arrow
// its shown header carries, in the arrow's direction; the number of group rows met.
int ExpectRowsInTheArrowsOrder(QAbstractItemView* pView, const std::string& pCase)
{
  auto* lList = qobject_cast<TListPresenterView*>(pView);
  EXPECT_NE(lList, nullptr) << pCase;
  if (!lList)
    return 0;
  const QHeaderView* lHeader = lList->header();
  EXPECT_TRUE(lHeader->isSortIndicatorShown()) << pCase;
  const int lColumn = lHeader->sortIndicatorSection();
  const bool lDescending = lHeader->sortIndicatorOrder() == Qt::DescendingOrder;
  const QAbstractItemModel* lModel = lList->model();
  int lGroups = 0;
  std::function<void(const QModelIndex&)> lLevel = [&](const QModelIndex& pParent) {
    QStringList lShown;
    qlonglong lPrevious = 0;
    for (int lRow = 0; lRow < lModel->rowCount(pParent); ++lRow) {
      const QModelIndex lCell = lModel->index(lRow, lColumn, pParent);
      const qlonglong lValue = lModel->data(lCell, TListTreeModel::RawValueRole).toLongLong();
      lShown.append(lModel->data(lModel->index(lRow, 0, pParent)).toString() + S(" ") + lModel->data(lCell).toString());
      if (lRow > 0) {
        EXPECT_TRUE(lDescending ? lPrevious >= lValue : lPrevious <= lValue)
            << pCase << ": " << qPrintable(lShown.join(S(", ")));
      }
      lPrevious = lValue;
      const QModelIndex lFirst = lModel->index(lRow, 0, pParent);
      if (lModel->rowCount(lFirst) > 0) {
        ++lGroups;
        lLevel(lFirst);
      }
    }
  };
  lLevel(QModelIndex());
  return lGroups;
}

// The section of the header whose caption is pCaption, or whose caption begins with it
// when pPrefix is set; -1 when there is none.
int ListHeaderSectionOf(const QHeaderView* pHeader, const QString& pCaption, bool pPrefix = false)
{
  const QAbstractItemModel* lModel = pHeader->model();
  for (int lSection = 0; lSection < lModel->columnCount(); ++lSection) {
    const QString lCaption = lModel->headerData(lSection, Qt::Horizontal).toString();
    if (pPrefix ? lCaption.startsWith(pCaption) : lCaption == pCaption)
      return lSection;
  }
  return -1;
}

} // namespace

// The extensions list, grouped by file type, is in the order its sort arrow shows after
// every fill: the groups and the extensions of each group, by Size and by Allocated, both
// ways. The files are made so that the two columns order the groups differently.
TEST_F(MainListActions, TheExtensionsListIsInTheOrderOfItsSortArrow)
{
  Open();
  const QString lRoot = fTemp.filePath(S("sizes"));
  const struct
  {
    const char* Name;
    int Count;
    int Bytes;
  } cFiles[] = {{"one%1.txt", 1, 9000},   {"small%1.log", 2, 200}, {"photo%1.jpg", 6, 100},
                {"clip%1.mp4", 1, 20000}, {"pack%1.zip", 4, 3000}, {"tool%1.py", 1, 30000}};
  for (const auto& lFile : cFiles)
    for (int i = 0; i < lFile.Count; ++i) {
      QFile lOut(lRoot + QLatin1Char('/') + S(lFile.Name).arg(i));
      ASSERT_TRUE(QDir().mkpath(lRoot));
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      ASSERT_EQ(lOut.write(QByteArray(lFile.Bytes, 'x')), lFile.Bytes);
    }
  WriteAndScan(lRoot, {S("inner/notes.txt")}, 50);
  ASSERT_TRUE(fSettings->GroupExtensionsByFileType());
  Action("ShowExtensionsListAction")->Execute();
  auto* lView = qobject_cast<TListPresenterView*>(View("ExtensionsList"));
  ASSERT_NE(lView, nullptr);
  Ref<IElementPresenter> lPresenter;
  ASSERT_TRUE(fForm->PresenterManager()->TryGetPresenter(PresenterIDExtensionsList, lPresenter));
  const QAbstractItemModelTester lTester(lView->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lView->model()->rowCount() > 2 && lView->TreeForm(); }, cGuardMs));
  Action("ExpandAllGroupsAction")->Execute();
  // The list as the scan left it.
  EXPECT_GT(ExpectRowsInTheArrowsOrder(lView, "after the scan"), 2);

  const struct
  {
    const char* Column;
    Qt::SortOrder Order;
  } cCases[] = {{"Size", Qt::DescendingOrder},
                {"Size", Qt::AscendingOrder},
                {"Allocated", Qt::DescendingOrder},
                {"Allocated", Qt::AscendingOrder}};
  for (const auto& lCase : cCases) {
    const std::string lName = std::string(lCase.Column) + (lCase.Order == Qt::DescendingOrder ? " down" : " up");
    QHeaderView* lHeader = lView->header();
    const int lSection = ListHeaderSectionOf(lHeader, S(lCase.Column));
    ASSERT_GE(lSection, 0) << lName;
    // A click on the header sorts by the column (largest first), a second one turns it.
    for (int lClick = 0;
         lClick < 2 && (lHeader->sortIndicatorSection() != lSection || lHeader->sortIndicatorOrder() != lCase.Order);
         ++lClick)
      QTest::mouseClick(lHeader->viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(lHeader->sectionViewportPosition(lSection) + lHeader->sectionSize(lSection) / 2,
                               lHeader->height() / 2));
    ASSERT_EQ(lHeader->sortIndicatorSection(), lSection) << lName;
    ASSERT_EQ(lHeader->sortIndicatorOrder(), lCase.Order) << lName;
    // The list filled anew, as after a scan or another folder: in that order at once.
    lPresenter->Update(fForm->CurrentNode(), ualFull);
    ASSERT_GT(lView->model()->rowCount(), 2) << lName;
    Action("ExpandAllGroupsAction")->Execute();
    EXPECT_GT(ExpectRowsInTheArrowsOrder(lView, lName), 2) << lName;
  }
}

// After View > Size the share columns of every list name Size, and after View > Allocated
// space Allocated again, as their bars show.
TEST_F(MainListActions, TheShareColumnsNameTheKindOfSizeShown)
{
  Open();
  ScanSample();
  const char* const cLists[] = {"DetailsList", "ExtensionsList", "UsersList"};
  const struct
  {
    const char* Action;
    const char* Caption;
  } cCases[] = {{"ActionShowSize", "% of Parent (Size)"}, {"ActionShowAllocated", "% of Parent (Allocated)"}};
  for (const auto& lCase : cCases) {
    Action(lCase.Action)->Execute();
    ASSERT_EQ(TModelSettings::Current()->DefaultViewTypeForPercent,
              Own(std::string_view(lCase.Action) == "ActionShowSize" ? vt_Size : vt_Allocated));
    for (const char* lList : cLists) {
      auto* lView = qobject_cast<TListPresenterView*>(View(lList));
      ASSERT_NE(lView, nullptr) << lList;
      const QAbstractItemModelTester lTester(lView->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
      const QHeaderView* lHeader = lView->header();
      ASSERT_GE(ListHeaderSectionOf(lHeader, S("% of Parent"), true), 0) << lList;
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            const int lSection = ListHeaderSectionOf(lHeader, S("% of Parent"), true);
            return lHeader->model()->headerData(lSection, Qt::Horizontal).toString() == S(lCase.Caption);
          },
          cGuardMs))
          << lList << " after " << lCase.Action << ": "
          << qPrintable(lHeader->model()
                            ->headerData(ListHeaderSectionOf(lHeader, S("% of Parent"), true), Qt::Horizontal)
                            .toString());
    }
  }
}

} // namespace ListActionsTest
