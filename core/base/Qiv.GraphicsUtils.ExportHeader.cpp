/*
 * Packs the report texts by position, so an empty one keeps its slot.
 */
#include "core/base/Qiv.GraphicsUtils.ExportHeader.h"

QStringList TExportHeaderStrings::ToHeaderStringsList() const
{
  return {TitleLine, VersionInfo, ExportTimeInfo, HeaderLine,
          DriveInformation.isEmpty() ? FolderInformation : DriveInformation};
}
