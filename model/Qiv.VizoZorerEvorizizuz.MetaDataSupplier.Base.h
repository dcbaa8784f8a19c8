// The base of every metadata supplier, and the supplier of the values shown while a
// background query runs.
//
// - TDSMIntermediateValueSupplier answers the intermediate values: the icon of the item's
//   kind for vt_ImageIndex, "calculating..." for the hash columns, Null otherwise.
//   RegisterMetaDataSuppliers (called once by the composition root) registers it with
//   TMetaDataCache.
// - TBaseMetaDataSupplier works out the own columns that follow from an item's other
//   columns, its content stream or the settings; scan roots and remote services derive from
//   it, answer the columns they know and hand every other column to it.
//
// Suppliers keep no state: GetMetaData runs on any thread (a pool worker for background
// queries, the caller's thread otherwise) and reads only the item and the settings snapshot.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QVariant>

// An index into the system image list; -1 for none.
using TImageIndex = int;

class TDSMIntermediateValueSupplier : public TDisposableObject, public virtual IMetaDataSupplier
{
public:
  void Dispose() override {}
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override;

  // The small icon of the item's kind. Icons are not available to the size model yet, so
  // every kind answers -1 (no icon).
  static TImageIndex GetSystemImageIndex(const Ref<IMetaDataFormatter>& pObject);
  // The kind of an item: an IHierarchicalObject tells it; any other item is a folder when
  // its attributes hold the directory bit, else a file.
  static THierarchicalObjectType GetObjectType(const Ref<IMetaDataFormatter>& pObject);
  // The item's vt_Attributes plain value as 32 bits; AttributesUnknown ($80000000) when it
  // has none, is not a number or is $FFFFFFFF.
  static uint32_t GetAttributes(const Ref<IMetaDataFormatter>& pObject);
};

// Answered by a supplier whose display path (vt_DisplayPath) of an item is the item's full
// path (vt_FullPath), or the root folder's title where that is empty: the nodes of the size
// tree then read the full path for the display path themselves, instead of asking the
// supplier for every row of a list or report.
class IFullPathsDisplayed : public virtual IInterface
{
};

class TBaseMetaDataSupplier : public TDSMIntermediateValueSupplier, public virtual IFullPathsDisplayed
{
public:
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override;
};

// Registers the intermediate value supplier with the metadata cache. Called once at
// start-up; a second call changes nothing.
void RegisterMetaDataSuppliers();
