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

// A view object that answers one interface on behalf of its owner: queries for the view's
// own interfaces come to the view, every other query (IInterface included, so identity
// stays with the owner) goes to the owner. The view holds a counted reference to the
// owner and lives as long as somebody holds the view.
template <class TOwner, CInterface... TInterfaces>
class TOwnerView : public TInterfacedObject, public virtual TInterfaces...
{
public:
  explicit TOwnerView(TOwner* pOwner)
      : fOwner(pOwner)
  {
  }

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    void* lOwn = nullptr;
    ((lOwn = lOwn ? lOwn : (pQuery.Is<TInterfaces>() ? static_cast<TInterfaces*>(this) : nullptr)), ...);
    if (lOwn)
      return lOwn;
    return fOwner->QueryInterface(pQuery);
  }

protected:
  TOwner& Owner() const noexcept { return *fOwner; }

private:
  const Ref<TOwner> fOwner;
};

// Makes a view of class TView on pOwner and answers pQuery from it, for QueryInterface
// overrides (which may not throw): nullptr when the view cannot be made or does not answer.
// The view answered holds no reference yet; the asker takes the first one (Supports does),
// and the view dies with the asker's last reference.
template <class TView, class TOwner>
void* QueryView(TOwner* pOwner, const TInterfaceQuery& pQuery) noexcept
{
  try {
    TView* lView = CreateObject<TView>(pOwner);
    if (void* lResult = static_cast<TInterfacedObject*>(lView)->QueryInterface(pQuery))
      return lResult;
    Ref<TView> lDropped(lView); // frees the view nobody asked for
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}
