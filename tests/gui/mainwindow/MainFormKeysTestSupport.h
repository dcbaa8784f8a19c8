// What the main window's key, drop and clipboard tests share: a main window with the
// controls and actions the handlers look for by name (actions that record their runs), and
// a list of scans that records the paths it is asked to scan and creates no root.
#pragma once

#include "gui/foundation/Qiv.UI.Actions.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QStringList>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

namespace MainFormKeysTest {

// A list of scans that only records: each path asked for, in order; no root is made, so
// the scan service answers nil and starts nothing.
class TRecordingRoots : public TInterfacedObject, public virtual IScanRoots
{
public:
  void RemoveRoot(const Ref<IHierarchicalRoot>&) override {}
  Ref<IHierarchicalRoot> CreateRootIfNotExists(const QString& pPath, bool) override
  {
    Paths.append(pPath);
    return nullptr;
  }
  Ref<IHierarchicalRoot> FindRootByPath(const QString&) override { return nullptr; }
  int GetCount() override { return 0; }
  Ref<IHierarchicalRoot> GetOldestRoot() override { return nullptr; }
  Ref<IEnumerator<Ref<IHierarchicalRoot>>> GetEnumerator() override { return nullptr; }

  QStringList Paths;
};

// A shown, active main window with "DirectoryTree", "DetailsList" (item views over a model
// whose names can be edited) and "FolderComboPanel", and named actions that record in Ran.
class TNamedActionForm
{
public:
  TNamedActionForm()
  {
    Window.setObjectName(QStringLiteral("MainForm"));
    auto* lCentral = new QWidget(&Window);
    auto* lLayout = new QVBoxLayout(lCentral);
    Combo = new QComboBox(lCentral);
    Combo->setObjectName(QStringLiteral("FolderComboPanel"));
    Combo->setEditable(true);
    Tree = new QTreeView(lCentral);
    Tree->setObjectName(QStringLiteral("DirectoryTree"));
    Details = new QTreeView(lCentral);
    Details->setObjectName(QStringLiteral("DetailsList"));
    Model.appendRow(new QStandardItem(QStringLiteral("folder")));
    Tree->setModel(&Model);
    Details->setModel(&Model);
    lLayout->addWidget(Combo);
    lLayout->addWidget(Tree);
    lLayout->addWidget(Details);
    Window.setCentralWidget(lCentral);
    Window.resize(400, 300);
  }
  // Shows the window and makes it active; false when the platform would not.
  bool Show()
  {
    Window.show();
    QApplication::setActiveWindow(&Window);
    return QTest::qWaitForWindowActive(&Window);
  }
  // A named action of the window that records its runs; pEnabled is what its update
  // leaves it at.
  TQivCustomAction* AddAction(const QString& pName, bool pEnabled = true)
  {
    auto* lAction = new TQivCustomAction(&Window);
    lAction->setObjectName(pName);
    lAction->SetOnExecute([this, pName](TQivCustomAction*) { Ran.append(pName); });
    lAction->SetOnUpdate([pEnabled](TQivCustomAction* pSender) { pSender->setEnabled(pEnabled); });
    lAction->setEnabled(pEnabled);
    return lAction;
  }

  QMainWindow Window;
  QStandardItemModel Model;
  QComboBox* Combo = nullptr;
  QTreeView* Tree = nullptr;
  QTreeView* Details = nullptr;
  QStringList Ran;
};

} // namespace MainFormKeysTest
