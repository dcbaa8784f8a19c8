#include "gui/foundation/Qiv.UI.SizeValueEdit.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QAbstractItemView>
#include <QComboBox>

TSizeValueEdit::TSizeValueEdit(QWidget* pParent)
    : TCustomInt64Edit(pParent)
{
  NumberPart()->setObjectName(QStringLiteral("SizeValueNumber"));
  UnitPart()->setObjectName(QStringLiteral("SizeValueUnit"));
  setAccessibleName(ResStr("Size"));
  // The prompt names the whole edit; a screen reader on one of its parts needs a name too.
  NumberPart()->setAccessibleName(ResStr("Size"));
  // The unit list and the list it drops down are read on their own as well.
  UnitPart()->setAccessibleName(ResStr("Size unit"));
  UnitPart()->view()->setAccessibleName(ResStr("Size unit"));
  FillUnits();
  connect(this, &TCustomInt64Edit::Changed, this, [this] {
    if (!fSettingValue)
      Q_EMIT ValueEdited();
  });
}

void TSizeValueEdit::SetValue(int64_t pValue)
{
  fSettingValue = true;
  TCustomInt64Edit::SetValue(pValue);
  fSettingValue = false;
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
