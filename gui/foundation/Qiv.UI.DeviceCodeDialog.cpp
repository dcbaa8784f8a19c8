/*
 * Builds the window that shows a sign-in address and its code, and ties its life to a sign-in
 * running on another thread. Register hands TDeviceCodePrompt a function that queues the creation
 * of the window on the application's thread and at once returns a closer, which later queues
 * Finish there. Each way of closing ends in done(), where fFinished and the result decide whether
 * the cancel callback runs.
 */
#include "gui/foundation/Qiv.UI.DeviceCodeDialog.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

TDeviceCodeDialog::TDeviceCodeDialog(const TDeviceCode& pCode, std::function<void()> pCancel, QWidget* pParent)
    : QDialog(pParent)
    , fCode(pCode)
    , fCancel(std::move(pCancel))
{
  setWindowTitle(ResStr("Sign in to %1").arg(pCode.Host));
  setAccessibleName(windowTitle());
  auto* lLayout = new QVBoxLayout(this);

  auto* lOpen = new QLabel(ResStr("Open this address in a web browser, on this computer or another device:"), this);
  lOpen->setWordWrap(true);
  lOpen->setAccessibleName(lOpen->text());
  lLayout->addWidget(lOpen);

  // Plain text that can be selected: the address comes from the identity service.
  auto* lAddress = new QLabel(pCode.Address, this);
  lAddress->setObjectName(QStringLiteral("DeviceCodeAddress"));
  lAddress->setTextFormat(Qt::PlainText);
  lAddress->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  lAddress->setAccessibleName(ResStr("Sign-in address"));
  lLayout->addWidget(lAddress);

  auto* lEnter = new QLabel(ResStr("Enter this code there:"), this);
  lEnter->setAccessibleName(lEnter->text());
  lLayout->addWidget(lEnter);

  fCodeLabel = new QLabel(pCode.UserCode, this);
  fCodeLabel->setObjectName(QStringLiteral("DeviceCode"));
  // QLabel guesses by default whether a text is markup; as plain text the code appears character
  // for character, just as CopyCode puts it on the clipboard.
  fCodeLabel->setTextFormat(Qt::PlainText);
  fCodeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont lFont = fCodeLabel->font();
  lFont.setPointSizeF(lFont.pointSizeF() * 1.8);
  lFont.setBold(true);
  fCodeLabel->setFont(lFont);
  fCodeLabel->setAccessibleName(ResStr("Sign-in code"));
  lLayout->addWidget(fCodeLabel);

  auto* lWaiting = new QLabel(ResStr("This window closes when the sign-in is done."), this);
  lWaiting->setWordWrap(true);
  lWaiting->setAccessibleName(lWaiting->text());
  lLayout->addWidget(lWaiting);

  auto* lButtons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  // The action role only raises clicked, so copying leaves the window open.
  fCopyButton = lButtons->addButton(ResStr("&Copy code"), QDialogButtonBox::ActionRole);
  fCopyButton->setObjectName(QStringLiteral("CopyCode"));
  fCopyButton->setAccessibleName(ResStr("Copy code"));
  QPushButton* lCancel = lButtons->button(QDialogButtonBox::Cancel);
  lCancel->setObjectName(QStringLiteral("Cancel"));
  lCancel->setAccessibleName(ResStr("Cancel the sign-in"));
  connect(fCopyButton, &QPushButton::clicked, this, &TDeviceCodeDialog::CopyCode);
  connect(lButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lLayout->addWidget(lButtons);
  // Enter copies the code; it must not fall to Cancel, which would give the sign-in up.
  fCopyButton->setDefault(true);
  fCopyButton->setFocus();
  // Wide enough for the sentences on a line or two and an address of common length.
  setMinimumWidth(fontMetrics().averageCharWidth() * 56);
}

void TDeviceCodeDialog::CopyCode()
{
  QGuiApplication::clipboard()->setText(fCode.UserCode);
}

void TDeviceCodeDialog::Finish()
{
  // Set before accept(), because accept() runs done(), which reads the flag.
  fFinished = true;
  accept();
}

void TDeviceCodeDialog::done(int pResult)
{
  // Cancel, Esc and the close box give the sign-in up; the end of the sign-in does not.
  if (!fFinished && pResult != QDialog::Accepted && fCancel) {
    // fCancel is emptied before the call, so a done() reached again, even from within the
    // callback, finds nothing left to run.
    const std::function<void()> lCancel = std::exchange(fCancel, nullptr);
    lCancel();
  }
  QDialog::done(pResult);
}

void TDeviceCodeDialog::Register()
{
  TDeviceCodePrompt::SetShow([](const TDeviceCode& pCode, std::function<void()> pCancel) {
    QCoreApplication* const lApp = QCoreApplication::instance();
    // Shared by the two queued calls, since the window does not exist yet when this function
    // returns. The pointer inside is set and read on the application's thread only.
    const auto lWindow = std::make_shared<QPointer<TDeviceCodeDialog>>();
    QMetaObject::invokeMethod(
        lApp,
        [pCode, pCancel, lWindow] {
          auto* lDialog = new TDeviceCodeDialog(pCode, pCancel, QApplication::activeWindow());
          // The window deletes itself after closing, which clears the QPointer: a closer that
          // comes after a Cancel then finds null and does nothing.
          lDialog->setAttribute(Qt::WA_DeleteOnClose);
          *lWindow = lDialog;
          lDialog->show();
        },
        Qt::QueuedConnection);
    // The closer exists only after the creation was queued, and both go to the same receiver, so
    // Finish cannot overtake the creation.
    return TDeviceCodePrompt::TCloser([lApp, lWindow] {
      QMetaObject::invokeMethod(
          lApp,
          [lWindow] {
            if (*lWindow)
              (*lWindow)->Finish();
          },
          Qt::QueuedConnection);
    });
  });
}
