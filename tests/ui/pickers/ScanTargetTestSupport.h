// What the picker's tests and samples share: enumerator classes that only name the prefixes
// of the remote targets, so that their cards are offered without the targets' libraries.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"

#include <QString>

namespace scantargettest {

struct TSSHTarget
{
  static QString ProtocolPrefix() { return QStringLiteral("ssh:"); }
};
struct TS3Target
{
  static QString ProtocolPrefix() { return QStringLiteral("s3:"); }
};
struct TS3CompatibleTarget
{
  static QString ProtocolPrefix() { return QStringLiteral("s3c:"); }
};
struct TAzureTarget
{
  static QString ProtocolPrefix() { return QStringLiteral("azureblob:"); }
};
struct TWebDavTarget
{
  static QString ProtocolPrefix() { return QStringLiteral("webdav:"); }
};

// Registers the five prefixes once per process (after every real class: nothing asks them
// for an enumerator).
inline void RegisterRemotePrefixes()
{
  static const bool gRegistered = [] {
    THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TSSHTarget>(), false);
    THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TS3Target>(), false);
    THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TS3CompatibleTarget>(), false);
    THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TAzureTarget>(), false);
    THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TWebDavTarget>(), false);
    return true;
  }();
  (void)gRegistered;
}

} // namespace scantargettest
