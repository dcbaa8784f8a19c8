// The texts of the header block of a printed or exported report. Any of them may be empty
// and any may hold several lines separated by CR LF.
#pragma once

#include <QString>
#include <QStringList>

struct TExportHeaderStrings
{
  QString TitleLine;
  QString VersionInfo;
  QString ExportTimeInfo;
  QString HeaderLine;
  QString DriveInformation;
  QString FolderInformation;

  // Always five entries: TitleLine, VersionInfo, ExportTimeInfo, HeaderLine, then
  // DriveInformation when it is not empty, otherwise FolderInformation.
  QStringList ToHeaderStringsList() const;
};
