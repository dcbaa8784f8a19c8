// The file type groups in force for the query benchmarks and the query driver: the
// standard groups, made once and registered as the provider, as the settings hold their
// groups in the program (without a provider every file type condition would build the
// standard groups afresh).
#pragma once

#include "classification/Qiv.FileTypeGroups.h"
#include "core/composition/Qiv.ServiceLocator.h"

class TStandardGroupsProvider : public TInterfacedObject, public virtual IFileTypeGroupsProvider
{
public:
  Ref<IFileTypeGroups> GetFileTypeGroups() override
  {
    static const Ref<IFileTypeGroups> sGroups = Make<TStandardFileTypes>();
    return sGroups;
  }
};

inline void RegisterStandardGroupsOnce()
{
  static const bool sRegistered = [] {
    TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TStandardGroupsProvider>();
    TQivGlobalContainer::Build();
    return true;
  }();
  (void)sRegistered;
}
