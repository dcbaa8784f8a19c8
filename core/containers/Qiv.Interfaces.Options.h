// The settings store contract: a tree of named sections with a cursor, holding named,
// typed values. Settings objects and objects that persist themselves never touch files
// or registry keys; they walk sections and read and write values through
// IOptionsReaderWriter. The XML settings file (TXMLOptionsReaderWriter) and the read-only
// registry reader (TSimpleRegistryOptionsReader) implement it.
//
// A store is used by one thread at a time; it holds no lock of its own.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// How MoveToChildSection treats a missing section.
enum TCreationOption : uint8_t {
  coNever = 0,       // only move to an existing section
  coIfNotExists = 1, // create the section when it is missing
  coAlways = 2       // always append a new section, even when one of that name exists
};
QIV_ENUM_NAMES(TCreationOption, "coNever", "coIfNotExists", "coAlways");

// Called when a stored text does not convert to the asked type; the value then counts as
// not present. pSender is the store.
using TConvertExceptionEvent =
    std::function<void(TObject* pSender, const QString& pPropertyName, const EConvertError& pException)>;

// The settings store. Every Read answers true when the value was present and converted;
// on false the out value holds the type's zero value (false, 0, 0.0, empty).
class IOptionsReaderWriter : public virtual IInterface
{
public:
  virtual bool GetClearCollectionsOnReading() = 0;
  virtual void SetClearCollectionsOnReading(bool pValue) = 0;
  // The store lies on another computer than this one.
  virtual bool IsRemote() = 0;
  // The last value read under the name "AppVersion".
  virtual double GetLastReadAppVersion() = 0;
  virtual TConvertExceptionEvent GetOnConvertException() = 0;
  virtual void SetOnConvertException(TConvertExceptionEvent pValue) = 0;
  virtual void SetNumberOfBackups(int32_t pValue) = 0;
  // Makes what was written permanent (writes the file, rotating backups first when asked).
  virtual void EnsureWriteSettings(bool pBackUpIfNeeded) = 0;

  // Cursor moves. A section name holding "\" descends several levels.
  virtual bool MoveToFirstChild() = 0;
  virtual bool MoveToNextSibling() = 0;
  virtual bool MoveToChildSection(const QString& pSectionName, TCreationOption pCreationOptions) = 0;
  // Cannot fail: at the top it stays there.
  virtual void MoveToParentSection() noexcept = 0;
  virtual void MoveToFirstLevelSection() = 0;
  virtual bool SectionExists(const QString& pSectionName) = 0;
  // Removes all content of the current section.
  virtual void EraseCurrentSection() = 0;
  // Removes the named child of the current section.
  virtual void DeleteOption(const QString& pVarName) = 0;

  virtual bool ReadBool(const QString& pVarName, bool& pValue) = 0;
  virtual bool ReadInteger(const QString& pVarName, int32_t& pValue) = 0;
  virtual bool ReadInt64(const QString& pVarName, int64_t& pValue) = 0;
  virtual bool ReadFloat(const QString& pVarName, double& pValue, bool pReadFromMetaData) = 0;
  virtual bool ReadString(const QString& pVarName, QString& pValue) = 0;
  // The lines of the current section (a string list section).
  virtual bool ReadStrings(QStringList& pStrings) = 0;

  virtual void WriteBool(const QString& pVarName, bool pValue) = 0;
  virtual void WriteInteger(const QString& pVarName, int32_t pValue) = 0;
  virtual void WriteInt64(const QString& pVarName, int64_t pValue) = 0;
  virtual void WriteFloat(const QString& pVarName, double pValue, bool pWriteToMetaData) = 0;
  virtual void WriteString(const QString& pVarName, const QString& pValue) = 0;
  // Replaces the current section's content by the lines; the class tag becomes
  // "TStringList".
  virtual void WriteStrings(const QStringList& pStrings) = 0;

  // The class tag of the current section; ReadObjectType answers "noClassname" when none.
  virtual void WriteObjectType(const QString& pType) = 0;
  virtual QString ReadObjectType() = 0;
  // The name of the current section.
  virtual QString ReadCurrentName() = 0;
};

// The one way to enter a section of a store and leave it again: the scope returns to the
// section it started in when it ends, also on the way out of an exception (leaving cannot
// fail: MoveToParentSection does not throw). Entered() tells whether the section was
// entered (or created); Leave() returns early.
//
// Four ways in:
// - by name (the constructor): the child section pName, through one MoveToChildSection, so
//   a name holding "\" descends several levels in the XML store and is still left one
//   level; an empty name enters nothing and leaves nothing;
// - FirstChild: the first child section of the current section (MoveToFirstChild); the body
//   walks on with MoveToNextSibling, and the scope returns to the section the walk began in;
// - Path: the sections of a "\"-separated path one level at a time (empty parts skipped);
//   when a step fails, the levels already entered are left at once and Entered() is false;
// - Adopt: a move the caller made itself (pEntered: leave one level at the end), for the
//   places that must leave whatever the store answered.
class TSectionScope
{
public:
  TSectionScope(IOptionsReaderWriter* pStore, const QString& pName, TCreationOption pCreation)
      : fStore(pStore)
  {
    fEntered = pName.isEmpty() || pStore->MoveToChildSection(pName, pCreation);
    fLevels = fEntered && !pName.isEmpty() ? 1 : 0;
  }
  static TSectionScope FirstChild(IOptionsReaderWriter* pStore) { return Adopt(pStore, pStore->MoveToFirstChild()); }
  static TSectionScope Path(IOptionsReaderWriter* pStore, const QString& pPath, TCreationOption pCreation)
  {
    return TSectionScope(pStore, pPath, pCreation, TPathTag{});
  }
  static TSectionScope Adopt(IOptionsReaderWriter* pStore, bool pEntered) noexcept
  {
    return TSectionScope(pStore, pEntered, pEntered ? 1 : 0);
  }
  ~TSectionScope() { Leave(); }
  TSectionScope(const TSectionScope&) = delete;
  TSectionScope& operator=(const TSectionScope&) = delete;

  bool Entered() const noexcept { return fEntered; }
  void Leave() noexcept
  {
    for (; fLevels > 0; --fLevels)
      fStore->MoveToParentSection();
  }

private:
  struct TPathTag
  {
  };

  TSectionScope(IOptionsReaderWriter* pStore, bool pEntered, int pLevels) noexcept
      : fStore(pStore)
      , fEntered(pEntered)
      , fLevels(pLevels)
  {
  }
  // Delegates first, so that the levels entered are left when a step raises.
  TSectionScope(IOptionsReaderWriter* pStore, const QString& pPath, TCreationOption pCreation, TPathTag)
      : TSectionScope(pStore, true, 0)
  {
    for (const QString& lPart : pPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
      if (!pStore->MoveToChildSection(lPart, pCreation)) {
        Leave();
        fEntered = false;
        return;
      }
      ++fLevels;
    }
  }

  IOptionsReaderWriter* fStore;
  bool fEntered = false;
  int fLevels = 0; // sections still to leave
};

// The class tag ReadObjectType answers for a section without one.
inline const QString cNoClassName = QStringLiteral("noClassname");

// An object that writes and reads itself through a settings store. pPrefix names the
// child section to use (empty: the current section). ReadProperties answers true when at
// least one value was found.
class IQIVSerializable : public virtual IInterface
{
public:
  virtual void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pPrefix) = 0;
  virtual bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) = 0;
};
