/*
 * Builds a dialog whose check boxes mirror, index for index, the entries of a column list, and
 * answers the columns ticked there. The box at position i of fCheckBoxes stands for entry i of
 * fColumns, and a toggle is written to the list at once, so the answer is read from the list and
 * not from the widgets. Boxes come about in two ways: AddCheckBoxes catches up with entries that
 * have none yet, while AddColumn makes an entry and its row together. SelectColumns runs the whole
 * course: preselect, show modally, read the answer.
 */
#include "gui/search/Search.UI.DuplicatesDialog.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TDuplicatesForm::TDuplicatesForm(QWidget* pParent)
    : QDialog(pParent)
{
  setObjectName(QStringLiteral("DuplicatesForm"));
  setWindowTitle(ResStr("Compare duplicates by"));
  auto* lLayout = new QVBoxLayout(this);
  auto* lGroup = new QGroupBox(ResStr("Compare duplicates by"), this);
  lGroup->setObjectName(QStringLiteral("ComparemethodsGroupbox"));
  auto* lGroupLayout = new QVBoxLayout(lGroup);
  auto* lScroll = new QScrollArea(lGroup);
  lScroll->setObjectName(QStringLiteral("ScrollBox"));
  lScroll->setAccessibleName(ResStr("Compare duplicates by"));
  lScroll->setWidgetResizable(true);
  lScroll->setFrameShape(QFrame::NoFrame);
  fContent = new QWidget(lScroll);
  fContent->setObjectName(QStringLiteral("ContentFlowPanel"));
  // The constructor installs the layout on fContent, which then owns it; rows added later reach it
  // through fContent->layout().
  new QVBoxLayout(fContent);
  lScroll->setWidget(fContent);
  lGroupLayout->addWidget(lScroll);
  fAddButton = new QPushButton(ResStr("Add more"), lGroup);
  fAddButton->setObjectName(QStringLiteral("AddColumnButton"));
  fAddButton->setAccessibleName(ResStr("Add more"));
  connect(fAddButton, &QPushButton::clicked, this, [this] { AddColumn()->setFocus(Qt::OtherFocusReason); });
  lGroupLayout->addWidget(fAddButton, 0, Qt::AlignLeft);
  lLayout->addWidget(lGroup);
  auto* lButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  lButtons->setObjectName(QStringLiteral("BottomPanel"));
  QPushButton* lOk = lButtons->button(QDialogButtonBox::Ok);
  lOk->setObjectName(QStringLiteral("CloseButton"));
  lOk->setText(ResStr("OK"));
  lOk->setAccessibleName(ResStr("OK"));
  lButtons->button(QDialogButtonBox::Cancel)->setAccessibleName(ResStr("Cancel"));
  connect(lButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(lButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lLayout->addWidget(lButtons);
  // Needs fContent and its layout, so it runs once both exist.
  AddCheckBoxes();
}

void TDuplicatesForm::AddCheckBoxes()
{
  const QList<TDuplicatesCompareColumnList::TEntry>& lEntries = fColumns.Entries();
  // Starting at the number of boxes already made lets the method be called again: with 5 boxes and
  // 7 entries it makes boxes 5 and 6. Existing entries must keep their positions, as each handler
  // has captured its index.
  for (qsizetype i = fCheckBoxes.size(); i < lEntries.size(); ++i) {
    auto* lBox = new QCheckBox(lEntries.at(i).Caption, fContent);
    lBox->setObjectName(QStringLiteral("ColumnCheckBox%1").arg(i));
    lBox->setAccessibleName(lEntries.at(i).Caption);
    connect(lBox, &QCheckBox::toggled, this, [this, i](bool pChecked) { fColumns.SetChecked(i, pChecked); });
    fContent->layout()->addWidget(lBox);
    if (!fCheckBoxes.isEmpty())
      setTabOrder(fCheckBoxes.last(), lBox);
    fCheckBoxes.append(lBox);
  }
  for (qsizetype i = 0; i < lEntries.size(); ++i) {
    // The states come from the list, so they must not be reported back to it: without the blocker,
    // setChecked would emit toggled and call SetChecked while the entries are being walked.
    const QSignalBlocker lBlock(fCheckBoxes.at(i));
    fCheckBoxes.at(i)->setChecked(lEntries.at(i).Checked);
  }
}

QComboBox* TDuplicatesForm::AddColumn()
{
  // The entry is made first because both handlers capture its index. The index has to equal the
  // position lBox takes in fCheckBoxes at the end.
  const qsizetype lRow = fColumns.AddPickerRow();
  auto* lLine = new QWidget(fContent);
  lLine->setObjectName(QStringLiteral("PickerRow%1").arg(lRow));
  auto* lLayout = new QHBoxLayout(lLine);
  lLayout->setContentsMargins(0, 0, 0, 0);
  auto* lBox = new QCheckBox(lLine);
  lBox->setObjectName(QStringLiteral("ColumnCheckBox%1").arg(lRow));
  lBox->setAccessibleName(ResStr("Compare by the column picked"));
  lBox->setChecked(true);
  connect(lBox, &QCheckBox::toggled, this, [this, lRow](bool pChecked) { fColumns.SetChecked(lRow, pChecked); });
  auto* lPicker = new QComboBox(lLine);
  lPicker->setObjectName(QStringLiteral("ColumnPicker%1").arg(lRow));
  lPicker->setAccessibleName(ResStr("Column to compare by"));
  lPicker->setEditable(true);
  lPicker->setInsertPolicy(QComboBox::NoInsert);
  lPicker->addItems(TDuplicatesCompareColumnList::PickableCaptions());
  // addItems makes the first column current in an empty combo box; -1 clears that, so the
  // placeholder shows. This is done before the connect and is not taken for a pick.
  lPicker->setCurrentIndex(-1);
  lPicker->lineEdit()->setPlaceholderText(ResStr("Type or pick a column"));
  // A text that names no column keeps the row's earlier pick (none at first: the row then
  // gives nothing).
  connect(lPicker, &QComboBox::currentTextChanged, this, [this, lRow, lBox](const QString& pCaption) {
    if (fColumns.PickColumn(lRow, pCaption))
      lBox->setAccessibleName(fColumns.Entries().at(lRow).Caption);
  });
  lLayout->addWidget(lBox);
  lLayout->addWidget(lPicker, 1);
  fContent->layout()->addWidget(lLine);
  setTabOrder(fCheckBoxes.isEmpty() ? fAddButton : static_cast<QWidget*>(fCheckBoxes.last()), lBox);
  setTabOrder(lBox, lPicker);
  setTabOrder(lPicker, fAddButton);
  fCheckBoxes.append(lBox);
  return lPicker;
}

void TDuplicatesForm::SetSelectedShellColumnIDs(const TMetaDataArray& pColumns)
{
  fColumns.SetSelectedShellColumnIDs(pColumns);
  // Makes boxes for entries the list has gained and brings the ticks of the older ones up to date.
  AddCheckBoxes();
}

TMetaDataArray TDuplicatesForm::GetSelectedColumnIDs() const
{
  return fColumns.GetSelectedColumnIDs();
}

TMetaDataArray TDuplicatesForm::SelectColumns(QWidget* pParent, const TMetaDataArray& pColumns)
{
  TDuplicatesForm lForm(pParent);
  lForm.SetSelectedShellColumnIDs(pColumns);
  return lForm.exec() == QDialog::Accepted ? lForm.GetSelectedColumnIDs() : TMetaDataArray();
}
