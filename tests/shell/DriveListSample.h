// The drive list with sample drives for scripts/screenshot: a system disk, a home volume
// nearly full, a removable stick with a label, a network share that does not answer and one
// that is gone; the readings are fixed, so the picture is the same on every machine.
#pragma once

#include <QDialog>
#include <memory>

std::unique_ptr<QDialog> SampleDriveListWindow();
