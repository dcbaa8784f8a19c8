// The connection to a server: the address each scheme gives and the mount command, a fake
// "gio" first on PATH that records its arguments and its standard input (the password
// arrives there and nowhere else), a failed mount that keeps the window open with the
// password masked, the command shown when GVfs is missing, the options' rules, and the
// component run modally.
#include "gui/shell/dialogs/QIVDialogs.NetConnection.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

constexpr int cConnectGuardMs = 30000;

// A folder with a "gio" that writes its arguments (one a line) to "args" and its standard
// input to "stdin" beside itself; with a file "fail" it prints its input back as an error
// and ends with 2. The folder is first on PATH while the object lives.
class TFakeGio
{
public:
  TFakeGio()
      : fOldPath(qgetenv("PATH"))
  {
    QFile lScript(Dir() + QStringLiteral("/gio"));
    EXPECT_TRUE(lScript.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    lScript.write(
        "#!/bin/sh\n"
        "d=$(dirname \"$0\")\n"
        "printf '%s\\n' \"$@\" > \"$d/args\"\n"
        "cat > \"$d/stdin\"\n"
        "if [ -f \"$d/fail\" ]; then echo \"gio: cannot mount, input was: $(cat \"$d/stdin\")\" >&2; exit 2; fi\n"
        "exit 0\n");
    lScript.close();
    lScript.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", Dir().toLocal8Bit() + ':' + fOldPath);
  }
  ~TFakeGio() { qputenv("PATH", fOldPath); }

  QString Dir() const { return fDir.path(); }
  QByteArray Read(const char* pName) const
  {
    QFile lFile(Dir() + QLatin1Char('/') + QLatin1String(pName));
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray("(missing)");
  }
  void SetFailing() const
  {
    QFile lFile(Dir() + QStringLiteral("/fail"));
    EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
  }

private:
  QTemporaryDir fDir;
  QByteArray fOldPath;
};

struct TUriCase
{
  const char* Scheme;
  const char* Server;
  const char* Folder;
  const char* User;
  const char* Domain;
  const char* Uri;
};

const TUriCase cUriCases[] = {
    {"smb", "fs.example", "Public/Docs", "anna", "", "smb://WORKGROUP;anna@fs.example/Public/Docs"},
    {"smb", "fs.example", "Public", "anna", "OFFICE", "smb://OFFICE;anna@fs.example/Public"},
    {"smb", "fs.example", "Public", "", "", "smb://fs.example/Public"},
    {"sftp", "host.example:2222", "/home/anna", "anna", "", "sftp://anna@host.example:2222/home/anna"},
    {"dav", "dav.example", "remote.php/webdav", "bob", "IGNORED", "dav://bob@dav.example/remote.php/webdav"},
    {"davs", "dav.example", "", "", "", "davs://dav.example/"},
    // characters of the address's syntax are encoded, in the user as in the folder
    {"sftp", "h", "my files/a#b", "a b@c", "", "sftp://a%20b%40c@h/my%20files/a%23b"},
    // nothing to mount
    {"smb", "", "Public", "anna", "", ""},
    {"smb", "fs example", "Public", "", "", ""},
    {"smb", "evil@host", "Public", "", "", ""},
    {"ftp", "host", "", "", "", ""},
};

TQivMountRequest RequestOf(const TUriCase& pCase)
{
  TQivMountRequest lRequest;
  lRequest.Scheme = QLatin1String(pCase.Scheme);
  lRequest.Server = QLatin1String(pCase.Server);
  lRequest.Folder = QLatin1String(pCase.Folder);
  lRequest.User = QLatin1String(pCase.User);
  lRequest.Domain = QLatin1String(pCase.Domain);
  return lRequest;
}

// Fills pForm with pCase and the password, connects, and waits for the mount's end.
bool ConnectWith(TQivConnectToServerForm& pForm, const TUriCase& pCase, const QString& pPassword)
{
  pForm.SetRequest(RequestOf(pCase));
  pForm.PasswordEdit()->setText(pPassword);
  QSignalSpy lFinished(&pForm, &TQivConnectToServerForm::ConnectFinished);
  EXPECT_TRUE(pForm.ConnectButton()->isEnabled());
  pForm.ConnectButton()->click();
  EXPECT_TRUE(lFinished.wait(cConnectGuardMs));
  return !lFinished.isEmpty() && lFinished.first().first().toBool();
}

} // namespace

TEST(NetConnectionDialogTest, EachSchemeGivesItsAddressAndMountCommand)
{
  for (const TUriCase& lCase : cUriCases) {
    SCOPED_TRACE(lCase.Uri);
    const QString lUri = RequestOf(lCase).Uri();
    EXPECT_EQ(lUri, QLatin1String(lCase.Uri));
    if (lUri.isEmpty())
      continue;
    EXPECT_EQ(MountArguments(lUri), QStringList({QStringLiteral("mount"), lUri}));
    // the address reads back into the same request, apart from the default domain
    const TQivMountRequest lBack = TQivMountRequest::FromAddress(lUri);
    EXPECT_EQ(lBack.Uri(), lUri);
  }
  EXPECT_EQ(MountCommandLine(QStringLiteral("smb://h/it's")), QStringLiteral("gio mount 'smb://h/it'\\''s'"));
}

TEST(NetConnectionDialogTest, AddressesAreReadFromUrisAndWindowsShares)
{
  const TQivMountRequest lShare = TQivMountRequest::FromAddress(QStringLiteral("\\\\fs.example\\Public\\Docs"));
  EXPECT_EQ(lShare.Uri(), QStringLiteral("smb://fs.example/Public/Docs"));
  // a password written into an address is dropped
  const TQivMountRequest lWithPassword =
      TQivMountRequest::FromAddress(QStringLiteral("sftp://anna:topsecret@host.example/home"));
  EXPECT_EQ(lWithPassword.Uri(), QStringLiteral("sftp://anna@host.example/home"));
  EXPECT_FALSE(lWithPassword.Uri().contains(QLatin1String("topsecret")));
  EXPECT_TRUE(TQivMountRequest::FromAddress(QStringLiteral("http://host/")).Scheme.isEmpty());
  EXPECT_TRUE(TQivMountRequest::FromAddress(QStringLiteral("/home/anna")).Scheme.isEmpty());
}

TEST(NetConnectionDialogTest, TheMountGetsThePasswordOnItsStandardInputOnly)
{
  const TFakeGio lGio;
  ASSERT_EQ(FindGioProgram(), lGio.Dir() + QStringLiteral("/gio"));
  const QString lPassword = QStringLiteral("s3cret p\u00e4ss");
  for (const TUriCase& lCase : cUriCases) {
    if (!*lCase.Uri)
      continue;
    SCOPED_TRACE(lCase.Uri);
    TQivConnectToServerForm lForm(FindGioProgram());
    lForm.show();
    ASSERT_TRUE(ConnectWith(lForm, lCase, lPassword));
    EXPECT_EQ(lGio.Read("args"), QByteArray("mount\n") + lCase.Uri + '\n');
    EXPECT_EQ(lGio.Read("stdin"), lPassword.toUtf8() + '\n');
    EXPECT_FALSE(lGio.Read("args").contains("s3cret"));
    EXPECT_EQ(lForm.ConnectedUri(), QLatin1String(lCase.Uri));
    EXPECT_EQ(lForm.result(), QDialog::Accepted);
    EXPECT_FALSE(lForm.windowTitle().contains(QLatin1String("s3cret")));
    // the password is not kept in the window after the connection
    EXPECT_TRUE(lForm.PasswordEdit()->text().isEmpty());
  }
}

TEST(NetConnectionDialogTest, AFailedMountStaysOpenWithThePasswordMasked)
{
  const TFakeGio lGio;
  lGio.SetFailing();
  TQivConnectToServerForm lForm(FindGioProgram());
  lForm.show();
  EXPECT_FALSE(ConnectWith(lForm, cUriCases[0], QStringLiteral("hunter2")));
  EXPECT_EQ(lGio.Read("stdin"), QByteArray("hunter2\n"));
  EXPECT_TRUE(lForm.isVisible());
  EXPECT_TRUE(lForm.ConnectedUri().isEmpty());
  const QString lMessage = lForm.MessageBox()->toPlainText();
  EXPECT_TRUE(lMessage.contains(QLatin1String("cannot mount"))) << qPrintable(lMessage);
  EXPECT_FALSE(lMessage.contains(QLatin1String("hunter2"))) << qPrintable(lMessage);
  EXPECT_FALSE(lForm.windowTitle().contains(QLatin1String("hunter2")));
  // the user can try again
  EXPECT_TRUE(lForm.ConnectButton()->isEnabled());
  EXPECT_TRUE(lForm.ServerEdit()->isEnabled());
  EXPECT_TRUE(lForm.SchemeBox()->isEnabled());

  // a path that may not be edited stays so after a failure
  lForm.SetPathReadOnly(true);
  EXPECT_FALSE(ConnectWith(lForm, cUriCases[0], QStringLiteral("hunter2")));
  EXPECT_FALSE(lForm.SchemeBox()->isEnabled());
  EXPECT_TRUE(lForm.ServerEdit()->isReadOnly());
  EXPECT_TRUE(lForm.UserEdit()->isEnabled());
}

TEST(NetConnectionDialogTest, WithoutGVfsTheCommandIsShownAndNothingRuns)
{
  const QTemporaryDir lEmpty;
  const QByteArray lOldPath = qgetenv("PATH");
  qputenv("PATH", lEmpty.path().toLocal8Bit());
  const QString lGio = FindGioProgram();
  qputenv("PATH", lOldPath);
  ASSERT_TRUE(lGio.isEmpty());

  TQivConnectToServerForm lForm(lGio);
  lForm.SetRequest(RequestOf(cUriCases[3]));
  lForm.PasswordEdit()->setText(QStringLiteral("hunter2"));
  EXPECT_FALSE(lForm.ConnectButton()->isEnabled());
  const QString lMessage = lForm.MessageBox()->toPlainText();
  EXPECT_TRUE(lMessage.contains(MountCommandLine(QLatin1String(cUriCases[3].Uri)))) << qPrintable(lMessage);
  EXPECT_FALSE(lMessage.contains(QLatin1String("hunter2")));
  lForm.Connect();
  EXPECT_FALSE(lForm.IsConnecting());
}

TEST(NetConnectionDialogTest, OptionsDropTheReadOnlyPathWhereItCannotHold)
{
  struct TCase
  {
    TQivConnectionFlags Options;
    const char* RemotePath;
    bool ReadOnly;
  };
  const TCase lCases[] = {
      {{cdReadOnlyPath}, "", false},
      {{cdReadOnlyPath}, "smb://fs.example/Public", true},
      {{cdReadOnlyPath, cdUseMRU}, "smb://fs.example/Public", false},
      {{cdPersist, cdUseMRU}, "smb://fs.example/Public", false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.RemotePath);
    TQivNetConnectionDialog lDialog;
    EXPECT_EQ(lDialog.Options(), TQivConnectionFlags({cdPersist, cdUseMRU}));
    lDialog.SetRemotePath(QLatin1String(lCase.RemotePath));
    lDialog.SetOptions(lCase.Options);
    EXPECT_EQ(lDialog.Options().Contains(cdReadOnlyPath), lCase.ReadOnly);
  }
  // emptying the path later drops it too
  TQivNetConnectionDialog lDialog;
  lDialog.SetRemotePath(QStringLiteral("smb://fs.example/Public"));
  lDialog.SetOptions({cdReadOnlyPath});
  lDialog.SetRemotePath({});
  EXPECT_FALSE(lDialog.Options().Contains(cdReadOnlyPath));
  EXPECT_TRUE(lDialog.ConnectedDriveLetter().isEmpty());
  EXPECT_EQ(lDialog.Version(), QStringLiteral("TQivNetConnectionDialog V12.3.0.931"));
}

TEST(NetConnectionDialogTest, TheComponentConnectsModallyAndRemembersTheAddress)
{
  const TFakeGio lGio;
  TQivNetConnectionDialog lDialog;
  lDialog.SetRemotePath(QStringLiteral("\\\\fs.example\\Public"));
  lDialog.SetOptions({cdReadOnlyPath});
  bool lReadOnly = false;
  QString lShownServer;
  QObject::connect(&lDialog, &TQivBaseDialog::Shown, &lDialog, [&](QWidget* pWindow) {
    auto* lForm = qobject_cast<TQivConnectToServerForm*>(pWindow);
    ASSERT_NE(lForm, nullptr);
    lReadOnly = lForm->ServerEdit()->isReadOnly();
    lShownServer = lForm->ServerEdit()->text();
    lForm->UserEdit()->setText(QStringLiteral("anna"));
    lForm->PasswordEdit()->setText(QStringLiteral("pw"));
    lForm->ConnectButton()->click();
  });
  QSignalSpy lClosed(&lDialog, &TQivBaseDialog::Closed);
  EXPECT_TRUE(lDialog.Execute(nullptr));
  EXPECT_EQ(lClosed.size(), 1);
  EXPECT_TRUE(lReadOnly);
  EXPECT_EQ(lShownServer, QStringLiteral("fs.example"));
  EXPECT_EQ(lDialog.ConnectedLocation(), QStringLiteral("smb://WORKGROUP;anna@fs.example/Public"));
  EXPECT_TRUE(lDialog.ConnectedDriveLetter().isEmpty());
  EXPECT_EQ(TQivNetConnectionDialog::RecentAddresses().value(0), lDialog.ConnectedLocation());
  EXPECT_EQ(lGio.Read("stdin"), QByteArray("pw\n"));

  // cancelled: nothing connected
  QObject::disconnect(&lDialog, &TQivBaseDialog::Shown, nullptr, nullptr);
  QObject::connect(&lDialog, &TQivBaseDialog::Shown, &lDialog,
                   [](QWidget* pWindow) { qobject_cast<QDialog*>(pWindow)->reject(); });
  EXPECT_FALSE(lDialog.Execute(nullptr));
  EXPECT_TRUE(lDialog.ConnectedLocation().isEmpty());
}
