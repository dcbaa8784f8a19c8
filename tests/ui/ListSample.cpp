/*
 * Builds a dialog with six fixed file rows. The constructor first swaps the fixture's presenter
 * for one with four columns and a styling view model, then adds the rows and builds the pane over
 * that presenter. Sorting, column widths, selection and thumbnail mode follow, as they act on the
 * finished view.
 */
#include "tests/ui/ListSample.h"

#include "tests/ui/ListViewTestSupport.h"
#include "ui/Qiv.UI.ThumbnailView.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace {

// The sample's columns: name, size, share and last change.
class TSampleListPresenter : public ListTest::TCountingListPresenter
{
public:
  using TCountingListPresenter::TCountingListPresenter;
  QString GetTitle(TMarkState) override { return QStringLiteral("Largest items"); }
  TMetaDataArray GetDefaultVisibleMetaData() const override
  {
    return {Own(vt_Name), Own(vt_Size), Own(vt_Percent), Own(vt_LastChange)};
  }
  TMetaDataArray GetDefaultAvailableMetaData() const override { return GetDefaultVisibleMetaData(); }
};

// The window keeps the rows' root and the presenter as long as it shows them.
class TSampleListWindow : public QDialog
{
public:
  explicit TSampleListWindow(bool pThumbnails)
  {
    setWindowTitle(QStringLiteral("Largest items"));
    const Ref<ListViewTest::TStyledViewModel> lViewModel =
        Make<ListViewTest::TStyledViewModel>(Ref<ISimpleList<Ref<IHierarchicalObject>>>(fRows.List));
    fRows.Presenter->Dispose();
    fRows.Presenter =
        Make<TSampleListPresenter>(nullptr, nullptr, Ref<IViewModelProvider<IHierarchicalElement>>(lViewModel),
                                   ListTest::NewPresenterID(), nullptr);
    struct TRow
    {
      const char* Name;
      int64_t Size;
      const char* Date;
    };
    const TRow cRows[] = {{"backup-2026.tar", 4812, "12/11/2026 08:12"},  {"holiday.mkv", 2930, "03/08/2026 19:40"},
                          {"report-annual.pdf", 640, "15/12/2026 22:05"}, {"disk.img", 512, "01/12/2026 10:00"},
                          {"report-draft.odt", 96, "20/12/2026 16:31"},   {"notes.txt", 12, "27/12/2026 09:02"}};
    int64_t lTotal = 0;
    for (const TRow& lRow : cRows)
      lTotal += lRow.Size;
    for (const TRow& lRow : cRows) {
      const Ref<ListTest::TListItem> lItem = fRows.Add(QString::fromLatin1(lRow.Name), lRow.Size);
      // Only the shown text says MB. The item's size stays the bare number that is compared with
      // cLargeRow (1000), so 4812 and 2930 are styled and 640 is not.
      lItem->SetText(Own(vt_Size), QStringLiteral("%1 MB").arg(lRow.Size));
      // The share is kept in millionths and multiplied before the integer division, which would
      // otherwise give 0 for each row: 4812 * 1000000 / 9002 = 534547, beside the text "53.5 %".
      lItem->SetValue(Own(vt_Percent), lRow.Size * 1000000 / lTotal);
      lItem->SetText(Own(vt_Percent), QStringLiteral("%1 %").arg(lRow.Size * 100.0 / lTotal, 0, 'f', 1));
      lItem->SetText(Own(vt_LastChange), QString::fromLatin1(lRow.Date));
    }
    fRows.Presenter->SetNoSortDelay(true);
    fRows.Show();
    auto* lLayout = new QVBoxLayout(this);
    auto* lPane = new TListPresenterPane(Ref<IListPresenterCells>(fRows.Presenter), this);
    TListPresenterView* lView = lPane->ListView();
    lView->setObjectName(QStringLiteral("largestItemsList"));
    lView->CellDelegate()->SetHighlighter([](const QString& pText) {
      TTextMatches lMatches;
      // Marks the first match only, case-sensitively: "report-annual.pdf" gives start 0 and length
      // 6.
      const qsizetype lAt = pText.indexOf(QStringLiteral("report"));
      if (lAt >= 0)
        lMatches.append({static_cast<int>(lAt), 6});
      return lMatches;
    });
    lLayout->addWidget(lPane);
    fRows.Presenter->SortBy(Own(vt_Size));
    // One width per column, in the order of GetDefaultVisibleMetaData; their sum of 600 fits the
    // window's 640.
    const int lWidths[] = {200, 90, 160, 150};
    for (int i = 0; i < 4; ++i)
      lView->header()->resizeSection(i, lWidths[i]);
    // Selected after the sort by size, so row 1 is the second largest item, holiday.mkv.
    lView->selectionModel()->select(lView->model()->index(1, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (pThumbnails)
      lPane->SetThumbnailMode(TThumbnailMode::small);
    resize(640, 240);
  }

private:
  ListViewTest::TNamedListFixture fRows;
};

} // namespace

std::unique_ptr<QDialog> SampleListPresenterWindow(bool pThumbnails)
{
  return std::make_unique<TSampleListWindow>(pThumbnails);
}
