// The window of a sign-in by code: shown on the main thread for a sign-in on another thread,
// with the address, the code and their accessible names; Copy code puts the code on the
// clipboard; Cancel (and Esc) gives the sign-in up once, while the end of the sign-in closes
// the window without that; its texts readable in the light and the dark look.
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.DeviceCodeDialog.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

const TDeviceCode cCode{QStringLiteral("https://contoso.example/sites/team"), QStringLiteral("F7KQ-29XM"),
                        QStringLiteral("https://login.example/device")};

class DeviceCodeDialogTest : public ::testing::Test
{
protected:
  void SetUp() override { TDeviceCodeDialog::Register(); }
  void TearDown() override
  {
    TDeviceCodePrompt::SetShow(nullptr);
    for (QWidget* lWindow : QApplication::topLevelWidgets())
      if (qobject_cast<TDeviceCodeDialog*>(lWindow))
        delete lWindow;
  }
  // Shows the code from a thread of its own, as a sign-in does; the window comes with the
  // main thread's next events.
  TDeviceCodePrompt::TCloser ShowFromAnotherThread()
  {
    TDeviceCodePrompt::TCloser lClose;
    std::thread lSignIn([&] { lClose = TDeviceCodePrompt::Show(cCode, [this] { ++fCancels; }); });
    lSignIn.join();
    QCoreApplication::processEvents();
    return lClose;
  }
  static TDeviceCodeDialog* Shown()
  {
    for (QWidget* lWindow : QApplication::topLevelWidgets())
      if (auto* lDialog = qobject_cast<TDeviceCodeDialog*>(lWindow); lDialog && lDialog->isVisible())
        return lDialog;
    return nullptr;
  }
  // The windows closed meanwhile are deleted.
  static void DeleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  std::atomic<int> fCancels{0};
};

} // namespace

TEST_F(DeviceCodeDialogTest, TheCodeIsShownCopiedAndCancelGivesTheSignInUpOnce)
{
  const TDeviceCodePrompt::TCloser lClose = ShowFromAnotherThread();
  TDeviceCodeDialog* lDialog = Shown();
  ASSERT_NE(lDialog, nullptr);
  const auto* lCode = lDialog->findChild<QLabel*>(QStringLiteral("DeviceCode"));
  const auto* lAddress = lDialog->findChild<QLabel*>(QStringLiteral("DeviceCodeAddress"));
  ASSERT_TRUE(lCode && lAddress);
  EXPECT_EQ(lCode->text(), cCode.UserCode);
  EXPECT_EQ(lAddress->text(), cCode.Address);
  EXPECT_TRUE(lDialog->windowTitle().contains(cCode.Host));
  for (const QWidget* lControl : lDialog->findChildren<QWidget*>()) {
    if (qobject_cast<const QLabel*>(lControl) || qobject_cast<const QPushButton*>(lControl)) {
      EXPECT_FALSE(lControl->accessibleName().isEmpty()) << lControl->objectName().toStdString();
    }
  }

  QGuiApplication::clipboard()->clear();
  auto* lCopy = lDialog->findChild<QPushButton*>(QStringLiteral("CopyCode"));
  ASSERT_NE(lCopy, nullptr);
  QTest::mouseClick(lCopy, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), cCode.UserCode);
  EXPECT_EQ(fCancels.load(), 0);

  auto* lCancel = lDialog->findChild<QPushButton*>(QStringLiteral("Cancel"));
  ASSERT_NE(lCancel, nullptr);
  QTest::mouseClick(lCancel, Qt::LeftButton);
  EXPECT_EQ(fCancels.load(), 1);
  DeleteClosed();
  EXPECT_EQ(Shown(), nullptr);
  // The sign-in ends after that: nothing more happens.
  lClose();
  QCoreApplication::processEvents();
  EXPECT_EQ(fCancels.load(), 1);
}

TEST_F(DeviceCodeDialogTest, TheEndOfTheSignInClosesTheWindowAndEscCancels)
{
  const TDeviceCodePrompt::TCloser lClose = ShowFromAnotherThread();
  ASSERT_NE(Shown(), nullptr);
  std::thread lEnd([&] { lClose(); });
  lEnd.join();
  QCoreApplication::processEvents();
  DeleteClosed();
  EXPECT_EQ(Shown(), nullptr);
  EXPECT_EQ(fCancels.load(), 0);

  (void)ShowFromAnotherThread();
  TDeviceCodeDialog* lDialog = Shown();
  ASSERT_NE(lDialog, nullptr);
  QTest::keyClick(lDialog, Qt::Key_Escape);
  EXPECT_EQ(fCancels.load(), 1);
}

TEST_F(DeviceCodeDialogTest, ItsTextsAreReadableInTheLightAndTheDarkLook)
{
  for (const TColorScheme lScheme : {TColorScheme::Light, TColorScheme::Dark}) {
    SCOPED_TRACE(lScheme == TColorScheme::Dark ? "dark" : "light");
    const TAppliedColorScheme lApplied(lScheme);
    TDeviceCodeDialog lDialog(cCode, [] {});
    lDialog.adjustSize();
    const QImage lPicture = lDialog.grab().toImage();
    const QColor lBackground = lDialog.palette().color(QPalette::Window);
    EXPECT_EQ(TUIAppearance::IsDark(QPalette(lBackground)), lScheme == TColorScheme::Dark);
    for (const QLabel* lLabel : lDialog.findChildren<QLabel*>()) {
      SCOPED_TRACE(lLabel->text().toStdString());
      EXPECT_GE(StrongestContrastIn(lPicture, lLabel->geometry(), lBackground), TColorHelper::cMinTextContrast);
    }
  }
}
