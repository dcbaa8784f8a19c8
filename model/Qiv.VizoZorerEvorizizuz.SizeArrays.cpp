#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"

#include "core/base/Qiv.ResourceStrings.h"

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

// ---- TUserSizeArray -----------------------------------------------------------------------------

TUserSizeArray::TUserSizeArray(TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions)
{
}

TUserSizeArray::TUserSizeArray(TStatisticStore& pStore, const Ref<IInterface>& pOwner, TAssocSizeArrayOptions pOptions)
    : TCustomAssocSizeArray(pOptions, pStore, pOwner)
{
}

QString TUserSizeArray::GetFormattedString(const QString& Key, const TShellColumnId& Column,
                                           const TSizeFormat& SizeFormat, const Ref<IBasicSizeData>& Parent)
{
  if (TMetaDataHelper::IsViewType(Column, vt_Name) || TMetaDataHelper::IsViewType(Column, vt_Owner))
    return Key;
  if (TMetaDataHelper::IsViewType(Column, vt_UserFullName) || TMetaDataHelper::IsViewType(Column, vt_UserComment))
    return {};
  return TCustomAssocSizeArray::GetFormattedString(Key, Column, SizeFormat, Parent);
}

Ref<TCustomAssocSizeArray> TUserSizeArray::CreateEmpty(TAssocSizeArrayOptions pOptions) const
{
  return Make<TUserSizeArray>(pOptions);
}
