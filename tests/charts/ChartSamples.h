// Charts over small samples, for the chart tests and for korvalin_show_window: a pie of
// file types with an exploded slice and an "Others" segment, the same values as vertical
// and horizontal bars, and a line of three measures over dates.
#pragma once

#include "gui/charts/Qiv.UI.Charting.Kinds.h"

#include <QDialog>
#include <QFont>
#include <QStringList>
#include <memory>

// The sample's slices: keys, sizes in MB and colours (ARGB).
struct TChartSampleValue
{
  const char* Key;
  double Value;
  int64_t Color;
};
inline constexpr TChartSampleValue cChartSampleValues[] = {
    {".mkv", 4200, 0xFF4E79A7}, {".iso", 2600, 0xFFF28E2B}, {".jpg", 1500, 0xFF59A14F}, {".pdf", 900, 0xFFE15759},
    {".zip", 640, 0xFF76B7B2},  {".txt", 40, 0xFFEDC948},   {".ini", 12, 0xFFB07AA1},
};

// The history chart's sample: six scans of one root over 2024 and the size each found
// (the allocated size is 7 % more), whose labels reach both ends of the chart.
struct TSampleScan
{
  int Year;
  int Month;
  int Day;
  double SizeGiB;
};
inline constexpr TSampleScan cSampleYearOfScans[] = {{2024, 1, 15, 8.2}, {2024, 3, 2, 8.9},   {2024, 5, 20, 10.4},
                                                     {2024, 8, 9, 9.1},  {2024, 10, 1, 12.6}, {2024, 12, 12, 14.0}};

// Fills pChart's default series with the sample (label: key and percent); the "Others"
// segment collects values below 2 %.
void FillSamplePie(TQivPieChart& pChart);
void FillSampleBars(TQivBarChart& pChart);
// Three measures (size, allocated, files) at five scan dates in 2024.
void FillSampleLines(TQivLineChart& pChart);

// What is wrong with where pChart's texts stand in its current layout, one line each: a
// text outside the picture, a label off the plot, one its rectangle does not hold whole,
// one shortened with "...", two over each other. Empty when every text fits.
QStringList ChartTextFaults(TQivBaseChart& pChart);
// The font a chart's title is drawn in.
QFont ChartTitleFont(const TQivBaseChart& pChart);

// A window showing one chart kind over its sample: "pie", "bar-vertical", "bar-horizontal",
// "line"; nil for another name.
std::unique_ptr<QDialog> SampleChartWindow(const QString& pKind);
