// The credentials of remote scan targets: where a sign-in finds the user name and password,
// and where a login is remembered.
//
// Authenticate reads, in this order: what the address carries, the command line (USERNAME,
// PASSWORD, ENCRYPTEDPASSWORD), the temporary store (the process's own, never written to
// disk), the permanent store (UserLogins of the disk-space settings, encrypted in the
// settings file); only when none of them gives a complete login does it ask through the
// login dialog (TInputQuery, which the user interface shows; a run without a window
// answers Cancel), and in a silent run without ShowAuthGui it fails with 1244 instead.
//
// Entries of both stores (TAB is the character 9):
// - login: key user TAB protocol TAB host (LoginKey), value the password;
// - default: key "%QIV_DEFAULT_LOGON_USER%" TAB protocol TAB host, value user TAB
//   password: the user who last signed in there, for an address without a user name;
// - Google Drive: key "%QIV_DEFAULT_LOGON_USER%" TAB "gdrive", value the password;
// - wildcard (read, never written here): a key ending in TAB protocol TAB "*" applies to
//   every host of that protocol.
// The protocol is written without its colon, as TURL holds it.
//
// Passwords are never written to a log, the console or an error text.
//
// Threads: any thread (scans sign in from pool threads); the stores are concurrent
// dictionaries and lookup walks read snapshots; the dialog is shown on the main thread
// while the calling thread waits. Two threads storing the same login: the last one wins.
#pragma once

#include "core/containers/Qiv.Interfaces.h"
#include "enumerators/Qiv.Net.URL.h"

#include <QString>

using TLoginStore = ISimpleDictionary<QString, QString>;

class TUserLoginHelper
{
public:
  TUserLoginHelper() = delete;

  // The placeholder user of default entries and of the Google Drive login.
  static QString DefaultLogonUser() { return QStringLiteral("%QIV_DEFAULT_LOGON_USER%"); }
  // "user TAB protocol TAB host".
  static QString LoginKey(const QString& pUser, const QString& pProtocol, const QString& pHost);

  // Completes pURL's Username and Password (see the file comment). With
  // pIgnoreStoredValues (a repeated attempt after a rejected login) the address and the
  // stores only pre-fill the dialog. Raises EOSError 1244 when it may not ask and finds
  // nothing, 1223 when the user cancels the dialog. A login typed into the dialog is
  // stored (permanently when "save" is ticked) before it returns.
  static void Authenticate(TURL& pURL, bool pIgnoreStoredValues);
  // The same on loose strings.
  static void Authenticate(const QString& pProtocol, const QString& pHost, QString& pUserName, QString& pPassword,
                           bool pIgnoreStoredValues);

  // Writes pURL's login to the permanent store (and takes it out of the temporary one) or
  // to the temporary store. Raises EInvalidArgumentValue without a user name (except for
  // Google Drive).
  static void StoreCredentials(const TURL& pURL, bool pPermanent);
  // Looks pURL's login up in pFromStore (the temporary store when nil); true when found,
  // and pURL then carries it.
  static bool TryGetPasswordAndUser(TURL& pURL, const Ref<TLoginStore>& pFromStore = nullptr);
  // Removes the Google Drive login from pFromStore (the temporary store when nil); true
  // when there was one. The scan-target picker passes the permanent store.
  static bool TryRemoveGoogleDriveLogin(const Ref<TLoginStore>& pFromStore = nullptr);

  // The password the temporary store, else the permanent one, keeps for pUser at pHost
  // over pProtocol (no dialog, no default entries); false when neither has one or no
  // settings object exists.
  static bool TryGetStoredPassword(const QString& pUser, const QString& pProtocol, const QString& pHost,
                                   QString& pPassword);

  // The process's temporary store; made on first use.
  static Ref<TLoginStore> GetTempLogins();
  // The permanent store: UserLogins of the process's disk-space settings. Raises
  // EInvalidOperation while no settings object exists.
  static Ref<TLoginStore> GetPermanentLogins();

private:
  static bool IsGoogleDrive(const TURL& pURL);
  // Step 12 of Authenticate: the login dialog. Raises EOSError 1223 for Cancel.
  static void AskUser(TURL& pURL);
};
