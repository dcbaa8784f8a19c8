#include "model/Qiv.VariantMetaDataProvider.h"

#include "core/base/Qiv.Exceptions.h"

QVariant TBaseVariantMetaDataProvider::GetMetaData(const Ref<IMetaDataFormatter>&, const TShellColumnId&)
{
  throw ENotImplemented();
}

void TBaseVariantMetaDataProvider::RegisterInterfaceColumnQuery(const TFormatId&, const TInterfaceQuery&)
{
  throw ENotImplemented();
}

QVariant TBaseVariantMetaDataProvider::GetVariantValue(const TShellColumnId&)
{
  throw ENotImplemented();
}

QString TBaseVariantMetaDataProvider::GetFormattedString(const TShellColumnId&)
{
  throw ENotImplemented();
}

void* TBaseVariantMetaDataProvider::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return TInterfacedObjectWithConstructorFlag::QueryInterface(pQuery);
}
