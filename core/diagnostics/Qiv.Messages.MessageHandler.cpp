#include "core/diagnostics/Qiv.Messages.MessageHandler.h"

#include <QLocale>
#include <mutex>

QStringList TAbstractMessageHandler::GetCategories()
{
  std::shared_lock lGuard(fCategoriesLock);
  return fCategories;
}

TMessageLevel TAbstractMessageHandler::GetMessageLevel()
{
  return fMessageLevel.load(std::memory_order_relaxed);
}

void TAbstractMessageHandler::SetCategories(const QStringList& pCategories)
{
  std::unique_lock lGuard(fCategoriesLock);
  fCategories = pCategories;
}

void TAbstractMessageHandler::SetMessageLevel(TMessageLevel pMessageLevel)
{
  fMessageLevel.store(pMessageLevel, std::memory_order_relaxed);
}

bool TAbstractMessageHandler::Passes(TMessageLevel pMessageLevel, const QString& pCategory)
{
  const TMessageLevel lLevel = GetMessageLevel();
  if (lLevel == mlSilent || pMessageLevel > lLevel)
    return false;
  std::shared_lock lGuard(fCategoriesLock);
  return fCategories.isEmpty() || fCategories.contains(pCategory, Qt::CaseInsensitive);
}

void TAbstractMessageHandler::Write(const QString& pMessage, const QString& pExceptionText, TMessageLevel pMessageLevel,
                                    const QString& pCategory)
{
  if (Passes(pMessageLevel, pCategory))
    DoWrite(pMessage, pExceptionText, pMessageLevel, pCategory);
}

TAbstractStringMessageHandler::TAbstractStringMessageHandler()
    : fMessageFormat(DefaultMessageFormat())
{
}

QString TAbstractStringMessageHandler::GetMessageFormat()
{
  std::shared_lock lGuard(fFormatLock);
  return fMessageFormat;
}

void TAbstractStringMessageHandler::SetMessageFormat(const QString& pMessageFormat)
{
  std::unique_lock lGuard(fFormatLock);
  fMessageFormat = pMessageFormat;
}

QString TAbstractStringMessageHandler::FormatMessage(const QString& pMessage, const QString& pExceptionText,
                                                     TMessageLevel pMessageLevel, const QString& pCategory)
{
  return FormatMessageAt(QDateTime::currentDateTime(), pMessage, pExceptionText, pMessageLevel, pCategory);
}

QString TAbstractStringMessageHandler::FormatMessageAt(const QDateTime& pNow, const QString& pMessage,
                                                       const QString& pExceptionText, TMessageLevel pMessageLevel,
                                                       const QString& pCategory)
{
  if (pMessage.isEmpty())
    return pExceptionText;
  const QString lSeparator = TimeSeparator();
  const QString lTime =
      pNow.toString(QStringLiteral("hh") + lSeparator + QStringLiteral("mm") + lSeparator + QStringLiteral("ss"));
  QString lLine = GetMessageFormat();
  lLine.replace(QStringLiteral("%DATE%"), pNow.toString(QStringLiteral("yyyy-MM-dd")));
  lLine.replace(QStringLiteral("%TIME%"), lTime);
  lLine.replace(QStringLiteral("%MESSAGELEVEL%"), MessageLevelText(pMessageLevel));
  lLine.replace(QStringLiteral("%CATEGORY%"), pCategory);
  lLine.replace(QStringLiteral("%MESSAGE%"), pMessage);
  if (!pExceptionText.isEmpty())
    lLine += QLatin1Char(' ') + pExceptionText;
  return lLine;
}

QString TAbstractStringMessageHandler::MessageLevelText(TMessageLevel pMessageLevel)
{
  switch (pMessageLevel) {
  case mlSilent: return QStringLiteral("SLNT");
  case mlError: return QStringLiteral("ERRR");
  case mlWarning: return QStringLiteral("WARN");
  case mlInformation: return QStringLiteral("INFO");
  case mlDetail: return QStringLiteral("DTAL");
  case mlDebug: return QStringLiteral("DBUG");
  }
  return {};
}

QString TAbstractStringMessageHandler::TimeSeparator()
{
  // The character that follows the hours in the locale's short time format ("HH:mm",
  // "H.mm"); quoted literals and letters do not count.
  const QString lFormat = QLocale().timeFormat(QLocale::ShortFormat);
  auto lIsHour = [](QChar pChar) { return pChar == QLatin1Char('h') || pChar == QLatin1Char('H'); };
  qsizetype lPosition = 0;
  while (lPosition < lFormat.size() && !lIsHour(lFormat.at(lPosition)))
    ++lPosition;
  while (lPosition < lFormat.size() && lIsHour(lFormat.at(lPosition)))
    ++lPosition;
  if (lPosition < lFormat.size()) {
    const QChar lSeparator = lFormat.at(lPosition);
    if (!lSeparator.isLetterOrNumber() && !lSeparator.isSpace() && lSeparator != QLatin1Char('\''))
      return QString(lSeparator);
  }
  return QStringLiteral(":");
}
