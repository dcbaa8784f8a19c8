/*
 * Turns what the user enters about a server into one address string, runs the mount program on it
 * as a child process, and remembers the addresses that were mounted. Every field edit rebuilds the
 * address, and an empty address means the request cannot be mounted, which keeps Connect disabled.
 * A non-null fProcess marks a running mount; it ends either in MountFinished, which reports the
 * outcome, or in StopMount, which ends it silently. The modal dialog wraps one such window per
 * Execute and moves a mounted address to the front of a list shared by the whole process.
 */
#include "gui/shell/dialogs/QIVDialogs.NetConnection.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The most recently mounted addresses kept for cdUseMRU.
constexpr qsizetype cMaxRecent = 16;

// One list for every dialog of the process, created on first use and handed out by reference so
// that Execute edits it in place. It lives in memory and is gone when the program ends.
QStringList& RecentList()
{
  static QStringList sRecent;
  return sRecent;
}

// Uri inserts the server without encoding it, so characters that would end the host part or start
// another part of the address are refused here. "nas:445" passes because ":" may introduce a port;
// "nas/share" does not.
bool IsValidServer(const QString& pServer)
{
  if (pServer.isEmpty())
    return false;
  for (const QChar lChar : pServer)
    if (lChar.isSpace() || lChar.category() == QChar::Other_Control || lChar == QLatin1Char('/') ||
        lChar == QLatin1Char('@') || lChar == QLatin1Char('\\') || lChar == QLatin1Char('?') ||
        lChar == QLatin1Char('#'))
      return false;
  return true;
}

bool HasControlCharacters(const QString& pText)
{
  for (const QChar lChar : pText)
    if (lChar.category() == QChar::Other_Control)
      return true;
  return false;
}

} // namespace

QStringList TQivMountRequest::Schemes()
{
  return {QStringLiteral("smb"), QStringLiteral("sftp"), QStringLiteral("dav"), QStringLiteral("davs")};
}

QString TQivMountRequest::Uri() const
{
  const QString lServer = Server.trimmed();
  if (!Schemes().contains(Scheme) || !IsValidServer(lServer) || HasControlCharacters(User) ||
      HasControlCharacters(Domain) || HasControlCharacters(Folder))
    return {};
  QString lUserInfo;
  if (!User.isEmpty()) {
    // a Windows share takes its domain before the user, separated by ";"
    if (Scheme == QLatin1String("smb")) {
      const QString lDomain = Domain.trimmed().isEmpty() ? QStringLiteral("WORKGROUP") : Domain.trimmed();
      // The domain and the user are encoded separately, so a ";" or "@" inside either cannot be
      // taken for the separators added here.
      lUserInfo = QString::fromLatin1(QUrl::toPercentEncoding(lDomain)) + QLatin1Char(';');
    }
    lUserInfo += QString::fromLatin1(QUrl::toPercentEncoding(User)) + QLatin1Char('@');
  }
  QString lFolder = Folder.trimmed();
  // Backslashes are turned first, so that a leading "\" is also caught by the loop that strips
  // leading slashes; the single "/" after the server is added below.
  lFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (lFolder.startsWith(QLatin1Char('/')))
    lFolder.remove(0, 1);
  // "/" is exempt from the encoding because it separates the folders: "a b/c#1" becomes
  // "a%20b/c%231".
  return Scheme + QStringLiteral("://") + lUserInfo + lServer + QLatin1Char('/') +
         QString::fromLatin1(QUrl::toPercentEncoding(lFolder, "/"));
}

TQivMountRequest TQivMountRequest::FromAddress(const QString& pAddress)
{
  TQivMountRequest lRequest;
  const QString lAddress = pAddress.trimmed();
  // "\\nas\docs\2024" gives Server "nas" and Folder "docs/2024"; "\\nas" alone gives an empty
  // Folder. User and Domain stay empty in this form.
  if (lAddress.startsWith(QLatin1String("\\\\"))) {
    const QString lRest = lAddress.mid(2);
    const qsizetype lSlash = lRest.indexOf(QLatin1Char('\\'));
    lRequest.Scheme = QStringLiteral("smb");
    lRequest.Server = lSlash < 0 ? lRest : lRest.left(lSlash);
    lRequest.Folder = lSlash < 0 ? QString() : lRest.mid(lSlash + 1).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return lRequest;
  }
  // Strict parsing refuses an address with, for instance, an unencoded blank in it, and the caller
  // then gets an empty request.
  const QUrl lUrl(lAddress, QUrl::StrictMode);
  if (!lUrl.isValid() || !Schemes().contains(lUrl.scheme()))
    return {};
  lRequest.Scheme = lUrl.scheme();
  lRequest.Server = lUrl.host();
  if (lUrl.port() > 0)
    lRequest.Server += QLatin1Char(':') + QString::number(lUrl.port());
  lRequest.Folder = lUrl.path().mid(1);
  QString lUser = lUrl.userName();
  // Reverses the "domain;user" form that Uri writes: "WORK;anna" splits into Domain "WORK" and
  // User "anna".
  const qsizetype lSemicolon = lUser.indexOf(QLatin1Char(';'));
  if (lSemicolon >= 0) {
    lRequest.Domain = lUser.left(lSemicolon);
    lUser = lUser.mid(lSemicolon + 1);
  }
  // a password written into the address is not taken over
  lRequest.User = lUser;
  return lRequest;
}

// The address is passed as one argument without a shell, so it needs no quoting here, unlike in
// MountCommandLine.
QStringList MountArguments(const QString& pUri)
{
  return {QStringLiteral("mount"), pUri};
}

QString MountCommandLine(const QString& pUri)
{
  QString lQuoted = pUri;
  // A single quote cannot be escaped inside a single-quoted shell string, so each one closes the
  // string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
  lQuoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
  return QStringLiteral("gio mount '") + lQuoted + QLatin1Char('\'');
}

QString FindGioProgram()
{
  return QStandardPaths::findExecutable(QStringLiteral("gio"));
}

// --- TQivConnectToServerForm ---------------------------------------------------------------

TQivConnectToServerForm::TQivConnectToServerForm(const QString& pGio, QWidget* pParent)
    : QDialog(pParent)
    , fGio(pGio)
    , fScheme(new QComboBox(this))
    , fServer(new QLineEdit(this))
    , fFolder(new QLineEdit(this))
    , fUser(new QLineEdit(this))
    , fDomain(new QLineEdit(this))
    , fPassword(new QLineEdit(this))
    , fAddress(new QLabel(this))
    , fMessage(new QPlainTextEdit(this))
{
  setWindowTitle(ResStr("Connect to server"));
  setObjectName(QStringLiteral("ConnectToServer"));
  // The item data, not the caption, is what Request reads and SetRequest looks up; it has to be
  // one of Schemes(), or Uri answers an empty address.
  fScheme->addItem(ResStr("Windows share (smb://)"), QStringLiteral("smb"));
  fScheme->addItem(ResStr("SSH (sftp://)"), QStringLiteral("sftp"));
  fScheme->addItem(ResStr("WebDAV (dav://)"), QStringLiteral("dav"));
  fScheme->addItem(ResStr("Secure WebDAV (davs://)"), QStringLiteral("davs"));
  fPassword->setEchoMode(QLineEdit::Password);
  fServer->setPlaceholderText(ResStr("server or server:port"));
  fFolder->setPlaceholderText(ResStr("share/folder"));
  fDomain->setPlaceholderText(QStringLiteral("WORKGROUP"));
  fAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
  fMessage->setReadOnly(true);
  fMessage->setMaximumBlockCount(200);

  auto* lForm = new QFormLayout;
  lForm->addRow(ResStr("&Type:"), fScheme);
  lForm->addRow(ResStr("&Server:"), fServer);
  lForm->addRow(ResStr("&Folder:"), fFolder);
  lForm->addRow(ResStr("&User name:"), fUser);
  lForm->addRow(ResStr("&Domain:"), fDomain);
  lForm->addRow(ResStr("&Password:"), fPassword);
  lForm->addRow(ResStr("Address:"), fAddress);
  const QList<QPair<QWidget*, QString>> lNames = {{fScheme, ResStr("Type")},     {fServer, ResStr("Server")},
                                                  {fFolder, ResStr("Folder")},   {fUser, ResStr("User name")},
                                                  {fDomain, ResStr("Domain")},   {fPassword, ResStr("Password")},
                                                  {fAddress, ResStr("Address")}, {fMessage, ResStr("Messages")}};
  for (const auto& [lWidget, lName] : lNames)
    lWidget->setAccessibleName(lName);

  auto* lButtons = new QDialogButtonBox(this);
  fConnect = lButtons->addButton(ResStr("&Connect"), QDialogButtonBox::AcceptRole);
  fCancel = lButtons->addButton(QDialogButtonBox::Cancel);
  fConnect->setDefault(true);
  // The click starts the mount and does not close the window; MountFinished calls accept once the
  // mount has succeeded.
  connect(fConnect, &QPushButton::clicked, this, &TQivConnectToServerForm::Connect);
  connect(fCancel, &QPushButton::clicked, this, &TQivConnectToServerForm::reject);

  auto* lLayout = new QVBoxLayout(this);
  lLayout->addLayout(lForm);
  lLayout->addWidget(fMessage);
  lLayout->addWidget(lButtons);

  // The password field is not connected, since neither the address nor the state of Connect
  // depends on it.
  for (QLineEdit* lEdit : {fServer, fFolder, fUser, fDomain})
    connect(lEdit, &QLineEdit::textChanged, this, &TQivConnectToServerForm::UpdateState);
  connect(fScheme, &QComboBox::currentIndexChanged, this, &TQivConnectToServerForm::UpdateState);
  // Hidden before UpdateState runs, because UpdateState shows the box again when there is no
  // program to run. The resize comes last so that the height allows for it.
  fMessage->setVisible(false);
  // without GVfs the password is typed in the terminal, never here
  fPassword->setEnabled(!fGio.isEmpty());
  UpdateState();
  resize(440, sizeHint().height());
}

// Ends the mount while the members its handlers use still exist; left to the base class, the child
// process would be destroyed after them.
TQivConnectToServerForm::~TQivConnectToServerForm()
{
  StopMount();
}

void TQivConnectToServerForm::SetRequest(const TQivMountRequest& pRequest)
{
  // findData answers -1 for an unknown or empty scheme, and the current choice then stays. The
  // text fields are overwritten in any case, so an empty request clears them.
  const int lScheme = fScheme->findData(pRequest.Scheme);
  if (lScheme >= 0)
    fScheme->setCurrentIndex(lScheme);
  fServer->setText(pRequest.Server);
  fFolder->setText(pRequest.Folder);
  fUser->setText(pRequest.User);
  fDomain->setText(pRequest.Domain);
}

TQivMountRequest TQivConnectToServerForm::Request() const
{
  TQivMountRequest lRequest;
  lRequest.Scheme = fScheme->currentData().toString();
  lRequest.Server = fServer->text().trimmed();
  lRequest.Folder = fFolder->text().trimmed();
  lRequest.User = fUser->text().trimmed();
  lRequest.Domain = fDomain->text().trimmed();
  return lRequest;
}

void TQivConnectToServerForm::SetPathReadOnly(bool pReadOnly)
{
  // Remembered because SetFieldsEnabled would otherwise enable the scheme box again after a failed
  // mount. The box has no read-only mode and is disabled instead; user and domain remain editable.
  fPathReadOnly = pReadOnly;
  fScheme->setEnabled(!pReadOnly && !IsConnecting());
  fServer->setReadOnly(pReadOnly);
  fFolder->setReadOnly(pReadOnly);
}

void TQivConnectToServerForm::SetFieldsEnabled(bool pEnabled)
{
  fScheme->setEnabled(pEnabled && !fPathReadOnly);
  fServer->setEnabled(pEnabled);
  fFolder->setEnabled(pEnabled);
  fUser->setEnabled(pEnabled);
  fPassword->setEnabled(pEnabled && !fGio.isEmpty());
  // the domain follows the scheme (UpdateState)
  if (!pEnabled)
    fDomain->setEnabled(false);
}

void TQivConnectToServerForm::SetRecentAddresses(const QStringList& pAddresses)
{
  QStringList lServers;
  for (const QString& lAddress : pAddresses) {
    const TQivMountRequest lRequest = TQivMountRequest::FromAddress(lAddress);
    if (!lRequest.Server.isEmpty() && !lServers.contains(lRequest.Server))
      lServers.append(lRequest.Server);
  }
  fServer->setCompleter(lServers.isEmpty() ? nullptr : new QCompleter(lServers, fServer));
}

void TQivConnectToServerForm::ShowMessage(const QString& pText)
{
  fMessage->setPlainText(pText);
  // the box takes room only while it has something to say
  fMessage->setVisible(!pText.isEmpty());
}

// Derives the domain field, the shown address and the Connect button from the current fields. With
// a mount program present it leaves the message box alone, so the last error stays readable while
// the user corrects the fields.
void TQivConnectToServerForm::UpdateState()
{
  const TQivMountRequest lRequest = Request();
  const QString lUri = lRequest.Uri();
  fDomain->setEnabled(lRequest.Scheme == QLatin1String("smb") && !IsConnecting());
  fAddress->setText(lUri.isEmpty() ? ResStr("(incomplete)") : lUri);
  fConnect->setEnabled(!fGio.isEmpty() && !lUri.isEmpty() && !IsConnecting());
  if (fGio.isEmpty())
    ShowMessage(ResStr("GVfs is not installed, so this program cannot connect by itself. This command connects "
                       "in a terminal; it asks for the password:") +
                QLatin1Char('\n') + (lUri.isEmpty() ? ResStr("(the address is incomplete)") : MountCommandLine(lUri)));
}

void TQivConnectToServerForm::Connect()
{
  const QString lUri = Request().Uri();
  // Checked again here because this is a public slot that can be called without the button.
  if (fGio.isEmpty() || lUri.isEmpty() || IsConnecting())
    return;
  fOutput.clear();
  ShowMessage(ResStr("Connecting to %1 ...").arg(lUri));
  // Kept before the process starts, so that MountFinished can mask the password in whatever the
  // program prints.
  fMask = fPassword->text();
  fProcess = new QProcess(this);
  // Error text arrives on the same channel as normal output, so ReadOutput collects both.
  fProcess->setProcessChannelMode(QProcess::MergedChannels);
  connect(fProcess, &QProcess::readyReadStandardOutput, this, &TQivConnectToServerForm::ReadOutput);
  connect(fProcess, &QProcess::finished, this, &TQivConnectToServerForm::MountFinished);
  // QProcess does not emit finished when the program could not be started, so that case is passed
  // on from here. Other errors are left to finished.
  connect(fProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError pError) {
    if (pError == QProcess::FailedToStart)
      MountFinished(-1, QProcess::CrashExit);
  });
  SetFieldsEnabled(false);
  fConnect->setEnabled(false);
  // MountFinished may run inside start() and reset fProcess, so the process is held in a guarded
  // pointer and compared afterwards before anything is written to it.
  const QPointer<QProcess> lProcess = fProcess;
  lProcess->start(fGio, MountArguments(lUri));
  // a start that failed has been reported already (and the process let go)
  if (!lProcess || lProcess != fProcess)
    return;
  // The password goes on the standard input only, as the answer to the mount's question.
  QByteArray lInput = fMask.toUtf8();
  if (!lInput.isEmpty())
    lProcess->write(lInput + '\n');
  lInput.fill('\0');
  // The channel closes once the pending data is written. The program then meets the end of input
  // at a further question instead of waiting for an answer nobody can give.
  lProcess->closeWriteChannel();
}

void TQivConnectToServerForm::ReadOutput()
{
  if (!fProcess)
    return;
  const QByteArray lChunk = fProcess->readAllStandardOutput();
  // Keeps the beginning of the output: with 65000 bytes stored, a chunk of 1000 adds 536. The rest
  // is still read from the process, then dropped.
  fOutput.append(lChunk.left(std::max<qsizetype>(0, cMaxOutput - fOutput.size())));
}

// Common end of a mount that finished or never started. The first report clears fProcess, so a
// second one for the same process returns at once.
void TQivConnectToServerForm::MountFinished(int pExitCode, QProcess::ExitStatus pStatus)
{
  if (!fProcess)
    return;
  // Fetches what is still buffered; this and the error text must be read before the process is let
  // go.
  ReadOutput();
  const QString lError = fProcess->error() == QProcess::FailedToStart ? fProcess->errorString() : QString();
  fProcess->disconnect(this);
  // Deleted later because this runs inside a signal of that very process.
  fProcess->deleteLater();
  fProcess = nullptr;
  const bool lSucceeded = lError.isEmpty() && pStatus == QProcess::NormalExit && pExitCode == 0;
  QString lOutput = QString::fromLocal8Bit(fOutput).trimmed();
  if (!fMask.isEmpty())
    lOutput.replace(fMask, QStringLiteral("********"));
  fMask.fill(QLatin1Char('\0'));
  fMask.clear();
  fOutput.clear();
  SetFieldsEnabled(true);
  if (lSucceeded) {
    // The fields were disabled during the mount, so they still spell the address that was passed
    // to it.
    fConnectedUri = Request().Uri();
    fPassword->clear();
    Q_EMIT ConnectFinished(true);
    accept();
    return;
  }
  // A program that did not start has no output, so the process's own error text is shown instead.
  // The password field keeps its text for another try.
  ShowMessage(ResStr("The connection failed.") + QLatin1Char('\n') + (lError.isEmpty() ? lOutput : lError));
  UpdateState();
  // Emitted last, when the fields and the Connect button are usable again.
  Q_EMIT ConnectFinished(false);
}

// Ends a running mount without a message or a ConnectFinished signal: the handlers are
// disconnected before the kill, so MountFinished does not see it as a failure. The wait blocks the
// window for up to 30 seconds.
void TQivConnectToServerForm::StopMount()
{
  if (!fProcess)
    return;
  fProcess->disconnect(this);
  fProcess->kill();
  fProcess->waitForFinished(30000);
  delete fProcess;
  fProcess = nullptr;
  fMask.fill(QLatin1Char('\0'));
  fMask.clear();
}

// Also reached by Esc and by closing the window, so a mount under way does not outlive a cancelled
// dialog.
void TQivConnectToServerForm::reject()
{
  StopMount();
  fPassword->clear();
  QDialog::reject();
}

// --- TQivNetConnectionDialog ---------------------------------------------------------------

TQivNetConnectionDialog::TQivNetConnectionDialog(QObject* pOwner)
    : TQivBaseDialog(pOwner)
{
}

void TQivNetConnectionDialog::SetRemotePath(const QString& pValue)
{
  fRemotePath = pValue;
  NormaliseOptions();
}

void TQivNetConnectionDialog::SetOptions(TQivConnectionFlags pValue)
{
  fOptions = pValue;
  NormaliseOptions();
}

// The flag is removed, not suspended. To get a read-only path, set RemotePath first and then
// Options with cdReadOnlyPath and without cdUseMRU; in the other order the flag is lost while the
// path is still empty.
void TQivNetConnectionDialog::NormaliseOptions()
{
  if (fOptions.Contains(cdUseMRU) || fRemotePath.isEmpty())
    fOptions.Exclude(cdReadOnlyPath);
}

QStringList TQivNetConnectionDialog::RecentAddresses()
{
  return RecentList();
}

bool TQivNetConnectionDialog::Execute(QWidget* pParentWnd)
{
  // Cleared first, so that a cancelled run does not leave the address of an earlier one.
  fConnectedLocation.clear();
  TQivConnectToServerForm lForm(FindGioProgram(), pParentWnd);
  if (!fRemotePath.isEmpty())
    lForm.SetRequest(TQivMountRequest::FromAddress(fRemotePath));
  lForm.SetPathReadOnly(fOptions.Contains(cdReadOnlyPath));
  if (fOptions.Contains(cdUseMRU))
    lForm.SetRecentAddresses(RecentList());
  if (!RunModal(&lForm))
    return false;
  fConnectedLocation = lForm.ConnectedUri();
  QStringList& lRecent = RecentList();
  // An address mounted again moves to the front instead of appearing twice. With 16 stored, a new
  // one pushes out the oldest.
  lRecent.removeAll(fConnectedLocation);
  lRecent.prepend(fConnectedLocation);
  while (lRecent.size() > cMaxRecent)
    lRecent.removeLast();
  return true;
}
