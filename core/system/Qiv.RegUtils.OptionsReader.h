// TSimpleRegistryOptionsReader: the read-only settings store over a registry key. Settings
// objects read their published properties through it when their settings file does not
// exist yet (presets an administrator wrote under the machine's key) and when they are
// reset to the factory state.
//
// How settings are stored under the key:
// - a section is a subkey (nested sections nested subkeys); the top level is the key itself;
// - Booleans, 32-bit and 64-bit integers are string values holding the number in decimal
//   (a Boolean is true when its number is not 0; a word reads as false). A value of any
//   other registry type (a DWORD among them) is not present, and so is an integer text
//   that is not a whole number;
// - floats are binary values of exactly 8 bytes (an IEEE 754 double, little-endian);
// - strings are REG_SZ or REG_EXPAND_SZ values (the latter not expanded);
// - a string list is the set of value names of its section's key;
// - the class tag of an object section is its string value "ClassName".
//
// The key is opened on the first operation that needs it and stays open until the reader
// goes: first in the program's own registry view, then in the 32-bit view, then under its
// "Software\Wow6432Node\" form (which then replaces the path). A key found nowhere is not
// created: every read then reports "not present".
//
// Every writing operation does nothing, there is no enumeration of child sections
// (MoveToFirstChild and MoveToNextSibling are false), and ReadBool, ReadInteger, ReadInt64
// and ReadFloat leave the out value as it was when they answer false. Values that do not
// convert read as not present; the reader never calls OnConvertException itself (its
// default handler, which writes an error to the event log, is there for callers that take
// it from the reader).
//
// One reader serves one settings walk on one thread.
#pragma once

#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/files/Qiv.Version.h"
#include "core/system/Qiv.RegUtils.h"

#include <QString>
#include <memory>

class TSimpleRegistryOptionsReader : public TInterfacedObject, public virtual IOptionsReaderWriter
{
public:
  // Nothing is opened here. An empty pRegPath means DefaultRegPath(). A non-empty
  // pRemoteHost names the computer whose registry is read; when it cannot be reached, the
  // local registry is read and IsRemote stays false.
  TSimpleRegistryOptionsReader(const QString& pParentName, HKEY pRegRootKey, const QString& pRegPath = QString(),
                               const QString& pRemoteHost = QString());
  ~TSimpleRegistryOptionsReader() override;

  void AfterConstruction() override;

  // The settings objects' default key: "Software\QIV Software\" and the application title.
  static QString DefaultRegPath();

  bool GetClearCollectionsOnReading() override;
  void SetClearCollectionsOnReading(bool pValue) override;
  // True after a successful connection to the remote host's registry.
  bool IsRemote() override;
  // The version last read as "AppVersion" as a number (major + minor / 10 + revision /
  // 100); -1 before any.
  double GetLastReadAppVersion() override;
  TConvertExceptionEvent GetOnConvertException() override;
  void SetOnConvertException(TConvertExceptionEvent pValue) override;
  void SetNumberOfBackups(int32_t pValue) override;
  void EnsureWriteSettings(bool pBackUpIfNeeded) override;

  bool MoveToFirstChild() override;
  bool MoveToNextSibling() override;
  // Moves into an existing subkey of the current section (pCreationOptions is ignored:
  // nothing is created). A name holding "\" raises EInvalidArgumentValue.
  bool MoveToChildSection(const QString& pSectionName, TCreationOption pCreationOptions) override;
  // Cuts the current section back to its parent; the parent of B inside A is "A\".
  void MoveToParentSection() noexcept override;
  void MoveToFirstLevelSection() override;
  // The subkey of the current section exists; an empty name asks for the current section.
  bool SectionExists(const QString& pSectionName) override;
  void EraseCurrentSection() override;
  void DeleteOption(const QString& pVarName) override;

  bool ReadBool(const QString& pVarName, bool& pValue) override;
  bool ReadInteger(const QString& pVarName, int32_t& pValue) override;
  bool ReadInt64(const QString& pVarName, int64_t& pValue) override;
  // Reading "AppVersion" (letter case ignored) also keeps it as the last read version.
  bool ReadFloat(const QString& pVarName, double& pValue, bool pReadFromMetaData) override;
  // Empties pValue first.
  bool ReadString(const QString& pVarName, QString& pValue) override;
  // The value names of the current section; false (pStrings unchanged) when it is missing.
  bool ReadStrings(QStringList& pStrings) override;

  void WriteBool(const QString& pVarName, bool pValue) override;
  void WriteInteger(const QString& pVarName, int32_t pValue) override;
  void WriteInt64(const QString& pVarName, int64_t pValue) override;
  void WriteFloat(const QString& pVarName, double pValue, bool pWriteToMetaData) override;
  void WriteString(const QString& pVarName, const QString& pValue) override;
  void WriteStrings(const QStringList& pStrings) override;

  void WriteObjectType(const QString& pType) override;
  // The string value "ClassName" of the current section, or "noClassname".
  QString ReadObjectType() override;
  // The current section's path below the key ("A\B"), or the parent name at the top level.
  QString ReadCurrentName() override;

private:
  // Opens the key on first use; true while a key is open.
  bool OpenKey();
  bool OpenSettingsKey();
  // The string value of the current section; false when the section or the value is
  // missing or the value is not a string.
  bool ReadText(const QString& pVarName, QString& pText);
  static void LogConvertException(TObject* pSender, const QString& pPropertyName, const EConvertError& pException);

  HKEY fRegRootKey;
  QString fRegPath;
  std::unique_ptr<TQivRegIniFile> fReginiFile; // made by OpenKey
  QString fRemoteHost;
  bool fRemoteConnected = false;
  QString fCurrentPrefix; // sections below the key, separated by "\"; empty: the top level
  QString fParentName;
  bool fClearCollectionsOnReading = false;
  TConvertExceptionEvent fOnConvertException;
  TVersion fLastReadAppVersion;
};
