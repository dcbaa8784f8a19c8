// The factory through which the shell controls make shell items for paths. The namespace
// implementation sits in another library; the owner of a control hands the factory over.
#pragma once

#include "core/shell/Qiv.Shell.Types.ItemIdList.h"

#include <QString>
#include <functional>

// Makes the shell item of a path; may be called from any thread.
using TQivItemIdListFactory = std::function<Ref<IItemIdList>(const QString& pPath)>;
