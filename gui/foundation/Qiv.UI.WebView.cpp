/*
 * Shows one HTML page or passes its address on to the desktop. Execute decides by
 * WebViewLocalPath: a web address is opened outside, a local one runs the dialog modally, and
 * showing it calls Navigate to read the file. fSuccess carries the outcome to reject, so the
 * address has to be set before Execute.
 */
#include "gui/foundation/Qiv.UI.WebView.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "gui/foundation/Qiv.UI.Form.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QShowEvent>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The local file a page address names, or an empty text for a page of the web.
QString WebViewLocalPath(const QString& pURL)
{
  const QUrl lUrl(pURL);
  if (lUrl.isLocalFile())
    return lUrl.toLocalFile();
  // A path without a scheme (a drive-less POSIX path has none).
  if (lUrl.scheme().isEmpty())
    return pURL;
  return QString();
}

} // namespace

TWebViewForm::TWebViewForm(QWidget* pParent)
    : QDialog(pParent)
{
  setObjectName(QStringLiteral("WebViewForm"));
  resize(800, 600);
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  fWebBrowser = new QTextBrowser(this);
  fWebBrowser->setObjectName(QStringLiteral("WebBrowser"));
  fWebBrowser->setAccessibleName(ResStr("Page"));
  fWebBrowser->setOpenLinks(true);
  fWebBrowser->setOpenExternalLinks(true);
  lLayout->addWidget(fWebBrowser);
}

bool TWebViewForm::IsWebAddress() const
{
  return WebViewLocalPath(fURL).isEmpty();
}

int TWebViewForm::Execute()
{
  if (IsWebAddress()) {
    fSuccess = QDesktopServices::openUrl(QUrl(fURL));
    return fSuccess ? mrOk : mrCancel;
  }
  return exec();
}

void TWebViewForm::reject()
{
  done(fSuccess ? mrOk : mrCancel);
}

void TWebViewForm::showEvent(QShowEvent* pEvent)
{
  QDialog::showEvent(pEvent);
  // A spontaneous show comes from the window system, for example when a minimized window is
  // restored, and must not load the page again.
  if (!pEvent->spontaneous())
    Navigate();
}

void TWebViewForm::Navigate()
{
  fSuccess = false;
  const QString lPath = WebViewLocalPath(fURL);
  if (lPath.isEmpty()) {
    fWebBrowser->setPlainText(Format(ResStr("The page %s is shown in the web browser."), {fURL}));
    return;
  }
  try {
    const QByteArray lBytes = TFile::ReadAllBytes(lPath, cMaxPageSize);
    // The decoder follows the charset the page declares; if Qt has none for it, the bytes are read
    // as UTF-8.
    QStringDecoder lDecoder = QStringDecoder::decoderForHtml(lBytes);
    const QString lHtml = lDecoder.isValid() ? lDecoder.decode(lBytes) : QString::fromUtf8(lBytes);
    const QString lFolder = QFileInfo(lPath).absolutePath();
    fWebBrowser->setSearchPaths({lFolder});
    // The closing slash marks the base as a folder, so "pic.png" resolves inside it. Without it
    // the folder's own name would be replaced by "pic.png".
    fWebBrowser->document()->setBaseUrl(QUrl::fromLocalFile(lFolder + QLatin1Char('/')));
    fWebBrowser->setHtml(lHtml);
    if (fZoom != 1.0)
      fWebBrowser->zoomIn(qRound((fZoom - 1.0) * 10));
    const QString lTitle = fWebBrowser->documentTitle();
    if (!lTitle.isEmpty())
      setWindowTitle(lTitle);
    // Set last, so an exception while reading leaves it false and the window ends with mrCancel.
    fSuccess = true;
  } catch (const Exception& e) {
    fWebBrowser->setPlainText(Format(ResStr("The page %s could not be opened: %s"), {lPath, e.Message()}));
  }
}
