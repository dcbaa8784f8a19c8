/*
 * Loads an .xlsx package into a TQivXLSReadWrite, or raises EXLSReadError when the file is broken
 * or holds something that has no place there. TReader first compares the archive's entry names
 * with a list of accepted parts, then parses the parts one by one with handlers set on a streaming
 * XML parser. Order matters: the workbook relationships give the part names, the workbook gives
 * the sheets, and texts and styles must be loaded before the sheets, because cells refer to both
 * by position. Within a sheet, start handlers collect the attributes and texts of a cell, and its
 * end tag hands them to StoreCell. The byte total is shared by the parts, so the limit covers the
 * whole file.
 */
#include "reports/drawn/Qiv.XLSReadWrite.Reader.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.ZipUtils.h"
#include "core/xml/Qiv.XML.Parser.h"
#include "reports/drawn/Qiv.XLSReadWrite.Workbook.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Attributes such as r:id are looked up by this namespace, so the prefix a file happens to bind to
// it does not matter.
const QString cRelationships = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// The number formats Excel knows by number alone.
QString BuiltInNumberFormat(int pId)
{
  // The backslash in the format of number 13 is C++ escaping: it keeps the two question marks and
  // the slash from being read as a trigraph, and is not part of the format.
  static const QHash<int, QString> cFormats = {
      {1, QStringLiteral("0")},
      {2, QStringLiteral("0.00")},
      {3, QStringLiteral("#,##0")},
      {4, QStringLiteral("#,##0.00")},
      {9, QStringLiteral("0%")},
      {10, QStringLiteral("0.00%")},
      {11, QStringLiteral("0.00E+00")},
      {12, QStringLiteral("# ?/?")},
      {13, QStringLiteral("# ?\?/??")},
      {14, QStringLiteral("mm-dd-yy")},
      {15, QStringLiteral("d-mmm-yy")},
      {16, QStringLiteral("d-mmm")},
      {17, QStringLiteral("mmm-yy")},
      {18, QStringLiteral("h:mm AM/PM")},
      {19, QStringLiteral("h:mm:ss AM/PM")},
      {20, QStringLiteral("h:mm")},
      {21, QStringLiteral("h:mm:ss")},
      {22, QStringLiteral("m/d/yy h:mm")},
      {37, QStringLiteral("#,##0 ;(#,##0)")},
      {38, QStringLiteral("#,##0 ;[Red](#,##0)")},
      {39, QStringLiteral("#,##0.00;(#,##0.00)")},
      {40, QStringLiteral("#,##0.00;[Red](#,##0.00)")},
      {45, QStringLiteral("mm:ss")},
      {46, QStringLiteral("[h]:mm:ss")},
      {47, QStringLiteral("mmss.0")},
      {48, QStringLiteral("##0.0E+0")},
      {49, QStringLiteral("@")},
  };
  // A number that is not in the table, such as 0, gives an empty string, not an error.
  return cFormats.value(pId);
}

// For files that are broken or beyond a limit; CannotCarry is for readable files with content that
// would be lost. Neither returns, so code after a call can rely on the condition it checked.
[[noreturn]] void Refuse(const QString& pFileName, const QString& pReason)
{
  throw EXLSReadError(Format(ResStr("The Excel file %s cannot be read: %s"), {pFileName, pReason}));
}

[[noreturn]] void CannotCarry(const QString& pFileName, const QString& pWhat)
{
  throw EXLSReadError(
      Format(ResStr("The Excel file %s holds %s, which an export cannot carry over."), {pFileName, pWhat}));
}

QString Attribute(const QXmlStreamAttributes& pAttributes, const QString& pName)
{
  return pAttributes.value(pName).toString();
}

QString RelationshipId(const QXmlStreamAttributes& pAttributes)
{
  // Gives an empty string when the attribute is absent; the callers then find no target for it and
  // refuse the file.
  return pAttributes.value(cRelationships, QStringLiteral("id")).toString();
}

// "AB12" to column 27 and row 11 (0-based); false when it is no cell inside the format.
bool ParseCellReference(const QString& pReference, int& pCol, int& pRow)
{
  qsizetype i = 0;
  // The letters are digits of base 26 running from 1 to 26, not from 0. "AB" gives 1, then 1 * 26
  // + 2 = 28, which becomes column 27 after the final subtraction.
  int64_t lCol = 0;
  while (i < pReference.size() && pReference.at(i).isLetter() && pReference.at(i).unicode() < 128) {
    lCol = lCol * 26 + (pReference.at(i).toUpper().unicode() - u'A' + 1);
    // Tested after each letter, so a very long run of letters stops here before lCol can overflow.
    if (lCol > TQivXLSReadWrite::cMaxColumns)
      return false;
    ++i;
  }
  bool lOk = false;
  const int64_t lRow = pReference.mid(i).toLongLong(&lOk);
  // i == 0 means there were no letters. What follows the letters must be a number as a whole, so a
  // range such as "A1:B2" fails here too; the hyperlink code relies on that to detect ranges. The
  // out parameters stay untouched on failure.
  if (i == 0 || !lOk || lRow < 1 || lRow > TQivXLSReadWrite::cMaxRowsExcel2007)
    return false;
  pCol = int(lCol - 1);
  pRow = int(lRow - 1);
  return true;
}

// The width in characters of a stored column width: the writer adds the cell padding (5
// pixels of a 7-pixel digit) to the characters, so a width read back is written unchanged.
double CharacterWidth(double pStored)
{
  // 12/7 is the stored width of one character: 7 pixels plus 5 of padding. Below it the width is
  // scaled instead, since subtracting the padding could go negative. Both formulas give 1 at the
  // border, so there is no jump.
  if (pStored < 12.0 / 7.0)
    return pStored * 7.0 / 12.0;
  // Rounds to whole pixels before going back to characters: 9.7109375 * 7 - 5 is about 62.98,
  // rounded to 63, which is 9 characters.
  return std::round(pStored * 7.0 - 5.0) / 7.0;
}

// A part of the package relative to the folder of pBase ("xl/workbook.xml"); absolute
// targets begin with "/".
QString ResolvePart(const QString& pBaseFolder, const QString& pTarget)
{
  // The slash is dropped because the result is compared with entry names such as
  // "xl/workbook.xml", which have none in front.
  if (pTarget.startsWith(QLatin1Char('/')))
    return pTarget.mid(1);
  // The base folder is the starting list and the target's segments are applied to it: "xl" with
  // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and "xl" with "../a.xml" gives
  // "a.xml".
  QStringList lParts = pBaseFolder.isEmpty() ? QStringList() : pBaseFolder.split(QLatin1Char('/'));
  for (const QString& lPart : pTarget.split(QLatin1Char('/'))) {
    if (lPart == QLatin1String(".."))
      lParts.removeLast();
    else if (lPart != QLatin1String(".") && !lPart.isEmpty())
      lParts.append(lPart);
  }
  return lParts.join(QLatin1Char('/'));
}

// Holds the state of reading one file. The lists and the byte total grow while reading and are
// never reset, so an object serves for a single Run. The workbook is held by reference and must
// outlive the reader.
class TReader
{
public:
  TReader(const QString& pFileName, TQivXLSReadWrite& pWorkbook)
      : fFileName(pFileName)
      , fWorkbook(pWorkbook)
  {
  }

  void Run()
  {
    QStringList lEntries;
    try {
      // Errors of the ZIP utilities are turned into EXLSReadError, the type the callers are told
      // to expect.
      lEntries = ZipEntryNames(fFileName);
    } catch (const Exception& E) {
      Refuse(fFileName, E.Message());
    }
    fEntries = QSet<QString>(lEntries.begin(), lEntries.end());
    // Runs before any XML is parsed, so a workbook with an unsupported part is refused while
    // pWorkbook is still untouched.
    CheckEntries(lEntries);
    if (!fEntries.contains(QStringLiteral("xl/workbook.xml")))
      Refuse(fFileName, ResStr("it holds no workbook."));
    ReadWorkbookRelationships();
    ReadWorkbook();
    if (!fSharedStringsPart.isEmpty())
      ReadSharedStrings();
    if (!fStylesPart.isEmpty())
      ReadStyles();
    // Goes through the sheets in the order of the workbook part, which becomes their order in
    // pWorkbook.
    for (const auto& [lName, lPart] : fSheetParts)
      ReadSheet(lName, lPart);
  }

private:
  // Only the parts of plain sheets may be carried over.
  void CheckEntries(const QStringList& pEntries)
  {
    for (const QString& lEntry : pEntries) {
      // Under xl/worksheets/, two slashes mean a file directly in that folder, like
      // "xl/worksheets/sheet1.xml"; deeper entries pass only in its _rels folder. Drawings, media,
      // comments and macro projects match none of these names and so refuse the file.
      const bool lKnown =
          lEntry == QLatin1String("[Content_Types].xml") || lEntry == QLatin1String("_rels/.rels") ||
          lEntry.startsWith(QLatin1String("docProps/")) || lEntry == QLatin1String("xl/workbook.xml") ||
          lEntry == QLatin1String("xl/_rels/workbook.xml.rels") || lEntry == QLatin1String("xl/styles.xml") ||
          lEntry == QLatin1String("xl/sharedStrings.xml") || lEntry == QLatin1String("xl/calcChain.xml") ||
          lEntry.startsWith(QLatin1String("xl/theme/")) ||
          (lEntry.startsWith(QLatin1String("xl/worksheets/")) &&
           (lEntry.count(QLatin1Char('/')) == 2 || lEntry.startsWith(QLatin1String("xl/worksheets/_rels/"))));
      if (!lKnown)
        CannotCarry(fFileName, Format(ResStr("the part \"%s\""), {lEntry}));
    }
  }

  // Parses one part of the package with the bounded XML parser.
  void ParsePart(const QString& pPart, TxmlParserMS& pParser)
  {
    std::unique_ptr<QIODevice> lDevice;
    try {
      lDevice = OpenZipEntry(fFileName, pPart);
    } catch (const Exception& E) {
      Refuse(fFileName, E.Message());
    }
    // No device means that the archive has no such entry, for example when a relationship names a
    // styles part that is not there.
    if (!lDevice)
      Refuse(fFileName, Format(ResStr("the part \"%s\" is missing."), {pPart}));
    const int64_t lSize = lDevice->size();
    // Added before the test, so the part about to be parsed already counts towards the total. Two
    // parts of 400 MiB pass, and a third one of that size exceeds the 1 GiB.
    fTotal += lSize;
    if (lSize > TXLSWorkbookReader::cMaxPartBytes || fTotal > TXLSWorkbookReader::cMaxTotalBytes)
      Refuse(fFileName, Format(ResStr("the part \"%s\" is too large."), {pPart}));
    try {
      pParser.Parse(*lDevice);
    } catch (const EXLSReadError&) {
      // The handlers raise EXLSReadError from inside Parse. It derives from Exception, so without
      // this earlier catch the next one would wrap the finished message in a second one.
      throw;
    } catch (const Exception& E) {
      Refuse(fFileName, Format(ResStr("the part \"%s\": %s"), {pPart, E.Message()}));
    }
  }

  // Relationship id to target part; pOnlyHyperlinks: every other type is refused.
  QHash<QString, QString> ReadRelationships(const QString& pPart, const QString& pBaseFolder, bool pWorkbook)
  {
    QHash<QString, QString> lTargets;
    // A sheet without links normally has no relationship part, so its absence is no error and
    // gives an empty table.
    if (!fEntries.contains(pPart))
      return lTargets;
    const Ref<TxmlParserMS> lParser = Make<TxmlParserMS>();
    lParser->OnStartElement = [&](const QString&, const QString& pName, const QString&,
                                  const QXmlStreamAttributes& pAttributes) {
      if (pName != QLatin1String("Relationship"))
        return;
      // The type is a URI of which just the last segment is compared, such as "worksheet" or
      // "hyperlink".
      const QString lType = Attribute(pAttributes, QStringLiteral("Type")).section(QLatin1Char('/'), -1);
      const QString lId = Attribute(pAttributes, QStringLiteral("Id"));
      const QString lTarget = Attribute(pAttributes, QStringLiteral("Target"));
      // pWorkbook selects the accepted kinds. For the workbook, sheets go into the result while
      // the texts and styles parts are stored in fields; theme and calcChain are accepted but not
      // read. For a sheet, hyperlinks alone are accepted, and their targets are kept as written
      // because they are addresses, not parts of the package.
      if (pWorkbook) {
        if (lType == QLatin1String("worksheet"))
          lTargets.insert(lId, ResolvePart(pBaseFolder, lTarget));
        else if (lType == QLatin1String("sharedStrings"))
          fSharedStringsPart = ResolvePart(pBaseFolder, lTarget);
        else if (lType == QLatin1String("styles"))
          fStylesPart = ResolvePart(pBaseFolder, lTarget);
        else if (lType != QLatin1String("theme") && lType != QLatin1String("calcChain"))
          CannotCarry(fFileName, Format(ResStr("a part of the kind \"%s\""), {lType}));
      } else if (lType == QLatin1String("hyperlink"))
        lTargets.insert(lId, lTarget);
      else
        CannotCarry(fFileName, Format(ResStr("a part of the kind \"%s\""), {lType}));
    };
    ParsePart(pPart, *lParser);
    return lTargets;
  }

  void ReadWorkbookRelationships()
  {
    fWorkbookTargets = ReadRelationships(QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl"), true);
  }

  void ReadWorkbook()
  {
    const Ref<TxmlParserMS> lParser = Make<TxmlParserMS>();
    int lDepth = 0;
    lParser->OnStartElement = [&](const QString&, const QString& pName, const QString&,
                                  const QXmlStreamAttributes& pAttributes) {
      ++lDepth;
      // These elements live inside the workbook part, so the check of the entry names cannot see
      // them.
      if (pName == QLatin1String("definedName") || pName == QLatin1String("externalReference") ||
          pName == QLatin1String("pivotCache"))
        CannotCarry(fFileName, Format(ResStr("the element \"%s\""), {pName}));
      if (pName != QLatin1String("sheet"))
        return;
      if (int(fSheetParts.size()) >= TXLSWorkbookReader::cMaxSheets)
        Refuse(fFileName, ResStr("it holds too many sheets."));
      const QString lName = Attribute(pAttributes, QStringLiteral("name"));
      // Needs fWorkbookTargets to be filled already. An unknown id gives an empty part name, which
      // the next test refuses.
      const QString lPart = fWorkbookTargets.value(RelationshipId(pAttributes));
      if (lName.isEmpty() || lPart.isEmpty() || !fEntries.contains(lPart))
        Refuse(fFileName, Format(ResStr("the sheet \"%s\" has no part."), {lName}));
      fSheetParts.emplace_back(lName, lPart);
    };
    lParser->OnEndElement = [&](const QString&, const QString&, const QString&) { --lDepth; };
    ParsePart(QStringLiteral("xl/workbook.xml"), *lParser);
  }

  // Turns each "si" element into one entry of fSharedStrings. Rich text is split into several "t"
  // runs, which are joined: "Hel" and "lo" give "Hello", without the formatting of the runs.
  void ReadSharedStrings()
  {
    const Ref<TxmlParserMS> lParser = Make<TxmlParserMS>();
    bool lInText = false;
    bool lInPhonetic = false;
    QString lCurrent;
    lParser->OnStartElement = [&](const QString&, const QString& pName, const QString&, const QXmlStreamAttributes&) {
      if (pName == QLatin1String("si"))
        lCurrent.clear();
      else if (pName == QLatin1String("rPh"))
        lInPhonetic = true;
      else if (pName == QLatin1String("t"))
        lInText = !lInPhonetic;
    };
    lParser->OnCharacters = [&](const QString& pText) {
      // Text can arrive in several pieces, so it is appended, not assigned.
      if (lInText)
        lCurrent += pText;
    };
    lParser->OnEndElement = [&](const QString&, const QString& pName, const QString&) {
      if (pName == QLatin1String("t"))
        lInText = false;
      else if (pName == QLatin1String("rPh"))
        lInPhonetic = false;
      else if (pName == QLatin1String("si")) {
        if (fSharedStrings.size() >= size_t(TXLSWorkbookReader::cMaxPartBytes / 8))
          Refuse(fFileName, ResStr("it holds too many texts."));
        // Empty and repeated texts are pushed as well: cells refer to a text by its position, and
        // leaving one out would shift those after it.
        fSharedStrings.push_back(fWorkbook.AddString(lCurrent));
      }
    };
    ParsePart(fSharedStringsPart, *lParser);
  }

  // Builds fStyles from the cell formats in "cellXfs". Number formats, fonts and borders are
  // looked up as soon as an "xf" starts, which works because those sections come before "cellXfs"
  // in the part.
  void ReadStyles()
  {
    const Ref<TxmlParserMS> lParser = Make<TxmlParserMS>();
    QHash<int, QString> lNumberFormats;
    struct TFont
    {
      bool Bold = false, Italic = false, Underline = false;
      // -1 stands for no explicit colour and stays when the "color" element has no usable rgb
      // value, for example when it names a theme colour.
      int32_t Color = -1;
    };
    std::vector<TFont> lFonts;
    std::vector<bool> lBorders;
    // The section now open. It is needed because element names repeat: "font" and "border" also
    // occur in "dxfs", and "xf" in "cellStyleXfs"; counting those would shift the positions that
    // cell formats refer to.
    QString lSection;
    bool lInBottom = false;
    bool lInXf = false;
    lParser->OnStartElement = [&](const QString&, const QString& pName, const QString&,
                                  const QXmlStreamAttributes& pAttributes) {
      if (pName == QLatin1String("numFmts") || pName == QLatin1String("fonts") || pName == QLatin1String("borders") ||
          pName == QLatin1String("cellXfs") || pName == QLatin1String("cellStyleXfs") ||
          pName == QLatin1String("dxfs") || pName == QLatin1String("fills") || pName == QLatin1String("cellStyles"))
        lSection = pName;
      else if (lSection == QLatin1String("numFmts") && pName == QLatin1String("numFmt"))
        lNumberFormats.insert(Attribute(pAttributes, QStringLiteral("numFmtId")).toInt(),
                              Attribute(pAttributes, QStringLiteral("formatCode")));
      else if (lSection == QLatin1String("fonts")) {
        if (pName == QLatin1String("font"))
          lFonts.emplace_back();
        else if (!lFonts.empty()) {
          const QString lValue = Attribute(pAttributes, QStringLiteral("val"));
          // A bare element such as "b" without a value switches the property on; "0", "false" and
          // "none" switch it off.
          const bool lOn = lValue.isEmpty() || (lValue != QLatin1String("0") && lValue != QLatin1String("false") &&
                                                lValue != QLatin1String("none"));
          if (pName == QLatin1String("b"))
            lFonts.back().Bold = lOn;
          else if (pName == QLatin1String("i"))
            lFonts.back().Italic = lOn;
          else if (pName == QLatin1String("u"))
            lFonts.back().Underline = lOn;
          else if (pName == QLatin1String("color")) {
            const QString lRgb = Attribute(pAttributes, QStringLiteral("rgb"));
            bool lOk = false;
            // Takes the last six digits and so drops a leading alpha byte: "FFFF0000" gives
            // 0xFF0000.
            const uint32_t lValueRgb = lRgb.right(6).toUInt(&lOk, 16);
            if (lOk && lRgb.size() >= 6)
              lFonts.back().Color = int32_t(lValueRgb);
          }
        }
      } else if (lSection == QLatin1String("borders")) {
        // Each border starts as false and is pushed even without a bottom line, so that borderId
        // keeps matching the position.
        if (pName == QLatin1String("border"))
          lBorders.push_back(false);
        else if (pName == QLatin1String("bottom") && !lBorders.empty()) {
          lInBottom = true;
          if (!Attribute(pAttributes, QStringLiteral("style")).isEmpty())
            lBorders.back() = true;
        }
      } else if (lSection == QLatin1String("cellXfs")) {
        if (pName == QLatin1String("xf")) {
          // Keeps the number of formats within the range of uint16_t, the type in which style
          // indexes are stored.
          if (fStyles.size() >= 65000)
            Refuse(fFileName, ResStr("it holds too many cell formats."));
          lInXf = true;
          TXLSCellStyle lStyle;
          const int lFormat = Attribute(pAttributes, QStringLiteral("numFmtId")).toInt();
          // A format defined in the file wins over the built-in one of the same number. A number
          // found in neither place gives an empty format.
          lStyle.NumberFormat =
              lNumberFormats.contains(lFormat) ? lNumberFormats.value(lFormat) : BuiltInNumberFormat(lFormat);
          const int lFont = Attribute(pAttributes, QStringLiteral("fontId")).toInt();
          // A missing fontId reads as 0 and so takes the first font; one outside the list leaves
          // the defaults of TXLSCellStyle.
          if (lFont >= 0 && size_t(lFont) < lFonts.size()) {
            lStyle.Bold = lFonts[size_t(lFont)].Bold;
            lStyle.Italic = lFonts[size_t(lFont)].Italic;
            lStyle.Underline = lFonts[size_t(lFont)].Underline;
            lStyle.FontColor = lFonts[size_t(lFont)].Color;
          }
          const int lBorder = Attribute(pAttributes, QStringLiteral("borderId")).toInt();
          lStyle.BottomBorder = lBorder >= 0 && size_t(lBorder) < lBorders.size() && lBorders[size_t(lBorder)];
          // Pushed at the start tag, because "alignment" is a child of "xf" and completes the
          // entry through fStyles.back().
          fStyles.push_back(lStyle);
        } else if (pName == QLatin1String("alignment") && lInXf && !fStyles.empty()) {
          const QString lHorizontal = Attribute(pAttributes, QStringLiteral("horizontal"));
          const QString lVertical = Attribute(pAttributes, QStringLiteral("vertical"));
          TXLSCellStyle& lStyle = fStyles.back();
          if (lHorizontal == QLatin1String("left"))
            lStyle.Horizontal = xhaLeft;
          else if (lHorizontal == QLatin1String("center"))
            lStyle.Horizontal = xhaCenter;
          else if (lHorizontal == QLatin1String("right"))
            lStyle.Horizontal = xhaRight;
          if (lVertical == QLatin1String("top"))
            lStyle.Vertical = xvaTop;
          else if (lVertical == QLatin1String("center"))
            lStyle.Vertical = xvaCenter;
          else if (lVertical == QLatin1String("bottom"))
            lStyle.Vertical = xvaBottom;
        }
      }
    };
    lParser->OnEndElement = [&](const QString&, const QString& pName, const QString&) {
      // Closing the section keeps later elements of the same names from being added to it.
      if (pName == lSection)
        lSection.clear();
      else if (pName == QLatin1String("bottom"))
        lInBottom = false;
      else if (pName == QLatin1String("xf"))
        lInXf = false;
    };
    ParsePart(fStylesPart, *lParser);
    (void)lInBottom;
    // The styles as the workbook numbers them.
    for (const TXLSCellStyle& lStyle : fStyles)
      fStyleIndexes.push_back(fWorkbook.StyleIndex(lStyle));
  }

  // Adds one sheet to the workbook and fills it while its part is parsed. The links are loaded
  // first because "hyperlink" elements carry just an id, which is resolved on the spot.
  void ReadSheet(const QString& pName, const QString& pPart)
  {
    const QString lFolder = pPart.section(QLatin1Char('/'), 0, -2);
    // "xl/worksheets/sheet1.xml" has its relationships in "xl/worksheets/_rels/sheet1.xml.rels".
    const QString lRelationships =
        lFolder + QStringLiteral("/_rels/") + pPart.section(QLatin1Char('/'), -1) + QStringLiteral(".rels");
    const QHash<QString, QString> lLinks = ReadRelationships(lRelationships, lFolder, false);

    TQivXLSWorkSheet* lSheet = fWorkbook.AddSheetWithName(QString(), fWorkbook.SheetCount(), false);
    // The name is set in a separate step because RenameSheet reports a failure, which is taken as
    // a name already in use.
    if (!fWorkbook.RenameSheet(lSheet, pName))
      Refuse(fFileName, Format(ResStr("two sheets are named \"%s\"."), {pName}));
    // The direct children of the sheet's root element that do not refuse the file. Others, such as
    // merged cells or conditional formats, do.
    static const QSet<QString> cCarried = {
        QStringLiteral("sheetPr"),       QStringLiteral("dimension"),    QStringLiteral("sheetViews"),
        QStringLiteral("sheetFormatPr"), QStringLiteral("cols"),         QStringLiteral("sheetData"),
        QStringLiteral("hyperlinks"),    QStringLiteral("printOptions"), QStringLiteral("pageMargins"),
        QStringLiteral("pageSetup"),     QStringLiteral("headerFooter"), QStringLiteral("phoneticPr"),
        QStringLiteral("ignoredErrors")};

    const Ref<TxmlParserMS> lParser = Make<TxmlParserMS>();
    int lDepth = 0;
    // 0-based; -1 means that no row has started, and a cell met in that state is refused.
    int lRow = -1;
    int lNextCol = 0;
    // The cell being read.
    int lCol = 0;
    QString lType;
    uint16_t lStyle = 0;
    QString lValue;
    QString lFormula;
    QString lInline;
    bool lHasFormula = false;
    enum { tNone, tValue, tFormula, tInline } lText = tNone;
    lParser->OnStartElement = [&](const QString&, const QString& pElement, const QString&,
                                  const QXmlStreamAttributes& pAttributes) {
      ++lDepth;
      // The root element has depth 1, so 2 means its direct children. Deeper elements are not
      // compared with the list.
      if (lDepth == 2 && !cCarried.contains(pElement))
        CannotCarry(fFileName, Format(ResStr("the element \"%s\" in the sheet \"%s\""), {pElement, pName}));
      if (pElement == QLatin1String("col")) {
        const int lMin = Attribute(pAttributes, QStringLiteral("min")).toInt();
        // One "col" element can span a range up to the last column of the format, so the end is
        // capped: min 3 and max 16384 set the 0-based columns 2 to 255.
        const int lMax = std::min(Attribute(pAttributes, QStringLiteral("max")).toInt(), 256);
        bool lOk = false;
        const double lWidth = Attribute(pAttributes, QStringLiteral("width")).toDouble(&lOk);
        if (lOk && lMin >= 1 && std::isfinite(lWidth))
          for (int c = lMin; c <= lMax; ++c)
            lSheet->SetColumnWidth(c - 1, CharacterWidth(std::clamp(lWidth, 0.0, 255.0)));
      } else if (pElement == QLatin1String("row")) {
        const QString lNumber = Attribute(pAttributes, QStringLiteral("r"));
        bool lOk = true;
        // A row without a number follows the previous one. lRow is 0-based and r is 1-based, hence
        // + 2: after row 5 lRow is 4 and r becomes 6; at the start -1 gives 1.
        const int64_t r = lNumber.isEmpty() ? lRow + 2 : lNumber.toLongLong(&lOk);
        if (!lOk || r < 1 || r > TQivXLSReadWrite::cMaxRowsExcel2007)
          Refuse(fFileName, Format(ResStr("the sheet \"%s\" has a row outside the sheet."), {pName}));
        lRow = int(r - 1);
        lNextCol = 0;
        const int lLevel = Attribute(pAttributes, QStringLiteral("outlineLevel")).toInt();
        const QString lHidden = Attribute(pAttributes, QStringLiteral("hidden"));
        if (lLevel > 0)
          lSheet->SetOutlineLevel(lRow, lLevel);
        if (lHidden == QLatin1String("1") || lHidden == QLatin1String("true"))
          lSheet->SetRowHidden(lRow, true);
      } else if (pElement == QLatin1String("c")) {
        const QString lReference = Attribute(pAttributes, QStringLiteral("r"));
        int lRefRow = lRow;
        // A cell without a reference takes the column after the previous cell, or the first one in
        // a new row.
        if (lReference.isEmpty())
          lCol = lNextCol;
        else if (!ParseCellReference(lReference, lCol, lRefRow) || lRefRow != lRow)
          Refuse(fFileName, Format(ResStr("the sheet \"%s\" has a cell \"%s\" outside its row."), {pName, lReference}));
        if (lRow < 0 || lCol >= TQivXLSReadWrite::cMaxColumns)
          Refuse(fFileName, Format(ResStr("the sheet \"%s\" has a cell outside the sheet."), {pName}));
        lNextCol = lCol + 1;
        lType = Attribute(pAttributes, QStringLiteral("t"));
        const int s = Attribute(pAttributes, QStringLiteral("s")).toInt();
        // "s" is a position in the file's cell formats and is translated to the number the
        // workbook gave that format. A position outside the list, or a file without styles, gives
        // 0.
        lStyle = s >= 0 && size_t(s) < fStyleIndexes.size() ? fStyleIndexes[size_t(s)] : 0;
        // Cleared for each cell, so that one without a value or formula does not inherit those of
        // the cell before it.
        lValue.clear();
        lFormula.clear();
        lInline.clear();
        lHasFormula = false;
      } else if (pElement == QLatin1String("v"))
        lText = tValue;
      else if (pElement == QLatin1String("f")) {
        // A shared formula is written out in one cell while the others just refer to it, so their
        // own text would not be enough to write them again.
        if (!Attribute(pAttributes, QStringLiteral("t")).isEmpty() &&
            Attribute(pAttributes, QStringLiteral("t")) != QLatin1String("normal"))
          CannotCarry(fFileName, Format(ResStr("shared or array formulas in the sheet \"%s\""), {pName}));
        lText = tFormula;
        lHasFormula = true;
      } else if (pElement == QLatin1String("t") && lType == QLatin1String("inlineStr"))
        lText = tInline;
      else if (pElement == QLatin1String("hyperlink")) {
        int c = 0;
        int r = 0;
        const QString lTarget = lLinks.value(RelationshipId(pAttributes));
        // A link to a place in the workbook has no relationship id, so no target is found for it.
        if (lTarget.isEmpty())
          CannotCarry(fFileName, Format(ResStr("links inside the workbook in the sheet \"%s\""), {pName}));
        if (!ParseCellReference(Attribute(pAttributes, QStringLiteral("ref")), c, r))
          CannotCarry(fFileName, Format(ResStr("links over cell ranges in the sheet \"%s\""), {pName}));
        lSheet->AttachLink(c, r, lTarget.toUtf8());
      }
    };
    lParser->OnCharacters = [&](const QString& pChars) {
      if (lText == tValue)
        lValue += pChars;
      else if (lText == tFormula)
        lFormula += pChars;
      else if (lText == tInline)
        lInline += pChars;
    };
    // A cell is stored at its end tag, when its value, formula and inline text have been
    // collected.
    lParser->OnEndElement = [&](const QString&, const QString& pElement, const QString&) {
      --lDepth;
      if (pElement == QLatin1String("v") || pElement == QLatin1String("f") || pElement == QLatin1String("t"))
        lText = tNone;
      else if (pElement == QLatin1String("c"))
        StoreCell(*lSheet, pName, lCol, lRow, lType, lStyle, lValue, lFormula, lInline, lHasFormula);
    };
    ParsePart(pPart, *lParser);
  }

  // Chooses how to write a cell from its type. A formula comes first, whatever the type; an error
  // value such as "#N/A" is kept as text; a cell with no value is created just when it has a style
  // of its own.
  void StoreCell(TQivXLSWorkSheet& pSheet, const QString& pName, int pCol, int pRow, const QString& pType,
                 uint16_t pStyle, const QString& pValue, const QString& pFormula, const QString& pInline,
                 bool pHasFormula)
  {
    if (pHasFormula) {
      // For type "s" the value is a position in the shared texts, not a result, so no last result
      // is passed on.
      pSheet.WriteFormula(pCol, pRow, pFormula, pType == QLatin1String("s") ? QString() : pValue);
    } else if (pType == QLatin1String("s")) {
      bool lOk = false;
      const qlonglong lIndex = pValue.toLongLong(&lOk);
      if (!lOk || lIndex < 0 || size_t(lIndex) >= fSharedStrings.size())
        Refuse(fFileName, Format(ResStr("the sheet \"%s\" refers to a text that does not exist."), {pName}));
      // The text is already in the workbook from ReadSharedStrings, so its number is set directly
      // instead of adding the string again.
      TXLSCell& lCell = pSheet.CellAt(pCol, pRow);
      lCell.Kind = xckText;
      lCell.Text = fSharedStrings[size_t(lIndex)];
    } else if (pType == QLatin1String("inlineStr") || pType == QLatin1String("str"))
      pSheet.WriteText(pCol, pRow, pType == QLatin1String("str") ? pValue : pInline);
    else if (pType == QLatin1String("e"))
      pSheet.WriteText(pCol, pRow, pValue);
    else if (!pValue.isEmpty()) {
      bool lOk = false;
      const double lNumber = pValue.toDouble(&lOk);
      if (!lOk || !std::isfinite(lNumber))
        Refuse(fFileName, Format(ResStr("the sheet \"%s\" has a number that is none."), {pName}));
      pSheet.WriteNumber(pCol, pRow, lNumber);
    } else if (pStyle == 0)
      return;
    else
      pSheet.CellAt(pCol, pRow);
    // Set after the content for every kind of cell that gets here; empty cells with style 0 have
    // returned before.
    pSheet.CellAt(pCol, pRow).Style = pStyle;
  }

  const QString fFileName;
  TQivXLSReadWrite& fWorkbook;
  QSet<QString> fEntries;
  QHash<QString, QString> fWorkbookTargets;
  // Pairs of sheet name and part name; a vector, not a map, to keep the order of the sheets.
  std::vector<std::pair<QString, QString>> fSheetParts;
  QString fSharedStringsPart;
  QString fStylesPart;
  std::vector<uint32_t> fSharedStrings;
  std::vector<TXLSCellStyle> fStyles;
  std::vector<uint16_t> fStyleIndexes;
  // Bytes of the parts opened so far, relationship parts included.
  int64_t fTotal = 0;
};

} // namespace

void TXLSWorkbookReader::Read(const QString& pFileName, TQivXLSReadWrite& pWorkbook)
{
  // The reader lives for this one call. When it raises, sheets that were already added stay in
  // pWorkbook.
  TReader(pFileName, pWorkbook).Run();
}
