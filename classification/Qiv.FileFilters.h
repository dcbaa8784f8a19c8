// The catalogue of file kinds that open and save dialogs and exports offer: TFileFilter with
// a caption, a default mask and a mask list per member, and the medium a save-file kind
// stands for.
//
// Everything here is a function of its argument and constant tables: any thread.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/time/Qiv.DateUtils.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QString>
#include <cstdint>

// TFileFilter and the set TFileFilters are declared with the output media
// (model/Qiv.VizoZorerEvorizizuz.Interfaces.h), which answer their default filters.

// Per member. A value outside the enumeration raises EUnknownEnumException ("Unexpected
// flag found for enum type TFileFilter: ...").
struct TFileFilterHelper
{
  // "Text Files", "Korvalin Reports", ... (empty for ffUndefined).
  static QString GetCaption(TFileFilter pValue);
  // "*.txt", "*.xml.zip", ...
  static QString GetDefaultMask(TFileFilter pValue);
  // The masks joined by ";" ("*.html;*.htm").
  static QString GetMasks(TFileFilter pValue);
  // The default mask without a leading "*." ("xml.zip"); "*" for ffAllFiles and
  // ffSupported; empty for ffUndefined.
  static QString GetDefaultExtension(TFileFilter pValue);
  // The medium of a report file kind: ffText and ffRtf cmText, ffHtml cmHTML, ffCsv cmCSV,
  // the XML kinds cmXML, ffXslt and the Excel kinds cmExcel, ffPdf cmPDF, ffSQLite cmSQLite;
  // any other raises EUnknownEnumException.
  static TMediaType ToMediaType(TFileFilter pValue);
  // The kind of a file by its name: the first kind from ffText on whose masks match the
  // name's end, ignoring case (".xml.zip" before ".zip", ".xml" is ffXml); ffUndefined
  // when none does.
  static TFileFilter GetFileType(const QString& pFileName);
};
