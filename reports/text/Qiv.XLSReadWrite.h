// The process-wide size format of the Excel workbook writer. The workbook resets it to
// automatic unit, 2 decimals and units on size values whenever it is given a file name; the
// settings overwrite it (their defaults and their Decimals setter). The workbook wrapper
// itself comes with the Excel export.
//
// Threads: any thread may read or write it; a reader sees a whole value, never a mix of
// two writes.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"

struct ExcelSizeFormat
{
  ExcelSizeFormat() = delete;

  static TSizeFormat Get() noexcept;
  static void Set(const TSizeFormat& pValue) noexcept;
  // The workbook's reset: suAuto, 2 decimals, iuSizeValues.
  static void Reset() noexcept;
  // The workbook's reset value.
  static constexpr TSizeFormat ResetValue() noexcept { return TSizeFormat::Create(suAuto, 2, iuSizeValues); }
};
