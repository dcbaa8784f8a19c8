// The page window: a local HTML page shown in it (mrOk once loaded, also after Esc), a page
// that cannot be read named with its reason (mrCancel), and a web address handed to the
// desktop's browser without a window.
#include "gui/foundation/Qiv.UI.Form.h"
#include "gui/foundation/Qiv.UI.WebView.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Takes the addresses the desktop would open.
class TOpenedUrls : public QObject
{
  Q_OBJECT

public:
  QList<QUrl> Urls;

public Q_SLOTS:
  void Open(const QUrl& pUrl) { Urls.append(pUrl); }
};

void WriteWebViewFile(const QString& pPath, const QByteArray& pBytes)
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write(pBytes);
}

} // namespace

// A page loaded ends with mrOk even after Esc; a missing page, a folder and a page larger
// than the window reads end with mrCancel and say what could not be opened.
TEST(WebViewFormTest, LocalPageIsShownAndEndsWithOkOnceLoaded)
{
  QTemporaryDir lFolder;
  const QString lPage = lFolder.filePath(QStringLiteral("index.html"));
  WriteWebViewFile(lPage, QByteArrayLiteral("<html><head><title>Manual</title></head>"
                                            "<body><h1>Getting started</h1><p>Scan a folder.</p></body></html>"));
  const QString lLarge = lFolder.filePath(QStringLiteral("large.html"));
  WriteWebViewFile(lLarge, QByteArray(TWebViewForm::cMaxPageSize + 1, 'x'));
  struct TCase
  {
    const char* Name;
    QString URL;
    int ExpectedResult;
    QString ExpectedText;
  };
  const TCase cCases[] = {
      {"page by path", lPage, mrOk, QStringLiteral("Getting started")},
      {"page by file address", QUrl::fromLocalFile(lPage).toString(), mrOk, QStringLiteral("Scan a folder.")},
      {"missing page", lFolder.filePath(QStringLiteral("missing.html")), mrCancel, QStringLiteral("missing.html")},
      {"folder", lFolder.path(), mrCancel, QStringLiteral("could not be opened")},
      {"page too large", lLarge, mrCancel, QStringLiteral("large.html")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    QString lShownText;
    QString lTitle;
    const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Escape}}, [&](QWidget* pWindow) {
      if (const auto* lBrowser = pWindow->findChild<QTextBrowser*>(QStringLiteral("WebBrowser")))
        lShownText = lBrowser->toPlainText();
      lTitle = pWindow->windowTitle();
    });
    TWebViewForm lForm;
    lForm.SetURL(lCase.URL);
    ASSERT_FALSE(lForm.IsWebAddress());
    EXPECT_EQ(lForm.Execute(), lCase.ExpectedResult);
    EXPECT_TRUE(lShownText.contains(lCase.ExpectedText)) << qPrintable(lShownText.left(200));
    if (lCase.ExpectedResult == mrOk) {
      EXPECT_EQ(lTitle, QStringLiteral("Manual"));
    }
  }
}

// A web address goes to the desktop's browser; no window opens.
TEST(WebViewFormTest, WebAddressOpensInTheBrowser)
{
  TOpenedUrls lOpened;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &lOpened, "Open");
  int lWindows = 0;
  const auto lAnswerer = AnswerNextModalWindow({{Qt::Key_Escape}}, [&](QWidget*) { ++lWindows; });
  TWebViewForm lForm;
  lForm.SetURL(QStringLiteral("https://example.org/manual/start.html"));
  EXPECT_TRUE(lForm.IsWebAddress());
  EXPECT_EQ(lForm.Execute(), mrOk);
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(lOpened.Urls.size(), 1);
  EXPECT_EQ(lOpened.Urls.front(), QUrl(QStringLiteral("https://example.org/manual/start.html")));
  EXPECT_EQ(lWindows, 0);
}

#include "TestWebView.moc"
