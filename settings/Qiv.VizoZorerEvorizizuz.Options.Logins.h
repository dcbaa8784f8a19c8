// The two serialisable dictionaries of the disk-space settings, and the service through
// which other subsystems reach the settings' file type groups:
// - TUserLoginDictionary: the logins of remote scan targets (identifier -> password),
//   the object behind UserLogins. Passwords are plain text in memory and encrypted in the
//   settings file.
// - TEstimatedItemCountDictionary: the files and folders the last scan of a root found
//   (scan-root path -> TItemCount), the object behind EstimatedItemCount.
// - TDSMFileTypeGroupsProvider: the IFileTypeGroupsProvider of the container (registered
//   by RegisterDiskSpaceOptionsServices).
// TQIVDiskSpaceGlobalOptions makes both (InitializeDefaults) and releases them
// (FreeOwnedObjects); nothing else owns them.
//
// Stored form (the generic class writes the section, see Qiv.Generics.Serializable.h):
// the section of the property holding the dictionary, tagged "Type" with the class name,
// one child "Item" per pair:
//   TUserLoginDictionary           "Key" = identifier, "Value" = encrypted password
//   TEstimatedItemCountDictionary  "Path" = root path, "Files" then "Folders" (64-bit)
//
// Passwords: an empty password is stored as the encryption of the empty marker (one tab),
// so that it survives the round trip; a decrypted tab reads back as the empty password.
// The cipher is the ICryptProvider of the container, resolved on the first encryption or
// decryption and kept for the life of the dictionary. The pass phrase is the settings' pass
// phrase (SettingsPassPhrase of Qiv.CryptProvider.h: a setting kept outside the settings
// file), read afresh at every encryption and decryption. A stored password that
// cannot be decrypted (another pass phrase, a damaged text) leaves that login out of the
// dictionary with a warning in the message log; the other logins are read. Such a login
// is kept as it was stored: every later write puts its identifier and its stored text
// back unchanged, until the dictionary holds a password of its own for that identifier
// or a reading that clears the dictionary first reads the section again. When the pass
// phrase may be the wrong one because a registry hive could not be read
// (ReadSettingsPassPhrase), one more warning per reading names the hive file. No warning
// quotes a stored text or the pass phrase. Encryption failures raise, and so does a
// container without a crypt provider.
//
// Threads: both dictionaries are concurrent dictionaries (any thread looks up and adds).
// Their key and value operations run under the dictionary's exclusive lock, so the lazy
// resolution of the crypt provider needs no lock of its own. The logins kept as stored
// have a lock of their own, taken after the dictionary's lock, never before it.
#pragma once

#include "core/crypto/Qiv.CryptProvider.h"
#include "core/persistence/Qiv.Generics.Serializable.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QMap>
#include <QString>
#include <mutex>

class TUserLoginDictionary : public TConcurrentSerializableDictionary<QString, QString>
{
public:
  explicit TUserLoginDictionary(bool pClearBeforeReading);

  // The text an empty password is stored as before encryption: one horizontal tab.
  static QString EmptyMarker();

  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) override;

protected:
  bool ReadKey(const QString& pKeyID, QString& pKey, IOptionsReaderWriter* pReader) override;
  bool ReadValue(const QString& pValueID, const QString& pKey, QString& pValue, IOptionsReaderWriter* pReader) override;
  void WriteKey(const QString& pKeyID, const QString& pKey, IOptionsReaderWriter* pWriter) override;
  void WriteValue(const QString& pValueID, const QString& pValue, IOptionsReaderWriter* pWriter) override;
  // "TQIVDiskSpaceGlobalOptions.TUserLoginDictionary".
  QString GetStoredClassName() const override;

private:
  // Resolved on first use; called under the dictionary's exclusive lock only.
  ICryptProvider& CryptProvider();
  // The kept logins whose identifiers the dictionary does not hold; the others are
  // forgotten.
  QMap<QString, QString> KeptLoginsToWrite();

  Ref<ICryptProvider> fCryptProvider;
  std::mutex fKeptLock;
  // Under fKeptLock: identifier -> stored text that could not be decrypted, and the hive
  // file named by the reading in progress.
  QMap<QString, QString> fKept;
  QString fUnreadableHive;
};

class TEstimatedItemCountDictionary : public TConcurrentSerializableDictionary<QString, TItemCount>
{
public:
  explicit TEstimatedItemCountDictionary(bool pClearBeforeReading);

protected:
  // The names the generic class passes ("Key", "Value") are not used: the key is always
  // "Path", the value "Files" and "Folders". A pair without "Folders" is skipped; one
  // without "Files" is read with Files = 0.
  bool ReadKey(const QString& pKeyID, QString& pKey, IOptionsReaderWriter* pReader) override;
  bool ReadValue(const QString& pValueID, const QString& pKey, TItemCount& pValue,
                 IOptionsReaderWriter* pReader) override;
  void WriteKey(const QString& pKeyID, const QString& pKey, IOptionsReaderWriter* pWriter) override;
  void WriteValue(const QString& pValueID, const TItemCount& pValue, IOptionsReaderWriter* pWriter) override;
};

// Answers the file type groups of the process-wide disk-space settings
// (TQIVDiskSpaceGlobalOptions::Instance()->FileTypes()): the live object, not a copy, so
// every provider answers the same groups and sees the user's changes. Raises
// EInvalidOperation while no settings object exists. Holds nothing; any thread may ask
// (the groups are changed on the main thread only, see Qiv.FileTypeGroups.Interfaces.h).
class TDSMFileTypeGroupsProvider : public TInterfacedObject, public virtual IFileTypeGroupsProvider
{
public:
  Ref<IFileTypeGroups> GetFileTypeGroups() override;
};

// The start-up registrations of the disk-space settings: TDSMFileTypeGroupsProvider as the
// unnamed implementation of IFileTypeGroupsProvider (a new provider per resolution). The
// composition root calls it after the core's registrations (RegisterCryptProvider, which
// the stored logins need) and before TQivGlobalContainer::Build.
void RegisterDiskSpaceOptionsServices();
