#include "core/system/Qiv.RegUtils.OptionsReader.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/system/Qiv.WindowsEventLog.h"

namespace {

// The first "Software\" of the path (letter case ignored) as "Software\Wow6432Node\".
QString WowPath(const QString& pPath)
{
  const QString lSoftware = QStringLiteral("Software\\");
  const qsizetype lPos = pPath.indexOf(lSoftware, 0, Qt::CaseInsensitive);
  if (lPos < 0)
    return pPath;
  return pPath.left(lPos) + QStringLiteral("Software\\Wow6432Node\\") + pPath.mid(lPos + lSoftware.size());
}

} // namespace

TSimpleRegistryOptionsReader::TSimpleRegistryOptionsReader(const QString& pParentName, HKEY pRegRootKey,
                                                           const QString& pRegPath, const QString& pRemoteHost)
    : fRegRootKey(pRegRootKey)
    , fRegPath(pRegPath)
    , fRemoteHost(pRemoteHost)
    , fParentName(pParentName)
    , fLastReadAppVersion(TVersion::Invalid())
{
}

TSimpleRegistryOptionsReader::~TSimpleRegistryOptionsReader()
{
  if (!fReginiFile)
    return;
  fRemoteConnected = false;
  fReginiFile->CloseKey();
  fReginiFile.reset();
}

void TSimpleRegistryOptionsReader::AfterConstruction()
{
  TInterfacedObject::AfterConstruction();
  fClearCollectionsOnReading = false;
  fCurrentPrefix.clear();
  if (fRegPath.isEmpty())
    fRegPath = DefaultRegPath();
  fOnConvertException = &TSimpleRegistryOptionsReader::LogConvertException;
}

QString TSimpleRegistryOptionsReader::DefaultRegPath()
{
  return QStringLiteral("Software\\QIV Software\\") + TPath::ApplicationTitle();
}

void TSimpleRegistryOptionsReader::LogConvertException(TObject*, const QString& pPropertyName,
                                                       const EConvertError& pException)
{
  const QString lCrLf = QStringLiteral("\r\n");
  TWindowsEventLog::LogError(ResStr("Error while reading settings from registry.") + lCrLf + pException.Message() +
                                 lCrLf + ResStr("Property name: ") + pPropertyName,
                             EVENTLOG_ERROR_TYPE, 0, QString(), false);
}

// --- Opening the key ---------------------------------------------------------------------------

bool TSimpleRegistryOptionsReader::OpenKey()
{
  if (!fReginiFile) {
    fReginiFile = std::make_unique<TQivRegIniFile>(QString(), KEY_READ);
    fReginiFile->SetRootKey(fRegRootKey);
    fReginiFile->CloseKey();
    if (!fRemoteHost.isEmpty()) {
      fRemoteConnected = fReginiFile->RegistryConnect(fRemoteHost);
      if (fRemoteConnected)
        fRegRootKey = fReginiFile->RootKey();
    }
    OpenSettingsKey();
  }
  return fReginiFile->CurrentKey() != HKEY{};
}

bool TSimpleRegistryOptionsReader::OpenSettingsKey()
{
  if (fReginiFile->OpenKey(fRegPath, false))
    return true;
  const REGSAM lAccess = fReginiFile->Access();
  fReginiFile->SetAccess(lAccess | KEY_WOW64_32KEY);
  if (fReginiFile->OpenKey(fRegPath, false))
    return true;
  fReginiFile->SetAccess(lAccess);
  const QString lWowPath = WowPath(fRegPath);
  if (lWowPath == fRegPath || !fReginiFile->OpenKey(lWowPath, false))
    return false; // a reader never creates the key
  fRegPath = lWowPath;
  return true;
}

// --- State -------------------------------------------------------------------------------------

bool TSimpleRegistryOptionsReader::GetClearCollectionsOnReading()
{
  return fClearCollectionsOnReading;
}

void TSimpleRegistryOptionsReader::SetClearCollectionsOnReading(bool pValue)
{
  fClearCollectionsOnReading = pValue;
}

bool TSimpleRegistryOptionsReader::IsRemote()
{
  return fRemoteConnected;
}

double TSimpleRegistryOptionsReader::GetLastReadAppVersion()
{
  return fLastReadAppVersion.ToFloat();
}

TConvertExceptionEvent TSimpleRegistryOptionsReader::GetOnConvertException()
{
  return fOnConvertException;
}

void TSimpleRegistryOptionsReader::SetOnConvertException(TConvertExceptionEvent pValue)
{
  fOnConvertException = std::move(pValue);
}

void TSimpleRegistryOptionsReader::SetNumberOfBackups(int32_t) {}

void TSimpleRegistryOptionsReader::EnsureWriteSettings(bool) {}

// --- Sections ----------------------------------------------------------------------------------

bool TSimpleRegistryOptionsReader::MoveToFirstChild()
{
  return false;
}

bool TSimpleRegistryOptionsReader::MoveToNextSibling()
{
  return false;
}

bool TSimpleRegistryOptionsReader::MoveToChildSection(const QString& pSectionName, TCreationOption)
{
  if (pSectionName.contains(cBackslash))
    throw EInvalidArgumentValue(QStringLiteral("pSectionName"), pSectionName,
                                ResStr("The vlaue may not include a back slash \"\\\"."));
  if (!SectionExists(pSectionName))
    return false;
  if (fCurrentPrefix.isEmpty())
    fCurrentPrefix = pSectionName;
  else
    fCurrentPrefix =
        (fCurrentPrefix.endsWith(cBackslash) ? fCurrentPrefix : fCurrentPrefix + cBackslash) + pSectionName;
  return true;
}

void TSimpleRegistryOptionsReader::MoveToParentSection() noexcept
{
  if (fCurrentPrefix.isEmpty())
    return;
  if (fCurrentPrefix.endsWith(cBackslash))
    fCurrentPrefix.chop(1);
  fCurrentPrefix.truncate(fCurrentPrefix.lastIndexOf(cBackslash) + 1);
}

void TSimpleRegistryOptionsReader::MoveToFirstLevelSection()
{
  fCurrentPrefix.clear();
}

bool TSimpleRegistryOptionsReader::SectionExists(const QString& pSectionName)
{
  if (!OpenKey())
    return false;
  if (pSectionName.isEmpty())
    return fReginiFile->KeyExists(fCurrentPrefix);
  if (fCurrentPrefix.isEmpty())
    return fReginiFile->KeyExists(pSectionName);
  return fReginiFile->KeyExists(fCurrentPrefix + cBackslash + pSectionName + cBackslash);
}

void TSimpleRegistryOptionsReader::EraseCurrentSection() {}

void TSimpleRegistryOptionsReader::DeleteOption(const QString&) {}

// --- Reading -----------------------------------------------------------------------------------

bool TSimpleRegistryOptionsReader::ReadText(const QString& pVarName, QString& pText)
{
  if (!OpenKey())
    return false;
  try {
    if (!fReginiFile->ValueExists(fCurrentPrefix, pVarName))
      return false;
    pText = fReginiFile->ReadString(fCurrentPrefix, pVarName, QString());
    return true;
  } catch (const ERegistryException&) {
    return false; // not a string value
  }
}

bool TSimpleRegistryOptionsReader::ReadBool(const QString& pVarName, bool& pValue)
{
  QString lText;
  if (!ReadText(pVarName, lText))
    return false;
  pValue = TRegIniFile::StrToIntDef(lText, 0) != 0;
  return true;
}

bool TSimpleRegistryOptionsReader::ReadInteger(const QString& pVarName, int32_t& pValue)
{
  QString lText;
  int64_t lValue = 0;
  if (!ReadText(pVarName, lText) || !TryTextToInteger(lText, 32, lValue))
    return false;
  pValue = int32_t(lValue);
  return true;
}

bool TSimpleRegistryOptionsReader::ReadInt64(const QString& pVarName, int64_t& pValue)
{
  QString lText;
  if (!ReadText(pVarName, lText))
    return false;
  return TryTextToInteger(lText, 64, pValue);
}

bool TSimpleRegistryOptionsReader::ReadFloat(const QString& pVarName, double& pValue, bool)
{
  if (!OpenKey())
    return false;
  double lValue = 0;
  try {
    if (!fReginiFile->ValueExists(fCurrentPrefix, pVarName))
      return false;
    lValue = fReginiFile->ReadFloat(fCurrentPrefix, pVarName, 0.0);
  } catch (const ERegistryException&) {
    return false; // not an 8-byte binary value
  }
  pValue = lValue;
  if (pVarName.compare(QLatin1String("AppVersion"), Qt::CaseInsensitive) == 0)
    fLastReadAppVersion = TVersion::FromFloat(lValue);
  return true;
}

bool TSimpleRegistryOptionsReader::ReadString(const QString& pVarName, QString& pValue)
{
  pValue.clear();
  return ReadText(pVarName, pValue);
}

bool TSimpleRegistryOptionsReader::ReadStrings(QStringList& pStrings)
{
  return OpenKey() && fReginiFile->ReadSection(fCurrentPrefix, pStrings);
}

QString TSimpleRegistryOptionsReader::ReadObjectType()
{
  QString lType;
  return ReadText(QStringLiteral("ClassName"), lType) ? lType : cNoClassName;
}

QString TSimpleRegistryOptionsReader::ReadCurrentName()
{
  return fCurrentPrefix.isEmpty() ? fParentName : fCurrentPrefix;
}

// --- Writing: a reader writes nothing ----------------------------------------------------------

void TSimpleRegistryOptionsReader::WriteBool(const QString&, bool) {}

void TSimpleRegistryOptionsReader::WriteInteger(const QString&, int32_t) {}

void TSimpleRegistryOptionsReader::WriteInt64(const QString&, int64_t) {}

void TSimpleRegistryOptionsReader::WriteFloat(const QString&, double, bool) {}

void TSimpleRegistryOptionsReader::WriteString(const QString&, const QString&) {}

void TSimpleRegistryOptionsReader::WriteStrings(const QStringList&) {}

void TSimpleRegistryOptionsReader::WriteObjectType(const QString&) {}
