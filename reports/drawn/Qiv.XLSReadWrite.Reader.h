// Reads an Excel 2007 workbook (".xlsx", ".xlsm") back into a TQivXLSReadWrite, so that an
// export can append sheets and write the whole workbook anew: the sheets in their order, the
// cells (text, numbers, formulas with their last results), number formats, bold, italic,
// underline, font colours, bottom borders and alignment, column widths, row outline levels
// and hidden rows, and hyperlinks.
//
// Whatever the workbook holds beyond that (pictures, charts, comments, tables, merged cells,
// macros, pivot tables, defined names, conditional formats, ...) cannot be carried over:
// such a workbook is refused with EXLSReadError naming what it holds, so that it is never
// replaced by a poorer copy.
//
// Limits of outside input: the archive through the ZIP utilities (regular files only, the
// entry count and expansion ratios), at most cMaxPartBytes of XML per part and
// cMaxTotalBytes in all, the sheet, row and column bounds of the format, and the XML
// parser's depth and token bounds. Anything beyond is an EXLSReadError; the workbook given
// is left as it was only up to the first sheet read (callers start from an empty one).
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <QString>
#include <cstdint>

class TQivXLSReadWrite;

class EXLSReadError : public Exception
{
  using Exception::Exception;
};

class TXLSWorkbookReader
{
public:
  static constexpr int64_t cMaxPartBytes = int64_t(512) << 20;
  static constexpr int64_t cMaxTotalBytes = int64_t(1) << 30;
  static constexpr int cMaxSheets = 4096;

  // Reads pFileName into pWorkbook (which should hold no sheets yet). Raises EXLSReadError.
  static void Read(const QString& pFileName, TQivXLSReadWrite& pWorkbook);
};
