// TBaseVariantMetaDataProvider: the base of every object that answers columns both as
// text and number (IMetaDataFormatter) and as variants (IVariantMetaDataProvider): the
// enumerators and the nodes of the size tree.
//
// The variant view is not a base of the class: tree nodes exist by the million, so a
// query for IVariantMetaDataProvider hands out a small view object made on the spot that
// calls GetVariantValue of its owner (and answers every other query as the owner does).
//
// GetMetaData turns any formatter's column into a variant; GetFormattedString gives the
// common text of the own columns. Both read only the formatter: any thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Generics.Decorators.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>
#include <QVariant>
#include <cstdint>

// The property id of the columns whose value is an interface of the item: the column's
// format id names the interface (an item-id list, for example).
inline constexpr uint32_t InterfaceColumnPid = 0x7FFFFFF3u;
// Property id 205 of the extra columns: the common formatting answers empty text for it.
inline constexpr TShellColumnId EmptyTextColumn{AdditionalColumnsFormatId, 205};

class TBaseVariantMetaDataProvider : public TInterfacedObjectWithConstructorFlag, public virtual IMetaDataFormatter
{
public:
  // The variant value of a column of any formatter:
  // - vt_Size, vt_Allocated, vt_Files, vt_Folders, vt_Attributes, vt_DirLevel, vt_Hardlinks,
  //   vt_PathLength, vt_DirLevelAbsolute, vt_VersionCount: the plain value as Int64;
  // - vt_LastChange, vt_LastAccess, vt_CreationDate: the plain value as a local QDateTime
  //   (Null for no date);
  // - other own columns: the formatted text, Null when it is empty;
  // - an interface column: pData's interface of that format id as a Ref<IInterface>
  //   variant when the interface is registered (RegisterInterfaceColumn) and pData
  //   answers it, else Null;
  // - any other column: Null.
  static QVariant GetMetaData(const Ref<IMetaDataFormatter>& pData, const TShellColumnId& pMetaData);

  // Turns the answer of an interface query (a pointer to that interface) into IInterface.
  using TAnswerToInterface = IInterface* (*)(void* pAnswer) noexcept;

  // Makes interface columns of format id pFormatId answer interface I. Registered once at
  // start-up; later registrations of the same format id are ignored. Any thread.
  template <CInterface I>
  static void RegisterInterfaceColumn(const TFormatId& pFormatId)
  {
    RegisterInterfaceColumnQuery(pFormatId, InterfaceQueryOf<I>(),
                                 [](void* pAnswer) noexcept -> IInterface* { return static_cast<I*>(pAnswer); });
  }

  // GetMetaData of this object.
  virtual QVariant GetVariantValue(const TShellColumnId& pMetaData);
  // The common formatting of the own columns: vt_Size and vt_Allocated as byte sizes in
  // the default size format; vt_Files, vt_Folders, vt_Hardlinks, vt_PathLength,
  // vt_DirLevelAbsolute and vt_VersionCount as decimal integers; the three dates as
  // date-only texts; vt_Attributes as letters; everything else empty.
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  int64_t GetPlainValue(const TShellColumnId& pViewType) override = 0;

  // Answers IVariantMetaDataProvider with a view on this object.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

private:
  static void RegisterInterfaceColumnQuery(const TFormatId& pFormatId, const TInterfaceQuery& pQuery,
                                           TAnswerToInterface pToInterface);
};
