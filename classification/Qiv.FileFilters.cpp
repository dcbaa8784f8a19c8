/*
 * Keeps one constant table of file kinds, each with a caption and its name masks, and answers
 * questions about a kind from it. Captions, masks and default extensions go through one
 * range-checked lookup, while the media type comes from a separate switch. The reverse search,
 * from file name to kind, walks the same table from ffText on, so the order of the entries decides
 * both which kind a value means and which kind wins when masks overlap.
 */
#include "classification/Qiv.FileFilters.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.Product.h"

#include <array>

namespace {

struct TFileFilterEntry
{
  // Passed through ResStr before use; "%1" stands for the product name.
  const char* Caption;
  const char* DefaultMask;
  // Separated by ";". GetFileType uses just the parts that start with "*." and compares the rest
  // literally, as a suffix.
  const char* Masks;
};

// In the order of TFileFilter.
constexpr std::array<TFileFilterEntry, 33> cFileFilters{{
    {"All Files", "*.*", "*.*"},
    {"All Files", "*.*", "*.*"},
    {"Text Files", "*.txt", "*.txt"},
    {"HTML Files", "*.html", "*.html;*.htm"},
    {"SQL Script", "*.sql", "*.sql"},
    {"CSS Style Sheets", "*.css", "*.css"},
    {"Mail Files", "*.eml", "*.eml"},
    {"Mail Files", "*.msg", "*.eml;*.msg"},
    {"CSV Files", "*.csv", "*.csv"},
    {"%1 Reports", "*.xml.zip", "*.xml.zip"},
    {"%1 Reports", "*.xml.zip", "*.xml.zip;*.xml"},
    {"XML Files", "*.xml", "*.xml"},
    {"XSLT Style Sheets", "*.xslt", "*.xsl;*.xslt"},
    {"Files in Rich Text Format (RTF)", "*.rtf", "*.rtf"},
    {"PNG Files", "*.png", "*.png"},
    {"JPEG Files", "*.jpg", "*.jpg;*.jpeg"},
    {"Bitmap Files", "*.bmp", "*.bmp"},
    {"GIF Files", "*.gif", "*.gif"},
    {"ZIP Files", "*.zip", "*.zip"},
    {"PDF Files", "*.pdf", "*.pdf"},
    {"Batch Files", "*.bat", "*.bat;*.cmd"},
    {"Executable Files", "*.exe", "*.exe;*.bat;*.cmd;*.vbs;*.ps1"},
    {"Microsoft Excel Files", "*.xlsx", "*.xlsx;*.xls;*.xlsm"},
    {"Microsoft Excel Files", "*.xlsx", "*.xlsx;*.xls"},
    {"Microsoft Word Documents", "*.docx", "*.doc;*.docx;*.dot;*.dotx"},
    {"Microsoft PowerPoint Documents", "*.pptx", "*.ppt;*.pptx;*.pot;*.potx"},
    {"Microsoft Publisher Documents", "*.pub", "*.pub;*.pubx"},
    {"Microsoft Access Files", "*.mdb", "*.mdb;*.accdb"},
    {"Microsoft Access Files", "*.mdb", "*.mdb"},
    {"Firebird Database Files", "*.fdb", "*.fdb"},
    {"Configuration Files", "*.config", "*.config"},
    {"SQLite Database Files", "*.sqlite", "*.sqlite"},
    {"", "", ""},
}};

const TFileFilterEntry& EntryOf(TFileFilter pValue)
{
  const auto lIndex = static_cast<size_t>(pValue);
  // A negative value becomes a huge size_t, so this one comparison rejects both ends; 0 to 32
  // pass.
  if (lIndex >= cFileFilters.size())
    throw EUnknownEnumException::CreateForValue(pValue);
  return cFileFilters[lIndex];
}

} // namespace

QString TFileFilterHelper::GetCaption(TFileFilter pValue)
{
  const TFileFilterEntry& lEntry = EntryOf(pValue);
  if (!*lEntry.Caption)
    return QString();
  const QString lCaption = ResStr(lEntry.Caption);
  // The scan files are named after the product.
  return lCaption.contains(QStringLiteral("%1")) ? lCaption.arg(QString::fromUtf8(TProductInfo::cProductName))
                                                 : lCaption;
}

QString TFileFilterHelper::GetDefaultMask(TFileFilter pValue)
{
  return QString::fromLatin1(EntryOf(pValue).DefaultMask);
}

QString TFileFilterHelper::GetMasks(TFileFilter pValue)
{
  return QString::fromLatin1(EntryOf(pValue).Masks);
}

QString TFileFilterHelper::GetDefaultExtension(TFileFilter pValue)
{
  if (pValue == ffAllFiles || pValue == ffSupported)
    return QStringLiteral("*");
  QString lMask = GetDefaultMask(pValue);
  // Drops just the leading "*.", so "*.xml.zip" gives "xml.zip"; an empty mask stays empty.
  if (lMask.startsWith(QStringLiteral("*.")))
    lMask.remove(0, 2);
  return lMask;
}

// Kinds without a case, such as ffAllFiles, raise EUnknownEnumException, so a new kind needs a
// case here as well as a table entry.
TMediaType TFileFilterHelper::ToMediaType(TFileFilter pValue)
{
  switch (pValue) {
  case ffText:
  case ffRtf: return cmText;
  case ffHtml: return cmHTML;
  case ffCsv: return cmCSV;
  case ffxmlZippedSave:
  case ffXmlZippedOpen:
  case ffXml: return cmXML;
  case ffXslt:
  case ffExcelOpen:
  case ffExcelSave: return cmExcel;
  case ffPdf: return cmPDF;
  case ffSQLite: return cmSQLite;
  default: throw EUnknownEnumException::CreateForValue(pValue);
  }
}

// The first matching entry wins: "a.xml.zip" meets "*.xml.zip" before "*.zip", and "run.bat" is a
// batch file although the executable masks list "*.bat" too. Moving entries changes these results.
// Case is ignored.
TFileFilter TFileFilterHelper::GetFileType(const QString& pFileName)
{
  for (size_t i = ffText; i < cFileFilters.size(); ++i) {
    const auto lFilter = static_cast<TFileFilter>(i);
    // The open kind of scan files also takes plain XML, which is ffXml.
    if (lFilter == ffXmlZippedOpen || lFilter == ffUndefined)
      continue;
    const QStringList lMasks = QString::fromLatin1(cFileFilters[i].Masks).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // For "*.txt" the suffix is ".txt"; the size test demands more than its 4 characters, so a
    // name that is just ".txt" does not match.
    for (const QString& lMask : lMasks)
      if (lMask.startsWith(QStringLiteral("*.")) && pFileName.endsWith(lMask.mid(1), Qt::CaseInsensitive) &&
          pFileName.size() > lMask.size() - 1)
        return lFilter;
  }
  return ffUndefined;
}
