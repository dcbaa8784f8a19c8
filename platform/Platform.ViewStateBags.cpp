/*
 * Opens a registry key chosen by folder, bag name and flags, and reads and writes typed view
 * settings in it. Open checks the flags, builds the key path and hands the open key to a new bag,
 * which owns it until its destructor closes it. Reads go through Query, which insists on the
 * stored type, and writes go through Set; the typed methods only convert between values and
 * registry bytes.
 */
#include "platform/Platform.ViewStateBags.h"

#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <QCryptographicHash>

namespace {

const QString cBagsKey = QStringLiteral("Software\\Korvalin\\Shell\\Bags");
const QString cAllFolders = QStringLiteral("AllFolders");

} // namespace

// The 40 hex digits stand for the path as one key name, so neither its length nor a "\" in it can
// disturb the key layout. The bytes must match exactly: "/a" and "/a/" have different keys.
QString TViewStatePropertyBag::FolderKeyPath(const QString& pFolderPath)
{
  const QByteArray lHash = QCryptographicHash::hash(EncodeFileName(pFolderPath), QCryptographicHash::Sha1).toHex();
  return cBagsKey + QLatin1Char('\\') + QString::fromLatin1(lHash);
}

uint32_t TViewStatePropertyBag::Open(const QString& pFolderPath, const QString& pBagName, uint32_t pFlags,
                                     std::unique_ptr<TViewStatePropertyBag>* pResult)
{
  // Cleared first, so the caller holds no bag after any error.
  pResult->reset();
  const bool lPerFolder = (pFlags & SHGVSPB_PERFOLDER) != 0;
  const bool lAllUsers = (pFlags & SHGVSPB_ALLUSERS) != 0;
  // Equal sides mean that both flags of a pair are set or neither is; exactly one of each is
  // required. 0x5 (PERUSER, PERFOLDER) passes, while 0x4 alone fails the second test.
  if (lPerFolder == ((pFlags & SHGVSPB_ALLFOLDERS) != 0) || lAllUsers == ((pFlags & SHGVSPB_PERUSER) != 0))
    return ERROR_INVALID_PARAMETER;
  if (lPerFolder && (lAllUsers || pFolderPath.isEmpty()))
    return ERROR_INVALID_PARAMETER;
  const QString lBase = lPerFolder ? FolderKeyPath(pFolderPath) : cBagsKey + QLatin1Char('\\') + cAllFolders;
  const QString lKeyPath = pBagName.isEmpty() ? lBase : lBase + QLatin1Char('\\') + pBagName;
  HKEY lKey{};
  uint32_t lResult;
  // The system defaults are opened for reading and not created, so a missing key is an error here,
  // unlike for the user's bags.
  if (lAllUsers)
    lResult = RegOpenKeyEx(HKEY_LOCAL_MACHINE, lKeyPath, KEY_READ, &lKey);
  else
    lResult = RegCreateKeyEx(HKEY_CURRENT_USER, lKeyPath, KEY_READ | KEY_WRITE, &lKey);
  if (lResult != ERROR_SUCCESS)
    return lResult;
  // The path goes into the folder's key (lBase), not the bag's, and a failure to store it does not
  // fail Open.
  if (lPerFolder) {
    HKEY lFolderKey{};
    if (RegOpenKeyEx(HKEY_CURRENT_USER, lBase, KEY_WRITE, &lFolderKey) == ERROR_SUCCESS) {
      RegSetValueEx(lFolderKey, QStringLiteral("Path"), REG_SZ, RegStringData(pFolderPath));
      RegCloseKey(lFolderKey);
    }
  }
  pResult->reset(new TViewStatePropertyBag(lKey));
  return ERROR_SUCCESS;
}

TViewStatePropertyBag::TViewStatePropertyBag(HKEY pKey)
    : fKey(pKey)
{
}

TViewStatePropertyBag::~TViewStatePropertyBag()
{
  RegCloseKey(fKey);
}

// Any failure and any other type look the same to the caller: no value. Nothing is converted.
std::optional<TRegValue> TViewStatePropertyBag::Query(const QString& pName, uint32_t pType) const
{
  TRegValue lValue;
  if (RegQueryValueEx(fKey, pName, &lValue) != ERROR_SUCCESS || lValue.Type != pType)
    return std::nullopt;
  return lValue;
}

std::optional<int32_t> TViewStatePropertyBag::ReadInteger(const QString& pName) const
{
  const auto lValue = Query(pName, REG_DWORD);
  // The size is checked before decoding, as the stored type alone does not promise four bytes.
  if (!lValue || lValue->Data.size() != 4)
    return std::nullopt;
  return static_cast<int32_t>(RegDwordFromData(lValue->Data));
}

std::optional<bool> TViewStatePropertyBag::ReadBool(const QString& pName) const
{
  const auto lValue = ReadInteger(pName);
  if (!lValue)
    return std::nullopt;
  return *lValue != 0;
}

std::optional<QString> TViewStatePropertyBag::ReadString(const QString& pName) const
{
  const auto lValue = Query(pName, REG_SZ);
  // The limit counts stored bytes, not characters.
  if (!lValue || lValue->Data.size() > cMaxViewStateStream)
    return std::nullopt;
  return RegStringFromData(lValue->Data);
}

std::optional<QByteArray> TViewStatePropertyBag::ReadStream(const QString& pName) const
{
  const auto lValue = Query(pName, REG_BINARY);
  if (!lValue || lValue->Data.size() > cMaxViewStateStream)
    return std::nullopt;
  return lValue->Data;
}

uint32_t TViewStatePropertyBag::Set(const QString& pName, uint32_t pType, const QByteArray& pData)
{
  return RegSetValueEx(fKey, pName, pType, pData);
}

uint32_t TViewStatePropertyBag::WriteInteger(const QString& pName, int32_t pValue)
{
  // The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF and ReadInteger casts it back to
  // -1.
  return Set(pName, REG_DWORD, RegDwordData(static_cast<uint32_t>(pValue)));
}

uint32_t TViewStatePropertyBag::WriteBool(const QString& pName, bool pValue)
{
  return WriteInteger(pName, pValue ? 1 : 0);
}

uint32_t TViewStatePropertyBag::WriteString(const QString& pName, const QString& pValue)
{
  return Set(pName, REG_SZ, RegStringData(pValue));
}

uint32_t TViewStatePropertyBag::WriteStream(const QString& pName, const QByteArray& pValue)
{
  // Refuses what ReadStream would report as missing; exactly 1048576 bytes still pass both.
  if (pValue.size() > cMaxViewStateStream)
    return ERROR_INVALID_PARAMETER;
  return Set(pName, REG_BINARY, pValue);
}
