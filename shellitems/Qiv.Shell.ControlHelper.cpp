#include "shellitems/Qiv.Shell.ControlHelper.h"

#include "core/base/Qiv.Exceptions.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.ItemIdListCollection.h"
#include "shellitems/Qiv.Shell.Navlora.h"
#include "shellitems/QivItemIdList.Helpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <atomic>

namespace {

const QString cExplorerAdvanced = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\");

std::mutex gExplorerSettingsLock;
std::shared_ptr<const TExplorerSettings> gExplorerSettings; // guarded by gExplorerSettingsLock

bool RegistryValueIsOne(const QString& pPath)
{
  const QVariant lValue = TShellControlHelper::GetRegistryValue(pPath, HKEY_CURRENT_USER);
  return !lValue.isNull() && lValue.toLongLong() == 1 && lValue.typeId() != QMetaType::QString;
}

QString ExtensionOf(const QString& pName)
{
  const qsizetype lDot = pName.lastIndexOf(u'.');
  return lDot <= 0 ? QString() : pName.mid(lDot);
}

} // namespace

bool TExplorerSettings::ShellShowAllFolders() const
{
  return RegistryValueIsOne(cExplorerAdvanced + QStringLiteral("NavPaneShowAllFolders"));
}

void TShellControlHelper::SetExplorerSettings(std::shared_ptr<const TExplorerSettings> pExplorerSettings)
{
  std::lock_guard lGuard(gExplorerSettingsLock);
  gExplorerSettings = std::move(pExplorerSettings);
}

bool TShellControlHelper::ShellShowAllFolders()
{
  std::shared_ptr<const TExplorerSettings> lSettings;
  {
    std::lock_guard lGuard(gExplorerSettingsLock);
    lSettings = gExplorerSettings;
  }
  return lSettings ? lSettings->ShellShowAllFolders() : TExplorerSettings().ShellShowAllFolders();
}

bool TShellControlHelper::ShellExpandToCurrentFolder()
{
  return RegistryValueIsOne(cExplorerAdvanced + QStringLiteral("NavPaneExpandToCurrentFolder"));
}

bool TShellControlHelper::ShellShowInfoTip()
{
  const QVariant lValue = GetRegistryValue(cExplorerAdvanced + QStringLiteral("ShowInfoTip"), HKEY_CURRENT_USER);
  return lValue.isNull() || lValue.toLongLong() != 0;
}

bool TShellControlHelper::ShellSingleClickActivate()
{
  return RegistryValueIsOne(cExplorerAdvanced + QStringLiteral("SingleClickActivate"));
}

bool TShellControlHelper::ShellShowExtensions()
{
  const QVariant lValue = GetRegistryValue(cExplorerAdvanced + QStringLiteral("HideFileExt"), HKEY_CURRENT_USER);
  return lValue.isNull() || lValue.toLongLong() != 1;
}

QVariant TShellControlHelper::GetRegistryValue(const QString& pRegistryPath, HKEY pRegistryRootKey)
{
  const qsizetype lSlash = pRegistryPath.lastIndexOf(u'\\');
  const QString lKeyName = lSlash < 0 ? QString() : pRegistryPath.left(lSlash);
  const QString lValueName = pRegistryPath.mid(lSlash + 1);
  HKEY lKey{};
  if (RegOpenKeyEx(pRegistryRootKey, lKeyName, KEY_READ | KEY_WOW64_64KEY, &lKey) != 0)
    return QVariant(QMetaType(QMetaType::Nullptr));
  TRegValue lValue;
  const uint32_t lError = RegQueryValueEx(lKey, lValueName, &lValue);
  RegCloseKey(lKey);
  if (lError != 0)
    return QVariant(QMetaType(QMetaType::Nullptr));
  switch (lValue.Type) {
  case REG_SZ:
  case REG_EXPAND_SZ: return RegStringFromData(lValue.Data);
  case REG_DWORD: return QVariant::fromValue<qint64>(RegDwordFromData(lValue.Data));
  case REG_QWORD: return QVariant::fromValue<qint64>(qint64(RegQwordFromData(lValue.Data)));
  default: return QVariant();
  }
}

bool TShellControlHelper::VarNotNull(const QVariant& pValue)
{
  if (!pValue.isValid() || pValue.isNull())
    return false;
  if (pValue.typeId() == QMetaType::QString)
    return !pValue.toString().isEmpty();
  bool lIsNumber = false;
  const double lNumber = pValue.toDouble(&lIsNumber);
  if (lIsNumber && pValue.typeId() != QMetaType::QByteArray)
    return lNumber != 0;
  return true;
}

QString TShellControlHelper::GetDisplayName(const Ref<IItemIdList>& pItemIdList, TQivFileNameFormat pFileNameFormat,
                                            bool pShellNames)
{
  if (!pShellNames) {
    const QString lName = pItemIdList ? pItemIdList->Name() : QString();
    return lName.isEmpty() && pItemIdList ? pItemIdList->DisplayName(dnfInFolder) : lName;
  }
  if (!pItemIdList || pItemIdList->IsInvalid())
    throw EArgumentException(QStringLiteral("pItemIdList is nil or invalid"));
  if (pFileNameFormat == TQivFileNameFormat::Auto || pItemIdList->IsFolder())
    return pItemIdList->DisplayName(dnfInFolder);
  QString lName = pItemIdList->DisplayName(dnfRelativeForAddressBar);
  if (pFileNameFormat == TQivFileNameFormat::ExcludeExtensions)
    lName.chop(ExtensionOf(lName).size());
  return lName;
}

QString TShellControlHelper::FormattedCaption(const Ref<IItemIdList>& pItemIdList, const QString& pName, bool pIsFolder,
                                              TQivFileNameFormat pFileNameFormat, bool pShellNames)
{
  if (pIsFolder || !pShellNames || pFileNameFormat != TQivFileNameFormat::ExcludeExtensions)
    return QString();
  QString lName;
  try {
    lName = GetDisplayName(pItemIdList, pFileNameFormat, true);
  } catch (const EArgumentException&) {
    return QString(); // gone meanwhile: its own name until the entry goes
  }
  return lName.isEmpty() || lName == pName ? QString() : lName;
}

bool TShellControlHelper::ControlShowsExtensions(TQivFileNameFormat pFileNameFormat)
{
  switch (pFileNameFormat) {
  case TQivFileNameFormat::IncludeExtensions: return true;
  case TQivFileNameFormat::ExcludeExtensions: return false;
  case TQivFileNameFormat::Auto: break;
  }
  return ShellShowExtensions();
}

QString TShellControlHelper::PrepareForRename(const QString& pOldName, const QString& pNewName,
                                              TQivFileNameFormat pFileNameFormat)
{
  QString lResult = pNewName;
  const QString lOldExtension = ExtensionOf(pOldName);
  if (!ControlShowsExtensions(pFileNameFormat) && !lOldExtension.isEmpty() && ExtensionOf(lResult).isEmpty())
    lResult += lOldExtension;
  if (lOldExtension.compare(QStringLiteral(".lnk"), Qt::CaseInsensitive) == 0 &&
      ExtensionOf(lResult).compare(lOldExtension, Qt::CaseInsensitive) != 0)
    lResult += lOldExtension;
  return lResult;
}

QString TShellControlHelper::AttributesToString(uint32_t pAttributes)
{
  if (pAttributes == 0xFFFFFFFFu)
    return QString();
  static constexpr std::pair<uint32_t, char16_t> cLetters[] = {{0x1, u'R'},   {0x2, u'H'},    {0x4, u'S'},
                                                               {0x10, u'D'},  {0x20, u'A'},   {0x800, u'C'},
                                                               {0x400, u'L'}, {0x1000, u'O'}, {0x2000, u'I'}};
  QString lResult;
  for (const auto& [lBit, lLetter] : cLetters)
    if ((pAttributes & lBit) != 0)
      lResult += QChar(lLetter);
  return lResult;
}

int TShellControlHelper::ScaledPixels(int pPixels, int pDotsPerInch)
{
  const int lScaled = int((int64_t(pPixels) * pDotsPerInch + 48) / 96);
  return lScaled < pPixels ? pPixels : lScaled;
}

int TShellControlHelper::ScaledPixels(int pPixels)
{
  int lDotsPerInch = 96;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (const QScreen* lScreen = QGuiApplication::primaryScreen())
      lDotsPerInch = qRound(lScreen->logicalDotsPerInch());
  return ScaledPixels(pPixels, lDotsPerInch);
}

uint32_t TShellControlHelper::AutoCompleteFlags(TQivShellAutoCompleteOptions pOptions)
{
  if (pOptions.IsEmpty())
    return SHACF_AUTOAPPEND_FORCE_OFF | SHACF_AUTOSUGGEST_FORCE_OFF | SHACF_VIRTUAL_NAMESPACE | SHACF_URLALL |
           SHACF_FILESYSTEM;
  uint32_t lFlags = SHACF_USETAB;
  if (pOptions.Contains(acoFileSystem))
    lFlags |= SHACF_FILESYSTEM;
  if (pOptions.Contains(acoFolderOnly))
    lFlags |= SHACF_FILESYS_DIRS;
  if (pOptions.Contains(acoURL))
    lFlags |= SHACF_URLALL;
  if (pOptions.Contains(acoVirtualNameSpace))
    lFlags |= SHACF_VIRTUAL_NAMESPACE;
  return lFlags;
}

bool TShellControlHelper::DoBeforeShellCommand(const TBeforeCommandFunc& pBeforeCommand, const TShellCommand& pCommand,
                                               const Ref<IItemIdListCollection>& pItems, TCommandSource pSource)
{
  Ref<IItemIdListCollection> lItems = pItems;
  if (const Ref<TItemIdListCollection> lCollection = Supports<TItemIdListCollection>(pItems))
    if (lCollection->Count() > 0 && !lCollection->GetItem(0)->IsAbsolute() && lCollection->BaseFolder()) {
      const Ref<TItemIdListCollection> lAbsolute = Make<TItemIdListCollection>(lCollection->BaseFolder());
      for (const Ref<IItemIdList>& lItem : lCollection->Items())
        lAbsolute->Add(lCollection->BaseFolder()->Concat(lItem));
      lItems = lAbsolute;
    }
  if (!pBeforeCommand)
    return true;
  TBeforeCommandEventArgs lArgs{pCommand, lItems, pSource, false};
  pBeforeCommand(lArgs);
  return !lArgs.fCancel;
}

bool TShellControlHelper::DoBeforeShellCommand(const TBeforeCommandFunc& pBeforeCommand, const TShellCommand& pCommand,
                                               const Ref<IItemIdList>& pItem, TCommandSource pSource)
{
  const Ref<TItemIdListCollection> lItems = Make<TItemIdListCollection>();
  if (pItem)
    lItems->Add(pItem);
  return DoBeforeShellCommand(pBeforeCommand, pCommand, lItems, pSource);
}

uint32_t TShellControlHelper::Authenticate(const QString& pPath, bool pInteractive)
{
  TNavlora lBrowser;
  lBrowser.SetShowErrorMessages(pInteractive);
  try {
    lBrowser.SetFolder(pPath);
    lBrowser.Next();
  } catch (const ENavloraError&) {
    return 3;
  }
  return 0;
}

bool TShellControlHelper::ShouldEnumerateAsync(const Ref<IItemIdList>& pFolderIdList)
{
  if (!pFolderIdList || pFolderIdList->IsInvalid())
    return false;
  if (pFolderIdList->DisplayPath().trimmed().remove(u'\'').startsWith(QStringLiteral("search-ms:"),
                                                                      Qt::CaseInsensitive))
    return true;
  // The folders of network mounts stand where network shares stood.
  return pFolderIdList->IsSlow() || TItemIdListHelper::IsNetworkPath(pFolderIdList);
}

// ---- TPidlHistory ----------------------------------------------------------------------------

Ref<IItemIdList> TPidlHistory::CurrentFolderItemIdList() const
{
  std::lock_guard lGuard(fLock);
  return fPosition < 0 || fPosition >= fEntries.size() ? nullptr : fEntries[fPosition];
}

int TPidlHistory::Count() const
{
  std::lock_guard lGuard(fLock);
  return int(fEntries.size());
}

int TPidlHistory::Position() const
{
  std::lock_guard lGuard(fLock);
  return fEntries.isEmpty() ? -1 : fPosition;
}

void TPidlHistory::SetPosition(int pPosition)
{
  std::lock_guard lGuard(fLock);
  fPosition = pPosition;
}

void TPidlHistory::Add(const Ref<IItemIdList>& pItemIdList)
{
  if (!pItemIdList || pItemIdList->IsInvalid())
    return;
  std::lock_guard lGuard(fLock);
  if (!fEntries.isEmpty() && fPosition >= 0 && fPosition < fEntries.size()) {
    const Ref<IItemIdList>& lCurrent = fEntries[fPosition];
    if (lCurrent->CompareTo(pItemIdList, ilcDisplay) == 0 || !lCurrent->Reload())
      fEntries.removeAt(fPosition);
  }
  while (fEntries.size() > fPosition + 1 && fEntries.size() > 0)
    fEntries.removeLast();
  fEntries.append(pItemIdList);
  fPosition = int(fEntries.size()) - 1;
}

void TPidlHistory::Clear()
{
  std::lock_guard lGuard(fLock);
  fEntries.clear();
  fPosition = -1;
}

bool TPidlHistory::IsMovePossible(int pDelta) const
{
  std::lock_guard lGuard(fLock);
  if (fEntries.isEmpty())
    return false;
  if (pDelta > 0)
    return int(fEntries.size()) - fPosition - 1 >= pDelta;
  return fPosition >= -pDelta;
}

void TPidlHistory::MoveBack(std::uint8_t pSteps)
{
  std::lock_guard lGuard(fLock);
  for (int lStep = 0; lStep < pSteps && fPosition > 0; ++lStep)
    --fPosition;
}

void TPidlHistory::MoveForward(std::uint8_t pSteps)
{
  std::lock_guard lGuard(fLock);
  for (int lStep = 0; lStep < pSteps && fPosition < int(fEntries.size()) - 1; ++lStep)
    ++fPosition;
}

QString TPidlHistory::GetPaths(int pIndex) const
{
  std::lock_guard lGuard(fLock);
  return pIndex < 0 || pIndex >= fEntries.size() ? QString() : fEntries[pIndex]->DisplayName(dnfPreferPhysical);
}

Ref<IQivShellHistory> CreateShellHistory()
{
  return Make<TPidlHistory>();
}
