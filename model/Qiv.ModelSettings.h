// The settings the size-data classes read, as one immutable snapshot.
//
// The settings object of the program is built later; until it exists, and in tests, the
// snapshot carries the factory defaults. Whoever owns the settings publishes a new snapshot
// with SetCurrent after every change; readers take Current() and keep the copy for the
// duration of one operation. Both calls may come from any thread (scan threads read it).
#pragma once

#include "core/base/Qiv.Graphics.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

struct TModelSettings
{
  // How sizes are written (common settings): automatic unit, 1 decimal, unit shown.
  TSizeFormat SizeFormat = TSizeFormat::Create(suAuto, 1, iuSizeValues);
  // The column that percentages relate to (disk-space settings).
  TShellColumnId DefaultViewTypeForPercent = TViewTypeHelper::ToMetaData(vt_Allocated);
  // The chart colour list and the user's colours per slice name (common settings).
  QList<TColor> ChartColors = DefaultChartColors();
  QHash<QString, TColor> CustomSliceColors;

  // The 13 colours of a reset chart colour list, in order.
  static QList<TColor> DefaultChartColors();

  // The snapshot in force (the defaults until someone sets one).
  static std::shared_ptr<const TModelSettings> Current();
  // Publishes pSettings; nil restores the defaults.
  static void SetCurrent(std::shared_ptr<const TModelSettings> pSettings);
};
