// What a copy of a scanned tree or a list puts on the clipboard: the same report in three
// formats at once, each made by the exporter of its format through a temporary file. The
// clipboard itself belongs to the windows; this unit makes the texts.
//
// Any thread: each report is a complete export with the settings' progress control, which
// the exporters step but neither caption nor close.
#pragma once

#include "reports/text/Qiv.Hierarchical.Exporting.h"

#include <QList>
#include <QString>

class TClipboardTextExport
{
public:
  struct TClipboardFormat
  {
    QString Name; // the clipboard format's name
    QString Text;
  };

  // "CF_Text": the fixed-width text report (without left-to-right marks, LF line ends);
  // "HTML Format": the copied rows as an HTML document; "CSV": the CSV report; in this
  // order.
  static QList<TClipboardFormat> GetReports(const TExportSettings& pSettings,
                                            const TMetaDataFormatterPredicate& pPredicate);
};
