// The image combo box over an enumerator, offscreen: hand-added entries ahead of the
// enumerated names, typed names added once, the refill's moments, its update bracket, an
// enumerator's error and the items' icons.
#include "core/base/Qiv.Exceptions.h"
#include "gui/foundation/Qiv.UI.HierarchicalEnumCombobox.h"
#include "gui/foundation/Qiv.UI.Resources.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// A cursor over a fixed list of names; optionally an icon per name and a failure after some.
class TNameListEnumerator : public TInterfacedObject,
                            public virtual IHierarchicalEnumerator,
                            public virtual IImageProvider
{
public:
  // pFailAfter is the count of names handed out before Next throws; -1 means no failure. With 2
  // and three names, the first two are read and the third call throws.
  explicit TNameListEnumerator(QStringList pNames, int pFailAfter = -1)
      : fNames(std::move(pNames))
      , fFailAfter(pFailAfter)
  {
  }
  bool Next() override
  {
    // fIndex + 1 is the number of names already read. The throw comes before the cursor moves, so
    // a further call without a Reset would throw again.
    if (fFailAfter >= 0 && fIndex + 1 == fFailAfter)
      throw std::runtime_error("the directory did not answer");
    // The cursor stands before the first name after a Reset, so the first call moves it to 0. For
    // an empty list 0 < 0 is false and the walk ends at once.
    return ++fIndex < fNames.size();
  }
  void Reset(THierarchicalEnumeratorFlags pFlags) override
  {
    // Back before the first name, not onto it, because Next moves first and reads afterwards.
    fIndex = -1;
    // One entry per refill, so the length of the list tells a test how often the box was filled.
    Resets.append(pFlags);
  }
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override { return nullptr; }
  QString GetFormattedString(const TShellColumnId&) override { return QString(); }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  // Valid only after a Next that returned true: at() requires an index inside the list, and before
  // the first Next it is -1.
  QString GetObjectName() override { return fNames.at(fIndex); }
  QString GetFullPath() override { return GetObjectName(); }
  TAttributes GetAttributes() override { return 0; }
  TQivFileTime GetLastAccessDate() override { return TQivFileTime(); }
  TQivFileTime GetLastChangeDate() override { return TQivFileTime(); }
  int64_t GetSize() override { return 0; }
  int64_t GetAllocated() override { return 0; }
  bool IsFolder() override { return false; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }
  void GetImage(TImageKind, int, TImageIndex& pImageIndex, Ref<IInterface>& pImageList) override
  {
    // Requests made before the first Next count as well, so the box's question for the list itself
    // shows up in the number.
    ImageRequests++;
    // Before the first name there is no item to give an icon for, hence -1; after that all names
    // share one icon.
    pImageIndex = fIndex < 0 ? -1 : TQivResources::cViewDetailsIndex;
    pImageList = Images ? Ref<IInterface>(Make<TQivImageListReference>(Images)) : nullptr;
  }
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    // Without images the enumerator does not answer the image provider.
    if (!Images && pQuery.Is<IImageProvider>())
      return nullptr;
    return TInterfacedObject::QueryInterface(pQuery);
  }

  QList<THierarchicalEnumeratorFlags> Resets;
  // Not owned: the resources that hand out the list must outlive the enumerator's use of it. Set
  // it before the box asks for the image provider, as QueryInterface decides by it.
  TQivVirtualImageList* Images = nullptr;
  int ImageRequests = 0;

private:
  QStringList fNames;
  int fFailAfter;
  int fIndex = -1;
};

// A kind whose enumerator is made once, on the first refill.
class TNamesCombobox : public THierarchicalEnumeratorCombobox
{
public:
  explicit TNamesCombobox(Ref<TNameListEnumerator> pEnumerator)
      : fMade(std::move(pEnumerator))
  {
  }
  int Creations = 0;

protected:
  Ref<IHierarchicalEnumerator> CreateEnumerator() override
  {
    // Counts the calls, while the same object is handed out again. A test that kept its own
    // reference can therefore read Resets afterwards.
    ++Creations;
    return fMade;
  }

private:
  Ref<TNameListEnumerator> fMade;
};

QStringList EntriesOf(const QComboBox& pCombo)
{
  QStringList lEntries;
  for (int lIndex = 0; lIndex < pCombo.count(); ++lIndex)
    lEntries.append(pCombo.itemText(lIndex));
  return lEntries;
}

// The box must be editable, as lineEdit() is null otherwise. Selecting all first makes the typed
// text replace the old one, and Return commits it.
void TypeAndLeave(QComboBox& pCombo, const QString& pText)
{
  pCombo.lineEdit()->selectAll();
  QTest::keyClicks(pCombo.lineEdit(), pText);
  QTest::keyClick(pCombo.lineEdit(), Qt::Key_Return);
}

} // namespace

TEST(THierarchicalEnumeratorComboboxTest, TypedNamesGoBehindTheHandAddedAheadOfTheEnumerated)
{
  auto lEnumerator = Make<TNameListEnumerator>(QStringList{QStringLiteral("alice"), QStringLiteral("bob")});
  TNamesCombobox lCombo(lEnumerator);
  lCombo.setEditable(true);
  // Showing the box causes the first refill; until then it is empty.
  lCombo.show();
  EXPECT_EQ(EntriesOf(lCombo), (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));
  EXPECT_EQ(lCombo.currentIndex(), 0);

  TypeAndLeave(lCombo, QStringLiteral("carol"));
  EXPECT_EQ(EntriesOf(lCombo), (QStringList{QStringLiteral("carol"), QStringLiteral("alice"), QStringLiteral("bob")}));
  EXPECT_EQ(lCombo.currentText(), QStringLiteral("carol"));
  TypeAndLeave(lCombo, QStringLiteral("dave"));
  // New names queue up behind earlier typed ones, not at the top: dave lands at index 1, after
  // carol and before alice, and becomes the current entry.
  EXPECT_EQ(EntriesOf(lCombo), (QStringList{QStringLiteral("carol"), QStringLiteral("dave"), QStringLiteral("alice"),
                                            QStringLiteral("bob")}));
  EXPECT_EQ(lCombo.currentIndex(), 1);

  // A name that is listed already, in any letter case, adds nothing and keeps the selection.
  lCombo.setCurrentIndex(2);
  // The list is carol, dave, alice, bob at this point. BOB matches bob regardless of case, so the
  // hand-added entries stay at two and the whole list at four.
  TypeAndLeave(lCombo, QStringLiteral("BOB"));
  EXPECT_EQ(lCombo.CustomItems().Count(), 2);
  EXPECT_EQ(lCombo.count(), 4);
  EXPECT_EQ(lCombo.FindFirstItem(QStringLiteral("Bob")), 3);

  // One enumerator, made once and reset for every refill, keeping its flags.
  EXPECT_EQ(lCombo.Creations, 1);
  // The three refills are the show, carol and dave; the repeated BOB caused none.
  ASSERT_EQ(lEnumerator->Resets.size(), 3);
  for (const THierarchicalEnumeratorFlags& lFlags : lEnumerator->Resets)
    EXPECT_EQ(lFlags, THierarchicalEnumeratorFlags{heoDefault});
}

TEST(THierarchicalEnumeratorComboboxTest, RefillsOnlyWhenShownEnabledAndOutsideAnUpdate)
{
  auto lEnumerator = Make<TNameListEnumerator>(QStringList{QStringLiteral("alice")});
  TNamesCombobox lCombo(lEnumerator);
  // The entry is stored in CustomItems at once, but reaches the box's own list only with a refill,
  // so count() stays 0.
  lCombo.CustomItems().AddItem(QStringLiteral("root"), 0);
  EXPECT_EQ(lCombo.count(), 0) << "hidden: no refill";
  lCombo.setEnabled(false);
  lCombo.show();
  EXPECT_EQ(lCombo.count(), 0) << "disabled: no refill";
  lCombo.setEnabled(true);
  lCombo.BeginUpdate();
  lCombo.BeginUpdate();
  // The box is shown and enabled by now, so the open update is the one condition left that holds
  // the refill back.
  lCombo.CustomItems().AddItem(QStringLiteral("admin"), 0);
  EXPECT_EQ(lCombo.count(), 0) << "updating: no refill";
  // BeginUpdate does not nest: two calls are closed by this single one, which also brings the
  // refill that was put off.
  lCombo.EndUpdate();
  EXPECT_FALSE(lCombo.IsUpdating()) << "one EndUpdate ends the update";
  EXPECT_EQ(EntriesOf(lCombo), (QStringList{QStringLiteral("root"), QStringLiteral("admin"), QStringLiteral("alice")}));
  EXPECT_EQ(lCombo.currentIndex(), 0);
}

TEST(THierarchicalEnumeratorComboboxTest, EnumeratorErrorsReachTheCallerAndKeepWhatWasRead)
{
  auto lFailing = Make<TNameListEnumerator>(
      QStringList{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")}, 2);
  THierarchicalEnumeratorCombobox lCombo;
  lCombo.SetEnumerator(lFailing);
  // The open update moves the refill from show() to EndUpdate. There the exception leaves through
  // a direct call, where the test can catch it, and not through Qt's event handling, which does
  // not support exceptions.
  lCombo.BeginUpdate();
  lCombo.show();
  EXPECT_THROW(lCombo.EndUpdate(), std::runtime_error);
  // carol is missing because the third Next threw, yet the two names read before stay listed and
  // the first one is still selected.
  EXPECT_EQ(EntriesOf(lCombo), (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));
  EXPECT_EQ(lCombo.currentIndex(), 0);

  // The lock was released: another box fills.
  THierarchicalEnumeratorCombobox lOther;
  lOther.SetEnumerator(Make<TNameListEnumerator>(QStringList{QStringLiteral("eve")}));
  lOther.show();
  EXPECT_EQ(EntriesOf(lOther), QStringList{QStringLiteral("eve")});

  // A kind without an enumerator lists its hand-added entries; an empty one nothing at all.
  THierarchicalEnumeratorCombobox lPlain;
  lPlain.CustomItems().AddItem(QStringLiteral("root"), 0);
  lPlain.show();
  EXPECT_EQ(EntriesOf(lPlain), QStringList{QStringLiteral("root")});
  THierarchicalEnumeratorCombobox lEmpty;
  lEmpty.SetEnumerator(Make<TNameListEnumerator>(QStringList{}));
  lEmpty.show();
  EXPECT_EQ(lEmpty.count(), 0);
  EXPECT_EQ(lEmpty.currentIndex(), -1);
}

TEST(THierarchicalEnumeratorComboboxTest, ItemsShowTheIconsTheirEnumeratorGives)
{
  // Declared first so that it is destroyed last: the enumerator and the box both point to its
  // image list.
  TQivResources lResources;
  auto lEnumerator = Make<TNameListEnumerator>(QStringList{QStringLiteral("alice"), QStringLiteral("bob")});
  lEnumerator->Images = lResources.GetImageListForSize(16);
  THierarchicalEnumeratorCombobox lCombo;
  lCombo.SetEnumerator(lEnumerator);
  lCombo.show();
  EXPECT_EQ(lCombo.Images(), lResources.GetImageListForSize(16));
  // The first request comes with the cursor before the first name and fetches the list; alice and
  // bob add one request each, which makes 3.
  EXPECT_EQ(lEnumerator->ImageRequests, 3) << "one for the list, one per item";
  EXPECT_FALSE(lCombo.itemIcon(1).isNull());

  // Without an image provider the box shows no pictures.
  THierarchicalEnumeratorCombobox lPlain;
  // Images set by hand do not survive: this enumerator answers no image provider, so the refill
  // leaves the box without a list.
  lPlain.SetImages(lResources.GetImageListForSize(16));
  lPlain.SetEnumerator(Make<TNameListEnumerator>(QStringList{QStringLiteral("alice")}));
  lPlain.show();
  EXPECT_EQ(lPlain.Images(), nullptr);
  EXPECT_TRUE(lPlain.itemIcon(0).isNull());
}
