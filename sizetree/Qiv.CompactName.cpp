#include "sizetree/Qiv.CompactName.h"

#include "core/base/Qiv.Exceptions.h"

struct TCompactName::TBlock
{
};

TCompactName::TCompactName(const TCompactName&)
{
  throw ENotImplemented();
}

TCompactName& TCompactName::operator=(const TCompactName&)
{
  throw ENotImplemented();
}

TCompactName& TCompactName::operator=(TCompactName&&) noexcept
{
  return *this;
}

void TCompactName::Set(QStringView)
{
  throw ENotImplemented();
}

void TCompactName::SetBytes(std::string_view)
{
  throw ENotImplemented();
}

QString TCompactName::ToString() const
{
  throw ENotImplemented();
}

QByteArray TCompactName::ToBytes() const
{
  throw ENotImplemented();
}

size_t TCompactName::HeapBytes() const noexcept
{
  return 0;
}

void TCompactName::Free() noexcept {}
