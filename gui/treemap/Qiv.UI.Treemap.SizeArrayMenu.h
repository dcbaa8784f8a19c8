// The menu of a size-array treemap on the window side: its "&Limit to this Element" commands
// (TListLimitToCriteriaAction) filter the window by the cell of the last context menu and are
// enabled only over a cell; every command of the menu is brought up to date each time the
// presenter opens it. The presenter's Dispose cuts the handlers the binding gave. Main thread.
#pragma once

class QMenu;
class TSizeArrayMapBasePresenter;
class TTreemapViews;

// Gives pViews the menu pMenu (nil: none) and binds it to pPresenter, whose views they are
// (none is owned); a menu bound before loses the handlers.
void BindSizeArrayMapMenu(TTreemapViews& pViews, TSizeArrayMapBasePresenter& pPresenter, QMenu* pMenu);
