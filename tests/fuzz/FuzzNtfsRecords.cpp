// libFuzzer target over the NTFS file record decoder: the input is one record (cut or
// padded to 1,024 bytes, or taken whole when its length is a power of two from 512 to
// 4,096). The decoder must never read outside the record, whatever its bytes claim.
//
//   fuzz_ntfs_records [corpus folder] [-max_len=4096]
#include "enumerators/ntfs/Qiv.IO.Ntfs.FileRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
  size_t lLength = 1024;
  if (pSize >= 512 && pSize <= 4096 && (pSize & (pSize - 1)) == 0)
    lLength = pSize;
  std::vector<uint8_t> lRecord(lLength, 0);
  std::memcpy(lRecord.data(), pData, pSize < lLength ? pSize : lLength);
  TMultiMftItemData lItem;
  TFileRecordDamage lDamage = TFileRecordDamage::None;
  const TFileRecordState lState = DecodeFileRecord(lRecord, 42, false, lItem, &lDamage);
  if (lState != TFileRecordState::InUse)
    return 0;
  TMftItemData lOne;
  for (int32_t i = 0; i < lItem.NumberOfHardlinks; ++i)
    lItem.GetItemEntry(i, lOne);
  lItem.GetFirstNonDOSNamePosition();
  const std::span<const uint8_t> lData = TFileRecord::FindUnnamedAttribute(lRecord, cNtfsData);
  if (!lData.empty() && lData[8] != 0) {
    TDataRuns lRuns;
    lRuns.Decode(lData, int64_t(1) << 40);
  }
  TMultiMftItemData lMerged;
  for (uint32_t lType : {cNtfsStandardInformation, cNtfsFileName, cNtfsData})
    lMerged.AssignMftAttributeData(lItem, lType);
  return 0;
}
