// What the folder list's command tests share: a shown list over a temporary folder with a
// folder, two files and a link, under the fatal model tester, with the program's clipboard
// source and file-operation engine; keys, editors and the wait for an operation's report.
#pragma once

#include "gui/shell/Qiv.Shell.Controls.BackgroundMenu.h"
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"
#include "gui/shell/Qiv.Shell.Controls.ShellList.h"
#include "platform/Platform.FileNames.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "shellitems/Qiv.Shell.Clipboard.h"
#include "tests/gui/foundation/UITestSupport.h"
#include "tests/presenters/DragDropTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

// Upper bound for background work; never a measure of speed.
inline constexpr int cCommandGuardMs = 30000;

inline void WriteListFile(const QString& pPath, const QByteArray& pContent = "x")
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly)) << qPrintable(pPath);
  lFile.write(pContent);
}

// The verbs of a menu's actions, sub-menus included, in menu order.
inline QStringList VerbsOf(const QMenu* pMenu)
{
  QStringList lVerbs;
  for (QAction* lAction : pMenu->actions()) {
    if (lAction->menu())
      lVerbs += VerbsOf(lAction->menu());
    else if (!ContextMenuVerbOf(lAction).isEmpty())
      lVerbs.append(ContextMenuVerbOf(lAction));
  }
  return lVerbs;
}

inline QAction* ActionCaptioned(const QMenu* pMenu, const QString& pCaption)
{
  for (QAction* lAction : pMenu->actions())
    if (QString(lAction->text()).remove(u'&') == pCaption)
      return lAction;
  return nullptr;
}

// Every OnOperation report of a control, kept in order: one may arrive before a test waits
// for it. Declared before the control it is attached to, so that the control goes first.
class TOperationReports
{
public:
  template <class TControl>
  void Attach(TControl& pControl)
  {
    pControl.OnOperation = [this](QObject*, TQivShellOperations pOperations, const QStringList& pFiles,
                                  const QString& pDestination) {
      fReports.append({pOperations, pFiles, pDestination});
      if (fWaiting)
        fWaiting->quit();
    };
  }
  // The next report not taken yet, waited for when it has not come; false when none came
  // within pGuardMs.
  bool Next(int pGuardMs, TQivShellOperations& pOperations, QStringList& pFiles, QString& pDestination)
  {
    if (fReports.isEmpty()) {
      QEventLoop lLoop;
      fWaiting = &lLoop;
      QTimer::singleShot(pGuardMs, &lLoop, &QEventLoop::quit);
      lLoop.exec();
      fWaiting = nullptr;
    }
    if (fReports.isEmpty())
      return false;
    const TReport lReport = fReports.takeFirst();
    pOperations = lReport.Operations;
    pFiles = lReport.Files;
    pDestination = lReport.Destination;
    return true;
  }
  // The reports not taken yet.
  qsizetype Pending() const { return fReports.size(); }
  void Clear() { fReports.clear(); }

private:
  struct TReport
  {
    TQivShellOperations Operations;
    QStringList Files;
    QString Destination;
  };
  QList<TReport> fReports;
  QEventLoop* fWaiting = nullptr;
};

// What the shell commands use in a test: the program's drop services, its clipboard source,
// and a dialog host that records what it is asked (returned; the fixture's TearDown sets the
// source and the host back to nothing).
inline Ref<TRecordingWebPageHost> UseCommandServices()
{
  DragDropTest::RegisterDropServices();
  SetRemoteClipboardSource(&TQivShellClipboard::ReadWindowClipboard);
  Ref<TRecordingWebPageHost> lHost = Make<TRecordingWebPageHost>();
  TDialog::SetHost(lHost);
  return lHost;
}

// A folder list over a temporary folder: "docs" (a folder), "a.txt", "b.txt", a link to
// "docs", under the fatal model tester, with the clipboard source of the program.
class ShellListCommands : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fHost = UseCommandServices();
    fFolder = fTemp.path() + QStringLiteral("/list");
    ASSERT_TRUE(QDir().mkpath(fFolder + QStringLiteral("/docs/inner")));
    WriteListFile(fFolder + QStringLiteral("/a.txt"), "alpha");
    WriteListFile(fFolder + QStringLiteral("/b.txt"), "beta");
    ASSERT_EQ(::symlink(EncodeFileName(fFolder + QStringLiteral("/docs")).constData(),
                        EncodeFileName(fFolder + QStringLiteral("/docs-link")).constData()),
              0);
    fList = std::make_unique<TQivShellList>();
    fTester = std::make_unique<QAbstractItemModelTester>(fList->Model(),
                                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    fReports.Attach(*fList);
    fList->resize(500, 400);
    fList->show();
    Show(fFolder);
  }
  void TearDown() override
  {
    QGuiApplication::clipboard()->clear();
    fTester.reset();
    fList.reset();
    SetRemoteClipboardSource(nullptr);
    TDialog::SetHost(nullptr);
  }

  // Shows pFolder, read afresh, and waits until its rows are filled.
  void Show(const QString& pFolder)
  {
    QSignalSpy lFilled(fList.get(), &TQivShellList::ItemsFilled);
    if (fList->Path() == pFolder && fList->Model()->Count() > 1)
      fList->FullRefresh(); // setting the folder shown already keeps its rows
    else
      fList->SetPath(pFolder);
    ASSERT_TRUE(lFilled.count() > 0 || lFilled.wait(cCommandGuardMs));
  }
  int Row(const QString& pName) const { return fList->Model()->RowOfName(EncodeFileName(pName)); }
  void Select(const QStringList& pNames) { fList->SetSelectedFiles(pNames); }
  void Press(int pKey, Qt::KeyboardModifiers pModifiers = Qt::NoModifier)
  {
    QTest::keyClick(fList.get(), Qt::Key(pKey), pModifiers);
  }
  // Escape in the open caption editor, as a user leaves it.
  void LeaveEditor()
  {
    QWidget* lEditor = fList->indexWidget(fList->currentIndex());
    ASSERT_NE(lEditor, nullptr);
    QTest::keyClick(lEditor, Qt::Key_Escape);
    EXPECT_FALSE(fList->IsEditing());
  }
  // The next report of OnOperation not taken yet, waited for when it has not come; false
  // when none came within the guard time.
  bool WaitForOperation(TQivShellOperations& pOperations, QStringList& pFiles, QString& pDestination)
  {
    return fReports.Next(cCommandGuardMs, pOperations, pFiles, pDestination);
  }
  // Waits until the row of pName is listed.
  bool WaitForRow(const QString& pName)
  {
    QSignalSpy lAdded(fList.get(), &TQivShellList::ItemAdded);
    while (Row(pName) < 0)
      if (!lAdded.wait(cCommandGuardMs))
        return false;
    return true;
  }

  TOperationReports fReports;
  QTemporaryDir fTemp;
  QString fFolder;
  Ref<TRecordingWebPageHost> fHost;
  std::unique_ptr<TQivShellList> fList;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};
