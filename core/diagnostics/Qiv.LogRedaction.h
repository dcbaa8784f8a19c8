// Keeps secrets out of logs. Every text bound for a log (debug log, event log, console
// reports) passes through Redact; command lines go through RedactArguments first.
//
// What counts as a secret:
// - the value of a PASSWORD or ENCRYPTEDPASSWORD switch on a command line, in every form
//   the command line may carry it: "-PASSWORD value", "/password value",
//   "-Password=value", "/PASSWORD:value" (indicator "-" or "/", any letter case);
// - the password part of the credentials in an address: "scheme://user:password@host/...",
//   and, for a whole argument, the scp-like "user:password@host:/path". A password may hold
//   "/" and "@": it runs to the last "@" of the word (of the whole argument), so a word
//   like "ssh://host:22/a@b" is masked too ("ssh://host:*****@b"); masking too much is
//   preferred to leaking;
// - any value handed to RegisterSecret (RegisterSecretsOf registers the switch values of
//   an argument list): Redact masks it wherever it appears, when it has at least
//   cMinSecretLength characters (shorter values would mask ordinary letters of every line;
//   they are still masked as switch values and in addresses).
//
// The registered secrets are process-wide, guarded by a lock; any thread may call.
#pragma once

#include <QString>
#include <QStringList>

class TLogRedaction
{
public:
  TLogRedaction() = delete;

  static constexpr int cMinSecretLength = 4;

  // What stands in the place of a secret.
  static QString Mask() { return QStringLiteral("*****"); }

  // True for the switches whose value is a secret (name without indicator, any case).
  static bool IsSecretSwitch(const QString& pName);

  // pArguments with the values of secret switches masked and the credentials of address
  // arguments masked. The element count stays the same.
  static QStringList RedactArguments(const QStringList& pArguments);
  // RedactArguments joined by blanks; arguments with blanks or double quotes are quoted.
  static QString RedactedCommandLine(const QStringList& pArguments);

  // The secret switch values of pArguments, as given (quotes removed).
  static QStringList SecretsOf(const QStringList& pArguments);
  static void RegisterSecretsOf(const QStringList& pArguments);
  static void RegisterSecret(const QString& pSecret);
  // Forgets every registered secret (for tests).
  static void ClearSecrets();

  // pText with every registered secret and every address password masked.
  static QString Redact(const QString& pText);
  // One address (or one whole argument): the password of "scheme://user:password@..." or
  // of a leading "user:password@host" masked; "host:/path" has none.
  static QString RedactAddress(const QString& pAddress);
};
