// The About window (product, version, copyright and links, its own dark colours) and the
// start-up splash window made from it, with the rules of when the splash shows and goes.
#include "core/files/Qiv.Product.h"
#include "enumerators/Qiv.Net.URL.h"
#include "gui/foundation/Qiv.UI.About.h"
#include "gui/foundation/Qiv.UI.Form.h"
#include "gui/foundation/Qiv.UI.SplashScreen.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QLabel* AboutChild(const QWidget* pForm, const char* pName)
{
  return pForm->findChild<QLabel*>(QLatin1String(pName));
}

// The address a link's context menu copies.
QString CopiedAddressOf(TQivAboutForm& pForm, const char* pLink)
{
  QLabel* lLink = AboutChild(&pForm, pLink);
  if (!lLink)
    return QStringLiteral("<no link %1>").arg(QLatin1String(pLink));
  QGuiApplication::clipboard()->clear();
  Q_EMIT lLink->customContextMenuRequested(QPoint(2, 2));
  auto* lMenu = pForm.findChild<QMenu*>(QStringLiteral("LinkPopupMenu"));
  auto* lCopy = pForm.findChild<QAction*>(QStringLiteral("CopyURL1"));
  if (!lMenu || !lCopy || !lMenu->isVisible())
    return QStringLiteral("<no menu>");
  lCopy->trigger();
  lMenu->hide();
  return QGuiApplication::clipboard()->text();
}

} // namespace

// The window names the product, its version and the year of its file, and the web site
// without its scheme; the product-page link shows only with an address.
TEST(AboutFormTest, AboutWindowShowsTheProductAndItsLinks)
{
  TQivAboutForm lForm;
  EXPECT_EQ(AboutChild(&lForm, "AboutLabel")->text(),
            QStringLiteral("About ") + TProductInfo::ProductName({piEdition}));
  EXPECT_EQ(AboutChild(&lForm, "ProductNameLabel")->text(), TProductInfo::ProductName());
  EXPECT_EQ(AboutChild(&lForm, "VersionLabel")->text(),
            QStringLiteral("Version ") + TProductInfo::Version().ToString());
  const QString lCopyright = AboutChild(&lForm, "Copyright")->text();
  EXPECT_TRUE(lCopyright.endsWith(QStringLiteral(" - All rights reserved"))) << qPrintable(lCopyright);
  EXPECT_TRUE(lCopyright.contains(QString::number(QDate::currentDate().year())) ||
              lCopyright.contains(QString::number(QDate::currentDate().year() - 1)))
      << qPrintable(lCopyright);
  EXPECT_TRUE(AboutChild(&lForm, "WWW")->text().contains(TURL::StripProtocol(TProductInfo::QivHomeURL())));
  EXPECT_FALSE(AboutChild(&lForm, "BitnessLabel")->isVisibleTo(&lForm));

  struct TCase
  {
    QString Url;
    bool ExpectedVisible;
  };
  for (const TCase& lCase : {TCase{QStringLiteral("https://example.org/page"), true}, TCase{QString(), false}}) {
    SCOPED_TRACE(qPrintable(lCase.Url));
    lForm.SetProductHomeLinkUrl(lCase.Url);
    EXPECT_EQ(AboutChild(&lForm, "ProductHomeLink")->isVisibleTo(&lForm), lCase.ExpectedVisible);
  }
  lForm.SetShowBitness(true);
  EXPECT_EQ(AboutChild(&lForm, "BitnessLabel")->text(), TProductInfo::Bitness());
  EXPECT_TRUE(AboutChild(&lForm, "BitnessLabel")->isVisibleTo(&lForm));
}

// "Copy URL" in a link's context menu puts that link's address on the clipboard.
TEST(AboutFormTest, CopyUrlPutsTheLinkAddressOnTheClipboard)
{
  TQivAboutForm lForm;
  lForm.SetProductHomeLinkUrl(QStringLiteral("https://example.org/product"));
  lForm.show();
  struct TCase
  {
    const char* Link;
    QString ExpectedAddress;
  };
  const TCase cCases[] = {
      {"Support", TProductInfo::KnowledgeBasePage()},
      {"WWW", TProductInfo::QivHomeURL()},
      {"Contact", TProductInfo::QivSupportURL()},
      {"ProductHomeLink", QStringLiteral("https://example.org/product")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Link);
    EXPECT_EQ(CopiedAddressOf(lForm, lCase.Link), lCase.ExpectedAddress);
    EXPECT_EQ(lForm.LastLinkTarget(), lCase.ExpectedAddress);
  }
}

// The box shows the product page of the product information unless it names its own.
TEST(AboutFormTest, AboutBoxFallsBackToTheProductPage)
{
  struct TCase
  {
    QString ProductHomeUrl;
    QString ExpectedAddress;
  };
  const TCase cCases[] = {
      {QString(), TProductInfo::ProductPage()},
      {QStringLiteral("https://example.org/own"), QStringLiteral("https://example.org/own")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(qPrintable(lCase.ProductHomeUrl));
    QString lCopied;
    bool lShown = false;
    const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Escape}}, [&](QWidget* pWindow) {
      lShown = true;
      if (auto* lForm = qobject_cast<TQivAboutForm*>(pWindow))
        lCopied = CopiedAddressOf(*lForm, "ProductHomeLink");
    });
    TQivAboutBox lBox;
    lBox.ProductHomeUrl = lCase.ProductHomeUrl;
    lBox.Execute();
    EXPECT_TRUE(lShown);
    EXPECT_EQ(lCopied, lCase.ExpectedAddress);
  }
}

// The About action opens the About window modally, with the bitness shown exactly when the
// action says so.
TEST(AboutFormTest, AboutActionShowsTheAboutWindow)
{
  TAboutAction lAction;
  EXPECT_EQ(lAction.text(), QStringLiteral("&About..."));
  EXPECT_TRUE(lAction.isEnabled());
  EXPECT_FALSE(lAction.DisableIfNoHandler());
  EXPECT_FALSE(lAction.ShowBitness());
  for (const bool lShowBitness : {false, true}) {
    SCOPED_TRACE(lShowBitness);
    lAction.SetShowBitness(lShowBitness);
    EXPECT_EQ(lAction.AboutBox().ShowBitness, lShowBitness);
    bool lAbout = false;
    bool lBitnessShown = !lShowBitness;
    const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Escape}}, [&](QWidget* pWindow) {
      lAbout = qobject_cast<TQivAboutForm*>(pWindow) != nullptr;
      if (QLabel* lBitness = AboutChild(pWindow, "BitnessLabel"))
        lBitnessShown = lBitness->isVisible();
    });
    lAction.trigger();
    EXPECT_TRUE(lAbout);
    EXPECT_EQ(lBitnessShown, lShowBitness);
  }
}

// Enter closes the window as Esc does.
TEST(AboutFormTest, EnterClosesTheWindowAsEscDoes)
{
  for (const Qt::Key lKey : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(lKey);
    TQivAboutForm lForm;
    lForm.show();
    QTest::keyClick(&lForm, lKey);
    EXPECT_FALSE(lForm.isVisible());
  }
}

// The About and the splash window in the brand colours of the look: the brand's dark
// ground on dark, a light one on light, the frame along the edges and the rule under the
// icon in Mid; every text, the Close button's included, at least 4.5:1 against what it
// stands on, sampled from the picture.
TEST(AboutFormTest, AboutWindowIsPaintedInTheColoursOfTheLook)
{
  struct TCase
  {
    TColorScheme Scheme;
    bool Splash;
  };
  const TCase cCases[] = {
      {TColorScheme::Light, false},
      {TColorScheme::Dark, false},
      {TColorScheme::Light, true},
      {TColorScheme::Dark, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << (lCase.Scheme == TColorScheme::Dark ? "dark" : "light")
                                    << (lCase.Splash ? " splash" : " about"));
    const TAppliedColorScheme lScheme(lCase.Scheme);
    std::unique_ptr<TQivAboutForm> lForm =
        lCase.Splash ? std::make_unique<TSplashAboutForm>() : std::make_unique<TQivAboutForm>();
    const QImage lPicture = lForm->grab().toImage();
    const QColor lBackground = lPicture.pixelColor(10, lPicture.height() / 2);
    const QRgb lFrame = lForm->palette().color(QPalette::Mid).rgb();
    if (lCase.Scheme == TColorScheme::Dark)
      EXPECT_EQ(lBackground.rgb(), QRgb(0xFF000000u | TQivAboutForm::cBackgroundRgb));
    else {
      EXPECT_EQ(lBackground.rgb(), QGuiApplication::palette().color(QPalette::Base).rgb());
      EXPECT_FALSE(TUIAppearance::IsDark(QPalette(lBackground)));
    }
    EXPECT_EQ(lPicture.pixel(0, 0), lFrame);
    EXPECT_EQ(lPicture.pixel(lPicture.width() - 1, lPicture.height() / 2), lFrame);
    const QLabel* lIcon = AboutChild(lForm.get(), "ProgramIcon");
    ASSERT_NE(lIcon, nullptr);
    EXPECT_EQ(lPicture.pixel(lIcon->x() + lIcon->width() / 2, lIcon->y() + lIcon->height() + 25), lFrame);
    for (const QLabel* lLabel : lForm->findChildren<QLabel*>()) {
      if (!lLabel->isVisibleTo(lForm.get()) || lLabel == lIcon || lLabel->text().isEmpty())
        continue;
      SCOPED_TRACE(lLabel->objectName().toStdString());
      EXPECT_GE(StrongestContrastIn(lPicture, lLabel->geometry(), lBackground), TColorHelper::cMinTextContrast);
    }
    const auto* lClose = lForm->findChild<QPushButton*>(QStringLiteral("ClosePanel"));
    ASSERT_NE(lClose, nullptr);
    if (lClose->isVisibleTo(lForm.get())) {
      const QColor lButton = lPicture.pixelColor(lClose->x() + 3, lClose->y() + 3);
      EXPECT_EQ(lButton.rgb(), QRgb(0xFF000000u | TQivAboutForm::cCloseRgb));
      EXPECT_GE(StrongestContrastIn(lPicture, lClose->geometry(), lButton), TColorHelper::cMinTextContrast);
    }
  }
}

// The splash window shows logo, icon, name, version and "Loading..." below the version.
TEST(SplashScreenTest, SplashShowsOnlyWhatStartUpNeeds)
{
  TSplashAboutForm lForm;
  EXPECT_EQ(lForm.height(), TSplashAboutForm::cSplashHeight);
  for (const char* lName : {"AboutLabel", "CloseImage", "ProductHomeLink", "Support", "Contact", "ClosePanel"}) {
    SCOPED_TRACE(lName);
    const auto* lChild = lForm.findChild<QWidget*>(QLatin1String(lName));
    ASSERT_NE(lChild, nullptr);
    EXPECT_FALSE(lChild->isVisibleTo(&lForm));
  }
  for (const char* lName : {"Logo", "ProgramIcon", "ProductNameLabel", "VersionLabel", "WWW", "Copyright"}) {
    SCOPED_TRACE(lName);
    const auto* lChild = lForm.findChild<QWidget*>(QLatin1String(lName));
    ASSERT_NE(lChild, nullptr);
    EXPECT_TRUE(lChild->isVisibleTo(&lForm));
  }
  const QLabel* lLoading = AboutChild(&lForm, "BitnessLabel");
  const QLabel* lVersion = AboutChild(&lForm, "VersionLabel");
  EXPECT_EQ(lLoading->text(), QStringLiteral("Loading..."));
  EXPECT_TRUE(lLoading->isVisibleTo(&lForm));
  EXPECT_EQ(lLoading->y(), lVersion->y() + lVersion->height() + 10);
}

// NOGUI, NOSPLASH and INSTALLCERTIFICATE, with either switch sign and in any case, keep the
// splash window away.
TEST(SplashScreenTest, SwitchesThatKeepTheSplashAway)
{
  struct TCase
  {
    const char* Switch;
    bool ExpectedWanted;
  };
  const TCase cCases[] = {
      {"/NOSPLASH", false},           {"-nosplash", false},    {"/NOGUI", false},
      {"/InstallCertificate", false}, {"/SAVESETTINGS", true}, {"NOSPLASH.txt", true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Switch);
    EXPECT_EQ(TSplashScreen::IsWanted({QStringLiteral("korvalin"), QLatin1String(lCase.Switch)}), lCase.ExpectedWanted);
  }
  EXPECT_TRUE(TSplashScreen::IsWanted({QStringLiteral("korvalin")}));
}

// A delayed close followed by one at once takes the window away at once; the delayed one
// then finds none. A later show makes a new window, which a delayed close frees when its time
// has come.
TEST(SplashScreenTest, HideAtOnceOvertakesADelayedHide)
{
  TSplashScreen::Show();
  QPointer<TSplashAboutForm> lFirst = TSplashScreen::Form();
  ASSERT_FALSE(lFirst.isNull());
  EXPECT_TRUE(lFirst->isVisible());
  TSplashScreen::Hide(150);
  EXPECT_FALSE(lFirst.isNull());
  QSignalSpy lFirstGone(lFirst.data(), &QObject::destroyed);
  TSplashScreen::Hide(0);
  EXPECT_EQ(TSplashScreen::Form(), nullptr);
  EXPECT_FALSE(lFirst->isVisible());
  EXPECT_TRUE(lFirstGone.wait(10000));
  TSplashScreen::Hide(0);

  TSplashScreen::Show();
  TSplashAboutForm* lSecond = TSplashScreen::Form();
  ASSERT_NE(lSecond, nullptr);
  QSignalSpy lGone(lSecond, &QObject::destroyed);
  TSplashScreen::Hide(150);
  EXPECT_EQ(TSplashScreen::Form(), lSecond);
  EXPECT_TRUE(lGone.wait(10000));
  EXPECT_EQ(TSplashScreen::Form(), nullptr);
}

// A base form that is shown closes the splash window soon after; a modal one at once.
TEST(SplashScreenTest, ShownWindowsCloseTheSplash)
{
  TSplashScreen::Show();
  ASSERT_NE(TSplashScreen::Form(), nullptr);
  QSignalSpy lGone(TSplashScreen::Form(), &QObject::destroyed);
  TQIVForm lWindow;
  lWindow.SetPreserveFormSettings(false);
  lWindow.show();
  EXPECT_NE(TSplashScreen::Form(), nullptr);
  EXPECT_TRUE(lGone.wait(10000));

  TSplashScreen::Show();
  ASSERT_NE(TSplashScreen::Form(), nullptr);
  TQIVForm lModal;
  lModal.SetPreserveFormSettings(false);
  lModal.setWindowModality(Qt::ApplicationModal);
  QPointer<TSplashAboutForm> lSplash = TSplashScreen::Form();
  lModal.show();
  EXPECT_EQ(TSplashScreen::Form(), nullptr);
  EXPECT_FALSE(lSplash->isVisible());
}
