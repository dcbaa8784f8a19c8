// The two kinds of statistics arrays in use: by file extension (keys ".txt", lower-cased)
// and by owner (keys as the scan reports them, case-sensitive; a scan forms them with
// TStatisticKeys::OwnerKeyOf). Threads: as TCustomAssocSizeArray.
#pragma once

#include "model/Qiv.AssocSizeArray.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"

class TExtensionSizeArray : public TCustomAssocSizeArray
{
public:
  static constexpr TAssocSizeArrayOptions DefaultOptions() noexcept { return {aoToLower}; }

  explicit TExtensionSizeArray(TAssocSizeArrayOptions pOptions = DefaultOptions());
  // The array over a store that pOwner holds (a folder node's).
  TExtensionSizeArray(TStatisticStore& pStore, const Ref<IInterface>& pOwner,
                      TAssocSizeArrayOptions pOptions = DefaultOptions());
  // The array over statistics summed when asked (a folder's subtree), which pOwner keeps.
  TExtensionSizeArray(std::unique_ptr<IStatisticSource> pSource, const Ref<IInterface>& pOwner,
                      TAssocSizeArrayOptions pOptions = DefaultOptions());

  // The key under which a scan counts a file of extension pExtension (".txt"; empty for
  // none): the key AddSizes uses.
  static TStatisticKey KeyOfExtension(const QString& pExtension);

  // "*" and the key: ".txt" gives "*.txt".
  QString KeyToPattern(const QString& Key) override;
  // vt_Name: the key, "(none)" for "." or an empty key.
  QString GetFormattedString(const QString& Key, const TShellColumnId& Column, const TSizeFormat& SizeFormat,
                             const Ref<IBasicSizeData>& Parent) override;

  // The sum of GetValue(key, pViewType) over the keys of pArray with a non-zero entry that
  // belong to pGroup: the keys its masks match, or for the catch-all group the keys that
  // no other group of pGroups matches (pGroups nil: the groups in force, from the
  // IFileTypeGroupsProvider of the service container). 0 without an array or group.
  // Each key is matched against the groups once: which groups match it is kept per
  // interned key for as long as the list holds the same group objects in the same order
  // (Assign, Insert or Delete of groups renew it; masks edited inside a group object that
  // stays are not noticed). Shared by FillCustomAssocSizeArrayGrouped. Any thread.
  static int64_t CalculateSizeDataForGroup(const Ref<ICustomAssocSizeArray>& pArray, const Ref<IFileTypeGroup>& pGroup,
                                           const TShellColumnId& pViewType, Ref<IFileTypeGroups> pGroups = nullptr);
  // The file type groups in force; nil when none are registered.
  static Ref<IFileTypeGroups> CurrentFileTypeGroups();

protected:
  // An empty extension is counted under ".".
  QString AddedKey(const QString& pKey) const override;
  Ref<TCustomAssocSizeArray> CreateEmpty(TAssocSizeArrayOptions pOptions) const override;
};

class TUserSizeArray : public TCustomAssocSizeArray
{
public:
  static constexpr TAssocSizeArrayOptions DefaultOptions() noexcept { return {}; }

  explicit TUserSizeArray(TAssocSizeArrayOptions pOptions = DefaultOptions());
  // The array over a store that pOwner holds (a folder node's).
  TUserSizeArray(TStatisticStore& pStore, const Ref<IInterface>& pOwner,
                 TAssocSizeArrayOptions pOptions = DefaultOptions());
  // The array over statistics summed when asked (a folder's subtree), which pOwner keeps.
  TUserSizeArray(std::unique_ptr<IStatisticSource> pSource, const Ref<IInterface>& pOwner,
                 TAssocSizeArrayOptions pOptions = DefaultOptions());

  // vt_Name and vt_Owner: the key. vt_UserFullName: the full name of the account the key
  // names (the key itself when it has none); vt_UserComment: its comment (may be empty).
  QString GetFormattedString(const QString& Key, const TShellColumnId& Column, const TSizeFormat& SizeFormat,
                             const Ref<IBasicSizeData>& Parent) override;

protected:
  Ref<TCustomAssocSizeArray> CreateEmpty(TAssocSizeArrayOptions pOptions) const override;
};
