// The e-mailed report: an exporter of the mail medium that writes the report body into a
// temporary file with a body exporter (plain text or HTML), collects the pictures written
// beside it as attachments, and sends the mail when it is disposed (at the latest when it
// is released). The transport is SMTP in an unattended run, else the EmailTransportType
// setting's: SMTP (TSmtpMetaMail) or the hand-off to the user's mail program
// (TMapiMessage, which can only say "handed to the mail program", never "sent").
//
// The mail settings come from the settings snapshot (TModelSettings: Mail, the e-mail
// defaults; MailTransportSettings, the SMTP server; UseSimpleMailBody; ExportTitle); the
// exporter copies the defaults into its own message when it is made.
//
// Threads: one exporter on one thread (the main thread or an export worker). An unattended
// run sends on the calling thread and reports the result before Dispose returns; otherwise
// the mail goes on the global pool and the exporter does not wait for it.
#pragma once

#include "reports/drawn/Qiv.Hierarchical.Exporting.HTML.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "reports/text/Qiv.Mail.h"

#include <QString>
#include <QStringList>

class TEmailExportBase : public TBaseExport
{
public:
  // pMailTo: replaces the recipients of the defaults when not empty; pAttachments are
  // added to theirs. pShowDialogs: the result of an interactive send is shown (a run without
  // a user writes it to the console either way).
  TEmailExportBase(const QString& pMailTo, bool pShowDialogs, const QStringList& pAttachments = {});

  // Sends the message once (see the .cpp); a second call does nothing.
  void Dispose() override;
  // Takes the mail back (an export that failed): Dispose then sends nothing.
  void Abandon() { fSent = true; }
  // Puts the scanned folder's path for "%SCANPATH%" in the subject, which was expanded
  // before the folder was known; then only validates the SMTP settings and the message
  // (EInvalidMailSettings with their error texts); with the mail program, nothing more is
  // written.
  void PerformExport(const TExportSettings& pExportSettings) override;
  // The prepared message (the body, recipients and attachments may be changed before it is
  // sent).
  const Ref<IMail>& Mail() const { return fMail; }
  TEmailTransportType TransportType() const { return fEmailTransportType; }

  // Every "%DATE%" (any case) as today's date in the short date format, then %NAME%
  // environment variables expanded, then (with pScanned) every "%SCANPATH%" (any case) as
  // pScanned's display path. Without a window the path is not shortened.
  static QString ExpandMailPlaceholders(const QString& pText, const Ref<IHierarchicalObject>& pScanned = nullptr);
  // Only the last step: "%SCANPATH%" as pScanned's display path (none: pText unchanged).
  static QString ExpandScanPath(const QString& pText, const Ref<IHierarchicalObject>& pScanned);
  // The report title: the ExportTitle setting, else the application title.
  static QString MailTitle();
  // A mail that was not sent: pText as an error dialog (in a run without a user on the
  // console), and an unattended run ends with a failure code.
  static void ReportFailure(const QString& pText);

protected:
  TMediaType MediaType() const override { return cmMail; }
  void ProcessNode(const Ref<IMetaDataFormatter>&, const TExportRowFlags&, const Ref<IViewTypeColumns>&,
                   const Ref<IExportViewModel>&) override
  {
  }
  virtual void PrepareMailBody() = 0;
  // Whether the run was cancelled through the progress control of its export settings.
  bool Cancelled() const;

  TExportSettings fSettings;

private:
  // Hands the message to its transport (SMTP or the mail program) and reports the result.
  void Send();

  Ref<IMail> fMail;
  TEmailTransportType fEmailTransportType = ettSmtp;
  bool fShowDialogs = false;
  bool fSent = false;
};

class TEmailExport : public TEmailExportBase
{
public:
  using TEmailExportBase::TEmailExportBase;
  // The container's form: the recipients are the first argument (none: the defaults').
  explicit TEmailExport(const QVariantList& pArguments);

  void PerformExport(const TExportSettings& pExportSettings) override;

  // A new temporary body file: title "_Report" (blanks as "_") with ".html" (the defaults'
  // format mfHtml) or ".txt", in a new folder of its own, removed at the program's end.
  static QString GetEmailBodyFile();
  // Sends pBody to pRecipients with pAttachments and pSubject (empty: the defaults'),
  // placeholders expanded, at once; the result is reported as by Dispose.
  static void SendTo(const QString& pBody, const QString& pRecipients, const QStringList& pAttachments,
                     const QString& pSubject);
  // The body of a mail that carries the report as an attached file, for the report title
  // pTitle.
  static QString SimpleMailBody(const QString& pTitle);

protected:
  void ExportPresenter(const Ref<IInterface>&) override {}
  void PrepareMailBody() override;

private:
  QString fMailBodyFile;
};

// The plain-text body: the formatted text report of the mail medium; chart presenters as
// PNG pictures beside it.
class TEmailTextBodyExport : public TFormattedTextExport, public virtual IHasAdditionalFiles
{
public:
  using TFormattedTextExport::TFormattedTextExport;
  explicit TEmailTextBodyExport(const QVariantList& pArguments);

  QStringList GetAdditionalFiles() override { return fAdditionalFiles; }

protected:
  TMediaType MediaType() const override { return cmMail; }
  // A presenter that writes a picture: a PNG beside the body; any other is left out.
  void ExportPresenter(const Ref<IInterface>& pPresenter) override;

private:
  QStringList fAdditionalFiles;
};

// The HTML body: the static table of the mail medium. With UseSimpleMailBody it is one
// stand-alone document (pictures embedded, none beside it), the file a mail attaches.
class TEmailHtmlBodyExport : public TStaticHTMLExport
{
public:
  explicit TEmailHtmlBodyExport(const QString& pFilePath);
  explicit TEmailHtmlBodyExport(const QVariantList& pArguments);

protected:
  TMediaType MediaType() const override { return cmMail; }
};

// Registers TEmailExport under "EMAIL" and the bodies under "EMAILTEXT" and "EMAILHTML" as
// IExportMaster.
void RegisterEmailExporters();
