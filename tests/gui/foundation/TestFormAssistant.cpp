// What every window of the program does beside its content: context help on F1, the hidden
// diagnostic shortcuts, the focus cycling through buttons that share a mnemonic, the mouse
// wheel over controls that are not focused, and the close query at the session's end.
#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "gui/foundation/Qiv.UI.Form.Assistant.h"
#include "gui/foundation/Qiv.UI.Form.Help.h"
#include "gui/foundation/Qiv.UI.Form.h"
#include "tests/gui/foundation/RecordingHelp.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Records the exceptions that reach the crash reporter.
class TRecordingCrashReporter : public TInterfacedObject, public virtual ICrashReporter
{
public:
  void ReportHandledException(std::exception_ptr pException) override { Reported.append(ClassOf(pException)); }
  void ReportUnhandledException(std::exception_ptr pException, const QString&) override
  {
    Reported.append(ClassOf(pException));
  }
  void StopFreezeDetection() override {}
  void PauseFreezeDetection() override {}

  static QString ClassOf(std::exception_ptr pException)
  {
    try {
      std::rethrow_exception(pException);
    } catch (const std::exception& lError) {
      return ExceptionClassName(lError) + QStringLiteral(": ") + ExceptionMessage(lError);
    }
  }
  QStringList Reported;
};

// A window that counts its own close queries and its settings-file requests.
class TQueriedForm : public TQIVForm
{
public:
  TQueriedForm() { SetPreserveFormSettings(false); }

  int Queries = 0;
  bool Answer = true;
  int ConfigFilesOpened = 0;

  void OpenConfigFile() override { ++ConfigFilesOpened; }

protected:
  bool DoCloseQuery() override
  {
    ++Queries;
    return Answer;
  }
};

class FormAssistantTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TRunMode::SetUnattended(false);
    fHost = Make<TRecordingWebPageHost>();
    TDialog::SetHost(fHost);
    fForm = std::make_unique<TQueriedForm>();
    fForm->setGeometry(100, 100, 400, 300);
    new QVBoxLayout(fForm.get());
  }
  void TearDown() override
  {
    fForm.reset();
    TDialog::SetHost(nullptr);
  }

  template <class T>
  T* Add(T* pWidget)
  {
    fForm->layout()->addWidget(pWidget);
    return pWidget;
  }
  void ShowActive(QWidget* pFocus)
  {
    fForm->show();
    QApplication::setActiveWindow(fForm.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(fForm.get()));
    if (pFocus) {
      pFocus->setFocus();
      ASSERT_EQ(QApplication::focusWidget(), pFocus);
    }
  }
  // A key pressed where the user types: at the focused control.
  static void Press(Qt::Key pKey, Qt::KeyboardModifiers pModifiers = Qt::NoModifier)
  {
    QTest::keyClick(QApplication::focusWidget(), pKey, pModifiers);
  }

  Ref<TRecordingWebPageHost> fHost;
  std::unique_ptr<TQueriedForm> fForm;
};

} // namespace

// --- Context help ---------------------------------------------------------------------------------

// F1 shows the focused control's topic, its parent's when it has none, the help keyword's
// page, and the help's contents when nothing along the way has a topic.
TEST_F(FormAssistantTest, F1ShowsTheTopicOfTheFocusedControlOrItsParents)
{
  TRecordingHelpScope lHelp;
  auto* lGroup = Add(new QGroupBox(QStringLiteral("Group")));
  auto* lInGroup = new QLineEdit(lGroup);
  auto* lOwnTopic = Add(new QLineEdit);
  auto* lKeyword = Add(new QLineEdit);
  auto* lNoTopic = Add(new QLineEdit);
  lGroup->setProperty("HelpContext", 7);
  lOwnTopic->setProperty("HelpContext", 42);
  lKeyword->setProperty("HelpKeyword", QStringLiteral("scanning"));
  lNoTopic->setProperty("HelpContext", -3); // below 0 counts as none
  ShowActive(nullptr);

  struct TCase
  {
    QWidget* Focus;
    QList<int> Topics;
    QStringList Pages;
    int Contents;
  };
  const TCase lCases[] = {
      {lOwnTopic, {42}, {}, 0},
      {lInGroup, {7}, {}, 0},
      {lKeyword, {}, {TProductInfo::HelpPage(QStringLiteral("scanning"))}, 0},
      {lNoTopic, {}, {}, 1},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Focus == lInGroup ? "in group" : lCase.Focus->property("HelpKeyword").toString().toStdString());
    TRecordingWidgetHelp::Topics().clear();
    TRecordingWidgetHelp::ContentsShown() = 0;
    fHost->Opened.clear();
    lCase.Focus->setFocus();
    Press(Qt::Key_F1);
    EXPECT_EQ(TRecordingWidgetHelp::Topics(), lCase.Topics);
    EXPECT_EQ(fHost->Opened, lCase.Pages);
    EXPECT_EQ(TRecordingWidgetHelp::ContentsShown(), lCase.Contents);
  }
}

// The help action's sender: its own topic first; without one, the focused page control's
// current page, else the focused control.
TEST_F(FormAssistantTest, ActionHelpFallsBackToTheFocusedPageOrControl)
{
  TRecordingHelpScope lHelp;
  auto* lPages = Add(new QTabWidget);
  auto* lPage = new QWidget;
  lPage->setProperty("HelpContext", 11);
  lPages->addTab(lPage, QStringLiteral("Page"));
  lPages->setProperty("HelpContext", 99); // the page's topic wins
  auto* lEdit = Add(new QLineEdit);
  lEdit->setProperty("HelpContext", 9);
  QAction lWithTopic;
  lWithTopic.setProperty("HelpContext", 5);
  QAction lWithout;
  ShowActive(nullptr);
  lPages->setFocus();

  ShowContextHelp(fForm.get(), &lWithTopic);
  ShowContextHelp(fForm.get(), &lWithout);
  lEdit->setFocus();
  ShowContextHelp(fForm.get(), &lWithout);
  EXPECT_EQ(TRecordingWidgetHelp::Topics(), (QList<int>{5, 11, 9}));
}

// Without the program's help the request is refused with a clear error; F1 shows it.
TEST_F(FormAssistantTest, HelpWithoutHelpIsAClearError)
{
  auto* lEdit = Add(new QLineEdit);
  lEdit->setProperty("HelpContext", 3);
  ShowActive(lEdit);
  try {
    ShowContextHelp(fForm.get(), lEdit);
    FAIL() << "no error";
  } catch (const EInvalidOperation& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("There is no help file set for this project"));
  }
  Press(Qt::Key_F1);
  ASSERT_EQ(fHost->Errors.size(), 1);
  EXPECT_TRUE(fHost->Errors.first().endsWith(QStringLiteral("There is no help file set for this project")));
}

// --- Hidden shortcuts -----------------------------------------------------------------------------

TEST_F(FormAssistantTest, HiddenShortCuts)
{
  auto* lEdit = Add(new QLineEdit);
  fForm->setWindowTitle(QStringLiteral("Korvalin"));
  const bool lDebugBefore = TDebug::Active();
  TDebug::SetActive(false);
  ShowActive(lEdit);

  // Ctrl+Alt+C takes exactly these two modifiers.
  Press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
  Press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(fForm->ConfigFilesOpened, 1);

  // Ctrl+Alt+Shift+D: on with the caption's marker, off without it.
  const Qt::KeyboardModifiers lThree = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
  Press(Qt::Key_D, lThree);
  EXPECT_TRUE(TDebug::Active());
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Korvalin - DEBUG MODE"));
  Press(Qt::Key_D, lThree | Qt::MetaModifier); // at least the three
  EXPECT_FALSE(TDebug::Active());
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Korvalin"));

  // Alt+F12 opens the support site; with Ctrl too it is no shortcut.
  Press(Qt::Key_F12, Qt::AltModifier | Qt::ControlModifier);
  EXPECT_TRUE(fHost->Opened.isEmpty());
  Press(Qt::Key_F12, Qt::AltModifier);
  EXPECT_EQ(fHost->Opened, QStringList{TProductInfo::QivSupportURL()});

  // Ctrl+Alt+Shift+L: the language code on the clipboard.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  Press(Qt::Key_L, lThree);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QLocale().name());
  TDebug::SetActive(lDebugBefore);
}

TEST_F(FormAssistantTest, TestExceptionReachesTheCrashReporter)
{
  const Ref<ICrashReporter> lBefore = TExceptionLogUtils::CrashReporter();
  const auto lReporter = Make<TRecordingCrashReporter>();
  TExceptionLogUtils::SetCrashReporter(lReporter);
  auto* lEdit = Add(new QLineEdit);
  ShowActive(lEdit);
  Press(Qt::Key_E, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  TExceptionLogUtils::SetCrashReporter(lBefore);
  ASSERT_EQ(lReporter->Reported.size(), 1);
  EXPECT_TRUE(lReporter->Reported.first().startsWith(QStringLiteral("EQIVTestException: This is a test Exception of")))
      << lReporter->Reported.first().toStdString();
}

// --- Mnemonics ------------------------------------------------------------------------------------

// Alt+A moves the focus through the buttons whose mnemonic is A, in their order in the
// window, wrapping round; hidden and disabled ones are passed over.
TEST_F(FormAssistantTest, SharedMnemonicCyclesTheFocus)
{
  auto* lEdit = Add(new QLineEdit);
  auto* lGroup = Add(new QGroupBox(QStringLiteral("Options")));
  auto* lFirst = Add(new QPushButton(QStringLiteral("&Apply")));
  auto* lSecond = new QPushButton(QStringLiteral("&all files"), lGroup);
  auto* lHidden = Add(new QPushButton(QStringLiteral("&Another")));
  auto* lDisabled = Add(new QPushButton(QStringLiteral("&Abort")));
  auto* lThird = Add(new QPushButton(QStringLiteral("S&ave")));
  auto* lOther = Add(new QPushButton(QStringLiteral("&Apply (&b)"))); // the first mnemonic counts
  lHidden->hide();
  lDisabled->setEnabled(false);
  int lClicks = 0;
  for (QPushButton* lButton : {lFirst, lSecond, lThird})
    QObject::connect(lButton, &QPushButton::clicked, [&lClicks] { ++lClicks; });
  ShowActive(lEdit);

  // In the window's order: the group box's button comes before the one added after the box.
  const QWidget* lExpected[] = {lSecond, lFirst, lThird, lOther, lSecond};
  for (const QWidget* lNext : lExpected) {
    Press(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), lNext) << lNext->property("text").toString().toStdString();
  }
  EXPECT_EQ(lClicks, 0);
  EXPECT_TRUE(lEdit->text().isEmpty());
}

// --- Mouse wheel ----------------------------------------------------------------------------------

namespace {

// A scroll area whose content is a tall column of labels, a list beside it, and an edit
// that has the focus.
class FormWheelTest : public FormAssistantTest
{
protected:
  void SetUp() override
  {
    FormAssistantTest::SetUp();
    fArea = Add(new QScrollArea);
    auto* lContent = new QWidget;
    auto* lColumn = new QVBoxLayout(lContent);
    for (int i = 0; i < 40; ++i)
      lColumn->addWidget(new QLabel(QStringLiteral("label %1").arg(i)));
    fFocused = new QLineEdit;
    lColumn->addWidget(fFocused);
    fArea->setWidget(lContent);
    fArea->setWidgetResizable(true);
    fList = Add(new QListWidget);
    for (int i = 0; i < 100; ++i)
      fList->addItem(QString::number(i));
    ShowActive(fFocused);
  }

  // One spontaneous wheel event at pWidget's centre, as the window system delivers it to
  // the widget under the mouse pointer.
  static void Wheel(QWidget* pWidget, int pDelta, Qt::KeyboardModifiers pModifiers = Qt::NoModifier)
  {
    const QPointF lLocal = QRectF(pWidget->rect()).center();
    const QPointF lGlobal = pWidget->mapToGlobal(lLocal);
    QWidget* lTarget = QApplication::widgetAt(lGlobal.toPoint());
    ASSERT_TRUE(lTarget);
    QWheelEvent lEvent(lTarget->mapFromGlobal(lGlobal), lGlobal, QPoint(), QPoint(0, pDelta), Qt::NoButton, pModifiers,
                       Qt::NoScrollPhase, false);
    // As QTest delivers its key events: notify keeps the event spontaneous (sendEvent would
    // not, and Qt hands only spontaneous wheel events up to the parents).
    QSpontaneKeyEvent::setSpontaneous(&lEvent);
    qApp->notify(lTarget, &lEvent);
  }
  QScrollArea* fArea = nullptr;
  QLineEdit* fFocused = nullptr;
  QListWidget* fList = nullptr;
};

} // namespace

// Over a label in the scroll area: 20 per notch forward with no key held, 20 back for
// any backward turn, nothing for other forward turns. Over the list that has no focus the
// list scrolls itself; over the focused edit the wheel takes Qt's way (the area moves by
// its own steps).
TEST_F(FormWheelTest, WheelScrollsTheControlUnderThePointer)
{
  struct TCase
  {
    int Delta;
    Qt::KeyboardModifiers Modifiers;
    int Moved;
  };
  const TCase lCases[] = {
      {120, Qt::NoModifier, -20},    {-120, Qt::NoModifier, 20}, {-240, Qt::NoModifier, 20},
      {-120, Qt::ShiftModifier, 20}, {240, Qt::NoModifier, 0},   {120, Qt::ControlModifier, 0},
      {60, Qt::NoModifier, 0},
  };
  QScrollBar* lBar = fArea->verticalScrollBar();
  ASSERT_GT(lBar->maximum(), 100);
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(std::to_string(lCase.Delta) + " " + std::to_string(int(lCase.Modifiers)));
    lBar->setValue(50);
    QApplication::processEvents();
    // The middle of the area shows a label (or the space between two): no focus, no wheel.
    const QPoint lMiddle = fArea->viewport()->mapToGlobal(fArea->viewport()->rect().center());
    ASSERT_TRUE(qobject_cast<QLabel*>(QApplication::widgetAt(lMiddle)) ||
                QApplication::widgetAt(lMiddle) == fArea->widget());
    Wheel(fArea->viewport(), lCase.Delta, lCase.Modifiers);
    EXPECT_EQ(lBar->value(), 50 + lCase.Moved);
  }

  lBar->setValue(0);
  QApplication::processEvents();
  Wheel(fList, -120);
  EXPECT_GT(fList->verticalScrollBar()->value(), 0);
  EXPECT_EQ(lBar->value(), 0);

  lBar->setValue(lBar->maximum());
  QApplication::processEvents();
  Wheel(fFocused, 120);
  EXPECT_EQ(lBar->value(), lBar->maximum() - QApplication::wheelScrollLines() * lBar->singleStep());
}

// --- The session's end ----------------------------------------------------------------------------

// The request to save before the session ends asks the window once; the close that ends
// the session takes that answer without asking again; a cancelled end forgets it.
TEST_F(FormAssistantTest, EndOfSessionAsksTheCloseQueryOnce)
{
  ShowActive(nullptr);
  TFormAssistant* lAssistant = fForm->FormAssistant();

  // Accepted and ended: asked once, closed.
  lAssistant->QueryEndSession(nullptr);
  EXPECT_EQ(fForm->Queries, 1);
  lAssistant->EndSession(true);
  EXPECT_EQ(fForm->Queries, 1);
  EXPECT_FALSE(fForm->isVisible());

  // Refused: the window stays, also for the close that follows, which does not ask.
  fForm->show();
  fForm->Answer = false;
  lAssistant->QueryEndSession(nullptr);
  EXPECT_EQ(fForm->Queries, 2);
  EXPECT_FALSE(fForm->close());
  EXPECT_EQ(fForm->Queries, 2);
  EXPECT_TRUE(fForm->isVisible());

  // Accepted, then cancelled: the next close asks again.
  fForm->Answer = true;
  lAssistant->QueryEndSession(nullptr);
  lAssistant->EndSession(false);
  fForm->Answer = false;
  EXPECT_FALSE(fForm->close());
  EXPECT_EQ(fForm->Queries, 4);
  EXPECT_TRUE(fForm->isVisible());
}
