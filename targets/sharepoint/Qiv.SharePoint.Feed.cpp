/*
 * Turns the XML answers of the SharePoint REST interface into entries, single values, labels and
 * search rows. Each parsing method makes its own QXmlStreamReader over the bytes and pulls tokens
 * through NextToken, so bad XML met on the way ends in an EOSError. The helpers that read a whole
 * element share one contract: called with the reader on a start tag, they return with it on the
 * matching end tag. ParseFeed works through ReadEntry and ReadChildren, which call each other for
 * inlined entries, while TaxonomyLabels and ParseSearchRows keep track of the depth themselves.
 */
#include "targets/sharepoint/Qiv.SharePoint.Feed.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "platform/Platform.Errors.h"

#include <QXmlStreamReader>

namespace {

// The message comes from errorString, so callers that refuse well-formed XML call raiseError
// first. pWhat is added after the arg calls, so a percent sign in it is not taken for a
// placeholder.
[[noreturn]] void RaiseUnreadable(const QXmlStreamReader& pReader, const QString& pWhat)
{
  throw EOSError(ResStr("The answer of the SharePoint server could not be read (%1, line %2): ")
                         .arg(pReader.errorString())
                         .arg(pReader.lineNumber()) +
                     pWhat,
                 ERROR_INVALID_DATA);
}

// Reads the next token; a document type declaration is an error.
QXmlStreamReader::TokenType NextToken(QXmlStreamReader& pReader, const QString& pWhat)
{
  const QXmlStreamReader::TokenType lToken = pReader.readNext();
  // The declaration stands before the root element, so the refusal comes before any content is
  // read. The reader itself sees no error here, hence the raiseError.
  if (lToken == QXmlStreamReader::DTD) {
    pReader.raiseError(QStringLiteral("a document type declaration is not accepted"));
    RaiseUnreadable(pReader, pWhat);
  }
  if (lToken == QXmlStreamReader::Invalid)
    RaiseUnreadable(pReader, pWhat);
  return lToken;
}

// The text of the current element with its children's texts; the reader ends on its end.
QString ElementText(QXmlStreamReader& pReader, const QString& pWhat)
{
  QString lText;
  // Starts at 1 for the element the reader is already on. For an element holding x, a child with
  // y, and then z, the depth goes 1, 2, 1, 0 and the result is xyz.
  int lDepth = 1;
  while (lDepth > 0) {
    switch (NextToken(pReader, pWhat)) {
    case QXmlStreamReader::StartElement: ++lDepth; break;
    case QXmlStreamReader::EndElement: --lDepth; break;
    case QXmlStreamReader::Characters: lText += pReader.text(); break;
    // RaiseUnreadable does not return, so this case cannot fall through.
    case QXmlStreamReader::EndDocument: RaiseUnreadable(pReader, pWhat);
    default: break;
    }
  }
  return lText;
}

// The skipped part is still read token by token, so it has to be well-formed too.
void SkipElement(QXmlStreamReader& pReader, const QString& pWhat)
{
  (void)ElementText(pReader, pWhat);
}

// Moves to the next child element of the current element; false once the current element
// ends (an end of the document before that is an error).
bool NextChildElement(QXmlStreamReader& pReader, const QString& pWhat)
{
  // Text and comments between children are passed over. The caller must have read the previous
  // child up to its end tag, or that tag would be taken for the end of the parent and the loop
  // would stop early.
  for (;;) {
    const QXmlStreamReader::TokenType lToken = NextToken(pReader, pWhat);
    if (lToken == QXmlStreamReader::EndElement)
      return false;
    if (lToken == QXmlStreamReader::EndDocument)
      RaiseUnreadable(pReader, pWhat);
    if (lToken == QXmlStreamReader::StartElement)
      return true;
  }
}

// Declared ahead because ReadChildren and ReadEntry call each other.
void ReadEntry(QXmlStreamReader& pReader, const QString& pPrefix, TSharePointEntry& pEntry, const QString& pWhat);

// Inside <m:properties>: each child of the data namespace is one property.
void ReadProperties(QXmlStreamReader& pReader, const QString& pPrefix, TSharePointEntry& pEntry, const QString& pWhat)
{
  while (NextChildElement(pReader, pWhat)) {
    if (pReader.namespaceUri() == TSharePointAnswer::DataNamespace())
      pEntry.Properties.insert(pPrefix + pReader.name().toString(), ElementText(pReader, pWhat));
    else
      SkipElement(pReader, pWhat);
  }
}

// Walks the children of the current element: m:properties below content, entries inlined
// below links, anything else skipped.
void ReadChildren(QXmlStreamReader& pReader, const QString& pPrefix, TSharePointEntry& pEntry, const QString& pWhat,
                  const QString& pLinkTitle)
{
  // Each branch leaves the reader on the child's end tag, as NextChildElement needs. An entry
  // counts only below a link with a title: under a link titled File within the prefix
  // ListItemAllFields/ it gets ListItemAllFields/File/. An inlined feed has no branch and is
  // skipped with its entries.
  while (NextChildElement(pReader, pWhat)) {
    // Both are views into the reader and hold only until it moves on, so they are compared before
    // a branch reads further.
    const QStringView lName = pReader.name();
    const QStringView lNamespace = pReader.namespaceUri();
    if (lNamespace == TSharePointAnswer::MetadataNamespace() && lName == u"properties")
      ReadProperties(pReader, pPrefix, pEntry, pWhat);
    else if (lNamespace == TSharePointAnswer::AtomNamespace() && lName == u"content")
      ReadChildren(pReader, pPrefix, pEntry, pWhat, pLinkTitle);
    else if (lNamespace == TSharePointAnswer::AtomNamespace() && lName == u"link")
      ReadChildren(pReader, pPrefix, pEntry, pWhat, pReader.attributes().value(QStringLiteral("title")).toString());
    else if (lNamespace == TSharePointAnswer::MetadataNamespace() && lName == u"inline")
      ReadChildren(pReader, pPrefix, pEntry, pWhat, pLinkTitle);
    else if (lNamespace == TSharePointAnswer::AtomNamespace() && lName == u"entry" && !pLinkTitle.isEmpty())
      ReadEntry(pReader, pPrefix + pLinkTitle + u'/', pEntry, pWhat);
    else
      SkipElement(pReader, pWhat);
  }
}

void ReadEntry(QXmlStreamReader& pReader, const QString& pPrefix, TSharePointEntry& pEntry, const QString& pWhat)
{
  // The title starts empty again, so an entry further down needs a link of its own and does not
  // count under the link that led here.
  ReadChildren(pReader, pPrefix, pEntry, pWhat, QString());
}

} // namespace

const QString& TSharePointAnswer::AtomNamespace()
{
  static const QString sNamespace = QStringLiteral("http://www.w3.org/2005/Atom");
  return sNamespace;
}

const QString& TSharePointAnswer::DataNamespace()
{
  static const QString sNamespace = QStringLiteral("http://schemas.microsoft.com/ado/2007/08/dataservices");
  return sNamespace;
}

// This text begins with the whole data namespace, so the two can be told apart only by comparing
// complete strings, never by a prefix.
const QString& TSharePointAnswer::MetadataNamespace()
{
  static const QString sNamespace = QStringLiteral("http://schemas.microsoft.com/ado/2007/08/dataservices/metadata");
  return sNamespace;
}

TSharePointFeed TSharePointAnswer::ParseFeed(const QByteArray& pXml, const QString& pWhat)
{
  TSharePointFeed lFeed;
  QXmlStreamReader lReader(pXml);
  // False until the first start tag, which decides between a single entry and a feed. Later start
  // tags seen by the loop are direct children of the feed, since each of those is read whole.
  bool lRoot = false;
  while (!lReader.atEnd()) {
    const QXmlStreamReader::TokenType lToken = NextToken(lReader, pWhat);
    if (lToken == QXmlStreamReader::EndDocument)
      break;
    if (lToken != QXmlStreamReader::StartElement)
      continue;
    const bool lAtom = lReader.namespaceUri() == AtomNamespace();
    if (!lRoot) {
      lRoot = true;
      if (lAtom && lReader.name() == u"entry") {
        TSharePointEntry lEntry;
        ReadEntry(lReader, QString(), lEntry, pWhat);
        lFeed.Entries.append(std::move(lEntry));
        // The entry was the root, so no further element can follow.
        continue;
      }
      if (!lAtom || lReader.name() != u"feed") {
        lReader.raiseError(QStringLiteral("the answer is no feed"));
        RaiseUnreadable(lReader, pWhat);
      }
      // The feed is left open, so that the loop meets its children one by one.
      continue;
    }
    if (lAtom && lReader.name() == u"entry") {
      TSharePointEntry lEntry;
      ReadEntry(lReader, QString(), lEntry, pWhat);
      lFeed.Entries.append(std::move(lEntry));
    } else if (lAtom && lReader.name() == u"link" &&
               lReader.attributes().value(QStringLiteral("rel")) == QStringLiteral("next")) {
      // Taken before SkipElement, which moves the reader off the tag and its attributes. The href
      // is kept as sent, and a second next link would replace the first.
      lFeed.NextLink = lReader.attributes().value(QStringLiteral("href")).toString();
      SkipElement(lReader, pWhat);
    } else {
      SkipElement(lReader, pWhat);
    }
  }
  if (!lRoot) {
    lReader.raiseError(QStringLiteral("the answer is empty"));
    RaiseUnreadable(lReader, pWhat);
  }
  return lFeed;
}

QString TSharePointAnswer::FirstDataValue(const QByteArray& pXml, const QString& pName, const QString& pWhat)
{
  QXmlStreamReader lReader(pXml);
  bool lRoot = false;
  while (!lReader.atEnd()) {
    const QXmlStreamReader::TokenType lToken = NextToken(lReader, pWhat);
    if (lToken == QXmlStreamReader::EndDocument)
      break;
    if (lToken != QXmlStreamReader::StartElement)
      continue;
    lRoot = true;
    // Elements that do not match are entered rather than skipped, which is how the name is found
    // at any depth. Reading stops at the first match, so the rest of the document is not checked,
    // and an empty element gives the same result as a missing one.
    if (lReader.namespaceUri() == DataNamespace() && lReader.name() == pName)
      return ElementText(lReader, pWhat);
  }
  if (!lRoot) {
    lReader.raiseError(QStringLiteral("the answer is empty"));
    RaiseUnreadable(lReader, pWhat);
  }
  return QString();
}

QStringList TSharePointAnswer::TaxonomyLabels(const QByteArray& pXml, const QString& pField)
{
  QXmlStreamReader lReader(pXml);
  const QString lWhat = QStringLiteral("the field ") + pField;
  QStringList lLabels;
  // Counts the open elements. With pField at depth 5, its element children are at 6 and their
  // labels at 7.
  int lDepth = 0;
  int lFieldDepth = -1;  // the depth of the first pField element; -1 before it
  bool lInValue = false; // within one of its d:element children
  for (;;) {
    const QXmlStreamReader::TokenType lToken = NextToken(lReader, lWhat);
    if (lToken == QXmlStreamReader::EndDocument)
      break;
    if (lToken == QXmlStreamReader::StartElement) {
      ++lDepth;
      const bool lData = lReader.namespaceUri() == DataNamespace();
      if (lFieldDepth < 0) {
        if (lData && lReader.name() == pField)
          lFieldDepth = lDepth;
      } else if (lDepth == lFieldDepth + 1) {
        // Decided anew for each direct child of the field, so a Label below a child of another
        // name is not taken.
        lInValue = lData && lReader.name() == u"element";
      } else if (lDepth == lFieldDepth + 2 && lInValue && lData &&
                 lReader.name().compare(u"Label", Qt::CaseInsensitive) == 0) {
        lLabels.append(ElementText(lReader, lWhat).trimmed());
        --lDepth; // ElementText ended on the label's end
      }
    } else if (lToken == QXmlStreamReader::EndElement) {
      // Ends the reading with the first pField, so the same field in later entries adds nothing.
      // Until the field is found lFieldDepth is -1, which no open element's depth equals.
      if (lDepth == lFieldDepth)
        break;
      --lDepth;
    }
  }
  return lLabels;
}

QList<TSharePointEntry> TSharePointAnswer::ParseSearchRows(const QByteArray& pXml, const QString& pWhat)
{
  static const QStringList cRow = {QStringLiteral("PrimaryQueryResult"), QStringLiteral("RelevantResults"),
                                   QStringLiteral("Table"), QStringLiteral("Rows"), QStringLiteral("element")};
  static const QStringList cCell = {QStringLiteral("Rows"), QStringLiteral("element"), QStringLiteral("Cells"),
                                    QStringLiteral("element")};
  // Only the innermost names have to match, so it does not matter which elements wrap
  // PrimaryQueryResult.
  const auto lEndsWith = [](const QStringList& pOpen, const QStringList& pTail) {
    return pOpen.size() >= pTail.size() && pOpen.mid(pOpen.size() - pTail.size()) == pTail;
  };
  QXmlStreamReader lReader(pXml);
  // The local names of the open elements ("" for those of other namespaces).
  QStringList lOpen;
  QList<TSharePointEntry> lRows;
  // Both depths are sizes of lOpen, with -1 for outside. If a row opens as the sixth element,
  // lRowDepth is 6, Cells is at 7 and a cell sets lCellDepth to 8; its Key and Value are met while
  // lOpen still holds 8 names.
  qsizetype lRowDepth = -1;
  qsizetype lCellDepth = -1;
  QString lKey;
  QString lValue;
  for (;;) {
    const QXmlStreamReader::TokenType lToken = NextToken(lReader, pWhat);
    if (lToken == QXmlStreamReader::EndDocument)
      break;
    if (lToken == QXmlStreamReader::StartElement) {
      const bool lData = lReader.namespaceUri() == DataNamespace();
      const QString lName = lData ? lReader.name().toString() : QString();
      if (lCellDepth >= 0 && lOpen.size() == lCellDepth && (lName == u"Key" || lName == u"Value")) {
        (lName == u"Key" ? lKey : lValue) = ElementText(lReader, pWhat);
        // ElementText has already read the end tag, so the name must not go into lOpen, where
        // nothing would take it out again.
        continue;
      }
      // Elements of other namespaces take a place too, which keeps the size of lOpen equal to the
      // depth.
      lOpen.append(lName);
      if (lRowDepth < 0 && lEndsWith(lOpen, cRow)) {
        lRowDepth = lOpen.size();
        lRows.append(TSharePointEntry());
      } else if (lRowDepth >= 0 && lCellDepth < 0 && lOpen.size() == lRowDepth + 2 && lEndsWith(lOpen, cCell)) {
        lCellDepth = lOpen.size();
        lKey.clear();
        lValue.clear();
      }
    } else if (lToken == QXmlStreamReader::EndElement) {
      // Compared before the name is removed, while the closing element still counts. A cell
      // without a key is dropped, and a key repeated within a row keeps its last value.
      if (lOpen.size() == lCellDepth) {
        if (!lKey.isEmpty())
          lRows.last().Properties.insert(lKey, lValue);
        lCellDepth = -1;
      } else if (lOpen.size() == lRowDepth) {
        lRowDepth = -1;
      }
      if (!lOpen.isEmpty())
        lOpen.removeLast();
    }
  }
  return lRows;
}
