// File operations of local roots for the search tests: they know only whether a path is
// there, registered once per process under the local roots' prefix.
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "tests/search/SearchRunTestSupport.h"

#include <QFileInfo>

namespace SearchRunTest {

// File operations of local roots that know only whether a path is there; a path holding
// "raise" makes the check fail.
class TExistingPathOperations : public TInterfacedObject, public virtual IRootOperations
{
public:
  explicit TExistingPathOperations(const QVariantList&) {}
  bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) override
  {
    if (pObject->GetFullPath().contains(QStringLiteral("raise")))
      throw EOSError(QStringLiteral("the check failed"), 21);
    return QFileInfo::exists(pObject->GetFullPath());
  }
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>&, TStreamRetrieval) override { return nullptr; }
};

// Registers TExistingPathOperations for local roots, once per process.
inline void RegisterExistingPathOperations()
{
  RegisterSearchServices();
  static const bool lRegistered = [] {
    TQivGlobalContainer::RegisterType<IRootOperations, TExistingPathOperations>(QStringLiteral("file:"));
    TQivGlobalContainer::Build();
    return true;
  }();
  (void)lRegistered;
}

} // namespace SearchRunTest
