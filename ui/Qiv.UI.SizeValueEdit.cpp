#include "ui/Qiv.UI.SizeValueEdit.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QComboBox>
#include <QLineEdit>

TSizeValueEdit::TSizeValueEdit(QWidget* pParent)
    : TCustomInt64Edit(pParent)
{
  NumberPart()->setObjectName(QStringLiteral("SizeValueNumber"));
  UnitPart()->setObjectName(QStringLiteral("SizeValueUnit"));
  setAccessibleName(ResStr("Size"));
  FillUnits();
  connect(NumberPart()->lineEdit(), &QLineEdit::textEdited, this, &TSizeValueEdit::ValueEdited);
  connect(UnitPart(), &QComboBox::activated, this, &TSizeValueEdit::ValueEdited);
}

int TSizeValueEdit::SizeUnit() const
{
  return UnitPart()->currentIndex();
}

void TSizeValueEdit::FillUnits()
{
  static const TUnit cSizeUnits[] = {{"Bytes", 1},
                                     {"KB", int64_t(1) << 10},
                                     {"MB", int64_t(1) << 20},
                                     {"GB", int64_t(1) << 30},
                                     {"TB", int64_t(1) << 40}};
  FillUnitsFrom(cSizeUnits);
}
