// The streaming XML writer on the scan-file path: one element with attributes per item.
#include "core/xml/Qiv.XMLUtils.FileStream.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Writes a scan-like XML document of range(0) "File" elements to the same temporary file in each
// iteration. The stream lives inside the loop, so opening and closing the file are timed with the
// elements.
static void BM_XmlWriterElements(benchmark::State& pState)
{
  QTemporaryDir lFolder;
  const QString lPath = lFolder.path() + QStringLiteral("/bench.xml");
  const QString lTag = QStringLiteral("File");
  // The "&" and "<" need escaping in an attribute value, and the accented letters take two bytes
  // each in UTF-8.
  const QString lName = QString::fromUtf8("Report \u00e9t\u00e9 & notes <draft>.docx");
  const QString lSize = QStringLiteral("1234567");
  TXMLAttributes lAttributes;
  for (auto _ : pState) {
    TXMLFileStream lStream(lPath, false, QStringLiteral("UTF-8"));
    lStream.SetIndent(true);
    lStream.SetEmptyShortForm(true);
    lStream.StartDocument();
    lStream.StartElement(QStringLiteral("Scan"));
    for (int64_t i = 0; i < pState.range(0); ++i) {
      // One attribute list serves all elements, so it is emptied before each.
      lAttributes.Clear();
      lAttributes.AddAttribute(QStringLiteral("Name"), lName);
      lAttributes.AddAttribute(QStringLiteral("Size"), lSize);
      lStream.AddElement(lTag, &lAttributes);
    }
    lStream.EndElement(QStringLiteral("Scan"));
    lStream.EndDocument();
  }
  pState.SetItemsProcessed(pState.iterations() * pState.range(0));
}
BENCHMARK(BM_XmlWriterElements)->Arg(100000);
