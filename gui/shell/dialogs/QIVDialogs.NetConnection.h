// The connection to a network server: the "Connect to server" window for smb://, sftp://
// and dav:// (davs://) addresses, mounted through GVfs ("gio mount"). Linux has no drive
// letters: a connection answers the address it mounted (ConnectedLocation), and
// ConnectedDriveLetter stays empty.
//
// When no "gio" program is found along PATH the window shows the command that would
// connect instead of running it, and cannot connect itself.
//
// The password is handed to "gio mount" on its standard input (one line), never in its
// arguments, the address, the window's title or any message; the mount's own output is
// shown with the password masked should it appear there. The address the window builds
// holds the user (and the domain of a Windows share) but never a password.
//
// Main thread only.
#pragma once

#include "core/time/Qiv.DateUtils.h"
#include "gui/shell/dialogs/QIVDialogs.h"

#include <QDialog>
#include <QPointer>
#include <QProcess>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

enum TQivConnectionFlag : int { cdPersist, cdReadOnlyPath, cdUseMRU };
QIV_ENUM_NAMES(TQivConnectionFlag, "cdPersist", "cdReadOnlyPath", "cdUseMRU");
using TQivConnectionFlags = TEnumSet<TQivConnectionFlag, 3>;

// What one connection is made of; the password is not part of it.
struct TQivMountRequest
{
  QString Scheme; // "smb", "sftp", "dav" or "davs"
  QString Server; // host name or address, optionally with ":port"
  QString Folder; // share and path below it ("share/dir"), may be empty
  QString User;   // empty: none (anonymous, or the server asks)
  QString Domain; // smb only; empty: "WORKGROUP"

  // The schemes the window offers, in its order.
  static QStringList Schemes();
  // The address to mount, percent-encoded; "" when the request is not valid (unknown
  // scheme, no server, a server with blanks, "/", "@" or control characters).
  QString Uri() const;
  // The request of an address: a URI of an offered scheme, or a "\\server\share" path
  // (a Windows share); an empty Scheme when pAddress is neither.
  static TQivMountRequest FromAddress(const QString& pAddress);
};

// The program and arguments that mount pUri: {"mount", pUri}.
QStringList MountArguments(const QString& pUri);
// The command as a user types it in a terminal ("gio mount 'URI'").
QString MountCommandLine(const QString& pUri);
// The "gio" program of PATH; "" when GVfs is not installed.
QString FindGioProgram();

// The window. Connect runs the mount; the window closes with OK when it succeeded and
// stays open with the error otherwise.
class TQivConnectToServerForm : public QDialog
{
  Q_OBJECT

public:
  // pGio: the program to run ("" shows the command only).
  TQivConnectToServerForm(const QString& pGio, QWidget* pParent = nullptr);
  ~TQivConnectToServerForm() override;

  void SetRequest(const TQivMountRequest& pRequest);
  TQivMountRequest Request() const;
  // The remote path fields cannot be edited.
  void SetPathReadOnly(bool pReadOnly);
  // Recently mounted addresses offered for the server field.
  void SetRecentAddresses(const QStringList& pAddresses);

  // The mounted address after success.
  QString ConnectedUri() const { return fConnectedUri; }
  // A mount is under way.
  bool IsConnecting() const { return fProcess != nullptr; }

  QComboBox* SchemeBox() const { return fScheme; }
  QLineEdit* ServerEdit() const { return fServer; }
  QLineEdit* FolderEdit() const { return fFolder; }
  QLineEdit* UserEdit() const { return fUser; }
  QLineEdit* DomainEdit() const { return fDomain; }
  QLineEdit* PasswordEdit() const { return fPassword; }
  QPushButton* ConnectButton() const { return fConnect; }
  // The command shown when "gio" is missing, and the mount's errors otherwise.
  QPlainTextEdit* MessageBox() const { return fMessage; }

  // The most output of the mount that is kept.
  static constexpr qsizetype cMaxOutput = 64 * 1024;

Q_SIGNALS:
  // A mount ended; pSucceeded as it did.
  void ConnectFinished(bool pSucceeded);

public Q_SLOTS:
  void Connect();
  void reject() override;

private:
  void ShowMessage(const QString& pText);
  // The fields while no mount runs (true) or while one does; a read-only path stays so.
  void SetFieldsEnabled(bool pEnabled);
  void UpdateState();
  void ReadOutput();
  void MountFinished(int pExitCode, QProcess::ExitStatus pStatus);
  void StopMount();

  QString fGio;
  QComboBox* fScheme;
  QLineEdit* fServer;
  QLineEdit* fFolder;
  QLineEdit* fUser;
  QLineEdit* fDomain;
  QLineEdit* fPassword;
  QLabel* fAddress;
  QPlainTextEdit* fMessage;
  QPushButton* fConnect;
  QPushButton* fCancel;
  QProcess* fProcess = nullptr;
  bool fPathReadOnly = false;
  QByteArray fOutput;
  // What is masked in the output: the password of the mount under way.
  QString fMask;
  QString fConnectedUri;
};

class TQivNetConnectionDialog : public TQivBaseDialog
{
  Q_OBJECT

public:
  explicit TQivNetConnectionDialog(QObject* pOwner = nullptr);

  // The address offered in the window (a URI or "\\server\share").
  QString RemotePath() const { return fRemotePath; }
  void SetRemotePath(const QString& pValue);
  // Default {cdPersist, cdUseMRU}. cdReadOnlyPath is dropped while cdUseMRU is set or
  // RemotePath is empty. GVfs mounts last until they are unmounted or the session ends,
  // whatever cdPersist says.
  TQivConnectionFlags Options() const { return fOptions; }
  void SetOptions(TQivConnectionFlags pValue);
  // Always empty: Linux has no drive letters.
  QString ConnectedDriveLetter() const { return {}; }
  // The address mounted by the last Execute; empty after a failure or cancel.
  QString ConnectedLocation() const { return fConnectedLocation; }

  using TQivBaseDialog::Execute;
  bool Execute(QWidget* pParentWnd) override;

  // The addresses mounted in this run, newest first (cdUseMRU offers them).
  static QStringList RecentAddresses();

private:
  void NormaliseOptions();

  QString fRemotePath;
  TQivConnectionFlags fOptions{cdPersist, cdUseMRU};
  QString fConnectedLocation;
};
