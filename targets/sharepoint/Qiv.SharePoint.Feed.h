// The reader of the SharePoint REST interface's answers in the OData verbose XML form: an
// Atom feed of entries (a listing), or one entry, each entry's m:properties as name to text.
// The properties of an entry inlined under a link (<link title="ListItemAllFields"><m:inline>
// <entry>...) are kept as "ListItemAllFields/" + name. A feed's <link rel="next"> is the
// address of its next page.
//
// Nothing in an answer is trusted: a document type declaration (and so any entity) is
// refused, as is a text that is no XML; both raise EOSError 13 naming the request.
//
// Threads: any thread; no state.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct TSharePointEntry
{
  QHash<QString, QString> Properties;

  QString Value(const QString& pName) const { return Properties.value(pName); }
};

struct TSharePointFeed
{
  QList<TSharePointEntry> Entries;
  QString NextLink; // empty on the last page
};

class TSharePointAnswer
{
public:
  TSharePointAnswer() = delete;

  static const QString& AtomNamespace();
  static const QString& DataNamespace();
  static const QString& MetadataNamespace();

  // The entries of a feed (or the one entry of an entry document); pWhat names the request
  // in the error.
  static TSharePointFeed ParseFeed(const QByteArray& pXml, const QString& pWhat);
  // The text of the first element of the data namespace named pName, anywhere in the
  // document; empty when there is none.
  static QString FirstDataValue(const QByteArray& pXml, const QString& pName, const QString& pWhat);
  // The labels of the managed-metadata field pField of the document's first entry: the
  // texts of its elements' Label (d:pField/d:element/d:Label, the name in any case).
  static QStringList TaxonomyLabels(const QByteArray& pXml, const QString& pField);
  // The rows of a search answer (PrimaryQueryResult/RelevantResults/Table/Rows/element of
  // the data namespace), each row's cells (Cells/element) as Key to Value.
  static QList<TSharePointEntry> ParseSearchRows(const QByteArray& pXml, const QString& pWhat);
};
