// TColumns: the column set of the main window's lists (the settings' Columns), with its
// thirty default columns and their per-medium visibility. Reading repairs the text and CSV
// widths of files written before 7.1.0.0 (pixels then, characters now).
//
// Main thread only, like every column set.
#pragma once

#include "presenters/columns/Qiv.ViewTypes.Columns.h"

class TColumns : public TViewTypeColumns
{
public:
  // All media; the default columns are built at once.
  TColumns();

  // Builds the default columns; on a filled set only with pForce (which clears first).
  void Initialize(bool pForce) override;
  // The base read inside pPrefix (false when that section is missing), then the width
  // repair for files older than 7.1.0.0.
  bool ReadProperties(IOptionsReaderWriter* pReader, const QString& pPrefix) override;
  // The column catalogue's description, unchanged.
  TColumnInfo GetColumnInfo(const Ref<IColumn>& pColumn) override;
};
