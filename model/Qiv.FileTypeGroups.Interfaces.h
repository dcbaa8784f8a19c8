// The contract of the file type groups: named classes of files defined by extension masks
// ("Audio" holds *.mp3, *.wav, ...), their ordered list, and the provider through which
// every layer obtains the groups in force. Header only; the groups are implemented in
// classification/Qiv.FileTypeGroups.h, the provider by the settings (registered in the
// service container).
//
// List order is significant: display order, the order GetGroupIndexByExtension tries
// the groups, and the catch-all group ("*") is kept last.
//
// Threads: lists and groups are built and changed on the main thread (settings load,
// options dialog); workers only read them (matching).
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"

#include <QString>

class TPatterns; // a group's mask list: classification/Qiv.PatternMatching.h

class IFileTypeGroup : public virtual IInterface
{
public:
  // The caption is the Name of the group's mask list.
  virtual QString GetCaption() = 0;
  virtual void SetCaption(const QString& pValue) = 0;
  virtual QString GetDescription() = 0;
  virtual void SetDescription(const QString& pValue) = 0;
  // Forget the cached icon index (it is determined again on the next request).
  virtual void ResetSystemIconIndex() = 0;
  // True when one of the group's mask entries is "*" (the catch-all group).
  virtual bool IsFallbackGroup() = 0;
  virtual int GetSystemIconIndex() = 0;
  virtual QString GetExtensionForIcon() = 0;
  // The group's own mask list (not a copy): owned by the group, edit it in place, never free it.
  virtual TPatterns* GetPatterns() = 0;
  // True when one of the group's masks matches pExtension (".txt", or "." for names
  // without one), letter case ignored. Any thread.
  virtual bool MatchesExtension(const QString& pExtension) = 0;
};

class IFileTypeGroups : public virtual IEnumerable<Ref<IFileTypeGroup>>
{
public:
  // The list part.
  virtual int GetCount() = 0;
  // Raises EArgumentOutOfRangeException for an index outside the list.
  virtual Ref<IFileTypeGroup> GetItem(int pIndex) = 0;
  virtual int Add(const Ref<IFileTypeGroup>& pGroup) = 0;
  virtual void Insert(int pIndex, const Ref<IFileTypeGroup>& pGroup) = 0;
  virtual void Delete(int pIndex) = 0;
  virtual void Clear() = 0;
  // The index of that very group object; -1 when it is not in the list.
  virtual int IndexOf(const Ref<IFileTypeGroup>& pGroup) = 0;

  // Inserts in front of the last group (so a catch-all group at the end stays last); at
  // index 0 into an empty list.
  virtual void AddNewGroup(const Ref<IFileTypeGroup>& pNewGroup) = 0;
  // The first group whose caption equals pGroupCaption ignoring case; nil when none.
  virtual Ref<IFileTypeGroup> GetGroupByCaption(const QString& pGroupCaption) = 0;
  // The index of the first group whose masks match pExtension (".txt", or "." for names
  // without one); 0 when none matches, also for an empty list.
  virtual int GetGroupIndexByExtension(const QString& pExtension) = 0;
  // Independent copies of the source's groups (nil source: the list is only cleared).
  virtual void Assign(const Ref<IFileTypeGroups>& pFileTypeGroups) = 0;
  // Same count, and every group of the other list is the same object held here.
  virtual bool SameGroups(const Ref<IFileTypeGroups>& pFileTypeGroups) = 0;
};

// Answers the file type groups in force. The settings register the implementation.
class IFileTypeGroupsProvider : public virtual IInterface
{
public:
  virtual Ref<IFileTypeGroups> GetFileTypeGroups() = 0;
};
