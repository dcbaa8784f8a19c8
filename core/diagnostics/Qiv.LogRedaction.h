// Keeps secrets out of logs. A secret is masked where it is put into a text: a command
// line is logged from the masked copy of its arguments (RedactArguments), never by
// searching a finished text for a password, which would also change every other place
// where the password's letters occur ("y" in "Crypt") and so show the password.
//
// What counts as a secret:
// - the value of a PASSWORD or ENCRYPTEDPASSWORD switch on a command line, in every form
//   the command line may carry it: "-PASSWORD value", "/password value",
//   "-Password=value", "/PASSWORD:value" (indicator "-" or "/", letter case folded fully:
//   masking too much is preferred to leaking);
// - the password part of the credentials in an address: "scheme://user:password@host/...",
//   and, for a whole argument, the scp-like "user:password@host:/path". A password may hold
//   "/" and "@": it runs to the last "@" of the word (of the whole argument), so a word
//   like "ssh://host:22/a@b" is masked too ("ssh://host:*****@b").
//
// Redact masks the address credentials of a free text (an error text that quotes an
// address); it changes nothing else. Stateless; any thread may call.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

class TLogRedaction
{
public:
  TLogRedaction() = delete;

  // What stands in the place of a secret.
  static QString Mask() { return QStringLiteral("*****"); }

  // True for the switches whose value is a secret (name without indicator, any case).
  static bool IsSecretSwitch(const QString& pName);

  // pArguments with the values of secret switches masked and the credentials of address
  // arguments masked. The element count stays the same.
  static QStringList RedactArguments(const QStringList& pArguments);
  // RedactArguments joined by blanks; arguments with blanks or double quotes are quoted.
  static QString RedactedCommandLine(const QStringList& pArguments);

  // The length of a leading "scheme://" (an ASCII letter, then ASCII letters, digits, "+",
  // "." or "-", then "://"), or 0 when pAddress does not start with one.
  static qsizetype SchemeLength(QStringView pAddress);

  // pText with the password of every "scheme://user:password@" masked.
  static QString Redact(const QString& pText);
  // One address (or one whole argument): the password of "scheme://user:password@..." or
  // of a leading "user:password@host" masked; "host:/path" has none. An address that does
  // not parse so ("//user:password@host", a scheme with a blank) loses the part between
  // the first ":" after its "//" and its last "@".
  static QString RedactAddress(const QString& pAddress);

  // A trace of HTTP requests (curl's texts and header lines, or one address): the
  // values of the header fields that carry credentials (Authorization,
  // Proxy-Authorization, Cookie, Set-Cookie, x-amz-security-token, the x-ms-* keys,
  // tokens and authorizations), the query values of signatures, credentials and tokens
  // (X-Amz-Signature, X-Amz-Credential, X-Amz-Security-Token, sig, ...) and every URL
  // user info masked.
  static QString RedactHttpTrace(const QString& pText);
};
