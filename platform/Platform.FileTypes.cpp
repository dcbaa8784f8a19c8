#include "platform/Platform.FileTypes.h"

#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>
#include <atomic>
#include <mutex>

namespace {

std::atomic<uint64_t> gLookups{0};

// The file types found so far, by key (see KeyOf). The lock is held across the database
// query, so two threads asking for a new extension at once ask the database once.
struct TFileTypeCache
{
  std::mutex Lock;
  QHash<QString, QString> Types;
};

TFileTypeCache& Cache()
{
  // Read by work items that may still run while the process ends: never destroyed, so that
  // no exit handler frees it under them.
  static TFileTypeCache& sCache = *new TFileTypeCache;
  return sCache;
}

// The extension without its leading dot, ASCII letters in upper case (other letters stay as
// they are, so the key does not depend on the locale).
QString KeyOf(const QString& pExtension)
{
  QString lKey = pExtension.startsWith(QLatin1Char('.')) ? pExtension.mid(1) : pExtension;
  for (QChar& lChar : lKey)
    if (lChar >= QLatin1Char('a') && lChar <= QLatin1Char('z'))
      lChar = QChar(lChar.unicode() - 'a' + 'A');
  return lKey;
}

QString AsciiLower(QString pText)
{
  for (QChar& lChar : pText)
    if (lChar >= QLatin1Char('A') && lChar <= QLatin1Char('Z'))
      lChar = QChar(lChar.unicode() - 'A' + 'a');
  return pText;
}

// The description of the MIME type that a file named "file.<pExtension>" has, by name only;
// empty when the database knows no such type.
QString DescriptionByName(const QMimeDatabase& pDatabase, const QString& pExtension)
{
  gLookups.fetch_add(1, std::memory_order_relaxed);
  const QMimeType lType =
      pDatabase.mimeTypeForFile(QStringLiteral("file.") + pExtension, QMimeDatabase::MatchExtension);
  if (!lType.isValid() || lType.isDefault())
    return QString();
  return lType.comment().trimmed();
}

// Asks the database for pKey: the lower-case form first (most patterns are written so),
// then the upper-case one (for case-sensitive patterns written in upper case only).
// A text holding a path delimiter is no extension (a file name cannot hold one); the
// database would take it for a folder, so it is not asked.
QString LookUp(const QString& pKey)
{
  if (pKey.contains(QLatin1Char('/')) || pKey.contains(QChar(0)))
    return pKey + QStringLiteral(" File");
  const QMimeDatabase lDatabase;
  const QString lLower = AsciiLower(pKey);
  QString lType = DescriptionByName(lDatabase, lLower);
  if (lType.isEmpty() && lLower != pKey)
    lType = DescriptionByName(lDatabase, pKey);
  if (lType.isEmpty())
    lType = pKey + QStringLiteral(" File");
  return lType;
}

} // namespace

QString FileTypeOfExtension(const QString& pExtension)
{
  const QString lKey = KeyOf(pExtension);
  if (lKey.isEmpty())
    return QStringLiteral("File");
  TFileTypeCache& lCache = Cache();
  const std::lock_guard lGuard(lCache.Lock);
  const auto lFound = lCache.Types.constFind(lKey);
  if (lFound != lCache.Types.cend())
    return *lFound;
  QString lType = LookUp(lKey);
  if (lCache.Types.size() < cMaxCachedFileTypes)
    lCache.Types.insert(lKey, lType);
  return lType;
}

uint64_t FileTypeLookupCount() noexcept
{
  return gLookups.load(std::memory_order_relaxed);
}
