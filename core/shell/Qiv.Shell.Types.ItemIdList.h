// IItemIdList: one item of the shell namespace (a file, a folder, a mount, a special
// folder) as the rest of the program holds it. On Linux an item is its path split into
// segments; the namespace implementation sits above this layer and is reached only
// through this interface.
//
// An item is counted and immutable for its holders apart from the caches it fills itself;
// every operation may be called from any thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/shell/Qiv.Shell.Types.ColumnId.h"
#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"

#include <QList>
#include <QString>
#include <cstdint>

class IItemIdList : public virtual ICommandInvokable
{
public:
  // The item with pItemIdList2 appended below it.
  virtual Ref<IItemIdList> Concat(const Ref<IItemIdList>& pItemIdList2) = 0;
  // The first pFragments segments.
  virtual Ref<IItemIdList> GetStartItemIdList(int pFragments) = 0;
  virtual Ref<IItemIdList> GetParent() = 0;
  // The last segment alone, as a relative item.
  virtual Ref<IItemIdList> GetLastPart() = 0;
  virtual bool Equals(const Ref<IItemIdList>& pItemIdList2, TItemIdListComparison pComparison) = 0;
  // Negative, 0 or positive: the order of this item before, with or after pItemIdList2.
  virtual int CompareTo(const Ref<IItemIdList>& pItemIdList2, TItemIdListComparison pComparison) = 0;
  // The file-system path; empty when the item has none.
  virtual QString Path() = 0;
  // The number of segments.
  virtual int Depth() = 0;
  // No item can be had for what this object was made from.
  virtual bool IsInvalid() = 0;
  virtual TQivShellFolder SpecialFolder() = 0;
  virtual bool IsSpecialFolder(TQivShellFolder pSpecialFolderToCheck) = 0;
  virtual QString DisplayName(TItemIdListDisplayNameFormat pDisplayFormat) = 0;
  // The last component of the file-system path.
  virtual QString Name() = 0;
  // The path shown to users.
  virtual QString DisplayPath() = 0;
  // The target of a link, else the item itself.
  virtual Ref<IItemIdList> LinkTarget() = 0;
  virtual bool IsParentOf(const Ref<IItemIdList>& pChildItemIdList, bool pAcceptsEquals,
                          TItemIdListComparison pComparisonType) = 0;
  virtual bool IsFolder() = 0;
  // Not a single relative segment.
  virtual bool IsAbsolute() = 0;
  // A network or remote item: callers ask it only through time-boxed calls.
  virtual bool IsSlow() = 0;
  // Whether the item was resolved (successfully or not).
  virtual bool IsResolved() = 0;
  // Whether the item has all of the shell attribute bits pAttributes.
  virtual bool HasAttributes(uint32_t pAttributes) = 0;
  // Resolves the item again; false when it no longer can be.
  virtual bool Reload() = 0;
  virtual TShellPropertyValue GetPropertyValue(const TShellColumnId& pShellColumnId) = 0;
  // The formatted values of the columns, or only the first non-empty one.
  virtual QString GetShellInformation(const QList<TShellColumnId>& pSHColumns, bool pFirstOnly) = 0;
  virtual void SetPropertyValue(const TShellColumnId& pKey, const TShellPropertyValue& pValue) = 0;
  virtual Ref<IItemIdList> CreateNewFolder(const QString& pNewFolderName) = 0;
  virtual void Rename(const QString& pNewName, uint64_t pWindowHandle, bool pUpdatePidl) = 0;
};

// The format id of the item identifier list pseudo-column (the interface's identity): a
// column of the interface property id in this format carries the item's shell item.
inline constexpr TFormatId ItemIdListFormatId = TFormatId::Make(0xA2D3665D, 0x67FB, 0x4EF0, 0xBD8EBB58150487DFull);
