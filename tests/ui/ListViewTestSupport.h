// Support of the list model and list view tests: the list presenter fixture of the
// presenter tests with named, sized items (their titles set too, since the Name column
// shows vt_Title), a view model that styles large rows, and the row texts a model shows.
#pragma once

#include "tests/presenters/ListPresenterTestSupport.h"
#include "ui/Qiv.UI.ListTreeModel.h"

#include <QAbstractItemModel>
#include <QStringList>

namespace ListViewTest {

using ListTest::TListFixture;
using ListTest::TListItem;
using ListTest::TTestElement;

// Rows above cLargeRow are bold and drawn in cLargeRowColor, like the scan tree's large
// items.
inline constexpr int64_t cLargeRow = 1000;
inline constexpr TColor cLargeRowColor = 0x000070E0;

class TStyledViewModel : public ListTest::TValueViewModel
{
public:
  using TValueViewModel::TValueViewModel;
  void GetStyleSettings(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId&, const Ref<IHierarchicalElement>&,
                        TCustomStyleSettings& pStyles) override
  {
    if (pObject->GetPlainValue(Own(vt_Size)) > cLargeRow) {
      pStyles.FontStyle.Include(fsBold);
      pStyles.FontColor = cLargeRowColor;
    }
  }
};

// The list fixture whose items carry their name as title as well.
struct TNamedListFixture : TListFixture
{
  Ref<TListItem> Add(const QString& pName, int64_t pSize)
  {
    const Ref<TListItem> lItem = AddItem(pName, pSize);
    lItem->SetText(Own(vt_Title), pName);
    return lItem;
  }
  // Column index of pColumn in the list's header.
  int ColumnOf(TViewType pColumn) const
  {
    return static_cast<int>(Presenter->GetView()->HeaderColumns().indexOf(Own(pColumn)));
  }
};

// The texts of column pColumn of the top-level rows a model shows.
inline QStringList ShownTexts(const QAbstractItemModel& pModel, int pColumn)
{
  QStringList lTexts;
  for (int lRow = 0; lRow < pModel.rowCount(); ++lRow)
    lTexts.append(pModel.index(lRow, pColumn).data().toString());
  return lTexts;
}

} // namespace ListViewTest
