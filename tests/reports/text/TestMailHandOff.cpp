// The hand-off to the mail program through a stand-in xdg-email first on PATH, which records
// its arguments and a copy of each attached file: texts with quotes, "$(...)", line breaks
// and a leading "-" arrive as exact arguments; an HTML or large body goes as a file that
// exists while the program runs; a refusal of the program is an error.
#include "reports/text/Qiv.Mail.Mapi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MailHandOff : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("bin"))));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("copies"))));
    fOldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(Path(QStringLiteral("bin"))) + ':' + fOldPath);
    WriteStub(0);
  }
  void TearDown() override { qputenv("PATH", fOldPath); }

  QString Path(const QString& pName) const { return fFolder.path() + QLatin1Char('/') + pName; }

  // The stand-in: its arguments NUL-terminated into args, each attached file copied into
  // copies/ under its own name; then it leaves with pExitCode.
  void WriteStub(int pExitCode)
  {
    // The script first empties args, so a run never adds to the record of an earlier one. NUL ends
    // each argument because a text may contain line breaks but never a NUL. The second loop looks
    // for --attach, copies the argument after it and shifts past both. The echoed line is the
    // program output that the refusal test looks for in the error.
    const QByteArray lScript = "#!/bin/sh\n"
                               ": > \"" +
                               QFile::encodeName(Path(QStringLiteral("args"))) +
                               "\"\n"
                               "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"" +
                               QFile::encodeName(Path(QStringLiteral("args"))) +
                               "\"; done\n"
                               "while [ $# -gt 0 ]; do\n"
                               "  if [ \"$1\" = --attach ]; then cp -- \"$2\" \"" +
                               QFile::encodeName(Path(QStringLiteral("copies"))) +
                               "/\"; shift; fi\n"
                               "  shift\n"
                               "done\n"
                               "echo 'no mail client configured'\n"
                               "exit " +
                               QByteArray::number(pExitCode) + "\n";
    QFile lFile(Path(QStringLiteral("bin/xdg-email")));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lFile.write(lScript);
    lFile.close();
    lFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  // The bytes "--utf8", NUL, "--subject", NUL split into three parts, the last one empty, and that
  // one is removed. An empty record splits into a single empty part, so there is always one to
  // remove. A missing record gives an empty list.
  QStringList RecordedArguments() const
  {
    QFile lFile(Path(QStringLiteral("args")));
    if (!lFile.open(QIODevice::ReadOnly))
      return {};
    QStringList lResult;
    for (const QByteArray& lPart : lFile.readAll().split('\0'))
      lResult.append(QString::fromUtf8(lPart));
    lResult.removeLast(); // after the last terminator
    return lResult;
  }

  // A missing copy yields a marker text, so it cannot be mistaken for the copy of an empty file.
  QByteArray Copy(const QString& pName) const
  {
    QFile lFile(Path(QStringLiteral("copies/") + pName));
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir fFolder;
  QByteArray fOldPath;
};

struct THandOffCase
{
  QString Subject;
  QString Body;
  QString AttachmentName;
};

TEST_F(MailHandOff, PassesTextsAndFileNamesAsExactArguments)
{
  // The first row has a subject and a body that start like options, and a body with shell
  // substitutions. The second has a backslash followed by "n", which must stay two characters, a
  // variable name that must not be expanded, and a real line break in the file name.
  const THandOffCase lCases[] = {
      {QStringLiteral("-rf \"quoted\" 'single'"), QStringLiteral("--body $(touch pwned) `id`\nline two\r\n"),
       QStringLiteral("-a \"b\" $(c).csv")},
      {QStringLiteral("Größe; a=b & c | d"), QStringLiteral("\\n is no line break; $HOME stays"),
       QStringLiteral("report\nwith break.txt")},
  };
  for (const THandOffCase& lCase : lCases) {
    SCOPED_TRACE(lCase.AttachmentName.toStdString());
    const QString lAttachment = Path(lCase.AttachmentName);
    QFile lFile(lAttachment);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("a;b\r\n1;2\r\n");
    lFile.close();
    auto lMail = Make<TMapiMessage>();
    lMail->SetMailTo(QStringLiteral("b@example.test; c.d@example.test"));
    lMail->SetSubject(lCase.Subject);
    lMail->SetBody(lCase.Body);
    lMail->SetAttachments({lAttachment});
    lMail->Send();
    // The whole list is compared, so order, number and text of the arguments count. The recipients
    // typed as "b@...; c.d@..." come out joined by a comma without the blank, in one mailto
    // argument at the end.
    EXPECT_EQ(RecordedArguments(),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), lCase.Subject,
                           QStringLiteral("--body"), lCase.Body, QStringLiteral("--attach"), lAttachment,
                           QStringLiteral("mailto:b@example.test,c.d@example.test")}));
    EXPECT_EQ(Copy(lCase.AttachmentName), QByteArray("a;b\r\n1;2\r\n"));
  }
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("pwned"))));
}

struct TBodyFileCase
{
  TMailFormat Format;
  qsizetype Size;
  const char* FileName;
};

TEST_F(MailHandOff, HtmlAndLargeBodiesGoAsFilesThatExistDuringTheHandOff)
{
  // The HTML body has just 40 characters, so its format alone sends it to a file. The plain text
  // needs its size for that, one character above cMaxInlineBody.
  const TBodyFileCase lCases[] = {
      {mfHtml, 40, "Report.html"},
      {mfText, TMapiMessage::cMaxInlineBody + 1, "Report.txt"},
  };
  for (const TBodyFileCase& lCase : lCases) {
    SCOPED_TRACE(lCase.FileName);
    QString lBody;
    // The phrase has 17 characters, so for a size of 40 it is added three times to reach 51 and
    // then cut to exactly 40.
    while (lBody.size() < lCase.Size)
      lBody += QStringLiteral("<p>Zeile \"x\"</p>\n");
    lBody.truncate(lCase.Size);
    auto lMail = Make<TMapiMessage>();
    lMail->SetMailTo(QStringLiteral("b@example.test"));
    lMail->SetFormat(lCase.Format);
    lMail->SetBody(lBody);
    lMail->Send();
    const QStringList lArguments = RecordedArguments();
    EXPECT_FALSE(lArguments.contains(QStringLiteral("--body")));
    // The six are --utf8, --subject with its text, --attach with its file, and the mailto address.
    // The check is fatal because the next lines index into the list.
    ASSERT_EQ(lArguments.size(), 6);
    EXPECT_EQ(lArguments[3], QStringLiteral("--attach"));
    EXPECT_TRUE(lArguments[4].endsWith(QLatin1Char('/') + QString::fromLatin1(lCase.FileName)));
    EXPECT_EQ(Copy(QString::fromLatin1(lCase.FileName)), lBody.toUtf8());
    // The body file is gone once the hand-off returned.
    EXPECT_FALSE(QFile::exists(lArguments[4]));
  }
}

TEST_F(MailHandOff, RefusalsOfTheMailProgramAndBadRecipientsAreErrors)
{
  WriteStub(3);
  auto lMail = Make<TMapiMessage>();
  lMail->SetMailTo(QStringLiteral("b@example.test"));
  lMail->SetBody(QStringLiteral("Body"));
  try {
    lMail->Send();
    // Unlike FAIL, this does not leave the test, so the recipient check below still runs.
    ADD_FAILURE() << "a failing mail program was taken as a hand-off";
  } catch (const EMailException& lError) {
    // The error has to carry both the exit code and what the program printed.
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("exit code 3"))) << lError.Message().toStdString();
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("no mail client configured")));
  }
  WriteStub(0);
  // The refused run above left its record behind. It is removed so that a missing record at the
  // end proves the program was not started for the bad recipient.
  QFile::remove(Path(QStringLiteral("args")));
  // This recipient starts like an option and carries a second header line after a line break; Send
  // must throw before it starts the program.
  lMail->SetMailTo(QStringLiteral("--help@example.test\r\nBcc: x@example.test"));
  EXPECT_THROW(lMail->Send(), EMailException);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("args"))));
}

} // namespace
