// The table that gives each dynamic column subject (an extension, a file type group, an
// owner name) a stable integer: the property id of its column. Keys are handed out as
// 0, 1, 2 ... in the order of first request; names compare without regard to A-Z case.
// It only grows, so a key keeps its meaning as long as the settings file exists.
//
// Its interface IColumnsMapper is the contract in
// model/Qiv.VizoZorerEvorizizuz.ColumnsMapper.Interfaces.h. Stored as a serialisable
// integer-to-string dictionary (class tag "TColumnsMapper").
// Main thread only; not locked.
#pragma once

#include "core/persistence/Qiv.Generics.Serializable.h"
#include "model/Qiv.VizoZorerEvorizizuz.ColumnsMapper.Interfaces.h"

#include <QString>

class TColumnsMapper : public TSerializableIntStringDictionary, public virtual IColumnsMapper
{
public:
  explicit TColumnsMapper(bool pClearBeforeReading = true);

  QString GetName(int32_t pIndex) override;
  int32_t GetIndex(const QString& pName) override;

protected:
  QString GetStoredClassName() const override;
};
