// Test doubles for the column values of folder and file nodes: a scan root that answers
// root columns, counterparts in a compared scan and error reports and counts change
// notifications; a columns mapper; and a guard that publishes changed settings for one
// test.
#pragma once

#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.ColumnsMapper.Interfaces.h"
#include "tests/sizetree/FolderTestSupport.h"

#include <QHash>
#include <QStringList>
#include <functional>

inline constexpr TShellColumnId ColumnTestRootColumn{RootColumnsFormatId, 5};

class TColumnTestRoot : public TFolderTestRoot,
                        public virtual ICompareDataProvider,
                        public virtual IScanConfiguration,
                        public virtual IFileAgeProvider
{
public:
  Ref<IFileAges> GetFileAges() override { return Ages; }
  void SetFileAges(const Ref<IFileAges>& pFileAges) override { Ages = pFileAges; }
  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    if (pViewType == ColumnTestRootColumn)
      return QStringLiteral("root text");
    return TFolderTestRoot::GetFormattedString(pViewType);
  }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override
  {
    return pViewType == ColumnTestRootColumn ? 42 : NoPlainValue;
  }
  Ref<IHierarchicalElement> GetCompareElement(const Ref<IHierarchicalElement>& pElement) override
  {
    return Counterparts.value(pElement.get());
  }
  bool IsIncluded(const Ref<IHierarchicalBase>&, bool) override { return true; }
  bool IsIncludedWithSize(const Ref<IHierarchicalBase>&, const Ref<ISizeData>&, bool) override { return true; }
  bool IsIncludedWithValues(const Ref<IHierarchicalBase>&, const Ref<IViewTypeSetter>&, bool) override { return true; }
  Ref<ITopSizeList> GetTopSizeList() override { return nullptr; }
  void ReportError(const Ref<IHierarchicalObject>&) override { Errors++; }
  void Notify(const Ref<IHierarchicalObject>& pItem, TElementOperation pOperation) override
  {
    if (pOperation == tvoChanged)
      Changed++;
    TFolderTestRoot::Notify(pItem, pOperation);
  }

  // The file-age intervals; nil: the root collects no file ages.
  Ref<IFileAges> Ages;
  QHash<IHierarchicalElement*, Ref<IHierarchicalElement>> Counterparts;
  std::atomic<int> Errors{0};
  std::atomic<int> Changed{0};
};

// Property id n names key n.
class TColumnTestMapper : public TInterfacedObject, public virtual IColumnsMapper
{
public:
  explicit TColumnTestMapper(QStringList pNames)
      : fNames(std::move(pNames))
  {
  }
  QString GetName(int32_t pIndex) override { return fNames.value(pIndex); }
  int32_t GetIndex(const QString& pName) override { return int32_t(fNames.indexOf(pName)); }

private:
  QStringList fNames;
};

// Publishes settings changed by pChange; the defaults come back at the end.
class TColumnSettingsGuard
{
public:
  explicit TColumnSettingsGuard(const std::function<void(TModelSettings&)>& pChange)
  {
    auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
    pChange(*lSettings);
    TModelSettings::SetCurrent(lSettings);
  }
  ~TColumnSettingsGuard() { TModelSettings::SetCurrent(nullptr); }
  TColumnSettingsGuard(const TColumnSettingsGuard&) = delete;
  TColumnSettingsGuard& operator=(const TColumnSettingsGuard&) = delete;
};

// A free-standing accumulator of pFiles files of pSize bytes (allocated twice the size),
// counted under pExtension and, when the root collects them, under pOwner.
inline Ref<IFolderData> MakeOwnedLevel(TFolderTestRoot* pRoot, int64_t pFiles, int64_t pSize, const QString& pExtension,
                                       const QString& pOwner)
{
  Ref<IFolderData> lLevel = MakeLevel(pRoot, pFiles, pSize, pExtension);
  if (Ref<ICustomAssocSizeArray> lOwners = lLevel->GetUserSizeArray())
    for (int64_t lIndex = 0; lIndex < pFiles; ++lIndex)
      lOwners->AddSizes(pOwner, Make<TFolderTestItem>(QStringLiteral("f") + pExtension, false, pSize, 2 * pSize));
  return lLevel;
}
