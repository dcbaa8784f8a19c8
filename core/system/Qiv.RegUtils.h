// One-line access to single registry values and keys by path (TRegUtils), and the
// section-and-value registry class with the additions the registry settings reader needs
// (TQivRegIniFile).
//
// Paths are relative to a root key, parts separated by "\", one leading "\" ignored.
// Unless a value name is passed separately, everything up to and including the last "\"
// is the key and the rest names a value or subkey of it; a path ending with "\" names the
// key itself (its default value).
//
// Views: every operation first uses the program's own view. Paths under
// HKEY_CLASSES_ROOT, and under HKEY_LOCAL_MACHINE beginning with "SOFTWARE" (letter case
// ignored), are "view-redirected": reads that find nothing there (or the default) ask
// the 32-bit view as well, and deletions are made in both views. Writes use the own view.
//
// Every call makes and frees its own registry object: any thread may call.
#pragma once

#include "core/system/Qiv.Registry.h"

#include <QString>
#include <QStringList>
#include <QVariant>

enum TRegKeyOperation {
  rkKeyExists,
  rkGetValue,
  rkGetString,
  rkSetValue,
  rkSetString,
  rkDeleteKey,
  rkDeleteHive,
  rkDeleteHiveIfEmpty
};
QIV_ENUM_NAMES(TRegKeyOperation, "rkKeyExists", "rkGetValue", "rkGetString", "rkSetValue", "rkSetString", "rkDeleteKey",
               "rkDeleteHive", "rkDeleteHiveIfEmpty");

class TRegUtils
{
public:
  // True when the key part exists and the last part names a value or subkey of it; a path
  // ending with "\" asks for the key itself.
  static bool GetKeyExists(const QString& pPath, HKEY pRootKey = HKEY_CURRENT_USER);
  // A DWORD as it is; a string converted (pDefaultValue for text that is no number); other
  // data by its first four bytes, little-endian. pDefaultValue when missing.
  static int GetKeyValue(const QString& pPath, int pDefaultValue, HKEY pRootKey = HKEY_CURRENT_USER);
  // GetKeyValue(pPath, 0) = 1.
  static bool GetKeyBool(const QString& pPath, HKEY pRootKey = HKEY_CURRENT_USER);
  // The string value pIdent of the key pPath, or with pIdent empty the value the path
  // names. Raises ERegistryException when the value is not a string. pRemoteHost names
  // another computer; when its registry cannot be reached, the result is the default.
  static QString GetKeyString(const QString& pPath, const QString& pIdent, const QString& pDefaultValue,
                              HKEY pRootKey = HKEY_CURRENT_USER, const QString& pRemoteHost = QString());
  static QString GetKeyString(const QString& pPath, HKEY pRootKey = HKEY_CURRENT_USER,
                              const QString& pRemoteHost = QString());
  // Writes create the key chain. A key that cannot be opened for writing is left alone; a
  // refused write raises ERegistryException ending with (Path: "...", Value: ...).
  static void SetKeyValue(const QString& pPath, int pValue, HKEY pRootKey = HKEY_CURRENT_USER);
  static void SetKeyBool(const QString& pPath, bool pValue, HKEY pRootKey = HKEY_CURRENT_USER);
  static void SetKeyString(const QString& pPath, const QString& pIdent, const QString& pValue,
                           HKEY pRootKey = HKEY_CURRENT_USER);
  static void SetKeyString(const QString& pPath, const QString& pValue, HKEY pRootKey = HKEY_CURRENT_USER);
  // Deletes the value the last part names, or when there is none, the subkey of that name
  // with everything below it.
  static void DeleteKey(const QString& pPath, HKEY pRootKey = HKEY_CURRENT_USER);
  // Deletes the subkey the last part names with everything below it.
  static void DeleteHive(const QString& pPath, HKEY pRootKey = HKEY_CURRENT_USER);
  // Deletes the subkey the last part names (with a path ending in "\", the key itself) when
  // it holds neither subkeys nor values.
  static void DeleteHiveIfEmpty(const QString& pPath, HKEY pRootKey = HKEY_CURRENT_USER);
  // True when the key Path opens with pRegAccess, without being created.
  static bool HasAccess(const QString& Path, REGSAM pRegAccess, HKEY RootKey = HKEY_CURRENT_USER,
                        const QString& pRemoteHost = QString());

private:
  static bool IsViewRedirected(const QString& pPath, HKEY pRootKey);
  static void ExecuteRegKeyOperation(const QString& pPath, HKEY pRootKey, TRegKeyOperation pOperation, bool pOwnView,
                                     const QVariant& pDefaultValue, QVariant& pResult,
                                     const QString& pValueName = QString(), const QString& pRemoteHost = QString());
  static void PerformOperation(TRegistry& pRegistry, TRegKeyOperation pOperation, const QString& pName,
                               const QVariant& pDefaultValue, QVariant& pResult);
  static int ReadAsInteger(TRegistry& pRegistry, const QString& pName, int pDefaultValue);
  static void DeleteIfEmpty(TRegistry& pRegistry, const QString& pName);
  static void RunWrite(const QString& pPath, HKEY pRootKey, TRegKeyOperation pOperation, const QVariant& pValue,
                       const QString& pIdent);
};

// The section-and-value registry class with float values and whole value names.
class TQivRegIniFile : public TRegIniFile
{
public:
  using TRegIniFile::TRegIniFile;

  // The binary double Ident of the subkey Section of the current key, or Default when the
  // subkey or the value is missing (nothing is created). Other data raise
  // ERegistryException. The current key stays current.
  double ReadFloat(const QString& Section, const QString& Ident, double Default);
  // Creates the subkey Section when missing and writes Value as a binary double.
  void WriteFloat(const QString& Section, const QString& Ident, double Value);
  // The names of all values of the subkey pSection, whole, in the registry's order; false
  // (pStrings unchanged) when the subkey does not open.
  bool ReadSection(const QString& pSection, QStringList& pStrings);
  // Whether the subkey pSection (empty: the current key) opens and holds the value pIdent;
  // nothing is created.
  bool ValueExists(const QString& pSection, const QString& pIdent);
  using TRegIniFile::ReadFloat;
  using TRegIniFile::WriteFloat;
  using TRegistry::ValueExists;
};
