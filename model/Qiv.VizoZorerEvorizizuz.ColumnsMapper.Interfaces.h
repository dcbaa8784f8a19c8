// The contract of the columns mapper: the table that gives each dynamic column subject (an
// extension, a file type group, an owner name) a stable integer, the property id of its
// column. Keys are handed out as 0, 1, 2 ... in the order of first request; names compare
// without regard to A-Z case. Header only; implemented in
// presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnsMapper.h, held by the settings.
//
// Threads: main thread only; not locked.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>
#include <cstdint>

class IColumnsMapper : public virtual IInterface
{
public:
  // The name stored under pIndex; an unknown index raises EListError.
  virtual QString GetName(int32_t pIndex) = 0;
  // The key of pName, added as the next key when no name matches.
  virtual int32_t GetIndex(const QString& pName) = 0;
};
