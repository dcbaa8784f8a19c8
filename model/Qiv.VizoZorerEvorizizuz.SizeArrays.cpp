#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "platform/Platform.Accounts.h"

#include <algorithm>

// ---- TExtensionSizeArray ------------------------------------------------------------------------

TExtensionSizeArray::TExtensionSizeArray(TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions)
{
}

TExtensionSizeArray::TExtensionSizeArray(TStatisticStore& pStore, const Ref<IInterface>& pOwner,
                                         TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions, pStore, pOwner)
{
}

TExtensionSizeArray::TExtensionSizeArray(std::unique_ptr<IStatisticSource> pSource, const Ref<IInterface>& pOwner,
                                         TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions, std::move(pSource), pOwner)
{
}

TStatisticKey TExtensionSizeArray::KeyOfExtension(const QString& pExtension)
{
  static const QString cNoExtension = QStringLiteral(".");
  return TStatisticKeys::KeyOf(pExtension.isEmpty() ? cNoExtension : pExtension, DefaultOptions());
}

void TExtensionSizeArray::AddSizes(const QString& Key, const Ref<IMetaDataFormatter>& pFormattable)
{
  if (!Key.isEmpty())
    return TCustomAssocSizeArray::AddSizes(Key, pFormattable);
  static const QString cNoExtension = QStringLiteral(".");
  TCustomAssocSizeArray::AddSizes(cNoExtension, pFormattable);
}

QString TExtensionSizeArray::KeyToPattern(const QString& Key)
{
  return QLatin1Char('*') + Key;
}

QString TExtensionSizeArray::GetFormattedString(const QString& Key, const TShellColumnId& Column,
                                                const TSizeFormat& SizeFormat, const Ref<IBasicSizeData>& Parent)
{
  if (TMetaDataHelper::IsViewType(Column, vt_Name))
    return Key.isEmpty() || Key == QLatin1String(".") ? ResStr("(none)") : Key;
  return TCustomAssocSizeArray::GetFormattedString(Key, Column, SizeFormat, Parent);
}

Ref<TCustomAssocSizeArray> TExtensionSizeArray::CreateEmpty(TAssocSizeArrayOptions pOptions) const
{
  return Make<TExtensionSizeArray>(pOptions);
}

Ref<IFileTypeGroups> TExtensionSizeArray::CurrentFileTypeGroups()
{
  Ref<IFileTypeGroupsProvider> lProvider;
  if (TQivGlobalContainer::TryResolve(lProvider) && lProvider)
    return lProvider->GetFileTypeGroups();
  return nullptr;
}

int64_t TExtensionSizeArray::CalculateSizeDataForGroup(const Ref<ICustomAssocSizeArray>& pArray,
                                                       const Ref<IFileTypeGroup>& pGroup,
                                                       const TShellColumnId& pViewType, Ref<IFileTypeGroups> pGroups)
{
  if (!pArray || !pGroup)
    return 0;
  const bool lCatchAll = pGroup->IsFallbackGroup();
  QList<Ref<IFileTypeGroup>> lOthers; // the ordinary groups, for the catch-all group only
  if (lCatchAll) {
    if (!pGroups)
      pGroups = CurrentFileTypeGroups();
    for (int i = 0; pGroups && i < pGroups->GetCount(); ++i) {
      Ref<IFileTypeGroup> lOther = pGroups->GetItem(i);
      if (!lOther->IsFallbackGroup())
        lOthers.append(lOther);
    }
  }
  int64_t lResult = 0;
  for (const QString& lKey : pArray->GetKeys(true)) {
    bool lBelongs;
    if (lCatchAll)
      lBelongs = std::none_of(lOthers.cbegin(), lOthers.cend(),
                              [&](const Ref<IFileTypeGroup>& pOther) { return pOther->MatchesExtension(lKey); });
    else
      lBelongs = pGroup->MatchesExtension(lKey);
    if (lBelongs)
      lResult += pArray->GetValue(lKey, pViewType, nullptr);
  }
  return lResult;
}

// ---- TUserSizeArray -----------------------------------------------------------------------------

TUserSizeArray::TUserSizeArray(TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions)
{
}

TUserSizeArray::TUserSizeArray(TStatisticStore& pStore, const Ref<IInterface>& pOwner, TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions, pStore, pOwner)
{
}

TUserSizeArray::TUserSizeArray(std::unique_ptr<IStatisticSource> pSource, const Ref<IInterface>& pOwner,
                               TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions, std::move(pSource), pOwner)
{
}

QString TUserSizeArray::GetFormattedString(const QString& Key, const TShellColumnId& Column,
                                           const TSizeFormat& SizeFormat, const Ref<IBasicSizeData>& Parent)
{
  if (TMetaDataHelper::IsViewType(Column, vt_Name) || TMetaDataHelper::IsViewType(Column, vt_Owner))
    return Key;
  if (TMetaDataHelper::IsViewType(Column, vt_UserFullName))
    return UserFullNameOf(Key);
  if (TMetaDataHelper::IsViewType(Column, vt_UserComment))
    return UserCommentOf(Key);
  return TCustomAssocSizeArray::GetFormattedString(Key, Column, SizeFormat, Parent);
}

Ref<TCustomAssocSizeArray> TUserSizeArray::CreateEmpty(TAssocSizeArrayOptions pOptions) const
{
  return Make<TUserSizeArray>(pOptions);
}

// ---- Grouping by file type ----------------------------------------------------------------------

void TCustomAssocSizeArray::FillCustomAssocSizeArrayGrouped(const Ref<ICustomAssocSizeArray>& pArray,
                                                            const TKeyMatchesGroup& pKeyMatchesGroup,
                                                            bool pIgnoreEmptyEntries, Ref<IFileTypeGroups> pGroups)
{
  if (!pArray || !pKeyMatchesGroup)
    return;
  if (!pGroups)
    pGroups = TExtensionSizeArray::CurrentFileTypeGroups();
  if (!pGroups)
    return;
  const int lCount = pGroups->GetCount();
  for (const QString& lKey : pArray->GetKeys(pIgnoreEmptyEntries)) {
    int lCatchAll = -1;
    bool lMatched = false;
    for (int j = 0; j < lCount; ++j) {
      const Ref<IFileTypeGroup> lGroup = pGroups->GetItem(j);
      if (!lGroup->MatchesExtension(lKey))
        continue;
      if (lGroup->IsFallbackGroup()) {
        lCatchAll = j;
        continue;
      }
      pKeyMatchesGroup(lKey, j, lMatched);
      lMatched = true;
    }
    if (!lMatched && lCatchAll >= 0)
      pKeyMatchesGroup(lKey, lCatchAll, false);
  }
}
