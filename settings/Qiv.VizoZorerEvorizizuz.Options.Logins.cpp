#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"

#include "core/base/Qiv.RTTIUtils.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.Messages.CommonMessageManager.h"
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
  if (!fCryptProvider)
    fCryptProvider = TQivGlobalContainer::Resolve<ICryptProvider>();
  return *fCryptProvider;
}

bool TUserLoginDictionary::ReadKey(const QString& pKeyID, QString& pKey, IOptionsReaderWriter* pReader)
{
  pKey.clear();
  return pReader->ReadString(pKeyID, pKey);
}

bool TUserLoginDictionary::ReadValue(const QString& pValueID, const QString& pKey, QString& pValue,
                                     IOptionsReaderWriter* pReader)
{
  QString lEncrypted;
  if (!pReader->ReadString(pValueID, lEncrypted))
    return false;
  ICryptProvider& lProvider = CryptProvider();
  const QString lPassPhrase = SettingsPassPhrase();
  QString lPassword;
  try {
    lProvider.Decrypt(lEncrypted, lPassPhrase, lPassword);
  } catch (const std::exception&) {
    // One unreadable password must not cost the rest of the settings. The provider's
    // message is not passed on: it is no business of the log what the text was.
    TCommonMessageManager::WriteWarning(
        ResStr("The stored password of the login \"%s\" could not be decrypted. The login was skipped."),
        QStringList{pKey});
    return false;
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
