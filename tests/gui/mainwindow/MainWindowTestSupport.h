// A real main window over settings of the test's own: the services the start-up registers
// (and those of Register, which a fixture may extend), the command line a test sets, the
// recording dialog host of MainFormTestSupport.h, and a scan of a folder shown in the tree.
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "postscan/Qiv.PostScanActions.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "tests/gui/mainwindow/MainFormTestSupport.h"
#include "tests/gui/mainwindow/MainWindowTestBase.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/ApplicationHelperTestSeam.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

class MainWindowTest : public TMainWindowTestBase
{
protected:
  void SetUp() override
  {
    TMainWindowTestBase::SetUp();
    fDialogs = Make<TRecordingDialogs>();
    TDialog::SetHost(fDialogs);
  }

  TMainForm& Open(bool pShow = true) { return OpenWindow(pShow); }

  // Scans a new folder of the test holding pFolders sub-folders with a file each, and
  // waits until the tree shows its top folder as the current node; the root, or nil.
  Ref<IHierarchicalRoot> ScanAndShow(int pFolders = 2)
  {
    const QString lPath = fTemp.filePath(QStringLiteral("scan"));
    for (int i = 0; i < pFolders; ++i) {
      const QString lFolder = lPath + QStringLiteral("/sub") + QString::number(i);
      if (!QDir().mkpath(lFolder))
        return nullptr;
      QFile lFile(lFolder + QStringLiteral("/file.txt"));
      if (!lFile.open(QIODevice::WriteOnly) || lFile.write("data") != 4)
        return nullptr;
    }
    fForm->ScanPath(lPath);
    const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = fForm->Roots()->GetEnumerator();
    if (!lRoots->MoveNext())
      return nullptr;
    const Ref<IHierarchicalRoot> lRoot = lRoots->GetCurrent();
    auto* lModel = qobject_cast<TDirectoryTreeModel*>(fForm->DirectoryTree()->model());
    const bool lShown = QTest::qWaitFor(
        [&] {
          const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
          return (lRoot->GetState() & (rsScanning | rsScanFinished)) == rsScanFinished && lTop && lModel &&
                 lModel->IndexOf(lTop).isValid() && fForm->CurrentNode();
        },
        cGuardMs);
    return lShown ? lRoot : nullptr;
  }

  // Selects the first sub-folder of the current node in the tree; the node selected, or nil.
  Ref<IHierarchicalElement> SelectFirstSubFolder()
  {
    auto* lModel = qobject_cast<TDirectoryTreeModel*>(fForm->DirectoryTree()->model());
    const Ref<IHierarchicalElement> lTop = fForm->CurrentNode();
    if (!lModel || !lTop)
      return nullptr;
    // The folder's rows may come after the fetch (its children are filled in the background).
    QModelIndex lIndex;
    Ref<IHierarchicalElement> lChild;
    const bool lFound = QTest::qWaitFor(
        [&] {
          const QModelIndex lParent = lModel->IndexOf(lTop);
          if (lModel->canFetchMore(lParent))
            lModel->fetchMore(lParent);
          for (int lRow = 0; lRow < lModel->rowCount(lParent); ++lRow) {
            lIndex = lModel->index(lRow, 0, lParent);
            lChild = lModel->ElementOf(lIndex);
            if (lChild && lChild->GetHierarchicalObjectType() == htFolder)
              return true;
          }
          lChild = nullptr;
          return false;
        },
        cGuardMs);
    if (!lFound || !lChild)
      return nullptr;
    fForm->DirectoryTree()->selectionModel()->setCurrentIndex(lIndex, QItemSelectionModel::ClearAndSelect |
                                                                          QItemSelectionModel::Rows);
    if (QTest::qWaitFor([&] { return fForm->CurrentNode().get() == lChild.get(); }, cGuardMs))
      return lChild;
    return nullptr;
  }

  Ref<TRecordingDialogs> fDialogs;
};
