#include "gui/foundation/Qiv.UI.IntervalPickerPopup.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "gui/foundation/Qiv.UI.Accessibility.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyleOptionFocusRect>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int cPickerWidth = 525;
constexpr int cChoiceHeight = 23;
constexpr int cMostSinceCount = 1000;
// How far an end time may lie from 23:59:59 and still count as the end of its day (days).
constexpr double cEndOfDayTolerance = 0.0000227687;
const char* const cInvalidSpanHint = "Start date must not be after end date.";

QDate ToQDate(TDateTime pValue)
{
  const TDateTimeParts lParts = DecodeDateTime(pValue);
  return QDate(lParts.Year, lParts.Month, lParts.Day);
}

QTime ToQTime(TDateTime pValue)
{
  const TDateTimeParts lParts = DecodeDateTime(pValue);
  return QTime(lParts.Hour, lParts.Minute, lParts.Second, lParts.MilliSecond);
}

TDateTime FromQDate(const QDate& pDate)
{
  return EncodeDate(pDate.year(), pDate.month(), pDate.day());
}

TDateTime FromQTime(const QTime& pTime)
{
  return EncodeTime(pTime.hour(), pTime.minute(), pTime.second(), pTime.msec());
}

// The caption of a choice with its placeholders removed.
QString ChoiceCaption(TIntervalDefinition pDefinition, TDateTime pToday)
{
  QString lCaption = TIntervalDefinitionHelper::ToString(pDefinition, pToday);
  lCaption.remove(QStringLiteral("{0}")).remove(QStringLiteral("{1}"));
  return lCaption.simplified();
}

QString ShortDateText(TDateTime pValue)
{
  return FormatDateTime(TFormatSettings::Current()->ShortDateFormat, pValue);
}

QString TimeText(TDateTime pValue)
{
  return FormatDateTime(TFormatSettings::Current()->LongTimeFormat, pValue);
}

// The platform's date and time text: the time left out at midnight.
QString DateTimeText(TDateTime pValue)
{
  return TimeOf(pValue) == 0 ? ShortDateText(pValue) : ShortDateText(pValue) + QLatin1Char(' ') + TimeText(pValue);
}

} // namespace

// --- TIntervalRadioButton ---------------------------------------------------------------

TIntervalRadioButton::TIntervalRadioButton(QWidget* pParent, TIntervalDefinition pDefinition)
    : QRadioButton(pParent)
    , fTimespan(TIntervalDefinitionHelper::ToTimespan(pDefinition))
    , fIntervalDefinition(pDefinition)
{
}

QString TIntervalRadioButton::IntervalDescription() const
{
  return fIntervalDescription.isEmpty() ? text() : fIntervalDescription;
}

// --- TQivIntervalPickerPopup ------------------------------------------------------------

TQivIntervalPickerPopup::TQivIntervalPickerPopup(QWidget* pParent)
    : QWidget(pParent)
    , fToday([] { return Now(); })
    , fNothingSelectedCaption(ResStr("No restriction"))
    , fLabelIntervalStart(new QLabel(ResStr("Interval starts at:")))
    , fLabelIntervalEnd(new QLabel(ResStr("Interval ends at:")))
    , fLabelFrom(new QLineEdit(fNothingSelectedCaption))
    , fLabelTo(new QLineEdit(fNothingSelectedCaption))
    , fMainPanel(new TQivRoundablePanel)
    , fRadioButtonsPanel(new QWidget)
    , fRadioButtonsLayout(new QVBoxLayout(fRadioButtonsPanel))
    , fCalendarPanel(new QWidget)
    , fCalendarFrom(new QCalendarWidget)
    , fCalendarTo(new QCalendarWidget)
    , fCheckBoxFrom(new QCheckBox)
    , fCheckBoxTo(new QCheckBox)
    , fDateTimePickerFrom(new QTimeEdit)
    , fDateTimePickerTo(new QTimeEdit)
    , fTimeCheckFrom(new QCheckBox)
    , fTimeCheckTo(new QCheckBox)
    , fButtonPanel(new QWidget)
{
  setObjectName(QStringLiteral("IntervalPickerPopup"));
  setFixedWidth(cPickerWidth);
  setAccessibleName(ResStr("Interval"));
  auto* lLayout = new QVBoxLayout(this);
  lLayout->setContentsMargins(6, 6, 6, 6);

  // The two date texts.
  auto* lTop = new QGridLayout;
  QFont lLabelFont = font();
  lLabelFont.setPointSizeF(lLabelFont.pointSizeF() + 4);
  for (QLabel* lLabel : {fLabelIntervalStart, fLabelIntervalEnd})
    lLabel->setFont(lLabelFont);
  fLabelFrom->setObjectName(QStringLiteral("LabelFrom"));
  fLabelTo->setObjectName(QStringLiteral("LabelTo"));
  fLabelFrom->setAccessibleName(fLabelIntervalStart->text());
  fLabelTo->setAccessibleName(fLabelIntervalEnd->text());
  fLabelIntervalStart->setBuddy(fLabelFrom);
  fLabelIntervalEnd->setBuddy(fLabelTo);
  lTop->addWidget(fLabelIntervalStart, 0, 0);
  lTop->addWidget(fLabelIntervalEnd, 0, 1);
  lTop->addWidget(fLabelFrom, 1, 0);
  lTop->addWidget(fLabelTo, 1, 1);
  lLayout->addLayout(lTop);
  for (QLineEdit* lEdit : {fLabelFrom, fLabelTo}) {
    lEdit->setFixedWidth(200);
    connect(lEdit, &QLineEdit::textEdited, this, [this, lEdit] { LabelEdited(lEdit); });
  }

  // The choices and the calendars.
  auto* lMain = new QVBoxLayout(fMainPanel);
  lMain->setContentsMargins(1, 1, 1, 1);
  fRadioButtonsLayout->setContentsMargins(16, 9, 3, 9);
  fRadioButtonsLayout->setSpacing(0);
  lMain->addWidget(fRadioButtonsPanel);
  auto* lCalendars = new QGridLayout(fCalendarPanel);
  struct TSide
  {
    QCalendarWidget* Calendar;
    QCheckBox* Bound;
    QTimeEdit* Time;
    QCheckBox* TimeCheck;
    QString Hint;
    QString Name;
  };
  const TSide cSides[] = {
      {fCalendarFrom, fCheckBoxFrom, fDateTimePickerFrom, fTimeCheckFrom,
       ResStr("Select the start point of the interval"), QStringLiteral("From")},
      {fCalendarTo, fCheckBoxTo, fDateTimePickerTo, fTimeCheckTo, ResStr("Select the end point of the interval"),
       QStringLiteral("To")},
  };
  int lColumn = 0;
  for (const TSide& lSide : cSides) {
    lSide.Calendar->setObjectName(QStringLiteral("Calendar") + lSide.Name);
    lSide.Calendar->setFirstDayOfWeek(Qt::Monday);
    lSide.Calendar->setDateRange(QDate(1000, 1, 1), QDate(9000, 12, 31));
    lSide.Calendar->setToolTip(lSide.Hint);
    lSide.Calendar->setAccessibleName(lSide.Hint);
    lSide.Calendar->setFixedSize(209, 210);
    lSide.Bound->setObjectName(QStringLiteral("CheckBox") + lSide.Name);
    lSide.Bound->setAccessibleName(lSide.Hint);
    lSide.Bound->setChecked(true);
    lSide.Time->setObjectName(QStringLiteral("DateTimePicker") + lSide.Name);
    lSide.Time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    lSide.Time->setAccessibleName(ResStr("Time"));
    lSide.TimeCheck->setAccessibleName(ResStr("Time"));
    lCalendars->addWidget(lSide.Bound, 0, lColumn, Qt::AlignTop);
    lCalendars->addWidget(lSide.Calendar, 0, lColumn + 1);
    auto* lTimeRow = new QHBoxLayout;
    lTimeRow->addWidget(lSide.TimeCheck);
    lTimeRow->addWidget(lSide.Time, 1);
    lCalendars->addLayout(lTimeRow, 1, lColumn + 1);
    lColumn += 2;
    connect(lSide.Calendar, &QCalendarWidget::selectionChanged, this, &TQivIntervalPickerPopup::SelectionChanged);
    connect(lSide.Calendar, &QCalendarWidget::activated, this, &QWidget::close);
    connect(lSide.Time, &QTimeEdit::timeChanged, this, &TQivIntervalPickerPopup::SelectionChanged);
    connect(lSide.TimeCheck, &QCheckBox::toggled, this, &TQivIntervalPickerPopup::SelectionChanged);
    connect(lSide.Bound, &QCheckBox::toggled, this, &TQivIntervalPickerPopup::BoundCheckChanged);
  }
  fCalendarPanel->hide();
  lMain->addWidget(fCalendarPanel);
  lLayout->addWidget(fMainPanel, 1);

  // Apply and Cancel.
  auto* lButtons = new QHBoxLayout(fButtonPanel);
  lButtons->addStretch();
  auto* lApply = new TButtonEx(ResStr("Apply"));
  auto* lCancel = new TButtonEx(ResStr("Cancel"));
  lButtons->addWidget(lApply);
  lButtons->addWidget(lCancel);
  connect(lApply, &QPushButton::clicked, this, &QWidget::close);
  connect(lCancel, &QPushButton::clicked, this, &TQivIntervalPickerPopup::Cancel);
  fButtonPanel->hide();
  lLayout->addWidget(fButtonPanel);

  fRadioButtonCustom = AddChoice(TIntervalDefinition::CustomInterval);
  fRadioButtonCustom->hide();
  const TDateTime lToday = DateOf(Today());
  SetTimespan(TTimespan::Create(IncMonth(lToday, -36), lToday + 1 - EncodeTime(0, 0, 1, 0)));
}

void TQivIntervalPickerPopup::SetToday(std::function<TDateTime()> pToday)
{
  fToday = std::move(pToday);
  UpdateCaptions();
}

TDateTime TQivIntervalPickerPopup::Today() const
{
  return fToday();
}

TIntervalRadioButton* TQivIntervalPickerPopup::AddChoice(TIntervalDefinition pDefinition)
{
  if (pDefinition == TIntervalDefinition::CustomTimeSince) {
    AddTimeSinceRow();
    return fRadioButtonCustomTimeSince;
  }
  auto* lButton = new TIntervalRadioButton(fRadioButtonsPanel, pDefinition);
  QString lCaption = ChoiceCaption(pDefinition, Today());
  if (pDefinition == TIntervalDefinition::FullRange && !fFullRangeDescription.isEmpty())
    lCaption += QStringLiteral(" (") + fFullRangeDescription + QLatin1Char(')');
  lButton->setText(lCaption);
  lButton->setFixedHeight(cChoiceHeight);
  QFont lFont = fLabelIntervalStart->font();
  lFont.setPointSizeF(std::max(lFont.pointSizeF() - 2, 1.0));
  lButton->setFont(lFont);
  connect(lButton, &QRadioButton::clicked, this, [this, lButton] { ChoiceClicked(lButton); });
  PlaceChoice(lButton);
  return lButton;
}

void TQivIntervalPickerPopup::PlaceChoice(TIntervalRadioButton* pButton)
{
  // Ordered by definition; the manual choice and the time-since row stay at the bottom.
  qsizetype lAt = 0;
  while (lAt < fChoices.size() && fChoices[lAt] != fRadioButtonCustom && fChoices[lAt] != fRadioButtonCustomTimeSince &&
         fChoices[lAt]->IntervalDefinition() < pButton->IntervalDefinition())
    ++lAt;
  if (pButton == fRadioButtonCustomTimeSince || pButton->IntervalDefinition() == TIntervalDefinition::CustomInterval) {
    lAt = fChoices.size();
    if (pButton == fRadioButtonCustomTimeSince && fRadioButtonCustom && fChoices.contains(fRadioButtonCustom))
      lAt = fChoices.indexOf(fRadioButtonCustom);
  }
  fChoices.insert(lAt, pButton);
  QWidget* lRowWidget = pButton == fRadioButtonCustomTimeSince ? fTimeSinceRow : pButton;
  fRadioButtonsLayout->insertWidget(static_cast<int>(lAt), lRowWidget);
}

void TQivIntervalPickerPopup::AddTimeSinceRow()
{
  fTimeSinceRow = new QWidget(fRadioButtonsPanel);
  fTimeSinceRow->setFixedHeight(cChoiceHeight + 4);
  auto* lRow = new QHBoxLayout(fTimeSinceRow);
  lRow->setContentsMargins(0, 0, 0, 0);
  fRadioButtonCustomTimeSince = new TIntervalRadioButton(fTimeSinceRow, TIntervalDefinition::CustomTimeSince);
  fRadioButtonCustomTimeSince->setText(ChoiceCaption(TIntervalDefinition::CustomTimeSince, Today()));
  fSpinEditSince = new QSpinBox(fTimeSinceRow);
  fSpinEditSince->setRange(1, cMostSinceCount);
  fSpinEditSince->setValue(1);
  fSpinEditSince->setFixedWidth(60);
  fSpinEditSince->setAccessibleName(ResStr("Count"));
  fComboboxSince = new QComboBox(fTimeSinceRow);
  for (const TDateValue lUnit : {dvDays, dvWeeks, dvMonths, dvYears})
    fComboboxSince->addItem(TDateValueHelper::ToString(lUnit));
  fComboboxSince->setFixedWidth(100);
  fComboboxSince->setAccessibleName(ResStr("Unit"));
  lRow->addWidget(fRadioButtonCustomTimeSince);
  lRow->addWidget(fSpinEditSince);
  lRow->addWidget(fComboboxSince);
  lRow->addStretch();
  setTabOrder(fRadioButtonCustomTimeSince, fSpinEditSince);
  setTabOrder(fSpinEditSince, fComboboxSince);
  connect(fRadioButtonCustomTimeSince, &QRadioButton::clicked, this, &TQivIntervalPickerPopup::TimeSinceChanged);
  connect(fSpinEditSince, &QSpinBox::valueChanged, this, &TQivIntervalPickerPopup::TimeSinceChanged);
  connect(fComboboxSince, &QComboBox::currentIndexChanged, this, &TQivIntervalPickerPopup::TimeSinceChanged);
  PlaceChoice(fRadioButtonCustomTimeSince);
  fRadioButtonCustomTimeSince->SetTimespan(TTimespan::Create(0, 1, dvDays, true));
  fRadioButtonCustomTimeSince->SetIntervalDescription(
      QString::fromUtf8("Within the last {0} {1}")
          .replace(QStringLiteral("{0}"), QString::number(1))
          .replace(QStringLiteral("{1}"), TDateValueHelper::ToString(dvDays)));
}

void TQivIntervalPickerPopup::SetPredefinedIntervals(TIntervalDefinitions pIntervals)
{
  fPredefinedIntervals = pIntervals;
  for (TIntervalRadioButton* lChoice : QList<TIntervalRadioButton*>(fChoices)) {
    if (lChoice == fRadioButtonCustom)
      continue;
    fChoices.removeOne(lChoice);
    if (lChoice == fRadioButtonCustomTimeSince) {
      delete fTimeSinceRow;
      fTimeSinceRow = nullptr;
      fRadioButtonCustomTimeSince = nullptr;
      fSpinEditSince = nullptr;
      fComboboxSince = nullptr;
    } else {
      delete lChoice;
    }
  }
  for (int i = 0; i <= static_cast<int>(TIntervalDefinition::CustomTimeSince); ++i)
    if (pIntervals.Contains(static_cast<TIntervalDefinition>(i)))
      AddChoice(static_cast<TIntervalDefinition>(i));
  const bool lManual = pIntervals.Contains(TIntervalDefinition::CustomInterval);
  fRadioButtonCustom->setVisible(lManual);
  fLabelFrom->setReadOnly(!lManual);
  fLabelTo->setReadOnly(!lManual);
  if (!lManual)
    fCalendarPanel->hide();
  if (!fChoices.isEmpty() && (fChoices.first() != fRadioButtonCustom || lManual)) {
    fChoices.first()->setChecked(true);
    ChoiceClicked(fChoices.first());
  }
  adjustSize();
}

TIntervalRadioButton* TQivIntervalPickerPopup::CheckedChoice() const
{
  for (TIntervalRadioButton* lChoice : fChoices)
    if (lChoice->isChecked())
      return lChoice;
  return nullptr;
}

TTimespan TQivIntervalPickerPopup::Timespan() const
{
  const TIntervalRadioButton* lChoice = CheckedChoice();
  return lChoice ? lChoice->Timespan() : TTimespan::Unrestricted();
}

void TQivIntervalPickerPopup::ChoiceClicked(TIntervalRadioButton* pButton)
{
  // A checked choice excludes the others, the time-since row among them (another parent).
  for (TIntervalRadioButton* lChoice : fChoices)
    if (lChoice != pButton && lChoice->isChecked()) {
      lChoice->setAutoExclusive(false);
      lChoice->setChecked(false);
      lChoice->setAutoExclusive(true);
    }
  pButton->setChecked(true);
  const bool lCalendars = pButton == fRadioButtonCustom;
  if (fCalendarPanel->isHidden() == lCalendars) {
    fCalendarPanel->setVisible(lCalendars);
    adjustSize();
  }
  if (!pButton->Timespan().Equals(TTimespan::Unrestricted()))
    WriteBounds(pButton->Timespan());
  SelectionChanged();
}

void TQivIntervalPickerPopup::WriteBounds(const TTimespan& pSpan)
{
  TDateTime lStart = 0, lEnd = MaxDateTime;
  pSpan.BoundsOn(Today(), lStart, lEnd);
  fUpdating = true;
  WriteStart(lStart);
  WriteEnd(lEnd);
  fUpdating = false;
}

void TQivIntervalPickerPopup::TimeSinceChanged()
{
  if (!fRadioButtonCustomTimeSince || fUpdating)
    return;
  const auto lUnit = static_cast<TDateValue>(std::max(fComboboxSince->currentIndex(), 0));
  fRadioButtonCustomTimeSince->SetTimespan(TTimespan::Create(0, fSpinEditSince->value(), lUnit, true));
  fRadioButtonCustomTimeSince->SetIntervalDescription(
      QString::fromUtf8("Within the last {0} {1}")
          .replace(QStringLiteral("{0}"), QString::number(fSpinEditSince->value()))
          .replace(QStringLiteral("{1}"), TDateValueHelper::ToString(lUnit)));
  ChoiceClicked(fRadioButtonCustomTimeSince);
}

void TQivIntervalPickerPopup::BoundCheckChanged()
{
  if (fUpdating)
    return;
  const TDateTime lToday = DateOf(Today());
  fUpdating = true;
  if (fCheckBoxFrom->isChecked() && ReadStart() == 0)
    WriteStart(IncMonth(lToday, -36));
  if (fCheckBoxTo->isChecked() && ReadEnd() >= MaxDateTime)
    WriteEnd(lToday + 1 - EncodeTime(0, 0, 1, 0));
  fUpdating = false;
  for (auto [lBound, lCalendar, lTime] : {std::tuple{fCheckBoxFrom, fCalendarFrom, fDateTimePickerFrom},
                                          std::tuple{fCheckBoxTo, fCalendarTo, fDateTimePickerTo}}) {
    lCalendar->setEnabled(lBound->isChecked());
    lTime->setEnabled(lBound->isChecked());
  }
  SelectionChanged();
}

bool TQivIntervalPickerPopup::StartChecked() const
{
  return fCheckBoxFrom->isChecked();
}

bool TQivIntervalPickerPopup::EndChecked() const
{
  return fCheckBoxTo->isChecked();
}

bool TQivIntervalPickerPopup::CalendarsVisible() const
{
  return !fCalendarPanel->isHidden();
}

TDateTime TQivIntervalPickerPopup::ReadStart() const
{
  if (!fCheckBoxFrom->isChecked())
    return 0;
  const TDateTime lDate = FromQDate(fCalendarFrom->selectedDate());
  if (lDate < DateOf(fMinDate))
    return fMinDate;
  if (lDate > fMaxDate)
    return fMaxDate;
  if (ShowTimePickers() && fTimeCheckFrom->isChecked())
    return ComposeDateTime(lDate, FromQTime(fDateTimePickerFrom->time()));
  return lDate;
}

TDateTime TQivIntervalPickerPopup::ReadEnd() const
{
  if (!fCheckBoxTo->isChecked())
    return MaxDateTime;
  const TDateTime lDate = FromQDate(fCalendarTo->selectedDate());
  if (lDate < DateOf(fMinDate))
    return fMinDate;
  if (lDate > fMaxDate)
    return fMaxDate;
  if (ShowTimePickers() && fTimeCheckTo->isChecked())
    return ComposeDateTime(lDate, FromQTime(fDateTimePickerTo->time()));
  return lDate + 1 - EncodeTime(0, 0, 1, 0);
}

void TQivIntervalPickerPopup::WriteStart(TDateTime pValue)
{
  const QSignalBlocker lBound(fCheckBoxFrom), lTime(fDateTimePickerFrom), lTimeCheck(fTimeCheckFrom),
      lCalendar(fCalendarFrom);
  if (pValue == 0) {
    if (fShowCheckboxes)
      fCheckBoxFrom->setChecked(false);
  } else {
    if (fShowCheckboxes)
      fCheckBoxFrom->setChecked(true);
    fDateTimePickerFrom->setTime(ToQTime(pValue));
    fTimeCheckFrom->setChecked(TimeOf(pValue) != 0);
    fCalendarFrom->setSelectedDate(ToQDate(pValue));
  }
  fCalendarFrom->setEnabled(fCheckBoxFrom->isChecked());
}

void TQivIntervalPickerPopup::WriteEnd(TDateTime pValue)
{
  const QSignalBlocker lBound(fCheckBoxTo), lTime(fDateTimePickerTo), lTimeCheck(fTimeCheckTo), lCalendar(fCalendarTo);
  if (pValue >= MaxDateTime) {
    if (fShowCheckboxes)
      fCheckBoxTo->setChecked(false);
  } else {
    if (fShowCheckboxes)
      fCheckBoxTo->setChecked(true);
    fDateTimePickerTo->setTime(ToQTime(pValue));
    const double lEndOfDay = 1 - EncodeTime(0, 0, 1, 0);
    fTimeCheckTo->setChecked(std::abs(TimeOf(pValue) - lEndOfDay) > cEndOfDayTolerance);
    fCalendarTo->setSelectedDate(ToQDate(pValue));
  }
  fCalendarTo->setEnabled(fCheckBoxTo->isChecked());
}

void TQivIntervalPickerPopup::SelectionChanged()
{
  if (fUpdating)
    return;
  fRadioButtonCustom->SetTimespan(TTimespan::Create(ReadStart(), ReadEnd()));
  RewriteLabels();
  ApplyChange();
}

void TQivIntervalPickerPopup::ApplyChange()
{
  TTimespan lSpan = Timespan();
  fSpanValid = lSpan.IsValid();
  const QString lHint = fSpanValid ? QString() : ResStr(cInvalidSpanHint);
  for (QLineEdit* lEdit : {fLabelFrom, fLabelTo}) {
    lEdit->setToolTip(lHint);
    // The frame turns red only while the range is invalid.
    lEdit->setStyleSheet(fSpanValid ? QString() : QStringLiteral("QLineEdit { border: 1px solid red; }"));
  }
  Q_EMIT Changed();
}

void TQivIntervalPickerPopup::RewriteLabels()
{
  fLabelsChanging = true;
  const TIntervalRadioButton* lChoice = CheckedChoice();
  const bool lFullRange = lChoice && lChoice->IntervalDefinition() == TIntervalDefinition::FullRange;
  fLabelFrom->setText(!lFullRange && fCheckBoxFrom->isChecked() ? DateTimeText(ReadStart()) : fNothingSelectedCaption);
  if (!lFullRange && fCheckBoxTo->isChecked()) {
    QString lText = ShortDateText(FromQDate(fCalendarTo->selectedDate()));
    if (ShowTimePickers() && fTimeCheckTo->isChecked())
      lText += QLatin1Char(' ') + TimeText(FromQTime(fDateTimePickerTo->time()));
    fLabelTo->setText(lText);
  } else {
    fLabelTo->setText(fNothingSelectedCaption);
  }
  fLabelsChanging = false;
}

void TQivIntervalPickerPopup::LabelEdited(QLineEdit* pEdit)
{
  if (fLabelsChanging)
    return;
  const QString lText = pEdit->text().trimmed();
  const std::shared_ptr<const TFormatSettings> lSettings = TFormatSettings::Current();
  TDateTime lValue = 0;
  if (lText.isEmpty() || !TryStrToDateTime(lText, lValue, *lSettings))
    return;
  const bool lDateOnly = lText == ShortDateText(lValue) && TimeOf(lValue) == 0;
  const bool lWithTime = ShowTimePickers() && lText == ShortDateText(lValue) + QLatin1Char(' ') + TimeText(lValue);
  if (lDateOnly || lWithTime) {
    fUpdating = true;
    if (pEdit == fLabelFrom)
      WriteStart(lDateOnly ? DateOf(lValue) : lValue);
    else
      WriteEnd(lDateOnly ? DateOf(lValue) + 1 - EncodeTime(0, 0, 1, 0) : lValue);
    fUpdating = false;
    fRadioButtonCustom->SetTimespan(TTimespan::Create(ReadStart(), ReadEnd()));
    for (TIntervalRadioButton* lChoice : fChoices)
      if (lChoice != fRadioButtonCustom && lChoice->isChecked()) {
        lChoice->setAutoExclusive(false);
        lChoice->setChecked(false);
        lChoice->setAutoExclusive(true);
      }
    fRadioButtonCustom->setChecked(true);
  }
  ApplyChange();
}

void TQivIntervalPickerPopup::SetTimespan(const TTimespan& pTimespan)
{
  for (TIntervalRadioButton* lChoice : fChoices)
    if (lChoice != fRadioButtonCustom && lChoice != fRadioButtonCustomTimeSince &&
        lChoice->Timespan().Equals(pTimespan)) {
      if (!lChoice->isChecked())
        ChoiceClicked(lChoice);
      return;
    }
  if (!pTimespan.IsRelative()) {
    WriteBounds(pTimespan);
    ChoiceClicked(fRadioButtonCustom);
    return;
  }
  if (!fRadioButtonCustomTimeSince)
    return; // a relative span needs the time-since row
  int lCount = pTimespan.fIntervalLength;
  TDateValue lUnit = pTimespan.fIntervalUnit;
  if (lUnit == dvDays && lCount > cMostSinceCount)
    lUnit = TDateValueHelper::FromDays(pTimespan.fIntervalLength, lCount);
  fUpdating = true;
  fSpinEditSince->setValue(lCount);
  fComboboxSince->setCurrentIndex(static_cast<int>(lUnit));
  fUpdating = false;
  TimeSinceChanged();
}

void TQivIntervalPickerPopup::SetMinDate(TDateTime pDate)
{
  fMinDate = pDate;
  for (TIntervalRadioButton* lChoice : fChoices) {
    TTimespan lSpan = lChoice->Timespan();
    if (lSpan.IsRelative())
      continue;
    const bool lFull = lChoice->IntervalDefinition() == TIntervalDefinition::FullRange;
    if (!lFull && lSpan.fDateFrom >= pDate)
      continue;
    lChoice->SetTimespan(TTimespan::Create(pDate, lSpan.fDateTo));
    if (lChoice->isChecked())
      ChoiceClicked(lChoice);
  }
}

void TQivIntervalPickerPopup::SetMaxDate(TDateTime pDate)
{
  fMaxDate = pDate;
  for (TIntervalRadioButton* lChoice : fChoices) {
    TTimespan lSpan = lChoice->Timespan();
    if (lSpan.IsRelative())
      continue;
    const bool lFull = lChoice->IntervalDefinition() == TIntervalDefinition::FullRange;
    if (!lFull && lSpan.fDateTo <= pDate)
      continue;
    lChoice->SetTimespan(TTimespan::Create(lSpan.fDateFrom, pDate));
    if (lChoice->isChecked())
      ChoiceClicked(lChoice);
  }
}

void TQivIntervalPickerPopup::SetShowCheckboxes(bool pShow)
{
  fShowCheckboxes = pShow;
  fCheckBoxFrom->setVisible(pShow);
  fCheckBoxTo->setVisible(pShow);
}

bool TQivIntervalPickerPopup::ShowTimePickers() const
{
  return !fDateTimePickerFrom->isHidden() && !fDateTimePickerTo->isHidden();
}

void TQivIntervalPickerPopup::SetShowTimePickers(bool pShow)
{
  for (QWidget* lWidget :
       std::initializer_list<QWidget*>{fDateTimePickerFrom, fDateTimePickerTo, fTimeCheckFrom, fTimeCheckTo})
    lWidget->setVisible(pShow);
  RewriteLabels();
}

void TQivIntervalPickerPopup::SetShowButtons(bool pShow)
{
  if (fShowButtons == pShow)
    return;
  fShowButtons = pShow;
  fButtonPanel->setVisible(pShow);
  adjustSize();
}

QString TQivIntervalPickerPopup::GetIntervalCaption(bool pUseCalendarValuesIfInvalid) const
{
  const TIntervalRadioButton* lChoice = CheckedChoice();
  if (!lChoice)
    return QString();
  TTimespan lSpan = lChoice->Timespan();
  if (lSpan.IsRelative())
    return lChoice->IntervalDescription();
  if (lSpan.Equals(TTimespan::Unrestricted()))
    return fNothingSelectedCaption;
  const std::shared_ptr<const TFormatSettings> lSettings = TFormatSettings::Current();
  auto lText = [&](const QLineEdit* pEdit, TDateTime pBound) {
    TDateTime lParsed = 0;
    if (pUseCalendarValuesIfInvalid && !TryStrToDateTime(pEdit->text(), lParsed, *lSettings))
      return ShowTimePickers() ? DateTimeText(pBound) : ShortDateText(pBound);
    return pEdit->text();
  };
  const bool lFrom = fCheckBoxFrom->isChecked(), lTo = fCheckBoxTo->isChecked();
  if (lFrom && lTo)
    return Format(ResStr("Between %s and %s"), {lText(fLabelFrom, ReadStart()), lText(fLabelTo, ReadEnd())});
  if (lFrom)
    return Format(ResStr("After %s"), {lText(fLabelFrom, ReadStart())});
  if (lTo)
    return Format(ResStr("Before %s"), {lText(fLabelTo, ReadEnd())});
  return fNothingSelectedCaption;
}

void TQivIntervalPickerPopup::UpdateCaptions()
{
  for (TIntervalRadioButton* lChoice : fChoices)
    if (lChoice->IntervalDefinition() != TIntervalDefinition::FullRange)
      lChoice->setText(ChoiceCaption(lChoice->IntervalDefinition(), Today()));
}

void TQivIntervalPickerPopup::showEvent(QShowEvent* pEvent)
{
  QWidget::showEvent(pEvent);
  UpdateCaptions();
  RewriteLabels();
  fInitialTimeSpan = Timespan();
}

void TQivIntervalPickerPopup::keyPressEvent(QKeyEvent* pEvent)
{
  if ((pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) &&
      !(fComboboxSince && fComboboxSince->view()->isVisible())) {
    close();
    return;
  }
  QWidget::keyPressEvent(pEvent);
}

void TQivIntervalPickerPopup::paintEvent(QPaintEvent*)
{
  // The popup's one-pixel frame.
  QPainter lPainter(this);
  lPainter.fillRect(rect(), palette().color(QPalette::Window));
  lPainter.setPen(ResolvedColor(clActiveBorder, palette()));
  lPainter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TQivIntervalPickerPopup::Cancel()
{
  SetTimespan(fInitialTimeSpan);
  close();
}

// --- TQivIntervalPickerPanel ------------------------------------------------------------

TQivIntervalPickerPanel::TQivIntervalPickerPanel(QWidget* pParent)
    : TQivPopupPanel<TQivIntervalPickerPopup>(pParent)
    , fCheckbox(new QCheckBox(this))
{
  InstallAccessibleFactory(staticMetaObject, &MakeDropDownFieldAccessible);
  setAccessibleName(ResStr("Interval"));
  CaptionEdit()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  fCheckbox->setFocusPolicy(Qt::NoFocus);
  fCheckbox->setAccessibleName(ResStr("Restrict"));
  setFocusPolicy(Qt::StrongFocus);
  SetPopup(new TQivIntervalPickerPopup(this));
  connect(Popup(), &TQivIntervalPickerPopup::Changed, this, &TQivIntervalPickerPanel::PopupChanged);
  connect(fCheckbox, &QCheckBox::clicked, this, &TQivIntervalPickerPanel::CheckboxToggled);
  PopupChanged();
}

bool TQivIntervalPickerPanel::ShowCheckbox() const
{
  return !fCheckbox->isHidden();
}

void TQivIntervalPickerPanel::SetShowCheckbox(bool pShow)
{
  fCheckbox->setVisible(pShow);
  UpdateCaption();
}

bool TQivIntervalPickerPanel::Checked() const
{
  return fCheckbox->isChecked();
}

void TQivIntervalPickerPanel::SetChecked(bool pChecked)
{
  fCheckbox->setChecked(pChecked);
}

void TQivIntervalPickerPanel::UpdateCaption()
{
  SetText((ShowCheckbox() ? QStringLiteral("      ") : QString()) + Popup()->GetIntervalCaption(false));
}

void TQivIntervalPickerPanel::PopupChanged()
{
  fCheckbox->setChecked(Popup()->StartChecked() || Popup()->EndChecked());
  UpdateCaption();
  Q_EMIT Changed();
}

void TQivIntervalPickerPanel::CheckboxToggled()
{
  if (fCheckbox->isChecked() && !Popup()->StartChecked() && !Popup()->EndChecked()) {
    Popup()->findChild<QCheckBox*>(QStringLiteral("CheckBoxFrom"))->setChecked(true);
    Popup()->findChild<QCheckBox*>(QStringLiteral("CheckBoxTo"))->setChecked(true);
    if (!PopupVisible())
      TogglePopup();
  }
  Q_EMIT CheckboxClicked();
}

void TQivIntervalPickerPanel::keyPressEvent(QKeyEvent* pEvent)
{
  if (pEvent->key() == Qt::Key_Down) {
    TogglePopup();
    return;
  }
  if (pEvent->key() == Qt::Key_Space && ShowCheckbox()) {
    fCheckbox->click();
    return;
  }
  TQivPopupPanel<TQivIntervalPickerPopup>::keyPressEvent(pEvent);
}

void TQivIntervalPickerPanel::resizeEvent(QResizeEvent* pEvent)
{
  TQivPopupPanel<TQivIntervalPickerPopup>::resizeEvent(pEvent);
  const QSize lBox = fCheckbox->sizeHint();
  fCheckbox->setGeometry(3, (height() - lBox.height()) / 2, lBox.width(), lBox.height());
  fCheckbox->raise();
}

void TQivIntervalPickerPanel::paintEvent(QPaintEvent* pEvent)
{
  TQivPopupPanel<TQivIntervalPickerPopup>::paintEvent(pEvent);
  if (!Focused() || PopupVisible())
    return;
  QPainter lPainter(this);
  QStyleOptionFocusRect lFocus;
  lFocus.initFrom(this);
  lFocus.rect = QRect(0, 0, width() - ComboButton()->width(), height()).adjusted(2, 2, -2, -2);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &lFocus, &lPainter, this);
}
