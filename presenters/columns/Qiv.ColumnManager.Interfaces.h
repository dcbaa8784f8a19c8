// What a column chooser asks of a column manager: the column types (categories of columns
// offered together), the columns of each type with their visibility, and the application
// of the user's choice. Plain records; the managers are TBaseColumnManager
// (Qiv.ColumnManager.h) and the disk-space lists' TColumnManager
// (Qiv.VizoZorerEvorizizuz.ColumnManager.h). Main thread only.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"

#include <QList>
#include <QString>

// The type of the columns that the desktop's file views know (own columns excluded).
inline constexpr TFormatId ShellColumnTypeId = TFormatId::Make(0x1CED41F1, 0xA91A, 0x42D1, 0x86349756EEC09101ull);

// One column type. For the statistic types ID equals the format GUID of the family's
// columns; the own type's ID is ViewTypeFormatId.
struct TColumnType
{
  TFormatId ID;
  QString Caption;
  // A hint for the columns of the type, "{0}" standing for the column's caption; empty
  // when the type has none.
  QString Hint;
};
using TColumnTypes = QList<TColumnType>;

// One offered column.
struct TCanonicalColumnInfo
{
  TShellColumnId ColumnID;
  // Shown now (on entry), or to be shown (on return from a chooser).
  bool Visible = false;
  QString Caption;
  // A dotted, language-independent name; filtered on and grouped by.
  QString CanonicalName;
};
using TColumnInfoArray = QList<TCanonicalColumnInfo>;

class IColumnManager : public virtual IInterface
{
public:
  // The types to offer, in display order.
  virtual TColumnTypes GetColumnTypes() = 0;
  // The columns of pColumnType; a type the manager does not serve raises
  // EInvalidOperation ("Unknown column type requested: " and the type's caption).
  virtual TColumnInfoArray GetColumns(const TColumnType& pColumnType) = 0;
  // Makes one column visible or hidden; true when this changed anything.
  virtual bool ApplyChange(const TCanonicalColumnInfo& pColumn, bool pVisible) = 0;
  // ApplyChange with every element and its own Visible, in order, never stopping early;
  // true when any call was.
  virtual bool ApplyChanges(const TColumnInfoArray& pColumns) = 0;
};
