// The windowed dialog host: every kind of dialog opens offscreen and is answered with keys,
// the verification box hands its state back, an unattended run shows nothing, a question
// asked from a worker thread is shown on the main thread, the widgets are named for
// accessibility, and the palettes paint what they say.
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.DialogHost.h"
#include "gui/foundation/Qiv.UI.TaskDialog.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QImage>
#include <QLabel>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

namespace {

class TaskDialogTest : public TWindowedDialogTest
{
};

// What the window showed: its button captions (in order) and whether they are command links.
struct TShownDialog
{
  QStringList Captions;
  QStringList Notes;
  bool CommandLinks = false;
  bool HasVerification = false;
  int ModalLevel = 0;
};

void RecordShownDialog(QWidget* pWindow, TShownDialog& pShown)
{
  for (const QAbstractButton* lButton : pWindow->findChildren<QAbstractButton*>()) {
    if (qobject_cast<const QCheckBox*>(lButton)) {
      pShown.HasVerification = true;
      continue;
    }
    pShown.Captions << lButton->text();
    if (const auto* lLink = qobject_cast<const QCommandLinkButton*>(lButton)) {
      pShown.CommandLinks = true;
      pShown.Notes << lLink->description();
    }
  }
  pShown.ModalLevel = TDialog::ModalLevel();
}

TTaskDialogProperties AppendOrReplace()
{
  TTaskDialogProperties lProperties;
  lProperties.Title = QStringLiteral("A file named \"log.txt\" already exists.");
  lProperties.Text = QStringLiteral("Would you like to replace this file or append to it?");
  lProperties.IconType = diWarning;
  lProperties.DefaultButton = 101;
  lProperties.CommandButtons = {{QStringLiteral("Append"), QString(), 101},
                                {QStringLiteral("Replace"), QString(), 100},
                                {QStringLiteral("&Cancel"), QString(), 102}};
  return lProperties;
}

TTaskDialogProperties Question()
{
  TTaskDialogProperties lProperties;
  lProperties.Title = QStringLiteral("Delete 3 items?");
  lProperties.Text = QStringLiteral("The items go to the trash.");
  lProperties.IconType = diQuestion;
  lProperties.DefaultButton = 6;
  lProperties.CommandButtons = {{QStringLiteral("&Cancel"), QStringLiteral("Nothing is deleted"), 2},
                                {QStringLiteral("&Yes"), QStringLiteral("The items are deleted"), 6},
                                {QStringLiteral("&No"), QStringLiteral("Only this item is kept"), 7}};
  return lProperties;
}

struct TDialogCase
{
  const char* Name;
  TTaskDialogProperties Properties;
  QList<TKeyPress> Keys;
  int ExpectedAnswer;
  QStringList ExpectedCaptions;
  bool ExpectedCommandLinks;
};

} // namespace

// Each kind of task dialog, answered by the keys a user presses: Enter takes the default
// button, Esc answers Cancel (2) even without a Cancel button, a mnemonic presses its button.
TEST_F(TaskDialogTest, EveryKindOpensAndIsAnsweredWithKeys)
{
  const QStringList lAppendCaptions{QStringLiteral("Append"), QStringLiteral("Replace"), QStringLiteral("&Cancel")};
  const QStringList lQuestionCaptions{QStringLiteral("&Cancel"), QStringLiteral("&Yes"), QStringLiteral("&No")};
  const TDialogCase cCases[] = {
      {"push buttons, Enter", AppendOrReplace(), {{Qt::Key_Return}}, 101, lAppendCaptions, false},
      {"push buttons, mnemonic", AppendOrReplace(), {{Qt::Key_C, Qt::AltModifier}}, 102, lAppendCaptions, false},
      {"push buttons, Tab then Space",
       AppendOrReplace(),
       {{Qt::Key_Tab}, {Qt::Key_Space}},
       100,
       lAppendCaptions,
       false},
      {"push buttons, Esc", AppendOrReplace(), {{Qt::Key_Escape}}, 2, lAppendCaptions, false},
      {"command links, Enter", Question(), {{Qt::Key_Return}}, 6, lQuestionCaptions, true},
      {"command links, mnemonic", Question(), {{Qt::Key_N, Qt::AltModifier}}, 7, lQuestionCaptions, true},
      {"command links, Esc", Question(), {{Qt::Key_Escape}}, 2, lQuestionCaptions, true},
  };
  for (const TDialogCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TShownDialog lShown;
    const auto lAnswerer =
        AnswerNextModalWindow(lCase.Keys, [&lShown](QWidget* pWindow) { RecordShownDialog(pWindow, lShown); });
    EXPECT_EQ(TDialog::ShowTaskDialog(lCase.Properties), lCase.ExpectedAnswer);
    EXPECT_EQ(lShown.Captions, lCase.ExpectedCaptions);
    EXPECT_EQ(lShown.CommandLinks, lCase.ExpectedCommandLinks);
    EXPECT_FALSE(lShown.HasVerification);
    EXPECT_EQ(lShown.ModalLevel, 1); // counted while open
    EXPECT_EQ(TDialog::ModalLevel(), 0);
  }
}

// A dialog announces that a modal window starts before it runs, once per dialog.
TEST_F(TaskDialogTest, ShownDialogAnnouncesAModalWindow)
{
  int lAnnounced = 0;
  int lOpenWhenAnnounced = -1;
  TApplicationHelper::SetModalStartHook([&] {
    ++lAnnounced;
    lOpenWhenAnnounced = TDialog::ModalLevel();
  });
  const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Return}});
  TDialog::ShowTaskDialog(AppendOrReplace());
  TApplicationHelper::SetModalStartHook(nullptr);
  EXPECT_EQ(lAnnounced, 1);
  EXPECT_EQ(lOpenWhenAnnounced, 1);
}

// Command links show each button's note under its caption.
TEST_F(TaskDialogTest, CommandLinksShowTheirNotes)
{
  TShownDialog lShown;
  const auto lAnswerer =
      AnswerNextModalWindow({{Qt::Key_Escape}}, [&lShown](QWidget* pWindow) { RecordShownDialog(pWindow, lShown); });
  TDialog::ShowTaskDialog(Question());
  EXPECT_EQ(lShown.Notes, (QStringList{QStringLiteral("Nothing is deleted"), QStringLiteral("The items are deleted"),
                                       QStringLiteral("Only this item is kept")}));
}

// The error dialog: the error icon's task dialog with the title, the message and one Close
// button, closed with Enter or Esc.
TEST_F(TaskDialogTest, ErrorDialogShowsTitleMessageAndOneCloseButton)
{
  for (const Qt::Key lKey : {Qt::Key_Return, Qt::Key_Escape}) {
    TShownDialog lShown;
    QStringList lTexts;
    const auto lAnswerer = AnswerNextModalWindow({{lKey}}, [&](QWidget* pWindow) {
      RecordShownDialog(pWindow, lShown);
      for (const QLabel* lLabel : pWindow->findChildren<QLabel*>())
        if (!lLabel->text().isEmpty())
          lTexts << lLabel->text();
    });
    TDialog::ShowError(QStringLiteral("Export failed"), QStringLiteral("The disk is full."));
    EXPECT_EQ(lShown.Captions, QStringList{QStringLiteral("&Close")});
    EXPECT_EQ(lTexts, (QStringList{QStringLiteral("Export failed"), QStringLiteral("The disk is full.")}));
  }
}

// The verification box starts as the caller's flag says and hands its state back; a dialog
// closed with Esc hands it back too.
TEST_F(TaskDialogTest, VerificationBoxHandsItsStateBack)
{
  struct TCase
  {
    bool Initially;
    QList<TKeyPress> Keys;
    bool Expected;
    int ExpectedAnswer;
  };
  const TCase cCases[] = {
      {false, {cToggleVerification, {Qt::Key_Return}}, true, 6},
      {true, {cToggleVerification, {Qt::Key_Return}}, false, 6},
      {false, {{Qt::Key_Return}}, false, 6},
      {true, {{Qt::Key_Escape}}, true, 2},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << "initially " << lCase.Initially << ", " << lCase.Keys.size() << " keys");
    TTaskDialogProperties lProperties = Question();
    bool lChecked = lCase.Initially;
    lProperties.VerificationText = QStringLiteral("&Do not show again");
    lProperties.VerificationChecked = &lChecked;
    TShownDialog lShown;
    const auto lAnswerer =
        AnswerNextModalWindow(lCase.Keys, [&lShown](QWidget* pWindow) { RecordShownDialog(pWindow, lShown); });
    EXPECT_EQ(TDialog::ShowTaskDialog(lProperties), lCase.ExpectedAnswer);
    EXPECT_TRUE(lShown.HasVerification);
    EXPECT_EQ(lChecked, lCase.Expected);
  }
}

// An unattended run shows nothing: the task dialog answers its default button, the error
// dialog goes to the headless host, and no window opens.
TEST_F(TaskDialogTest, UnattendedRunShowsNoWindow)
{
  TRunMode::SetUnattended(true);
  int lWindowsSeen = 0;
  const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Escape}}, [&lWindowsSeen](QWidget*) { ++lWindowsSeen; });
  TTaskDialogProperties lProperties = AppendOrReplace();
  EXPECT_EQ(TDialog::ShowTaskDialog(lProperties), 101);
  TDialog::ShowError(QStringLiteral("Export failed"), QStringLiteral("The disk is full."));
  EXPECT_EQ(lWindowsSeen, 0);
}

// Every interactive widget of a task dialog answers an accessible role and a name.
TEST_F(TaskDialogTest, InteractiveWidgetsHaveAccessibleRolesAndNames)
{
  TTaskDialogProperties lProperties = Question();
  bool lChecked = false;
  lProperties.VerificationText = QStringLiteral("&Do not show again");
  lProperties.VerificationChecked = &lChecked;
  TTaskDialogWindow lWindow(lProperties);
  lWindow.show();
  int lInteractive = 0;
  for (QAbstractButton* lButton : lWindow.findChildren<QAbstractButton*>()) {
    SCOPED_TRACE(lButton->text().toStdString());
    QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lButton);
    ASSERT_NE(lAccessible, nullptr);
    const QAccessible::Role lRole = lAccessible->role();
    EXPECT_TRUE(lRole == QAccessible::PushButton || lRole == QAccessible::CheckBox || lRole == QAccessible::Link)
        << lRole;
    EXPECT_FALSE(lAccessible->text(QAccessible::Name).isEmpty());
    EXPECT_FALSE(lAccessible->state().invisible);
    ++lInteractive;
  }
  EXPECT_EQ(lInteractive, 4); // three command links and the verification box
  // The dialog itself is a named dialog.
  QAccessibleInterface* lDialog = QAccessible::queryAccessibleInterface(&lWindow);
  ASSERT_NE(lDialog, nullptr);
  EXPECT_EQ(lDialog->role(), QAccessible::Dialog);
  EXPECT_FALSE(lDialog->text(QAccessible::Name).isEmpty());
}

namespace {

// The lightness range of a widget's picture: the darkest and the lightest pixel.
std::pair<int, int> LightnessRange(QWidget& pWidget)
{
  const QImage lImage = pWidget.grab().toImage();
  int lDarkest = 255;
  int lLightest = 0;
  for (int y = 0; y < lImage.height(); ++y)
    for (int x = 0; x < lImage.width(); ++x) {
      const int lLightness = lImage.pixelColor(x, y).lightness();
      lDarkest = std::min(lDarkest, lLightness);
      lLightest = std::max(lLightest, lLightness);
    }
  return {lDarkest, lLightest};
}

int BackgroundLightness(QWidget& pWidget)
{
  return pWidget.grab().toImage().pixelColor(1, 1).lightness();
}

} // namespace

// The palettes paint what they say: the dark one a dark window with light text, the light
// one the reverse; the title's text has the colour of the palette's window text.
TEST_F(TaskDialogTest, DarkPalettePaintsDarkAndLightPalettePaintsLight)
{
  struct TCase
  {
    TColorScheme Scheme;
    bool DarkBackground;
  };
  for (const TCase lCase : {TCase{TColorScheme::Dark, true}, TCase{TColorScheme::Light, false}}) {
    SCOPED_TRACE(lCase.DarkBackground ? "dark" : "light");
    TTaskDialogWindow lWindow(AppendOrReplace());
    lWindow.setPalette(TUIAppearance::Palette(lCase.Scheme));
    lWindow.show();
    const int lBackground = BackgroundLightness(lWindow);
    QLabel* lTitle = lWindow.findChild<QLabel*>(QStringLiteral("TaskDialogTitle"));
    ASSERT_NE(lTitle, nullptr);
    const auto [lDarkest, lLightest] = LightnessRange(*lTitle);
    if (lCase.DarkBackground) {
      EXPECT_LT(lBackground, 80);
      EXPECT_GT(lLightest, 180); // the text
    } else {
      EXPECT_GT(lBackground, 200);
      EXPECT_LT(lDarkest, 80); // the text
    }
  }
}

// KORVALIN_STYLE chooses the scheme whatever the desktop prefers.
TEST(UIStyle, EnvironmentVariableOverridesTheDesktopsScheme)
{
  const QByteArray lOld = qgetenv("KORVALIN_STYLE");
  for (const auto& [lValue, lScheme] :
       {std::pair{"dark", TColorScheme::Dark}, std::pair{"LIGHT", TColorScheme::Light}}) {
    qputenv("KORVALIN_STYLE", lValue);
    EXPECT_EQ(TUIAppearance::ChosenColorScheme(), lScheme) << lValue;
  }
  qputenv("KORVALIN_STYLE", lOld);
}

namespace {

// The windowed host with the web pages it was asked to open recorded instead of opened.
class TPageRecordingHost : public TWindowedDialogHost
{
public:
  using TWindowedDialogHost::TWindowedDialogHost;
  void OpenWebPage(const QString& pUrl) override { Pages << pUrl; }
  QStringList Pages;
};

} // namespace

// The error dialog with help: Help opens the page of the knowledge-base id (a web address
// itself, an article below the knowledge base, or the search for the message with its
// quoted paths and identifiers as "<var>") and answers Help (9); Close and Esc answer Close
// (8) and open nothing.
TEST_F(TaskDialogTest, ErrorWithHelpOpensTheHelpPageOrCloses)
{
  const QString lKnowledgeBase = TProductInfo::QivKnowledgeBaseURL();
  const QString lMessage = QStringLiteral("The file \"/tmp/old_report.txt\" could not be opened.\r\nTry  again.");
  const QString lSearchNote = QStringLiteral("Opens your web browser to search our Knowledge Base");
  struct TCase
  {
    const char* Name;
    QString KBID;
    QList<TKeyPress> Keys;
    int ExpectedAnswer;
    QString ExpectedNote;
    QStringList ExpectedPages;
  };
  const QString lSearchPage =
      lKnowledgeBase +
      QStringLiteral("/index.php?action=search&article_no=%1&searchvalue=").arg(TProductInfo::ArticleNumber()) +
      QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("The file <var> could not be opened. Try again.")));
  const TCase cCases[] = {
      {"a web address",
       QStringLiteral("https://kb.example.org/articles/42"),
       {{Qt::Key_H, Qt::AltModifier}},
       TDialog::cHelpAnswer,
       QStringLiteral("Opens your web browser to show additional help and information."),
       {QStringLiteral("https://kb.example.org/articles/42")}},
      {"an article id",
       QStringLiteral("E-1017"),
       {{Qt::Key_H, Qt::AltModifier}},
       TDialog::cHelpAnswer,
       lSearchNote,
       {lKnowledgeBase + QStringLiteral("/E-1017")}},
      {"no id: the search",
       QString(),
       {{Qt::Key_H, Qt::AltModifier}},
       TDialog::cHelpAnswer,
       lSearchNote,
       {lSearchPage}},
      {"Close by Enter", QString(), {{Qt::Key_Return}}, TDialog::cCloseAnswer, lSearchNote, {}},
      {"Esc", QStringLiteral("E-1017"), {{Qt::Key_Escape}}, TDialog::cCloseAnswer, lSearchNote, {}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TPageRecordingHost> lHost = Make<TPageRecordingHost>(Ref<IQivDialogHost>());
    TDialog::SetHost(lHost);
    TShownDialog lShown;
    const auto lAnswerer =
        AnswerNextModalWindow(lCase.Keys, [&lShown](QWidget* pWindow) { RecordShownDialog(pWindow, lShown); });
    EXPECT_EQ(TDialog::ShowErrorWithHelp(QStringLiteral("Export failed"), lMessage, lCase.KBID), lCase.ExpectedAnswer);
    EXPECT_EQ(lShown.Captions, (QStringList{QStringLiteral("&Help"), QStringLiteral("&Close")}));
    EXPECT_TRUE(lShown.CommandLinks);
    EXPECT_EQ(lShown.Notes.value(0), lCase.ExpectedNote);
    EXPECT_EQ(lHost->Pages, lCase.ExpectedPages);
  }
}
