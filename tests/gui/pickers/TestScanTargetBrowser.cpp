// The scan-target browser offscreen, with the picker answered in the test instead of shown:
// the caller's record reaches the window, the chosen address comes back, its credentials are
// stored only when complete, a cancel gives nothing and scans nothing, what a result scans,
// and the one registration in the service container.
#include "core/composition/Qiv.ServiceLocator.h"
#include "gui/foundation/Qiv.UI.ButtonEx.h"
#include "gui/pickers/Qiv.UI.ScanTargetBrowser.h"
#include "gui/pickers/Qiv.UI.ScanTargetPopup.h"
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "scanning/Qiv.Roots.List.h"
#include "targets/remote/Qiv.UserLoginHelper.h"
#include "tests/gui/pickers/ScanTargetTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString T(const char* pText)
{
  return QString::fromUtf8(pText);
}

// A browser whose picker is answered by a function of the test.
class TAnsweredBrowser : public TScanTargetPopupBrowser
{
public:
  explicit TAnsweredBrowser(std::function<int(TScanTargetPopup&)> pAnswer)
      : fAnswer(std::move(pAnswer))
  {
  }

protected:
  int ExecutePicker(TScanTargetPopup& pPopup) override
  {
    pPopup.ClipboardText = [] { return QString(); };
    const int lResult = fAnswer(pPopup);
    // A drive routed to the list is read on a thread of its own: not left running.
    scantargettest::WaitUntilDrivesRead(pPopup.findChild<TQivDriveList*>(T("DriveList")));
    return lResult;
  }

private:
  std::function<int(TScanTargetPopup&)> fAnswer;
};

void Type(TScanTargetPopup& pPopup, const char* pEdit, const char* pText)
{
  auto* lEdit = pPopup.findChild<QLineEdit*>(T(pEdit));
  ASSERT_NE(lEdit, nullptr) << pEdit;
  lEdit->setText(T(pText));
}

TEST(ScanTargetBrowser, TheRecordReachesThePickerAndTheChoiceComesBackWithItsLoginStored)
{
  scantargettest::RegisterRemotePrefixes();
  TScanTargetBrowserProperties lProperties;
  lProperties.DialogTitle = T("Scan selection");
  lProperties.HeaderTitle = T("What do you want to scan?");
  lProperties.InitialURL = T("ssh://browse-store.example/srv");
  lProperties.VisibleProtocols = {T("ssh:")};
  QString lCard, lTitle, lHeader, lButton;
  TAnsweredBrowser lBrowser([&](TScanTargetPopup& pPopup) {
    lCard = pPopup.ActiveCard()->objectName();
    lTitle = pPopup.windowTitle();
    lHeader = pPopup.findChild<QLabel*>(T("TitleLabel"))->text();
    lButton = pPopup.findChild<TButtonEx*>(T("ScanNowButton"))->text();
    Type(pPopup, "SSHUsernameEdit", "ann");
    Type(pPopup, "SSHPasswordEdit", "Hunter2");
    return int(mrOk);
  });
  const TURL lResult = lBrowser.Browse(lProperties);
  EXPECT_EQ(lCard, T("CardSSH"));
  EXPECT_EQ(lTitle, T("Scan selection"));
  EXPECT_EQ(lHeader, T("What do you want to scan?"));
  EXPECT_EQ(lButton, T("&Confirm selection"));
  EXPECT_EQ(lResult.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials}),
            T("ssh://browse-store.example/srv"));
  EXPECT_EQ(lResult.Password, T("Hunter2"));
  // The path scanned names the user, never the password: that is in the login store.
  EXPECT_EQ(lBrowser.ChosenScanPath(lResult), T("ssh://ann@browse-store.example/srv"));
  // Stored for this run ("save" not ticked): the next look-up of the host finds it.
  TURL lLookUp = TURL::Construct(T("browse-store.example"), T("/srv"), 0, T("ssh"), T("ann"), QString(), QString());
  ASSERT_TRUE(TUserLoginHelper::TryGetPasswordAndUser(lLookUp));
  EXPECT_EQ(lLookUp.Password, T("Hunter2"));
}

TEST(ScanTargetBrowser, HiddenZipFilesLeaveTheTreeWithFileSystemItemsOnly)
{
  for (const bool lHide : {false, true}) {
    TScanTargetPopup lPopup;
    TScanTargetBrowserProperties lProperties;
    lProperties.HideZipFiles = lHide;
    TScanTargetPopupBrowser::Prepare(lPopup, lProperties);
    auto* lTree = lPopup.findChild<TQivShellTree*>(T("FileSystemShellTree"));
    ASSERT_NE(lTree, nullptr);
    EXPECT_EQ(lTree->FileSystemOnly(), lHide);
  }
}

TEST(ScanTargetBrowser, OnlyCompleteLoginsAreStored)
{
  struct TCase
  {
    const char* User;
    const char* Password;
    bool Stored;
  };
  const TCase cCases[] = {
      {"ann", "Hunter2", true},
      {"ann", "", false},
      {"", "", false},
      {"certificate:/home/ann/site.pfx", "", true},
  };
  for (const TCase& lCase : cCases) {
    TURL lAddress = TURL::Construct(T("h"), T("/"), 0, T("ssh"), T(lCase.User), T(lCase.Password), QString());
    EXPECT_EQ(TScanTargetPopupBrowser::HasCredentialsToStore(lAddress), lCase.Stored) << lCase.User;
  }
  scantargettest::RegisterRemotePrefixes();
  TAnsweredBrowser lBrowser([](TScanTargetPopup& pPopup) {
    Type(pPopup, "SSHUsernameEdit", "bob");
    return int(mrOk);
  });
  TScanTargetBrowserProperties lProperties;
  lProperties.InitialURL = T("ssh://no-password.example/");
  const TURL lResult = lBrowser.Browse(lProperties);
  EXPECT_EQ(lResult.Username, T("bob"));
  TURL lLookUp = TURL::Construct(T("no-password.example"), T("/"), 0, T("ssh"), T("bob"), QString(), QString());
  EXPECT_FALSE(TUserLoginHelper::TryGetPasswordAndUser(lLookUp));
}

TEST(ScanTargetBrowser, InitialPathsOpenTheDrivesOrTheDirectoryCard)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  struct TCase
  {
    QString Initial;
    const char* Card;
  };
  const TCase cCases[] = {
      {T("/"), "CardDrives"},
      {lFolder.path(), "CardDirectory"},
      {T("file://") + lFolder.path(), "CardDirectory"},
      // Neither an address nor a path that parses: the design-time card.
      {T("%zz"), "CardDrives"},
  };
  for (const TCase& lCase : cCases) {
    QString lCard;
    TAnsweredBrowser lBrowser([&](TScanTargetPopup& pPopup) {
      lCard = pPopup.ActiveCard()->objectName();
      return int(mrCancel);
    });
    TScanTargetBrowserProperties lProperties;
    lProperties.InitialURL = lCase.Initial;
    EXPECT_TRUE(lBrowser.Browse(lProperties).IsEmpty()) << lCase.Initial.toStdString();
    EXPECT_EQ(lCard, T(lCase.Card)) << lCase.Initial.toStdString();
  }
}

TEST(ScanTargetBrowser, ACancelScansNothingAndResultsScanWhatTheyName)
{
  TAnsweredBrowser lCancelled([](TScanTargetPopup&) { return int(mrCancel); });
  // No roots at all: a scan would need them.
  lCancelled.BrowseAndScan(Ref<IScanRoots>(), T("/"));

  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  TURL lLocal = TURL::Empty();
  lLocal.Path = lFolder.path();
  EXPECT_EQ(TScanTargetPopupBrowser::ScanPathOf(lLocal), lFolder.path());
  TURL lRemote;
  ASSERT_TRUE(TURL::TryParse(T("ssh://ann:pw@files.example/srv"), lRemote));
  EXPECT_EQ(TScanTargetPopupBrowser::ScanPathOf(lRemote), lRemote.AsUrl());
  EXPECT_TRUE(TScanTargetPopupBrowser::ScanPathOf(TURL::Empty()).isEmpty());
  TURL lGone = TURL::Empty();
  lGone.Path = lFolder.path() + T("/not-there");
  EXPECT_EQ(TScanTargetPopupBrowser::ScanPathOf(lGone), lGone.AsUrl());
}

TEST(ScanTargetBrowser, ASharePointSiteOfAnyHostIsScannedAsSharePointWithItsLoginStored)
{
  scantargettest::RegisterRemotePrefixes();
  TScanTargetBrowserProperties lProperties;
  lProperties.InitialURL = T("https://www.sharepoint.com/");
  QString lCard;
  TAnsweredBrowser lBrowser([&](TScanTargetPopup& pPopup) {
    lCard = pPopup.ActiveCard()->objectName();
    // A server on the company's own host, without a scheme: https is taken.
    Type(pPopup, "SharepointAddressEdit", "portal.example/sites/team/Docs");
    Type(pPopup, "SharepointUsernameEdit", "CORP\\ann");
    Type(pPopup, "SharepointPasswordEdit", "Hunter2-sp");
    return int(mrOk);
  });
  const TURL lResult = lBrowser.Browse(lProperties);
  EXPECT_EQ(lCard, T("CardSharepoint"));
  EXPECT_EQ(lBrowser.ChosenScanPath(lResult), T("sharepoint:https://portal.example/sites/team/Docs"));
  TURL lLookUp =
      TURL::Construct(T("portal.example"), T("/sites/team/Docs"), 0, T("https"), T("CORP\\ann"), QString(), QString());
  ASSERT_TRUE(TUserLoginHelper::TryGetPasswordAndUser(lLookUp));
  EXPECT_EQ(lLookUp.Password, T("Hunter2-sp"));
  // Another card's choice keeps its plain path.
  TAnsweredBrowser lOther([&](TScanTargetPopup& pPopup) {
    pPopup.SetScanTarget(TURL::Create(T("webdav://dav.example/docs")));
    return int(mrOk);
  });
  const TURL lDav = lOther.Browse(TScanTargetBrowserProperties());
  EXPECT_EQ(lOther.ChosenScanPath(lDav), T("https://dav.example/docs"));
}

TEST(ScanTargetBrowser, TheContainerHoldsOneBrowser)
{
  RegisterScanTargetBrowser();
  TQivGlobalContainer::Build();
  const Ref<IScanTargetBrowser> lFirst = TQivGlobalContainer::Resolve<IScanTargetBrowser>();
  const Ref<IScanTargetBrowser> lSecond = TQivGlobalContainer::Resolve<IScanTargetBrowser>();
  ASSERT_TRUE(lFirst);
  EXPECT_EQ(lFirst.get(), lSecond.get());
  EXPECT_NE(dynamic_cast<TScanTargetPopupBrowser*>(lFirst.get()), nullptr);
}

} // namespace
