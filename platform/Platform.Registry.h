// The registry on Linux: a small key/value tree kept in one file per hive, with the
// functions the program was written against (open, create, query, set, delete, enumerate)
// and the error codes Windows gives for them.
//
// Hives and files:
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/korvalin/registry/HKEY_CURRENT_USER.json
//                       ($XDG_CONFIG_HOME defaults to $HOME/.config); written by the program.
//   HKEY_LOCAL_MACHINE  /etc/xdg/korvalin/registry/HKEY_LOCAL_MACHINE.json; read-only: opening
//                       a key for writing, or any write, gives ERROR_ACCESS_DENIED (5).
//   HKEY_CLASSES_ROOT   the merged view of Software\Classes: a key is opened under
//                       HKEY_CURRENT_USER when it is there, otherwise under HKEY_LOCAL_MACHINE;
//                       new keys are created under HKEY_CURRENT_USER.
//   Other roots         ERROR_INVALID_HANDLE (6).
// KORVALIN_REGISTRY_ROOT=<folder> moves both hive files into that folder (tests). There,
// KORVALIN_REGISTRY_MACHINE_WRITABLE=1 lets HKEY_LOCAL_MACHINE be written (to seed it).
// Both variables are read at every call. A missing file is an empty hive.
//
// Views: the 32-bit view (KEY_WOW64_32KEY) is a redirected subtree, as on 64-bit Windows:
// Software\Classes\X is Software\Classes\Wow6432Node\X (both hives, and HKEY_CLASSES_ROOT\X
// with it), and, under HKEY_LOCAL_MACHINE only, Software\X is Software\Wow6432Node\X. A
// path that already names the Wow6432Node key is not redirected again. The program's own
// view is the 64-bit view: without KEY_WOW64_32KEY, paths are taken as written. A handle
// opened in the 32-bit view keeps it for everything opened relative to it.
//
// Names: key and value names keep the spelling they were created with (later writes in
// another letter case keep the first spelling); every lookup ignores letter case. Key paths
// are split at "\"; empty parts (a leading, trailing or doubled "\") are ignored. A key
// name has 1 to 255 characters, a value name at most 16383; names must not contain U+0000
// or unpaired surrogates (ERROR_INVALID_PARAMETER). Subkeys enumerate in sorted order
// (letter case ignored), values in the order they were first written.
//
// Files and concurrency: a hive file is JSON (see Platform.Registry.cpp for the layout).
// Every write is a read-modify-write under an exclusive flock on "<file>.lock", the new
// content written to "<file>.tmp", flushed and renamed over the file; so readers, which
// take no lock, always see a whole file, and two processes writing at once lose nothing.
// Threads of one process are serialised by a mutex besides. A file that cannot be parsed
// is left untouched: every call on that hive gives ERROR_BADDB (1009) and
// RegVerifyHive names the problem. File names pass through the file-name codec.
//
// Handles: HKEY values returned by open and create are owned by the caller and freed
// with RegCloseKey; a closed or unknown handle gives ERROR_INVALID_HANDLE. A handle names
// its key by path: when the key is deleted, operations on it give ERROR_KEY_DELETED
// (1018). Every function may be called from any thread.
#pragma once

#include "platform/Platform.Errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

enum class HKEY : quintptr {};

constexpr HKEY HKEY_CLASSES_ROOT = HKEY(0x80000000u);
constexpr HKEY HKEY_CURRENT_USER = HKEY(0x80000001u);
constexpr HKEY HKEY_LOCAL_MACHINE = HKEY(0x80000002u);
constexpr HKEY HKEY_USERS = HKEY(0x80000003u);
constexpr HKEY HKEY_CURRENT_CONFIG = HKEY(0x80000005u);

using REGSAM = uint32_t;

enum : REGSAM {
  KEY_QUERY_VALUE = 0x0001,
  KEY_SET_VALUE = 0x0002,
  KEY_CREATE_SUB_KEY = 0x0004,
  KEY_ENUMERATE_SUB_KEYS = 0x0008,
  KEY_NOTIFY = 0x0010,
  KEY_CREATE_LINK = 0x0020,
  KEY_WOW64_64KEY = 0x0100,
  KEY_WOW64_32KEY = 0x0200,
  KEY_WOW64_RES = 0x0300,
  DELETE = 0x00010000,
  READ_CONTROL = 0x00020000,
  WRITE_DAC = 0x00040000,
  WRITE_OWNER = 0x00080000,
  KEY_READ = 0x00020019,
  KEY_WRITE = 0x00020006,
  KEY_EXECUTE = 0x00020019,
  KEY_ALL_ACCESS = 0x000F003F,
};

// Value types.
enum : uint32_t {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_DWORD_BIG_ENDIAN = 5,
  REG_LINK = 6,
  REG_MULTI_SZ = 7,
  REG_QWORD = 11,
};

// A value as stored: its type and its data in the form Windows keeps (strings as UTF-16LE
// with a closing U+0000, numbers little-endian). The data is not checked against the type.
struct TRegValue
{
  uint32_t Type = REG_NONE;
  QByteArray Data;
};

// What RegQueryInfoKey reports; lengths in UTF-16 units, data lengths in bytes.
struct TRegKeyInfo
{
  uint32_t SubKeys = 0;
  uint32_t MaxSubKeyLen = 0;
  uint32_t Values = 0;
  uint32_t MaxValueNameLen = 0;
  uint32_t MaxValueLen = 0;
};

// All functions return a Windows error code, ERROR_SUCCESS (0) on success.
uint32_t RegOpenKeyEx(HKEY pKey, const QString& pSubKey, REGSAM pAccess, HKEY* pResult);
// Opens the key, creating it and every missing key above it first.
uint32_t RegCreateKeyEx(HKEY pKey, const QString& pSubKey, REGSAM pAccess, HKEY* pResult, bool* pCreated = nullptr);
uint32_t RegCloseKey(HKEY pKey);
// Only the local computer has a registry here: an empty name, ".", "localhost" or this
// computer's host name (leading "\\" ignored, letter case ignored) hands back pKey; any
// other computer gives ERROR_BAD_NETPATH (53).
uint32_t RegConnectRegistry(const QString& pMachineName, HKEY pKey, HKEY* pResult);

uint32_t RegQueryValueEx(HKEY pKey, const QString& pValueName, TRegValue* pValue);
uint32_t RegSetValueEx(HKEY pKey, const QString& pValueName, uint32_t pType, const QByteArray& pData);
uint32_t RegDeleteValue(HKEY pKey, const QString& pValueName);
// Deletes the subkey (with an empty name: the key pKey itself), which must hold no subkeys
// (ERROR_ACCESS_DENIED otherwise, as on Windows). pView selects the view for the path.
uint32_t RegDeleteKeyEx(HKEY pKey, const QString& pSubKey, REGSAM pView);
// Deletes the subkey (with an empty name: the key pKey itself) with everything below it,
// in one write.
uint32_t RegDeleteTree(HKEY pKey, const QString& pSubKey, REGSAM pView = 0);
uint32_t RegEnumKeyNames(HKEY pKey, QStringList* pNames);
uint32_t RegEnumValueNames(HKEY pKey, QStringList* pNames);
uint32_t RegQueryInfoKey(HKEY pKey, TRegKeyInfo* pInfo);

// Data in the stored form. RegStringFromData drops the closing U+0000 (and anything after
// an embedded one); RegMultiStringFromData splits at U+0000 up to the empty string that ends
// the list. Numbers: a DWORD from data shorter than 4 bytes fills the low bytes.
QByteArray RegStringData(const QString& pText);
QString RegStringFromData(const QByteArray& pData);
QByteArray RegMultiStringData(const QStringList& pTexts);
QStringList RegMultiStringFromData(const QByteArray& pData);
QByteArray RegDwordData(uint32_t pValue);
uint32_t RegDwordFromData(const QByteArray& pData);
QByteArray RegQwordData(uint64_t pValue);
uint64_t RegQwordFromData(const QByteArray& pData);

// The file that holds the hive of a root key now (HKEY_CLASSES_ROOT: the user's file).
QString RegHiveFileName(HKEY pRootKey);
// ERROR_SUCCESS when the hive file is missing or whole; ERROR_BADDB with the file name and
// what is wrong in pProblem when it cannot be parsed; an errno code when it cannot be read.
uint32_t RegVerifyHive(HKEY pRootKey, QString* pProblem = nullptr);
