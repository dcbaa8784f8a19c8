// The automatic scrolling of a shell view while something is dragged over its edges, and
// the constants the shell list and the shell tree share. Plain functions; main thread.
#pragma once

#include <QPoint>
#include <Qt>

class QAbstractScrollArea;

// Least time between two auto-scroll steps of a drag.
constexpr int cAutoScrollIntervalMs = 100;
// A point closer than this to the left or right edge scrolls horizontally (unscaled).
constexpr int cHorizontalScrollMargin = 25;
// A point closer than this to the top or bottom edge scrolls vertically (unscaled).
constexpr int cVerticalScrollMargin = 20;
// How long a drag rests on a collapsed tree node before the node opens.
constexpr int cHoverExpandDelayMs = 2000;
// The most items a shell list refreshes item by item.
constexpr int cShellItemCountThreshold = 500;

// One line of the bar of pOrientation towards its end (pForward) or its start; nothing
// when the bar cannot scroll.
void ScrollControlLine(QAbstractScrollArea* pControl, Qt::Orientation pOrientation, bool pForward);
// One step of the drag auto-scroll at pPoint (viewport coordinates): horizontally within
// cHorizontalScrollMargin of the left or right edge, vertically within
// cVerticalScrollMargin of the top or bottom edge (both in a corner). True when the point
// lay in a margin, whether or not anything could move.
bool AutoScrollAtEdges(QAbstractScrollArea* pControl, const QPoint& pPoint);
