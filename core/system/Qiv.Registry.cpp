#include "core/system/Qiv.Registry.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"

#include <cstring>

namespace {

[[noreturn]] void RaiseRegistryError(const char* pFormat, const QString& pName)
{
  throw ERegistryException(Format(ResStr(pFormat), {pName}));
}

bool IsRelative(const QString& pKey)
{
  return !pKey.startsWith(QLatin1Char('\\'));
}

TRegDataType DataTypeOf(uint32_t pType)
{
  switch (pType) {
  case REG_SZ: return rdString;
  case REG_EXPAND_SZ: return rdExpandString;
  case REG_DWORD: return rdInteger;
  case REG_BINARY: return rdBinary;
  default: return rdUnknown;
  }
}

} // namespace

// --- TRegistry ---------------------------------------------------------------------------

TRegistry::TRegistry(REGSAM pAccess)
    : fAccess(pAccess)
{
}

TRegistry::~TRegistry()
{
  CloseKey();
}

void TRegistry::SetRootKey(HKEY pRootKey)
{
  if (pRootKey == fRootKey)
    return;
  RegCloseKey(fRootKey); // a root key from RegistryConnect; predefined keys ignore it
  fRootKey = pRootKey;
  CloseKey();
}

bool TRegistry::Succeeded(uint32_t pError)
{
  fLastError = pError;
  return pError == ERROR_SUCCESS;
}

HKEY TRegistry::BaseKey(bool pRelative) const
{
  return fCurrentKey == HKEY{} || !pRelative ? fRootKey : fCurrentKey;
}

void TRegistry::ChangeKey(HKEY pKey, const QString& pPath)
{
  CloseKey();
  fCurrentKey = pKey;
  fCurrentPath = pPath;
}

bool TRegistry::OpenKey(const QString& pKey, bool pCanCreate)
{
  const bool lRelative = IsRelative(pKey);
  QString lKey = lRelative ? pKey : pKey.mid(1);
  HKEY lTempKey{};
  const bool lOpened = !pCanCreate || lKey.isEmpty()
                           ? Succeeded(RegOpenKeyEx(BaseKey(lRelative), lKey, fAccess, &lTempKey))
                           : Succeeded(RegCreateKeyEx(BaseKey(lRelative), lKey, fAccess, &lTempKey));
  if (!lOpened)
    return false;
  if (fCurrentKey != HKEY{} && lRelative)
    lKey = fCurrentPath + QLatin1Char('\\') + lKey;
  ChangeKey(lTempKey, lKey);
  return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& pKey)
{
  const REGSAM lOldAccess = fAccess;
  fAccess = KEY_READ | (lOldAccess & KEY_WOW64_RES);
  const bool lOpened = OpenKey(pKey, false);
  if (!lOpened)
    fAccess = lOldAccess;
  return lOpened;
}

void TRegistry::CloseKey()
{
  if (fCurrentKey != HKEY{})
    RegCloseKey(fCurrentKey);
  fCurrentKey = HKEY{};
  fCurrentPath.clear();
}

bool TRegistry::CreateKey(const QString& pKey)
{
  const bool lRelative = IsRelative(pKey);
  const QString lKey = lRelative ? pKey : pKey.mid(1);
  HKEY lTempKey{};
  if (!Succeeded(RegCreateKeyEx(BaseKey(lRelative), lKey, fAccess, &lTempKey)))
    RaiseRegistryError("Failed to create key %s", pKey);
  RegCloseKey(lTempKey);
  return true;
}

bool TRegistry::DeleteKey(const QString& pKey)
{
  const bool lRelative = IsRelative(pKey);
  const QString lKey = lRelative ? pKey : pKey.mid(1);
  return Succeeded(RegDeleteTree(BaseKey(lRelative), lKey, fAccess & KEY_WOW64_RES));
}

HKEY TRegistry::GetKey(const QString& pKey)
{
  const bool lRelative = IsRelative(pKey);
  HKEY lKey{};
  Succeeded(RegOpenKeyEx(BaseKey(lRelative), lRelative ? pKey : pKey.mid(1), fAccess, &lKey));
  return lKey;
}

bool TRegistry::KeyExists(const QString& pKey)
{
  const REGSAM lOldAccess = fAccess;
  fAccess = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | (lOldAccess & KEY_WOW64_RES);
  const HKEY lKey = GetKey(pKey);
  fAccess = lOldAccess;
  if (lKey == HKEY{})
    return false;
  RegCloseKey(lKey);
  return true;
}

bool TRegistry::RegistryConnect(const QString& pUNCName)
{
  HKEY lRemoteKey{};
  if (!Succeeded(RegConnectRegistry(pUNCName, fRootKey, &lRemoteKey)))
    return false;
  SetRootKey(lRemoteKey);
  return true;
}

void TRegistry::WithCurrentKey(HKEY pKey, const std::function<void()>& pAction)
{
  const HKEY lOldKey = fCurrentKey;
  fCurrentKey = pKey;
  try {
    pAction();
  } catch (...) {
    fCurrentKey = lOldKey;
    throw;
  }
  fCurrentKey = lOldKey;
}

bool TRegistry::DeleteValue(const QString& pName)
{
  return Succeeded(::RegDeleteValue(fCurrentKey, pName));
}

bool TRegistry::ValueExists(const QString& pName)
{
  TRegDataInfo lInfo;
  return GetDataInfo(pName, lInfo);
}

bool TRegistry::HasSubKeys()
{
  TRegKeyInfo lInfo;
  return GetKeyInfo(lInfo) && lInfo.SubKeys > 0;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& pInfo)
{
  return Succeeded(RegQueryInfoKey(fCurrentKey, &pInfo));
}

void TRegistry::GetKeyNames(QStringList& pStrings)
{
  QStringList lNames;
  Succeeded(RegEnumKeyNames(fCurrentKey, &lNames));
  pStrings = lNames;
}

void TRegistry::GetValueNames(QStringList& pStrings)
{
  QStringList lNames;
  Succeeded(RegEnumValueNames(fCurrentKey, &lNames));
  pStrings = lNames;
}

bool TRegistry::GetDataInfo(const QString& pName, TRegDataInfo& pInfo)
{
  TRegValue lValue;
  pInfo = {};
  if (!Succeeded(RegQueryValueEx(fCurrentKey, pName, &lValue)))
    return false;
  pInfo.RegData = DataTypeOf(lValue.Type);
  pInfo.DataSize = int(lValue.Data.size());
  return true;
}

TRegDataType TRegistry::GetDataType(const QString& pName)
{
  TRegDataInfo lInfo;
  return GetDataInfo(pName, lInfo) ? lInfo.RegData : rdUnknown;
}

int TRegistry::GetDataSize(const QString& pName)
{
  TRegDataInfo lInfo;
  return GetDataInfo(pName, lInfo) ? lInfo.DataSize : -1;
}

TRegValue TRegistry::GetData(const QString& pName)
{
  TRegValue lValue;
  if (!Succeeded(RegQueryValueEx(fCurrentKey, pName, &lValue)))
    RaiseRegistryError("Failed to get data for '%s'", pName);
  return lValue;
}

void TRegistry::PutData(const QString& pName, uint32_t pType, const QByteArray& pData)
{
  if (!Succeeded(RegSetValueEx(fCurrentKey, pName, pType, pData)))
    RaiseRegistryError("Failed to set data for '%s'", pName);
}

QString TRegistry::ReadString(const QString& pName)
{
  if (GetDataSize(pName) <= 0)
    return QString();
  const TRegValue lValue = GetData(pName);
  if (lValue.Type != REG_SZ && lValue.Type != REG_EXPAND_SZ)
    RaiseRegistryError("Invalid data type for '%s'", pName);
  return RegStringFromData(lValue.Data);
}

int TRegistry::ReadInteger(const QString& pName)
{
  const TRegValue lValue = GetData(pName);
  if (lValue.Type != REG_DWORD || lValue.Data.size() != 4)
    RaiseRegistryError("Invalid data type for '%s'", pName);
  return int(RegDwordFromData(lValue.Data));
}

bool TRegistry::ReadBool(const QString& pName)
{
  return ReadInteger(pName) != 0;
}

double TRegistry::ReadFloat(const QString& pName)
{
  const TRegValue lValue = GetData(pName);
  if (lValue.Type != REG_BINARY || lValue.Data.size() != qsizetype(sizeof(double)))
    RaiseRegistryError("Invalid data type for '%s'", pName);
  const uint64_t lBits = RegQwordFromData(lValue.Data);
  double lResult;
  std::memcpy(&lResult, &lBits, sizeof lResult);
  return lResult;
}

int TRegistry::ReadBinaryData(const QString& pName, QByteArray& pBuffer)
{
  const TRegValue lValue = GetData(pName);
  if (DataTypeOf(lValue.Type) != rdBinary && DataTypeOf(lValue.Type) != rdUnknown)
    RaiseRegistryError("Invalid data type for '%s'", pName);
  pBuffer = lValue.Data;
  return int(lValue.Data.size());
}

void TRegistry::WriteString(const QString& pName, const QString& pValue)
{
  PutData(pName, REG_SZ, RegStringData(pValue));
}

void TRegistry::WriteExpandString(const QString& pName, const QString& pValue)
{
  PutData(pName, REG_EXPAND_SZ, RegStringData(pValue));
}

void TRegistry::WriteInteger(const QString& pName, int pValue)
{
  PutData(pName, REG_DWORD, RegDwordData(uint32_t(pValue)));
}

void TRegistry::WriteBool(const QString& pName, bool pValue)
{
  WriteInteger(pName, pValue ? 1 : 0);
}

void TRegistry::WriteFloat(const QString& pName, double pValue)
{
  uint64_t lBits;
  std::memcpy(&lBits, &pValue, sizeof lBits);
  PutData(pName, REG_BINARY, RegQwordData(lBits));
}

void TRegistry::WriteBinaryData(const QString& pName, const QByteArray& pBuffer)
{
  PutData(pName, REG_BINARY, pBuffer);
}

// --- TRegIniFile -------------------------------------------------------------------------

TRegIniFile::TRegIniFile(const QString& pFileName, REGSAM pAccess)
    : TRegistry(pAccess)
    , fFileName(pFileName)
{
  OpenKey(pFileName, true);
}

bool TRegIniFile::WithSection(const QString& pSection, bool pCreate, const std::function<void()>& pAction)
{
  if (pCreate && !pSection.isEmpty())
    CreateKey(pSection);
  const HKEY lKey = GetKey(pSection);
  if (lKey == HKEY{})
    return false;
  try {
    WithCurrentKey(lKey, pAction);
  } catch (...) {
    RegCloseKey(lKey);
    throw;
  }
  RegCloseKey(lKey);
  return true;
}

QString TRegIniFile::ReadString(const QString& pSection, const QString& pIdent, const QString& pDefault)
{
  QString lResult = pDefault;
  WithSection(pSection, false, [&] {
    if (ValueExists(pIdent))
      lResult = TRegistry::ReadString(pIdent);
  });
  return lResult;
}

int TRegIniFile::ReadInteger(const QString& pSection, const QString& pIdent, int pDefault)
{
  int lResult = pDefault;
  WithSection(pSection, false, [&] {
    if (!ValueExists(pIdent))
      return;
    if (GetDataType(pIdent) == rdString)
      lResult = StrToIntDef(TRegistry::ReadString(pIdent), pDefault);
    else
      lResult = TRegistry::ReadInteger(pIdent);
  });
  return lResult;
}

bool TRegIniFile::ReadBool(const QString& pSection, const QString& pIdent, bool pDefault)
{
  return ReadInteger(pSection, pIdent, pDefault ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const QString& pSection, const QString& pIdent, const QString& pValue)
{
  WithSection(pSection, true, [&] { TRegistry::WriteString(pIdent, pValue); });
}

void TRegIniFile::WriteInteger(const QString& pSection, const QString& pIdent, int pValue)
{
  WriteString(pSection, pIdent, QString::number(pValue));
}

void TRegIniFile::WriteBool(const QString& pSection, const QString& pIdent, bool pValue)
{
  WriteInteger(pSection, pIdent, pValue ? 1 : 0);
}

void TRegIniFile::ReadSections(QStringList& pStrings)
{
  GetKeyNames(pStrings);
}

void TRegIniFile::EraseSection(const QString& pSection)
{
  TRegistry::DeleteKey(pSection);
}

void TRegIniFile::DeleteKey(const QString& pSection, const QString& pIdent)
{
  WithSection(pSection, false, [&] { DeleteValue(pIdent); });
}

int TRegIniFile::StrToIntDef(const QString& pText, int pDefault)
{
  int64_t lValue = 0;
  return TryTextToInteger(pText, 32, lValue) ? int(lValue) : pDefault;
}
