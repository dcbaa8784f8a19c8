// Support of the scan-file reader's tests: the local file-system root class and the list of
// roots registered in the container, a stand-in for the grouping setting that records what
// it is told, and the reading of a file into a fresh list.
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "scanfiles/Korvalin.XML.Parser.h"
#include "scanning/Qiv.Roots.FileSystem.h"
#include "scanning/Qiv.Roots.List.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "tests/support/TestSupport.h"

#include <QList>
#include <atomic>

namespace ScanFileTest {

// The local file-system root as the list of roots creates it.
class TFileRoot : public TFileSystemRoot
{
public:
  explicit TFileRoot(const QVariantList& pArguments)
      : TFileSystemRoot(TRootArguments::From(pArguments))
  {
  }
};

// What the reader told the grouping setting (process-wide: the container makes the object).
inline std::atomic<int>& GroupingSwitchedOn()
{
  static std::atomic<int> sCount{0};
  return sCount;
}

class TRecordingGrouping : public TInterfacedObject, public virtual IScanGroupingSettings
{
public:
  void SetGroupScans(bool pValue) override
  {
    if (pValue)
      ++GroupingSwitchedOn();
  }
};

// Registers the enumerators (once per process), the root class of "file:", the roots'
// services and the grouping stand-in; Finalize in the destructor.
class TRegistrations
{
public:
  TRegistrations()
  {
    static const bool lRegistered = [] {
      TNTApiEnumerator::Register();
      TFileSystemEnumerator::Register();
      return true;
    }();
    (void)lRegistered;
    TQivGlobalContainer::RegisterType<IHierarchicalRoot, TFileRoot>(QStringLiteral("file:"));
    TQivGlobalContainer::RegisterType<IScanGroupingSettings, TRecordingGrouping>();
    RegisterScanRoots();
    TQivGlobalContainer::Build();
    GroupingSwitchedOn() = 0;
  }
  ~TRegistrations() { TQivGlobalContainer::Finalize(); }
  TRegistrations(const TRegistrations&) = delete;
  TRegistrations& operator=(const TRegistrations&) = delete;
};

// One read of a file into a list of roots of its own, disposed with the object.
struct TRead
{
  explicit TRead(const QString& pFileName)
      : Roots(Make<TDSMCustomRoots>())
      , Reader(Make<TKVXMLReader>(Ref<IScanRoots>(Roots.get())))
  {
    Root = Reader->Parse(pFileName);
    Error = Reader->LastErrorMessage();
  }
  ~TRead() { Roots->Dispose(); }
  TRead(const TRead&) = delete;
  TRead& operator=(const TRead&) = delete;

  // The roots of the list other than the aggregate one.
  QList<Ref<IHierarchicalRoot>> ListedRoots() const
  {
    QList<Ref<IHierarchicalRoot>> lRoots;
    Ref<IEnumerator<Ref<IHierarchicalRoot>>> lEnumerator = Roots->GetEnumerator();
    while (lEnumerator->MoveNext())
      if ((lEnumerator->GetCurrent()->GetState() & rsVirtual) == 0)
        lRoots.append(lEnumerator->GetCurrent());
    return lRoots;
  }

  Ref<TDSMCustomRoots> Roots;
  Ref<TKVXMLReader> Reader;
  Ref<IHierarchicalRoot> Root;
  QString Error;
};

} // namespace ScanFileTest
