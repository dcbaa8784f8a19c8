// The row of filter fields, offscreen: the kind of field each column gets, fields added,
// moved and removed (a column with two fields, a column without one), the values asked of
// the owner when a field opens, the filters reported for each kind of field, and the names
// a screen reader reads.
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.Timespan.h"
#include "core/time/Qiv.FileTime.h"
#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "gui/foundation/Qiv.UI.Filters.h"
#include "gui/foundation/Qiv.UI.IntervalPickerPopup.h"
#include "tests/gui/foundation/AccessibleWalk.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct TReportedFilter
{
  TShellColumnId Column;
  QString Text;
  int64_t From;
  int64_t To;
};

// A shown panel whose owner records every reported filter and answers every question for
// values with the column's list, counting the questions.
struct TFilterRow
{
  TMultiFilterPanel Panel;
  std::vector<TReportedFilter> Reported;
  QStringList Values{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
  int Asked = 0;

  TFilterRow()
  {
    Panel.SetOnFilterChanged([this](const TShellColumnId& pColumn, const QString& pText, int64_t pFrom, int64_t pTo) {
      Reported.push_back({pColumn, pText, pFrom, pTo});
    });
    Panel.SetOnGetAvailableFilterValues([this](const TShellColumnId&) {
      ++Asked;
      return Values;
    });
    Panel.show();
  }
};

QStringList ListItems(const QComboBox& pCombo)
{
  QStringList lItems;
  for (int lIndex = 0; lIndex < pCombo.count(); ++lIndex)
    lItems.append(pCombo.itemText(lIndex));
  return lItems;
}

const TShellColumnId cExtension = Own(vt_Extension);
const TShellColumnId cOwner = Own(vt_Owner);

} // namespace

TEST(MultiFilterPanel, EachColumnGetsTheFieldOfItsKind)
{
  enum TKind { Interval, CheckList, List };
  struct TCase
  {
    TShellColumnId Column;
    bool MultiSelect;
    TKind Kind;
    const char* Name;
  };
  const TCase lCases[] = {
      {Own(vt_LastChange), false, Interval, "last change"},
      {Own(vt_LastAccess), true, Interval, "last access"},
      {Own(vt_CreationDate), false, Interval, "creation date"},
      {Own(vt_CurrentDate), false, Interval, "current date"},
      {Own(vt_OfficeLastSaveDate), true, Interval, "last save date"},
      // A date of the property system, not one of the program's own columns.
      {TShellColumnId::FromString(u"System.DateModified"), false, Interval, "System.DateModified"},
      {cExtension, true, CheckList, "extension, several"},
      {cExtension, false, List, "extension, one"},
      {TShellColumnId::FromString(u"System.Size"), false, List, "System.Size"},
  };
  const QStringList lValues{QStringLiteral("txt"), QStringLiteral("pdf"), QStringLiteral("doc")};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    ASSERT_TRUE(lCase.Column.IsValid());
    TMultiFilterPanel lPanel;
    QWidget* lField = lPanel.AddFilterPanel(lCase.Column, lValues, lCase.MultiSelect);
    ASSERT_NE(lField, nullptr);
    EXPECT_EQ(lField->parentWidget(), &lPanel);
    EXPECT_EQ(lPanel.GetFilterPanelFromIndex(0), lField);
    EXPECT_FALSE(lField->accessibleName().isEmpty());
    EXPECT_LE(lField->maximumHeight(), 23);
    auto* lInterval = qobject_cast<TQivIntervalPickerPanel*>(lField);
    auto* lCheckList = qobject_cast<TCheckListCombobox*>(lField);
    auto* lList = qobject_cast<TQivComboBox*>(lField);
    EXPECT_EQ(lInterval != nullptr, lCase.Kind == Interval);
    EXPECT_EQ(lCheckList != nullptr, lCase.Kind == CheckList);
    EXPECT_EQ(lList != nullptr, lCase.Kind == List);
    if (lInterval) {
      EXPECT_FALSE(lInterval->ShowCheckbox());
      EXPECT_EQ(lInterval->PredefinedIntervals().ToMask(), (uint64_t(1) << 11) - 1);
    }
    if (lCheckList) {
      EXPECT_EQ(lCheckList->Items(), lValues);
      EXPECT_EQ(lCheckList->Text(), QStringLiteral("No filter"));
      EXPECT_EQ(lCheckList->PopupHeight(), 300);
    }
    if (lList) {
      EXPECT_EQ(ListItems(*lList), lValues);
      EXPECT_EQ(lList->currentText(), QStringLiteral("No filter"));
      EXPECT_EQ(lList->PanelStyle(), TPanelStyle::Rounded);
    }
  }
}

TEST(MultiFilterPanel, FieldsAreKeptInRowOrderAndRemovedOnePerCall)
{
  TFilterRow lRow;
  QWidget* lFirst = lRow.Panel.AddFilterPanel(cExtension, {}, false);
  QWidget* lOwner = lRow.Panel.AddFilterPanel(cOwner, {}, true);
  QWidget* lSecond = lRow.Panel.AddFilterPanel(cExtension, {}, true);
  ASSERT_EQ(lRow.Panel.FilterPanelCount(), 3);
  EXPECT_EQ(lRow.Panel.GetFilterPanelFromIndex(1), lOwner);
  EXPECT_EQ(lRow.Panel.GetFilterPanelFromIndex(3), nullptr);
  EXPECT_EQ(lRow.Panel.GetFilterPanelFromIndex(-1), nullptr);
  // Moved to the front, as a caller follows a column moved in the header.
  lRow.Panel.SetFilterPanelIndex(lSecond, 0);
  EXPECT_EQ(lRow.Panel.GetFilterPanelFromIndex(0), lSecond);
  EXPECT_EQ(lRow.Panel.GetFilterPanelFromIndex(1), lFirst);

  // A column without a field: nothing changes.
  lRow.Panel.RemoveFilterPanel(Own(vt_Name));
  EXPECT_EQ(lRow.Panel.FilterPanelCount(), 3);

  // The column has two fields: the first one of the row goes, the other stays and reports.
  lRow.Panel.RemoveFilterPanel(cExtension);
  ASSERT_EQ(lRow.Panel.FilterPanelCount(), 2);
  EXPECT_EQ(lRow.Panel.GetFilterPanelFromIndex(0), lFirst);
  EXPECT_EQ(lRow.Panel.GetFilterPanelFromIndex(1), lOwner);
  EXPECT_EQ(lSecond->parentWidget(), nullptr);
  // The detached field reports nothing and asks for nothing.
  auto* lDetached = qobject_cast<TCheckListCombobox*>(lSecond);
  ASSERT_NE(lDetached, nullptr);
  lDetached->SetText(QStringLiteral("beta"));
  lDetached->ShowPopup();
  lDetached->HidePopup();
  EXPECT_TRUE(lRow.Reported.empty());
  EXPECT_EQ(lRow.Asked, 0);
  static_cast<TQivComboBox*>(lFirst)->setEditText(QStringLiteral("txt"));
  ASSERT_EQ(lRow.Reported.size(), 1u);
  EXPECT_EQ(lRow.Reported[0].Column, cExtension);

  lRow.Panel.RemoveFilterPanel(cExtension);
  EXPECT_EQ(lRow.Panel.FilterPanelCount(), 1);
  EXPECT_EQ(lRow.Panel.GetFilterPanelFromIndex(0), lOwner);
}

TEST(MultiFilterPanel, ACheckListAsksForItsValuesOnceAListOnEveryDropDown)
{
  TFilterRow lRow;
  auto* lCheckList = static_cast<TCheckListCombobox*>(lRow.Panel.AddFilterPanel(cOwner, {}, true));
  auto* lList = static_cast<TQivComboBox*>(lRow.Panel.AddFilterPanel(cExtension, {}, false));

  // The check list: filled at its first opening, its text checking what it names.
  lCheckList->SetText(QStringLiteral("beta"));
  lRow.Reported.clear();
  lCheckList->ShowPopup();
  lCheckList->HidePopup();
  EXPECT_EQ(lRow.Asked, 1);
  EXPECT_EQ(lCheckList->Items(), lRow.Values);
  EXPECT_TRUE(lCheckList->GetChecked(1));
  EXPECT_TRUE(lRow.Reported.empty()) << "filling is no change of the filter";
  // Later openings keep its entries and check marks.
  lCheckList->SetChecked(2, true);
  lRow.Values = {QStringLiteral("other")};
  lCheckList->ShowPopup();
  lCheckList->HidePopup();
  EXPECT_EQ(lRow.Asked, 1);
  EXPECT_EQ(lCheckList->Items().size(), 3);
  EXPECT_TRUE(lCheckList->GetChecked(1));
  EXPECT_TRUE(lCheckList->GetChecked(2));

  // The list: asked at every drop-down, its shown text kept.
  lRow.Values = {QStringLiteral("txt"), QStringLiteral("pdf")};
  lList->setEditText(QStringLiteral("pdf"));
  lRow.Reported.clear();
  lList->showPopup();
  lList->hidePopup();
  EXPECT_EQ(lRow.Asked, 2);
  EXPECT_EQ(ListItems(*lList), lRow.Values);
  EXPECT_EQ(lList->currentText(), QStringLiteral("pdf"));
  lRow.Values = {QStringLiteral("doc")};
  lList->showPopup();
  lList->hidePopup();
  EXPECT_EQ(lRow.Asked, 3);
  EXPECT_EQ(ListItems(*lList), lRow.Values);
  EXPECT_EQ(lList->currentText(), QStringLiteral("pdf"));
  EXPECT_TRUE(lRow.Reported.empty()) << "filling is no change of the filter";

  // Without an owner that answers, nothing is asked and the entries stay.
  lRow.Panel.SetOnGetAvailableFilterValues({});
  lList->showPopup();
  lList->hidePopup();
  EXPECT_EQ(lRow.Asked, 3);
  EXPECT_EQ(ListItems(*lList), lRow.Values);
}

TEST(MultiFilterPanel, EveryKindOfFieldReportsItsFilter)
{
  TFilterRow lRow;
  auto* lList = static_cast<TQivComboBox*>(lRow.Panel.AddFilterPanel(cExtension, {QStringLiteral("txt")}, false));
  auto* lCheckList =
      static_cast<TCheckListCombobox*>(lRow.Panel.AddFilterPanel(cOwner, {QStringLiteral("root")}, true));
  const TShellColumnId lDateColumn = Own(vt_LastChange);
  auto* lInterval = static_cast<TQivIntervalPickerPanel*>(lRow.Panel.AddFilterPanel(lDateColumn, {}, false));
  ASSERT_TRUE(lRow.Reported.empty());

  lList->setCurrentIndex(0);
  ASSERT_EQ(lRow.Reported.size(), 1u);
  EXPECT_EQ(lRow.Reported.back().Column, cExtension);
  EXPECT_EQ(lRow.Reported.back().Text, QStringLiteral("txt"));
  EXPECT_EQ(lRow.Reported.back().From, INT64_MIN);
  EXPECT_EQ(lRow.Reported.back().To, INT64_MIN);

  lCheckList->SetChecked(0, true);
  ASSERT_EQ(lRow.Reported.size(), 2u);
  EXPECT_EQ(lRow.Reported.back().Column, cOwner);
  EXPECT_EQ(lRow.Reported.back().Text, QStringLiteral("root"));
  EXPECT_EQ(lRow.Reported.back().From, INT64_MIN);
  EXPECT_EQ(lRow.Reported.back().To, INT64_MIN);

  // Yesterday: the file times of its first and last moment.
  TIntervalRadioButton* lYesterday = nullptr;
  for (TIntervalRadioButton* lChoice : lInterval->Popup()->Choices())
    if (lChoice->IntervalDefinition() == TIntervalDefinition::Yesterday)
      lYesterday = lChoice;
  ASSERT_NE(lYesterday, nullptr);
  const TDateTime lToday = DateOf(Now());
  lYesterday->click();
  ASSERT_GE(lRow.Reported.size(), 3u);
  const TReportedFilter& lDate = lRow.Reported.back();
  EXPECT_EQ(lDate.Column, lDateColumn);
  EXPECT_EQ(lDate.From, static_cast<int64_t>(TQivFileTime::FromLocalDateTime(lToday - 1).Date));
  const int64_t lMidnight = static_cast<int64_t>(TQivFileTime::FromLocalDateTime(lToday).Date);
  EXPECT_LT(lDate.To, lMidnight);
  EXPECT_GE(lDate.To, lMidnight - static_cast<int64_t>(TQivFileTime::TicksPerSecond));
  EXPECT_EQ(lDate.Text, TIntervalDefinitionHelper::ToTimespan(TIntervalDefinition::Yesterday).ToSerializableString());
  EXPECT_NE(lDate.Text, lInterval->Text()) << "the stored form, not the caption";

  // Without an owner that listens nothing is reported.
  lRow.Panel.SetOnFilterChanged({});
  lList->setEditText(QStringLiteral("pdf"));
  EXPECT_EQ(lRow.Reported.back().Column, lDateColumn);
}

TEST(MultiFilterPanel, EveryListFieldOfTheRowHasARoleAndAName)
{
  TFilterRow lRow;
  lRow.Panel.AddFilterPanel(cExtension, {QStringLiteral("txt")}, false);
  lRow.Panel.AddFilterPanel(cOwner, {QStringLiteral("root")}, true);
  QApplication::processEvents(); // fields added to a shown row show once the events run
  const TAccessibleWalk lWalk = WalkAccessibleWindow(&lRow.Panel);
  EXPECT_GE(lWalk.Interactive, 3);
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
}
