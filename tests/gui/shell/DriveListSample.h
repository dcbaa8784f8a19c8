// The drive list with sample drives for scripts/screenshot: a system disk, a home volume
// nearly full, a removable stick with a label, a network share that does not answer and one
// that is gone; the readings are fixed, so the picture is the same on every machine. The bars
// of search paths over the same drives.
#pragma once

#include <QDialog>
#include <memory>

class TQivDriveList;
class TQivDriveListPanel;

// Gives pList the sample drives and their fixed readings and fills it; returns once every
// reading answered or passed its limit.
void UseSampleDrives(TQivDriveList* pList);
std::unique_ptr<QDialog> SampleDriveListWindow();
// The bar of search paths over the sample drives, two of them checked; pinned: the bar with
// pins, one checked path and one unchecked path pinned.
TQivDriveListPanel* SampleDriveListPanel(bool pPinned);
