// The window that shows one page (TWebViewForm). A local HTML page (a path or a "file:"
// address) is shown in the window itself, read as a regular file of at most 16 MiB; its
// relative pictures and links resolve beside it, links to the web open in the desktop's
// browser. A web address is handed to the desktop's browser straight away, without a window.
//
// Esc and the close box end the window with mrCancel, or with mrOk once the page was shown:
// a page that was loaded always ends with mrOk. A page that cannot be read shows why in the
// window, and the window ends with mrCancel. Main thread.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QTextBrowser;

class TWebViewForm : public QDialog
{
  Q_OBJECT

public:
  // The largest local page shown.
  static constexpr int64_t cMaxPageSize = int64_t(16) << 20;

  explicit TWebViewForm(QWidget* pParent = nullptr);

  QString URL() const { return fURL; }
  void SetURL(const QString& pURL) { fURL = pURL; }
  // Whether the page was loaded.
  bool Success() const { return fSuccess; }
  // Whether URL names a page of the web (anything but a local file).
  bool IsWebAddress() const;

  // Shows the page: a web address in the desktop's browser (mrOk when it took it, else
  // mrCancel), a local page modally in this window (its modal result).
  int Execute();

  void reject() override;

protected:
  void showEvent(QShowEvent* pEvent) override;

private:
  // Loads URL into the browser (DoOnFormShow); a page that cannot be read shows the reason.
  void Navigate();

  QTextBrowser* fWebBrowser = nullptr;
  double fZoom = 1.0;
  QString fURL;
  bool fSuccess = false;
};
