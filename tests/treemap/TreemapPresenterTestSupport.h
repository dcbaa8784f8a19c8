// The fixture of the treemap presenter tests: a small tree written and scanned by the test,
// the folder treemap presenter registered with a manager whose view shows it, and helpers
// that paint the map and walk the presenter's answers as a layout asks for them.
#pragma once

#include "core/diagnostics/Qiv.RunMode.h"
#include "gui/treemap/Qiv.UI.Treemap.Views.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "settings/Korvalin.Options.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"
#include "tests/scanning/ScanEngineTestSupport.h"
#include "tests/treemap/TreemapHostOf.h"
#include "tests/treemap/TreemapTreeTestSupport.h"
#include "treemap/Qiv.Presenter.Charts.Treemap.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>

namespace TreemapPresenterTestSupport {

using namespace PresenterTest;

using TreemapTreeTest::cTreeFiles;

// The name in a cell's caption ("a (6,000 Bytes)" gives "a").
inline QString CellName(const TSortArrayElement& pElement)
{
  return pElement.Data.Caption.section(QStringLiteral(" ("), 0, 0);
}

// The laid-out children of pElement: name -> value.
inline std::map<QString, int64_t> Cells(const TSortArrayElement& pElement)
{
  std::map<QString, int64_t> lCells;
  for (const TSortArrayElement& lChild : pElement.Children)
    lCells[CellName(lChild)] = lChild.Data.Value;
  return lCells;
}

inline const TSortArrayElement* FindCell(const TSortArrayElement& pElement, const QString& pName)
{
  for (const TSortArrayElement& lChild : pElement.Children)
    if (CellName(lChild) == pName)
      return &lChild;
  return nullptr;
}

class TreemapPresenterTest : public TreemapTreeTest::TTreemapTreeTest
{
protected:
  void SetUp() override
  {
    TTreemapTreeTest::SetUp();
    fPanel = std::make_unique<QWidget>();
    new QVBoxLayout(fPanel.get());
    fPanel->resize(480, 360);
    fPresenter = Make<TKorvalinTreeMapChartPresenter>(
        Make<TTreemapViews>(fPanel.get()), nullptr, [this](ITreemapControl*) { ++fOpened; }, fManager,
        PresenterIDTreemap);
    fManager->RegisterPresenter(PresenterIDTreemap, fPresenter, true);
    fView->SetVisible(PresenterIDTreemap, true);
  }
  void TearDown() override
  {
    fPresenter->Dispose();
    TTreemapTreeTest::TearDown();
  }

  // The node of a path below the tree's folder ("" is the root folder), walked down by name;
  // files may sit in their folder's files node.
  Ref<IHierarchicalElement> Element(const QString& pRelative)
  {
    Ref<IHierarchicalElement> lNode = fRoot->GetRootFolder();
    const THierarchicalObjectTypes lAll{htFolder, htFileCollection, htFile};
    for (const QString& lName : pRelative.split(u'/', Qt::SkipEmptyParts)) {
      Ref<IHierarchicalElement> lNext;
      QList<Ref<IHierarchicalElement>> lCandidates = FolderChartChildren(lNode, lAll);
      for (qsizetype i = 0; i < lCandidates.size() && !lNext; ++i) {
        const Ref<IHierarchicalElement>& lChild = lCandidates.at(i);
        if (lChild->GetHierarchicalObjectType() == htFileCollection)
          lCandidates.append(FolderChartChildren(lChild, THierarchicalObjectTypes{htFile}));
        else if (lChild->GetFormattedString(Own(vt_Name)) == lName)
          lNext = lChild;
      }
      if (!lNext)
        return nullptr;
      lNode = lNext;
    }
    return lNode;
  }
  // Shows pElement through the manager, as a navigation of the main window does, and
  // paints the map on this thread.
  void Show(const Ref<IHierarchicalElement>& pElement)
  {
    fManager->SetCurrentHierarchicalObject(pElement);
    Paint();
  }
  const TSortArrayElement& Paint()
  {
    TTreemapChart* lChart = TreemapHostOf(fPresenter);
    // The panel is not shown: the control gets its size here.
    lChart->resize(fPanel->size());
    lChart->SetFlag(tmfPaintConcurrent, false);
    lChart->Render();
    return lChart->CachedElementsRoot();
  }
  // The presenter's answers for the children of pParentID, as a layout asks for them.
  std::map<QString, int64_t> Children(TTreemapLayoutData& pLayout, TTreemapElementID pParentID,
                                      QList<TTreemapItem>* pItems = nullptr)
  {
    return TreemapTreeTest::LayoutChildren(*fPresenter, pLayout, pParentID, pItems);
  }
  // A new layout of the shown element with pOptions; its root item in pRoot.
  Ref<TTreemapLayoutData> Layout(TTreeMapAdditionalOptions pOptions, TTreemapItem& pRoot)
  {
    return TreemapTreeTest::NewLayout(*fPresenter, fManager->GetCurrentHierarchicalObject(), pOptions, pRoot);
  }

  std::unique_ptr<QWidget> fPanel;
  Ref<TKorvalinTreeMapChartPresenter> fPresenter;
};

} // namespace TreemapPresenterTestSupport
