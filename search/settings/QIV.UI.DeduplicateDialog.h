// The choices of the deduplication dialog as an options object of their own: whether files
// on other drives become symbolic links, whether the operations are logged and into which
// file. The dialog itself comes with the search window; the search window's presenter works
// on the deduplication values of TFileSearchOptions directly.
//
// Threads: main thread (a settings object).
#pragma once

#include "core/persistence/Qiv.RTTIUtils.h"

#include <QString>

class TDeduplicationOptions : public TPublishedObject
{
  Q_OBJECT
  Q_PROPERTY(QString LogFilePath MEMBER fLogFilePath)
  Q_PROPERTY(bool LoggingActive MEMBER fLoggingActive)
  Q_PROPERTY(bool UseSymLinksForOtherDrives MEMBER fUseSymLinksForOtherDrives)

public:
  // Logging on into pLogFilePath, or, when it is empty, into the default deduplication log
  // (DefaultDeduplicateLogFile); symbolic links for other drives on.
  explicit TDeduplicationOptions(const QString& pLogFilePath = QString());

  bool UseSymLinksForOtherDrives() const { return fUseSymLinksForOtherDrives; }
  void SetUseSymLinksForOtherDrives(bool pValue) { fUseSymLinksForOtherDrives = pValue; }
  bool LoggingActive() const { return fLoggingActive; }
  void SetLoggingActive(bool pValue) { fLoggingActive = pValue; }
  const QString& LogFilePath() const { return fLogFilePath; }
  void SetLogFilePath(const QString& pValue) { fLogFilePath = pValue; }

private:
  bool fUseSymLinksForOtherDrives = true;
  bool fLoggingActive = true;
  QString fLogFilePath;
};
