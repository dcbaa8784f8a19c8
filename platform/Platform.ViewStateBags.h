// Per-folder view state: the property bags in which a folder view remembers its columns,
// sort order and view mode for a folder, for all folders of a user, or for all users.
//
// The bags live in the registry stand-in (Platform.Registry.h), one key per bag:
//   per folder      HKEY_CURRENT_USER\Software\Korvalin\Shell\Bags\<folder key>\<bag name>
//   user defaults   HKEY_CURRENT_USER\Software\Korvalin\Shell\Bags\AllFolders\<bag name>
//   system defaults HKEY_LOCAL_MACHINE\Software\Korvalin\Shell\Bags\AllFolders\<bag name>
//                   (read-only: writes give ERROR_ACCESS_DENIED)
// The folder key is the SHA-1 of the folder path's bytes (exact, case-sensitive, any length);
// the key also holds the path as the value "Path" so that the store can be read by a person.
// A bag name may contain "\" (it then names a key below the bag's key).
//
// Values are typed as the stored value says: 32-bit integers and Booleans as REG_DWORD,
// texts as REG_SZ, streams as REG_BINARY. A stored value of another type reads as missing.
// Each write goes to the store at once. Objects are used by one thread at a time.
#pragma once

#include "platform/Platform.Registry.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

// Which bag: the flags of the view-state bag call.
enum : uint32_t {
  SHGVSPB_PERUSER = 0x1,
  SHGVSPB_ALLUSERS = 0x2,
  SHGVSPB_PERFOLDER = 0x4,
  SHGVSPB_ALLFOLDERS = 0x8,
  SHGVSPB_FOLDER = SHGVSPB_PERUSER | SHGVSPB_PERFOLDER,
  SHGVSPB_USERDEFAULTS = SHGVSPB_PERUSER | SHGVSPB_ALLFOLDERS,
  SHGVSPB_GLOBALDEFAULTS = SHGVSPB_ALLUSERS | SHGVSPB_ALLFOLDERS,
};

// The largest stream a bag hands out; a bigger stored value reads as missing.
inline constexpr qsizetype cMaxViewStateStream = 1 << 20;

class TViewStatePropertyBag
{
public:
  // Opens (per folder and user defaults: creates) the bag. pFolderPath is used with
  // SHGVSPB_PERFOLDER only and must then not be empty. Answers a Windows error code and,
  // on success, the bag in pResult.
  static uint32_t Open(const QString& pFolderPath, const QString& pBagName, uint32_t pFlags,
                       std::unique_ptr<TViewStatePropertyBag>* pResult);
  ~TViewStatePropertyBag();
  TViewStatePropertyBag(const TViewStatePropertyBag&) = delete;
  TViewStatePropertyBag& operator=(const TViewStatePropertyBag&) = delete;

  std::optional<int32_t> ReadInteger(const QString& pName) const;
  std::optional<bool> ReadBool(const QString& pName) const;
  std::optional<QString> ReadString(const QString& pName) const;
  std::optional<QByteArray> ReadStream(const QString& pName) const;

  // Each answers a Windows error code.
  uint32_t WriteInteger(const QString& pName, int32_t pValue);
  uint32_t WriteBool(const QString& pName, bool pValue);
  uint32_t WriteString(const QString& pName, const QString& pValue);
  uint32_t WriteStream(const QString& pName, const QByteArray& pValue);

  // The registry key path of a folder's bags below HKEY_CURRENT_USER (tests, diagnostics).
  static QString FolderKeyPath(const QString& pFolderPath);

private:
  explicit TViewStatePropertyBag(HKEY pKey);
  std::optional<TRegValue> Query(const QString& pName, uint32_t pType) const;
  uint32_t Set(const QString& pName, uint32_t pType, const QByteArray& pData);

  HKEY fKey;
};
