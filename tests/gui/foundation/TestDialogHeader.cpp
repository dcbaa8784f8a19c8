// The banner of wizard-like dialogs and the print setup: the banner's texts stacked from
// the top or, without a description, the title centred, in the banner's own colours; the
// print setup shows the printer error without a printer, the setup dialog with one.
#include "gui/foundation/Qiv.UI.About.h"
#include "gui/foundation/Qiv.UI.DialogHeader.h"
#include "gui/foundation/Qiv.UI.PrintSetup.h"
#include "gui/foundation/Qiv.UI.TaskDialog.h"
#include "reports/drawn/Qiv.PrintUtils.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// With a description the title starts 10 pixels from the top and the description 15 below
// the title; without one the title sits in the middle of the banner.
TEST(DialogHeaderTest, TextsStackOrTheTitleIsCentred)
{
  TDialogHeaderFrame lHeader;
  lHeader.resize(720, 90);
  lHeader.show();
  const auto* lTitle = lHeader.findChild<QLabel*>(QStringLiteral("HeaderTitleLabel"));
  const auto* lDescription = lHeader.findChild<QLabel*>(QStringLiteral("HeaderDescriptionLabel"));
  ASSERT_NE(lTitle, nullptr);
  ASSERT_NE(lDescription, nullptr);

  lHeader.SetTitle(QStringLiteral("Move files"));
  lHeader.SetDescription(QStringLiteral("Choose where the selected files go."));
  EXPECT_EQ(lTitle->y(), 10);
  EXPECT_EQ(lDescription->y(), lTitle->y() + lTitle->height() + 15);
  EXPECT_TRUE(lDescription->isVisible());
  EXPECT_EQ(lTitle->x(), 150);
  EXPECT_EQ(lTitle->width(), 720 - 150 - 30);

  lHeader.SetDescription(QString());
  EXPECT_LE(std::abs(lTitle->geometry().center().y() - 45), 1);
  EXPECT_FALSE(lDescription->isVisible());

  // The title is bold at 16 pixels.
  EXPECT_TRUE(lTitle->font().bold());
  EXPECT_EQ(lTitle->font().pixelSize(), TDialogHeaderFrame::cTitlePixelSize);
  EXPECT_EQ(lHeader.maximumHeight(), 90);
}

// The band follows the look, also when it changes while the header is shown: the brand's
// dark band on dark, the palette's light ground on light, and both texts at least 4.5:1
// against it, sampled from the picture.
TEST(DialogHeaderTest, BandFollowsTheLookWithReadableTexts)
{
  TDialogHeaderFrame lHeader;
  lHeader.resize(720, 90);
  lHeader.SetTitle(QStringLiteral("Move files"));
  lHeader.SetDescription(QStringLiteral("Choose where the selected files go."));
  lHeader.show();
  for (const TColorScheme lScheme : {TColorScheme::Dark, TColorScheme::Light, TColorScheme::Dark}) {
    const bool lDark = lScheme == TColorScheme::Dark;
    SCOPED_TRACE(lDark ? "dark" : "light");
    const TAppliedColorScheme lApplied(lScheme);
    const QImage lPicture = lHeader.grab().toImage();
    const QColor lBand = lPicture.pixelColor(lPicture.width() - 5, 5);
    EXPECT_EQ(TUIAppearance::IsDark(QPalette(lBand)), lDark);
    if (lDark)
      EXPECT_EQ(lBand.rgb(), QRgb(0xFF000000u | TQivAboutForm::cBackgroundRgb));
    else
      EXPECT_EQ(lBand.rgb(), QGuiApplication::palette().color(QPalette::Base).rgb());
    for (const char* lName : {"HeaderTitleLabel", "HeaderDescriptionLabel"}) {
      SCOPED_TRACE(lName);
      const auto* lLabel = lHeader.findChild<QLabel*>(QLatin1String(lName));
      ASSERT_NE(lLabel, nullptr);
      EXPECT_GE(StrongestContrastIn(lPicture, lLabel->geometry(), lBand), TColorHelper::cMinTextContrast);
    }
  }
}

namespace {

class PrintSetupTest : public TWindowedDialogTest
{
protected:
  void TearDown() override
  {
    QPrinter& lPrinter = TPrinterHelper::Printer();
    lPrinter.setOutputFileName(QString());
    lPrinter.setOutputFormat(QPrinter::NativeFormat);
    TWindowedDialogTest::TearDown();
  }
};

} // namespace

// A printer (here a PDF file) gets the page setup dialog; no printer gets the printer error
// and no setup dialog.
TEST_F(PrintSetupTest, SetupDialogOnlyWithAPrinter)
{
  QTemporaryDir lFolder;
  struct TCase
  {
    const char* Name;
    QString OutputFile;
    bool ExpectedSetupDialog;
  };
  const TCase cCases[] = {
      {"PDF printer", lFolder.filePath(QStringLiteral("out.pdf")), true},
      {"no printer", QString(), false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QPrinter& lPrinter = TPrinterHelper::Printer();
    if (lCase.OutputFile.isEmpty()) {
      lPrinter.setOutputFileName(QString());
      lPrinter.setOutputFormat(QPrinter::NativeFormat);
      if (TPrinterHelper::IsPrinterAvailable(false)) {
        std::cout << "this machine has a printer: the case without one is left out\n";
        continue;
      }
    } else {
      lPrinter.setOutputFileName(lCase.OutputFile);
    }
    bool lSetupDialog = false;
    QString lErrorText;
    const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Escape}}, [&](QWidget* pWindow) {
      lSetupDialog = qobject_cast<QPageSetupDialog*>(pWindow) != nullptr;
      if (qobject_cast<TTaskDialogWindow*>(pWindow))
        for (const QLabel* lLabel : pWindow->findChildren<QLabel*>())
          lErrorText += lLabel->text();
    });
    TQivFilePrintSetup lAction;
    lAction.trigger();
    EXPECT_EQ(lSetupDialog, lCase.ExpectedSetupDialog);
    EXPECT_EQ(lErrorText.contains(QStringLiteral("Printer Error")), !lCase.ExpectedSetupDialog)
        << qPrintable(lErrorText);
  }
}
