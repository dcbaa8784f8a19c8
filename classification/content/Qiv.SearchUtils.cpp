#include "classification/content/Qiv.SearchUtils.h"

#include <mutex>

namespace {

std::mutex& TextFileExtensionsLock()
{
  static std::mutex sLock;
  return sLock;
}

// Guarded by TextFileExtensionsLock().
QString& TextFileExtensionsValue()
{
  static QString sValue = DefaultTextFileExtensions();
  return sValue;
}

} // namespace

QString DefaultTextFileExtensions()
{
  return QStringLiteral("*.asc;*.latex;*.log;*.nfo;*.tex;*.txt;*.1st;*.csv;*.xml;");
}

QString TextFileExtensions()
{
  std::lock_guard lGuard(TextFileExtensionsLock());
  QString lCopy = TextFileExtensionsValue();
  lCopy.detach(); // the reader's copy shares no buffer with the guarded value
  return lCopy;
}

void SetTextFileExtensions(const QString& pValue)
{
  QString lCopy = pValue;
  lCopy.detach();
  std::lock_guard lGuard(TextFileExtensionsLock());
  TextFileExtensionsValue() = std::move(lCopy);
}
