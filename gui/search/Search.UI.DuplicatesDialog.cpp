#include "gui/search/Search.UI.DuplicatesDialog.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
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
  new QVBoxLayout(fContent);
  lScroll->setWidget(fContent);
  lGroupLayout->addWidget(lScroll);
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
  AddCheckBoxes();
}

void TDuplicatesForm::AddCheckBoxes()
{
  const QList<TDuplicatesCompareColumnList::TEntry>& lEntries = fColumns.Entries();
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
    const QSignalBlocker lBlock(fCheckBoxes.at(i));
    fCheckBoxes.at(i)->setChecked(lEntries.at(i).Checked);
  }
}

void TDuplicatesForm::SetSelectedShellColumnIDs(const TMetaDataArray& pColumns)
{
  fColumns.SetSelectedShellColumnIDs(pColumns);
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
