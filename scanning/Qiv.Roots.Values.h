// The texts a main-module root builds from its values: the display title (what the main
// view is filtered by, the scan's filter, the scan time), the title a user's rename gives,
// and the Boolean reading of root properties restored from scan files. The root keeps the
// values; these functions only build the texts. Any thread.
#pragma once

#include "core/shell/Qiv.Shell.Types.ColumnId.h"

#include <QString>
#include <QVariant>

class TRootValues
{
public:
  TRootValues() = delete;

  // What the view is filtered by: an owner column (with owner statistics on) gives
  // "User: "<caption>"", an extension column (with extension statistics on) gives
  // "File Extension: "<caption>"", or "File Extension: (none)" for the column of files
  // without extension ("."); anything else gives an empty text.
  static QString FilterPiece(const TShellColumnId& pFilteredViewType, bool pDoUsersStatistics,
                             bool pDoExtensionsStatistics);
  // The same with the filtered column's caption given.
  static QString FilterPiece(const TShellColumnId& pFilteredViewType, const QString& pCaption, bool pDoUsersStatistics,
                             bool pDoExtensionsStatistics);
  // The display title: the filter piece, then (for an effective filter expression) two
  // blanks, "Filter: " and its text, then the scan-time text.
  static QString DisplayTitle(const QString& pFilterPiece, const QString& pEffectiveExpression,
                              const QString& pScanTimeText);
  // A user's new name for a root: "%ROOTPATH%" (any letter case) becomes the root's path,
  // then environment variables are expanded.
  static QString RenamedTitle(const QString& pNewName, const QString& pRootPath);
  // A root property read as a Boolean: "true"/"false" (any letter case) and numbers; any
  // other value keeps pCurrent.
  static bool ReadBoolean(const QVariant& pValue, bool pCurrent);
};
