/*
 * The three samples share one dialog, with the bar over a folder tree made for it, and differ in
 * the state the bar is put into. pReady is called from a timer or a signal, after the dialog has
 * been returned, so the caller needs a running event loop. It gets the widget to be painted and
 * the dialog: the dialog twice for the edit box and the panes, but the menu's own window for the
 * drop-down. The repaint is requested after pReady, when the caller has had its chance to prepare
 * for it.
 */
#include "tests/gui/shell/ShellBreadCrumbSample.h"

#include "gui/shell/QivShellBreadCrumbBar.Editor.h"
#include "gui/shell/QivShellBreadCrumbBar.PopupMenu.h"
#include "gui/shell/QivShellBreadCrumbBar.Shell.h"
#include "shellitems/QivItemIdList.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A sample project below pFolder; answers its source folder.
QString MakeSampleFolders(const QString& pFolder)
{
  const QString lProject = pFolder + QStringLiteral("/Projects/korvalin");
  // Missing parents are made on the way, so "src/core" also creates "src".
  for (const char* lSub :
       {"docs", "bench", "scripts", "src/core", "src/shell/breadcrumb", "src/shell/preview", "src/ui", "tests"})
    QDir().mkpath(lProject + QLatin1Char('/') + QString::fromLatin1(lSub));
  return lProject + QStringLiteral("/src/shell");
}

// pBar is an output: the bar belongs to the dialog through the layout, and the pointer holds as
// long as the dialog lives.
std::unique_ptr<QDialog> SampleWindow(const QString& pFolder, TQivShellBreadCrumbBar*& pBar, int pHeight)
{
  auto lWindow = std::make_unique<QDialog>();
  lWindow->setWindowTitle(QStringLiteral("Address"));
  auto* lLayout = new QVBoxLayout(lWindow.get());
  pBar = new TQivShellBreadCrumbBar;
  pBar->setObjectName(QStringLiteral("ShellBreadCrumbBar"));
  pBar->SetAbsoluteItemIdList(TQivItemIdList::Parse(MakeSampleFolders(pFolder)));
  lLayout->addWidget(pBar);
  lLayout->addStretch();
  lWindow->resize(640, pHeight);
  return lWindow;
}

} // namespace

std::unique_ptr<QDialog> SampleShellBreadCrumbEdit(const QString& pFolder,
                                                   std::function<void(QWidget* pPainted, QWidget* pWindow)> pReady)
{
  TQivShellBreadCrumbBar* lBar = nullptr;
  std::unique_ptr<QDialog> lWindow = SampleWindow(pFolder, lBar, 60);
  // The handler takes the plain pointer, because the unique pointer goes to the caller before the
  // timer fires.
  QTimer::singleShot(0, lBar, [lBar, lWindow = lWindow.get(), pFolder, pReady] {
    lBar->SetEditMode(true);
    // Without an editor the text is skipped, but pReady still runs.
    if (TBreadCrumbComboBox* lBox = lBar->Editor()) {
      // "bread" is the beginning of the existing folder "breadcrumb", so the box shows a path that
      // is typed halfway.
      lBox->lineEdit()->setText(pFolder + QStringLiteral("/Projects/korvalin/src/shell/bread"));
      lBox->lineEdit()->deselect();
    }
    pReady(lWindow, lWindow);
    lWindow->update();
  });
  return lWindow;
}

std::unique_ptr<QDialog> SampleShellBreadCrumbDropDown(const QString& pFolder,
                                                       std::function<void(QWidget* pPainted, QWidget* pWindow)> pReady)
{
  TQivShellBreadCrumbBar* lBar = nullptr;
  std::unique_ptr<QDialog> lWindow = SampleWindow(pFolder, lBar, 300);
  QTimer::singleShot(100, lBar, [lBar, lWindow = lWindow.get(), pReady] {
    lBar->EnsureLayout();
    // The drop-down of "korvalin": its sub-folders, "src" (on the path) in bold.
    const int32_t lCrumb = lBar->Items()->Count() - 3;
    // The path ends in korvalin, src, shell, so the third item from the end is the right one: of
    // ten items, index 7. Pressing the button is what opens the menu, so the menu is asked for
    // only afterwards.
    lBar->Items()->GetButton(lCrumb)->SetButtonState(TBreadCrumbZoneState::zsDown);
    TQivShellBreadCrumbPopupMenu* lMenu = lBar->DropDownMenu();
    if (!lMenu)
      return;
    QObject::connect(lMenu, &TQivShellBreadCrumbPopupMenu::Shown, lWindow, [lMenu, lWindow, pReady] {
      pReady(lMenu->Window(), lWindow);
      lMenu->ShellList()->setCurrentRow(1);
      lMenu->Window()->update();
    });
    // The menu may have appeared before the handler was connected. The signal is then sent again
    // from here, or pReady would never run.
    if (lMenu->Visible())
      Q_EMIT lMenu->Shown();
  });
  return lWindow;
}

std::unique_ptr<QDialog> SampleShellBreadCrumbPanes(const QString& pFolder,
                                                    std::function<void(QWidget* pPainted, QWidget* pWindow)> pReady)
{
  TQivShellBreadCrumbBar* lBar = nullptr;
  std::unique_ptr<QDialog> lWindow = SampleWindow(pFolder, lBar, 60);
  lWindow->resize(860, 60);
  // Two steps on and one back, so back and forward both have somewhere to go.
  lBar->SetVisiblePanes({bpHistory, bpSearchEdit, bpRefreshButton});
  // Read before the moves, because the bar's path changes with each of them and both targets lie
  // below this folder.
  const QString lSource = lBar->Path();
  lBar->SetAbsoluteItemIdList(TQivItemIdList::Parse(lSource + QStringLiteral("/breadcrumb")));
  lBar->SetAbsoluteItemIdList(TQivItemIdList::Parse(lSource + QStringLiteral("/preview")));
  // The history is shell, breadcrumb, preview. One step back stands on breadcrumb, with shell
  // behind it and preview ahead.
  if (TQivShellLink* lLink = lBar->GetShellLink())
    lLink->MoveBack(1);
  QTimer::singleShot(0, lBar, [lWindow = lWindow.get(), pReady] {
    pReady(lWindow, lWindow);
    lWindow->update();
  });
  return lWindow;
}
