// The e-mail settings frame's core: which edits select the SMTP transport, the SSL port
// rule, the checks of the edits and of saving, the test mail, and the Email page saving
// the frame's mail and SMTP settings (the password only in its protected form).
#include "core/files/Qiv.PathUtils.h"
#include "reports/text/Qiv.Mail.Smtp.Sender.h"
#include "tests/settings/SettingsTestSupport.h"
#include "windows/options/Korvalin.UI.Options.Core.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString S(const char* pText)
{
  return QString::fromUtf8(pText);
}

// A frame loaded with valid settings over the MAPI transport.
struct TLoadedFrame
{
  // The change handler is connected last, so Changes counts only the edits a test makes and not
  // the loading done here.
  TLoadedFrame()
  {
    const Ref<TSmtpTransportSettings> lSmtp = Make<TSmtpTransportSettings>();
    lSmtp->SetServerAddress(S("mail.example.org"));
    lSmtp->SetCAFile(S("ca.pem"));
    const Ref<TSmtpMetaMail> lMail = Make<TSmtpMetaMail>(Ref<ISmtpTransportSettings>(lSmtp.get()));
    lMail->SetMailFrom(S("from@example.org"));
    lMail->SetMailTo(S("to@example.org"));
    // A pattern, not a finished subject: the application title takes the place of %s when a test
    // mail is made with an empty subject.
    lMail->SetSubject(S("%s weekly"));
    Frame.SetSMTPTransportSettings(lSmtp.get());
    Frame.SetMail(lMail.get());
    Frame.SetTransportType(ettMapi);
    Frame.OnPropertyChanged = [this] { ++Changes; };
  }
  // The frame's handler captures this, so a loaded frame has to stay where it was built; in a
  // copy, the handler would go on counting in the first object.
  TEmailFrameCore Frame;
  int Changes = 0;
};

TEST(EmailFrameCore, ConnectionEditsSelectSmtpAndEveryEditIsReported)
{
  struct TCase
  {
    const char* Edit;
    std::function<void(TEmailFrameCore&)> Apply;
    // True for the edits that only matter to an SMTP connection. Recipient, subject and format
    // apply to either transport and leave MAPI selected.
    bool SelectsSmtp;
  };
  const TCase cCases[] = {
      {"recipient", [](TEmailFrameCore& f) { f.SetMailTo(S("x@example.org")); }, false},
      {"subject", [](TEmailFrameCore& f) { f.SetSubject(S("s")); }, false},
      {"format", [](TEmailFrameCore& f) { f.SetFormat(mfHtml); }, false},
      {"sender", [](TEmailFrameCore& f) { f.SetMailFrom(S("y@example.org")); }, true},
      {"server", [](TEmailFrameCore& f) { f.SetServerAddress(S("smtp.example.org")); }, true},
      {"port", [](TEmailFrameCore& f) { f.SetServerPort(2525); }, true},
      {"SSL", [](TEmailFrameCore& f) { f.SetUseSSL(true); }, true},
      {"authentication", [](TEmailFrameCore& f) { f.SetAuthenticationRequired(true); }, true},
      {"user name", [](TEmailFrameCore& f) { f.SetUsername(S("u")); }, true},
      {"password", [](TEmailFrameCore& f) { f.SetPassword(S("p")); }, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Edit);
    // Each case needs a frame of its own: after the first connection edit the transport would
    // already be SMTP, and the count would run on.
    TLoadedFrame lLoaded;
    lCase.Apply(lLoaded.Frame);
    EXPECT_EQ(lLoaded.Frame.TransportType(), lCase.SelectsSmtp ? ettSmtp : ettMapi);
    // Exactly one report for an edit, even where it changes more than one value: the server edit
    // also switches the transport, and the SSL edit also sets the port.
    EXPECT_EQ(lLoaded.Changes, 1);
  }
}

TEST(EmailFrameCore, SslSetsItsPortOnlyWhenItChanges)
{
  TLoadedFrame lLoaded;
  TEmailFrameCore& lFrame = lLoaded.Frame;
  // SSL goes from off to on, so the port becomes 465.
  lFrame.SetUseSSL(true);
  EXPECT_EQ(lFrame.SMTPTransportSettings()->ServerPort(), 465);
  lFrame.SetServerPort(587);
  // SSL is on already, so this changes nothing and the port 587 entered by hand survives.
  lFrame.SetUseSSL(true);
  EXPECT_EQ(lFrame.SMTPTransportSettings()->ServerPort(), 587);
  // Going from on to off sets port 25, and this does replace the 587 entered by hand.
  lFrame.SetUseSSL(false);
  EXPECT_EQ(lFrame.SMTPTransportSettings()->ServerPort(), 25);
  EXPECT_FALSE(lFrame.SMTPTransportSettings()->UseSSL());
}

TEST(EmailFrameCore, CredentialsFollowTheLoginAndTheTextLinkTheFormat)
{
  TLoadedFrame lLoaded;
  TEmailFrameCore& lFrame = lLoaded.Frame;
  EXPECT_FALSE(lFrame.CredentialsEnabled());
  const Ref<TSmtpTransportSettings> lLogin = Make<TSmtpTransportSettings>();
  lLogin->SetIsAuthenticationRequired(true);
  // Assigning settings must enable the credentials just as the edit does, since a frame is filled
  // this way when it is loaded.
  lFrame.SetSMTPTransportSettings(lLogin.get());
  EXPECT_TRUE(lFrame.CredentialsEnabled());
  lFrame.SetFormat(mfText);
  EXPECT_TRUE(lFrame.ShowsTextFormatLink());
  lFrame.SetFormat(mfHtml);
  EXPECT_FALSE(lFrame.ShowsTextFormatLink());
}

TEST(EmailFrameCore, TheEditsChecks)
{
  EXPECT_TRUE(TEmailFrameCore::IsValidRecipients(S("a@example.org;b@example.org")));
  // Blanks around an address are accepted here; saving removes them.
  EXPECT_TRUE(TEmailFrameCore::IsValidRecipients(S(" a@example.org ")));
  EXPECT_FALSE(TEmailFrameCore::IsValidRecipients(S("")));
  // The semicolon separates addresses, so one at the end leaves an empty address behind it, which
  // is not valid.
  EXPECT_FALSE(TEmailFrameCore::IsValidRecipients(S("a@example.org;")));
  EXPECT_TRUE(TEmailFrameCore::IsValidSender(S("a@example.org")));
  // A sender is exactly one address: the list that passes for recipients fails here.
  EXPECT_FALSE(TEmailFrameCore::IsValidSender(S("a@example.org;b@example.org")));
  EXPECT_FALSE(TEmailFrameCore::IsValidSender(S("  ")));
  EXPECT_TRUE(TEmailFrameCore::IsValidServer(S("smtp.example.org")));
  EXPECT_TRUE(TEmailFrameCore::IsValidServer(S("192.0.2.7")));
  EXPECT_FALSE(TEmailFrameCore::IsValidServer(S("")));
  EXPECT_FALSE(TEmailFrameCore::IsValidServer(S("bad name")));
  // An empty password is valid. Of the special characters tried here, only the double quote is
  // refused.
  EXPECT_TRUE(TEmailFrameCore::IsValidPassword(S("")));
  EXPECT_TRUE(TEmailFrameCore::IsValidPassword(S("p'w;<>")));
  EXPECT_FALSE(TEmailFrameCore::IsValidPassword(S("p\"w")));
}

TEST(EmailFrameCore, SavingChecksTheMailFirstThenTheServer)
{
  TLoadedFrame lLoaded;
  TEmailFrameCore& lFrame = lLoaded.Frame;
  QString lError;
  EXPECT_TRUE(lFrame.TryApplySettings(lError));
  EXPECT_TRUE(lError.isEmpty());
  lFrame.SetMailTo(S("  to@example.org  "));
  lFrame.SetMailFrom(S(" from@example.org"));
  // A successful check also cleans the values: the blanks around both addresses are gone from the
  // frame's mail afterwards.
  EXPECT_TRUE(lFrame.TryApplySettings(lError));
  EXPECT_EQ(lFrame.Mail()->MailTo(), S("to@example.org"));
  EXPECT_EQ(lFrame.Mail()->MailFrom(), S("from@example.org"));
  lFrame.SetServerAddress(S("bad name"));
  // Only the server is wrong at this point, so the error has to name it.
  EXPECT_FALSE(lFrame.TryApplySettings(lError));
  EXPECT_TRUE(lError.contains(S("bad name"))) << lError.toStdString();
  lFrame.SetMailTo(QString());
  // Now recipient and server are both wrong. The error names the recipient, which shows that the
  // mail is checked before the server.
  EXPECT_FALSE(lFrame.TryApplySettings(lError));
  EXPECT_TRUE(lError.contains(S("Mail To"))) << lError.toStdString();
}

TEST(EmailFrameCore, TheTestMailStartsFromTheAssignedSettingsAndNamesNoPassword)
{
  TLoadedFrame lLoaded;
  TEmailFrameCore& lFrame = lLoaded.Frame;
  lFrame.SetPassword(S("Secret-4711"));
  lFrame.SetServerPort(2525);
  QString lError;
  // An empty subject: the stored pattern with the application title.
  lFrame.SetSubject(QString());
  // The empty edit falls back on the assigned pattern "%s weekly", so the subject is the
  // application title followed by " weekly".
  Ref<IMail> lMail = lFrame.MakeTestMail(lError);
  ASSERT_TRUE(lMail) << lError.toStdString();
  EXPECT_EQ(lMail->Subject(), TPath::ApplicationTitle() + S(" weekly"));
  EXPECT_EQ(lMail->Body(), lMail->Subject());
  // The frame hands out a plain IMail; the cast reaches the transport settings the test mail would
  // be sent with, and gives null for another type of mail.
  auto* lSmtpMail = dynamic_cast<TSmtpMetaMail*>(lMail.get());
  ASSERT_NE(lSmtpMail, nullptr);
  // Port and password come from the edits, while the CA file, which no edit here sets, is taken
  // over from the assigned settings.
  EXPECT_EQ(lSmtpMail->TransportSettings()->ServerPort(), 2525);
  EXPECT_EQ(lSmtpMail->TransportSettings()->Password(), S("Secret-4711"));
  EXPECT_EQ(lSmtpMail->TransportSettings()->CAFile(), S("ca.pem")); // from the assigned ones
  // A subject of the edit: environment variables expanded.
  qputenv("KORVALIN_MAIL_TEST", "expanded");
  lFrame.SetSubject(S("Test %KORVALIN_MAIL_TEST%"));
  lMail = lFrame.MakeTestMail(lError);
  ASSERT_TRUE(lMail) << lError.toStdString();
  EXPECT_EQ(lMail->Subject(), S("Test expanded"));
  // The variable belongs to the whole process and is removed so that later tests do not see it.
  qunsetenv("KORVALIN_MAIL_TEST");
  // Settings that cannot be tested: the reason, without the password.
  lFrame.SetServerAddress(S("Secret-4711 host"));
  // The blank makes the server address invalid, so no mail is made and the error gives the reason
  // after a fixed sentence and an empty line.
  EXPECT_FALSE(lFrame.MakeTestMail(lError));
  EXPECT_TRUE(lError.startsWith(S("The SMTP connection cannot be tested with the current settings.\r\n\r\n")));
  // The server is made valid again so that the sender is the only value left to refuse.
  lFrame.SetServerAddress(S("mail.example.org"));
  lFrame.SetMailFrom(S("not an address"));
  EXPECT_FALSE(lFrame.MakeTestMail(lError));
  EXPECT_TRUE(lError.contains(S("Mail From"))) << lError.toStdString();
}

class EmailPageTest : public TSettingsTestBase
{
protected:
  // Every call makes a new object that reads the file, so after a save it shows what was really
  // stored.
  static Ref<TGlobalOptions> Settings()
  {
    const Ref<TGlobalOptions> lOptions = Make<TGlobalOptions>();
    lOptions->SetSaveOptionsBeforeDestroy(sbdNever);
    return lOptions;
  }
  // A file that cannot be opened yields no bytes instead of an error.
  static QByteArray FileBytes(const QString& pPath)
  {
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }
};

TEST_F(EmailPageTest, OkWritesTheFramesMailAndServerAndCancelNothing)
{
  const Ref<TGlobalOptions> lMain = Settings();
  lMain->SetEmailTransportType(ettMapi);
  lMain->Mail()->SetMailTo(S("old@example.org"));
  lMain->WriteOptions();
  // Comparing the raw bytes also notices a rewrite that would read back as the same settings.
  const QByteArray lBefore = FileBytes(lMain->XMLFileName());

  TOptionsDialogCore lCore(lMain.get());
  lCore.Load();
  TEmailFrameCore& lFrame = lCore.EmailFrame();
  EXPECT_EQ(lFrame.Mail()->MailTo(), S("old@example.org"));
  EXPECT_EQ(lFrame.TransportType(), ettMapi);
  lFrame.SetMailTo(S("new@example.org"));
  lFrame.SetPassword(S("Pw-Clear-0815"));
  lCore.Cancel();
  EXPECT_EQ(FileBytes(lMain->XMLFileName()), lBefore);
  // The main settings in memory stay as they were too: the edits went to the dialog's own copy.
  EXPECT_EQ(lMain->Mail()->MailTo(), S("old@example.org"));

  // The cancelled edits are gone after this, so all of them, the password included, are made
  // again.
  lCore.Load();
  lCore.EmailFrame().SetMailTo(S(" new@example.org "));
  lCore.EmailFrame().SetSubject(S("Disk report"));
  lCore.EmailFrame().SetFormat(mfHtml);
  lCore.EmailFrame().SetServerAddress(S("smtp.example.org"));
  // No port is entered in this test: the 465 read back below comes from switching SSL on.
  lCore.EmailFrame().SetUseSSL(true);
  lCore.EmailFrame().SetAuthenticationRequired(true);
  lCore.EmailFrame().SetUsername(S("reports"));
  lCore.EmailFrame().SetPassword(S("Pw-Clear-0815"));
  ASSERT_TRUE(lCore.Save());

  const QByteArray lFile = FileBytes(lMain->XMLFileName());
  // The file must not hold the password in clear, yet reading it back below gives the same text,
  // so the stored form has to be reversible.
  EXPECT_FALSE(lFile.contains("Pw-Clear-0815"));
  const Ref<TGlobalOptions> lRead = Settings();
  // The transport was saved as MAPI at first and never set directly; the server and login edits
  // switched it to SMTP.
  EXPECT_EQ(lRead->EmailTransportType(), ettSmtp);
  EXPECT_EQ(lRead->Mail()->MailTo(), S("new@example.org"));
  EXPECT_EQ(lRead->Mail()->Subject(), S("Disk report"));
  EXPECT_EQ(lRead->Mail()->Format(), mfHtml);
  ISmtpTransportSettings* lSmtp = lRead->MailTransportSettings();
  ASSERT_NE(lSmtp, nullptr);
  EXPECT_EQ(lSmtp->ServerAddress(), S("smtp.example.org"));
  EXPECT_EQ(lSmtp->ServerPort(), 465);
  EXPECT_TRUE(lSmtp->UseSSL());
  EXPECT_TRUE(lSmtp->IsAuthenticationRequired());
  EXPECT_EQ(lSmtp->Username(), S("reports"));
  EXPECT_EQ(lSmtp->Password(), S("Pw-Clear-0815"));
}

TEST_F(EmailPageTest, TheMailFormatSwitchesTheEmailWidthsAndFormattingOnTheWorkingCopyOnly)
{
  const Ref<TGlobalOptions> lMain = Settings();
  lMain->Mail()->SetFormat(mfHtml);
  TOptionsDialogCore lCore(lMain.get());
  int lTold = 0;
  // Connected before Load, so that a report caused by the loading itself would be counted.
  lCore.OnMailFormatChanged = [&lTold] { ++lTold; };
  lCore.Load();
  TMediaOptionsFrameCore* lMedia = lCore.MediaFrame(odmpEmail);
  ASSERT_NE(lMedia, nullptr);
  ASSERT_EQ(lMedia->MediaType(), cmMail);
  ASSERT_TRUE(lMedia->LoadPending());
  lMedia->SetExpertMode(true);
  lMedia->SetUseDetailsViewColumns(false);
  ASSERT_FALSE(lMedia->Columns().Items().isEmpty());
  lMedia->Columns().SetSelection({0});
  // 100 pixels is the starting width for the conversions below.
  lMedia->SetSelectedColumnWidth(100);
  EXPECT_TRUE(lMedia->IsGroupVisible(TMediaFramePart::Formatting));
  EXPECT_EQ(lTold, 0); // loading the frame changes no format

  // Text: widths in characters, no formatting; the working copy takes the format.
  lCore.EmailFrame().SetFormat(mfText);
  EXPECT_EQ(lTold, 1);
  // The widths fit 8 pixels to a character: 100 / 8 = 12.5, rounded up to 13. The way back gives
  // 13 * 8 = 104, not the first 100.
  EXPECT_EQ(lMedia->SelectedColumnWidth(), 13);
  EXPECT_FALSE(lMedia->ColumnSizeInPixels());
  EXPECT_FALSE(lMedia->IsGroupVisible(TMediaFramePart::Formatting));
  // The working copy has the new format at once, before any save, because the media page reads its
  // unit and groups while the dialog is open.
  EXPECT_EQ(lCore.WorkingCopy()->Mail()->Format(), mfText);
  lCore.EmailFrame().SetSubject(S("Disk report")); // another property: nothing converted again
  // The count shows that only a real change of format is passed on; converting again on every edit
  // would shrink the width each time.
  EXPECT_EQ(lTold, 1);
  EXPECT_EQ(lMedia->SelectedColumnWidth(), 13);
  // Back to HTML: pixels again, rounded up from the characters.
  lCore.EmailFrame().SetFormat(mfHtml);
  EXPECT_EQ(lTold, 2);
  EXPECT_EQ(lMedia->SelectedColumnWidth(), 104);
  EXPECT_TRUE(lMedia->IsGroupVisible(TMediaFramePart::Formatting));
  // Leaves a format that differs from the main settings, so that Cancel has something to discard.
  lCore.EmailFrame().SetFormat(mfText);
  // The main settings keep theirs until OK.
  EXPECT_EQ(lMain->Mail()->Format(), mfHtml);
  lCore.Cancel();
  EXPECT_EQ(lMain->Mail()->Format(), mfHtml);

  // A new showing starts from the main settings: HTML with its formatting.
  lCore.Load();
  // The frame obtained before the first Load is used again, so it stays valid over Cancel and a
  // new Load. Expert mode is switched on again for the new showing.
  lMedia->SetExpertMode(true);
  EXPECT_TRUE(lMedia->IsGroupVisible(TMediaFramePart::Formatting));
  lCore.EmailFrame().SetFormat(mfText);
  ASSERT_TRUE(lCore.Save());
  // Read from the file by a new object, which shows that Save stored the text format.
  EXPECT_EQ(Settings()->Mail()->Format(), mfText);
}

} // namespace
