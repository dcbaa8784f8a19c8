// The scan-target picker with sample content, for the screenshots (korvalin_show_window):
// "scan-target-picker-drives", "-directory", "-ssh", "-s3", "-azure", "-webdav" and
// "-suggested" and "-places" show the picker on that card with sample values (passwords as the edits show
// them). pReport is called with the window once its card shows what it is to show.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

std::unique_ptr<QDialog> SampleScanTargetPicker(const QString& pCard, const QString& pSampleFolder,
                                                const std::function<void(QWidget*)>& pReport);
