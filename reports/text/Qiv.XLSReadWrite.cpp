#include "reports/text/Qiv.XLSReadWrite.h"

#include <mutex>

namespace {

// The value and its lock; TSizeFormat is larger than what a lock-free atomic holds.
struct TExcelSizeFormatState
{
  std::mutex Lock;
  TSizeFormat Value = ExcelSizeFormat::ResetValue();
};

TExcelSizeFormatState& State() noexcept
{
  static TExcelSizeFormatState sState;
  return sState;
}

} // namespace

TSizeFormat ExcelSizeFormat::Get() noexcept
{
  std::lock_guard lGuard(State().Lock);
  return State().Value;
}

void ExcelSizeFormat::Set(const TSizeFormat& pValue) noexcept
{
  std::lock_guard lGuard(State().Lock);
  State().Value = pValue;
}

void ExcelSizeFormat::Reset() noexcept
{
  Set(ResetValue());
}
