// The scan-target picker offscreen: the cards offered for the registered prefixes, the
// addresses routed into their cards and read back, the delayed folder selection, the address
// edit (typed text kept as typed, credentials never shown), the clipboard taken over on
// showing (bounded, only cloud and remote addresses), confirming (trimmed values, double
// clicks), the Directory card's bar and tree following each other (and a path typed into
// the bar, also key by key with its completion list open), the drive list's model under the
// model tester, and accessible names.
#include "core/system/Qiv.Registry.h"
#include "gui/foundation/Qiv.UI.Panel.Navigation.h"
#include "gui/pickers/Qiv.UI.ScanTargetPopup.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/shell/Qiv.UI.Shell.AutoComplete.h"
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "gui/shell/QivShellBreadCrumbBar.Editor.h"
#include "gui/shell/QivShellBreadCrumbBar.Shell.h"
#include "tests/gui/pickers/ScanTargetTestSupport.h"
#include "tests/platform/RegistryTestFolder.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Generous: the events awaited end the waits.
constexpr int cGuardMs = 30000;

QString S(const char* pText)
{
  return QString::fromUtf8(pText);
}

TURL Parsed(const char* pText)
{
  TURL lResult;
  EXPECT_TRUE(TURL::TryParse(S(pText), lResult)) << pText;
  return lResult;
}

// A picker with the remote prefixes registered and an empty clipboard.
struct TPicker
{
  TPicker()
  {
    scantargettest::RegisterRemotePrefixes();
    Window.ClipboardText = [] { return QString(); };
  }
  ~TPicker() { scantargettest::WaitUntilDrivesRead(Window.findChild<TQivDriveList*>(QStringLiteral("DriveList"))); }
  template <class T>
  T* Child(const char* pName) const
  {
    T* lChild = Window.findChild<T*>(S(pName));
    EXPECT_NE(lChild, nullptr) << pName;
    return lChild;
  }
  QLineEdit* Edit(const char* pName) const { return Child<QLineEdit>(pName); }
  QString Card() const { return Window.ActiveCard()->objectName(); }
  bool EntryShown(const char* pName) const { return Child<TNavigationPanel>(pName)->isVisibleTo(&Window); }
  void Show()
  {
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  }

  TScanTargetPopup Window;
};

TEST(ScanTargetPopup, CardsFollowTheRegisteredPrefixesAndTheVisibleList)
{
  struct TCase
  {
    QStringList Visible;
    QList<const char*> Shown;
    QList<const char*> Hidden;
  };
  const TCase cCases[] = {
      {{},
       {"NavigationPanelDrives", "NavigationPanelDirectory", "NavigationPanelSSH", "NavigationPanelS3",
        "NavigationPanelAzure", "NavigationPanelWebdav", "NavigationPanelSharepoint"},
       {"NavigationPanelSuggested"}},
      {{S("ssh:")},
       {"NavigationPanelDrives", "NavigationPanelDirectory", "NavigationPanelSSH"},
       {"NavigationPanelS3", "NavigationPanelAzure", "NavigationPanelWebdav", "NavigationPanelSharepoint"}},
      // s3c: alone still shows the S3 card; a prefix nothing registers shows nothing.
      {{S("s3c:"), S("outlook:")},
       {"NavigationPanelS3"},
       {"NavigationPanelSSH", "NavigationPanelWebdav", "NavigationPanelSharepoint"}},
      {{S("sharepoint:")}, {"NavigationPanelSharepoint"}, {"NavigationPanelS3", "NavigationPanelWebdav"}},
  };
  for (const TCase& lCase : cCases) {
    TPicker lPicker;
    lPicker.Window.fVisibleProtocols = lCase.Visible;
    lPicker.Show();
    for (const char* lName : lCase.Shown) {
      EXPECT_TRUE(lPicker.EntryShown(lName)) << lName << " with " << lCase.Visible.join(u',').toStdString();
    }
    for (const char* lName : lCase.Hidden) {
      EXPECT_FALSE(lPicker.EntryShown(lName)) << lName << " with " << lCase.Visible.join(u',').toStdString();
    }
    // Kinds without a target here have no card at all.
    for (const char* lMissing : {"CardOutlook", "CardGoogle"}) {
      EXPECT_EQ(lPicker.Window.findChild<QWidget*>(S(lMissing)), nullptr) << lMissing;
    }
  }
  // Suggested paths bring their card.
  TPicker lSuggested;
  lSuggested.Window.fSuggestedPaths = std::make_shared<QMap<QString, bool>>();
  lSuggested.Window.fSuggestedPaths->insert(QDir::tempPath(), true);
  lSuggested.Show();
  EXPECT_TRUE(lSuggested.EntryShown("NavigationPanelSuggested"));
}

TEST(ScanTargetPopup, AddressesGoToTheirCardsAndReadBack)
{
  struct TCase
  {
    const char* Address;
    const char* Card;
    QList<QPair<const char*, const char*>> Edits;
    const char* ReadBack; // the address the card gives, AsUrl
  };
  const TCase cCases[] = {
      // An S3-compatible address: the path's first segment and below are the bucket.
      {"s3c://H/bucket/a/b",
       "CardS3",
       {{"S3CompatibleBucketNameEdit", "bucket/a/b"}, {"S3CompatibleEndpointEdit", "H"}},
       "s3c://H/bucket/a/b"},
      {"s3c://minio.local:9000/photos",
       "CardS3",
       {{"S3CompatibleEndpointEdit", "minio.local:9000"}},
       "s3c://minio.local:9000/photos"},
      {"s3://media/2025",
       "CardS3",
       {{"AmazonS3BucketNameEdit", "media"}, {"AmazonS3PathEdit", "/2025"}},
       "s3://media/2025"},
      {"ssh://ann@files.example/srv/data",
       "CardSSH",
       {{"SSHServernameEdit", "files.example"}, {"SSHPathEdit", "/srv/data"}, {"SSHUsernameEdit", "ann"}},
       "ssh://ann@files.example/srv/data"},
      {"webdav://dav.example/docs",
       "CardWebdav",
       {{"WebdavServernameEdit", "dav.example"}, {"WebdavPathEdit", "/docs"}},
       "https://dav.example/docs"},
      {"http://dav.example/docs",
       "CardWebdav",
       {{"WebdavServernameEdit", "http://dav.example"}},
       "http://dav.example/docs"},
      {"azureblob://acct@cont//dir/sub",
       "CardAzure",
       {{"AzureContainerNameEdit", "cont"}, {"AzurePathEdit", "dir/sub"}, {"AzureAccountNameEdit", "acct"}},
       "azureblob://acct@cont/dir/sub"},
      // A SharePoint online address: the whole web address in the card, the login apart.
      {"https://ann@contoso.sharepoint.com/sites/team/Shared%20Documents",
       "CardSharepoint",
       {{"SharepointAddressEdit", "https://contoso.sharepoint.com/sites/team/Shared Documents"},
        {"SharepointUsernameEdit", "ann"}},
       "https://ann@contoso.sharepoint.com/sites/team/Shared%20Documents"},
  };
  for (const TCase& lCase : cCases) {
    TPicker lPicker;
    lPicker.Window.SetScanTarget(Parsed(lCase.Address));
    EXPECT_EQ(lPicker.Card(), S(lCase.Card)) << lCase.Address;
    for (const auto& [lEdit, lText] : lCase.Edits) {
      EXPECT_EQ(lPicker.Edit(lEdit)->text(), S(lText)) << lCase.Address << " " << lEdit;
    }
    EXPECT_EQ(lPicker.Window.ScanTarget().AsUrl(), S(lCase.ReadBack)) << lCase.Address;
  }
}

TEST(ScanTargetPopup, AnAddressOfAKindNotOfferedChangesNothing)
{
  TPicker lPicker;
  lPicker.Window.fVisibleProtocols = {S("ssh:")};
  for (const char* lAddress : {"s3://media/2025", "webdav://dav.example/docs", "outlook://*", "gdrive://"}) {
    lPicker.Window.SetScanTarget(Parsed(lAddress));
    EXPECT_EQ(lPicker.Card(), S("CardDrives")) << lAddress;
  }
  lPicker.Window.SetScanTarget(Parsed("ssh://files.example/srv"));
  EXPECT_EQ(lPicker.Card(), S("CardSSH"));
}

TEST(ScanTargetPopup, ADriveRootGoesToTheDrivesAndAFolderIsSelectedInTheTreeAfterTheDelay)
{
  TPicker lPicker;
  TURL lRoot = TURL::Empty();
  lRoot.Path = S("/");
  lPicker.Window.SetScanTarget(lRoot);
  EXPECT_EQ(lPicker.Card(), S("CardDrives"));
  EXPECT_EQ(lPicker.Child<TQivDriveList>("DriveList")->SelectedPath(), S("/"));
  EXPECT_EQ(lPicker.Window.ScanTarget().Path, S("/"));
  EXPECT_TRUE(lPicker.Window.CanConfirm());

  // Shown, as the browser shows it right after handing over the address.
  lPicker.Show();
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lPath = lFolder.path() + S("/Projects/notes");
  ASSERT_TRUE(QDir().mkpath(lPath));
  auto* lTree = lPicker.Child<TQivShellTree>("FileSystemShellTree");
  QSignalSpy lApplied(&lPicker.Window, &TScanTargetPopup::TreeSelectionApplied);
  TURL lFolderAddress = TURL::Empty();
  lFolderAddress.Path = lPath;
  lPicker.Window.SetScanTarget(lFolderAddress);
  EXPECT_EQ(lPicker.Card(), S("CardDirectory"));
  // Nothing is selected before the delay has passed.
  EXPECT_NE(lPicker.Child<TQivShellTree>("FileSystemShellTree")->SelectedFolder(), lPath);
  ASSERT_TRUE(lApplied.wait(cGuardMs));
  EXPECT_EQ(lApplied.first().first().toString(), lPath);
  EXPECT_EQ(lPicker.Child<TQivShellTree>("FileSystemShellTree")->SelectedFolder(), lPath);
  EXPECT_EQ(lPicker.Window.ScanTarget().Path, lPath);

  // A double click on the folder confirms it.
  QSignalSpy lClosed(&lPicker.Window, &TScanTargetPopup::Closed);
  ASSERT_TRUE(lTree->currentIndex().isValid());
  lTree->scrollTo(lTree->currentIndex());
  const QRect lRect = lTree->visualRect(lTree->currentIndex());
  ASSERT_TRUE(lRect.isValid());
  QTest::mouseClick(lTree->viewport(), Qt::LeftButton, {}, lRect.center());
  QTest::mouseDClick(lTree->viewport(), Qt::LeftButton, {}, lRect.center());
  ASSERT_EQ(lClosed.size(), 1);
  EXPECT_EQ(lPicker.Window.ModalResult(), mrOk);
  EXPECT_EQ(lPicker.Window.ScanTarget().Path, lPath);
}

TEST(ScanTargetPopup, AWindowClosedBeforeTheDelaySelectsNothingLater)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  TURL lAddress = TURL::Empty();
  lAddress.Path = lFolder.path();
  {
    TPicker lGone;
    lGone.Window.SetScanTarget(lAddress);
  }
  // A second window's selection arrives after the first's would have: the first's was
  // dropped without touching the window that went (the sanitizer builds see a late one).
  TPicker lPicker;
  QSignalSpy lApplied(&lPicker.Window, &TScanTargetPopup::TreeSelectionApplied);
  lPicker.Window.SetScanTarget(lAddress);
  ASSERT_TRUE(lApplied.wait(cGuardMs));
  EXPECT_EQ(lApplied.size(), 1);
}

// Shows a folder in the Directory card and waits until the tree has selected it.
void ShowFolder(TScanTargetPopup& pWindow, const QString& pPath)
{
  QSignalSpy lApplied(&pWindow, &TScanTargetPopup::TreeSelectionApplied);
  TURL lAddress = TURL::Empty();
  lAddress.Path = pPath;
  pWindow.SetScanTarget(lAddress);
  ASSERT_TRUE(lApplied.wait(cGuardMs));
}

TEST(ScanTargetPopup, TheDirectoryCardsBarAndTreeFollowEachOther)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lProjects = lFolder.path() + S("/Projects");
  const QString lNotes = lProjects + S("/notes");
  const QString lOther = lFolder.path() + S("/other");
  ASSERT_TRUE(QDir().mkpath(lNotes));
  ASSERT_TRUE(QDir().mkpath(lOther));
  TPicker lPicker;
  lPicker.Show();
  auto* lBar = lPicker.Child<TQivShellBreadCrumbBar>("FileSystemBreadCrumbBar");
  auto* lTree = lPicker.Child<TQivShellTree>("FileSystemShellTree");
  QLineEdit* lAddress = lPicker.Edit("ScanTargetURLEdit");
  // The bar starts at Computer and shows the folder the tree selected.
  EXPECT_EQ(lBar->RootedAt(), SF_DRIVES);
  EXPECT_FALSE(lBar->OpenFilesExternally());
  EXPECT_FALSE(lBar->accessibleName().isEmpty());
  ASSERT_NO_FATAL_FAILURE(ShowFolder(lPicker.Window, lNotes));
  EXPECT_EQ(lBar->Path(), lNotes);
  EXPECT_EQ(lBar->Items()->GetButton(lBar->Items()->Count() - 1)->Caption(), S("notes"));

  // Each move of one reaches the other, and the address follows both.
  struct TCase
  {
    const char* What;
    std::function<void()> Move;
    QString Expected;
  };
  const TCase cCases[] = {
      {"a crumb's caption clicked", [&] { lBar->Crumb(lBar->Items()->Count() - 2)->DoClickCaption(true); }, lProjects},
      {"a folder given to the bar", [&] { lBar->SetPath(lOther); }, lOther},
      {"a folder selected in the tree", [&] { lTree->SetSelectedFolder(lNotes); }, lNotes},
      {"the tree going up", [&] { lTree->GoUp(); }, lProjects},
  };
  for (const TCase& lCase : cCases) {
    lCase.Move();
    EXPECT_EQ(lBar->Path(), lCase.Expected) << lCase.What;
    EXPECT_EQ(lTree->SelectedFolder(), lCase.Expected) << lCase.What;
    EXPECT_EQ(lPicker.Window.ScanTarget().Path, lCase.Expected) << lCase.What;
    EXPECT_EQ(lAddress->text(), lCase.Expected) << lCase.What;
    EXPECT_TRUE(lPicker.Window.CanConfirm()) << lCase.What;
  }
}

TEST(ScanTargetPopup, APathTypedIntoTheBarTakesEnterAndIsTakenOverByTheConfirmButton)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lStart = lFolder.path() + S("/start");
  const QString lTyped = lFolder.path() + S("/typed");
  const QString lLeft = lFolder.path() + S("/left");
  const QString lConfirmed = lFolder.path() + S("/confirmed");
  for (const QString& lPath : {lStart, lTyped, lLeft, lConfirmed}) {
    ASSERT_TRUE(QDir().mkpath(lPath));
  }
  TPicker lPicker;
  lPicker.Show();
  QApplication::setActiveWindow(&lPicker.Window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&lPicker.Window));
  ASSERT_NO_FATAL_FAILURE(ShowFolder(lPicker.Window, lStart));
  auto* lBar = lPicker.Child<TQivShellBreadCrumbBar>("FileSystemBreadCrumbBar");
  auto* lTree = lPicker.Child<TQivShellTree>("FileSystemShellTree");
  auto* lScanNow = lPicker.Child<QPushButton>("ScanNowButton");
  QSignalSpy lClosed(&lPicker.Window, &TScanTargetPopup::Closed);
  auto lEditWith = [&](const QString& pText) {
    lBar->SetEditMode(true);
    EXPECT_TRUE(lBar->EditMode());
    lBar->Editor()->lineEdit()->setText(pText);
    lBar->Editor()->lineEdit()->setFocus();
  };

  // Enter ends the bar's edit: the bar and the tree go there, the window stays open.
  lEditWith(lTyped);
  QSignalSpy lChanged(lBar, &TQivShellBreadCrumbBar::FolderChanged);
  QTest::keyClick(lBar->Editor()->lineEdit(), Qt::Key_Return);
  ASSERT_TRUE(lChanged.wait(cGuardMs));
  EXPECT_EQ(lBar->Path(), lTyped);
  EXPECT_EQ(lTree->SelectedFolder(), lTyped);
  EXPECT_EQ(lClosed.size(), 0);
  EXPECT_TRUE(lPicker.Window.isVisible());

  // Leaving the edit for another control drops what was typed ...
  lEditWith(lLeft);
  lPicker.Edit("ScanTargetURLEdit")->setFocus();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(lBar->EditMode());
  EXPECT_EQ(lBar->Path(), lTyped);

  // ... leaving it for the confirm button takes it over, blanks and tabs around it gone.
  lEditWith(S(" \t") + lConfirmed + S("\t "));
  lScanNow->setFocus();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(lBar->EditMode());
  EXPECT_EQ(lBar->Path(), lConfirmed);
  EXPECT_EQ(lTree->SelectedFolder(), lConfirmed);
  ASSERT_TRUE(lScanNow->isEnabled());
  lScanNow->click();
  ASSERT_EQ(lClosed.size(), 1);
  EXPECT_EQ(lPicker.Window.ModalResult(), mrOk);
  EXPECT_EQ(lPicker.Window.ScanTarget().Path, lConfirmed);
}

// A path typed key by key into the bar's edit, the user waiting for the completion list of
// each folder typed, keeps every key, and one Enter with the list open takes it.
TEST(ScanTargetPopup, APathTypedIntoTheBarWithTheCompletionListOpenKeepsEveryKey)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lStart = lFolder.path() + S("/start");
  const QString lTyped = lStart + S("/inner");
  for (const QString& lPath : {lTyped, lStart + S("/innermost")})
    ASSERT_TRUE(QDir().mkpath(lPath));
  // A folder on the way was typed before: the edit's box lists it.
  TRegistryTestFolder lRegistry;
  {
    TRegistry lKey;
    lKey.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(lKey.OpenKey(TBreadCrumbComboBox::cTypedPathsKey, true));
    lKey.WriteString(S("url1"), lStart);
  }
  TPicker lPicker;
  lPicker.Show();
  QApplication::setActiveWindow(&lPicker.Window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&lPicker.Window));
  ASSERT_NO_FATAL_FAILURE(ShowFolder(lPicker.Window, lStart));
  auto* lBar = lPicker.Child<TQivShellBreadCrumbBar>("FileSystemBreadCrumbBar");
  lBar->SetEditMode(true);
  QLineEdit* lEdit = lBar->Editor()->lineEdit();
  QCompleter* lCompleter = lEdit->completer();
  ASSERT_NE(lCompleter, nullptr);
  auto* lModel = qobject_cast<TQivPathCompletionModel*>(lCompleter->model());
  ASSERT_NE(lModel, nullptr);
  lEdit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lEdit->hasFocus(); }, cGuardMs));
  lEdit->selectAll();
  // The keys go to the list while it is open (it holds the keyboard), otherwise to the edit.
  const auto lTarget = [lEdit]() -> QWidget* {
    QWidget* lPopup = QApplication::activePopupWidget();
    return lPopup ? lPopup : lEdit;
  };
  int lOpen = 0;
  for (qsizetype lFrom = 0; lFrom < lTyped.size();) {
    const qsizetype lSlash = lTyped.indexOf(u'/', lFrom);
    const qsizetype lEnd = lSlash < 0 ? lTyped.size() : lSlash + 1;
    if (lCompleter->popup()->isVisible())
      ++lOpen;
    QSignalSpy lFinished(lModel, &TQivPathCompletionModel::ListingFinished);
    QTest::keyClicks(lTarget(), lTyped.mid(lFrom, lEnd - lFrom));
    ASSERT_EQ(lEdit->text(), lTyped.left(lEnd)) << qPrintable(lEdit->text());
    if (lSlash >= 0) {
      ASSERT_TRUE(lFinished.wait(cGuardMs)) << qPrintable(lTyped.left(lEnd));
      QCoreApplication::processEvents();
    }
    lFrom = lEnd;
  }
  EXPECT_GE(lOpen, 2);
  ASSERT_TRUE(lCompleter->popup()->isVisible());

  QSignalSpy lChanged(lBar, &TQivShellBreadCrumbBar::FolderChanged);
  QTest::keyClick(lTarget(), Qt::Key_Return);
  ASSERT_TRUE(lChanged.wait(cGuardMs));
  EXPECT_EQ(lBar->Path(), lTyped);
  EXPECT_TRUE(lPicker.Window.isVisible());
}

TEST(ScanTargetPopup, TypingInTheAddressEditFillsTheCardsAndKeepsTheText)
{
  TPicker lPicker;
  lPicker.Show();
  QLineEdit* lEdit = lPicker.Edit("ScanTargetURLEdit");
  lEdit->setFocus();
  lEdit->clear();
  QTest::keyClicks(lEdit, S("ssh://ann@files.example/srv"));
  EXPECT_EQ(lPicker.Card(), S("CardSSH"));
  EXPECT_EQ(lPicker.Edit("SSHServernameEdit")->text(), S("files.example"));
  EXPECT_EQ(lPicker.Edit("SSHPathEdit")->text(), S("/srv"));
  EXPECT_EQ(lEdit->text(), S("ssh://ann@files.example/srv"));
}

TEST(ScanTargetPopup, SecretsNeverReachTheAddressEditTheTitleOrTheAccessibleTexts)
{
  TPicker lPicker;
  lPicker.Window.setWindowTitle(S("Choose a target"));
  lPicker.Show();
  lPicker.Window.SetScanTarget(Parsed("ssh://files.example/srv"));
  QTest::keyClicks(lPicker.Edit("SSHUsernameEdit"), S("ann"));
  QTest::keyClicks(lPicker.Edit("SSHPasswordEdit"), S("Hunter2secret"));
  QLineEdit* lEdit = lPicker.Edit("ScanTargetURLEdit");
  EXPECT_EQ(lEdit->text(), S("ssh://files.example/srv"));
  EXPECT_EQ(lPicker.Edit("SSHPasswordEdit")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(lPicker.Window.ScanTarget().Password, S("Hunter2secret"));

  // A password typed into the address edit goes to its card and leaves the edit once it
  // is left.
  lEdit->setFocus();
  lEdit->clear();
  QTest::keyClicks(lEdit, S("ssh://bob:Tr0ub4dor@backup.example/home"));
  EXPECT_EQ(lPicker.Edit("SSHPasswordEdit")->text(), S("Tr0ub4dor"));
  EXPECT_EQ(lPicker.Edit("SSHServernameEdit")->text(), S("backup.example"));
  Q_EMIT lEdit->editingFinished();
  EXPECT_EQ(lEdit->text(), S("ssh://backup.example/home"));
  EXPECT_FALSE(lEdit->text().contains(S("Tr0ub4dor"))) << lEdit->text().toStdString();
  EXPECT_FALSE(lEdit->text().contains(S("bob"))) << lEdit->text().toStdString();
  for (QWidget* lWidget : lPicker.Window.findChildren<QWidget*>()) {
    EXPECT_FALSE(lWidget->accessibleName().contains(S("Tr0ub4dor")));
    EXPECT_FALSE(lWidget->toolTip().contains(S("Tr0ub4dor")));
  }
  for (const QString& lSecret : {S("Hunter2secret"), S("Tr0ub4dor")}) {
    EXPECT_FALSE(lPicker.Window.windowTitle().contains(lSecret));
  }
}

TEST(ScanTargetPopup, TheClipboardIsTakenOverOnShowingOnlyForRemoteAddressesWithinTheBound)
{
  struct TCase
  {
    QString Text;
    const char* Card;
  };
  const QString lPadding(TScanTargetPopup::cMaxClipboardBytes / 2, u' ');
  const TCase cCases[] = {
      {S("ssh://files.example/srv"), "CardSSH"},
      {S("  s3://media/2025\t"), "CardS3"},
      {S("https://acct.blob.core.windows.net/cont/dir"), "CardAzure"},
      // Plain paths and other web addresses are ignored.
      {S("/home"), "CardDrives"},
      {S("https://example.com/page"), "CardDrives"},
      {S("not an address at all"), "CardDrives"},
      // Beyond the bound nothing is parsed, even an address.
      {S("ssh://files.example/srv") + lPadding, "CardDrives"},
  };
  for (const TCase& lCase : cCases) {
    TPicker lPicker;
    const QString lText = lCase.Text;
    lPicker.Window.ClipboardText = [lText] { return lText; };
    lPicker.Show();
    EXPECT_EQ(lPicker.Card(), S(lCase.Card)) << lCase.Text.left(60).toStdString();
  }
  EXPECT_TRUE(TScanTargetPopup::ParseClipboardAddress(S("ssh://h/p") + lPadding).Protocol.isEmpty());
  EXPECT_EQ(TScanTargetPopup::ParseClipboardAddress(S("ssh://h/p")).Host, S("h"));
}

TEST(ScanTargetPopup, BlanksAndTabsAroundTypedValuesAreGoneOnConfirmation)
{
  TPicker lPicker;
  lPicker.Window.SetScanTarget(Parsed("ssh://x/y"));
  lPicker.Edit("SSHServernameEdit")->setText(S(" \tfiles.example \t"));
  lPicker.Edit("SSHPathEdit")->setText(S("\t/srv/data "));
  lPicker.Edit("SSHUsernameEdit")->setText(S(" ann"));
  QSignalSpy lClosed(&lPicker.Window, &TScanTargetPopup::Closed);
  lPicker.Show();
  lPicker.Window.Confirm();
  EXPECT_EQ(lClosed.size(), 1);
  EXPECT_EQ(lPicker.Window.ModalResult(), mrOk);
  EXPECT_EQ(lPicker.Window.ScanTarget().AsUrl(), S("ssh://ann@files.example/srv/data"));

  // A path typed with blanks and tabs around it.
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const TURL lTyped = TScanTargetPopup::ParseTypedAddress(S(" \t") + lFolder.path() + S("\t "));
  EXPECT_EQ(lTyped.Protocol, S("file"));
  EXPECT_EQ(lTyped.Path, lFolder.path());
  EXPECT_EQ(TScanTargetPopup::ParseTypedAddress(S("\tssh://h/p ")).AsUrl(), S("ssh://h/p"));
  EXPECT_EQ(TScanTargetPopup::ParseTypedAddress(S("acct.blob.core.windows.net/c")).Protocol, S("https"));
}

TEST(ScanTargetPopup, AnS3CardWithoutBucketGivesNoAddressAndCannotBeConfirmed)
{
  TPicker lPicker;
  lPicker.Window.SetScanTarget(Parsed("s3://media"));
  lPicker.Edit("AmazonS3BucketNameEdit")->clear();
  EXPECT_TRUE(lPicker.Window.ScanTarget().IsEmpty());
  EXPECT_FALSE(lPicker.Window.CanConfirm());
  // The compatible variant needs endpoint and bucket; the edits follow the switch.
  lPicker.Edit("AmazonS3BucketNameEdit")->setText(S("media"));
  lPicker.Show();
  lPicker.Child<QRadioButton>("SelectS3ServiceCompatible")->click();
  EXPECT_EQ(lPicker.Edit("S3CompatibleBucketNameEdit")->text(), S("media"));
  EXPECT_TRUE(lPicker.Window.ScanTarget().IsEmpty());
  lPicker.Edit("S3CompatibleEndpointEdit")->setText(S("https://minio.local"));
  EXPECT_EQ(lPicker.Window.ScanTarget().AsUrl(), S("s3c://minio.local/media"));
  EXPECT_TRUE(lPicker.Window.CanConfirm());
}

TEST(ScanTargetPopup, ConfirmingWithNothingSelectedGivesAnEmptyAddressAndADoubleClickConfirms)
{
  {
    TPicker lPicker;
    lPicker.Window.ClipboardText = [] { return QString(); };
    EXPECT_FALSE(lPicker.Window.CanConfirm());
    lPicker.Window.Confirm();
    EXPECT_EQ(lPicker.Window.ModalResult(), mrOk);
    EXPECT_TRUE(lPicker.Window.ScanTarget().IsEmpty());
  }
  TPicker lPicker;
  auto* lDrives = lPicker.Child<TQivDriveList>("DriveList");
  lDrives->Add(S("/"), false);
  lPicker.Show();
  QSignalSpy lClosed(&lPicker.Window, &TScanTargetPopup::Closed);
  const int lRow = lDrives->ReturnItemInList(S("/"));
  ASSERT_GE(lRow, 0);
  const QRect lRect = lDrives->visualRect(lDrives->model()->index(lRow, 0));
  QTest::mouseClick(lDrives->viewport(), Qt::LeftButton, {}, lRect.center());
  QTest::mouseDClick(lDrives->viewport(), Qt::LeftButton, {}, lRect.center());
  ASSERT_EQ(lClosed.size(), 1);
  EXPECT_EQ(lPicker.Window.ModalResult(), mrOk);
  EXPECT_EQ(lPicker.Window.ScanTarget().Path, S("/"));
}

TEST(ScanTargetPopup, EscapeCancelsAndShowModalReturnsTheResult)
{
  TPicker lPicker;
  QTimer::singleShot(0, &lPicker.Window, [&] { QTest::keyClick(&lPicker.Window, Qt::Key_Escape); });
  EXPECT_EQ(lPicker.Window.ShowModal(), mrCancel);
  EXPECT_FALSE(lPicker.Window.isVisible());
}

TEST(ScanTargetPopup, TheDriveListModelPassesTheModelTesterWhileItFills)
{
  TPicker lPicker;
  auto* lDrives = lPicker.Child<TQivDriveList>("DriveList");
  QAbstractItemModelTester lTester(lDrives->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy lPopulated(lDrives, &TQivDriveList::Populated);
  // Showing lists the drives.
  lPicker.Show();
  ASSERT_TRUE(!lPopulated.isEmpty() || lPopulated.wait(cGuardMs));
  EXPECT_GT(lDrives->model()->rowCount(), 0);
}

TEST(ScanTargetPopup, EveryInputHasAnAccessibleName)
{
  TPicker lPicker;
  lPicker.Show();
  for (QLineEdit* lEdit : lPicker.Window.findChildren<QLineEdit*>()) {
    EXPECT_FALSE(lEdit->accessibleName().isEmpty()) << lEdit->objectName().toStdString();
  }
  for (TNavigationPanel* lEntry : lPicker.Window.findChildren<TNavigationPanel*>()) {
    EXPECT_FALSE(lEntry->accessibleName().isEmpty()) << lEntry->objectName().toStdString();
  }
  for (const char* lList : {"DriveList", "FileSystemShellTree", "SuggestedFileList"}) {
    EXPECT_FALSE(lPicker.Child<QWidget>(lList)->accessibleName().isEmpty()) << lList;
  }
}

} // namespace
