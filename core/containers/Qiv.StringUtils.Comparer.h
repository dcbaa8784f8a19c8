// The shared case-insensitive string comparer: one process-wide instance, made on first
// use without a lock.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Generics.EqualityComparer.h"

#include <QString>

// ---- The shared case-insensitive string comparer --------------------------------------------
// Equality ignores letter case of characters below U+0100 (Windows-1252 lower-case
// mapping); others compare exactly. For keys of case-insensitive systems (remote shares,
// names that the behaviour matches case-insensitively). Local paths are case-sensitive
// and are keyed with the exact comparer, not with this one.
class IStringEqualityComparer : public virtual IEqualityComparer<QString>
{
};

class TConcurrentIStringComparer : public TInterfacedObject, public virtual IStringEqualityComparer
{
public:
  // The process-wide comparer, created on first use (lock-free, any thread).
  static Ref<IStringEqualityComparer> Instance();
  static Ref<IStringEqualityComparer> CreateInstance();

  bool Equals(const QString& Left, const QString& Right) override;
  size_t GetHashCode(const QString& Value) override;

protected:
  // The text that is compared; the base returns the string unchanged.
  virtual QString GetKey(const QString& pValue) const { return pValue; }
};
