// Test doubles for the size model: a formatter that answers fixed plain values, size data
// made from its values, and a settings snapshot that a test installs for its duration.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.SizeData.h"

#include <QHash>
#include <QLocale>
#include <initializer_list>
#include <memory>
#include <utility>

// Answers the plain values it was given; other columns have no value.
class TFixedFormatter : public TInterfacedObject, public virtual IMetaDataFormatter
{
public:
  TFixedFormatter(std::initializer_list<std::pair<TShellColumnId, int64_t>> pValues)
  {
    for (const auto& [lColumn, lValue] : pValues)
      fValues.insert(lColumn, lValue);
  }
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return QString::number(GetPlainValue(pViewType));
  }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override { return fValues.value(pViewType, NoPlainValue); }

private:
  QHash<TShellColumnId, int64_t> fValues;
};

// A formatter of one file: size, allocated space and one file.
inline Ref<IMetaDataFormatter> FileOf(int64_t pSize, int64_t pAllocated)
{
  return Make<TFixedFormatter>(
      std::initializer_list<std::pair<TShellColumnId, int64_t>>{{Own(vt_Size), pSize},
                                                                {Own(vt_Allocated), pAllocated},
                                                                {Own(vt_Files), 1},
                                                                {Own(vt_Folders), 0},
                                                                {CompressionStateColumn, 0}});
}

// Size data with the given size, allocation and file count.
inline Ref<TBasicSizeData> BasicSizeData(int64_t pSize, int64_t pAllocated, int64_t pFiles)
{
  Ref<TBasicSizeData> lData = Make<TBasicSizeData>();
  lData->SetSize(pSize);
  lData->SetAllocated(pAllocated);
  lData->SetFiles(pFiles);
  return lData;
}

// Installs a settings snapshot and an English locale; restores the defaults afterwards.
class TModelSettingsScope
{
public:
  explicit TModelSettingsScope(TModelSettings pSettings = {})
  {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TModelSettings::SetCurrent(std::make_shared<const TModelSettings>(std::move(pSettings)));
  }
  ~TModelSettingsScope()
  {
    TModelSettings::SetCurrent(nullptr);
    QLocale::setDefault(fSavedLocale);
  }

private:
  QLocale fSavedLocale;
};
