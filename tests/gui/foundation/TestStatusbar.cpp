// The status bar: texts of the first panel, widths shared by auto-size panels and fitted to
// the text, links and their reset, progress drawn inside a panel, clicks, cursors by panel,
// embedded widgets that follow their panel, the 128 panels laid out at most, and the panels
// as an assistive program reads them.
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.Statusbar.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "tests/support/InkContrast.h"

#include <QAccessible>
#include <QFont>
#include <QImage>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

TEST(StatusbarTest, ChangeTextPutsOneBlankBeforeTheFirstPanelsText)
{
  struct TCase
  {
    int Panel;
    QString Text;
    QString Shown;
  };
  const TCase cCases[] = {{0, QStringLiteral("Ready"), QStringLiteral(" Ready")},
                          {1, QStringLiteral("Ready"), QStringLiteral("Ready")},
                          {0, QStringLiteral(" Ready"), QStringLiteral(" Ready")},
                          {0, QString(), QString()},
                          {1, QString(), QString()}};
  TQivStatusBar lBar;
  lBar.AddPanel();
  lBar.AddPanel();
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << lCase.Panel << " \"" << qPrintable(lCase.Text) << "\"");
    lBar.Panel(lCase.Panel)->ChangeText(lCase.Text);
    EXPECT_EQ(lBar.Panel(lCase.Panel)->Text(), lCase.Shown);
  }
}

TEST(StatusbarTest, AutoSizePanelsShareWhatTheFixedOnesLeave)
{
  struct TCase
  {
    int ClientWidth;
    int Shared;
  };
  const TCase cCases[] = {{650, 200}, {200, 0}, {251, 0}, {451, 100}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.ClientWidth);
    TQivStatusBar lBar;
    lBar.AddPanel()->SetWidth(100);
    TQivStatusPanel* lFirst = lBar.AddPanel();
    lFirst->SetAutoSize(true);
    lBar.AddPanel()->SetWidth(150);
    TQivStatusPanel* lSecond = lBar.AddPanel();
    lSecond->SetAutoSize(true);
    lBar.resize(lCase.ClientWidth, 22);
    lBar.show(); // the bar lays out on its resize
    EXPECT_EQ(lFirst->Width(), lCase.Shared);
    EXPECT_EQ(lSecond->Width(), lCase.Shared);
    EXPECT_EQ(lBar.PanelRect(2).left(), 100 + lCase.Shared);
  }
}

TEST(StatusbarTest, AutoWidthFollowsTheTextWithinItsBounds)
{
  TQivStatusBar lBar;
  lBar.resize(2000, 22);
  TQivStatusPanel* lPanel = lBar.AddPanel();
  lBar.AddPanel();
  lPanel->SetAutoWidth(true);
  lPanel->SetMinWidth(80);
  lPanel->SetMaxWidth(300);
  lPanel->SetText(QStringLiteral("a"));
  EXPECT_EQ(lPanel->Width(), 80);
  lPanel->SetText(QString(200, u'W'));
  EXPECT_EQ(lPanel->Width(), 300);
  lPanel->SetText(QStringLiteral("12 files, 3 folders"));
  const int lFitted = lPanel->Width();
  EXPECT_GT(lFitted, 80);
  EXPECT_LT(lFitted, 300);
  lPanel->SetWidth(250); // ignored
  EXPECT_EQ(lPanel->Width(), lFitted);
  lPanel->SetIndent(2);
  EXPECT_EQ(lPanel->Width(), lFitted + 2 * ScaleValue(&lBar, 25));
}

TEST(StatusbarTest, FixedWidthsAreClampedToTheirBounds)
{
  TQivStatusBar lBar;
  TQivStatusPanel* lPanel = lBar.AddPanel();
  lPanel->SetMinWidth(40);
  lPanel->SetMaxWidth(120);
  lPanel->SetWidth(10);
  EXPECT_EQ(lPanel->Width(), 40);
  lPanel->SetWidth(500);
  EXPECT_EQ(lPanel->Width(), 120);
}

// A link is underlined in the link colour under the hand cursor; Reset makes it plain.
TEST(StatusbarTest, ALinkPanelLooksAndBehavesAsALinkUntilReset)
{
  TQivStatusBar lBar;
  lBar.resize(400, 22);
  TQivStatusPanel* lPanel = lBar.AddPanel();
  lPanel->SetWidth(200);
  lBar.AddPanel();
  lPanel->SetText(QStringLiteral("  3 errors  "));
  int lClicks = 0;
  lPanel->SetClickHandler([&lClicks](TQivStatusPanel*) { ++lClicks; }, -1, true);
  EXPECT_TRUE(lPanel->IsLink());
  EXPECT_TRUE(lPanel->Font().underline());
  EXPECT_EQ(lPanel->Cursor(), crHandPoint);
  EXPECT_EQ(lPanel->Text(), QStringLiteral("3 errors"));
  lBar.show();
  QTest::mouseMove(&lBar, QPoint(50, 10));
  EXPECT_EQ(lBar.MousePanel(), lPanel);
  EXPECT_EQ(lBar.cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(&lBar, QPoint(300, 10));
  EXPECT_EQ(lBar.cursor().shape(), Qt::ArrowCursor);

  lPanel->Reset();
  EXPECT_FALSE(lPanel->IsLink());
  EXPECT_FALSE(lPanel->Font().underline());
  EXPECT_TRUE(lPanel->ParentFont());
  EXPECT_EQ(lPanel->Cursor(), crDefault);
  QTest::mouseClick(&lBar, Qt::LeftButton, {}, QPoint(50, 10));
  EXPECT_EQ(lClicks, 0);
}

TEST(StatusbarTest, ClicksRunTheBarsHandlerThenThePanels)
{
  TQivStatusBar lBar;
  lBar.resize(400, 22);
  TQivStatusPanel* lPlain = lBar.AddPanel();
  lPlain->SetWidth(100);
  TQivStatusPanel* lHandled = lBar.AddPanel();
  QStringList lOrder;
  QObject::connect(&lBar, &TQivStatusBar::Clicked, &lBar, [&lOrder] { lOrder << QStringLiteral("bar"); });
  lHandled->SetClickHandler(
      [&lOrder](TQivStatusPanel* pPanel) { lOrder << QStringLiteral("panel %1").arg(pPanel->Index()); }, -1, false);
  lBar.show();
  QTest::mouseClick(&lBar, Qt::LeftButton, {}, QPoint(50, 10));
  EXPECT_EQ(lOrder, QStringList{QStringLiteral("bar")});
  QTest::mouseClick(&lBar, Qt::LeftButton, {}, QPoint(250, 10));
  EXPECT_EQ(lOrder, (QStringList{QStringLiteral("bar"), QStringLiteral("bar"), QStringLiteral("panel 1")}));
}

TEST(StatusbarTest, HalfAProgressFillsHalfThePanel)
{
  TQivStatusBar lBar;
  lBar.resize(400, 22);
  TQivStatusPanel* lPanel = lBar.AddPanel();
  lPanel->SetWidth(201);
  lBar.AddPanel();
  lPanel->SetProgress(0.5);
  lBar.show();
  const QImage lPicture = lBar.grab().toImage();
  const QRgb lBarColour = lBar.palette().color(QPalette::Highlight).rgb();
  EXPECT_EQ(lPicture.pixel(50, 2), lBarColour);
  EXPECT_EQ(lPicture.pixel(95, 2), lBarColour);
  EXPECT_NE(lPicture.pixel(105, 2), lBarColour);
  EXPECT_NE(lPicture.pixel(180, 2), lBarColour);
  lPanel->SetProgress(-1);
  EXPECT_NE(lBar.grab().toImage().pixel(50, 2), lBarColour);
}

// A panel's text reads on what it stands on in both shipped styles, beside a progress and
// over it: every pixel the text changes (the font unsmoothed, so that it holds the text's
// colour) reaches 4.5:1 against the same pixel of the panel drawn without text.
TEST(StatusbarTest, APanelsTextReadsBesideAndOverItsProgressInBothStyles)
{
  QFont lFont(QStringLiteral("DejaVu Sans"));
  lFont.setPixelSize(12);
  lFont.setStyleStrategy(QFont::NoAntialias);
  for (const TColorScheme lScheme : {TColorScheme::Light, TColorScheme::Dark})
    for (const double lProgress : {-1.0, 0.3, 0.5, 1.0}) {
      SCOPED_TRACE(testing::Message() << (lScheme == TColorScheme::Dark ? "dark" : "light") << ", progress "
                                      << lProgress);
      TQivStatusBar lBar;
      lBar.setPalette(TUIAppearance::Palette(lScheme));
      lBar.setFont(lFont);
      lBar.resize(400, 22);
      TQivStatusPanel* lPanel = lBar.AddPanel();
      lPanel->SetWidth(201);
      lBar.AddPanel();
      lPanel->SetProgress(lProgress);
      lPanel->SetAlignment(Qt::AlignHCenter);
      lBar.show();
      const QImage lWithout = lBar.grab().toImage().convertToFormat(QImage::Format_RGB32);
      lPanel->SetText(QStringLiteral("Scanning WWWWWW 45 %"));
      const QImage lWith = lBar.grab().toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(lWith.size(), lWithout.size());
      const TInkContrast lContrast = WeakestInkContrast(lWith, lWithout);
      ASSERT_GT(lContrast.Ink, 0) << "the text was drawn";
      EXPECT_TRUE(lContrast.Readable()) << lContrast.WorstPair;
    }
}

TEST(StatusbarTest, AnEmbeddedWidgetFollowsItsPanel)
{
  TQivStatusBar lBar;
  lBar.resize(600, 22);
  lBar.show();
  lBar.AddPanel()->SetWidth(100);
  TQivStatusPanel* lShared = lBar.AddPanel();
  lShared->SetAutoSize(true);
  TQivStatusPanel* lHolder = lBar.AddPanel();
  lHolder->SetWidth(150);
  auto* lProgress = new QProgressBar;
  lHolder->SetControl(lProgress);
  EXPECT_EQ(lProgress->parentWidget(), &lBar);
  EXPECT_TRUE(lBar.PanelRect(2).contains(lProgress->geometry()));
  const int lBefore = lProgress->x();
  lBar.resize(800, 22);
  EXPECT_EQ(lProgress->x(), lBefore + 200);
  EXPECT_TRUE(lBar.PanelRect(2).contains(lProgress->geometry()));
  TQivStatusPanel* lOther = lBar.AddPanel();
  lOther->SetControl(lProgress); // a widget sits in one panel only
  EXPECT_EQ(lHolder->Control(), nullptr);
}

TEST(StatusbarTest, OnlyTheFirst128PanelsAreLaidOut)
{
  TQivStatusBar lBar;
  lBar.resize(20000, 22);
  lBar.show();
  for (int i = 0; i < 130; ++i)
    lBar.AddPanel()->SetWidth(10);
  EXPECT_FALSE(lBar.PanelRect(127).isEmpty());
  EXPECT_TRUE(lBar.PanelRect(128).isEmpty());
  EXPECT_EQ(lBar.PanelRect(127).right(), 20000 - 1); // the last part reaches the end
  EXPECT_EQ(lBar.PanelAt(QPoint(5, 5)), lBar.Panel(0));
}

// An assistive program reads each laid-out panel as a label of the bar, named by its text
// (the first panel's leading blank aside), where the panel is drawn; the widgets placed on
// the bar follow the panels.
TEST(StatusbarTest, AssistiveProgramsReadEachPanelAsALabel)
{
  TQivStatusBar lBar;
  lBar.resize(600, 22);
  lBar.show();
  const QString cTexts[] = {QStringLiteral("3 items"), QString(), QStringLiteral("Filter: *.txt")};
  for (const QString& lText : cTexts) {
    TQivStatusPanel* lPanel = lBar.AddPanel();
    lPanel->SetWidth(150);
    lPanel->ChangeText(lText);
  }
  lBar.Panel(2)->SetHint(QStringLiteral("Click to change the filter"));
  auto* lProgress = new QProgressBar;
  lBar.Panel(1)->SetControl(lProgress);
  QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(&lBar);
  ASSERT_NE(lAccessible, nullptr);
  EXPECT_EQ(lAccessible->role(), QAccessible::StatusBar);
  ASSERT_EQ(lAccessible->childCount(), 4);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    QAccessibleInterface* lPanel = lAccessible->child(i);
    ASSERT_NE(lPanel, nullptr);
    EXPECT_EQ(lPanel->role(), QAccessible::StaticText);
    EXPECT_EQ(lPanel->object(), lBar.Panel(i));
    EXPECT_EQ(lPanel->text(QAccessible::Name), cTexts[i]);
    EXPECT_EQ(lPanel->rect(), QRect(lBar.mapToGlobal(lBar.PanelRect(i).topLeft()), lBar.PanelRect(i).size()));
    EXPECT_EQ(lPanel->parent(), lAccessible);
    EXPECT_EQ(lAccessible->indexOfChild(lPanel), i);
  }
  EXPECT_EQ(lAccessible->child(2)->text(QAccessible::Description), QStringLiteral("Click to change the filter"));
  QAccessibleInterface* lPlaced = lAccessible->child(3);
  ASSERT_NE(lPlaced, nullptr);
  EXPECT_EQ(lPlaced->object(), lProgress);
  EXPECT_EQ(lAccessible->indexOfChild(lPlaced), 3);
  // A point on the placed widget finds the widget, a point on a bare panel the panel.
  EXPECT_EQ(lAccessible->childAt(lPlaced->rect().center().x(), lPlaced->rect().center().y()), lPlaced);
  const QPoint lOnFirst = lBar.mapToGlobal(lBar.PanelRect(0).center());
  EXPECT_EQ(lAccessible->childAt(lOnFirst.x(), lOnFirst.y()), lAccessible->child(0));
  // A new text is read at once.
  lBar.Panel(2)->ChangeText(QStringLiteral("Filter: *.log"));
  EXPECT_EQ(lAccessible->child(2)->text(QAccessible::Name), QStringLiteral("Filter: *.log"));
}
