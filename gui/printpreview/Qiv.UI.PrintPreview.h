// The print-preview window on Qt Widgets (TQIVPrintPreview, "Print Preview"): the paper on
// QPrintPreviewWidget and a thumbnail list at its left, over the preview's presenter
// (reports/drawn/Qiv.UI.PrintPreview.Presenter.h), which holds the navigation, zoom, the
// pages deleted and the range printed. The pages are drawn once per showing, through the
// preview handler, into pictures the paper replays; deleting a page takes its picture out.
// Printing hands the presenter to the print handler, which prints the report again without
// the pages deleted. "Page Setup" opens the options dialog's Printer page (margins and
// orientation) and draws the pages again, unless the caller gave a page setup of its own; a
// command of the caller's ("Customize Print..." of the preview export) may join the tool bar.
//
// Every control is named for assistive technology; the page edit is its label's buddy.
// Main thread only.
#pragma once

#include "core/threading/Qiv.Progress.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Printer.h"

#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrintPreviewWidget;
class QStatusBar;
class QToolBar;
class TPreviewPaper;

class TQIVPrintPreview : public QDialog
{
  Q_OBJECT

public:
  explicit TQIVPrintPreview(QWidget* pParent = nullptr);
  ~TQIVPrintPreview() override;

  void SetPreviewHandler(TPreviewCallBack pHandler);
  void SetPrintHandler(TPreviewCallBack pHandler);
  void SetMapMode(int pMapMode);
  // Draws the pages again (the deleted ones come back).
  void UpdatePages();
  // The caller's command on the tool bar ("CustomAction", its button "CustomToolButton"),
  // after the separator "SeparatorAction"; both hidden while the handler is empty.
  void SetCustomAction(const QString& pCaption, const QString& pHint, std::function<void()> pHandler);
  // What "Page Setup" runs instead of opening the options dialog's Printer page.
  void SetPageSetupHandler(std::function<void()> pHandler);

  const Ref<TPrintPreviewPresenter>& Presenter() const { return fPresenter; }
  QPrintPreviewWidget* PrintPreview() const { return fPaper; }
  QListWidget* ThumbnailPreview() const { return fThumbnails; }
  QLineEdit* CurrentPageEdit() const { return fPageEdit; }
  QLabel* TotalPagesLabel() const { return fTotalLabel; }
  QStatusBar* StatusBar() const { return fStatusBar; }
  QToolBar* ToolBar() const { return fToolBar; }
  // By its object name ("NextPageAction", "PrintAction", ...).
  QAction* Action(const QString& pName) const;

protected:
  void showEvent(QShowEvent* pEvent) override;

private:
  QAction* AddAction(const char* pName, const QString& pCaption, const QString& pHint, QKeySequence pKeys,
                     void (TQIVPrintPreview::*pExecute)());
  void PageChanged(const TPageInfo& pInfo);
  void UpdateActions();
  void NextPage();
  void PreviousPage();
  void RemovePage();
  void PrintDocument();
  void PageSetup();
  void ZoomIn();
  void ZoomOut();
  void Zoom100();
  void ShowThumbnails();
  void Reset();
  void GoToTypedPage();

  QToolBar* fToolBar = nullptr;
  QPrintPreviewWidget* fPaper = nullptr;
  QListWidget* fThumbnails = nullptr;
  QLineEdit* fPageEdit = nullptr;
  QLabel* fTotalLabel = nullptr;
  QStatusBar* fStatusBar = nullptr;
  QList<QAction*> fActions;
  QAction* fSeparatorAction = nullptr;
  QAction* fCustomAction = nullptr;
  QWidget* fCustomButton = nullptr;
  std::function<void()> fCustomHandler;
  std::function<void()> fPageSetupHandler;
  Ref<TPreviewPaper> fView;
  Ref<TPrintPreviewPresenter> fPresenter;
};

// Registers the window as the container's IQivPrintPreviewWindow (the preview export's).
void RegisterPrintPreviewWindow();
