/*
 * Builds a dialog that stacks one breadcrumb bar per style, all with the same path, images and
 * width, so that the looks can be compared. The caller owns the dialog, and through it the bars.
 */
#include "tests/gui/shell/BreadCrumbSample.h"

#include "gui/shell/QivShellBreadCrumbBar.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"

#include <QDir>
#include <QVBoxLayout>

std::unique_ptr<QDialog> SampleBreadCrumbBars(int pWidth)
{
  auto lPage = std::make_unique<QDialog>();
  lPage->setWindowTitle(QStringLiteral("Address"));
  auto* lLayout = new QVBoxLayout(lPage.get());
  // Keeps the dialog at the size its layout asks for, so it follows pWidth.
  lLayout->setSizeConstraint(QLayout::SetFixedSize);
  TQivSystemImageList& lImages = TQivSystemImageList::GetInstance(si_Small);
  const int lFolderIcon = TQivSystemImageList::GetIndexFromPath(QDir::rootPath(), si_Small, false);
  const TBreadCrumbStyle cLooks[] = {TBreadCrumbStyle::bsClassic, TBreadCrumbStyle::bsWindowsThemed,
                                     TBreadCrumbStyle::bsBreadCrumbThemed};
  for (const TBreadCrumbStyle lLook : cLooks) {
    // Created without a parent; addWidget below hands it to the dialog, which deletes it.
    auto* lBar = new TCustomBreadCrumbControl;
    lBar->SetStyle(lLook);
    lBar->SetImages(&lImages);
    lBar->SetDefaultImageIndex(lFolderIcon);
    lBar->SetPath(QStringLiteral("/home/ada/projects/korvalin/src/shell/breadcrumb/painters/looks/native/icons/"
                                 "scalable"));
    lBar->setFixedWidth(pWidth);
    TBreadCrumbItems* lItems = lBar->Items();
    // The last button exists only once SetPath has filled the items.
    lItems->GetButton(lItems->Count() - 1)->SetFocused(true);
    lLayout->addWidget(lBar);
  }
  return lPage;
}
