// The registry classes the program's registry code is written against: TRegistry (one
// current key below a root key, typed reads and writes that raise ERegistryException) and
// TRegIniFile (sections as subkeys, values as idents). They work over the registry
// stand-in of platform/Platform.Registry.h.
//
// A TRegistry owns its current key handle and closes it on CloseKey, on a new root key and
// at destruction. Objects are not shared: one thread uses one object (create one per use).
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "platform/Platform.Registry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// The registry classes' error: a value of the wrong type, data that could not be read or
// written, a key that could not be created.
class ERegistryException : public Exception
{
  using Exception::Exception;
};

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo
{
  TRegDataType RegData = rdUnknown;
  int DataSize = 0;
};

class TRegistry
{
public:
  explicit TRegistry(REGSAM pAccess = KEY_ALL_ACCESS);
  virtual ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // HKEY_CURRENT_USER until set; setting it closes the current key.
  HKEY RootKey() const { return fRootKey; }
  void SetRootKey(HKEY pRootKey);
  // The access mask keys are opened with, view flags (KEY_WOW64_32KEY) included.
  REGSAM Access() const { return fAccess; }
  void SetAccess(REGSAM pAccess) { fAccess = pAccess; }
  // The open key (a null HKEY when none) and its path below the root key.
  HKEY CurrentKey() const { return fCurrentKey; }
  const QString& CurrentPath() const { return fCurrentPath; }
  // The platform code of the last failed call, ERROR_SUCCESS after a successful one.
  uint32_t LastError() const { return fLastError; }

  // A key beginning with "\" is taken from the root key, any other from the current key
  // (the root key when none is open).
  bool OpenKey(const QString& pKey, bool pCanCreate);
  bool OpenKeyReadOnly(const QString& pKey);
  void CloseKey();
  // Raises ERegistryException "Failed to create key %s" when the key cannot be created.
  bool CreateKey(const QString& pKey);
  // Deletes the key with everything below it.
  bool DeleteKey(const QString& pKey);
  bool KeyExists(const QString& pKey);
  bool RegistryConnect(const QString& pUNCName);

  // Values of the current key.
  bool DeleteValue(const QString& pName);
  bool ValueExists(const QString& pName);
  bool HasSubKeys();
  bool GetKeyInfo(TRegKeyInfo& pInfo);
  void GetKeyNames(QStringList& pStrings);
  void GetValueNames(QStringList& pStrings);
  bool GetDataInfo(const QString& pName, TRegDataInfo& pInfo);
  TRegDataType GetDataType(const QString& pName);
  // The data size in bytes; -1 when the value does not exist.
  int GetDataSize(const QString& pName);

  // Reads raise ERegistryException "Invalid data type for '%s'" when the value has another
  // type, "Failed to get data for '%s'" when it cannot be read. ReadString gives "" for a
  // missing value; it reads REG_SZ and REG_EXPAND_SZ (not expanded).
  QString ReadString(const QString& pName);
  int ReadInteger(const QString& pName);
  bool ReadBool(const QString& pName);
  // A binary value of exactly 8 bytes: an IEEE 754 double, little-endian.
  double ReadFloat(const QString& pName);
  // Binary (or untyped) data; returns its size.
  int ReadBinaryData(const QString& pName, QByteArray& pBuffer);
  // Writes raise ERegistryException "Failed to set data for '%s'".
  void WriteString(const QString& pName, const QString& pValue);
  void WriteExpandString(const QString& pName, const QString& pValue);
  void WriteInteger(const QString& pName, int pValue);
  void WriteBool(const QString& pName, bool pValue);
  void WriteFloat(const QString& pName, double pValue);
  void WriteBinaryData(const QString& pName, const QByteArray& pBuffer);

protected:
  // The key pKey opened with the current access (not made current), or a null HKEY; the
  // caller closes it.
  HKEY GetKey(const QString& pKey);
  // Runs pAction with pKey as the current key, then restores the previous current key.
  void WithCurrentKey(HKEY pKey, const std::function<void()>& pAction);
  bool Succeeded(uint32_t pError);

private:
  HKEY BaseKey(bool pRelative) const;
  void ChangeKey(HKEY pKey, const QString& pPath);
  TRegValue GetData(const QString& pName);
  void PutData(const QString& pName, uint32_t pType, const QByteArray& pData);

  HKEY fRootKey = HKEY_CURRENT_USER;
  HKEY fCurrentKey{};
  QString fCurrentPath;
  REGSAM fAccess;
  uint32_t fLastError = 0;
};

// Sections are subkeys of the current key, idents values of them. Integers and Booleans are
// written as strings and read from strings or DWORDs.
class TRegIniFile : public TRegistry
{
public:
  // Opens (creating it when missing) the key pFileName below HKEY_CURRENT_USER.
  explicit TRegIniFile(const QString& pFileName, REGSAM pAccess = KEY_ALL_ACCESS);

  const QString& FileName() const { return fFileName; }

  QString ReadString(const QString& pSection, const QString& pIdent, const QString& pDefault);
  int ReadInteger(const QString& pSection, const QString& pIdent, int pDefault);
  bool ReadBool(const QString& pSection, const QString& pIdent, bool pDefault);
  void WriteString(const QString& pSection, const QString& pIdent, const QString& pValue);
  void WriteInteger(const QString& pSection, const QString& pIdent, int pValue);
  void WriteBool(const QString& pSection, const QString& pIdent, bool pValue);
  // The names of the subkeys of the current key.
  void ReadSections(QStringList& pStrings);
  void EraseSection(const QString& pSection);
  void DeleteKey(const QString& pSection, const QString& pIdent);
  using TRegistry::DeleteKey;

  // The number in pText as the platform's text-to-integer conversion reads it (leading
  // blanks, a sign, "$" or "0x" for hexadecimal; nothing after the digits), else pDefault.
  static int StrToIntDef(const QString& pText, int pDefault);

protected:
  // Runs pAction with the section's key as the current key; false (pAction not run) when
  // the section does not open. pCreate creates a missing section first.
  bool WithSection(const QString& pSection, bool pCreate, const std::function<void()>& pAction);

private:
  QString fFileName;
};
