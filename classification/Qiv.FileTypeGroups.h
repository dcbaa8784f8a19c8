// File type groups: named classes of files defined by extension masks ("Audio" holds
// *.mp3, *.wav, ...). One group (TFileTypeGroup), the ordered editable list of groups
// (TFileTypeGroups, persisted as a settings section) and the 18 built-in groups
// (TStandardFileTypes). Their interfaces, and the provider through which consumers obtain
// the groups in force (IFileTypeGroupsProvider; the settings implement it), are the
// contract in model/Qiv.FileTypeGroups.Interfaces.h.
//
// List order is significant: display order, the order GetGroupIndexByExtension tries
// the groups, and the catch-all group ("*") is kept last.
//
// Threads: lists and groups are built and changed on the main thread (settings load,
// options dialog); workers only read them (matching). No locks, except inside the
// groups' mask lists (see TPatterns).
#pragma once

#include "classification/Qiv.PatternMatching.h"
#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.Options.h"
#include "core/containers/Qiv.Interfaces.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"

#include <QList>
#include <QString>
#include <memory>

// The system icons of file types, by extension (the icon list lives with the user
// interface, which installs its source; the default answers 0 for everything).
class IFileTypeIconSource : public virtual IInterface
{
public:
  // The icon index of files with that extension or mask; 0 or less when none is registered.
  virtual int GetIndexFromPathByExt(const QString& pExtension) = 0;
  // The icon of a file type that has nothing registered.
  virtual int GetUnknownFileIconNumber() = 0;
};
// nullptr restores the default. Any thread.
void InstallFileTypeIconSource(Ref<IFileTypeIconSource> pSource);
// The source installed now (the default one without). Any thread.
Ref<IFileTypeIconSource> FileTypeIconSource();

class TFileTypeGroup : public TInterfacedObject, public virtual IFileTypeGroup
{
public:
  // pPatterns is free text parsed by TPatterns::AssignFromString.
  TFileTypeGroup(const QString& pCaption, const QString& pPatterns, const QString& pDescription,
                 const QString& pExtensionForIcon);

  QString GetCaption() override;
  void SetCaption(const QString& pValue) override;
  QString GetDescription() override;
  void SetDescription(const QString& pValue) override;
  void ResetSystemIconIndex() override;
  bool IsFallbackGroup() override;
  int GetSystemIconIndex() override;
  QString GetExtensionForIcon() override;
  TPatterns* GetPatterns() override;
  bool MatchesExtension(const QString& pExtension) override;

private:
  QString fDescription;
  std::atomic<int> fSystemIconIndex{-1}; // -1: not determined yet
  QString fExtensionForIcon;
  std::unique_ptr<TPatterns> fPatterns;
};

// The editable list of groups. Persisted by its own WriteProperties/ReadProperties: one
// child section "Item" per group with Caption, Description, ExtensionForIcon and a
// string-list section Patterns.
class TFileTypeGroups : public TInterfacedObject, public virtual IFileTypeGroups, public virtual IQIVSerializable
{
public:
  TFileTypeGroups() = default;

  Ref<IEnumerator<Ref<IFileTypeGroup>>> GetEnumerator() override;
  int GetCount() override;
  Ref<IFileTypeGroup> GetItem(int pIndex) override;
  int Add(const Ref<IFileTypeGroup>& pGroup) override;
  void Insert(int pIndex, const Ref<IFileTypeGroup>& pGroup) override;
  void Delete(int pIndex) override;
  void Clear() override;
  int IndexOf(const Ref<IFileTypeGroup>& pGroup) override;

  void AddNewGroup(const Ref<IFileTypeGroup>& pNewGroup) override;
  Ref<IFileTypeGroup> GetGroupByCaption(const QString& pGroupCaption) override;
  int GetGroupIndexByExtension(const QString& pExtension) override;
  void Assign(const Ref<IFileTypeGroups>& pFileTypeGroups) override;
  bool SameGroups(const Ref<IFileTypeGroups>& pFileTypeGroups) override;

  // Appends a new group made of these texts.
  void AddGroup(const QString& pCaption, const QString& pPatterns, const QString& pDescription,
                const QString& pExtensionForIcon);

  // pSectionName: entered (created when missing) before and left after; empty: the
  // current section.
  void WriteProperties(IOptionsReaderWriter* pWriter, const QString& pSectionName) override;
  // A missing section leaves the list unchanged (false). Otherwise the list is replaced
  // by the stored groups; true when at least one group's Patterns section was read.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pSectionName) override;

protected:
  // The class name written as the section's class tag.
  virtual QString StoredClassName() const { return QStringLiteral("TFileTypeGroups"); }

private:
  QList<Ref<IFileTypeGroup>> fItems;
};

// The 18 built-in groups, the catch-all "Miscellaneous Files" last.
class TStandardFileTypes : public TFileTypeGroups
{
public:
  TStandardFileTypes();

  // The mask text of the built-in group with that (untranslated) caption; empty when there
  // is none.
  static QString StandardPatterns(const QString& pCaption);

protected:
  QString StoredClassName() const override { return QStringLiteral("TStandardFileTypes"); }
};
