// The search window's e-mail and path-list import offscreen. The mail goes to an aiosmtpd
// peer on 127.0.0.1 and is read back with Python's email module: the current list only or
// every enabled list, all rows or the checked ones; a refused dialogue names the server and
// never the password; settings that cannot be used send nothing and ask. The import reads
// the list the command line's IMPORT reads into a list of its own, with the rows korvalin
// finds for the same list without a window; its rows are checked or not as asked, the
// vanished paths left out when asked; a file that cannot be read changes nothing. Taking the
// vanished rows out walks every list under the "Updating result lists" progress, and its
// cancel leaves the rows.
#include "classification/Qiv.SaveDialogProperties.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/threading/Qiv.Progress.h"
#include "core/threading/ThreadPool.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/search/Search.UI.Main.h"
#include "model/Qiv.ModelSettings.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Email.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "reports/text/Qiv.Mail.Cdo.h"
#include "reports/text/Qiv.Mail.Smtp.h"
#include "search/engine/Search.Threads.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "settings/Korvalin.Options.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/gui/search/SearchWindowTestSupport.h"
#include "tests/reports/text/SmtpSinkTestSupport.h"
#include "tests/search/SearchRunTestSupport.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.Presenters.h"
#include "windows/search/Search.UI.Main.Core.h"
#include "windows/search/Search.UI.Main.ResultCommands.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTableView>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>

namespace {

// Records the errors and task dialogs (any thread) and answers the task dialogs as queued
// (else with their default button).
class TMailRecordingDialogs : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivTaskDialogHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    std::lock_guard lGuard(fLock);
    fErrors.append(pTitle + S(": ") + pMessage);
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    std::lock_guard lGuard(fLock);
    TTaskDialogProperties lShown = pProperties;
    lShown.VerificationChecked = nullptr;
    fTasks.append(lShown);
    return fAnswers.isEmpty() ? pProperties.DefaultButton : fAnswers.takeFirst();
  }
  QStringList Errors()
  {
    std::lock_guard lGuard(fLock);
    return fErrors;
  }
  QList<TTaskDialogProperties> Tasks()
  {
    std::lock_guard lGuard(fLock);
    return fTasks;
  }
  void Answer(int pButton)
  {
    std::lock_guard lGuard(fLock);
    fAnswers.append(pButton);
  }

private:
  std::mutex fLock;
  QStringList fErrors;
  QList<TTaskDialogProperties> fTasks;
  QList<int> fAnswers;
};

// The settings a report reads, as korvalin publishes them from its settings.
class TMailPublishedSettings : public TGlobalOptions
{
public:
  void Fill(TModelSettings& pSettings)
  {
    InitializeDefaults();
    // No written report is opened with the desktop's opener.
    SetOpenSavedFiles(false);
    FillModelSettings(pSettings);
  }
};

class SearchWindowMailAndImport : public TSearchWindowCommandsTest
{
protected:
  void SetUp() override
  {
    static const bool lRegistered = [] {
      RegisterTextExporters();
      RegisterEmailExporters();
      TQivGlobalContainer::Build();
      return true;
    }();
    (void)lRegistered;
    TSearchWindowCommandsTest::SetUp();
    fDialogs = Make<TMailRecordingDialogs>();
    TDialog::SetHost(fDialogs);
    PublishMailSettings(QString(), 0);
  }
  void TearDown() override
  {
    TSearchWindowCommandsTest::TearDown();
    TDialog::SetHost(nullptr);
    TModelSettings::SetCurrent(nullptr);
  }

  // The main settings as a report reads them, with the mail defaults and the SMTP server
  // pServer:pPort (none: empty); pUser and pPassword sign in.
  void PublishMailSettings(const QString& pServer, int pPort, const QString& pUser = QString(),
                           const QString& pPassword = QString())
  {
    auto lSettings = std::make_shared<TModelSettings>();
    TMailPublishedSettings().Fill(*lSettings);
    const Ref<TCdoMessage> lDefaults = Make<TCdoMessage>();
    lDefaults->SetMailFrom(S("korvalin@example.test"));
    lDefaults->SetMailTo(S("results@example.test"));
    lDefaults->SetSubject(S("Search results"));
    lDefaults->SetFormat(mfText);
    const Ref<TSmtpTransportSettings> lServer = Make<TSmtpTransportSettings>();
    lServer->SetServerAddress(pServer);
    lServer->SetServerPort(pPort);
    lServer->SetUsername(pUser);
    lServer->SetPassword(pPassword);
    lServer->SetIsAuthenticationRequired(!pUser.isEmpty());
    lServer->SetUseSSL(false);
    lSettings->Mail = Ref<IMail>(lDefaults);
    lSettings->MailTransportSettings = Ref<ISmtpTransportSettings>(lServer);
    lSettings->EmailTransportSmtp = true;
    lSettings->MailAsPlainText = true;
    TModelSettings::SetCurrent(std::move(lSettings));
  }

  // An SMTP peer in its own folder; nil (with the test skipped) without aiosmtpd.
  std::unique_ptr<TSmtpSink> StartSink(const QString& pName, const QStringList& pOptions = {})
  {
    const QString lFolder = InHome(S("sink-") + pName);
    EXPECT_TRUE(QDir().mkpath(lFolder));
    auto lSink = std::make_unique<TSmtpSink>(lFolder, QString(), pOptions);
    EXPECT_GT(lSink->Port(), 0) << "the SMTP peer did not start";
    return lSink;
  }

  // pLines as the path list pName in the test's folder; its path.
  QString WriteList(const QString& pName, const QStringList& pLines)
  {
    const QString lFile = InHome(pName);
    QFile lOut(lFile);
    if (!lOut.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return QString();
    lOut.write((pLines.join(S("\n")) + S("\n")).toUtf8());
    return lFile;
  }

  // Imports pFile and waits for the window's end of the import; the count it reported
  // (-1: refused or no end).
  int Import(const QString& pFile, bool pExcludeNonExisting, TPresenterID* pID = nullptr)
  {
    QSignalSpy lImported(fForm.get(), &TSearchForm::PathListImported);
    if (!fForm->ReadPaths(pFile, pExcludeNonExisting))
      return -1;
    if (lImported.isEmpty() && !SearchRunTest::WaitOnMainThreadUntil([&lImported] {
          QCoreApplication::processEvents();
          return !lImported.isEmpty();
        }))
      return -1;
    if (pID)
      *pID = lImported.constFirst().at(0).value<TPresenterID>();
    return lImported.constFirst().at(1).toInt();
  }

  // Mails and waits until the peer has the message, or an error was shown.
  void MailAndWait(const TSmtpSink& pSink)
  {
    fForm->UpdateExportCommands();
    ASSERT_TRUE(fForm->Action("ExportEmailAction")->isEnabled());
    const qsizetype lBefore = pSink.Messages().size();
    fForm->Action("ExportEmailAction")->trigger();
    ASSERT_TRUE(SearchRunTest::WaitOnMainThreadUntil([&] {
      QCoreApplication::processEvents();
      return pSink.Messages().size() > lBefore || !fDialogs->Errors().isEmpty();
    }));
  }

  // The body of the last message the peer received.
  static QString LastBody(const TSmtpSink& pSink)
  {
    const QStringList lRead = ReadMailWithPython(pSink.Messages().constLast());
    return lRead.value(1);
  }

  QStringList Rows(const TPresenterID& pID) const
  {
    QStringList lPaths;
    if (const Ref<TFileSearchPresenter> lList = fForm->Presenter(pID))
      for (const Ref<IHierarchicalObject>& lItem : lList->GetAsArray(ms_All))
        lPaths.append(lItem->GetFullPath());
    lPaths.sort();
    return lPaths;
  }

  Ref<TMailRecordingDialogs> fDialogs;
};

// The mail holds the current list, or every enabled list, and all rows or the checked ones.
TEST_F(SearchWindowMailAndImport, TheMailHoldsTheListsAndRowsTheSettingsName)
{
  if (const std::string lReason = SmtpSinkUnavailableReason(); !lReason.empty())
    GTEST_SKIP() << lReason;
  const auto lSink = StartSink(S("lists"));
  ASSERT_GT(lSink->Port(), 0);
  PublishMailSettings(S("127.0.0.1"), lSink->Port());
  ASSERT_TRUE(SearchTextFiles());
  // A second list with results: d.log imported.
  TPresenterID lImported;
  ASSERT_EQ(Import(WriteList(S("logs.txt"), {InHome(S("T/d.log"))}), false, &lImported), 1);
  ASSERT_EQ(fForm->GetCurrentSearchType(), lImported);
  fForm->SetSearchTypeEnabled(PresenterIDBasicSearch, true);
  fForm->ShowPresenter(lImported);
  const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
  struct TCase
  {
    const char* What;
    TPresenterID Current;
    bool AllLists;
    bool CheckedOnly;
    QStringList In;
    QStringList Out;
  };
  const TCase cCases[] = {
      {"current list", lImported, false, false, {S("d.log")}, {S("a.txt"), S("b.txt"), S("c.txt")}},
      {"other current list", PresenterIDBasicSearch, false, false, {S("a.txt"), S("b.txt"), S("c.txt")}, {S("d.log")}},
      {"all lists", lImported, true, false, {S("a.txt"), S("b.txt"), S("c.txt"), S("d.log")}, {}},
      {"checked only", PresenterIDBasicSearch, false, true, {S("c.txt")}, {S("a.txt"), S("b.txt"), S("d.log")}},
  };
  // c.txt alone is checked in the basic search's list.
  const Ref<TFileSearchPresenter> lBasic = fForm->Presenter(PresenterIDBasicSearch);
  fForm->ShowPresenter(PresenterIDBasicSearch);
  TSearchResultCommands::CheckMatching(*lBasic, TSearchResultCommands::CreateMatchAllExpression(), ms_All, false);
  QTableView* lView = fForm->ResultList(PresenterIDBasicSearch);
  lView->clearSelection();
  for (int lRow = 0; lRow < lView->model()->rowCount(); ++lRow)
    if (lView->model()->index(lRow, 0).data().toString() == S("c.txt"))
      lView->selectRow(lRow);
  TSearchResultCommands::CheckMatching(*lBasic, TSearchResultCommands::CreateMatchAllExpression(), ms_Selected, true);
  lView->clearSelection();
  ASSERT_EQ(lBasic->GetAsArray(ms_Checked).size(), 1);
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    lWindow->EmailExportAllLists = lCase.AllLists;
    lWindow->EmailCheckedItemsOnly = lCase.CheckedOnly;
    fForm->ShowPresenter(lCase.Current);
    MailAndWait(*lSink);
    ASSERT_TRUE(fDialogs->Errors().isEmpty()) << fDialogs->Errors().join(u'\n').toStdString();
    const QStringList lRead = ReadMailWithPython(lSink->Messages().constLast());
    EXPECT_EQ(lRead.value(0), S("subject\tSearch results"));
    const QString lBody = lRead.value(1);
    for (const QString& lName : lCase.In)
      EXPECT_TRUE(lBody.contains(lName)) << lName.toStdString() << " in " << lBody.toStdString();
    for (const QString& lName : lCase.Out)
      EXPECT_FALSE(lBody.contains(lName)) << lName.toStdString() << " in " << lBody.toStdString();
  }
}

// A dialogue the server refuses: the error names the server, never the password, and
// nothing arrives. Settings without a server send nothing and ask whether to review them.
TEST_F(SearchWindowMailAndImport, RefusedMailNamesTheServerAndUnusableSettingsAsk)
{
  if (const std::string lReason = SmtpSinkUnavailableReason(); !lReason.empty())
    GTEST_SKIP() << lReason;
  const QString cPassword = S("s3cret-Pa55-w0rd");
  const auto lSink = StartSink(S("refusing"), {S("--user"), S("searcher"), S("--password"), cPassword});
  ASSERT_GT(lSink->Port(), 0);
  ASSERT_TRUE(SearchTextFiles());
  // A password over a connection without encryption is never sent.
  PublishMailSettings(S("127.0.0.1"), lSink->Port(), S("searcher"), cPassword);
  MailAndWait(*lSink);
  const QStringList lErrors = fDialogs->Errors();
  ASSERT_EQ(lErrors.size(), 1) << lErrors.join(u'\n').toStdString();
  EXPECT_TRUE(lErrors.constFirst().contains(S("127.0.0.1:%1").arg(lSink->Port())))
      << lErrors.constFirst().toStdString();
  EXPECT_FALSE(lErrors.constFirst().contains(cPassword));
  EXPECT_EQ(lSink->Messages().size(), 0);
  EXPECT_TRUE(lSink->Log(S("auth.log")).isEmpty());

  // No server at all: the question, answered Cancel; nothing is sent, no options dialog.
  PublishMailSettings(QString(), 25);
  fDialogs->Answer(101);
  fForm->Action("ExportEmailAction")->trigger();
  const QList<TTaskDialogProperties> lTasks = fDialogs->Tasks();
  ASSERT_EQ(lTasks.size(), 1);
  EXPECT_EQ(lTasks.constFirst().Title, S("Invalid email settings"));
  EXPECT_FALSE(lTasks.constFirst().Text.isEmpty());
  ASSERT_EQ(lTasks.constFirst().CommandButtons.size(), 2);
  EXPECT_EQ(lTasks.constFirst().CommandButtons[0].Caption, S("Review settings"));
  EXPECT_EQ(fDialogs->Errors().size(), 1) << fDialogs->Errors().join(u'\n').toStdString();
  EXPECT_EQ(lSink->Messages().size(), 0);
}

#ifdef KORVALIN_EXECUTABLE_BUILT

// The import's rows are the ones korvalin imports from the same list without a window; the
// list is named after the file, enabled and shown, and its rows checked or not as asked.
TEST_F(SearchWindowMailAndImport, ImportFillsAListOfItsOwnAsTheSearchWithoutAWindow)
{
  ASSERT_TRUE(WriteSizedFiles(fHome.path(), {S("L/one.bin=10"), S("L/deep/two.bin=20"), S("L/three.dat=30")}));
  const QString lList =
      WriteList(S("list.txt"), {InHome(S("L/one.bin")), InHome(S("L/deep/two.bin")), S(""), InHome(S("L/three.dat"))});
  const qsizetype lTypes = fForm->SearchTypes().Entries().size();
  const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
  for (const bool lCheck : {true, false}) {
    SCOPED_TRACE(lCheck ? "checked" : "unchecked");
    lWindow->CheckImportedPaths = lCheck;
    TPresenterID lID;
    ASSERT_EQ(Import(lList, false, &lID), 3);
    ASSERT_FALSE(lID.isNull());
    EXPECT_EQ(fForm->SearchTypes().Entries().size(), lTypes + (lCheck ? 1 : 2));
    EXPECT_EQ(fForm->SearchTypes().Entry(lID).Caption, S("list.txt"));
    EXPECT_TRUE(fForm->GetSearchTypeEnabled(lID));
    EXPECT_EQ(fForm->GetCurrentSearchType(), lID);
    const Ref<TFileSearchPresenter> lPresenter = fForm->Presenter(lID);
    ASSERT_TRUE(lPresenter);
    EXPECT_EQ(lPresenter->GetAsArray(ms_Checked).size(), lCheck ? 3 : 0);
    QAbstractItemModelTester lTester(fForm->ResultList(lID)->model(),
                                     QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(fForm->ResultList(lID)->model()->rowCount(), 3);

    // The same list without a window.
    const QString lOut = InHome(S("headless-paths.txt"));
    QFile::remove(lOut);
    ASSERT_TRUE(QDir().mkpath(InHome(S("run"))));
    const KorvalinRun::TRun lRun =
        KorvalinRun::Run({S("/SEARCH"), S("/NOGUI"), S("/IMPORT"), lList, S("/EXPORTPATHSLIST"), lOut},
                         KorvalinRun::Options(InHome(S("run"))));
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    QFile lHeadless(lOut);
    ASSERT_TRUE(lHeadless.open(QIODevice::ReadOnly));
    QStringList lHeadlessRows;
    for (QString lLine : QString::fromUtf8(lHeadless.readAll()).split(u'\n')) {
      lLine.remove(QChar(0xFEFF));
      if (!lLine.trimmed().isEmpty())
        lHeadlessRows.append(lLine.trimmed());
    }
    lHeadlessRows.sort();
    EXPECT_EQ(Rows(lID), lHeadlessRows);
  }
}

#endif

// With "Exclude non existing paths" a vanished path is no row; the dialog offers the list's
// kinds and the two check boxes with the settings' states and keeps what the user chose.
TEST_F(SearchWindowMailAndImport, TheDialogKeepsItsChoicesAndVanishedPathsStayOut)
{
  ASSERT_TRUE(WriteSizedFiles(fHome.path(), {S("V/here.txt=10"), S("V/also.txt=20")}));
  const QString lList =
      WriteList(S("vanished.lst"), {InHome(S("V/here.txt")), InHome(S("V/gone.txt")), InHome(S("V/also.txt"))});
  const Ref<TGlobalSearchOptions> lWindow = GlobalSearchOptions();
  lWindow->ImportExcludeNonExistingPaths = false;
  lWindow->CheckImportedPaths = true;
  int lAsked = 0;
  fForm->SetImportDialog([&](TQivSaveDialogProperties& pProperties) {
    ++lAsked;
    EXPECT_EQ(pProperties.Title, S("Import path list"));
    EXPECT_EQ(pProperties.FileFilterSelected, ffText);
    for (const TFileFilter lType : {ffAllFiles, ffText, ffCsv})
      EXPECT_TRUE(pProperties.FileFilters.Contains(lType)) << int(lType);
    EXPECT_FALSE(pProperties.FileFilters.Contains(ffHtml));
    EXPECT_EQ(pProperties.CheckBoxCaption1, S("Exclude non existing paths"));
    EXPECT_EQ(pProperties.CheckBoxCaption2, S("Checkmark imported files"));
    EXPECT_FALSE(pProperties.CheckState1);
    EXPECT_TRUE(pProperties.CheckState2);
    pProperties.FileName = lList;
    pProperties.CheckState1 = true;
    pProperties.CheckState2 = false;
    return true;
  });
  QSignalSpy lImported(fForm.get(), &TSearchForm::PathListImported);
  fForm->UpdateExportCommands();
  ASSERT_TRUE(fForm->Action("ImportPathsAction")->isEnabled());
  fForm->Action("ImportPathsAction")->trigger();
  ASSERT_TRUE(lImported.count() > 0 || SearchRunTest::WaitOnMainThreadUntil([&lImported] {
                QCoreApplication::processEvents();
                return lImported.count() > 0;
              }));
  EXPECT_EQ(lAsked, 1);
  EXPECT_TRUE(lWindow->ImportExcludeNonExistingPaths);
  EXPECT_FALSE(lWindow->CheckImportedPaths);
  const TPresenterID lID = lImported.constFirst().at(0).value<TPresenterID>();
  EXPECT_EQ(lImported.constFirst().at(1).toInt(), 2);
  EXPECT_EQ(Rows(lID), (QStringList{InHome(S("V/also.txt")), InHome(S("V/here.txt"))}));
  EXPECT_EQ(fForm->Presenter(lID)->GetAsArray(ms_Checked).size(), 0);
  EXPECT_TRUE(fDialogs->Errors().isEmpty()) << fDialogs->Errors().join(u'\n').toStdString();

  // Cancelled: nothing is imported and the settings stay.
  fForm->SetImportDialog([](TQivSaveDialogProperties&) { return false; });
  const qsizetype lTypes = fForm->SearchTypes().Entries().size();
  EXPECT_FALSE(fForm->ShowImportDialog());
  EXPECT_EQ(fForm->SearchTypes().Entries().size(), lTypes);
  EXPECT_TRUE(lWindow->ImportExcludeNonExistingPaths);
}

// A list of duplicate groups (a name line, its files indented) fills the duplicate search's
// list: no list of its own.
TEST_F(SearchWindowMailAndImport, AListOfGroupsFillsTheDuplicateSearch)
{
  ASSERT_TRUE(WriteSizedFiles(fHome.path(), {S("G/a/same.bin=40"), S("G/b/same.bin=40")}));
  const QString lList = WriteList(
      S("groups.txt"), {S("same.bin"), S("   ") + InHome(S("G/a/same.bin")), S("   ") + InHome(S("G/b/same.bin"))});
  const qsizetype lTypes = fForm->SearchTypes().Entries().size();
  TPresenterID lID;
  EXPECT_GT(Import(lList, false, &lID), 0);
  EXPECT_EQ(lID, PresenterIDDuplicatesSearch);
  EXPECT_EQ(fForm->SearchTypes().Entries().size(), lTypes);
  EXPECT_EQ(fForm->GetCurrentSearchType(), PresenterIDDuplicatesSearch);
  QStringList lFiles;
  for (const QString& lPath : Rows(PresenterIDDuplicatesSearch))
    if (lPath.endsWith(S(".bin")) && lPath.contains(u'/'))
      lFiles.append(lPath);
  EXPECT_TRUE(lFiles.contains(InHome(S("G/a/same.bin")))) << lFiles.join(u' ').toStdString();
  EXPECT_TRUE(lFiles.contains(InHome(S("G/b/same.bin")))) << lFiles.join(u' ').toStdString();
}

// A file that cannot be read or is no path list: its error, naming the file, and the
// window as it was; a list without a path imports nothing and says so with the count 0.
TEST_F(SearchWindowMailAndImport, AnUnreadableOrMalformedListChangesNothing)
{
  ASSERT_TRUE(SearchTextFiles());
  const QStringList lBasicRows = Rows(PresenterIDBasicSearch);
  ASSERT_EQ(lBasicRows.size(), 3);
  ASSERT_TRUE(QDir().mkpath(InHome(S("a-folder"))));
  const QString lLong = WriteList(S("long.txt"), {InHome(S("T/a.txt")), QString(70 * 1024, u'x')});
  QFile lUtf16(InHome(S("utf16be.txt")));
  ASSERT_TRUE(lUtf16.open(QIODevice::WriteOnly));
  lUtf16.write(QByteArray("\xFE\xFF\0/\0a", 6));
  lUtf16.close();
  const struct
  {
    const char* What;
    QString File;
  } cCases[] = {{"missing", InHome(S("no-such-list.txt"))},
                {"folder", InHome(S("a-folder"))},
                {"line too long", lLong},
                {"unknown encoding", InHome(S("utf16be.txt"))}};
  const qsizetype lTypes = fForm->SearchTypes().Entries().size();
  const TPresenterID lCurrent = fForm->GetCurrentSearchType();
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    const qsizetype lErrors = fDialogs->Errors().size();
    QSignalSpy lImported(fForm.get(), &TSearchForm::PathListImported);
    EXPECT_FALSE(fForm->ReadPaths(lCase.File, false));
    ASSERT_EQ(fDialogs->Errors().size(), lErrors + 1);
    EXPECT_TRUE(fDialogs->Errors().constLast().contains(QFileInfo(lCase.File).fileName()))
        << fDialogs->Errors().constLast().toStdString();
    EXPECT_TRUE(lImported.isEmpty());
    EXPECT_EQ(fForm->SearchTypes().Entries().size(), lTypes);
    EXPECT_EQ(fForm->GetCurrentSearchType(), lCurrent);
    EXPECT_EQ(Rows(PresenterIDBasicSearch), lBasicRows);
    EXPECT_FALSE(fForm->Core()->ImportRunning());
  }
  // Only blank lines: "No files imported", the count 0, no list.
  TPresenterID lID = PresenterIDBasicSearch;
  EXPECT_EQ(Import(WriteList(S("blank.txt"), {S(""), S("   ")}), false, &lID), 0);
  EXPECT_TRUE(lID.isNull());
  EXPECT_EQ(fForm->SearchTypes().Entries().size(), lTypes);
  EXPECT_EQ(Rows(PresenterIDBasicSearch), lBasicRows);
  ASSERT_FALSE(fDialogs->Tasks().isEmpty());
  EXPECT_EQ(fDialogs->Tasks().constLast().Title, S("No files imported"));
}

// The progress of a walk through the result lists: its caption and rows recorded, cancelled
// at once when asked.
// Other progress (a file operation's, on its threads) is counted apart and never cancelled.
class TListsProgress : public TDummyProgressControl
{
public:
  void Show() override
  {
    TDummyProgressControl::Show();
    fOurs = GetCaption() == S("Updating result lists");
    if (!fOurs)
      return;
    ++sShown;
    sCaption = GetCaption();
    sMax = GetMax();
    if (sCancelAtStart)
      Cancel();
  }
  void Close() override
  {
    if (fOurs)
      ++sClosed;
  }

  static inline std::atomic<int> sShown = 0;
  static inline std::atomic<int> sClosed = 0;
  static inline QString sCaption;
  static inline int sMax = 0;
  static inline std::atomic<bool> sCancelAtStart = false;

private:
  bool fOurs = false;
};

// "Remove vanished": every list's rows walked under the progress; a cancel keeps them all.
TEST_F(SearchWindowMailAndImport, RemovingVanishedRowsShowsTheProgressAndItsCancelKeepsThem)
{
  ASSERT_TRUE(SearchTextFiles());
  ASSERT_EQ(Rows(PresenterIDBasicSearch).size(), 3);
  ASSERT_TRUE(QFile::remove(InHome(S("T/sub/b.txt"))));
  ASSERT_TRUE(QFile::remove(InHome(S("T/sub/c.txt"))));
  RegisterProgressDialogCreator(
      [](QObject*, TProgressDialogOptions pOptions, uint32_t, const QString&) -> Ref<IQivProgressControl> {
        EXPECT_NE(pOptions & PROGDLG_MODAL, 0);
        return Make<TListsProgress>();
      });
  for (const bool lCancel : {true, false}) {
    SCOPED_TRACE(lCancel ? "cancelled" : "to its end");
    TListsProgress::sShown = TListsProgress::sClosed = 0;
    TListsProgress::sCancelAtStart = lCancel;
    EXPECT_EQ(fForm->RemoveNonExisting(), lCancel ? 0 : 2);
    EXPECT_EQ(TListsProgress::sShown, 1);
    EXPECT_EQ(TListsProgress::sClosed, 1);
    EXPECT_EQ(TListsProgress::sCaption, S("Updating result lists"));
    EXPECT_EQ(TListsProgress::sMax, 3);
    EXPECT_EQ(Rows(PresenterIDBasicSearch),
              lCancel ? (QStringList{InHome(S("T/a.txt")), InHome(S("T/sub/b.txt")), InHome(S("T/sub/c.txt"))})
                      : QStringList{InHome(S("T/a.txt"))});
  }
  RegisterProgressDialogCreator(nullptr);
}

// The rows a move took away leave the lists under the same progress; cancelled, they stay.
TEST_F(SearchWindowMailAndImport, MovedRowsLeaveUnderTheProgressAndItsCancelKeepsThem)
{
  RegisterProgressDialogCreator([](QObject*, TProgressDialogOptions, uint32_t,
                                   const QString&) -> Ref<IQivProgressControl> { return Make<TListsProgress>(); });
  for (const bool lCancel : {true, false}) {
    SCOPED_TRACE(lCancel ? "cancelled" : "to its end");
    ASSERT_TRUE(SearchTextFiles());
    const QString lTarget = InHome(lCancel ? S("moved-1") : S("moved-2"));
    ASSERT_TRUE(QDir().mkpath(lTarget));
    const Ref<TFileSearchPresenter> lList = fForm->Presenter(PresenterIDBasicSearch);
    TSearchResultCommands::CheckMatching(*lList, TSearchResultCommands::CreateMatchAllExpression(), ms_All, true);
    fForm->UpdateFileCommands();
    fMainSettings.SetLastUsedFileOperationOptions(
        TFileOperationOptions::Create(lTarget, MoveOperation, {}, KeepExisting, 0));
    fForm->SetFileOperationDialog([](TMoveToDialogCore&) { return TMoveDialogResult::Execute; });
    TListsProgress::sShown = 0;
    TListsProgress::sClosed = 0;
    TListsProgress::sCancelAtStart = lCancel;
    QSignalSpy lEnded(fForm.get(), &TSearchForm::FileOperationEnded);
    ASSERT_EQ(fForm->RunOnChecked(TSearchFileCommand::MoveChecked), TMoveDialogResult::Execute);
    ASSERT_TRUE(lEnded.count() > 0 || lEnded.wait(60000));
    // The files went: the lists are out of date until their rows leave.
    for (const char* lMoved : {"T/a.txt", "T/sub/b.txt", "T/sub/c.txt"})
      EXPECT_FALSE(QFileInfo::exists(InHome(S(lMoved)))) << lMoved;
    EXPECT_EQ(TListsProgress::sShown.load(), 1);
    EXPECT_EQ(TListsProgress::sClosed.load(), 1);
    EXPECT_EQ(TListsProgress::sMax, 3);
    if (lCancel) {
      QCoreApplication::processEvents();
      EXPECT_EQ(Rows(PresenterIDBasicSearch).size(), 3);
    } else {
      EXPECT_TRUE(SearchRunTest::WaitOnMainThreadUntil([&] {
        QCoreApplication::processEvents();
        return Rows(PresenterIDBasicSearch).isEmpty();
      })) << Rows(PresenterIDBasicSearch).join(u' ').toStdString();
    }
    fForm->ClearResults({});
    QDir(InHome(S("T"))).removeRecursively();
  }
  RegisterProgressDialogCreator(nullptr);
}

// While a search runs the path-list import is not offered, and a list read then is refused
// with the window unchanged; once the search has ended the import is offered again.
TEST_F(SearchWindowMailAndImport, TheImportWaitsWhileASearchRuns)
{
  ASSERT_TRUE(WriteSizedFiles(fHome.path(), {S("R/one.txt=1")}));
  const QString lList = WriteList(S("list.txt"), {InHome(S("R/one.txt"))});
  QAction* lImport = fForm->Action("ImportPathsAction");
  ASSERT_TRUE(lImport->isEnabled());
  fSettings->ScanPaths = {InHome(S("R"))};
  // A search of the basic search's id whose pool holds its walk until resumed.
  const Ref<TSearch> lSearch = Make<TSearch>();
  TSearchContainer::Instance()->RegisterSearch(lSearch, {PresenterIDBasicSearch});
  Supports<IPausable>(lSearch->GetThreadPool())->SetPaused(true);
  lSearch->Start({PresenterIDBasicSearch});
  ASSERT_TRUE(SearchRunTest::WaitOnMainThreadUntil([&] {
    QCoreApplication::processEvents();
    return fForm->IsAnySearchRunning() && fForm->SearchProgress()->isVisible();
  }));
  EXPECT_FALSE(lImport->isEnabled());
  const qsizetype lTypes = fForm->SearchTypes().Entries().size();
  int lAsked = 0;
  fForm->SetImportDialog([&](TQivSaveDialogProperties& pProperties) {
    ++lAsked;
    pProperties.FileName = lList;
    return true;
  });
  QSignalSpy lImported(fForm.get(), &TSearchForm::PathListImported);
  EXPECT_FALSE(fForm->ReadPaths(lList, false));
  EXPECT_FALSE(fForm->ShowImportDialog());
  QCoreApplication::processEvents();
  EXPECT_EQ(lImported.count(), 0);
  EXPECT_EQ(fForm->SearchTypes().Entries().size(), lTypes);

  Supports<IPausable>(lSearch->GetThreadPool())->SetPaused(false);
  ASSERT_TRUE(SearchRunTest::WaitOnMainThreadUntil([&] {
    QCoreApplication::processEvents();
    return !fForm->IsAnySearchRunning() && !fForm->SearchProgress()->isVisible();
  }));
  EXPECT_TRUE(lImport->isEnabled());
  fForm->SetImportDialog([](TQivSaveDialogProperties&) { return false; });
  EXPECT_EQ(Import(lList, false), 1);
}

} // namespace
