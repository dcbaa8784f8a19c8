// Message levels, the handler interfaces of the message manager, and the two abstract
// handlers concrete handlers (file log, debug log, event log) derive from.
//
// A handler filters by its own level and categories and writes what passes. The manager
// calls Write under its write lock, so one handler's Write calls never overlap; level and
// categories may be read and changed from any thread (the level is an atomic, the
// categories have their own lock, taken after the manager's).
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <shared_mutex>

// Verbosity order: a handler at level L passes messages whose level is at most L.
enum TMessageLevel : int { mlSilent, mlError, mlWarning, mlInformation, mlDetail, mlDebug };
QIV_ENUM_NAMES(TMessageLevel, "mlSilent", "mlError", "mlWarning", "mlInformation", "mlDetail", "mlDebug");

class IMessageHandler : public virtual IInterface
{
public:
  // A copy of the handler's category list; empty means every category passes.
  virtual QStringList GetCategories() = 0;
  virtual TMessageLevel GetMessageLevel() = 0;
  // Copies pCategories into the handler's own list.
  virtual void SetCategories(const QStringList& pCategories) = 0;
  virtual void SetMessageLevel(TMessageLevel pMessageLevel) = 0;
  virtual void Write(const QString& pMessage, const QString& pExceptionText, TMessageLevel pMessageLevel,
                     const QString& pCategory) = 0;
};

class IStringMessageHandler : public virtual IMessageHandler
{
public:
  virtual QString GetMessageFormat() = 0;
  virtual void SetMessageFormat(const QString& pMessageFormat) = 0;
};

// The filter: level mlSilent writes nothing; otherwise messages up to the level pass, and
// when categories are set only those categories (letter case ignored).
class TAbstractMessageHandler : public TInterfacedObject, public virtual IMessageHandler
{
public:
  QStringList GetCategories() override;
  TMessageLevel GetMessageLevel() override;
  void SetCategories(const QStringList& pCategories) override;
  void SetMessageLevel(TMessageLevel pMessageLevel) override;
  void Write(const QString& pMessage, const QString& pExceptionText, TMessageLevel pMessageLevel,
             const QString& pCategory) override;

protected:
  // Receives what passed the filter; called under the manager's write lock.
  virtual void DoWrite(const QString& pMessage, const QString& pExceptionText, TMessageLevel pMessageLevel,
                       const QString& pCategory) = 0;

private:
  bool Passes(TMessageLevel pMessageLevel, const QString& pCategory);

  std::atomic<TMessageLevel> fMessageLevel{mlSilent};
  std::shared_mutex fCategoriesLock;
  QStringList fCategories; // guarded by fCategoriesLock
};

// A handler that writes one text line per message, built from its message format.
class TAbstractStringMessageHandler : public TAbstractMessageHandler, public virtual IStringMessageHandler
{
public:
  static QString DefaultMessageFormat()
  {
    return QStringLiteral("%DATE%T%TIME% -- %MESSAGELEVEL% [%CATEGORY%] %MESSAGE%");
  }

  TAbstractStringMessageHandler();

  QString GetMessageFormat() override;
  void SetMessageFormat(const QString& pMessageFormat) override;

  // The line for a message, at the current local time (see FormatMessageAt).
  QString FormatMessage(const QString& pMessage, const QString& pExceptionText, TMessageLevel pMessageLevel,
                        const QString& pCategory);
  // The line at pNow: the format with %DATE% (yyyy-MM-dd), %TIME% (hh:mm:ss, 24 hours, the
  // regional time separator), %MESSAGELEVEL%, %CATEGORY% and %MESSAGE% replaced in this
  // order, then a blank and the exception text when there is one. An empty message gives
  // the exception text alone (or nothing).
  QString FormatMessageAt(const QDateTime& pNow, const QString& pMessage, const QString& pExceptionText,
                          TMessageLevel pMessageLevel, const QString& pCategory);

  // "SLNT", "ERRR", "WARN", "INFO", "DTAL", "DBUG"; empty for any other value.
  static QString MessageLevelText(TMessageLevel pMessageLevel);
  // The time separator of the process locale (":" where the locale names none).
  static QString TimeSeparator();

private:
  std::shared_mutex fFormatLock;
  QString fMessageFormat; // guarded by fFormatLock
};
