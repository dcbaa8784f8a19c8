// The file list shown for scripts/screenshot: the hits of a search of a folder of the
// caller's (a generated tree) with the "In Folder" column, the folders' sizes computed and
// one row selected; returned once every row has its values and icon.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

std::unique_ptr<QDialog> SampleFileListWindow(const QString& pFolder);
