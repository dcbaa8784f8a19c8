#include "tests/gui/shell/ShellPanesSample.h"

#include "gui/shell/QivShellBreadCrumbBar.HistoryPane.h"
#include "gui/shell/QivShellBreadCrumbBar.SearchPane.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/QivItemIdList.h"

#include <QFormLayout>
#include <QHBoxLayout>

namespace {

// The dialog owns the link; the panes leave it before it goes (they are destroyed first,
// as children made after it).
class TShellPanesDialog : public QDialog
{
public:
  TShellPanesDialog()
      : fLink(Make<TPidlHistory>())
  {
    setWindowTitle(QStringLiteral("Address bar panes"));
    auto* lLayout = new QFormLayout(this);
    auto* lRow = new QWidget(this);
    auto* lRowLayout = new QHBoxLayout(lRow);
    lRowLayout->setContentsMargins(0, 0, 0, 0);
    auto* lHistory = new TQivShellHistoryPane(lRow);
    auto* lSearch = new TQivShellSearchEdit(lRow);
    auto* lRefresh = new TQivShellBreadCrumbBarRefreshButton(lRow);
    lHistory->setFixedSize(lHistory->ButtonsWidth(25), 25);
    lHistory->SetShellLink(&fLink);
    lSearch->SetShellLink(&fLink);
    lRefresh->SetShellLink(&fLink);
    // Folders every system has: the history stands at /usr, with / before and /usr/share
    // after it.
    for (const char* lPath : {"/", "/usr", "/usr/share"})
      fLink.PathChanged(nullptr, TQivItemIdList::Parse(QString::fromLatin1(lPath)));
    fLink.MoveBack(1);
    lSearch->setMinimumWidth(220);
    lRefresh->setFixedSize(25, 25);
    lRowLayout->addWidget(lHistory);
    lRowLayout->addWidget(lSearch, 1);
    lRowLayout->addWidget(lRefresh);
    lLayout->addRow(QStringLiteral("Bar panes:"), lRow);
    // A box holding a query, outside the group, so that nothing searches.
    auto* lFilled = new TQivShellSearchEdit(this);
    lFilled->BeginUpdate();
    lFilled->SetText(QStringLiteral("report"));
    lFilled->EndUpdate();
    lFilled->setMinimumWidth(220);
    lLayout->addRow(QStringLiteral("With a query:"), lFilled);
  }

private:
  TQivShellLink fLink;
};

} // namespace

std::unique_ptr<QDialog> SampleShellPanes()
{
  return std::make_unique<TShellPanesDialog>();
}
