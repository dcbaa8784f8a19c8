#include "core/system/Qiv.RegUtils.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"

namespace {

QString WithoutLeadingDelimiter(const QString& pPath)
{
  return pPath.startsWith(QLatin1Char('\\')) ? pPath.mid(1) : pPath;
}

bool IsReadOperation(TRegKeyOperation pOperation)
{
  return pOperation == rkKeyExists || pOperation == rkGetValue || pOperation == rkGetString;
}

} // namespace

// --- TRegUtils -------------------------------------------------------------------------

bool TRegUtils::IsViewRedirected(const QString& pPath, HKEY pRootKey)
{
  return pRootKey == HKEY_CLASSES_ROOT ||
         (pRootKey == HKEY_LOCAL_MACHINE &&
          WithoutLeadingDelimiter(pPath).startsWith(QLatin1String("SOFTWARE"), Qt::CaseInsensitive));
}

void TRegUtils::ExecuteRegKeyOperation(const QString& pPath, HKEY pRootKey, TRegKeyOperation pOperation, bool pOwnView,
                                       const QVariant& pDefaultValue, QVariant& pResult, const QString& pValueName,
                                       const QString& pRemoteHost)
{
  if (int(pOperation) < int(rkKeyExists) || int(pOperation) > int(rkDeleteHiveIfEmpty))
    throw EUnknownEnumException::CreateForValue(pOperation);
  const bool lReading = IsReadOperation(pOperation);
  TRegistry lRegistry(lReading ? KEY_READ : KEY_ALL_ACCESS);
  lRegistry.SetRootKey(pRootKey);
  if (!pRemoteHost.isEmpty() && !lRegistry.RegistryConnect(pRemoteHost)) {
    // Never answer from this computer's registry for another one.
    if (pOperation != rkSetValue && pOperation != rkSetString)
      pResult = pOperation == rkKeyExists ? QVariant(false) : pDefaultValue;
    return;
  }
  if (!pOwnView)
    lRegistry.SetAccess(lRegistry.Access() | KEY_WOW64_32KEY);

  const QString lPath = WithoutLeadingDelimiter(pPath);
  QString lKey = lPath;
  QString lName = pValueName;
  if (pValueName.isEmpty()) {
    const qsizetype lLast = lPath.lastIndexOf(QLatin1Char('\\'));
    lKey = lPath.left(lLast + 1);
    lName = lPath.mid(lLast + 1);
  }

  if (pOperation != rkSetValue && pOperation != rkSetString) {
    pResult = pOperation == rkKeyExists ? QVariant(false) : pDefaultValue;
    if (!lRegistry.KeyExists(lKey))
      return;
  }
  if (!lRegistry.OpenKey(lKey, !lReading))
    return;
  PerformOperation(lRegistry, pOperation, lName, pDefaultValue, pResult);
}

void TRegUtils::PerformOperation(TRegistry& pRegistry, TRegKeyOperation pOperation, const QString& pName,
                                 const QVariant& pDefaultValue, QVariant& pResult)
{
  switch (pOperation) {
  case rkKeyExists: pResult = pRegistry.ValueExists(pName) || pRegistry.KeyExists(pName); break;
  case rkGetValue: pResult = ReadAsInteger(pRegistry, pName, pDefaultValue.toInt()); break;
  case rkGetString:
    if (pRegistry.ValueExists(pName))
      pResult = pRegistry.ReadString(pName);
    break;
  case rkSetValue: pRegistry.WriteInteger(pName, pDefaultValue.toInt()); break;
  case rkSetString: pRegistry.WriteString(pName, pDefaultValue.toString()); break;
  case rkDeleteKey:
    if (!pRegistry.DeleteValue(pName))
      pRegistry.DeleteKey(pName);
    break;
  case rkDeleteHive: pRegistry.DeleteKey(pName); break;
  case rkDeleteHiveIfEmpty: DeleteIfEmpty(pRegistry, pName); break;
  }
}

int TRegUtils::ReadAsInteger(TRegistry& pRegistry, const QString& pName, int pDefaultValue)
{
  TRegDataInfo lInfo;
  if (!pRegistry.GetDataInfo(pName, lInfo))
    return pDefaultValue;
  if (lInfo.RegData == rdString || lInfo.RegData == rdExpandString)
    return TRegIniFile::StrToIntDef(pRegistry.ReadString(pName), pDefaultValue);
  // A DWORD, and any other data: the first four bytes, little-endian.
  HKEY lKey = pRegistry.CurrentKey();
  TRegValue lValue;
  if (RegQueryValueEx(lKey, pName, &lValue) != ERROR_SUCCESS)
    return pDefaultValue;
  return int(RegDwordFromData(lValue.Data));
}

void TRegUtils::DeleteIfEmpty(TRegistry& pRegistry, const QString& pName)
{
  if (!pRegistry.OpenKey(pName, false))
    return;
  TRegKeyInfo lInfo;
  if (pRegistry.GetKeyInfo(lInfo) && lInfo.SubKeys == 0 && lInfo.Values == 0)
    pRegistry.DeleteKey(QString()); // the key just opened
}

void TRegUtils::RunWrite(const QString& pPath, HKEY pRootKey, TRegKeyOperation pOperation, const QVariant& pValue,
                         const QString& pIdent)
{
  QVariant lResult;
  try {
    ExecuteRegKeyOperation(pPath, pRootKey, pOperation, true, pValue, lResult, pIdent);
  } catch (const ERegistryException& lError) {
    ERegistryException lWrapped(lError.Message() + QLatin1Char(' ') +
                                FormatText(ResStr("(Path: \"{0}\", Value: {1})"), pPath, pValue.toString()));
    lWrapped.SetInnerException(std::current_exception());
    throw lWrapped;
  }
}

bool TRegUtils::GetKeyExists(const QString& pPath, HKEY pRootKey)
{
  QVariant lResult;
  ExecuteRegKeyOperation(pPath, pRootKey, rkKeyExists, true, false, lResult);
  if (!lResult.toBool() && IsViewRedirected(pPath, pRootKey))
    ExecuteRegKeyOperation(pPath, pRootKey, rkKeyExists, false, false, lResult);
  return lResult.toBool();
}

int TRegUtils::GetKeyValue(const QString& pPath, int pDefaultValue, HKEY pRootKey)
{
  QVariant lResult;
  ExecuteRegKeyOperation(pPath, pRootKey, rkGetValue, true, pDefaultValue, lResult);
  if (lResult.toInt() == pDefaultValue && IsViewRedirected(pPath, pRootKey))
    ExecuteRegKeyOperation(pPath, pRootKey, rkGetValue, false, pDefaultValue, lResult);
  return lResult.toInt();
}

bool TRegUtils::GetKeyBool(const QString& pPath, HKEY pRootKey)
{
  return GetKeyValue(pPath, 0, pRootKey) == 1;
}

QString TRegUtils::GetKeyString(const QString& pPath, const QString& pIdent, const QString& pDefaultValue,
                                HKEY pRootKey, const QString& pRemoteHost)
{
  QVariant lResult;
  ExecuteRegKeyOperation(pPath, pRootKey, rkGetString, true, pDefaultValue, lResult, pIdent, pRemoteHost);
  if (lResult.toString() == pDefaultValue && IsViewRedirected(pPath, pRootKey))
    ExecuteRegKeyOperation(pPath, pRootKey, rkGetString, false, pDefaultValue, lResult, pIdent, pRemoteHost);
  return lResult.toString();
}

QString TRegUtils::GetKeyString(const QString& pPath, HKEY pRootKey, const QString& pRemoteHost)
{
  return GetKeyString(pPath, QString(), QString(), pRootKey, pRemoteHost);
}

void TRegUtils::SetKeyValue(const QString& pPath, int pValue, HKEY pRootKey)
{
  RunWrite(pPath, pRootKey, rkSetValue, pValue, QString());
}

void TRegUtils::SetKeyBool(const QString& pPath, bool pValue, HKEY pRootKey)
{
  SetKeyValue(pPath, pValue ? 1 : 0, pRootKey);
}

void TRegUtils::SetKeyString(const QString& pPath, const QString& pIdent, const QString& pValue, HKEY pRootKey)
{
  RunWrite(pPath, pRootKey, rkSetString, pValue, pIdent);
}

void TRegUtils::SetKeyString(const QString& pPath, const QString& pValue, HKEY pRootKey)
{
  SetKeyString(pPath, QString(), pValue, pRootKey);
}

void TRegUtils::DeleteKey(const QString& pPath, HKEY pRootKey)
{
  QVariant lResult;
  ExecuteRegKeyOperation(pPath, pRootKey, rkDeleteKey, true, QVariant(), lResult);
  if (IsViewRedirected(pPath, pRootKey))
    ExecuteRegKeyOperation(pPath, pRootKey, rkDeleteKey, false, QVariant(), lResult);
}

void TRegUtils::DeleteHive(const QString& pPath, HKEY pRootKey)
{
  QVariant lResult;
  ExecuteRegKeyOperation(pPath, pRootKey, rkDeleteHive, true, QVariant(), lResult);
  if (IsViewRedirected(pPath, pRootKey))
    ExecuteRegKeyOperation(pPath, pRootKey, rkDeleteHive, false, QVariant(), lResult);
}

void TRegUtils::DeleteHiveIfEmpty(const QString& pPath, HKEY pRootKey)
{
  QVariant lResult;
  ExecuteRegKeyOperation(pPath, pRootKey, rkDeleteHiveIfEmpty, true, QVariant(), lResult);
  if (IsViewRedirected(pPath, pRootKey))
    ExecuteRegKeyOperation(pPath, pRootKey, rkDeleteHiveIfEmpty, false, QVariant(), lResult);
}

bool TRegUtils::HasAccess(const QString& Path, REGSAM pRegAccess, HKEY RootKey, const QString& pRemoteHost)
{
  TRegistry lRegistry(IsViewRedirected(Path, RootKey) ? pRegAccess | KEY_WOW64_64KEY : pRegAccess);
  lRegistry.SetRootKey(RootKey);
  if (!pRemoteHost.isEmpty() && !lRegistry.RegistryConnect(pRemoteHost))
    return false;
  return lRegistry.OpenKey(WithoutLeadingDelimiter(Path), false);
}

// --- TQivRegIniFile --------------------------------------------------------------------

double TQivRegIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default)
{
  double lResult = Default;
  WithSection(Section, false, [&] {
    if (ValueExists(Ident))
      lResult = TRegistry::ReadFloat(Ident);
  });
  return lResult;
}

void TQivRegIniFile::WriteFloat(const QString& Section, const QString& Ident, double Value)
{
  WithSection(Section, true, [&] { TRegistry::WriteFloat(Ident, Value); });
}

bool TQivRegIniFile::ReadSection(const QString& pSection, QStringList& pStrings)
{
  QStringList lNames;
  if (!WithSection(pSection, false, [&] { GetValueNames(lNames); }))
    return false;
  pStrings = lNames;
  return true;
}

bool TQivRegIniFile::ValueExists(const QString& pSection, const QString& pIdent)
{
  bool lResult = false;
  WithSection(pSection, false, [&] { lResult = TRegistry::ValueExists(pIdent); });
  return lResult;
}
