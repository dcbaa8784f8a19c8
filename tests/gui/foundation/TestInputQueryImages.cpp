// The list query with pictures: entry i shows picture i of the image list handed in, only
// entries can be chosen, and the drop-down count is the caller's.
#include "core/logging/Qiv.Dialogs.Input.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QComboBox>
#include <QImage>
#include <gtest/gtest.h>

namespace {

class InputQueryImagesTest : public TWindowedDialogTest
{
};

QImage SquareOfColor(Qt::GlobalColor pColor)
{
  QImage lImage(16, 16, QImage::Format_ARGB32);
  lImage.fill(pColor);
  return lImage;
}

// The middle pixel of each entry's picture, and how the box was set up.
struct TShownImageList
{
  QList<QRgb> Colours;
  bool Editable = true;
  int VisibleItems = 0;
};

} // namespace

TEST_F(InputQueryImagesTest, EachEntryShowsItsPicture)
{
  TQivImageCollection lCollection;
  lCollection.AddEntry(QStringLiteral("red"), {SquareOfColor(Qt::red)});
  lCollection.AddEntry(QStringLiteral("blue"), {SquareOfColor(Qt::blue)});
  TQivVirtualImageList lImages(&lCollection, 16, 16, nullptr);
  const Ref<IInterface> lReference = Make<TQivImageListReference>(&lImages);

  TShownImageList lShown;
  const auto lAnswerer =
      AnswerNextModalWindow({{Qt::Key_Down}, {Qt::Key_Return}, {Qt::Key_Escape}}, [&lShown](QWidget* pWindow) {
        const auto* lList = pWindow->findChild<QComboBox*>(QStringLiteral("InputQueryList"));
        ASSERT_NE(lList, nullptr);
        lShown.Editable = lList->isEditable();
        lShown.VisibleItems = lList->maxVisibleItems();
        for (int i = 0; i < lList->count(); ++i)
          lShown.Colours << lList->itemIcon(i).pixmap(16, 16).toImage().pixel(8, 8);
      });
  QString lText = QStringLiteral("none");
  EXPECT_EQ(TInputQuery::ComboBox(QStringLiteral("Chart"), QStringLiteral("Colour:"),
                                  {QStringLiteral("Red"), QStringLiteral("Blue")}, lText, lReference, false, true, 5),
            1);
  EXPECT_EQ(lText, QStringLiteral("Blue"));
  EXPECT_EQ(lShown.Colours, (QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 0, 255)}));
  EXPECT_FALSE(lShown.Editable);
  EXPECT_EQ(lShown.VisibleItems, 5);
}
