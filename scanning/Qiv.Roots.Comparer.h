// The path comparer of roots whose paths are case-sensitive (local Unix roots).
#pragma once

#include "core/containers/Qiv.StringUtils.Comparer.h"

// Two texts that both parse as addresses are equal when TURL::Equals says so, ignoring
// credentials, SSL, parameters and port and comparing paths with case; any other texts
// are equal only when identical. The hash agrees with that equality: an address hashes
// by its host (letter case ignored), any other text by its exact characters.
class TUnixRootComparer : public TInterfacedObject, public virtual IStringEqualityComparer
{
public:
  // The process-wide comparer, made on first use and published by compare-and-swap.
  static Ref<IStringEqualityComparer> Instance();

  bool Equals(const QString& pLeft, const QString& pRight) override;
  size_t GetHashCode(const QString& pValue) override;
};
