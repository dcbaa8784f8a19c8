/*
 * Follows a message from the managers' write methods through the registered handlers, their level
 * and category filters, and the formatting of the final line. A recording handler keeps what
 * reached it, formatted at a fixed time so that whole lines can be compared. The handler list and
 * the default locale are shared by the whole process, so the fixture resets both around each test.
 * Further tests cover the texts made from exceptions, handlers that raise or write again, and
 * error dialogs, which leave a line in the log as well.
 */
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.DotNetException.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Single digits in month, day, hour, minute and second show whether each part is padded with a
// zero.
const QDateTime cNow(QDate(2024, 3, 5), QTime(7, 8, 9));

// One call that reached a handler: the arguments as they arrived and the line made from them. The
// strings are held by value, so they remain valid after the write has returned.
struct TWritten
{
  QString Message;
  QString ExceptionText;
  TMessageLevel Level;
  QString Category;
  QString Line; // formatted at cNow
};

// Keeps what passed its filter, with the line its format gives at a fixed time.
class TRecordingHandler : public TAbstractStringMessageHandler
{
public:
  // The default mlDebug lets messages of every level through, so a test that doesn't care about
  // filtering sees them all.
  explicit TRecordingHandler(TMessageLevel pLevel = mlDebug) { SetMessageLevel(pLevel); }
  QList<TWritten> Written;

  QStringList Lines() const
  {
    QStringList lLines;
    for (const TWritten& lWritten : Written)
      lLines.append(lWritten.Line);
    return lLines;
  }

protected:
  // Runs only for messages that passed the level and category filter. The entry is added even if
  // the formatted line is empty, so Written counts calls and not visible lines.
  void DoWrite(const QString& pMessage, const QString& pExceptionText, TMessageLevel pMessageLevel,
               const QString& pCategory) override
  {
    Written.append({pMessage, pExceptionText, pMessageLevel, pCategory,
                    FormatMessageAt(cNow, pMessage, pExceptionText, pMessageLevel, pCategory)});
  }
};

// Handlers left by one test would receive the messages of the next, so the list is emptied before
// and after each test.
class MessageManager : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TMessageManager::Clear();
    // %TIME% takes its separator from the default locale. Without a fixed one the expected lines
    // would depend on the machine's regional settings.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // "HH:mm"
  }
  void TearDown() override
  {
    TMessageManager::Clear();
    QLocale::setDefault(QLocale::c());
  }

  // Hands back the typed reference, because the tests need Written and Lines besides what the
  // manager uses. The manager keeps a reference of its own.
  Ref<TRecordingHandler> Register(TMessageLevel pLevel = mlDebug)
  {
    Ref<TRecordingHandler> lHandler = Make<TRecordingHandler>(pLevel);
    TMessageManager::Enregister(lHandler);
    return lHandler;
  }
};

TEST_F(MessageManager, LineFormatOfEveryLevel)
{
  Ref<TRecordingHandler> lHandler = Register(mlDebug);
  struct TCase
  {
    TMessageLevel Level;
    const char* Tag;
  };
  const TCase cCases[] = {{mlSilent, "SLNT"},      {mlError, "ERRR"},  {mlWarning, "WARN"},
                          {mlInformation, "INFO"}, {mlDetail, "DTAL"}, {mlDebug, "DBUG"}};
  // Messages are written in the order of the table, so entry i of Written belongs to cCases[i]. A
  // message of level mlSilent is an ordinary message to a handler at mlDebug and gets its own tag.
  for (const TCase& lCase : cCases)
    TMessageManager::Write(QStringLiteral("Scan started"), lCase.Level);
  // The arguments are strings for both placeholders: %s takes "/srv" and %d takes the text "12",
  // in the order of the list.
  TMessageManager::Write(QStringLiteral("Item %s has %d entries"),
                         QStringList{QStringLiteral("/srv"), QStringLiteral("12")}, mlInformation,
                         QStringLiteral("Scan"));

  ASSERT_EQ(lHandler->Written.size(), std::size(cCases) + 1);
  for (size_t i = 0; i < std::size(cCases); ++i)
    EXPECT_EQ(lHandler->Written.at(i).Line,
              QStringLiteral("2024-03-05T07:08:09 -- %1 [] Scan started").arg(QLatin1String(cCases[i].Tag)));
  EXPECT_EQ(lHandler->Written.last().Line,
            QStringLiteral("2024-03-05T07:08:09 -- INFO [Scan] Item /srv has 12 entries"));
}

TEST_F(MessageManager, FormatReplacementsAndTheRegionalTimeSeparator)
{
  // Not registered: FormatMessageAt is called directly, so neither the manager nor a filter takes
  // part.
  Ref<TRecordingHandler> lHandler = Make<TRecordingHandler>();
  struct TCase
  {
    QString Message;
    QString ExceptionText;
    QString Category;
    QString Expected;
  };
  // In the first case the format's own %DATE% is filled in first, then the category turns
  // [%CATEGORY%] into [c%MESSAGE%], and last both %MESSAGE% become "at %DATE%". The dates inside
  // the message come too late to be replaced, which gives "[cat %DATE%] at %DATE%".
  const TCase cCases[] = {
      // The message keeps placeholders; a category gets %MESSAGE% replaced (replacement order).
      {QStringLiteral("at %DATE%"),
       {},
       QStringLiteral("c%MESSAGE%"),
       QStringLiteral("2024-03-05T07:08:09 -- WARN [cat %DATE%] at %DATE%")},
      {QStringLiteral("m"),
       QStringLiteral("EOSError: x"),
       {},
       QStringLiteral("2024-03-05T07:08:09 -- WARN [] m EOSError: x")},
      // Without a message: the exception text alone, or nothing.
      {{}, QStringLiteral("EOSError: x"), QStringLiteral("c"), QStringLiteral("EOSError: x")},
      {{}, {}, QStringLiteral("c"), QString()},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(lHandler->FormatMessageAt(cNow, lCase.Message, lCase.ExceptionText, mlWarning, lCase.Category),
              lCase.Expected);

  // A placeholder is replaced wherever it occurs, as the two times show. %MESSAGE% does not match
  // the start of %MESSAGELEVEL%, because the closing percent sign belongs to the name.
  lHandler->SetMessageFormat(QStringLiteral("%TIME%|%MESSAGELEVEL%|%MESSAGE%|%TIME%"));
  EXPECT_EQ(lHandler->FormatMessageAt(cNow, QStringLiteral("m"), {}, mlDetail, {}),
            QStringLiteral("07:08:09|DTAL|m|07:08:09"));
  // The locale is read at each formatting, so the same handler changes its separator without being
  // told.
  QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland)); // "H.mm"
  EXPECT_EQ(lHandler->FormatMessageAt(cNow, QStringLiteral("m"), {}, mlDetail, {}),
            QStringLiteral("07.08.09|DTAL|m|07.08.09"));
  // The format belongs to the single handler; changing it above leaves the default of a new
  // handler untouched.
  EXPECT_EQ(Make<TRecordingHandler>()->GetMessageFormat(),
            QStringLiteral("%DATE%T%TIME% -- %MESSAGELEVEL% [%CATEGORY%] %MESSAGE%"));
}

TEST_F(MessageManager, HandlerFilterByLevel)
{
  // Every handler level against every message level.
  for (int lHandlerLevel = mlSilent; lHandlerLevel <= mlDebug; ++lHandlerLevel) {
    // A fresh handler for each level starts with an empty record. Write is called on it directly,
    // which runs its filter without the manager.
    Ref<TRecordingHandler> lHandler = Make<TRecordingHandler>(TMessageLevel(lHandlerLevel));
    for (int lLevel = mlSilent; lLevel <= mlDebug; ++lLevel)
      lHandler->Write(QStringLiteral("m"), {}, TMessageLevel(lLevel), {});
    QList<TMessageLevel> lPassed;
    for (const TWritten& lWritten : lHandler->Written)
      lPassed.append(lWritten.Level);
    QList<TMessageLevel> lExpected;
    // A handler takes messages up to and including its own level. mlSilent is the exception: such
    // a handler takes nothing, not even a message of level mlSilent, which the plain comparison
    // would let through.
    if (lHandlerLevel != mlSilent) {
      for (int lLevel = mlSilent; lLevel <= lHandlerLevel; ++lLevel)
        lExpected.append(TMessageLevel(lLevel));
    }
    EXPECT_EQ(lPassed, lExpected) << "handler level " << lHandlerLevel;
  }
}

TEST_F(MessageManager, HandlerFilterByCategory)
{
  Ref<TRecordingHandler> lHandler = Register(mlDebug);
  // Once categories are set, a message needs one of them, compared without regard to case. "scan"
  // and "EXPORT" pass, while "Mail" and the empty category are dropped.
  lHandler->SetCategories({QStringLiteral("Scan"), QStringLiteral("Export")});
  for (const char* lCategory : {"scan", "EXPORT", "Mail", ""})
    TMessageManager::Write(QString::fromUtf8(lCategory), mlError, QString::fromUtf8(lCategory));
  EXPECT_EQ(lHandler->Lines().size(), 2);
  // The message's own spelling is handed on, not the one in the handler's list.
  EXPECT_EQ(lHandler->Written.at(0).Category, QStringLiteral("scan"));
  EXPECT_EQ(lHandler->Written.at(1).Category, QStringLiteral("EXPORT"));
  EXPECT_EQ(lHandler->GetCategories(), (QStringList{QStringLiteral("Scan"), QStringLiteral("Export")}));
}

TEST_F(MessageManager, RegistrationAndRemoval)
{
  // Without handlers every write returns normally.
  EXPECT_FALSE(TMessageManager::HasHandlers());
  const EOSError lError(QStringLiteral("denied"), 5);
  TMessageManager::Write(QStringLiteral("nobody listens"), mlError);
  TCommonMessageManager::WriteError(QStringLiteral("nobody listens"), &lError);
  TCommonMessageManager::WriteDebug(&lError);

  // The expected counts for lFirst and lSecond: "one" gives 2 and 1, since lFirst is in the list
  // twice; "two", after one removal, gives 3 and 2; "three", without lSecond, gives 4 and 2.
  Ref<TRecordingHandler> lFirst = Register();
  Ref<TRecordingHandler> lSecond = Register();
  TMessageManager::Enregister(lFirst); // twice: called twice
  EXPECT_TRUE(TMessageManager::HasHandlers());
  TCommonMessageManager::WriteInformation(QStringLiteral("one"));
  EXPECT_EQ(lFirst->Written.size(), 2);
  EXPECT_EQ(lSecond->Written.size(), 1);

  TMessageManager::Deregister(lFirst); // the first occurrence only
  TCommonMessageManager::WriteInformation(QStringLiteral("two"));
  EXPECT_EQ(lFirst->Written.size(), 3);
  EXPECT_EQ(lSecond->Written.size(), 2);

  // Handlers are matched by identity, so a new one with the same settings removes none of the
  // others.
  TMessageManager::Deregister(Make<TRecordingHandler>()); // never registered: nothing happens
  TMessageManager::Deregister(lSecond);
  TCommonMessageManager::WriteInformation(QStringLiteral("three"));
  EXPECT_EQ(lFirst->Written.size(), 4);
  EXPECT_EQ(lSecond->Written.size(), 2);

  TMessageManager::Clear();
  EXPECT_FALSE(TMessageManager::HasHandlers());
  TCommonMessageManager::WriteInformation(QStringLiteral("four"));
  EXPECT_EQ(lFirst->Written.size(), 4);
}

TEST_F(MessageManager, HandlersAreCalledInRegistrationOrder)
{
  QStringList lOrder;
  // Holds a reference to the test's local list, so nothing may be written once the test body has
  // ended. TearDown removes the handlers before another test writes.
  class TOrderHandler : public TAbstractMessageHandler
  {
  public:
    TOrderHandler(QStringList& pOrder, QString pName)
        : fOrder(pOrder)
        , fName(std::move(pName))
    {
      SetMessageLevel(mlDebug);
    }

  protected:
    void DoWrite(const QString&, const QString&, TMessageLevel, const QString&) override { fOrder.append(fName); }

  private:
    QStringList& fOrder;
    QString fName;
  };
  // No reference is kept here; the manager's list alone keeps the three handlers alive.
  for (const char* lName : {"a", "b", "c"})
    TMessageManager::Enregister(Make<TOrderHandler>(lOrder, QString::fromUtf8(lName)));
  TCommonMessageManager::WriteDebug(QStringLiteral("x"));
  EXPECT_EQ(lOrder, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(MessageManager, LevelMethodsOfTheCommonManager)
{
  Ref<TRecordingHandler> lHandler = Register(mlDebug);
  const QStringList lArgs{QStringLiteral("x")};
  // Each method sets the level by itself, and the category stays empty unless one is given.
  TCommonMessageManager::WriteError(QStringLiteral("e %s"), lArgs);
  TCommonMessageManager::WriteWarning(QStringLiteral("w %s"), lArgs);
  TCommonMessageManager::WriteInformation(QStringLiteral("i"));
  TCommonMessageManager::WriteDetail(QStringLiteral("d %s"), lArgs, QStringLiteral("Cat"));
  TCommonMessageManager::WriteDebug(QStringLiteral("g"));
  EXPECT_EQ(lHandler->Lines(), (QStringList{
                                   QStringLiteral("2024-03-05T07:08:09 -- ERRR [] e x"),
                                   QStringLiteral("2024-03-05T07:08:09 -- WARN [] w x"),
                                   QStringLiteral("2024-03-05T07:08:09 -- INFO [] i"),
                                   QStringLiteral("2024-03-05T07:08:09 -- DTAL [Cat] d x"),
                                   QStringLiteral("2024-03-05T07:08:09 -- DBUG [] g"),
                               }));
}

TEST_F(MessageManager, EmptyErrorMessageGivesAnEmptyLine)
{
  Ref<TRecordingHandler> lHandler = Register(mlDebug);
  // An empty message is still passed to the handlers; only its formatted line is empty, because
  // there is neither a message nor an exception text.
  TCommonMessageManager::WriteError(QString());
  ASSERT_EQ(lHandler->Written.size(), 1);
  EXPECT_EQ(lHandler->Written.first().Line, QString());
  EXPECT_EQ(lHandler->Written.first().Level, mlError);
}

TEST_F(MessageManager, ExceptionsWithThePlainManager)
{
  Ref<TRecordingHandler> lHandler = Register(mlDebug);
  const EOSError lError(QStringLiteral("Access denied"), 5);
  // An empty message is replaced by the exception's own, so the text appears twice in the line:
  // once as the message and once after the class name. An exception written without a level counts
  // as mlDebug.
  TMessageManager::Write(QString(), &lError);
  TMessageManager::Write(QStringLiteral("Copying %s"), QStringList{QStringLiteral("a.txt")}, &lError,
                         QStringLiteral("Ops"));
  // The error code is shown as a signed decimal number: 0x80004005 is 2147500037, and less
  // 4294967296 that is -2147467259.
  const EOleSysError lOleError(QStringLiteral("call failed"), static_cast<int32_t>(0x80004005), 0);
  TMessageManager::Write(QStringLiteral("COM"), &lOleError);

  ASSERT_EQ(lHandler->Written.size(), 3);
  const TWritten& lFirst = lHandler->Written.at(0);
  EXPECT_EQ(lFirst.Level, mlDebug);
  EXPECT_EQ(lFirst.Message, QStringLiteral("Access denied"));
  EXPECT_EQ(lFirst.Line, QStringLiteral("2024-03-05T07:08:09 -- DBUG [] Access denied EOSError: Access denied"));
  EXPECT_EQ(lHandler->Written.at(1).Line,
            QStringLiteral("2024-03-05T07:08:09 -- DBUG [Ops] Copying a.txt EOSError: Access denied"));
  EXPECT_EQ(lHandler->Written.at(2).ExceptionText, QStringLiteral("EOleSysError: call failed Error Code: -2147467259"));
  EXPECT_EQ(TMessageManager::FormatException(nullptr), QString());
}

// Must not be inlined, so that the exception is thrown in a frame of its own below the test.
[[gnu::noinline]] void RaiseInvalidOperation()
{
  throw EInvalidOperation(QStringLiteral("bad state"));
}

TEST_F(MessageManager, ExceptionsWithTheCommonManagerCarryTheCallStack)
{
  Ref<TRecordingHandler> lHandler = Register(mlDebug);
  try {
    RaiseInvalidOperation();
  } catch (const Exception& e) {
    // Both writes stay inside the catch block, because the frame line describes the exception
    // being handled at that moment.
    TCommonMessageManager::WriteError(&e);
    TCommonMessageManager::Write(QStringLiteral("while scanning"), &e);
  }
  ASSERT_EQ(lHandler->Written.size(), 2);
  const TWritten& lError = lHandler->Written.at(0);
  EXPECT_EQ(lError.Level, mlError);
  EXPECT_EQ(lError.Message, QStringLiteral("bad state"));
  EXPECT_TRUE(lError.ExceptionText.startsWith(QStringLiteral("EInvalidOperation: bad state \r\n")))
      << qPrintable(lError.ExceptionText);
  // The frame line of the handled exception follows, then the thread's whole stack.
  const QString lFrameAndStack = lError.ExceptionText.mid(QStringLiteral("EInvalidOperation: bad state \r\n").size());
  EXPECT_TRUE(lFrameAndStack.startsWith(QStringLiteral("0x"))) << qPrintable(lFrameAndStack);
  // Looks for this test's own name among the stack's symbols, so renaming the test means changing
  // this text as well.
  EXPECT_TRUE(lFrameAndStack.contains(QStringLiteral("ExceptionsWithTheCommonManagerCarryTheCallStack")));
  EXPECT_GE(lFrameAndStack.count(QStringLiteral("\r\n")), 2);
  // The same exception is an error through WriteError but a debug message through Write.
  EXPECT_EQ(lHandler->Written.at(1).Level, mlDebug);
  EXPECT_EQ(lHandler->Written.at(1).Message, QStringLiteral("while scanning"));

  // Without an exception only the line break and the frame line remain.
  const QString lNone = TCommonMessageManager::FormatException(nullptr);
  EXPECT_TRUE(lNone.startsWith(QStringLiteral("\r\n0x"))) << qPrintable(lNone);
  EXPECT_EQ(lNone.count(QStringLiteral("\r\n")), 1);
}

TEST_F(MessageManager, FailedComponentCallsShowTheRecordedException)
{
  TDotNetException lRecord;
  // The second argument decides whether the record is removed when read. True clears what an
  // earlier test may have left, which would otherwise show up in the next check.
  TDotNetException::GetLastException(lRecord, true);
  const EOleException lFailed(QStringLiteral("call failed"), static_cast<int32_t>(0x80131500), 0);
  // Without a record the result is empty; the exception's own "call failed" is not used in its
  // place.
  EXPECT_EQ(TCommonMessageManager::FormatException(&lFailed), QString());

  TDotNetException::AddException(
      TDotNetException::Create(QStringLiteral("System.IO.IOException: disk full\r\n"), QStringLiteral("a.dll"), {}));
  ASSERT_TRUE(TDotNetException::GetLastException(lRecord, false));
  // The record's text replaces that of the exception completely. Formatting only looks at the
  // record, so the same failure can be formatted more than once.
  EXPECT_EQ(TCommonMessageManager::FormatException(&lFailed), lRecord.ToString());
  EXPECT_TRUE(TDotNetException::GetLastException(lRecord, true)); // still there; taken out now
}

TEST_F(MessageManager, OverwritingLevelAndCategoriesOnTheMainThread)
{
  Ref<TRecordingHandler> lFirst = Register(mlError);
  Ref<TRecordingHandler> lSecond = Register(mlSilent);
  // Replaces the level of every registered handler, whether that raises or lowers it; even the
  // silent one starts to take messages. On the main thread this is done before the call returns.
  TMessageManager::OverwriteMessageLevel(mlDetail);
  TMessageManager::OverwriteCategories({QStringLiteral("Scan")});
  for (const Ref<TRecordingHandler>& lHandler : {lFirst, lSecond}) {
    EXPECT_EQ(lHandler->GetMessageLevel(), mlDetail);
    EXPECT_EQ(lHandler->GetCategories(), QStringList{QStringLiteral("Scan")});
  }
}

class TRaisingHandler : public TAbstractMessageHandler
{
public:
  TRaisingHandler() { SetMessageLevel(mlDebug); }

protected:
  void DoWrite(const QString&, const QString&, TMessageLevel, const QString&) override
  {
    throw EInvalidOperation(QStringLiteral("disk full"));
  }
};

TEST_F(MessageManager, AHandlersExceptionReachesTheWriterAndReleasesTheLock)
{
  Ref<TRaisingHandler> lRaising = Make<TRaisingHandler>();
  TMessageManager::Enregister(lRaising);
  // The manager doesn't swallow the exception, so any caller that writes a message can receive an
  // error from a handler.
  EXPECT_THROW(TCommonMessageManager::WriteError(QStringLiteral("x")), EInvalidOperation);
  // The raising handler has to go before the next write, which would otherwise throw again.
  TMessageManager::Deregister(lRaising); // would block if the lock were still held
  Ref<TRecordingHandler> lHandler = Register();
  TCommonMessageManager::WriteError(QStringLiteral("y"));
  EXPECT_EQ(lHandler->Written.size(), 1);
}

class TReenteringHandler : public TAbstractMessageHandler
{
public:
  TReenteringHandler() { SetMessageLevel(mlDebug); }
  int Calls = 0;

protected:
  void DoWrite(const QString& pMessage, const QString&, TMessageLevel, const QString&) override
  {
    ++Calls;
    // Only "outer" leads to another write, which ends the recursion: "outer" makes Calls 1, the
    // nested "inner" makes it 2 and writes nothing more.
    if (pMessage == QStringLiteral("outer"))
      TCommonMessageManager::WriteDebug(QStringLiteral("inner")); // the write lock is reentrant
  }
};

TEST_F(MessageManager, AHandlerMayWriteFromItsWrite)
{
  Ref<TReenteringHandler> lHandler = Make<TReenteringHandler>();
  TMessageManager::Enregister(lHandler);
  TCommonMessageManager::WriteDebug(QStringLiteral("outer"));
  EXPECT_EQ(lHandler->Calls, 2);
}

// Stands in for a user interface: it notes title and message, joined by '|', and returns at once.
class TRecordingDialogHost : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    Shown.append(pTitle + QLatin1Char('|') + pMessage);
  }
  QStringList Shown;
};

TEST_F(MessageManager, ErrorDialogTextsAndTheirLogLine)
{
  const EStreamError lError(QStringLiteral("Stream read error"));
  // The flag puts the exception's text first. The two parts are joined by a line break, which is
  // left out if the additional text is empty; an exception without a message is shown by its class
  // name.
  EXPECT_EQ(TDialog::ErrorText(lError, QStringLiteral("Loading failed."), false),
            QStringLiteral("Loading failed.\r\nStream read error"));
  EXPECT_EQ(TDialog::ErrorText(lError, QStringLiteral("Loading failed."), true),
            QStringLiteral("Stream read error\r\nLoading failed."));
  EXPECT_EQ(TDialog::ErrorText(lError, QString(), true), QStringLiteral("Stream read error"));
  EXPECT_EQ(TDialog::ErrorText(EOSError(), QString(), true), QStringLiteral("EOSError"));

  Ref<TRecordingHandler> lLog = Register(mlDebug);
  Ref<TRecordingDialogHost> lHost = Make<TRecordingDialogHost>();
  TDialog::SetHost(lHost);
  TDialog::ShowError(lError, QStringLiteral("Loading failed."), false);
  // A null host brings back the headless one, which the last check needs. Otherwise later dialogs
  // would still go to lHost.
  TDialog::SetHost(nullptr);
  // The leading '|' shows that an exception's dialog has an empty title. The log line differs from
  // the dialog: it is a debug message and names the exception's class.
  EXPECT_EQ(lHost->Shown, QStringList{QStringLiteral("|Loading failed.\r\nStream read error")});
  EXPECT_EQ(lLog->Lines(), QStringList{QStringLiteral(
                               "2024-03-05T07:08:09 -- DBUG [] Loading failed. EStreamError: Stream read error")});

  // The headless host writes the dialog's text as an error.
  TDialog::ShowError(QStringLiteral("Title"), QStringLiteral("Text"));
  EXPECT_EQ(lLog->Lines().last(), QStringLiteral("2024-03-05T07:08:09 -- ERRR [] Title: Text"));
}

} // namespace
