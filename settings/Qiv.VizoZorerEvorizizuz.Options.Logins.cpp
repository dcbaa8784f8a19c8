/*
 * Supplies the per-entry steps by which logins and item counts travel between memory and the
 * settings file, and hooks the settings' file type groups into the container. The generic base
 * walks the section and calls ReadKey, then ReadValue with that key; writing uses the matching
 * pair. A login whose password fails to decrypt goes into fKept instead of the dictionary, and
 * WriteProperties appends it after the base's entries. fKeptLock guards fKept and fUnreadableHive,
 * the state that reading and writing share, and is released before calls that may take the
 * dictionary's lock.
 */
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

// Settings classes publish the dictionaries as properties of these pointer types.
QIV_REGISTER_INTERFACE_TYPE(TUserLoginDictionary);
QIV_REGISTER_INTERFACE_TYPE(TEstimatedItemCountDictionary);

// ---- TUserLoginDictionary ---------------------------------------------------------------

TUserLoginDictionary::TUserLoginDictionary(bool pClearBeforeReading)
    : TConcurrentSerializableDictionary(pClearBeforeReading)
{
}

QString TUserLoginDictionary::EmptyMarker()
{
  return QStringLiteral("\t");
}

ICryptProvider& TUserLoginDictionary::CryptProvider()
{
  // If Resolve raises, fCryptProvider stays empty, so the next call tries again.
  if (!fCryptProvider)
    fCryptProvider = TQivGlobalContainer::Resolve<ICryptProvider>();
  return *fCryptProvider;
}

bool TUserLoginDictionary::ReadKey(const QString& pKeyID, QString& pKey, IOptionsReaderWriter* pReader)
{
  pKey.clear();
  return pReader->ReadString(pKeyID, pKey);
}

bool TUserLoginDictionary::ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix)
{
  {
    // The lock must end with this block: the base reading below reaches ReadValue, which takes
    // fKeptLock again, and a std::mutex locked twice by one thread hangs. Clearing after that
    // reading would drop the entries it had just kept.
    std::lock_guard lGuard(fKeptLock);
    if (GetClearBeforeReading())
      fKept.clear();
    fUnreadableHive.clear();
  }
  const bool lResult = TConcurrentSerializableDictionary::ReadProperties(pReader, pPrefix);
  QString lUnreadableHive;
  {
    std::lock_guard lGuard(fKeptLock);
    // Swapping takes the name out under the lock, so the warning is written without it. Three
    // failing logins give three warnings of their own but one about the hive.
    std::swap(lUnreadableHive, fUnreadableHive);
  }
  if (!lUnreadableHive.isEmpty())
    TCommonMessageManager::WriteWarning(
        ResStr("The settings' pass phrase could not be read from the registry file \"%s\", so stored passwords "
               "may have been tried with the wrong one. The logins that could not be decrypted are kept unchanged "
               "in the settings file; repair or restore that file to use them again."),
        QStringList{lUnreadableHive});
  return lResult;
}

void TUserLoginDictionary::WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix)
{
  // The base writes its own entries first; the same section is then entered again and the kept
  // logins are added to it.
  TConcurrentSerializableDictionary::WriteProperties(pWriter, pPrefix);
  const QMap<QString, QString> lKept = KeptLoginsToWrite();
  if (lKept.isEmpty())
    return;
  TSectionScope lSection(pWriter, pPrefix, coNever);
  if (!lSection.Entered())
    return;
  for (auto lIt = lKept.cbegin(); lIt != lKept.cend(); ++lIt)
    QivDetail::WriteEntrySection(pWriter, [&] {
      WriteKey(QStringLiteral("Key"), lIt.key(), pWriter);
      pWriter->WriteString(QStringLiteral("Value"), lIt.value()); // as it was stored
    });
}

// Works on a copy in three steps because ContainsKey must not run under fKeptLock: ReadValue takes
// the locks in the order dictionary, then fKeptLock, and the reverse order here could deadlock.
QMap<QString, QString> TUserLoginDictionary::KeptLoginsToWrite()
{
  QMap<QString, QString> lKept;
  {
    std::lock_guard lGuard(fKeptLock);
    lKept = fKept;
  }
  QStringList lSuperseded;
  for (auto lIt = lKept.begin(); lIt != lKept.end();)
    if (ContainsKey(lIt.key())) {
      lSuperseded.append(lIt.key());
      lIt = lKept.erase(lIt);
    } else
      ++lIt;
  if (!lSuperseded.isEmpty()) {
    // Forgetting the superseded entry matters later: once a write has seen a new password for a
    // login, deleting that login does not bring the old stored text back at the next write.
    std::lock_guard lGuard(fKeptLock);
    for (const QString& lKey : std::as_const(lSuperseded))
      fKept.remove(lKey);
  }
  return lKept;
}

bool TUserLoginDictionary::ReadValue(const QString& pValueID, const QString& pKey, QString& pValue,
                                     IOptionsReaderWriter* pReader)
{
  QString lEncrypted;
  if (!pReader->ReadString(pValueID, lEncrypted))
    return false;
  ICryptProvider& lProvider = CryptProvider();
  // The pass phrase and the name of an unreadable hive come from the same call, so the hive
  // recorded below belongs to the phrase that was tried.
  const TSettingsPassPhrase lPassPhrase = ReadSettingsPassPhrase();
  QString lPassword;
  try {
    lProvider.Decrypt(lEncrypted, lPassPhrase.Value, lPassword);
  } catch (const std::exception&) {
    // One unreadable password must not cost the rest of the settings, nor itself: the
    // stored text is written back as it is. The provider's message is not passed on: it
    // is no business of the log what the text was.
    {
      std::lock_guard lGuard(fKeptLock);
      fKept.insert(pKey, lEncrypted);
      if (!lPassPhrase.UnreadableHive.isEmpty())
        fUnreadableHive = lPassPhrase.UnreadableHive;
    }
    TCommonMessageManager::WriteWarning(
        ResStr("The stored password of the login \"%s\" could not be decrypted. The login was skipped; its "
               "stored text is kept in the settings file."),
        QStringList{pKey});
    return false;
  }
  {
    std::lock_guard lGuard(fKeptLock);
    // A text kept by an earlier reading is obsolete once this identifier decrypts.
    fKept.remove(pKey);
  }
  pValue = lPassword == EmptyMarker() ? QString() : lPassword;
  return true;
}

void TUserLoginDictionary::WriteKey(const QString& pKeyID, const QString& pKey, IOptionsReaderWriter* pWriter)
{
  pWriter->WriteString(pKeyID, pKey);
}

void TUserLoginDictionary::WriteValue(const QString& pValueID, const QString& pValue, IOptionsReaderWriter* pWriter)
{
  QString lEncrypted;
  CryptProvider().Encrypt(pValue.isEmpty() ? EmptyMarker() : pValue, SettingsPassPhrase(), lEncrypted);
  pWriter->WriteString(pValueID, lEncrypted);
}

QString TUserLoginDictionary::GetStoredClassName() const
{
  return QStringLiteral("TQIVDiskSpaceGlobalOptions.TUserLoginDictionary");
}

// ---- TEstimatedItemCountDictionary ------------------------------------------------------

TEstimatedItemCountDictionary::TEstimatedItemCountDictionary(bool pClearBeforeReading)
    : TConcurrentSerializableDictionary(pClearBeforeReading)
{
}

bool TEstimatedItemCountDictionary::ReadKey(const QString&, QString& pKey, IOptionsReaderWriter* pReader)
{
  pKey.clear();
  return pReader->ReadString(QStringLiteral("Path"), pKey);
}

bool TEstimatedItemCountDictionary::ReadValue(const QString&, const QString&, TItemCount& pValue,
                                              IOptionsReaderWriter* pReader)
{
  int64_t lCount = 0;
  if (pReader->ReadInt64(QStringLiteral("Files"), lCount))
    pValue.Files = lCount;
  lCount = 0;
  if (!pReader->ReadInt64(QStringLiteral("Folders"), lCount))
    return false;
  pValue.Folders = lCount;
  return true;
}

void TEstimatedItemCountDictionary::WriteKey(const QString&, const QString& pKey, IOptionsReaderWriter* pWriter)
{
  pWriter->WriteString(QStringLiteral("Path"), pKey);
}

void TEstimatedItemCountDictionary::WriteValue(const QString&, const TItemCount& pValue, IOptionsReaderWriter* pWriter)
{
  pWriter->WriteInt64(QStringLiteral("Files"), pValue.Files);
  pWriter->WriteInt64(QStringLiteral("Folders"), pValue.Folders);
}

// ---- TDSMFileTypeGroupsProvider ---------------------------------------------------------

Ref<IFileTypeGroups> TDSMFileTypeGroupsProvider::GetFileTypeGroups()
{
  return Ref<IFileTypeGroups>(TQIVDiskSpaceGlobalOptions::Instance()->FileTypes());
}

void RegisterDiskSpaceOptionsServices()
{
  TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TDSMFileTypeGroupsProvider>();
}
