// The kinds of view a presenter is, as the exporters and the export helper ask for them to
// order and write the views of a window: charts, the directory tree and lists. A presenter
// answers the kind it is; the interfaces carry no operations of their own yet. Header only.
#pragma once

#include "core/base/Qiv.Core.h"

// A chart (pie, bar, age of files, history).
class IChartPresenter : public virtual IInterface
{
};

// The directory tree of a window (the scan tree).
class IDirectoryTreeBasePresenter : public virtual IInterface
{
};

// A list view (details, top files, extensions, users, search results).
class IListPresenter : public virtual IInterface
{
};
