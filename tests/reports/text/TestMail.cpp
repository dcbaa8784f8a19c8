// The mail message: address check and list splitting, validation texts, defaults, Assign,
// and what of a message the settings file keeps.
#include "core/files/Qiv.PathUtils.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "reports/text/Qiv.Mail.Cdo.h"

#include <gtest/gtest.h>

namespace {

// The rows below fill this struct by position, so the field order matters: the two flags go to
// IsValidAddress as its second and third argument, and Valid is the expected answer.
struct TAddressCase
{
  const char* Text;
  bool Extended;
  bool Multiple;
  bool Valid;
};

TEST(Mail, AddressCheck)
{
  const TAddressCase lCases[] = {
      {"anna@example.com", false, false, true},
      {"anna@example.com", true, false, true},
      {"anna.b-c_d@mail.example.co", false, false, true},
      {"anna@localhost", false, false, false},
      {"anna@localhost", true, false, false},
      {"anna@exa_mple.com", true, false, false},
      // A quoted local part: its characters as the extended pattern lists them (a blank only
      // escaped by a backslash).
      {"\"anna\\ maria\"@example.com", true, false, true},
      {"\"anna\\ maria\"@example.com", false, false, false},
      {"\"anna(maria)\"@example.com", true, false, true},
      {"\"anna maria\"@example.com", true, false, false},
      {"anna+tag@example.com", true, false, true},
      {"anna+tag@example.com", false, false, false},
      {"", true, false, false},
      {"a@example.com;b@example.org", true, true, true},
      {"a@example.com; b@example.org", true, true, true},
      {"a@example.com, b@example.org", true, true, false},
      {"a@example.com, b@example.org", false, true, true},
      {"a@example.com;b@example.org", true, false, false},
      {"a@example.com;", true, true, false},
      {";a@example.com", true, true, false},
      {"\"anna(maria)\"@example.com;b@example.org", true, true, false},
      // A line break after the address would carry a header line of its own.
      {"anna@example.com\n", true, false, false},
      {"anna@example.com\nBcc: x@example.org", true, true, false},
  };
  for (const TAddressCase& lCase : lCases) {
    // The check sits on one line for all rows, so without this trace a failure would not tell
    // which text and flags it belongs to.
    SCOPED_TRACE(testing::Message() << lCase.Text << " extended=" << lCase.Extended << " multiple=" << lCase.Multiple);
    EXPECT_EQ(TMail::IsValidAddress(QString::fromUtf8(lCase.Text), lCase.Extended, lCase.Multiple), lCase.Valid);
  }
}

struct TSplitCase
{
  const char* Text;
  QStringList Parts;
};

TEST(Mail, ListSplitting)
{
  // A quote at the start of an item is removed and hides separators up to its partner, and a
  // doubled quote inside stands for one. The closing quote ends the item even without a separator:
  // "anna maria"@ex.com;b gives three parts. A quote inside an item stays in the text but still
  // protects the ";". An unclosed quote runs to the end, and an empty text gives an empty list,
  // not a list with one empty string.
  const TSplitCase lCases[] = {
      {"a;b", {QStringLiteral("a"), QStringLiteral("b")}},
      {"a;", {QStringLiteral("a"), QString()}},
      {";a", {QString(), QStringLiteral("a")}},
      {"a;;b", {QStringLiteral("a"), QString(), QStringLiteral("b")}},
      {"\"x;y\";b", {QStringLiteral("x;y"), QStringLiteral("b")}},
      {"\"say \"\"hi\"\"\"", {QStringLiteral("say \"hi\"")}},
      {"\"anna maria\"@ex.com;b", {QStringLiteral("anna maria"), QStringLiteral("@ex.com"), QStringLiteral("b")}},
      {"pre\"x;y\"post;b", {QStringLiteral("pre\"x;y\"post"), QStringLiteral("b")}},
      {"\"open", {QStringLiteral("open")}},
      {"", {}},
  };
  for (const TSplitCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Text);
    EXPECT_EQ(TMail::SplitList(QString::fromUtf8(lCase.Text), QLatin1Char(';')), lCase.Parts);
  }
}

TEST(Mail, ValidationNamesTheFirstBadField)
{
  const Ref<TCdoMessage> lMail = Make<TCdoMessage>();
  // Neither sender nor recipient is set yet, so the text about "Mail From" proves that the sender
  // is checked before the recipient.
  EXPECT_FALSE(lMail->IsValid());
  EXPECT_EQ(lMail->ErrorMessage(), QStringLiteral("No valid email address was specified for \"Mail From\"."));
  lMail->SetMailFrom(QStringLiteral("me@example.com"));
  // The sender is good now, so the error moves on to the recipients, where the trailing ";" leaves
  // an empty entry.
  lMail->SetMailTo(QStringLiteral("you@example.com;"));
  EXPECT_FALSE(lMail->IsValid());
  EXPECT_EQ(lMail->ErrorMessage(), QStringLiteral("No valid email address was specified for \"Mail To\"."));
  lMail->SetMailTo(QStringLiteral("you@example.com; them@example.org"));
  EXPECT_TRUE(lMail->IsValid());
  EXPECT_TRUE(lMail->ErrorMessage().isEmpty());
}

TEST(Mail, NewMessageDefaultsAndAssign)
{
  const Ref<TCdoMessage> lSource = Make<TCdoMessage>();
  EXPECT_EQ(lSource->Format(), mfText);
  // The default subject is built from the application title, so the expectation is put together
  // the same way instead of being a fixed text.
  EXPECT_EQ(lSource->Subject(), TPath::ApplicationTitle() + QStringLiteral(" Report"));
  EXPECT_TRUE(lSource->Attachments().isEmpty());
  EXPECT_EQ(lSource->Encoding(), ccUTF_8);
  EXPECT_EQ(TMailFormatHelper::ToString(mfHtml), QStringLiteral("HTML"));
  EXPECT_EQ(TMailFormatHelper::ToString(mfText), QStringLiteral("TEXT"));

  lSource->SetMailFrom(QStringLiteral("me@example.com"));
  lSource->SetMailTo(QStringLiteral("you@example.com"));
  lSource->SetSubject(QStringLiteral("Disk report"));
  lSource->SetBody(QStringLiteral("<p>Hi</p>"));
  lSource->SetFormat(mfHtml);
  lSource->SetAttachments({QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.csv")});
  const Ref<TCdoMessage> lTarget = Make<TCdoMessage>();
  // The target starts with an attachment of its own, so the later comparison fails if Assign adds
  // to the list instead of replacing it.
  lTarget->SetAttachments({QStringLiteral("/tmp/old.txt")});
  // The source is handed over as IMail, so the copy is tested with what the interface offers, not
  // with the concrete class.
  lTarget->Assign(static_cast<IMail*>(lSource.get()));
  EXPECT_EQ(lTarget->MailFrom(), QStringLiteral("me@example.com"));
  EXPECT_EQ(lTarget->MailTo(), QStringLiteral("you@example.com"));
  EXPECT_EQ(lTarget->Subject(), QStringLiteral("Disk report"));
  EXPECT_EQ(lTarget->Body(), QStringLiteral("<p>Hi</p>"));
  EXPECT_EQ(lTarget->Format(), mfHtml);
  EXPECT_EQ(lTarget->Attachments(), (QStringList{QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.csv")}));
}

TEST(Mail, SendingChecksRecipientsFirst)
{
  const Ref<TCdoMessage> lMail = Make<TCdoMessage>();
  // "nobody" has no "@" part. The sender is missing too, yet the expected text names "Mail To":
  // unlike IsValid, Send reports the recipients first.
  lMail->SetMailTo(QStringLiteral("nobody"));
  try {
    lMail->Send();
    // FAIL leaves the test at once and throws nothing by default, so the catch below sees only
    // what Send threw.
    FAIL() << "no exception";
  } catch (const EMailException& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("No valid email address was specified for \"Mail To\"."));
  }
}

// A message whose Send does what the case says.
class TScriptedSendMail : public TMail
{
public:
  explicit TScriptedSendMail(std::function<void()> pSend)
      : fSend(std::move(pSend))
  {
  }
  void Send() override
  {
    // Counted before the script runs, so an attempt that ends in an exception still counts as one.
    ++fSendCount;
    fSend();
  }
  int fSendCount = 0;

private:
  std::function<void()> fSend;
};

// An empty ErrorMessage stands for a mail that was sent.
struct TSendOutcomeCase
{
  const char* Name;
  std::function<void()> Send;
  QString ErrorMessage;
};

TEST(Mail, SendWorkerItemKeepsTheReasonOfAFailure)
{
  // The text of an EMailException reaches the work item unchanged. An EOSError loses its own text
  // and code and is replaced by the general hint about the email client.
  const TSendOutcomeCase lCases[] = {
      {"sent", [] {}, QString()},
      {"refused", [] { throw EMailException(QStringLiteral("535 5.7.8 Authentication credentials invalid")); },
       QStringLiteral("535 5.7.8 Authentication credentials invalid")},
      {"system", [] { throw EOSError(QStringLiteral("No such file or directory"), 2); },
       QStringLiteral("Error sending mail. Please make sure that your email client is installed correctly.")},
  };
  for (const TSendOutcomeCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // The concrete type is kept here because fSendCount is not reachable through the Ref<IMail>
    // that the work item gets.
    const auto lMail = Make<TScriptedSendMail>(lCase.Send);
    const Ref<TMailSendWorkerItem> lItem = TMailSendWorkerItem::CreateNoAdd(Ref<IMail>(lMail), {});
    // DoWork is called directly by the test, so the count and the error text can be checked on the
    // next lines without waiting. It must swallow both kinds of sending failure, otherwise the
    // loop would end here.
    lItem->DoWork();
    EXPECT_EQ(lMail->fSendCount, 1);
    EXPECT_EQ(lItem->ErrorMessage(), lCase.ErrorMessage);
  }
  // Anything else is no sending failure: it stays with the work-item framework.
  const auto lBroken = Make<TScriptedSendMail>([] { throw EInvalidOperation(QStringLiteral("broken")); });
  EXPECT_THROW(TMailSendWorkerItem::CreateNoAdd(Ref<IMail>(lBroken), {})->DoWork(), EInvalidOperation);
}

// The message persists sender, recipients, format and (only when changed) the subject;
// never its body or attachments.
TEST(Mail, StoredFieldsRoundTrip)
{
  const Ref<TXMLOptionsReaderWriter> lStore =
      Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, false, 0, true);
  const Ref<TCdoMessage> lMail = Make<TCdoMessage>();
  lMail->SetMailFrom(QStringLiteral("me@example.com"));
  lMail->SetMailTo(QStringLiteral("you@example.com"));
  lMail->SetFormat(mfHtml);
  lMail->SetBody(QStringLiteral("secret body"));
  // The subject has not been touched up to here, so this first write must leave it out.
  WriteObjectOptions(lMail.get(), lStore.get(), QStringLiteral("Mail"));
  QString lXml = QString::fromUtf8(lStore->GetXMLBytes());
  EXPECT_TRUE(lXml.contains(QStringLiteral("TCdoMessage")));
  // The tag is searched without its closing bracket, so an element with attributes would be found
  // as well.
  EXPECT_FALSE(lXml.contains(QStringLiteral("<Subject")));
  EXPECT_FALSE(lXml.contains(QStringLiteral("secret body")));

  lMail->SetSubject(QStringLiteral("Weekly"));
  // The same section is written a second time, now with a changed subject, and the reading below
  // must find that newer state.
  WriteObjectOptions(lMail.get(), lStore.get(), QStringLiteral("Mail"));
  // A fresh message holds only defaults, so the addresses, the format and the subject checked
  // below can only come from the store, and the empty body shows that none was stored.
  const Ref<TCdoMessage> lRead = Make<TCdoMessage>();
  EXPECT_TRUE(ReadObjectOptions(lRead.get(), lStore.get(), QStringLiteral("Mail")));
  EXPECT_EQ(lRead->MailFrom(), QStringLiteral("me@example.com"));
  EXPECT_EQ(lRead->MailTo(), QStringLiteral("you@example.com"));
  EXPECT_EQ(lRead->Format(), mfHtml);
  EXPECT_EQ(lRead->Subject(), QStringLiteral("Weekly"));
  EXPECT_TRUE(lRead->Body().isEmpty());
}

} // namespace
