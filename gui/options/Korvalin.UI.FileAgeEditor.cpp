/*
 * Shows the intervals of a borrowed core as rows of controls and writes each edit straight back to
 * it. A row knows its interval only by the index captured when it was made, so adding or removing
 * an interval throws away the rows and builds new ones. Changing a count or unit keeps the rows,
 * as no index moves. After a rebuild the focus is set again, because the control that had it is
 * gone.
 */
#include "gui/options/Korvalin.UI.FileAgeEditor.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

TFileAgesEditor::TFileAgesEditor(QWidget* pParent)
    : QScrollArea(pParent)
    , fContent(new QWidget)
    , fLayout(new QVBoxLayout(fContent))
{
  setObjectName(QStringLiteral("FileAgesEditor"));
  setAccessibleName(ResStr("Interval Definition"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setBackgroundRole(QPalette::Window);
  fContent->setBackgroundRole(QPalette::Window);
  fLayout->setContentsMargins(5, 5, 5, 5);
  // The stretch stays last and pushes the rows to the top; Rebuild inserts each row at its own
  // index, ahead of it.
  fLayout->addStretch(1);
  setWidget(fContent);
}

void TFileAgesEditor::SetEditor(TFileAgesEditorCore* pEditor)
{
  fEditor = pEditor;
  Rebuild();
}

void TFileAgesEditor::Rebuild()
{
  for (QWidget* lRow : std::as_const(fRows)) {
    fLayout->removeWidget(lRow);
    // Hidden at once because deleteLater keeps the old row alive until control returns to the
    // event loop.
    lRow->hide();
    lRow->deleteLater();
  }
  fRows.clear();
  if (!fEditor)
    return;
  // Carried across rows, so the last control of one row leads to the first of the next. The
  // controls are found in the order MakeRow creates them, which must therefore stay left to right.
  QWidget* lPrevious = nullptr;
  for (int lRow = 0; lRow < fEditor->RowCount(); ++lRow) {
    QWidget* lWidget = MakeRow(lRow);
    fLayout->insertWidget(lRow, lWidget);
    lWidget->setVisible(true); // at once, so that a row can take the focus
    fRows.append(lWidget);
    // Row by row, left to right.
    for (QWidget* lControl : lWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (lPrevious)
        setTabOrder(lPrevious, lControl);
      lPrevious = lControl;
    }
  }
}

QWidget* TFileAgesEditor::MakeRow(int pRow)
{
  const TFileAgesEditorCore::TRow lValues = fEditor->Rows().at(pRow);
  auto* lRow = new QWidget(fContent);
  lRow->setObjectName(QStringLiteral("FileAgeIntervalEditor%1").arg(pRow + 1));
  auto* lLine = new QHBoxLayout(lRow);
  lLine->setContentsMargins(10, 2, 0, 2);
  const QString lName = ResStr("Interval %1").arg(pRow + 1);

  auto* lSpin = new QSpinBox(lRow);
  lSpin->setObjectName(QStringLiteral("SpinEdit"));
  lSpin->setRange(TFileAgesEditorCore::cMinimumCount, TFileAgesEditorCore::cMaximumCount);
  lSpin->setValue(lValues.Count);
  lSpin->setAccessibleName(ResStr("%1: count").arg(lName));
  lSpin->setMinimumWidth(60);
  // Connected after setValue, so filling the row does not report a change to the core.
  connect(lSpin, &QSpinBox::valueChanged, this, [this, pRow](int pValue) {
    if (fEditor)
      fEditor->SetCount(pRow, pValue);
  });

  auto* lUnit = new QComboBox(lRow);
  lUnit->setObjectName(QStringLiteral("ComboBox"));
  lUnit->addItems(TFileAgesEditorCore::UnitCaptions());
  lUnit->setCurrentIndex(lValues.Unit);
  lUnit->setAccessibleName(ResStr("%1: unit").arg(lName));
  lUnit->view()->setAccessibleName(lUnit->accessibleName());
  lUnit->setMinimumWidth(110);
  // activated comes from the user's choice only. The index is cast to the unit, so the captions
  // must keep the order of TDateValue.
  connect(lUnit, &QComboBox::activated, this, [this, pRow](int pIndex) {
    if (fEditor && pIndex >= 0)
      fEditor->SetUnit(pRow, static_cast<TDateValue>(pIndex));
  });

  auto* lAdd = new QToolButton(lRow);
  lAdd->setObjectName(QStringLiteral("AddButton"));
  lAdd->setText(QStringLiteral("+"));
  lAdd->setAccessibleName(ResStr("%1: add an interval").arg(lName));
  lAdd->setToolTip(ResStr("Add an interval with the same value"));
  lAdd->setFocusPolicy(Qt::StrongFocus);
  connect(lAdd, &QToolButton::clicked, this, [this, pRow] {
    if (!fEditor)
      return;
    // The clicked row is deleted later, once its click is over.
    const int lNew = fEditor->AddInterval(pRow);
    Rebuild();
    FocusRow(lNew);
  });

  auto* lRemove = new QToolButton(lRow);
  lRemove->setObjectName(QStringLiteral("RemoveButton"));
  lRemove->setText(QStringLiteral("-"));
  lRemove->setAccessibleName(ResStr("%1: remove the interval").arg(lName));
  lRemove->setToolTip(ResStr("Remove this interval"));
  lRemove->setFocusPolicy(Qt::StrongFocus);
  lRemove->setEnabled(fEditor->RowCount() > 1);
  connect(lRemove, &QToolButton::clicked, this, [this, pRow] {
    if (!fEditor || !fEditor->RemoveInterval(pRow))
      return;
    Rebuild();
    // Focus goes to the row that moved up, or to the new last one: removing index 2 of three rows
    // leaves two, and min(2, 1) gives 1.
    FocusRow(std::min(pRow, fEditor->RowCount() - 1));
  });

  lLine->addWidget(lSpin);
  lLine->addWidget(lUnit);
  lLine->addStretch(1);
  lLine->addWidget(lAdd);
  lLine->addWidget(lRemove);
  return lRow;
}

void TFileAgesEditor::FocusRow(int pRow)
{
  // An index outside the rows is ignored and the focus stays where it is.
  if (pRow < 0 || pRow >= fRows.size())
    return;
  if (auto* lSpin = fRows.at(pRow)->findChild<QSpinBox*>(QStringLiteral("SpinEdit")))
    lSpin->setFocus();
}
