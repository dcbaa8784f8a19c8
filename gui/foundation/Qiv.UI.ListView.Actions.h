// The actions that work on any report list, the top rows of a tree view (a QTreeWidget such
// as TListViewEx, or a view of a list model such as the drive list):
// - ListViewToText: the list as text. Columns narrower than 3 pixels (hidden ones) are left
//   out; with a header line of the captions; each value enclosed in the quote, every
//   column but the first preceded by the separator; each line ends with CR LF.
// - TListViewCopy ("&Copy list to clipboard"): that text (tab-separated, with the header)
//   on the clipboard as plain text.
// - TListViewPrint ("&Print List"): the list as a paged table on the process-wide printer
//   (TPrinterHelper), in tenths of a millimetre: a bold title line, the column headings on
//   every page, the rows, and a footer "Page n" with the date and time on every page.
//   A print job that cannot start prints nothing.
//
// The actions hold their list without owning it and forget it when it goes. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Actions.h"

#include <QPointer>
#include <QString>
#include <functional>

class QTreeView;

QString ListViewToText(const QTreeView* pListView, bool pIncludeHeader, const QString& pSeparator,
                       const QString& pQuote);

class TListViewAction : public TQivCustomAction
{
  Q_OBJECT

public:
  explicit TListViewAction(QObject* pOwner = nullptr);

  QTreeView* ListView() const { return fListView; }
  void SetListView(QTreeView* pListView) { fListView = pListView; }

protected:
  // Enabled while it has a list.
  void UpdateTarget() override;

private:
  QPointer<QTreeView> fListView;
};

class TListViewExport : public TListViewAction
{
  Q_OBJECT

public:
  explicit TListViewExport(QObject* pOwner = nullptr);

  bool IncludeHeader() const { return fIncludeHeader; }
  void SetIncludeHeader(bool pValue) { fIncludeHeader = pValue; }
  // The export text of the list with this action's header rule, separator and quote.
  QString ExportText() const;

private:
  QString fSeparator = QStringLiteral("\t");
  QString fQuote;
  bool fIncludeHeader = true;
};

class TListViewCopy : public TListViewExport
{
  Q_OBJECT

public:
  using TListViewExport::TListViewExport;

protected:
  void ExecuteTarget() override;
};

class TListViewPrint : public TListViewAction
{
  Q_OBJECT

public:
  explicit TListViewPrint(QObject* pOwner = nullptr);

  QString Header() const { return fHeader; }
  void SetHeader(const QString& pValue) { fHeader = pValue; }
  // The body text's height in tenths of a millimetre (the title is half as high again).
  int FontHeight() const { return fFontHeight; }
  void SetFontHeight(int pValue) { fFontHeight = pValue; }
  bool ShowPrintDialog() const { return fShowPrintDialog; }
  void SetShowPrintDialog(bool pValue) { fShowPrintDialog = pValue; }
  void SetOnBeforePrint(std::function<void(QTreeView* pListView)> pHandler) { fOnBeforePrint = std::move(pHandler); }

  // Prints pListView with body text pFontHeight high under the title pHeaderLine; false
  // when the print job did not start.
  static bool PrintListView(const QTreeView* pListView, int pFontHeight, const QString& pHeaderLine);

protected:
  // OnBeforePrint; with ShowPrintDialog the print dialog first (cancelled: nothing).
  void ExecuteTarget() override;

private:
  // The pages of pListView into the running print job.
  static void PrintListViewPages(const QTreeView* pListView, int pFontHeight, const QString& pHeaderLine);

  QString fHeader;
  int fFontHeight = 34;
  bool fShowPrintDialog = false;
  std::function<void(QTreeView* pListView)> fOnBeforePrint;
};
