// The mailed report of a scanned tree, sent unattended over SMTP to an aiosmtpd peer on
// 127.0.0.1 and read back with Python's email module: the report as HTML or plain-text body,
// or (UseSimpleMailBody) a one-line body with the report attached as one stand-alone file;
// the attachments given to the exporter; a body set beforehand is sent as it is. Mail
// settings that are not valid fail the export and send nothing.
#include "core/diagnostics/Qiv.RunMode.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Email.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "reports/text/Qiv.Mail.Cdo.h"
#include "tests/reports/text/ExportTestSupport.h"
#include "tests/reports/text/SmtpSinkTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Name, Size and Files of the mail medium.
Ref<IViewTypeColumns> MailColumns()
{
  const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmText, cmHTML, cmMail});
  for (TViewType lType : {vt_Name, vt_Size, vt_Files}) {
    lSet->AddColumn(Own(lType), TMediaTypes());
    lSet->GetColumn(Own(lType))->GetMedia()->GetItem(cmMail)->SetVisible(true);
  }
  lSet->InvalidateVisibleOrder();
  return lSet;
}

class EmailExport : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const std::string lReason = SmtpSinkUnavailableReason();
    if (!lReason.empty())
      GTEST_SKIP() << lReason;
    if (!fTree.Valid())
      FAIL() << "the fixture tree could not be scanned";
    ASSERT_TRUE(fFolder.isValid());
    QDir().mkpath(fFolder.path() + QStringLiteral("/sink"));
    fSink = std::make_unique<TSmtpSink>(fFolder.path() + QStringLiteral("/sink"), QString(), QStringList());
    ASSERT_GT(fSink->Port(), 0) << "the SMTP peer did not start";
    fWasUnattended = TRunMode::Unattended();
    fFormerExitCode = TRunMode::ExitCode();
    TRunMode::SetUnattended(true);
    fSettings.Medium(cmMail).SetUseDetailsViewColumns(false);
    fSettings.Medium(cmMail).SetAppendtoFiles(false);
    fServer = Make<TSmtpTransportSettings>();
    fServer->SetServerAddress(QStringLiteral("127.0.0.1"));
    fServer->SetServerPort(fSink->Port());
    fDefaults = Make<TCdoMessage>();
    fDefaults->SetMailFrom(QStringLiteral("korvalin@example.test"));
    fDefaults->SetMailTo(QStringLiteral("defaults@example.test"));
    fDefaults->SetSubject(QStringLiteral("Disk report"));
  }
  void TearDown() override
  {
    TRunMode::SetUnattended(fWasUnattended);
    TRunMode::SetExitCode(fFormerExitCode);
  }

  void Publish(TMailFormat pFormat, bool pSimpleBody)
  {
    fDefaults->SetFormat(pFormat);
    fSettings.Publish(MailColumns(), [this, pSimpleBody](TModelSettings& pSettings) {
      pSettings.Mail = Ref<IMail>(fDefaults);
      pSettings.MailTransportSettings = Ref<ISmtpTransportSettings>(fServer);
      pSettings.UseSimpleMailBody = pSimpleBody;
      pSettings.EmailTransportSmtp = false; // an unattended run sends over SMTP all the same
    });
  }

  // Exports the tree to pMailTo and releases the exporter, which sends the mail.
  void Mail(const QString& pMailTo, const QStringList& pAttachments, const QString& pBody = QString())
  {
    const Ref<TEmailExport> lExporter = Make<TEmailExport>(pMailTo, false, pAttachments);
    EXPECT_EQ(lExporter->TransportType(), ettSmtp);
    if (!pBody.isEmpty())
      lExporter->Mail()->SetBody(pBody);
    RunExport(lExporter, TreeSettings(fTree.RootFolder()));
  }

  TScannedTree fTree;
  TPublishedExportSettings fSettings;
  QTemporaryDir fFolder;
  std::unique_ptr<TSmtpSink> fSink;
  Ref<TSmtpTransportSettings> fServer;
  Ref<TCdoMessage> fDefaults;
  bool fWasUnattended = false;
  int fFormerExitCode = 0;
};

TEST_F(EmailExport, SendsTheReportAsBodyOrAsOneAttachedDocument)
{
  const QString lCsv = fTree.Report(QStringLiteral("given.csv"));
  ASSERT_TRUE(WriteBytes(lCsv, QByteArray("\"Name\";1\r\n\x01\xFF", 12)));
  const struct
  {
    const char* Name;
    TMailFormat Format;
    bool SimpleBody;
    // What the body holds; the attachments besides the given one ("*.html": the body file).
    const char* BodyContains;
    QStringList Attachments;
  } cCases[] = {
      {"HTML body", mfHtml, false, "deeper</", {QStringLiteral("given.csv")}},
      {"text body", mfText, false, "deeper", {QStringLiteral("given.csv")}},
      {"simple HTML body",
       mfHtml,
       true,
       "Report title - Please find your reports attached.",
       {QStringLiteral("given.csv"), QStringLiteral("Report_title_Report.html")}},
  };
  int lSent = 0;
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    Publish(lCase.Format, lCase.SimpleBody);
    Mail(QStringLiteral("b@example.test"), {lCsv});
    ASSERT_EQ(fSink->Messages().size(), ++lSent);
    EXPECT_EQ(TRunMode::ExitCode(), fFormerExitCode);
    const QStringList lRead = ReadMailWithPython(fSink->Messages().constLast());
    ASSERT_GE(lRead.size(), 2);
    EXPECT_EQ(lRead[0], QStringLiteral("subject\tDisk report"));
    EXPECT_TRUE(lRead[1].contains(QString::fromUtf8(lCase.BodyContains))) << lRead[1].toStdString();
    QStringList lNames;
    for (const QString& lLine : lRead.mid(2))
      lNames.append(lLine.section(QLatin1Char('\t'), 1, 1));
    EXPECT_EQ(lNames, lCase.Attachments);
    EXPECT_EQ(lRead.value(2), QStringLiteral("attachment\tgiven.csv\t") + QString::fromLatin1(ReadBytes(lCsv).toHex()));
    if (lCase.SimpleBody) {
      // The attached report stands alone: the whole table, no pictures beside it.
      const QByteArray lDocument = QByteArray::fromHex(lRead.value(3).section(QLatin1Char('\t'), 2).toLatin1());
      EXPECT_TRUE(lDocument.startsWith("\xEF\xBB\xBF<!DOCTYPE HTML>"));
      EXPECT_TRUE(lDocument.contains("deeper</")) << lDocument.left(300).toStdString();
      EXPECT_TRUE(lDocument.endsWith("</BODY></HTML>"));
    } else {
      EXPECT_FALSE(lRead[1].contains(QStringLiteral("Please find")));
    }
  }
}

TEST_F(EmailExport, ABodySetBeforehandIsSentAsItIs)
{
  Publish(mfText, false);
  Mail(QString(), {}, QStringLiteral("Only this line"));
  ASSERT_EQ(fSink->Messages().size(), 1);
  const QStringList lRead = ReadMailWithPython(fSink->Messages().at(0));
  ASSERT_EQ(lRead.size(), 2) << lRead.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lRead[1].startsWith(QStringLiteral("body\tOnly this line"))) << lRead[1].toStdString();
  EXPECT_FALSE(lRead[1].contains(QStringLiteral("deeper")));
}

TEST_F(EmailExport, SettingsThatAreNotValidFailTheExportAndSendNothing)
{
  const struct
  {
    const char* Name;
    const char* Server;
    const char* MailFrom;
  } cCases[] = {
      {"no server", "", "korvalin@example.test"},
      {"no sender", "127.0.0.1", ""},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fServer->SetServerAddress(QString::fromUtf8(lCase.Server));
    fDefaults->SetMailFrom(QString::fromUtf8(lCase.MailFrom));
    Publish(mfText, false);
    const Ref<TEmailExport> lExporter = Make<TEmailExport>(QStringLiteral("b@example.test"), false);
    EXPECT_THROW(lExporter->PerformExport(TreeSettings(fTree.RootFolder())), EInvalidMailSettings);
    lExporter->Dispose();
    EXPECT_NE(TRunMode::ExitCode(), 0);
    TRunMode::SetExitCode(fFormerExitCode);
  }
  EXPECT_TRUE(fSink->Messages().isEmpty());
}

// "%SCANPATH%" in the subject becomes the exported folder's path once the export knows it;
// a mail of no folder keeps the placeholder as written.
TEST_F(EmailExport, TheSubjectNamesTheScannedFolderForItsPlaceholder)
{
  fDefaults->SetSubject(QStringLiteral("Report of %ScanPath%"));
  Publish(mfText, false);
  Mail(QString(), {});
  ASSERT_EQ(fSink->Messages().size(), 1);
  const QStringList lRead = ReadMailWithPython(fSink->Messages().at(0));
  ASSERT_FALSE(lRead.isEmpty());
  EXPECT_TRUE(lRead[0].startsWith(QStringLiteral("subject\tReport of ") + fTree.Path())) << lRead[0].toStdString();
  EXPECT_EQ(TEmailExport::ExpandMailPlaceholders(QStringLiteral("Report of %SCANPATH%")),
            QStringLiteral("Report of %SCANPATH%"));
}

// The export helper's mailed report (the window's "send by e-mail"): the tree goes to the
// recipients of the mail settings; settings that cannot be used fail it before anything
// is sent.
TEST_F(EmailExport, TheExportHelperMailsTheTreeToTheSettingsRecipients)
{
  RegisterEmailExporters();
  TQivGlobalContainer::Build();
  Publish(mfText, false);
  TQivExportHelper::PerformEmailExport(fTree.RootFolder(), nullptr);
  ASSERT_EQ(fSink->Messages().size(), 1);
  EXPECT_EQ(TRunMode::ExitCode(), fFormerExitCode);
  const QByteArray lMessage = ReadBytes(fSink->Messages().at(0));
  EXPECT_TRUE(lMessage.left(lMessage.indexOf("\r\n\r\n")).contains("defaults@example.test"))
      << lMessage.left(600).toStdString();
  const QStringList lRead = ReadMailWithPython(fSink->Messages().at(0));
  ASSERT_GE(lRead.size(), 2);
  EXPECT_EQ(lRead[0], QStringLiteral("subject\tDisk report"));
  // Without views the report is its header: the title and the scanned folder.
  EXPECT_TRUE(lRead[1].startsWith(QStringLiteral("body\tReport title\\n  ") + fTree.Path())) << lRead[1].toStdString();

  fServer->SetServerAddress(QString());
  Publish(mfText, false);
  EXPECT_THROW(TQivExportHelper::PerformEmailExport(fTree.RootFolder(), nullptr), EInvalidMailSettings);
  TRunMode::SetExitCode(fFormerExitCode);
  EXPECT_EQ(fSink->Messages().size(), 1);
}

// Handed to the mail program (an interactive run whose settings choose it): an HTML body
// with attachments goes as "Report.html", the first attachment, under a plain body.
TEST_F(EmailExport, TheMailProgramGetsTheHtmlReportAsItsFirstAttachment)
{
  const QString lBin = fFolder.path() + QStringLiteral("/bin");
  ASSERT_TRUE(QDir().mkpath(lBin));
  const QString lArgs = fFolder.path() + QStringLiteral("/args");
  const QString lCopy = fFolder.path() + QStringLiteral("/Report.copy");
  const QByteArray lStub = "#!/bin/sh\nwhile [ $# -gt 0 ]; do\n  if [ \"$1\" = --attach ] && [ ! -e \"" +
                           QFile::encodeName(lCopy) + "\" ]; then cp -- \"$2\" \"" + QFile::encodeName(lCopy) +
                           "\"; fi\n  printf '%s\\0' \"$1\" >> \"" + QFile::encodeName(lArgs) +
                           ".part\"\n  shift\ndone\nmv \"" + QFile::encodeName(lArgs) + ".part\" \"" +
                           QFile::encodeName(lArgs) + "\"\n";
  ASSERT_TRUE(WriteBytes(lBin + QStringLiteral("/xdg-email"), lStub));
  QFile(lBin + QStringLiteral("/xdg-email"))
      .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QByteArray lOldPath = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(lBin) + ':' + lOldPath);
  TRunMode::SetUnattended(false);
  fSettings.Publish(MailColumns(), [this](TModelSettings& pSettings) {
    fDefaults->SetFormat(mfHtml);
    pSettings.Mail = Ref<IMail>(fDefaults);
    pSettings.EmailTransportSmtp = false;
  });
  const QString lCsv = fTree.Report(QStringLiteral("given.csv"));
  ASSERT_TRUE(WriteBytes(lCsv, "a;b\r\n"));
  {
    const Ref<TEmailExport> lExporter = Make<TEmailExport>(QStringLiteral("b@example.test"), false, QStringList{lCsv});
    EXPECT_EQ(lExporter->TransportType(), ettMapi);
    RunExport(lExporter, TreeSettings(fTree.RootFolder()));
  }
  // The hand-off runs on the global pool; the stand-in's list appears whole when it ends.
  EXPECT_TRUE(WaitUntil([&lArgs] { return QFileInfo::exists(lArgs); }));
  qputenv("PATH", lOldPath);
  QStringList lRecorded = QString::fromUtf8(ReadBytes(lArgs)).split(QLatin1Char('\0'));
  lRecorded.removeLast();
  ASSERT_EQ(lRecorded.size(), 10) << lRecorded.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(lRecorded.mid(0, 5),
            (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Disk report"),
                         QStringLiteral("--body"),
                         QStringLiteral("Please find the scan report and additional charts attached.")}));
  EXPECT_EQ(lRecorded[5], QStringLiteral("--attach"));
  EXPECT_TRUE(lRecorded[6].endsWith(QStringLiteral("/Report.html"))) << lRecorded[6].toStdString();
  EXPECT_EQ(lRecorded.mid(7), (QStringList{QStringLiteral("--attach"), lCsv, QStringLiteral("mailto:b@example.test")}));
  const QByteArray lReport = ReadBytes(lCopy);
  EXPECT_TRUE(lReport.startsWith("<!DOCTYPE HTML>") && lReport.contains("deeper</")) << lReport.left(200).toStdString();
  EXPECT_TRUE(fSink->Messages().isEmpty());
}

} // namespace
