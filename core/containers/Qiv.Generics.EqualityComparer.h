// Equality comparers: how a hash container decides that two keys are the same key.
// - IEqualityComparer<T>: equality plus a hash that agrees with it (equal values give
//   equal hashes). Comparers are called under a container's lock and must not call back
//   into that container.
// - TEqualityComparer<T>::Default(): the natural equality of T: strings exactly and
//   case-sensitively, numbers and enumerations by value, Refs by identity, plain records
//   by their bytes.
// - TKeyEquality<T>: the functor a container hands its hash map; it uses the comparer
//   the container was given, or the natural equality without a virtual call.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"

#include <QHashFunctions>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

template <class T>
class IEqualityComparer : public virtual IInterface
{
public:
  virtual bool Equals(const T& Left, const T& Right) = 0;
  // Equal values must give equal hashes.
  virtual size_t GetHashCode(const T& Value) = 0;
};

namespace QivDetail {
// The natural equality and hash of a type. A type with neither operator== nor a plain
// byte representation has none and raises when compared: give its container a comparer.
template <class T>
struct TDefaultEquality
{
  static bool Equals(const T& pLeft, const T& pRight)
  {
    if constexpr (requires { pLeft == pRight; }) {
      return static_cast<bool>(pLeft == pRight);
    } else if constexpr (std::has_unique_object_representations_v<T>) {
      return std::memcmp(&pLeft, &pRight, sizeof(T)) == 0;
    } else {
      throw ENotImplemented(QStringLiteral("%1 has no default equality").arg(ClassNameOf(typeid(T))));
    }
  }

  static size_t Hash(const T& pValue)
  {
    if constexpr (requires { qHash(pValue, size_t(0)); }) {
      return qHash(pValue, size_t(0));
    } else if constexpr (requires { std::hash<T>()(pValue); }) {
      return std::hash<T>()(pValue);
    } else if constexpr (std::has_unique_object_representations_v<T>) {
      return qHashBits(&pValue, sizeof(T), 0);
    } else {
      throw ENotImplemented(QStringLiteral("%1 has no default hash").arg(ClassNameOf(typeid(T))));
    }
  }
};
} // namespace QivDetail

// A comparer over two functions. Immutable; any thread.
template <class T>
class TDelegatedEqualityComparer : public TInterfacedObject, public virtual IEqualityComparer<T>
{
public:
  using TEquality = std::function<bool(const T& Left, const T& Right)>;
  using THasher = std::function<size_t(const T& Value)>;

  TDelegatedEqualityComparer(TEquality pEquality, THasher pHasher)
      : fEquality(std::move(pEquality))
      , fHasher(std::move(pHasher))
  {
  }
  bool Equals(const T& Left, const T& Right) override { return fEquality(Left, Right); }
  size_t GetHashCode(const T& Value) override { return fHasher(Value); }

private:
  const TEquality fEquality;
  const THasher fHasher;
};

// Factory of equality comparers.
template <class T>
class TEqualityComparer
{
public:
  TEqualityComparer() = delete;

  // The natural equality of T. One shared instance per type, made on first use and kept
  // for the life of the process.
  static Ref<IEqualityComparer<T>> Default()
  {
    static IEqualityComparer<T>* const lDefault =
        Construct(&QivDetail::TDefaultEquality<T>::Equals, &QivDetail::TDefaultEquality<T>::Hash).Detach();
    return Ref<IEqualityComparer<T>>(lDefault);
  }
  static Ref<IEqualityComparer<T>> Construct(typename TDelegatedEqualityComparer<T>::TEquality pEquality,
                                             typename TDelegatedEqualityComparer<T>::THasher pHasher)
  {
    return Make<TDelegatedEqualityComparer<T>>(std::move(pEquality), std::move(pHasher));
  }
};

// Hash and equality of a hash map's keys in one functor (pass it as both). Holds the
// comparer it was given, or none for the natural equality of T.
template <class T>
class TKeyEquality
{
public:
  TKeyEquality() = default;
  explicit TKeyEquality(Ref<IEqualityComparer<T>> pComparer)
      : fComparer(std::move(pComparer))
  {
  }

  size_t operator()(const T& pValue) const
  {
    return fComparer ? fComparer->GetHashCode(pValue) : QivDetail::TDefaultEquality<T>::Hash(pValue);
  }
  bool operator()(const T& pLeft, const T& pRight) const
  {
    return fComparer ? fComparer->Equals(pLeft, pRight) : QivDetail::TDefaultEquality<T>::Equals(pLeft, pRight);
  }

private:
  Ref<IEqualityComparer<T>> fComparer;
};
