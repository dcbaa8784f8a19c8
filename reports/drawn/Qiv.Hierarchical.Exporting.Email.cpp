/*
 * Builds a mail from the model's defaults and sends it when the exporter is disposed.
 * PerformExport completes and checks the mail, and TEmailExport first runs a body exporter into a
 * temporary file and takes body and attachments from it. Dispose calls Send once, guarded by
 * fSent; Send copies fMail into a fresh message and hands it to a work item, which runs in place
 * without a user and in the worker pool otherwise. ReportMailResult then tells the outcome.
 */
#include "reports/drawn/Qiv.Hierarchical.Exporting.Email.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/threading/Qiv.Progress.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.FormatSettings.h"
#include "reports/drawn/Qiv.Reports.Interfaces.h"
#include "reports/text/Qiv.Mail.Mapi.h"
#include "reports/text/Qiv.Mail.Smtp.Sender.h"
#include "reports/text/Qiv.Mail.Smtp.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace {

// A copy of the settings' SMTP server (a default one when the settings publish none).
Ref<ISmtpTransportSettings> CopyOfMailTransportSettings()
{
  // The mail works on its own copy, so what happens to it does not reach the shared model
  // settings.
  const Ref<TSmtpTransportSettings> lCopy = Make<TSmtpTransportSettings>();
  if (const Ref<ISmtpTransportSettings> lSettings =
          Supports<ISmtpTransportSettings>(TModelSettings::Current()->MailTransportSettings))
    lCopy->Assign(lSettings.get());
  return lCopy;
}

Ref<IMail> NewMailOfTransport(TEmailTransportType pTransport)
{
  switch (pTransport) {
  case ettSmtp: return Make<TSmtpMetaMail>(CopyOfMailTransportSettings());
  case ettMapi: return Make<TMapiMessage>();
  default: throw EUnknownEnumException::CreateForValue(pTransport);
  }
}

// Writes pText (UTF-8) as the new file pPath; never through a link at pPath.
void WriteMailBodyFile(const QString& pPath, const QString& pText)
{
  TReportFile lFile(pPath, TReportFile::TKind::Replace);
  const QByteArray lBytes = pText.toUtf8();
  lFile.Write(lBytes.constData(), lBytes.size());
  lFile.Commit();
}

// pServer: the SMTP server as "host:port" (empty with the mail program), which a failure
// names first.
void ReportMailResult(const Ref<IWorkItem>& pItem, TEmailTransportType pTransport, bool pShowDialogs,
                      const QString& pServer)
{
  // An item that offers no error message, or an empty one, counts as sent.
  const Ref<IHasErrorMessage> lResult = Supports<IHasErrorMessage>(pItem);
  const QString lError = lResult ? lResult->ErrorMessage() : QString();
  if (!lError.isEmpty()) {
    TEmailExportBase::ReportFailure(
        pServer.isEmpty() ? lError
                          : Format(ResStr("The mail was not sent through the SMTP server %s."), {pServer}) +
                                QStringLiteral("\r\n") + lError);
    return;
  }
  // The mail program cannot say whether the mail went out.
  const QString lText = pTransport == ettSmtp ? ResStr("The email was sent successfully.")
                                              : ResStr("The report was handed to the mail program.");
  // Without a user the outcome goes to the console. With one, a dialog appears for SMTP when
  // dialogs are wanted, while a successful handover to the mail program stays silent.
  if (TRunMode::Unattended())
    TConsole::Write(lText + QLatin1Char('\n'));
  else if (pShowDialogs && pTransport == ettSmtp) {
    TTaskDialogProperties lDialog;
    lDialog.Title = lText;
    lDialog.IconType = diInformation;
    TDialog::ShowTaskDialog(lDialog);
  }
}

} // namespace

// ---- TEmailExportBase --------------------------------------------------------------------

TEmailExportBase::TEmailExportBase(const QString& pMailTo, bool pShowDialogs, const QStringList& pAttachments)
    : fShowDialogs(pShowDialogs)
{
  const std::shared_ptr<const TModelSettings> lOptions = TModelSettings::Current();
  // A run without a user takes SMTP whatever the setting says; otherwise the setting decides.
  fEmailTransportType = TRunMode::Unattended() || lOptions->EmailTransportSmtp ? ettSmtp : ettMapi;
  fMail = NewMailOfTransport(fEmailTransportType);
  const Ref<IMail> lDefaults = Supports<IMail>(lOptions->Mail);
  if (lDefaults)
    fMail->Assign(lDefaults.get());
  // A given recipient replaces the default one, while the attachments below are added to the
  // defaults.
  if (!pMailTo.isEmpty())
    fMail->SetMailTo(pMailTo);
  fMail->SetAttachments(fMail->Attachments() + pAttachments);
  // The scanned object is not known yet, so %SCANPATH% stays in the subject until PerformExport
  // fills it in.
  fMail->SetSubject(ExpandMailPlaceholders(lDefaults ? lDefaults->Subject() : TMail::DefaultSubject()));
}

QString TEmailExportBase::ExpandMailPlaceholders(const QString& pText, const Ref<IHierarchicalObject>& pScanned)
{
  // The order matters. %DATE% looks like an environment variable and is replaced before those are
  // expanded; the scan path comes last, so percent signs inside a path are not taken for
  // variables.
  QString lText = pText;
  ReplaceTextIgnoreCase(lText, QStringLiteral("%DATE%"),
                        FormatDateTime(TFormatSettings::Current()->ShortDateFormat, std::floor(Now())));
  return ExpandScanPath(TSystem::ExpandEnvironmentStrings(lText), pScanned);
}

QString TEmailExportBase::ExpandScanPath(const QString& pText, const Ref<IHierarchicalObject>& pScanned)
{
  // Without an object or a path the placeholder stays in the text, which lets a later call replace
  // it.
  if (!pScanned)
    return pText;
  const QString lPath = pScanned->GetFormattedString(Own(vt_DisplayPath));
  if (lPath.isEmpty())
    return pText;
  QString lText = pText;
  ReplaceTextIgnoreCase(lText, QStringLiteral("%SCANPATH%"), lPath);
  return lText;
}

void TEmailExportBase::ReportFailure(const QString& pText)
{
  TDialog::ShowError(ResStr("Error sending mail"), pText);
  // An exit code set by an earlier failure is kept; only a 0 becomes 1.
  if (TRunMode::Unattended() && TRunMode::ExitCode() == 0)
    TRunMode::SetExitCode(1);
}

QString TEmailExportBase::MailTitle()
{
  const QString lTitle = TModelSettings::Current()->ExportTitle;
  return lTitle.isEmpty() ? TPath::ApplicationTitle() : lTitle;
}

bool TEmailExportBase::Cancelled() const
{
  // Settings without a progress control count as not cancelled.
  return fSettings.Progress && fSettings.Progress->IsCancellationRequested();
}

void TEmailExportBase::PerformExport(const TExportSettings& pExportSettings)
{
  // Kept because Dispose and Send take no arguments and still have to see a cancel.
  fSettings = pExportSettings;
  fMail->SetSubject(ExpandScanPath(fMail->Subject(), fSettings.HierarchicalObject()));
  TakeSettings();
  // A mail for the mail program is not checked here.
  if (fEmailTransportType != ettSmtp)
    return;
  const Ref<TSmtpMetaMail> lSmtp = Ref<TSmtpMetaMail>(dynamic_cast<TSmtpMetaMail*>(fMail.get()));
  // Refused settings send nothing. With a user the caller shows the refusal (and offers the
  // settings): Dispose after the failure does not report it a second time. A run without a
  // user keeps the report of Dispose, which ends it with the failure.
  const auto lRefuse = [this](const QString& pMessage) {
    if (!TRunMode::Unattended())
      Abandon();
    throw EInvalidMailSettings(pMessage);
  };
  // The transport is checked before the message, so with both invalid the exception carries the
  // transport's text.
  if (lSmtp && !lSmtp->TransportSettings()->IsValid())
    lRefuse(lSmtp->TransportSettings()->ErrorMessage());
  if (!fMail->IsValid())
    lRefuse(fMail->ErrorMessage());
}

void TEmailExportBase::Dispose()
{
  if (!fSent) {
    // Set before sending, so neither a failed attempt nor a second Dispose sends the mail again.
    fSent = true;
    try {
      Send();
    } catch (const Exception& lError) {
      // The mail could not even be handed to its transport (its body file, say).
      ReportFailure(lError.Message());
    }
  }
  TBaseExport::Dispose();
}

void TEmailExportBase::Send()
{
  if (Cancelled())
    return;
  // The changes below and the background sending work on this message, not on fMail.
  Ref<IMail> lMessage = NewMailOfTransport(fEmailTransportType);
  lMessage->Assign(fMail.get());
  if (fEmailTransportType == ettSmtp) {
    // The cast holds because NewMailOfTransport creates this type for SMTP.
    const Ref<TSmtpMetaMail> lSmtp = Ref<TSmtpMetaMail>(dynamic_cast<TSmtpMetaMail*>(lMessage.get()));
    // Both checks run before the test, since the failure text joins the messages of transport and
    // mail.
    const bool lSettingsValid = lSmtp->TransportSettings()->IsValid();
    const bool lMessageValid = lMessage->IsValid();
    if (!lSettingsValid || !lMessageValid) {
      TEmailExportBase::ReportFailure(lMessage->ErrorMessage() + QStringLiteral("\r\n") +
                                      lSmtp->TransportSettings()->ErrorMessage());
      return;
    }
  } else if (!lMessage->Attachments().isEmpty() && lMessage->Format() == mfHtml) {
    // The mail program gets the HTML report as the first attachment and a plain body.
    const QString lReport = QFileInfo(TTemporaryFiles::Get(QStringLiteral("html"), QStringLiteral("Report"), true))
                                .absoluteDir()
                                .filePath(QStringLiteral("Report.html"));
    // The body has to be written out before it is replaced by the short text below.
    WriteMailBodyFile(lReport, lMessage->Body());
    lMessage->SetFormat(mfText);
    lMessage->SetAttachments(QStringList{lReport} + lMessage->Attachments());
    lMessage->SetBody(ResStr("Please find the scan report and additional charts attached."));
  }
  // The callback captures copies instead of this object, because in the worker pool the sending
  // can outlast the exporter.
  const TEmailTransportType lTransport = fEmailTransportType;
  const bool lShowDialogs = fShowDialogs;
  QString lServer;
  // Stays empty for the mail program, and ReportMailResult then leaves out the line naming the
  // server.
  if (const auto* lSmtp = dynamic_cast<TSmtpMetaMail*>(lMessage.get()))
    lServer = lSmtp->TransportSettings()->ServerAddress().trimmed() + QLatin1Char(':') +
              QString::number(lSmtp->TransportSettings()->ServerPort());
  const Ref<TMailSendWorkerItem> lItem =
      TMailSendWorkerItem::CreateNoAdd(lMessage, [lTransport, lShowDialogs, lServer](const Ref<IWorkItem>& pItem) {
        ReportMailResult(pItem, lTransport, lShowDialogs, lServer);
      });
  // Without a user the mail is sent before Dispose returns, so a failure can still set the exit
  // code of the run.
  if (TRunMode::Unattended()) {
    lItem->DoWork();
    lItem->Finished();
  } else {
    TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lItem), TPriority::Normal);
  }
}

// ---- TEmailExport --------------------------------------------------------------------------

TEmailExport::TEmailExport(const QVariantList& pArguments)
    : TEmailExportBase(pArguments.value(0).toString(), false)
{
}

QString TEmailExport::GetEmailBodyFile()
{
  const Ref<IMail> lDefaults = Supports<IMail>(TModelSettings::Current()->Mail);
  // HTML is the format when the model publishes no default mail.
  const bool lHtml = !lDefaults || lDefaults->Format() == mfHtml;
  QString lName = MailTitle() + QLatin1Char('_') + ResStr("Report");
  // Blanks become underscores: with the title "My Scan" and the untranslated word, the name is
  // My_Scan_Report.
  lName.replace(QLatin1Char(' '), QLatin1Char('_'));
  return TTemporaryFiles::Get(lHtml ? QStringLiteral("html") : QStringLiteral("txt"), lName, true);
}

QString TEmailExport::SimpleMailBody(const QString& pTitle)
{
  return QString(ResStr("{0} - Please find your reports attached.")).replace(QStringLiteral("{0}"), pTitle);
}

void TEmailExport::SendTo(const QString& pBody, const QString& pRecipients, const QStringList& pAttachments,
                          const QString& pSubject)
{
  // No PerformExport runs here, so there is no report and no exception for refused settings; Send
  // checks them and reports a failure.
  const Ref<TEmailExport> lExporter = Make<TEmailExport>(QString(), false, pAttachments);
  lExporter->Mail()->SetBody(pBody);
  lExporter->Mail()->SetMailTo(pRecipients);
  // An empty subject keeps the one the constructor took from the defaults.
  if (!pSubject.isEmpty())
    lExporter->Mail()->SetSubject(ExpandMailPlaceholders(pSubject));
  // This is the call that sends the mail.
  lExporter->Dispose();
}

void TEmailExport::PerformExport(const TExportSettings& pExportSettings)
{
  // PrepareMailBody and Cancelled read the settings before the base method would store them. The
  // body comes first, so the base checks a complete mail.
  fSettings = pExportSettings;
  PrepareMailBody();
  if (!Cancelled())
    TEmailExportBase::PerformExport(pExportSettings);
}

void TEmailExport::PrepareMailBody()
{
  // A body that is already set is kept, and no report is made for it.
  if (Cancelled() || !Mail()->Body().isEmpty())
    return;
  fMailBodyFile = GetEmailBodyFile();
  const Ref<IMail> lDefaults = Supports<IMail>(TModelSettings::Current()->Mail);
  Ref<TBaseExport> lBody;
  if (lDefaults && lDefaults->Format() == mfText)
    lBody = Make<TEmailTextBodyExport>(fMailBodyFile);
  else
    lBody = Make<TEmailHtmlBodyExport>(fMailBodyFile);
  try {
    lBody->PerformExport(fSettings);
  } catch (...) {
    // A second failure while closing the body is swallowed so that the first one, which names the
    // cause, reaches the caller.
    try {
      lBody->Dispose();
    } catch (...) {
    }
    throw;
  }
  // A cancelled report is closed, and the mail stays as it was.
  if (Cancelled()) {
    lBody->Dispose();
    return;
  }
  QStringList lAttachments = Mail()->Attachments();
  // The files are collected while the body exporter is still open, ahead of its Dispose.
  if (const Ref<IHasAdditionalFiles> lFiles = Supports<IHasAdditionalFiles>(lBody))
    lAttachments += lFiles->GetAdditionalFiles();
  lBody->Dispose(); // closes the body (a stand-alone document's pictures were embedded)
  // The simple form attaches the report and sends a short sentence. Otherwise the report's text
  // becomes the body, which can be read only now that the file is closed.
  if (TModelSettings::Current()->UseSimpleMailBody) {
    Mail()->SetBody(SimpleMailBody(MailTitle()));
    lAttachments.append(fMailBodyFile);
    // Left as HTML, the short sentence would be written to Report.html by Send and attached in
    // front of the real report.
    if (TransportType() == ettMapi)
      Mail()->SetFormat(mfText);
  } else {
    Mail()->SetBody(TFile::ReadText(fMailBodyFile));
  }
  Mail()->SetAttachments(lAttachments);
}

// ---- The bodies ----------------------------------------------------------------------------

TEmailTextBodyExport::TEmailTextBodyExport(const QVariantList& pArguments)
    : TFormattedTextExport(pArguments.value(0).toString())
{
}

void TEmailTextBodyExport::ExportPresenter(const Ref<IInterface>& pPresenter)
{
  const Ref<IImageFileExportable> lExportable = Supports<IImageFileExportable>(pPresenter);
  if (!lExportable)
    return;
  const Ref<IHasTitle> lTitled = Supports<IHasTitle>(pPresenter);
  const QString lTitle = lTitled ? lTitled->GetTitle() : QString();
  // The names used so far are passed along, so two views with the same title get different files.
  const QString lPicture = UnusedPictureFileName(fFilePath, lTitle, fAdditionalFiles);
  TExportOptions lOptions;
  lOptions.Settings = GetExportSettings();
  lOptions.FilePath = lPicture;
  lOptions.MediaType = cmMail;
  // A view that fails to write its picture adds no attachment.
  if (lExportable->ExportToImageFile(lOptions))
    fAdditionalFiles.append(lPicture);
}

TEmailHtmlBodyExport::TEmailHtmlBodyExport(const QString& pFilePath)
    : TStaticHTMLExport(pFilePath)
{
  // With the simple body this document travels as an attachment and has to carry its own pictures;
  // as the mail's body it leaves them as separate files.
  fIsStandAloneDocument = TModelSettings::Current()->UseSimpleMailBody;
}

TEmailHtmlBodyExport::TEmailHtmlBodyExport(const QVariantList& pArguments)
    : TEmailHtmlBodyExport(pArguments.value(0).toString())
{
}

// ---- Registration --------------------------------------------------------------------------

void RegisterEmailExporters()
{
  // The bare mail name creates the complete mail exporter; the same name with the format's name
  // appended creates the exporter of that body alone.
  const QString lMail = TMediaTypeHelper::ToCommandLineName(cmMail);
  TQivGlobalContainer::RegisterType<IExportMaster, TEmailExport>(lMail);
  TQivGlobalContainer::RegisterType<IExportMaster, TEmailTextBodyExport>(lMail + TMailFormatHelper::ToString(mfText));
  TQivGlobalContainer::RegisterType<IExportMaster, TEmailHtmlBodyExport>(lMail + TMailFormatHelper::ToString(mfHtml));
}
