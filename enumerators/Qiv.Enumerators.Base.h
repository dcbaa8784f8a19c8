// The factory side of the enumerators: class references to enumerator classes (the two
// class-level operations every enumerator class offers without an instance) and the
// registry the factory asks, in its fixed order, for an enumerator of an address.
//
// Registration happens at start-up, from the composition root, before any enumerator is
// made; afterwards scan roots, scan jobs, the search and the file operations read the
// registry from many threads. The registry takes a lock for each call and hands out
// copies, so readers never see a list being changed.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <mutex>
#include <typeinfo>

// A reference to an enumerator class. A class that lacks one of the two operations raises
// ENotImplemented with the texts the base enumerator gives when they are called.
class THierarchicalEnumeratorClass
{
public:
  // An enumerator for the folder addressed by pPath, or nil when the class does not handle
  // such addresses; it may rewrite pPath (the factory passes its working copy on).
  using TCreateForPath = Ref<IHierarchicalEnumerator> (*)(QString& pPath,
                                                          const THierarchicalEnumeratorOptions& pOptions);
  // The scan-target prefix of the class ("file:", "webdav:", "shell", ...).
  using TProtocolPrefix = QString (*)();

  THierarchicalEnumeratorClass(const QString& pClassName, TProtocolPrefix pProtocolPrefix,
                               TCreateForPath pCreateForPath);

  // The class reference of T: its static ProtocolPrefix() and CreateForPath(pPath, pOptions)
  // where T declares them, its declared type name as the class name.
  template <class T>
  static THierarchicalEnumeratorClass Of();

  const QString& ClassName() const noexcept { return fClassName; }
  QString ProtocolPrefix() const;
  Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions) const;

  friend bool operator==(const THierarchicalEnumeratorClass&, const THierarchicalEnumeratorClass&) = default;

private:
  QString fClassName;
  TProtocolPrefix fProtocolPrefix = nullptr;
  TCreateForPath fCreateForPath = nullptr;
};

template <class T>
THierarchicalEnumeratorClass THierarchicalEnumeratorClass::Of()
{
  TProtocolPrefix lPrefix = nullptr;
  TCreateForPath lCreate = nullptr;
  if constexpr (requires {
                  {
                    T::ProtocolPrefix()
                    } -> std::convertible_to<QString>;
                })
    lPrefix = [] { return QString(T::ProtocolPrefix()); };
  if constexpr (requires(QString & pPath, const THierarchicalEnumeratorOptions& pOptions) {
                  {
                    T::CreateForPath(pPath, pOptions)
                    } -> std::convertible_to<Ref<IHierarchicalEnumerator>>;
                })
    lCreate = [](QString& pPath, const THierarchicalEnumeratorOptions& pOptions) {
      return Ref<IHierarchicalEnumerator>(T::CreateForPath(pPath, pOptions));
    };
  return THierarchicalEnumeratorClass(DeclaredTypeName(typeid(T)), lPrefix, lCreate);
}

// An ordered list of enumerator classes; the first entry is asked first.
class THierarchicalEnumeratorRegistry
{
public:
  // Puts the class in front when pPriorityHigh, otherwise at the end.
  void RegisterEnumerator(const THierarchicalEnumeratorClass& pEnumeratorClass, bool pPriorityHigh);
  // A copy of the list (sharing nothing with it), in the order the factory asks the classes.
  QList<THierarchicalEnumeratorClass> Classes() const;
  // Clears pProtocols and fills it with each class's protocol prefix once, in list order,
  // leaving out prefixes already listed (exact comparison).
  void GetKnownEnumeratorsProtocols(QStringList& pProtocols) const;
  QStringList GetKnownEnumeratorsProtocols() const;

private:
  mutable std::mutex fLock;
  QList<THierarchicalEnumeratorClass> fClasses;
};

// The program's one registry (made on first use, lives until the program ends).
class THierarchicalEnumeratorFactory
{
public:
  static THierarchicalEnumeratorRegistry& Registry();
  static void RegisterEnumerator(const THierarchicalEnumeratorClass& pEnumeratorClass, bool pPriorityHigh);
  static void GetKnownEnumeratorsProtocols(QStringList& pProtocols);
  static QStringList GetKnownEnumeratorsProtocols();
};
