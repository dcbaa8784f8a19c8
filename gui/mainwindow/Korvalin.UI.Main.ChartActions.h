// The main window's chart actions: zoom of the visible chart, the chart and treemap options
// kept in the settings (3D, legend, grid, gradient, free space, costs, tooltips, history
// series), the size unit, the sort order, the hiding of small or empty folders, the filter
// reset, the pie kinds, the context-dependent "Chart" button, the colour reset and the copy
// of the visible chart. The actions change settings; the presenters redraw on the change
// notification. The window's own page and chart-kind actions get their update handlers here.
//
// Threads: main thread.
#pragma once

#include <QString>

class QSlider;
class IMainWindowContext;
class TQivCustomAction;

// Adds the chart actions to pForm (while the form makes its actions, before its command bars
// are built from them).
void CreateChartActions(IMainWindowContext& pForm);

// The zoom hint of pAction (the zoom-in or zoom-out action): its hint, with ": ", the zoom of
// the visible chart and "%" when a zoomable chart shows; also written to the status text.
// Run when the action is hovered.
QString ZoomActionHint(IMainWindowContext& pForm, TQivCustomAction* pAction);

// What the chart popup menu does when it opens: the free-space action is brought up to date,
// and the "Other" slice value is offered while a pie chart shows.
void ChartPopupMenuPopup(IMainWindowContext& pForm);

// The level-of-detail slider of the treemap (range 0 to 60), made with the actions; nil
// before.
QSlider* TreemapLevelOfDetailTrackBar(const IMainWindowContext& pForm);
// The slider's change: the treemap's minimum cell size follows the slider while it shows,
// and a visible treemap is repainted.
void LevelOfDetailTrackBarChange(IMainWindowContext& pForm);

// A click on the status bar's indicator of a limited view: asks whether the filter shall be
// removed, and removes it on Yes.
void StatusBarFilterClick(IMainWindowContext& pForm);
