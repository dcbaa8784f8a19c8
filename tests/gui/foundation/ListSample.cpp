/*
 * Builds three dialogs over fixed sample rows and opens the column menu of the plain one. Two show
 * a list presenter: the fixture's own presenter is swapped for one with chosen columns, the rows
 * go in, the fixture is shown, and the view is built last on the filled presenter. The grouped one
 * may also replace the current model settings until it is destroyed. The third fills a TListViewEx
 * with finished texts and needs no presenter.
 */
#include "tests/gui/foundation/ListSample.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"
#include "gui/foundation/Qiv.UI.ListView.h"
#include "gui/foundation/Qiv.UI.ThumbnailView.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/lists/Qiv.Presenter.Lists.Tree.h"
#include "tests/gui/foundation/ListViewTestSupport.h"

#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

QString SampleDateText(int pYear, int pMonth, int pDay, int pHour, int pMinute)
{
  return TDateUtils::DateTimeToString(EncodeDateTime(pYear, pMonth, pDay, pHour, pMinute, 0, 0),
                                      TModelSettings::Current()->DateTimeFormat, false);
}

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
    // This view model styles rows whose size is above cLargeRow (1000): of the rows below, 4812
    // and 2930 pass and 640 does not.
    const Ref<ListViewTest::TStyledViewModel> lViewModel =
        Make<ListViewTest::TStyledViewModel>(Ref<ISimpleList<Ref<IHierarchicalObject>>>(fRows.List));
    // The fixture arrives with a presenter already made. It is disposed before its reference is
    // overwritten, and the replacement must be in place before Show and before the pane takes it.
    fRows.Presenter->Dispose();
    fRows.Presenter =
        Make<TSampleListPresenter>(nullptr, nullptr, Ref<IViewModelProvider<IHierarchicalElement>>(lViewModel),
                                   ListTest::NewPresenterID(), nullptr);
    struct TRow
    {
      const char* Name;
      int64_t Size;
      QString Date;
    };
    const TRow cRows[] = {{"backup-2026.tar", 4812, SampleDateText(2026, 11, 12, 8, 12)},
                          {"holiday.mkv", 2930, SampleDateText(2026, 8, 3, 19, 40)},
                          {"report-annual.pdf", 640, SampleDateText(2026, 12, 15, 22, 5)},
                          {"disk.img", 512, SampleDateText(2026, 12, 1, 10, 0)},
                          {"report-draft.odt", 96, SampleDateText(2026, 12, 20, 16, 31)},
                          {"notes.txt", 12, SampleDateText(2026, 12, 27, 9, 2)}};
    int64_t lTotal = 0;
    // A pass of its own, because the shares below divide by the finished total: 4812 + 2930 + 640
    // + 512 + 96 + 12 = 9002.
    for (const TRow& lRow : cRows)
      lTotal += lRow.Size;
    for (const TRow& lRow : cRows) {
      const Ref<ListTest::TListItem> lItem = fRows.Add(QString::fromLatin1(lRow.Name), lRow.Size);
      lItem->SetText(Own(vt_Size), QStringLiteral("%1 MB").arg(lRow.Size));
      // The share is an integer with 1000000 for the whole; multiplying first keeps the division
      // from giving 0. The first row gets 4812 * 1000000 / 9002 = 534547, while its text is
      // computed in floating point and reads "53.5 %".
      lItem->SetValue(Own(vt_Percent), lRow.Size * 1000000 / lTotal);
      lItem->SetText(Own(vt_Percent), QStringLiteral("%1 %").arg(lRow.Size * 100.0 / lTotal, 0, 'f', 1));
      lItem->SetText(Own(vt_LastChange), lRow.Date);
    }
    fRows.Presenter->SetNoSortDelay(true);
    fRows.Show();
    auto* lLayout = new QVBoxLayout(this);
    auto* lPane = new TListPresenterPane(Ref<IListPresenterCells>(fRows.Presenter), this);
    TListPresenterView* lView = lPane->ListView();
    lView->setObjectName(QStringLiteral("largestItemsList"));
    // Marks the first occurrence alone, as start and length: "report-annual.pdf" gives {0, 6}. The
    // search is case-sensitive, and a text without the word gives an empty list.
    lView->CellDelegate()->SetHighlighter([](const QString& pText) {
      TTextMatches lMatches;
      const qsizetype lAt = pText.indexOf(QStringLiteral("report"));
      if (lAt >= 0)
        lMatches.append({static_cast<int>(lAt), 6});
      return lMatches;
    });
    lLayout->addWidget(lPane);
    fRows.Presenter->SortBy(Own(vt_Size));
    const int lWidths[] = {200, 90, 160, 150};
    for (int i = 0; i < 4; ++i)
      lView->header()->resizeSection(i, lWidths[i]);
    // Picks a row by position, so it follows SortBy: before the sort the same index could name
    // another item. The Rows flag extends the selection over the row's columns.
    lView->selectionModel()->select(lView->model()->index(1, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (pThumbnails)
      lPane->SetThumbnailMode(TThumbnailMode::small);
    resize(640, 240);
  }

private:
  // Destroyed before the QDialog base deletes the child widgets, so the pane goes after this
  // fixture.
  ListViewTest::TNamedListFixture fRows;
};

// The grouped sample's columns: name and size.
class TGroupedSamplePresenter : public ListTest::TCountingListPresenter
{
public:
  using TCountingListPresenter::TCountingListPresenter;
  QString GetTitle(TMarkState) override { return QStringLiteral("File types"); }
  TMetaDataArray GetDefaultVisibleMetaData() const override { return {Own(vt_Name), Own(vt_Size)}; }
  TMetaDataArray GetDefaultAvailableMetaData() const override { return GetDefaultVisibleMetaData(); }
};

// A file of the sample with the compressed attribute.
class TCompressedSampleItem : public ListTest::TListItem
{
public:
  using TListItem::TListItem;
  TAttributes GetAttributes() override { return FILE_ATTRIBUTE_COMPRESSED; }
};

// File types as group rows with their extensions below them, on row colours.
class TGroupedListWindow : public QDialog
{
public:
  TGroupedListWindow()
  {
    setWindowTitle(QStringLiteral("File types"));
    // The colours as the settings answer them in the window's mode (no settings here).
    fFormerSettings = TModelSettings::Current();
    // Lightness runs from 0 to 255, so a base colour in the darker half counts as dark mode. The
    // current settings are copied and the copy is changed, which leaves the former object intact
    // for the destructor to put back.
    if (palette().color(QPalette::Base).lightness() < 128) {
      auto lSettings = std::make_shared<TModelSettings>(*fFormerSettings);
      lSettings->IsDarkMode = true;
      lSettings->GroupBackgroundColor = 0x00695D4C;
      lSettings->ColorFullCompressed = 0x00FFDD99;
      TModelSettings::SetCurrent(lSettings);
    }
    fRows.Presenter->Dispose();
    fRows.Presenter =
        Make<TGroupedSamplePresenter>(nullptr, nullptr, Ref<IViewModelProvider<IHierarchicalElement>>(fRows.ViewModel),
                                      ListTest::NewPresenterID(), nullptr);
    fRows.Presenter->SetNoSortDelay(true);
    fRows.Presenter->SetEnableRowColors(true);
    fRows.Presenter->SetHighlightFirstLevelNodes(true);
    struct TGroup
    {
      const char* Name;
      int64_t Size;
      std::vector<std::pair<const char*, int64_t>> Members;
    };
    // A group's size is the sum of its members, kept by hand since nothing here adds them up: 5200
    // + 2200 = 7400, 4100 + 712 = 4812, 640 + 96 = 736.
    const TGroup cGroups[] = {{"Videos", 7400, {{".mkv", 5200}, {".mp4", 2200}}},
                              {"Archives", 4812, {{".tar", 4100}, {".zip", 712}}},
                              {"Documents", 736, {{".pdf", 640}, {".odt", 96}}}};
    // Members wait here because they hang below their group's tree node, which is looked up after
    // Show.
    std::vector<std::pair<Ref<ListTest::TListItem>, std::vector<Ref<ListTest::TListItem>>>> lGroups;
    for (const TGroup& lGroup : cGroups) {
      auto& lEntry = lGroups.emplace_back(fRows.Add(QString::fromLatin1(lGroup.Name), lGroup.Size),
                                          std::vector<Ref<ListTest::TListItem>>{});
      for (const auto& [lName, lSize] : lGroup.Members) {
        // Made with the root but not put into fRows.List, so a member does not become a top-level
        // row. It bypasses fRows.Add, which is why its title is set by hand.
        const Ref<ListTest::TListItem> lMember =
            Make<ListTest::TListItem>(fRows.Root.get(), QString::fromLatin1(lName), lSize);
        lMember->SetText(Own(vt_Title), QString::fromLatin1(lName));
        lEntry.second.push_back(lMember);
      }
    }
    // fRows.Add cannot make this item type, so its steps are repeated here: create the item, set
    // the title, put it into the list.
    const Ref<ListTest::TListItem> lCompressed =
        Make<TCompressedSampleItem>(fRows.Root.get(), QStringLiteral("backup.img"), 420);
    lCompressed->SetText(Own(vt_Title), QStringLiteral("backup.img"));
    fRows.List->Add(Ref<IHierarchicalObject>(lCompressed));
    const Ref<ListTest::TListItem> lDisabled = fRows.Add(QStringLiteral("locked.db"), 180);
    fRows.Add(QStringLiteral("notes.txt"), 12);
    fRows.Show();
    TListTree* lTree = fRows.Presenter->GetView();
    for (const auto& [lGroup, lMembers] : lGroups) {
      const PVirtualNode lNode = fRows.NodeOf(lGroup);
      for (const Ref<ListTest::TListItem>& lMember : lMembers)
        lTree->AddChild(lNode, Ref<IMetaDataFormatter>(lMember));
    }
    lTree->SetCheckState(fRows.NodeOf(lDisabled), csUncheckedDisabled);
    auto* lLayout = new QVBoxLayout(this);
    auto* lView = new TListPresenterView(Ref<IListPresenterCells>(fRows.Presenter), this);
    lView->setObjectName(QStringLiteral("fileTypesList"));
    lLayout->addWidget(lView);
    // expandAll reaches the rows that exist at this moment, so the members are attached first.
    // Without a tree form the step is skipped.
    if (QTreeView* lTreeForm = lView->TreeForm())
      lTreeForm->expandAll();
    lView->header()->resizeSection(0, 260);
    lView->header()->resizeSection(1, 120);
    resize(520, 340);
  }
  // The body runs before the members and the child widgets are destroyed, so those are taken down
  // under the former settings.
  ~TGroupedListWindow() override { TModelSettings::SetCurrent(fFormerSettings); }

private:
  std::shared_ptr<const TModelSettings> fFormerSettings;
  ListViewTest::TNamedListFixture fRows;
};

} // namespace

std::unique_ptr<QDialog> SampleListPresenterWindow(bool pThumbnails)
{
  return std::make_unique<TSampleListWindow>(pThumbnails);
}

std::unique_ptr<QDialog> SampleGroupedListWindow()
{
  return std::make_unique<TGroupedListWindow>();
}

std::unique_ptr<QDialog> SampleReportListWindow()
{
  auto lWindow = std::make_unique<QDialog>();
  lWindow->setWindowTitle(QStringLiteral("Largest files"));
  auto* lLayout = new QVBoxLayout(lWindow.get());
  auto* lList = new TListViewEx(lWindow.get());
  lList->setObjectName(QStringLiteral("largestFilesList"));
  lList->setAccessibleName(QStringLiteral("Largest files"));
  lList->setHeaderLabels(
      {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"), QStringLiteral("Last change")});
  lList->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  struct TRow
  {
    const char* Name;
    const char* Size;
    const char* Type;
    QString Date;
  };
  // The rows are not in size order (2,930 MB comes before 4,812 MB) and mix units: compared as
  // plain text, "640 KB" would rank above "512 MB".
  const TRow cRows[] = {{"holiday.mkv", "2,930 MB", "Video", SampleDateText(2026, 8, 3, 19, 40)},
                        {"backup-2026.tar", "4,812 MB", "Archive", SampleDateText(2026, 11, 12, 8, 12)},
                        {"disk.img", "512 MB", "Disk image", SampleDateText(2026, 12, 1, 10, 0)},
                        {"report-annual.pdf", "640 KB", "Document", SampleDateText(2026, 12, 15, 22, 5)},
                        {"notes.txt", "12 KB", "Text", SampleDateText(2026, 12, 27, 9, 2)}};
  for (const TRow& lRow : cRows) {
    auto* lItem = new QTreeWidgetItem(QStringList{QString::fromLatin1(lRow.Name), QString::fromLatin1(lRow.Size),
                                                  QString::fromLatin1(lRow.Type), lRow.Date});
    lItem->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    lList->addTopLevelItem(lItem);
  }
  lLayout->addWidget(lList);
  const int lWidths[] = {180, 100, 110, 150};
  for (int i = 0; i < 4; ++i)
    lList->header()->resizeSection(i, lWidths[i]);
  // Sorting comes after the last row is added; column 1 is Size in the header labels above.
  lList->SetSortDirection(TListViewSortDirection::Descending);
  lList->SetSortColumn(1);
  lWindow->resize(600, 300);
  return lWindow;
}

// Returns null when the window holds no TListViewEx. The menu is built twice: the first build's
// action at index 3, the date column, is triggered, and the second is built after that change and
// shown. The menu must have at least four actions, since at() does not accept an index past the
// end.
QWidget* OpenSampleColumnMenu(QDialog* pWindow)
{
  auto* lList = pWindow->findChild<TListViewEx*>();
  if (!lList)
    return nullptr;
  // The date column hidden through the menu, then the menu open over the list.
  lList->BuildColumnHeaderMenu()->actions().at(3)->trigger();
  QMenu* lMenu = lList->BuildColumnHeaderMenu();
  // popup returns at once, unlike exec, so the caller receives the menu while it is open. It
  // expects global coordinates, hence the mapping from the viewport.
  lMenu->popup(lList->viewport()->mapToGlobal(QPoint(330, 90)));
  return lMenu;
}
