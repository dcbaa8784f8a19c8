// A real main window over real scans of folders in the test's own temporary folder, for the
// tests of the window's action families: the services the start-up registers, settings of
// the test's own, a dialog host that records the dialogs and answers them as queued (input
// queries too), and the steps to scan a folder and wait until the tree shows it.
#pragma once

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanControlActions.h"
#include "postscan/Qiv.PostScanActions.h"
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "tests/gui/mainwindow/MainWindowTestBase.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/ApplicationHelperTestSeam.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Records every task dialog and answers it with the next queued button (the default button
// without one); input queries take the next queued size, or are cancelled without one.
class TActionTestDialogs : public TInterfacedObject,
                           public virtual IQivDialogHost,
                           public virtual IQivTaskDialogHost,
                           public virtual IQivInputQueryHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    Errors.append(pTitle + QStringLiteral(": ") + pMessage);
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    Shown.append(pProperties.Text.isEmpty() ? pProperties.Title : pProperties.Text);
    return Answers.isEmpty() ? pProperties.DefaultButton : Answers.takeFirst();
  }
  bool ShowInputQuery(TInputQueryRequest& pRequest) override
  {
    Queries.append(pRequest.Caption + QStringLiteral(" | ") + pRequest.Prompt);
    QueriedNumbers.append(pRequest.Number);
    if (Sizes.isEmpty())
      return false;
    pRequest.Number = Sizes.takeFirst();
    return true;
  }

  QStringList Shown;
  QStringList Errors;
  QList<int> Answers;
  QStringList Queries;
  QList<int64_t> QueriedNumbers;
  QList<int64_t> Sizes;
};

class MainFormActionsTest : public TMainWindowTestBase
{
protected:
  void SetUp() override
  {
    TMainWindowTestBase::SetUp();
    ASSERT_TRUE(fFolders.isValid());
    fSettings->SetDefaultValueAutomaticUpdates(false);
    fDialogs = Make<TActionTestDialogs>();
    TDialog::SetHost(fDialogs);
  }

  TMainForm& Open() { return OpenWindow(true); }

  // Makes the folders (relative paths, "/"-separated) with one file of pFileSize bytes in
  // each, below the test's folder; answers the absolute path of pBase.
  QString MakeTree(const QString& pBase, const QStringList& pFolders, int pFileSize = 100)
  {
    const QString lBase = fFolders.filePath(pBase);
    EXPECT_TRUE(QDir().mkpath(lBase));
    for (const QString& lFolder : pFolders) {
      const QString lPath = lBase + QLatin1Char('/') + lFolder;
      EXPECT_TRUE(QDir().mkpath(lPath)) << qPrintable(lPath);
      WriteFile(lPath + QStringLiteral("/file.bin"), pFileSize);
    }
    return lBase;
  }
  static void WriteFile(const QString& pPath, int pSize)
  {
    QFile lFile(pPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly)) << qPrintable(pPath);
    lFile.write(QByteArray(pSize, 'x'));
  }

  // Scans pPath as the folder combo does and waits until the scan has ended and the tree
  // shows its top folder as the current node.
  Ref<IHierarchicalRoot> ScanAndShow(const QString& pPath)
  {
    fForm->ScanPath(pPath);
    Ref<IHierarchicalRoot> lRoot = fForm->Roots()->FindRootByPath(pPath);
    EXPECT_TRUE(lRoot) << qPrintable(pPath);
    if (!lRoot)
      return nullptr;
    const bool lShown = QTest::qWaitFor(
        [&] {
          return (lRoot->GetState() & (rsScanning | rsScanFinished)) == rsScanFinished && lRoot->GetRootFolder() &&
                 fForm->CurrentRoot() == lRoot;
        },
        cGuardMs);
    EXPECT_TRUE(lShown) << qPrintable(pPath);
    return lRoot;
  }
  // The node of pPath in pRoot's tree (its folders read as needed).
  static Ref<IHierarchicalElement> Node(const Ref<IHierarchicalRoot>& pRoot, const QString& pPath)
  {
    return pRoot->GetElementByPath(pPath, true, {htFolder}, nullptr);
  }
  // Makes pNode the current node as a click in the tree does (the tree shows it first) and
  // waits for it.
  bool Select(const Ref<IHierarchicalElement>& pNode)
  {
    const Ref<IDirectoryTreePresenter> lTree = DirectoryTreePresenter(*fForm);
    if (!lTree || !pNode)
      return false;
    lTree->NavigateToPath(pNode->GetFullPath());
    return QTest::qWaitFor([&] { return fForm->CurrentNode() == pNode; }, cGuardMs);
  }

  QTemporaryDir fFolders;
  Ref<TActionTestDialogs> fDialogs;
};
