// Support of the list model and list view tests: the list presenter fixture of the
// presenter tests with named, sized items (their titles set too, since the Name column
// shows vt_Title), a view model that styles large rows, the row texts a model shows, and
// the pixels of match boxes in a view's picture.
#pragma once

#include "gui/foundation/Qiv.UI.ListTreeModel.h"
#include "tests/presenters/ListPresenterTestSupport.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QImage>
#include <QRect>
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

// The pixels of a match box's yellow over the white base in pArea of a view's picture (the
// text is grey, the selection and the pictures blue or cyan).
inline int MatchBoxPixels(const QImage& pImage, const QRect& pArea)
{
  int lCount = 0;
  const QRect lArea = pArea.intersected(pImage.rect());
  for (int y = lArea.top(); y <= lArea.bottom(); ++y)
    for (int x = lArea.left(); x <= lArea.right(); ++x) {
      const QColor lColor = pImage.pixelColor(x, y);
      if (lColor.red() > 200 && lColor.green() > 180 && lColor.blue() < lColor.green() - 40)
        ++lCount;
    }
  return lCount;
}

} // namespace ListViewTest
