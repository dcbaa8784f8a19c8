// A walk of a remote target's listing as the scan makes it: every file by its path below
// the walk's start, and the errors of the folders that left entries out.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>
#include <QStringList>

inline void WalkWithErrors(const Ref<IHierarchicalEnumerator>& pLevel, const QString& pPrefix, QStringList& pFiles,
                           QStringList& pErrors)
{
  try {
    while (pLevel->Next()) {
      const QString lName = pLevel->GetObjectName();
      if (pLevel->IsFolder())
        WalkWithErrors(pLevel->GetChildHierarchicalEnumerator(), pPrefix + lName + u'/', pFiles, pErrors);
      else
        pFiles << pPrefix + lName;
    }
  } catch (const EOSError& lError) {
    pErrors << lError.Message();
  }
}
