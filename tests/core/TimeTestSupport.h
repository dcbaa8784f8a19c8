// Pinning the time zone and the locale inside a test. Both are process-wide, so the
// fixture restores them when the test ends.
#pragma once

#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.FileTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QString>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

inline void PrintTo(const TQivFileTime& pValue, std::ostream* pStream)
{
  *pStream << "TQivFileTime(" << pValue.Date << ")";
}

class TPinnedTimeZone
{
public:
  explicit TPinnedTimeZone(const char* pZone)
  {
    if (qEnvironmentVariableIsSet("TZ"))
      fSaved = qgetenv("TZ");
    qputenv("TZ", pZone);
    tzset();
  }
  ~TPinnedTimeZone()
  {
    if (fSaved)
      qputenv("TZ", *fSaved);
    else
      qunsetenv("TZ");
    tzset();
  }
  TPinnedTimeZone(const TPinnedTimeZone&) = delete;
  TPinnedTimeZone& operator=(const TPinnedTimeZone&) = delete;

  // True when the system's zone database has pZone (an Area/City name).
  static bool Available(const char* pZone)
  {
    return QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromUtf8(pZone));
  }

private:
  std::optional<QByteArray> fSaved;
};

class TPinnedLocale
{
public:
  explicit TPinnedLocale(const QLocale& pLocale) { QLocale::setDefault(pLocale); }
  ~TPinnedLocale() { QLocale::setDefault(fSaved); }
  TPinnedLocale(const TPinnedLocale&) = delete;
  TPinnedLocale& operator=(const TPinnedLocale&) = delete;

private:
  QLocale fSaved;
};

// Skips the current test when the zone database lacks pZone.
#define SKIP_WITHOUT_ZONE(pZone)                                                                                       \
  if (!TPinnedTimeZone::Available(pZone))                                                                              \
  GTEST_SKIP() << "time zone " << pZone << " is not installed (tzdata)"

// The TDateTime of a QDateTime's date and time of day (no zone).
inline TDateTime ToTDateTime(const QDateTime& pValue)
{
  const QDate lDate = pValue.date();
  const QTime lTime = pValue.time();
  return EncodeDateTime(lDate.year(), lDate.month(), lDate.day(), lTime.hour(), lTime.minute(), lTime.second(),
                        lTime.msec());
}

// A Qt time pattern without its zone field: what the program's time patterns show.
inline QString WithoutZoneField(QString pQtPattern)
{
  pQtPattern.remove(QLatin1Char('t'));
  return pQtPattern.trimmed();
}
