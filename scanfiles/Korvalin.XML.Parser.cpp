/*
 * Rebuilds scan trees from exported XML files and can compare such a file with a live root. Parser
 * events arrive in StartElement and EndElement, which look for cancellation, turn exceptions into
 * Fail and pass on to HandleStartElement and HandleEndElement. AddRoot opens a root, CreateNode
 * steps one level down, the end of a Folder steps up again, and FinishRoot marks the root
 * complete. fCurrentObject, fCurrentFolder and the stack fStoredPaths describe the place in the
 * tree and have to move together. TKVXMLCompareReader reuses this walk, skips elements until a
 * root matches, and hands the hidden tree to the live root for comparison.
 */
#include "scanfiles/Korvalin.XML.Parser.h"

#include "classification/Qiv.FileAge.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/threading/Qiv.Threading.h"
#include "core/threading/ThreadPool.h"
#include "core/xml/Qiv.XMLUtils.FileStream.h"
#include "enumerators/Qiv.Enumerators.SQLite.h"
#include "expressions/Qiv.PatternMatchingEx.Expressions.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.SizeData.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "scanfiles/Korvalin.ScanFiles.Interfaces.h"
#include "scanning/Korvalin.Root.h"
#include "scanning/Qiv.XML.DiskSpaceParser.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Korvalin.Custom.Values.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "sizetree/Qiv.VizoZorerEvorizizuz.Future.CheckIfExists.h"

#include <QDateTime>

namespace {

// Bit 31 alone. AttributesOfText returns it for the text "-1", which would otherwise set all 32
// bits, the directory bit among them.
constexpr TAttributes cUnknownAttributes = 0x80000000u;
constexpr TAttributes cDirectoryAttribute = 0x10;

// Element names are compared without regard to case; most differ in length already.
// An ASCII first character that is not the known name's first letter in either case
// settles it at once (a character beyond ASCII may still fold to it).
template <size_t N>
bool Is(const QString& pName, const char (&pKnown)[N])
{
  // N counts the terminating zero: "Root" has N = 5 and is compared with names of 4 characters.
  // Refusing an empty literal also makes front() below valid, since a name that gets there has at
  // least one character.
  static_assert(N > 1);
  if (pName.size() != qsizetype(N - 1))
    return false;
  const char16_t lFirst = pName.front().unicode();
  // Setting bit 0x20 maps "R" (0x52) to "r" (0x72). Other characters may collide this way too,
  // which does no harm, as the full comparison still decides.
  if (lFirst < 0x80 && (lFirst | 0x20) != (uint8_t(pKnown[0]) | 0x20))
    return false;
  return pName.compare(QLatin1String(pKnown, qsizetype(N - 1)), Qt::CaseInsensitive) == 0;
}

// Unlike element names, attribute names must match in case. The view points into the attribute
// list and lives no longer than that; a missing attribute gives an empty view.
QStringView AttributeView(const QXmlStreamAttributes& pAttributes, const char* pName)
{
  const QLatin1String lName(pName);
  for (const QXmlStreamAttribute& lAttribute : pAttributes)
    if (lAttribute.qualifiedName() == lName)
      return lAttribute.value();
  return {};
}

// An attribute's value with the escapes of characters XML cannot carry undone.
QString Attribute(const QXmlStreamAttributes& pAttributes, const char* pName)
{
  return TXMLFileStream::DecodeText(AttributeView(pAttributes, pName).toString());
}

bool HasAttribute(const QXmlStreamAttributes& pAttributes, const char* pName)
{
  return pAttributes.hasAttribute(QLatin1String(pName));
}

// The number an attribute's text holds (blanks around it allowed): read where it stands
// unless it holds an escape. False when it holds none.
template <class TNumber>
bool NumberOfText(QStringView pView, TNumber& pValue)
{
  // An empty view, and so a missing attribute, ends with false. pValue is written even then, so
  // callers have to go by the result and not by the number.
  bool lOk = false;
  if (pView.contains(QChar(TXMLFileStream::cEscapeChar))) {
    const QString lText = TXMLFileStream::DecodeText(pView.toString()).trimmed();
    pValue = std::is_same_v<TNumber, int64_t> ? TNumber(lText.toLongLong(&lOk)) : TNumber(lText.toUInt(&lOk));
  } else
    pValue = std::is_same_v<TNumber, int64_t> ? TNumber(pView.trimmed().toLongLong(&lOk))
                                              : TNumber(pView.trimmed().toUInt(&lOk));
  return lOk;
}

// The default covers a missing attribute, an empty one, a text that is no number and a number too
// large for TNumber.
template <class TNumber>
TNumber NumberAttribute(const QXmlStreamAttributes& pAttributes, const char* pName, TNumber pDefault)
{
  TNumber lValue;
  return NumberOfText(AttributeView(pAttributes, pName), lValue) ? lValue : pDefault;
}

int64_t Int64Attribute(const QXmlStreamAttributes& pAttributes, const char* pName, int64_t pDefault = 0)
{
  return NumberAttribute<int64_t>(pAttributes, pName, pDefault);
}

uint32_t UInt32Attribute(const QXmlStreamAttributes& pAttributes, const char* pName)
{
  return NumberAttribute<uint32_t>(pAttributes, pName, 0);
}

// "-1" and "true" are true, "0" and "false" false (any case); other texts pDefault.
bool BooleanOf(const QString& pText, bool pDefault)
{
  // The number is tried first, and one other than 0 counts as true, so "2" is true as well. An
  // empty text gives pDefault.
  const QString lText = pText.trimmed();
  bool lOk = false;
  const int64_t lNumber = lText.toLongLong(&lOk);
  if (lOk)
    return lNumber != 0;
  if (lText.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
    return true;
  if (lText.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
    return false;
  return pDefault;
}

TQivFileTime FileTimeOf(const QXmlStreamAttributes& pAttributes, const char* pLow, const char* pHigh)
{
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  // High 1 and low 2 give 4294967298. A missing half counts as 0.
  return TQivFileTime((uint64_t(UInt32Attribute(pAttributes, pHigh)) << 32) | UInt32Attribute(pAttributes, pLow));
}

// The same readings over the bytes of a start tag: plain numbers are read from the bytes,
// every other text as above.
QString Attribute(const TXMLRawAttributes& pAttributes, const char* pName)
{
  return TXMLFileStream::DecodeText(pAttributes.Text(pName));
}

bool HasAttribute(const TXMLRawAttributes& pAttributes, const char* pName)
{
  return pAttributes.Has(pName);
}

// Plain digits are read from the bytes; any other text as above.
template <class TNumber>
TNumber NumberAttribute(const TXMLRawAttributes& pAttributes, const char* pName, TNumber pDefault)
{
  // A null pointer means that the attribute is missing, which is told apart here from an attribute
  // with an empty text, though both end in the default.
  const std::string_view* lValue = pAttributes.Find(pName);
  if (!lValue)
    return pDefault;
  TNumber lNumber;
  if constexpr (std::is_same_v<TNumber, int64_t>) {
    if (TXMLRawAttributes::PlainInt64(*lValue, lNumber))
      return lNumber;
  } else if (TXMLRawAttributes::PlainUInt32(*lValue, lNumber))
    return lNumber;
  // Reached when the bytes were not a plain number: blanks around it or an escape get a second
  // reading as text before the default is used.
  const QString lText = QString::fromUtf8(lValue->data(), qsizetype(lValue->size()));
  return NumberOfText(QStringView(lText), lNumber) ? lNumber : pDefault;
}

int64_t Int64Attribute(const TXMLRawAttributes& pAttributes, const char* pName, int64_t pDefault = 0)
{
  return NumberAttribute<int64_t>(pAttributes, pName, pDefault);
}

uint32_t UInt32Attribute(const TXMLRawAttributes& pAttributes, const char* pName)
{
  return NumberAttribute<uint32_t>(pAttributes, pName, 0);
}

TQivFileTime FileTimeOf(const TXMLRawAttributes& pAttributes, const char* pLow, const char* pHigh)
{
  return TQivFileTime((uint64_t(UInt32Attribute(pAttributes, pHigh)) << 32) | UInt32Attribute(pAttributes, pLow));
}

// BooleanOf of an attribute's text.
bool BooleanAttribute(const TXMLRawAttributes& pAttributes, const char* pName, bool pDefault)
{
  // Plain numbers are decided on the bytes without making a string; "true", "false" and other
  // texts go through BooleanOf.
  int64_t lNumber;
  if (const std::string_view* lValue = pAttributes.Find(pName))
    if (TXMLRawAttributes::PlainInt64(*lValue, lNumber))
      return lNumber != 0;
  return BooleanOf(Attribute(pAttributes, pName), pDefault);
}

QVariant FileTimeVariant(TQivFileTime pTime)
{
  // The 64 bits are kept and merely seen as signed, since the columns take their numbers as
  // qint64.
  return QVariant::fromValue<qint64>(qint64(uint64_t(pTime)));
}

TAttributes AttributesOfText(const QString& pText)
{
  // Unreadable text gives 0. Negative numbers are cut to their low 32 bits, so attributes written
  // as a signed 32-bit number come back right: "-2147483632" becomes 0x80000010.
  bool lOk = false;
  const int64_t lValue = pText.trimmed().toLongLong(&lOk);
  if (!lOk)
    return 0;
  return lValue == -1 ? cUnknownAttributes : TAttributes(uint32_t(lValue));
}

// Whether an attribute of a tree element holds a size or a count: the sums of a node or a
// list item, the size halves of a largest file, and the sums of each file-age interval
// ("Days_N", "Size_N", "Allocated_N"). ASCII letters in any case.
bool IsCountAttributeName(std::string_view pName)
{
  // Folding by bit 0x20 counts only where the result is a letter. "_" therefore has to match
  // exactly, and the character 0x7F, which differs from it in that bit alone, is not taken for it.
  const auto lEqual = [](std::string_view pText, std::string_view pKnown) {
    return pText.size() == pKnown.size() && std::equal(pText.begin(), pText.end(), pKnown.begin(), [](char a, char b) {
             return a == b || ((a | 0x20) == (b | 0x20) && (b | 0x20) >= 'a' && (b | 0x20) <= 'z');
           });
  };
  for (const std::string_view lKnown : {"Size", "Allocated", "Files", "Folders", "SizeHigh", "SizeLow"})
    if (lEqual(pName, lKnown))
      return true;
  // At least one character has to follow the prefix: "Size_3" is a count, "Size_" is not.
  for (const std::string_view lPrefix : {"Days_", "Size_", "Allocated_"})
    if (pName.size() > lPrefix.size() && lEqual(pName.substr(0, lPrefix.size()), lPrefix))
      return true;
  return false;
}

// The provider that gives a node the file's age intervals (all zero) and leaves its other
// statistics as they are.
class TAgeIntervalsOnly : public TInterfacedObject, public virtual IDistributionProvider
{
public:
  TAgeIntervalsOnly(const Ref<IFolderData>& pNode, const Ref<IFileAges>& pAges)
      : fNode(pNode)
      , fAges(pAges)
  {
  }
  Ref<IFileAgeDistribution> GetFileAgeDistribution(const Ref<IFileAges>&, TDateType) override
  {
    // The arguments are ignored: the node gets intervals made from fAges, whatever ages or date
    // type it asks for.
    return TFileAgeDistribution::Construct(fAges);
  }
  Ref<ICustomAssocSizeArray> GetExtensionSizeArray() override { return nullptr; }
  Ref<ICustomAssocSizeArray> GetUserSizeArray() override
  {
    // The node being assigned to is also the source here, so its user sizes are handed back as a
    // copy and not as the live array.
    const Ref<ICustomAssocSizeArray> lUsers = fNode->GetUserSizeArray();
    return lUsers ? lUsers->Clone() : nullptr;
  }

private:
  Ref<IFolderData> fNode;
  Ref<IFileAges> fAges;
};

} // namespace

// ---- construction ------------------------------------------------------------------------------

TKVXMLReader::TKVXMLReader(const Ref<IScanRoots>& pRoots)
    : fRoots(pRoots)
{
  // The raw form of the start event is used, so attributes arrive as the bytes of the tag. Where a
  // callee needs Qt's attribute list, the handlers convert it with pAttributes.Qt().
  OnStartElementRaw = [this](const QString&, const QString& pLocalName, const QString&,
                             const TXMLRawAttributes& pAttributes) { StartElement(pLocalName, pAttributes); };
  OnEndElement = [this](const QString&, const QString& pLocalName, const QString&) { EndElement(pLocalName); };
  fProgressControl = CreateProgressControl();
}

TKVXMLReader::~TKVXMLReader()
{
  // The check was queued with this reader as its cancellation indicator, so it is let go before
  // the rest of the reader is taken down.
  fIsAccessibleFuture = nullptr;
  CloseProgress();
}

Ref<IHierarchicalRoot> TKVXMLReader::Parse(const QString& pFileName)
{
  fFileName = pFileName;
  fCurrentObject = nullptr;
  // Has to come before the real read: OpenRoot gives these intervals to the new root before its
  // nodes are made. The file is opened twice for this.
  fFirstFileAges = PeekFileAges(pFileName);
  const Ref<IHierarchicalRoot> lRoot = ParseFile(pFileName);
  // The cached interfaces would otherwise hold on to the finished root for as long as the reader
  // lives. After a failure Terminate does the same.
  ForgetLookups();
  return lRoot;
}

// A first pass over the file that stops at the first FileAgeDistribution and returns its
// intervals. Null means that the file has none or could not be read that far.
Ref<IFileAges> TKVXMLReader::PeekFileAges(const QString& pFileName)
{
  const Ref<TxmlParserMS> lParser = Make<TxmlParserMS>();
  Ref<IFileAges> lAges;
  // The handler is stored in the parser itself. Capturing the counted reference there would make
  // the parser own itself and never be freed.
  TxmlParserMS* lRaw = lParser.get();
  lParser->OnStartElement = [&lAges, lRaw](const QString&, const QString& pLocalName, const QString&,
                                           const QXmlStreamAttributes& pAttributes) {
    if (Is(pLocalName, "DoCreateFileAges")) {
      // A date type of dtNone says that the file carries no age statistics, so the rest need not
      // be searched.
      if (Int64Attribute(pAttributes, "FileAgesDateType", dtLastChange) == dtNone)
        lRaw->StopParsing();
    } else if (Is(pLocalName, "FileAgeDistribution")) {
      lAges = TFileAges::CreateFromXML(pAttributes);
      lRaw->StopParsing();
    }
  };
  try {
    lParser->Parse(pFileName);
  } catch (const std::exception&) {
    // The read itself reports what is wrong with the file.
  }
  return lAges;
}

Ref<IHierarchicalRoot> TKVXMLReader::ReadRootFromXMLFile(const Ref<IScanRoots>& pRoots, const QString& pFileName,
                                                         QString* pErrorMessage, QString* pLimitedWarning)
{
  const Ref<TKVXMLReader> lReader = Make<TKVXMLReader>(pRoots);
  const Ref<IHierarchicalRoot> lRoot = lReader->Parse(pFileName);
  // After a cancellation by the user no error is shown. Otherwise the text goes to the caller's
  // string or, without one, to a dialog, and the root is not returned.
  if (!lReader->CanceledByUser() && !lReader->LastErrorMessage().isEmpty()) {
    if (pErrorMessage)
      *pErrorMessage = lReader->LastErrorMessage();
    else
      TDialog::ShowError(QString(), lReader->LastErrorMessage());
    return nullptr;
  }
  // The note on a limited export is given only to callers that pass a string for it; for the
  // others the root simply comes back.
  if (lRoot && !lReader->ReportIsFullExport() && pLimitedWarning)
    *pLimitedWarning =
        ResStr("The XML file \"%1\" includes information for directories limited to a certain directory level.")
            .arg(pFileName) +
        QStringLiteral("\n\n") + ResStr("Only the information of included directories will be shown.");
  // Items left out do not fail the read, but they are reported in either case: added to the
  // caller's warning after a blank line, or shown in a dialog.
  if (lRoot && lReader->LeftOutCount() > 0) {
    const QString lLeftOut =
        ResStr("%1 elements of the XML file \"%2\" were left out: they name items outside the scanned folder.")
            .arg(lReader->LeftOutCount())
            .arg(pFileName);
    if (!pLimitedWarning)
      TDialog::ShowError(ResStr("Warning"), lLeftOut);
    else
      *pLimitedWarning += (pLimitedWarning->isEmpty() ? QString() : QStringLiteral("\n\n")) + lLeftOut;
  }
  return lReader->CanceledByUser() ? nullptr : lRoot;
}

QString TKVXMLReader::HTMLDecode(const QString& pText)
{
  // Text without "&" is returned as it is, which spares most paths and titles the copy below.
  if (!pText.contains(QLatin1Char('&')))
    return pText;
  QString lResult;
  lResult.reserve(pText.size());
  qsizetype lIndex = 0;
  while (lIndex < pText.size()) {
    const QChar lChar = pText.at(lIndex);
    const qsizetype lEnd = lChar == QLatin1Char('&') ? pText.indexOf(QLatin1Char(';'), lIndex + 1) : -1;
    // The distance includes "&", so names of up to 11 characters are looked at; "&#x10FFFF;" has a
    // distance of 9. A lone "&" far from the next ";" is ordinary text and is copied.
    if (lEnd < 0 || lEnd - lIndex > 12) {
      lResult += lChar;
      ++lIndex;
      continue;
    }
    const QStringView lName = QStringView(pText).mid(lIndex + 1, lEnd - lIndex - 1);
    char32_t lCode = 0;
    if (lName == u"quot")
      lCode = '"';
    else if (lName == u"amp")
      lCode = '&';
    else if (lName == u"lt")
      lCode = '<';
    else if (lName == u"gt")
      lCode = '>';
    else if (lName == u"apos")
      lCode = '\'';
    else if (lName.startsWith(u'#')) {
      bool lOk = false;
      // "&#65;" and "&#x41;" both give "A".
      const uint lValue = lName.size() > 1 && (lName.at(1) == u'x' || lName.at(1) == u'X')
                              ? lName.mid(2).toUInt(&lOk, 16)
                              : lName.mid(1).toUInt(&lOk, 10);
      // Zero, the surrogate range D800 to DFFF and values above 10FFFF are no characters of their
      // own, so such a reference stays in the text as written.
      if (lOk && lValue > 0 && lValue <= 0x10FFFF && (lValue < 0xD800 || lValue > 0xDFFF))
        lCode = lValue;
    }
    // For an unknown name just the "&" is copied and the search goes on right behind it. In
    // "&x&amp;" the first try sees the name "x&amp" and fails; the real reference is still found
    // later, and the result is "&x&".
    if (lCode == 0) {
      lResult += lChar;
      ++lIndex;
      continue;
    }
    lResult += QString::fromUcs4(&lCode, 1);
    // Decoded text is not looked at again: "&amp;lt;" becomes "&lt;" and not "<".
    lIndex = lEnd + 1;
  }
  return lResult;
}

// ---- events ------------------------------------------------------------------------------------

void TKVXMLReader::HandleStartDocument()
{
  // State of one document. A reader used for a second file must not see patterns, sizes, dates or
  // root nesting of the first.
  TKVXMLParser::HandleStartDocument();
  fTopFiles = nullptr;
  fCurrentPatterns = nullptr;
  fCurrentPathPatterns.clear();
  fReadingPathPatterns = false;
  fXMLReportDate = TQivFileTime();
  // True means that a Folder tag makes a new node. OpenRoot sets it to false, which marks the
  // header of a root: the next Folder tag is then the root's own folder. Several elements are
  // taken only in one of the two phases.
  fNeedToAddFolder = true;
  fCurrentSizeArray = nullptr;
  fBulkSizeArray = nullptr;
  fPendingSizes.clear();
  fRootTypes.clear();
  fHoldsDifferences = false;
  fLeftOut = 0;
}

void TKVXMLReader::Fail(const QString& pMessage)
{
  // The text is built before Terminate, while the parser still stands at the faulty place.
  fLastErrorMessage = FileErrorMessage(pMessage, false) + QStringLiteral("\n") + ResStr("Line: ") +
                      QString::number(CurrentLine()) + QStringLiteral("; ") + ResStr("Column: ") +
                      QString::number(CurrentColumn());
  Terminate(false);
  // Fail does not return. Callers rely on this and use the value they tested without asking again.
  // EAbort passes through StartElement and EndElement as it is, so the position is not added
  // twice.
  throw EAbort(fLastErrorMessage);
}

bool TKVXMLReader::IsItemName(const QString& pName)
{
  // A name must be one step of a path: ".." would lead out of the folder, and a "/" would make two
  // steps of it. A backslash is let through, since file systems outside Windows allow it in names.
  return !pName.isEmpty() && pName != QLatin1String(".") && pName != QLatin1String("..") &&
         !pName.contains(QLatin1Char('/')) && !pName.contains(QChar(0));
}

void TKVXMLReader::CheckFolderName(const QString& pElement, const QString& pName)
{
  if (!IsItemName(pName))
    Fail(ResStr("The element \"%1\" gives a folder the name \"%2\", which no folder can have.").arg(pElement, pName));
}

void TKVXMLReader::CheckCounts(const QString& pElement, const TXMLRawAttributes& pAttributes)
{
  for (const TXMLRawAttributes::TItem& lAttribute : pAttributes) {
    // Attributes that hold no size or count, such as names and dates, are not looked at here.
    if (!IsCountAttributeName(lAttribute.Name))
      continue;
    int64_t lValue = 0;
    bool lValid = TXMLRawAttributes::PlainInt64(lAttribute.Value, lValue);
    const QString lText = QString::fromUtf8(lAttribute.Value.data(), qsizetype(lAttribute.Value.size()));
    // The same second reading as in NumberAttribute, so a value with blanks or an escape is judged
    // by the number it will later be read as.
    if (!lValid)
      lValid = NumberOfText(QStringView(lText), lValue);
    // Negative numbers are differences and pass only after an IsCompared element of this root was
    // true. Without that, Size="-5" ends the read, and so does an empty text.
    if (!lValid || (lValue < 0 && !fHoldsDifferences))
      Fail(ResStr("The attribute \"%1\" of the element \"%2\" holds \"%3\", which is no size or count.")
               .arg(QString::fromUtf8(lAttribute.Name.data(), qsizetype(lAttribute.Name.size())), pElement,
                    TXMLFileStream::DecodeText(lText)));
  }
}

// Compares texts alone and does not touch the disk; letter case counts. Without an open root
// nothing is inside.
bool TKVXMLReader::InsideRootTree(const QString& pPath) const
{
  if (!fCurrentObject)
    return false;
  QString lRoot = fCurrentObject->GetPath();
  // "\" delimits only the paths of a root in the Windows form.
  const QChar lDelimiter =
      !lRoot.contains(QLatin1Char('/')) && lRoot.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
  const auto lWithoutDelimiter = [lDelimiter](const QString& pText) {
    // "/data/" and "/data" become equal, while a lone "/" stays, as it is the whole root path.
    return pText.size() > 1 && pText.endsWith(lDelimiter) ? pText.chopped(1) : pText;
  };
  lRoot = lWithoutDelimiter(lRoot);
  const QString lPath = lWithoutDelimiter(pPath);
  if (lRoot.isEmpty() || lPath == lRoot)
    return !lRoot.isEmpty();
  // The position behind the delimiter. For the root "/data" it is 6, and "/data/a" has its
  // delimiter at index 5. "/database" has a "b" there and is outside. For the root "/" the
  // delimiter is part of the root, which gives 1.
  const qsizetype lStart = lRoot.endsWith(lDelimiter) ? lRoot.size() : lRoot.size() + 1;
  if (lPath.size() <= lStart || !lPath.startsWith(lRoot) || lPath.at(lStart - 1) != lDelimiter)
    return false;
  // Steps are checked singly, so "/data/../etc" is refused at its "..", and "/data//a" at its
  // empty step, although both begin with the root's path.
  for (const QString& lStep : lPath.sliced(lStart).split(lDelimiter))
    if (!IsItemName(lStep))
      return false;
  return true;
}

void TKVXMLReader::Terminate(bool pCanceledByUser)
{
  // May run twice for one failure, from Fail and again from the catch in
  // TKVXMLCompareReader::Parse. The second run finds fCurrentObject null and has no root left to
  // dispose of.
  TKVXMLParser::Terminate(pCanceledByUser);
  StopParsing();
  fIsAccessibleFuture = nullptr;
  // The root being built is no complete scan: it stops and disposes itself.
  if (fCurrentObject && fRootOpen)
    if (const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(fCurrentObject))
      lRoot->SetRootProperty(QStringLiteral("Terminated"), QVariant());
  // Cleared after the root was told, as the test above needs both fields. From here on the
  // remaining elements have no root to write to.
  fRootOpen = false;
  fCurrentObject = nullptr;
  fCurrentFolder = nullptr;
  fStoredPaths.clear();
  fCurrentSizeArray = nullptr;
  fBulkSizeArray = nullptr;
  fPendingSizes.clear();
  fTopFiles = nullptr;
  fNodesWithoutAges.clear();
  ForgetLookups();
}

void TKVXMLReader::StartElement(const QString& pName, const TXMLRawAttributes& pAttributes)
{
  if (IsTerminated())
    return;
  // The indicator is looked up once per root and the plain pointer remembers for which one. The
  // counter starts at 0, so the first element of a new root asks at once.
  if (fCurrentObject.get() != fRootCancellationOf) {
    fRootCancellation = Supports<ICancellationIndicator>(fCurrentObject);
    fRootCancellationOf = fCurrentObject.get();
    fStartsToCancellationCheck = 0;
  }
  // The root is asked every few elements (a question takes locks), and always before its
  // end finishes it.
  if (fRootCancellation && --fStartsToCancellationCheck <= 0) {
    fStartsToCancellationCheck = cCancellationCheckEvery;
    if (fRootCancellation->IsCancellationRequested()) {
      Terminate(true);
      return;
    }
  }
  try {
    HandleStartElement(pName, pAttributes);
  } catch (const EAbort&) {
    // Already reported by Fail or Refuse; wrapping it again would replace their text.
    throw;
  } catch (const std::exception& lError) {
    // Any other exception from the model or a converter becomes an error of the file, with the
    // line and column where it arose.
    Fail(ExceptionMessage(lError));
  }
}

void TKVXMLReader::EndElement(const QString& pName)
{
  if (IsTerminated())
    return;
  // Asked here without regard to the counter, because the end of Root leads to FinishRoot, which
  // would mark a cancelled root as a complete scan.
  if (fRootOpen && fRootCancellation && fCurrentObject.get() == fRootCancellationOf && Is(pName, "Root") &&
      fRootCancellation->IsCancellationRequested()) {
    Terminate(true);
    return;
  }
  try {
    HandleEndElement(pName);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& lError) {
    Fail(ExceptionMessage(lError));
  }
  // The collected text belongs to the element that has just ended; left in place, it would run
  // into the text of the next one.
  fCurrentTagContent.clear();
}

// ---- start tags --------------------------------------------------------------------------------

void TKVXMLReader::HandleStartElement(const QString& pName, const TXMLRawAttributes& pAttributes)
{
  // Elements of the current folder.
  if (fCurrentFolder && fCurrentObject) {
    // Can be null. The elements below are then still consumed, so that they are not taken for
    // something else further down.
    IViewTypeSetter* lSetter = FolderSetter();
    // Dates come as two 32-bit halves in attributes and so are settled at the start tag; other
    // columns come as element text and are settled in HandleFolderValue.
    if (Is(pName, "LastAccessDate") || Is(pName, "LastChangeDate") || Is(pName, "CreationDate")) {
      const TViewType lColumn =
          Is(pName, "LastAccessDate") ? vt_LastAccess : (Is(pName, "LastChangeDate") ? vt_LastChange : vt_CreationDate);
      if (lSetter)
        lSetter->SetValue(Own(lColumn), FileTimeVariant(FileTimeOf(pAttributes, "Low", "High")));
      return;
    }
    if (Is(pName, "SizeData")) {
      // The check precedes the reading because Int64Attribute would quietly turn a bad number into
      // 0.
      CheckCounts(pName, pAttributes);
      if (lSetter) {
        lSetter->SetValue(Own(vt_Size), QVariant::fromValue<qint64>(Int64Attribute(pAttributes, "Size")));
        lSetter->SetValue(Own(vt_Allocated), QVariant::fromValue<qint64>(Int64Attribute(pAttributes, "Allocated")));
        lSetter->SetValue(Own(vt_Files), QVariant::fromValue<qint64>(Int64Attribute(pAttributes, "Files")));
        lSetter->SetValue(CompressionStateColumn,
                          QVariant::fromValue<qint64>(int32_t(Int64Attribute(pAttributes, "Compression"))));
      }
      return;
    }
    if (Is(pName, "FileAgeDistribution")) {
      CheckCounts(pName, pAttributes);
      ReadFileAgeDistribution(pAttributes);
      return;
    }
  }
  if (Is(pName, "TExtensionSizeArray") || Is(pName, "TUserSizeArray")) {
    const Ref<IFolderData> lFolder = Supports<IFolderData>(fCurrentFolder);
    if (!lFolder || !fCurrentObject)
      Fail(ResStr("Folder not Assigned at begin of '%1' Node").arg(pName));
    // Sizes still waiting belong to the previous list and have to reach it before the target
    // changes.
    FlushSizes();
    fCurrentSizeArray =
        Is(pName, "TExtensionSizeArray") ? lFolder->GetExtensionSizeArray() : lFolder->GetUserSizeArray();
    // A plain pointer that fCurrentSizeArray keeps alive, so both are always set and cleared
    // together. It is null for another kind of array, whose items are then added one at a time.
    fBulkSizeArray = dynamic_cast<TCustomAssocSizeArray*>(fCurrentSizeArray.get());
    return;
  }
  if (Is(pName, "Item")) {
    // Items outside a list, or without a name, are passed over without an error.
    if (fCurrentSizeArray && HasAttribute(pAttributes, "name")) {
      CheckCounts(pName, pAttributes);
      if (!fBulkSizeArray) {
        const Ref<TSizeData> lSize = Make<TSizeData>();
        lSize->ReadFromXML(pAttributes);
        fCurrentSizeArray->AddSizes(Attribute(pAttributes, "name"), lSize);
      } else {
        // The items of one list are added together; the sizes of each are read into one
        // object, cleared before.
        if (!fItemSize)
          fItemSize = Make<TSizeData>();
        fItemSize->SetSize(0);
        fItemSize->SetAllocated(0);
        fItemSize->SetFiles(0);
        fItemSize->ReadFromXML(pAttributes);
        fPendingSizes.emplace_back(
            ItemName(*pAttributes.Find("name")),
            TStatisticValues{fItemSize->GetFiles(), fItemSize->GetSize(), fItemSize->GetAllocated()});
        // Bounds the memory that a very long list can take; FlushSizes may run several times for
        // one list, as sizes are added to those already there.
        if (fPendingSizes.size() >= cMaxPendingSizes)
          FlushSizes();
      }
    }
    return;
  }
  if (Is(pName, "Root")) {
    // A Root without a type, or with the type "TRoot", counts as a file system root.
    QString lType =
        HasAttribute(pAttributes, "Type") ? Attribute(pAttributes, "Type") : QStringLiteral("TFileSystemRoot");
    if (Is(lType, "TRoot"))
      lType = QStringLiteral("TFileSystemRoot");
    // A stack of the open Root elements, true for an aggregate. Inside a member of a grouped file
    // it holds true, false; the end of each Root takes one entry off, so AddRoot and the end tag
    // know which kind they are in.
    fRootTypes.append(Is(lType, "TVirtualRoot"));
    HandleRootType(lType);
    fRootDetected = true;
    return;
  }
  if (Is(pName, "Folder")) {
    if (!fCurrentObject || !fRootOpen)
      Fail(ResStr("Folder not Assigned at begin of '%1' Node").arg(pName));
    // The root brought its folder along when it was opened, so the first Folder tag makes no node
    // and just selects it.
    if (!fNeedToAddFolder) {
      // The root's own folder element.
      fNeedToAddFolder = true;
      fCurrentObject->SetState(fCurrentObject->GetState() & ~rsInitializing);
      fCurrentFolder = fCurrentObject->GetRootFolder();
      // The bottom of the stack has an empty stored path, so DecideStoredPath never changes the
      // root's own path. TreePath is the base from which the children's paths are built.
      fStoredPaths.append(TStoredPath{});
      if (fCurrentFolder)
        fStoredPaths.last().TreePath = fCurrentFolder->GetFullPath();
      // No intervals are known yet, neither from the first pass nor from a distribution of this
      // root. The node is noted and gets them in ReadFileAgeDistribution.
      if (!fFileAges && !fFirstAgesGiven && fCurrentFolder)
        fNodesWithoutAges.append(fCurrentFolder);
      // While set, a Path element is a value of the folder and does not open a root.
      fInFolderTag = true;
      return;
    }
    if (!fCurrentFolder)
      Fail(ResStr("Folder not Assigned at begin of '%1' Node").arg(pName));
    const bool lFilesNode = BooleanAttribute(pAttributes, "IsFilesNode", false);
    const QString lPath = Attribute(pAttributes, "fullpath");
    // The node that collects a folder's files is no folder of its own and does not move the
    // progress bar. The user's cancellation in the progress window is noticed here.
    if (!lFilesNode && fProgressControl) {
      if (fProgressControl->IsCancellationRequested()) {
        Terminate(true);
        return;
      }
      fProgressControl->StepIt(1, QString(), QString());
    }
    // The parent's path is settled before its first child is made.
    if (!fStoredPaths.isEmpty())
      DecideStoredPath(fStoredPaths.size() - 1);
    // The first argument is parent and result at once: afterwards fCurrentFolder is the new child.
    CreateNode(fCurrentFolder, lPath, lFilesNode ? htFileCollection : htFolder);
    // Keeps the name the node has now. DecideStoredPath compares it later to see whether a Name
    // element has renamed the node since. A file collection gets no stored path.
    fStoredPaths.append(
        TStoredPath{lFilesNode ? QString() : lPath, false, fCurrentFolder->GetObjectName(), QString(), {}});
    if (!fFileAges && !fFirstAgesGiven)
      fNodesWithoutAges.append(fCurrentFolder);
    fInFolderTag = true;
    return;
  }
  if (Is(pName, "TPatternList")) {
    fCurrentPatterns = Ref<IPatterns>(
        Make<TPatternList>(BooleanOf(Attribute(pAttributes, "EmptyPatternListMatchesAll"), false), ptyInclude, false)
            .get());
    return;
  }
  if (Is(pName, "Pattern")) {
    // Pattern elements outside a TPatternList are ignored. The text form used inside
    // ExcludePatterns and IncludePatterns is read at its end tag instead.
    if (fCurrentPatterns)
      fCurrentPatterns->Add(Ref<IPattern>(TCustomPattern::CreateForXML(pAttributes.Qt()).get()));
    return;
  }
  if (Is(pName, "ExcludePatterns") || Is(pName, "IncludePatterns")) {
    // From here until the matching end tag the text of the pattern elements is collected. The flag
    // fPathPatternsExclude remembers which side they belong to.
    fReadingPathPatterns = true;
    fPathPatternsExclude = Is(pName, "ExcludePatterns");
    fCurrentPathPatterns.clear();
    return;
  }
  if (Is(pName, "TTopSizeFileList")) {
    BeginTopFiles();
    return;
  }
  if (Is(pName, "TopFile")) {
    if (fTopFiles)
      CheckCounts(pName, pAttributes);
    AddTopFile(pAttributes.Qt());
    return;
  }
  if (Is(pName, "DoCreateFileAges")) {
    // Only in the header: once the tree has begun, a change of the date type (which
    // replaces the root's tree) is not taken.
    if (!fCurrentObject || fNeedToAddFolder)
      return;
    // A missing attribute means the date of the last change, as does a text that is no number.
    const int64_t lType = HasAttribute(pAttributes, "FileAgesDateType")
                              ? Int64Attribute(pAttributes, "FileAgesDateType", dtLastChange)
                              : int64_t(dtLastChange);
    SetRootValue(QStringLiteral("FileAgesDateType"), QString::number(lType));
    // Setting the date type may have replaced the root's tree, so the folder is fetched again; the
    // old reference would lead into the dropped tree.
    fCurrentFolder = fCurrentObject->GetRootFolder();
    return;
  }
}

// ---- end tags ----------------------------------------------------------------------------------

void TKVXMLReader::HandleEndElement(const QString& pName)
{
  const QString lText = TXMLFileStream::DecodeText(fCurrentTagContent);
  if (fReadingPathPatterns) {
    if (Is(pName, "pattern")) {
      fCurrentPathPatterns.append(lText);
      return;
    }
    if (Is(pName, "ExcludePatterns") || Is(pName, "IncludePatterns")) {
      fReadingPathPatterns = false;
      // The list is complete only now. Its patterns go to one side of the filter and the other
      // side stays empty.
      AddPatterns(fPathPatternsExclude ? TPatternList::CreateFor(QStringList(), fCurrentPathPatterns)
                                       : TPatternList::CreateFor(fCurrentPathPatterns, QStringList()));
      fCurrentPathPatterns.clear();
      return;
    }
  }
  if (Is(pName, "TPatternList")) {
    AddPatterns(fCurrentPatterns);
    fCurrentPatterns = nullptr;
    return;
  }
  if (Is(pName, "TExtensionSizeArray") || Is(pName, "TUserSizeArray")) {
    // The last items of the list are still waiting and need the array that is dropped next.
    FlushSizes();
    fCurrentSizeArray = nullptr;
    fBulkSizeArray = nullptr;
    return;
  }
  if (Is(pName, "TTopSizeFileList")) {
    fTopFiles = nullptr;
    return;
  }
  if (Is(pName, "Version")) {
    // Just the first word is parsed, so an addition after a blank does not matter. AddRoot needs
    // the version, which therefore has to stand before the Path in the file.
    fLastSeenVersion = TVersion::Parse(lText.trimmed().section(QLatin1Char(' '), 0, 0));
    return;
  }
  if (Is(pName, "DateISO")) {
    // An unreadable date leaves the empty time, not the one of an earlier element.
    fXMLReportDate = TQivFileTime();
    const QDateTime lDate = QDateTime::fromString(lText.trimmed(), Qt::ISODateWithMs);
    if (lDate.isValid()) {
      const qint64 lMs = lDate.toMSecsSinceEpoch();
      // C++ division rounds towards zero, but the part below a second must not be negative. For
      // -1500 ms the quotient is -1 and the remainder -500; the result is second -2 plus 500 ms,
      // given as 500000000 ns.
      fXMLReportDate = TQivFileTime::FromUnixTime(lMs / 1000 - (lMs % 1000 < 0 ? 1 : 0),
                                                  uint32_t(((lMs % 1000) + 1000) % 1000) * 1000000u);
    }
    return;
  }
  // Before a root is open this is the report's date, which OpenRoot stores as the scan time.
  // Inside a root the same name falls through and ends as a value of the root.
  if (Is(pName, "Date") && !fRootOpen) {
    fXMLReportDate = lText.trimmed().isEmpty() ? TQivFileTime() : TQivFileTime::FromString(lText.trimmed());
    return;
  }
  // Counts as a root's path only after a Root tag was seen and outside a folder. An empty one
  // opens nothing, and the elements that follow find no open root.
  if (Is(pName, "Path") && !fInFolderTag) {
    if (fRootDetected && !lText.isEmpty())
      AddRoot(lText);
    return;
  }
  if (Is(pName, "Root")) {
    // Taken off the stack even if the Root never opened anything, so that the nesting stays right.
    // The end of an aggregate finishes no root, since its members were finished one by one.
    const bool lAggregate = !fRootTypes.isEmpty() && fRootTypes.takeLast();
    if (!lAggregate && fRootOpen)
      FinishRoot();
    return;
  }
  if (!fCurrentObject || !fRootOpen)
    return; // other header elements before the root exists
  if (Is(pName, "Folder")) {
    if (!fCurrentFolder)
      Fail(ResStr("Folder not Assigned at end of '%1' Node").arg(pName));
    // A folder's name is final at its end: one no folder can have, or one of a sibling
    // (two items of one path), ends the read.
    if (fStoredPaths.size() > 1 && fCurrentFolder->GetHierarchicalObjectType() == htFolder) {
      const QString lName = fCurrentFolder->GetObjectName();
      CheckFolderName(pName, lName);
      // The names are kept in the parent's entry, one below the top, and vanish with it. Letter
      // case counts, so "A" and "a" are two folders.
      QSet<QString>& lSiblings = fStoredPaths[fStoredPaths.size() - 2].FolderNames;
      if (lSiblings.contains(lName))
        Fail(ResStr("The element \"%1\" gives a second folder of one parent the name \"%2\".").arg(pName, lName));
      lSiblings.insert(lName);
    }
    // The statistics stay at the node that carries them: the tree sums them upward when
    // asked, so nothing is added to the parent here.
    if (!fStoredPaths.isEmpty()) {
      // A folder without sub-folders has not had its path settled yet. This needs its entry and
      // fCurrentFolder, so it has to happen before both move up.
      DecideStoredPath(fStoredPaths.size() - 1);
      fStoredPaths.removeLast();
    }
    // The node has all its values now; CreateNode had marked it as being scanned.
    fCurrentFolder->ChangeFolderStatesInterlocked({}, {fsScanning});
    fCurrentFolder = fCurrentFolder->GetParent();
    fInFolderTag = false;
    return;
  }
  // A name after sub-folders: these keep the paths they have (a new name of a folder
  // drops the path it was made with, but not those of the folders below it).
  const bool lLateName =
      fCurrentFolder && fNeedToAddFolder && Is(pName, "Name") && !fStoredPaths.isEmpty() && fStoredPaths.last().Decided;
  // Has to run before HandleFolderValue applies the new name, as the children's present paths can
  // be asked for only until then.
  if (lLateName)
    KeepChildPaths();
  if (fCurrentFolder && fNeedToAddFolder && fStoredPaths.size() > 1 && Is(pName, "Name") &&
      fCurrentFolder->GetHierarchicalObjectType() == htFolder)
    CheckFolderName(pName, lText);
  // False means that the tag is no stored column of a folder; it may still be one of the names
  // handled below.
  if (fCurrentFolder && fNeedToAddFolder && HandleFolderValue(pName, lText)) {
    // Children that follow build their paths on this text, which still had the old name in it.
    if (lLateName)
      fStoredPaths.last().TreePath = fCurrentFolder->GetFullPath();
    return;
  }
  if (Is(pName, "Title")) {
    // Only the header's title names the root; a title column of a folder does not.
    if (fNeedToAddFolder)
      return;
    SetRootValue(pName, HTMLDecode(lText));
    return;
  }
  if (Is(pName, "FoldersCount")) {
    // The first readable count of a root is used. An unreadable one leaves the field unset, so a
    // later element gets another try.
    if (fFoldersCount == NoPlainValue) {
      bool lOk = false;
      const int64_t lCount = lText.trimmed().toLongLong(&lOk);
      if (lOk)
        fFoldersCount = lCount;
      int64_t lMax = fFoldersCount;
      if (lMax == NoPlainValue && fCurrentFolder)
        lMax = fCurrentFolder->GetPlainValue(Own(vt_Folders));
      if (fProgressControl) {
        // The bar takes a 32-bit maximum: a count of 3 becomes 10, and one beyond INT32_MAX is cut
        // to that.
        fProgressControl->SetMax(int32_t(std::clamp<int64_t>(lMax, 10, INT32_MAX)));
        fProgressControl->SetCaption(ResStr("Reading XML file"));
        fProgressControl->Show();
        fCloseProgressOnTerminate = true;
      }
    }
    return;
  }
  if (Is(pName, "IsFullExport")) {
    // An unreadable text counts as a full export, so it causes no warning.
    fReportIsFullExport = BooleanOf(lText, true);
    return;
  }
  // Lets CheckCounts accept negative numbers in the elements that follow. OpenRoot resets it, so
  // it holds for one root. The element is still passed on as a value of the root.
  if (Is(pName, "IsCompared"))
    fHoldsDifferences = BooleanOf(lText, false);
  SetRootValue(pName, lText);
}

// ---- the root ----------------------------------------------------------------------------------

void TKVXMLReader::HandleRootType(const QString& pTypeName)
{
  if (!Is(pTypeName, "TVirtualRoot"))
    return;
  Ref<IScanGroupingSettings> lGrouping;
  // Without a registered setting the file is read all the same, just without switching the
  // grouping on.
  if (TQivGlobalContainer::TryResolve(lGrouping) && lGrouping)
    lGrouping->SetGroupScans(true);
  fVirtualRootDetected = true;
}

void TKVXMLReader::AddRoot(const QString& pPath)
{
  // The aggregate root of a grouped file gets no root of its own: its members do.
  if (!fRootTypes.isEmpty() && fRootTypes.last())
    return;
  if (fRootOpen)
    Fail(ResStr("A root starts inside another root."));
  if (fProgressControl)
    fProgressControl->SetCaption(ResStr("Reading XML file") + QStringLiteral(" \"") + pPath + QLatin1Char('"'));
  const QString lPath = fLastSeenVersion >= TVersion(9, 0, 2, 0) ? HTMLDecode(pPath) : pPath;
  const Ref<IHierarchicalRoot> lRoot = OpenRoot(lPath, true);
  fCurrentFolder = lRoot->GetRootFolder();
  const QString lProtocol = lRoot->GetFormattedString(Own(vt_ProtocolPrefix));
  // For these prefixes a background check finds out whether the place still exists, while the file
  // is being read. FinishRoot collects the answer; for other roots it assumes that they can be
  // reached.
  if (Is(lProtocol, "file:") || Is(lProtocol, "webdav:") || Is(lProtocol, "vdisk:"))
    if (fCurrentFolder)
      fIsAccessibleFuture =
          TCheckIfExists::CreateAndQueue(Ref<IHierarchicalObject>(fCurrentFolder), Ref<ICancellationIndicator>(this));
  fRootDetected = true;
}

Ref<IHierarchicalRoot> TKVXMLReader::OpenRoot(const QString& pPath, bool pShow)
{
  const Ref<IHierarchicalRoot> lRoot =
      fRoots->CreateRootIfNotExists(TXMLParseHelper::BuildProtocolString(pPath), pShow);
  const Ref<IKorvalinRoot> lKorvalinRoot = Supports<IKorvalinRoot>(lRoot);
  if (!lKorvalinRoot) {
    // A root of a kind that cannot take the file's values is removed from the list again before
    // the read fails.
    if (lRoot)
      fRoots->RemoveRoot(lRoot);
    Fail(ResStr("This path type is not supported: %1").arg(pPath));
  }
  fCurrentObject = lRoot;
  fRootOpen = true;
  fRootTitle.clear();
  fFirstAgesGiven = false;
  // Given before any node is made, so that all nodes of the tree count in the same intervals.
  // fFirstAgesGiven tells the later steps that no node has to be supplied afterwards.
  if (fFirstFileAges)
    if (const Ref<IFileAgeProvider> lAges = Supports<IFileAgeProvider>(lRoot)) {
      lAges->SetFileAges(fFirstFileAges);
      fFirstAgesGiven = true;
    }
  lKorvalinRoot->SetRootProperty(QStringLiteral("IsPreviousState"), true);
  if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(lRoot))
    lSetter->SetValue(RootScanTimeColumn, FileTimeVariant(fXMLReportDate));
  // The first distribution of this root is to be read anew; values of the previous root in the
  // file must not carry over.
  fFileAges = nullptr;
  fFoldersCount = NoPlainValue;
  fHoldsDifferences = false;
  fNodesWithoutAges.clear();
  fStoredPaths.clear();
  // Starts the header phase: the next Folder tag is the root's own.
  fNeedToAddFolder = false;
  return lRoot;
}

void TKVXMLReader::FinishRoot()
{
  const Ref<IHierarchicalRoot> lRoot = fCurrentObject;
  if (const Ref<IKorvalinRoot> lKorvalinRoot = Supports<IKorvalinRoot>(lRoot))
    lKorvalinRoot->SetRootProperty(QStringLiteral("Root"), QString());
  if (!fRootTitle.isEmpty())
    if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(lRoot))
      lSetter->SetValue(Own(vt_Title), fRootTitle);
  // Stays true when no check was queued.
  bool lAccessible = true;
  if (fIsAccessibleFuture) {
    // At most 5 s; the check of a local path ends at once, and so does the wait.
    bool lValue = false;
    // A timeout, a failed check and a negative answer all count as not reachable. The tree is
    // still shown, but without rsModifiable.
    lAccessible = fIsAccessibleFuture->TryGetValue(5000, lValue) == TTaskStatus::Completed && lValue;
    fIsAccessibleFuture = nullptr;
  }
  // Read to its end, the root no longer initializes, also when the file gave it no folder.
  TRootStates lState = (lRoot->GetState() | rsScanFinished) & ~(rsScanning | rsInitializing);
  lState = lAccessible ? (lState | rsModifiable) : (lState & ~rsModifiable);
  lRoot->SetState(lState);
  fRootOpen = false;
  fCurrentFolder = nullptr;
  fStoredPaths.clear();
  fNodesWithoutAges.clear();
  // Ends the header phase. A Folder tag that follows without a new root is refused by the test of
  // fRootOpen.
  fNeedToAddFolder = true;
}

void TKVXMLReader::SetRootValue(const QString& pName, const QString& pValue)
{
  if (!fCurrentObject || !fRootOpen)
    return;
  // Every element end that is no column of a folder comes here: the root's setter is looked
  // up once per root.
  if (fCurrentObject.get() != fRootSetterOf) {
    fRootSetter = Supports<IViewTypeSetter>(fCurrentObject);
    fRootSetterOf = fCurrentObject.get();
  }
  IViewTypeSetter* lSetter = fRootSetter.get();
  // Text that is no number gives the default, so one bad header value does not end the read.
  auto lNumber = [&pValue](int64_t pDefault) {
    bool lOk = false;
    const int64_t lValue = pValue.trimmed().toLongLong(&lOk);
    return QVariant::fromValue<qint64>(lOk ? lValue : pDefault);
  };
  if (Is(pName, "FileAgesDateType")) {
    // The date type replaces the root's tree: only before the tree begins. The intervals
    // are the file's, taken from its first distribution.
    if (fNeedToAddFolder || !lSetter)
      return;
    lSetter->SetValue(RootFileAgesDateTypeColumn, lNumber(dtLastChange));
    // The setter has replaced the tree, so the old root folder is no longer the right one.
    fCurrentFolder = fCurrentObject->GetRootFolder();
  } else if (Is(pName, "BytesPerCluster")) {
    if (lSetter)
      lSetter->SetValue(RootClusterSizeColumn, lNumber(0));
  } else if (Is(pName, "TotalBytesOnDrive") || Is(pName, "UsedBytesOnDrive")) {
    if (lSetter)
      lSetter->SetValue(TShellColumns::Volume_TotalSpace(), lNumber(0));
  } else if (Is(pName, "FreeBytesOnDrive")) {
    if (lSetter)
      lSetter->SetValue(TShellColumns::Volume_FreeSpace(), lNumber(0));
  } else if (Is(pName, "ExcludedObjects")) {
    if (lSetter)
      lSetter->SetValue(RootExcludedObjectsColumn, QVariant::fromValue<qint64>(int32_t(lNumber(0).toLongLong())));
  } else if (Is(pName, "Title")) {
    // Kept as well, because FinishRoot sets the title once more when the tree is complete.
    fRootTitle = pValue;
    if (lSetter)
      lSetter->SetValue(Own(vt_Title), pValue);
  } else if (Is(pName, "Filesystem") || Is(pName, "IsCompared") || Is(pName, "Date") ||
             Is(pName, "DoExtensionsStatistics") || Is(pName, "DoUsersStatistics")) {
    // The names that steer the root's life ("IsPreviousState", "Root", "Terminated") are
    // the reader's own calls, never taken from the file.
    if (const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(fCurrentObject))
      lRoot->SetRootProperty(pName, pValue);
  }
}

// ---- largest files -----------------------------------------------------------------------------

void TKVXMLReader::BeginTopFiles()
{
  // Null for a root that keeps no such list; its TopFile elements are then passed over.
  fTopFiles = fRootOpen ? Supports<ITopSizeList>(fCurrentObject) : nullptr;
}

void TKVXMLReader::AddTopFile(const QXmlStreamAttributes& pAttributes)
{
  if (!fTopFiles || !fCurrentObject)
    return;
  // The size is one number or two 32-bit halves: SizeHigh 1 and SizeLow 0 give 4294967296.
  const int64_t lSize = HasAttribute(pAttributes, "Size")
                            ? Int64Attribute(pAttributes, "Size")
                            : int64_t((uint64_t(UInt32Attribute(pAttributes, "SizeHigh")) << 32) |
                                      UInt32Attribute(pAttributes, "SizeLow"));
  // Empty files and negative sizes have no place among the largest files. They are dropped without
  // being counted as left out.
  if (lSize <= 0)
    return;
  // The list names files for the user to act on: only files of the root's tree.
  const QString lPath = Attribute(pAttributes, "Path");
  const QString lName = Attribute(pAttributes, "name");
  // Does not end the read. The count is reported by ReadRootFromXMLFile.
  if (!IsItemName(lName) || !InsideRootTree(lPath)) {
    ++fLeftOut;
    return;
  }
  const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(fCurrentObject);
  lItem->SetPath(lPath);
  lItem->SetName(lName);
  lItem->SetSize(lSize);
  // A file without an allocated size is taken to occupy its own size.
  lItem->SetAllocated(HasAttribute(pAttributes, "Allocated") ? Int64Attribute(pAttributes, "Allocated") : lSize);
  lItem->SetFiles(1);
  lItem->SetValue(Own(vt_LastChange), FileTimeVariant(FileTimeOf(pAttributes, "LastChangeLow", "LastChangeHigh")));
  lItem->SetValue(Own(vt_LastAccess), FileTimeVariant(FileTimeOf(pAttributes, "LastAccessLow", "LastAccessHigh")));
  // Unlike the two dates before it, this one is a single 64-bit number.
  lItem->SetValue(Own(vt_CreationDate), QVariant::fromValue<qint64>(Int64Attribute(pAttributes, "CreationDate")));
  lItem->SetValue(Own(vt_Attributes),
                  QVariant::fromValue<qint64>(qint64(AttributesOfText(Attribute(pAttributes, "FileAttributes")))));
  fTopFiles->AddItem(Ref<IHierarchicalBase>(lItem.get()), false);
}

// ---- folders -----------------------------------------------------------------------------------

IViewTypeSetter* TKVXMLReader::FolderSetter()
{
  // The lookup is done once per folder, though many values of a folder come through here. The
  // pointer returned belongs to the cache and holds until the current folder changes.
  if (fCurrentFolder.get() != fFolderSetterOf) {
    fFolderSetter = Supports<IViewTypeSetter>(fCurrentFolder);
    fFolderSetterOf = fCurrentFolder.get();
  }
  return fFolderSetter.get();
}

void TKVXMLReader::ForgetLookups()
{
  // Each interface goes together with the pointer that says whose it is. A pointer left behind
  // could equal the address of a later object and bring back the wrong setter.
  fRootCancellation = nullptr;
  fRootCancellationOf = nullptr;
  fFolderSetter = nullptr;
  fFolderSetterOf = nullptr;
  fRootSetter = nullptr;
  fRootSetterOf = nullptr;
}

bool TKVXMLReader::HandleFolderValue(const QString& pTag, const QString& pText)
{
  IViewTypeSetter* lSetter = FolderSetter();
  if (!lSetter)
    return false;
  if (Is(pTag, "Attributes")) {
    TAttributes lAttributes = AttributesOfText(pText);
    // A folder keeps the directory bit whatever the file says: "32" becomes 0x30, and unreadable
    // text becomes 0x10.
    if (fCurrentFolder->GetHierarchicalObjectType() == htFolder)
      lAttributes |= cDirectoryAttribute;
    lSetter->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(qint64(lAttributes)));
    return true;
  }
  if (Is(pTag, "FolderState")) {
    bool lOk = false;
    const uint lState = pText.trimmed().toUInt(&lOk);
    // Of the saved states just this one is taken over. The others are ignored, so a file cannot
    // mark a node as being scanned.
    if (lOk && (lState & (1u << fsContainsLongPaths)) != 0)
      fCurrentFolder->ChangeFolderStatesInterlocked({fsContainsLongPaths}, {});
    return true;
  }
  // The column of a tag, looked up once per name (the names of a file are few; a file of
  // many made-up names is looked up name by name past the bound).
  TShellColumnId lColumn;
  bool lKnown;
  // The parser hands every name as one shared text: a name met lately is found by its data
  // (the entry keeps a copy, so the data cannot be freed and reused for another text).
  TTagColumn& lRecent =
      fRecentTagColumns[(reinterpret_cast<uintptr_t>(pTag.constData()) >> 4) % fRecentTagColumns.size()];
  // Comparing the address and length avoids hashing the name. A miss costs little: the map below
  // is asked and the slot is then overwritten.
  if (lRecent.Tag.constData() == pTag.constData() && lRecent.Tag.size() == pTag.size()) {
    lKnown = lRecent.Known;
    lColumn = lRecent.Column;
  } else {
    const auto lCached = fColumnsOfTags.constFind(pTag);
    if (lCached != fColumnsOfTags.cend()) {
      lKnown = lCached->first;
      lColumn = lCached->second;
    } else {
      // Names that are no column are remembered too, as header names come here again and again.
      lKnown = TColumn::GetViewTypeByXMLTagName(pTag, lColumn);
      if (fColumnsOfTags.size() < 256)
        fColumnsOfTags.insert(pTag, {lKnown, lColumn});
    }
    lRecent = TTagColumn{pTag, lKnown, lColumn};
  }
  if (!lKnown)
    return false;
  // For these the answer is false although the column is known. The caller then treats the tag
  // like an unknown one, and SetRootValue ignores the names it does not list.
  switch (TMetaDataHelper::AsViewType(lColumn)) {
  // Computed from the tree, never stored.
  case vt_DirLevel:
  case vt_AverageFileSize:
  case vt_CompressionRate:
  case vt_PathLength:
  case vt_PathWithoutName:
  case vt_DisplayPathWithoutName:
  case vt_Percent:
  case vt_Title:
  case vt_CurrentDate:
  case vt_Annotation: return false;
  default: break;
  }
  // The text is passed on as it stands; turning it into the column's type is left to the setter.
  lSetter->SetValue(lColumn, pText);
  return true;
}

void TKVXMLReader::CreateNode(Ref<IHierarchicalElement>& pFolder, const QString& pPath, THierarchicalObjectType pType)
{
  const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(fCurrentObject);
  const Ref<IFolderData> lNode = TCustomFolderData::CreateChild(pFolder, lRoot.get(), pType, nullptr);
  const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lNode);
  if (!lElement)
    Fail(ResStr("Folder not Assigned at begin of '%1' Node").arg(QStringLiteral("Folder")));
  // The node takes its name from the stored path (its "Name" element follows); its full
  // path is derived from its parent's, as a scanned node's is, and not kept per node.
  if (pType != htFileCollection && !pPath.isEmpty())
    if (const QString lName = TNodeValues::NameOfPath(pPath, true); !lName.isEmpty()) {
      // Checked before the name is set, so a name with a path step in it never reaches the tree.
      CheckFolderName(QStringLiteral("Folder"), lName);
      if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(lElement))
        lSetter->SetValue(Own(vt_Name), lName);
    }
  // Virtual: the comparing reader adds a state of its own to its nodes.
  lElement->ChangeFolderStatesInterlocked(NewNodeStates(), {});
  pFolder = lElement;
}

void TKVXMLReader::DecideStoredPath(qsizetype pLevel)
{
  TStoredPath& pStored = fStoredPaths[pLevel];
  // Settled once, either before the first child is made or at the folder's end. Both callers pass
  // the top of the stack, since the rest of the method works on fCurrentFolder, which belongs to
  // that entry.
  if (pStored.Decided)
    return;
  pStored.Decided = true;
  if (pStored.Path.isEmpty() || !fCurrentFolder)
    return;
  // The path the tree gives, below the parent's (settled before this node was made).
  const bool lParentKnown = pLevel > 0 && !fStoredPaths.at(pLevel - 1).TreePath.isEmpty();
  // Building on the parent's known path avoids walking up to the root for each folder of a deep
  // tree.
  pStored.TreePath = lParentKnown ? BuildEncodedFullPath(fCurrentFolder, fStoredPaths.at(pLevel - 1).TreePath)
                                  : fCurrentFolder->GetFullPath();
  // A node holds the file's path while its name is the one the path gave it; a "Name"
  // element that renamed it leaves it the path of its place in the tree. The path is kept
  // only where it is not that one anyway (a file written by hand or by another program).
  if (fCurrentFolder->GetObjectName() != pStored.PathName || pStored.TreePath == pStored.Path)
    return;
  // A path outside the root's tree is not the node's: it keeps the path of its place.
  if (!InsideRootTree(pStored.Path)) {
    ++fLeftOut;
    return;
  }
  if (IViewTypeSetter* lSetter = FolderSetter())
    lSetter->SetValue(Own(vt_FullPath), pStored.Path);
  // Children are to build on the path that the node now reports.
  pStored.TreePath = pStored.Path;
}

void TKVXMLReader::FlushSizes()
{
  if (fPendingSizes.empty())
    return;
  // Taken out before they are added: a failing list leaves nothing waiting. The vector goes
  // back afterwards, to be filled again without growing.
  std::vector<std::pair<QString, TStatisticValues>> lItems;
  // The swap leaves fPendingSizes empty before anything can throw.
  lItems.swap(fPendingSizes);
  if (fBulkSizeArray)
    fBulkSizeArray->AddSizesOf(lItems);
  lItems.clear();
  // A cleared vector keeps its memory, which is what goes back here.
  fPendingSizes.swap(lItems);
}

QString TKVXMLReader::ItemName(std::string_view pBytes)
{
  // Long names seldom repeat and would make the cache large, so they are decoded each time.
  if (pBytes.size() > 32)
    return TXMLFileStream::DecodeText(QString::fromUtf8(pBytes.data(), qsizetype(pBytes.size())));
  uint32_t lHash = 2166136261u;
  for (const char c : pBytes)
    lHash = (lHash ^ uint8_t(c)) * 16777619u;
  // One slot per hash value; the mask picks it and needs a power of two as the number of slots. A
  // name that falls on a taken slot replaces the old one. Because the bytes are compared in full,
  // a collision costs time but never gives a wrong text.
  TItemName& lEntry = fItemNames[lHash & (fItemNames.size() - 1)];
  if (!lEntry.Made || lEntry.Bytes != pBytes) {
    lEntry.Text = TXMLFileStream::DecodeText(QString::fromUtf8(pBytes.data(), qsizetype(pBytes.size())));
    lEntry.Bytes.assign(pBytes);
    lEntry.Made = true;
  }
  return lEntry.Text;
}

void TKVXMLReader::KeepChildPaths()
{
  const Ref<IFolderData> lFolder = Supports<IFolderData>(fCurrentFolder);
  if (!lFolder || !lFolder->GetSubFolders())
    return;
  const Ref<IEnumerator<Ref<IFolderData>>> lChildren = lFolder->GetSubFolders()->GetEnumerator();
  while (lChildren->MoveNext()) {
    const Ref<IFolderData> lChild = lChildren->GetCurrent();
    auto* lElement = dynamic_cast<TBaseHierarchicalElement*>(lChild.get());
    QVariant lCached;
    // File collections have no path of their own to keep, and a child that already holds a full
    // path needs nothing.
    if (!lElement || lElement->GetHierarchicalObjectType() != htFolder ||
        lElement->TryGetMetaData(Own(vt_FullPath), lCached))
      continue;
    const QString lName = lElement->GetObjectName();
    // Asked while the parent still has its old name, and written into the child so that the coming
    // rename does not change it.
    lElement->SetValue(Own(vt_FullPath), lElement->GetFullPath());
    // Setting a path can change the name as well; the one read from the file is put back.
    if (lElement->GetObjectName() != lName)
      lElement->SetValue(Own(vt_Name), lName);
  }
}

TFolderStates TKVXMLReader::NewNodeStates()
{
  return {fsScanning, fsIsXMLImport};
}

// ---- statistics and patterns -------------------------------------------------------------------

void TKVXMLReader::ReadFileAgeDistribution(const TXMLRawAttributes& pAttributes)
{
  if (!fFileAges) {
    // The first distribution of a root fixes the intervals for the whole root; later ones are read
    // into these.
    fFileAges = TFileAges::CreateFromXML(pAttributes.Qt());
    // Intervals given to the root before its tree was made stay: its nodes count in them.
    if (!fFirstAgesGiven)
      if (const Ref<IFileAgeProvider> lProvider = Supports<IFileAgeProvider>(fCurrentObject))
        lProvider->SetFileAges(fFileAges);
    // The nodes made before the intervals were known take them now (empty).
    for (const Ref<IHierarchicalElement>& lNode : std::exchange(fNodesWithoutAges, {}))
      if (const Ref<IFolderData> lFolder = Supports<IFolderData>(lNode))
        lFolder->AssignDistributions(Make<TAgeIntervalsOnly>(lFolder, fFileAges));
  }
  const Ref<IFolderData> lFolder = Supports<IFolderData>(fCurrentFolder);
  if (!lFolder)
    return;
  // Without a distribution at the node the values are skipped, and the read goes on.
  if (const Ref<IFileAgeDistribution> lDistribution = lFolder->GetFileAgeDistribution(nullptr, dtNone))
    lDistribution->ReadFromRawXML(pAttributes);
}

void TKVXMLReader::AddPatterns(const Ref<IPatterns>& pPatterns)
{
  const Ref<IPatterns>& lPatterns = pPatterns;
  // Patterns outside an open root have no filter to join. A null list, as from an end tag without
  // a start, is ignored too.
  if (!lPatterns || !fCurrentObject || !fRootOpen)
    return;
  if (auto* lRoot = dynamic_cast<TCustomRoot*>(fCurrentObject.get()))
    lRoot->JoinFilter(PatternsToExpression(lPatterns.get()));
}

// ---- comparison --------------------------------------------------------------------------------

TKVXMLCompareReader::TKVXMLCompareReader(const Ref<IScanRoots>& pRoots,
                                         const Ref<IHierarchicalRoot>& pRootToCompareWith, bool pMatchWithFirstRoot)
    : TKVXMLReader(pRoots)
    , fMatchWithFirstRoot(pMatchWithFirstRoot)
    , fCompareRoot(pRootToCompareWith)
{
}

bool TKVXMLCompareReader::SamePath(const QString& pRootPath, const QString& pPath)
{
  auto lWithoutSlash = [](const QString& pText) {
    // "/data/" and "/data" are the same root; "/" alone stays. Letter case counts.
    return pText.size() > 1 && pText.endsWith(QLatin1Char('/')) ? pText.chopped(1) : pText;
  };
  return lWithoutSlash(pRootPath) == lWithoutSlash(pPath);
}

Ref<IHierarchicalRoot> TKVXMLCompareReader::Parse(const QString& pFileName)
{
  // Everything up to the first matching root is passed over.
  fSkipTagsTillNextRootTag = true;
  fCurrentCompareRoot = nullptr;
  // The tree of a root that is being filled or compared must not be compared at the same time, so
  // the file is not even opened.
  if (fCompareRoot && (fCompareRoot->GetState() & (rsInitializing | rsScanning | rsComparing)) != 0) {
    fFileName = pFileName;
    fXMLFileName = pFileName;
    fLastErrorMessage = ResStr("This operation is not allowed during an active scan.") + QStringLiteral("\n") +
                        ResStr("\"%1\" currently scanning.").arg(fCompareRoot->GetFormattedString(Own(vt_FullPath))) +
                        QStringLiteral("\n") + ResStr("Please wait until the scan is finished.");
    Terminate(false);
    return nullptr;
  }
  try {
    return TKVXMLReader::Parse(pFileName);
  } catch (...) {
    // Terminate takes rsComparing off the live root and needs fCurrentCompareRoot for that, which
    // is why the field is cleared after it.
    Terminate(false);
    fCurrentCompareRoot = nullptr;
    throw;
  }
}

void TKVXMLCompareReader::Refuse(const QString& pMessage)
{
  // Used where the file reads well but does not suit a comparison, so the message has no line and
  // column, unlike that of Fail.
  fLastErrorMessage = pMessage;
  Terminate(false);
  throw EAbort(pMessage);
}

void TKVXMLCompareReader::Terminate(bool pCanceledByUser)
{
  // Done first, as the live root must not stay marked as comparing when the read ends early.
  if (fCurrentCompareRoot)
    fCurrentCompareRoot->SetState(fCurrentCompareRoot->GetState() & ~rsComparing);
  TKVXMLReader::Terminate(pCanceledByUser);
}

void TKVXMLCompareReader::HandleRootType(const QString& pTypeName)
{
  // The settings stay as they are: a grouped file does not switch grouping on here.
  if (Is(pTypeName, "TVirtualRoot"))
    fVirtualRootDetected = true;
}

Ref<IHierarchicalRoot> TKVXMLCompareReader::MatchingRoot(const QString& pPath)
{
  if (!fCompareRoot)
    return nullptr;
  const Ref<IRootEnumerable> lGroup = Supports<IRootEnumerable>(fCompareRoot);
  if (!lGroup) {
    // For a single root, fMatchWithFirstRoot accepts it whatever path the file names; members of a
    // group are matched by path alone.
    if (fMatchWithFirstRoot || SamePath(fCompareRoot->GetFormattedString(Own(vt_FullPath)), pPath))
      return fCompareRoot;
    return nullptr;
  }
  // Roots not yet compared first, and among those the live ones before stored states.
  QList<Ref<IHierarchicalRoot>> lRoots;
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lWalk = lGroup->GetEnumerator();
  while (lWalk->MoveNext())
    if (lWalk->GetCurrent())
      lRoots.append(lWalk->GetCurrent());
  auto lRank = [](const Ref<IHierarchicalRoot>& pRoot) {
    const TRootStates lState = pRoot->GetState();
    // Not yet compared and live gives 0, a stored state 1, compared and live 2, both 3. The lowest
    // comes first.
    return ((lState & rsCompared) != 0 ? 2 : 0) + ((lState & rsPreviousState) != 0 ? 1 : 0);
  };
  // A stable sort keeps the group's order among roots of the same rank. When a file holds one path
  // twice, its second root can thus meet another partner than the first.
  std::stable_sort(lRoots.begin(), lRoots.end(), [&](const Ref<IHierarchicalRoot>& a, const Ref<IHierarchicalRoot>& b) {
    return lRank(a) < lRank(b);
  });
  for (const Ref<IHierarchicalRoot>& lRoot : std::as_const(lRoots))
    if (SamePath(lRoot->GetFormattedString(Own(vt_FullPath)), pPath))
      return lRoot;
  return nullptr;
}

void TKVXMLCompareReader::AddRoot(const QString& pPath)
{
  if (!fRootTypes.isEmpty() && fRootTypes.last())
    return;
  if (fRootOpen)
    Fail(ResStr("A root starts inside another root."));
  const QString lPath = fLastSeenVersion >= TVersion(9, 0, 2, 0) ? HTMLDecode(pPath) : pPath;
  const Ref<IHierarchicalRoot> lMatch = MatchingRoot(lPath);
  fCurrentCompareRoot = lMatch;
  // Without a partner, the elements of this root are skipped up to the next Root tag.
  fSkipTagsTillNextRootTag = !lMatch;
  fRootDetected = true;
  // Applies to the first path of the file only; later roots have to match by path.
  fMatchWithFirstRoot = false;
  if (!lMatch)
    return;
  if (fProgressControl)
    fProgressControl->SetCaption(ResStr("Reading XML file") + QStringLiteral(" \"") + lPath + QLatin1Char('"'));
  // Opened without being shown: the tree serves as the other side of the comparison and is marked
  // as such in the next step.
  const Ref<IHierarchicalRoot> lRoot = OpenRoot(lPath, false);
  lRoot->SetState(lRoot->GetState() | rsComparisonSource);
  fCurrentFolder = lRoot->GetRootFolder();
}

void TKVXMLCompareReader::HandleStartElement(const QString& pName, const TXMLRawAttributes& pAttributes)
{
  // Root tags get through even while skipping, because the stack fRootTypes has to follow the
  // nesting.
  if (fSkipTagsTillNextRootTag && !Is(pName, "Root"))
    return;
  TKVXMLReader::HandleStartElement(pName, pAttributes);
}

void TKVXMLCompareReader::HandleEndElement(const QString& pName)
{
  if (fSkipTagsTillNextRootTag) {
    // Only what decides the match is read: the version (the stored path's form), the
    // date, the path, and the nesting of the roots.
    if (Is(pName, "Version") || Is(pName, "DateISO") || Is(pName, "Date") || Is(pName, "Path") || Is(pName, "Root"))
      TKVXMLReader::HandleEndElement(pName);
    return;
  }
  // Folders below the level limit are missing from such a file and would look like differences.
  // This is reached only inside a matching root, as other roots are skipped above.
  if (Is(pName, "IsFullExport") && !BooleanOf(TXMLFileStream::DecodeText(fCurrentTagContent), true))
    Refuse(ResStr("The XML file \"%1\" includes information for directories limited to a certain directory level.")
               .arg(fFileName) +
           QStringLiteral("\n\n") + ResStr("Only exports of the full directory tree can be used for comparison.") +
           QLatin1Char(' ') +
           ResStr("To get a full export, activate the option \"%1\".")
               .arg(ResStr("Tools > Options > Export > XML > Full directory tree")));
  // Its numbers are differences and not sizes, so comparing with them again would mean nothing.
  if (Is(pName, "IsCompared") && BooleanOf(TXMLFileStream::DecodeText(fCurrentTagContent), false))
    Refuse(ResStr("The XML file \"%1\" contains data of a previous comparison.").arg(fFileName) +
           QStringLiteral("\n\n") +
           ResStr("Exports containing comparison data cannot be used for a second comparison."));
  TKVXMLReader::HandleEndElement(pName);
}

bool TKVXMLCompareReader::HandleFolderValue(const QString& pTag, const QString& pText)
{
  if (Is(pTag, "Name")) {
    if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(fCurrentFolder))
      lSetter->SetValue(Own(vt_Name), pText);
    return true;
  }
  // The other columns are not compared: taken and dropped.
  TShellColumnId lColumn;
  // True tells the caller that the tag is dealt with, so it does not go on to the root's values.
  // Sizes come from the SizeData tag and are not affected.
  return Is(pTag, "Attributes") || Is(pTag, "FolderState") || TColumn::GetViewTypeByXMLTagName(pTag, lColumn);
}

TFolderStates TKVXMLCompareReader::NewNodeStates()
{
  return {fsScanning, fsIsXMLImport, fsCreatedForComparison};
}

void TKVXMLCompareReader::FinishRoot()
{
  // Held here, since the field is cleared below while the tree is still needed.
  const Ref<IHierarchicalRoot> lHidden = fCurrentObject;
  TKVXMLReader::FinishRoot();
  // The next root of the file needs a match of its own.
  fSkipTagsTillNextRootTag = true;
  const Ref<IKorvalinRoot> lLive = Supports<IKorvalinRoot>(fCurrentCompareRoot);
  fCurrentObject = nullptr;
  if (!lHidden)
    return;
  lHidden->SetState((lHidden->GetState() | rsScanFinished) & ~rsScanning);
  // The live root takes the hidden tree over for the comparison; with no live root to do so, the
  // tree is disposed of. fCurrentCompareRoot stays set, which is how CompareWithXMLFile sees that
  // a partner was found.
  if (lLive)
    lLive->CompareWithRoot(lHidden, sctXML, TQivFileTime::Now());
  else if (const Ref<IDisposable> lDisposable = Supports<IDisposable>(lHidden))
    lDisposable->Dispose();
}

bool TKVXMLCompareReader::CompareWithXMLFile(const QString& pFileName, const Ref<IScanRoots>& pRoots,
                                             const Ref<IHierarchicalRoot>& pRootToCompareWith, QString* pErrorMessage)
{
  if (pFileName.isEmpty())
    throw EArgumentException(ResStr("The given file path must not be empty"));
  auto lReport = [pErrorMessage](const QString& pMessage) {
    if (pErrorMessage)
      *pErrorMessage = pMessage;
    else
      TDialog::ShowError(QString(), pMessage);
  };
  {
    // First pass: a root is accepted only if its path fits. Finding none is no error yet.
    const Ref<TKVXMLCompareReader> lReader = Make<TKVXMLCompareReader>(pRoots, pRootToCompareWith, false);
    lReader->Parse(pFileName);
    if (!lReader->LastErrorMessage().isEmpty()) {
      lReport(lReader->LastErrorMessage());
      return false;
    }
    // A cancelled first pass must not lead to the second one.
    if (lReader->CanceledByUser())
      return false;
    if (lReader->GetCurrentCompareRoot())
      return true;
  }
  // No root of the file has the live root's path: its first root is taken.
  const Ref<TKVXMLCompareReader> lReader = Make<TKVXMLCompareReader>(pRoots, pRootToCompareWith, true);
  // A new reader is used, so nothing of the first pass carries over.
  lReader->Parse(pFileName);
  if (!lReader->LastErrorMessage().isEmpty()) {
    lReport(lReader->LastErrorMessage());
    return false;
  }
  // False without a message is possible here: the user cancelled, or no root of the file found a
  // partner.
  return !lReader->CanceledByUser() && lReader->GetCurrentCompareRoot();
}

bool TKVXMLCompareReader::CompareWithFile(const Ref<IHierarchicalRoot>& pRoot, const QString& pFileName,
                                          const Ref<IScanRoots>& pRoots, QString* pErrorMessage)
{
  // A snapshot database or a folder is compared by its path; any other file is read as XML.
  const QString lSnapshot = TSQLiteEnumerator::AddressOfDatabaseFile(pFileName);
  if (lSnapshot.isEmpty() && !TFile::DirectoryExists(pFileName))
    return pRoot && CompareWithXMLFile(pFileName, pRoots, pRoot, pErrorMessage);
  if (const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(pRoot))
    lRoot->CompareWithPath(lSnapshot.isEmpty() ? pFileName : lSnapshot, sctPath, TQivFileTime::Now());
  return true;
}

void TKVXMLCompareReader::CompareXMLDoc(const Ref<IHierarchicalRoot>& pRoot, const QString& pCompareXMLFileName,
                                        const Ref<IScanRoots>& pRoots)
{
  bool lCompared = false;
  try {
    lCompared = CompareWithFile(pRoot, pCompareXMLFileName, pRoots);
  } catch (const std::exception& lError) {
    // Errors end here in a dialog and do not reach the caller.
    TDialog::ShowError(lError, QString(), true);
  }
  if (lCompared)
    ShowSizeChangesAfterCompare();
}

void TKVXMLReader::LoadFromFile(const QString& pPath, const Ref<IScanRoots>& pRoots)
{
  if (IsMainThread()) {
    // Reading takes long and would block the window, so the main thread queues the same call and
    // returns at once. Path and roots are captured by value because the caller's may be gone by
    // then.
    TDelayedProcedure::CreateAndQueue([pPath, pRoots] { LoadFromFile(pPath, pRoots); });
    return;
  }
  Ref<IRecentlyUsedFilePaths> lRecent;
  if (!TQivGlobalContainer::TryResolve(lRecent))
    lRecent = nullptr;
  // Several files may be given, separated by ";", with double quotes around a path that contains
  // one. They are read one after the other.
  for (const QString& lFileName : SplitText(pPath, QLatin1Char(';'), QLatin1Char('"'), SPLIT_SKIP_EMPTY)) {
    if (lRecent)
      lRecent->Add(lFileName);
    Ref<IHierarchicalRoot> lRoot;
    // Caught per file, so one that cannot be read does not stop those after it.
    try {
      lRoot = ReadRootFromXMLFile(pRoots, lFileName);
    } catch (const std::exception& lError) {
      TDialog::ShowError(lError, QString(), true);
    }
    // Also the case after a cancellation, which gives no root either.
    if (!lRoot && lRecent)
      lRecent->Delete(lFileName);
  }
}

bool TKVXMLCompareReader::ShowSizeChangesAfterCompare()
{
  if (!IsMainThread()) {
    bool lAsked = false;
    // Synchronize returns after the call has run, so the local variable can be captured by
    // reference. The settings and the dialog belong to the main thread.
    TQivThread::Synchronize([&lAsked] { lAsked = ShowSizeChangesAfterCompare(); });
    return lAsked;
  }
  Ref<ICompareViewSettings> lSettings;
  if (!TQivGlobalContainer::TryResolve(lSettings) || !lSettings)
    return false;
  TVisibleChangesAfterCompare lView = lSettings->GetCompareAdjustView();
  bool lAsked = false;
  // In an unattended run, or once the user has asked not to be shown the question again, the
  // stored choice is applied without a dialog.
  if (!TRunMode::Unattended() && !lView.Contains(cacDoNotAskAgain)) {
    const QString lTitle = TPath::ApplicationTitle();
    const auto lQuoted = [](const QString& pView) { return QLatin1Char('"') + pView + QLatin1Char('"'); };
    TTaskDialogProperties lDialog;
    lDialog.Caption = ResStr("Question");
    lDialog.Title = ResStr("How shall %1 show size changes?").arg(lTitle);
    lDialog.Text =
        ResStr("%1 offers several options to visualize size changes. Please decide where to show these values.")
            .arg(lTitle);
    lDialog.IconType = diQuestion;
    lDialog.CommandButtons = {
        {ResStr("Show in tree"), ResStr("Show size changes directly in the tree (as a prefix of the folder names)."),
         100},
        {ResStr("Show in columns"),
         ResStr("Activate columns to show size changes in %1, %2, and %3.")
             .arg(lQuoted(ResStr("Details")), lQuoted(ResStr("Extensions")), lQuoted(ResStr("Users"))),
         101},
        {ResStr("Show both"), ResStr("Show size changes in tree and activate columns."), 102}};
    const bool lInTree = lView.Contains(cacGrowthInTree);
    const bool lInColumns = lView.Contains(cacGrowthColumns);
    // The present choice is preselected; with neither place chosen it is the tree.
    lDialog.DefaultButton = lInTree && lInColumns ? 102 : (lInColumns ? 101 : 100);
    lDialog.VerificationText = ResStr("&Do not show again");
    bool lDoNotAskAgain = false;
    lDialog.VerificationChecked = &lDoNotAskAgain;
    switch (TDialog::ShowTaskDialog(lDialog)) {
    case 100: lView = TVisibleChangesAfterCompare{cacGrowthInTree}; break;
    case 101: lView = TVisibleChangesAfterCompare{cacGrowthColumns}; break;
    case 102: lView = TVisibleChangesAfterCompare{cacGrowthInTree, cacGrowthColumns}; break;
    // Any other answer, such as closing the dialog, stands for neither place and is stored like
    // the rest.
    default: lView = TVisibleChangesAfterCompare{};
    }
    if (lDoNotAskAgain)
      lView.Include(cacDoNotAskAgain);
    lSettings->SetCompareAdjustView(lView);
    lAsked = true;
  }
  // Also done when no question was asked, so a stored choice takes effect after each comparison.
  if (lView.Contains(cacGrowthColumns))
    lSettings->ShowSizeChangeColumns();
  return lAsked;
}
