// The program's e-mail message: sender, recipients, subject, body, body format and
// attachments, with validation and the address check that other parts call too. Transports
// derive from TMail and implement Send; the settings keep one message (a TCdoMessage) as
// the e-mail defaults, with its sender, recipients, subject and format persisted.
//
// Threads: a message belongs to one thread at a time (a sender copies it into a new
// transport object before handing it to a worker). TMail::IsValidAddress may be called from
// any thread.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Validate.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/threading/Qiv.Threading.h"

#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

enum TMailFormat : uint8_t { mfHtml, mfText };
QIV_ENUM_NAMES(TMailFormat, "mfHtml", "mfText");

struct TMailFormatHelper
{
  // "HTML" for mfHtml, "TEXT" for mfText (the names of container registrations and of the
  // relaunch command line). Another value raises EUnknownEnumException.
  static QString ToString(TMailFormat pValue);
};

// The transport the settings choose for interactive mails.
enum TEmailTransportType : uint8_t { ettMapi, ettSmtp };
QIV_ENUM_NAMES(TEmailTransportType, "ettMapi", "ettSmtp");

// A sending failure whose message is shown to the user.
class EMailException : public Exception
{
  using Exception::Exception;
};

class IMail : public virtual IValidate
{
public:
  virtual QString MailFrom() const = 0;
  virtual void SetMailFrom(const QString& pValue) = 0;
  // One or more addresses separated by ";".
  virtual QString MailTo() const = 0;
  virtual void SetMailTo(const QString& pValue) = 0;
  virtual QString Subject() const = 0;
  virtual void SetSubject(const QString& pValue) = 0;
  // HTML or plain text according to Format.
  virtual QString Body() const = 0;
  virtual void SetBody(const QString& pValue) = 0;
  virtual TMailFormat Format() const = 0;
  virtual void SetFormat(TMailFormat pValue) = 0;
  // Full paths of the attachment files.
  virtual QStringList Attachments() const = 0;
  virtual void SetAttachments(const QStringList& pValue) = 0;
  // Copies sender, recipients, body, subject and format; the attachments become pValue's.
  virtual void Assign(IMail* pValue) = 0;
  // Raises EMailException when the message could not be sent.
  virtual void Send() = 0;
};

class TMail : public TPublishedObject, public virtual IMail
{
  Q_OBJECT
  Q_PROPERTY(QString MailFrom READ MailFrom WRITE SetMailFrom)
  Q_PROPERTY(QString MailTo READ MailTo WRITE SetMailTo)
  Q_PROPERTY(QString Subject READ Subject WRITE SetSubject)
  Q_PROPERTY(TMailFormat Format READ Format WRITE SetFormat)

public:
  // Format mfText, no attachments, the default subject.
  TMail();

  QString MailFrom() const override { return fMailFrom; }
  void SetMailFrom(const QString& pValue) override { fMailFrom = pValue; }
  QString MailTo() const override { return fMailTo; }
  void SetMailTo(const QString& pValue) override { fMailTo = pValue; }
  QString Subject() const override { return fSubject; }
  void SetSubject(const QString& pValue) override { fSubject = pValue; }
  QString Body() const override { return fBody; }
  void SetBody(const QString& pValue) override { fBody = pValue; }
  TMailFormat Format() const override { return fFormat; }
  void SetFormat(TMailFormat pValue) override { fFormat = pValue; }
  QStringList Attachments() const override { return fAttachments; }
  void SetAttachments(const QStringList& pValue) override { fAttachments = pValue; }
  void Assign(IMail* pValue) override;

  // The sender is one valid address and the recipients a valid list (extended pattern);
  // otherwise false with "No valid email address was specified for "Mail From"." (or
  // "Mail To") in ErrorMessage. Never raises.
  bool IsValid() override;
  QString ErrorMessage() override { return fErrorMessage; }

  // The subject unless it equals the default subject.
  bool IsPropertyStored(const QMetaProperty& pProperty) const override;

  // "<product name> Report".
  static QString DefaultSubject();
  // The address check: pUseExtended selects the RFC 5322 pattern (dot-atom or quoted local
  // part) instead of the simple one; pAllowMultipleAddresses accepts a list (extended: split
  // at ";" only; simple: at ";" when present, else at ","). Every part must be valid, so an
  // empty part makes a list invalid.
  static bool IsValidAddress(const QString& pAddressString, bool pUseExtended, bool pAllowMultipleAddresses);
  // Splits pText at pSeparator outside double quotes. A part that starts with a quote is
  // the quoted text without its quotes (doubled quotes made single); every part is kept,
  // also an empty one, and a trailing separator adds one more empty part.
  static QStringList SplitList(const QString& pText, QChar pSeparator);

private:
  QString fMailFrom;
  QString fMailTo;
  QString fBody;
  QString fSubject;
  TMailFormat fFormat = mfText;
  QStringList fAttachments;
  QString fErrorMessage;
};

// Sends one message on a worker and keeps what went wrong: the message of an EMailException,
// a fixed advice for an EOSError (the mail program or system could not be reached), empty
// after a successful send. Other exceptions are left to the work-item framework.
class TMailSendWorkerItem : public TBasicWorkItem, public virtual IHasErrorMessage
{
public:
  TMailSendWorkerItem(const Ref<IMail>& pMail, TWorkDoneEvent pOnWorkDone,
                      Ref<ICancellationIndicator> pCancellationToken);

  // Not queued.
  static Ref<TMailSendWorkerItem> CreateNoAdd(const Ref<IMail>& pMail, TWorkDoneEvent pOnWorkDone,
                                              Ref<ICancellationIndicator> pCancellationToken = nullptr);
  // Created and queued on the global pool (normal priority).
  static Ref<IWorkItem> CreateAndQueue(const Ref<IMail>& pMail, TWorkDoneEvent pOnWorkDone,
                                       Ref<ICancellationIndicator> pCancellationToken = nullptr);

  void DoWork() override;
  // Read after the item has finished.
  QString ErrorMessage() override { return fErrorMessage; }

private:
  Ref<IMail> fMail;
  QString fErrorMessage;
};
