// Sends one mail through the SMTP sender, for bench/mail-vs-curl to time against curl:
//
//   bench_mail_send PORT CA_FILE ATTACHMENT
//
// The server is 127.0.0.1:PORT with STARTTLS, its certificate checked against CA_FILE.
// Exit code 0 when the server took the mail, else 1 with the error on standard error.
#include "reports/text/Qiv.Mail.Smtp.Sender.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
  QCoreApplication lApplication(argc, argv);
  const QStringList lArguments = QCoreApplication::arguments();
  if (lArguments.size() != 4) {
    std::fprintf(stderr, "usage: bench_mail_send PORT CA_FILE ATTACHMENT\n");
    return 2;
  }
  auto lSettings = Make<TSmtpTransportSettings>();
  lSettings->SetServerAddress(QStringLiteral("127.0.0.1"));
  lSettings->SetServerPort(lArguments[1].toInt());
  lSettings->SetUseSSL(true);
  lSettings->SetCAFile(lArguments[2]);
  auto lMail = Make<TSmtpMetaMail>(Ref<ISmtpTransportSettings>(lSettings));
  lMail->SetMailFrom(QStringLiteral("bench@example.test"));
  lMail->SetMailTo(QStringLiteral("sink@example.test"));
  lMail->SetSubject(QStringLiteral("Disk report"));
  lMail->SetBody(QStringLiteral("The report is attached.\r\n"));
  lMail->SetAttachments({lArguments[3]});
  try {
    lMail->Send();
  } catch (const EMailException& lError) {
    std::fprintf(stderr, "%s\n", lError.Message().toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
