// A file as the scan hands it over to the statistics: fixed plain values (its size, the
// size rounded up to 4 KiB clusters as allocated space, one file).
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"

#include <cstdint>

class TBenchFile : public TInterfacedObject, public virtual IMetaDataFormatter
{
public:
  explicit TBenchFile(int64_t pSize)
      : fSize(pSize)
  {
  }
  QString GetFormattedString(const TShellColumnId&) override { return {}; }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override
  {
    switch (TMetaDataHelper::IsViewType(pViewType) ? TMetaDataHelper::AsViewType(pViewType) : vt_Name) {
    case vt_Size: return fSize;
    case vt_Allocated: return (fSize + 4095) / 4096 * 4096;
    case vt_Files: return 1;
    default: return 0;
    }
  }

private:
  int64_t fSize;
};
