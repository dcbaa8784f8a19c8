// The list view of a list presenter with sample rows, shared by the list window tests and
// korvalin_show_window (which shows it for scripts/screenshot as "list-view", and with
// pThumbnails as "list-thumbnails"): a folder's largest items with their share as a size
// bar, the large ones bold in the view model's colour, the matches of "report" marked, one
// row selected; the thumbnails show the icons of the items' types.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

// A sample row's date as the program's lists show one: the date routine of the program
// (TDateUtils::DateTimeToString) in the date format of the settings in force.
QString SampleDateText(int pYear, int pMonth, int pDay, int pHour, int pMinute);

std::unique_ptr<QDialog> SampleListPresenterWindow(bool pThumbnails = false);
// "list-groups": file types as group rows with their extensions below them, on alternating
// row colours; one row disabled, one compressed file.
std::unique_ptr<QDialog> SampleGroupedListWindow();
// "report-list": the plain report list (TListViewEx) of files, sizes and dates, sorted by
// size; OpenSampleColumnMenu opens its header's column menu with the date column hidden.
std::unique_ptr<QDialog> SampleReportListWindow();
QWidget* OpenSampleColumnMenu(QDialog* pWindow);
