// What a screen reader sees of a breadcrumb bar: the bar (role ToolBar, named by its
// accessible name or its path) and below it one child per crumb, in path order, named by the
// crumb's caption (the root crumb by its delimiter); a crumb taken into the overflow is
// invisible, the chevron is a drop-down button. The keyboard's crumb is the focused child.
// Children are made when a reader asks and are found again by the crumb they stand for
// (TPaintedCellsAccessible over the crumb objects). Main thread only.
#pragma once

// Registers the interfaces of a breadcrumb bar and of its crumbs with QAccessible; called by
// every bar, registered once.
void InstallBreadCrumbAccessibleFactory();
