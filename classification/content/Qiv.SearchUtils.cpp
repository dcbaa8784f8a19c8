#include "classification/content/Qiv.SearchUtils.h"

#include "classification/Qiv.FileTypeGroups.h"
#include "core/base/Qiv.Exceptions.h"

#include <QIODevice>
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

bool TFileContentSearch::FileContains(const QString&, const QStringList&, bool, bool,
                                      const Ref<ICancellationIndicator>&)
{
  throw ENotImplemented(QStringLiteral("TFileContentSearch::FileContains"));
}
bool TFileContentSearch::FileContains(const QString&, const QString&, bool, bool, const Ref<ICancellationIndicator>&)
{
  throw ENotImplemented(QStringLiteral("TFileContentSearch::FileContains"));
}
bool TFileContentSearch::FileContains(QIODevice*, const QString&, const QStringList&, bool, bool,
                                      const Ref<ICancellationIndicator>&)
{
  throw ENotImplemented(QStringLiteral("TFileContentSearch::FileContains"));
}
bool TFileContentSearch::FileContains(QIODevice*, const QString&, const QString&, bool, bool,
                                      const Ref<ICancellationIndicator>&)
{
  throw ENotImplemented(QStringLiteral("TFileContentSearch::FileContains"));
}
bool TFileContentSearch::ContentMatchesRegEx(const QString&, bool, const QString&, const Ref<ICancellationIndicator>&)
{
  throw ENotImplemented(QStringLiteral("TFileContentSearch::ContentMatchesRegEx"));
}
QString TFileContentSearch::GetMatchingTextSnippet(const QString&, const QString&, bool, bool, bool,
                                                   const Ref<ICancellationIndicator>&)
{
  throw ENotImplemented(QStringLiteral("TFileContentSearch::GetMatchingTextSnippet"));
}

QString TFileContentSearch::ArchiveMasks()
{
  static const QString sMasks = TStandardFileTypes::StandardPatterns(QStringLiteral("Container"));
  return sMasks;
}

QString TFileContentSearch::SourceMasks()
{
  static const QString sMasks = TStandardFileTypes::StandardPatterns(QStringLiteral("Software Development"));
  return sMasks;
}

QString TFileContentSearch::WebMasks()
{
  static const QString sMasks = TStandardFileTypes::StandardPatterns(QStringLiteral("Internet"));
  return sMasks;
}
