// The crypt provider: encrypts short texts (stored passwords, the ENCRYPTEDPASSWORD value
// of the command line) with a pass phrase that the caller supplies. The program holds no
// key of its own; the settings own the pass phrases.
//
// TCryptProvider's format, version "KV1":
//   "KV1:" + Base64 (standard alphabet, padded) of  salt(16) | nonce(12) | ciphertext | tag(16)
// - key: PBKDF2-HMAC-SHA256 over the UTF-8 bytes of the pass phrase and the salt,
//   cIterationCount iterations, 32 bytes;
// - cipher: AES-256-GCM with that key and nonce; the prefix "KV1:" is authenticated as
//   additional data; the plain text is the UTF-8 form of the text;
// - salt and nonce are random for every encryption, so one text never encrypts twice to
//   the same result.
// The iteration count belongs to the version: a different count needs a new prefix, or
// texts written earlier could not be read again.
//
// Failures raise ECryptProviderException, whose message never quotes the text or the pass
// phrase; the out parameter is left as it was. Decrypt never hands out text that failed
// authentication (wrong pass phrase, changed or cut text).
//
// Threads: TCryptProvider keeps no state; any thread may call, also at the same time.
//
// The settings' pass phrase (SettingsPassPhrase below) is the one pass phrase of the
// passwords the settings keep (stored logins, mail transport). It is a setting of its own,
// kept outside the settings file, so that a settings file or an exported copy of it never
// carries the key beside the texts it protects.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/composition/Qiv.CryptProvider.Interfaces.h"

#include <QString>

class TCryptProvider : public TInterfacedObject, public virtual ICryptProvider
{
public:
  static constexpr int cIterationCount = 100000;
  static constexpr int cSaltLength = 16;
  static constexpr int cNonceLength = 12;
  static constexpr int cTagLength = 16;
  static constexpr int cKeyLength = 32;
  // The version prefix of every encrypted text.
  static QString Prefix();

  // Raises for an empty pass phrase and for a text with an unpaired surrogate (it has no
  // UTF-8 form, so it could not come back unchanged).
  void Encrypt(const QString& pText, const QString& pPassPhrase, QString& pResult) override;
  // Raises for an empty pass phrase, an unknown prefix, bad Base64, a wrong length and a
  // failed authentication.
  void Decrypt(const QString& pText, const QString& pPassPhrase, QString& pResult) override;
};

// The name of the value that holds the settings' pass phrase under the program's registry
// key (TSimpleRegistryOptionsReader::DefaultRegPath(), the settings' key).
inline constexpr char cSettingsPassPhraseValueName[] = "SettingsPassPhrase";
// The settings' pass phrase while none is set: a GUID in registry form.
inline constexpr char cDefaultSettingsPassPhrase[] = "{3F9A6C2E-71B4-4D85-9E0A-B56C17D2E4F8}";

// The settings' pass phrase: the user's value (HKEY_CURRENT_USER), else an administrator's
// preset (HKEY_LOCAL_MACHINE), else cDefaultSettingsPassPhrase. An empty or unreadable
// value counts as not set. Read afresh at every call; any thread.
QString SettingsPassPhrase();

// The settings' pass phrase as SettingsPassPhrase answers it, and whether it may be the
// wrong one: UnreadableHive names the file of a registry hive that could not be read (it
// does not parse, or cannot be opened) although the value in force may be there: the
// user's hive, or the machine's when the user's holds no value. Empty when every hive
// that matters was read. Any thread.
struct TSettingsPassPhrase
{
  QString Value;
  QString UnreadableHive;
};
TSettingsPassPhrase ReadSettingsPassPhrase();
// Sets the user's pass phrase; empty removes it (the preset or the default applies again).
// Texts encrypted with the old one cannot be decrypted with the new one. Raises
// ERegistryException when the value cannot be written.
void SetSettingsPassPhrase(const QString& pValue);

// The pass phrase of passwords given on the command line (ENCRYPTEDPASSWORD): read like the
// settings' pass phrase, from the value cCommandLinePassPhraseValueName (the user's value,
// else an administrator's preset, else cDefaultCommandLinePassPhrase). Whoever encrypts
// such a value must use the same phrase. Read afresh at every call; any thread.
inline constexpr char cCommandLinePassPhraseValueName[] = "CommandLinePassPhrase";
inline constexpr char cDefaultCommandLinePassPhrase[] = "Hq4$Wt8!Zp2@Lm6#Xc9%Vb3&Ns7*Jd5^";
QString CommandLinePassPhrase();

// Registers TCryptProvider as the default ICryptProvider of the service container, one
// instance per process (singleton). Called by the composition root, before Build.
void RegisterCryptProvider();
