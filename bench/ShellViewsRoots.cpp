// --roots: the folder tree built offscreen with its roots, one "caption<TAB>path" line per
// top-level node in the tree's order (Computer has no path: its line ends with the tab).
#include "bench/ShellViews.h"
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"
#include "platform/Platform.FileNames.h"

#include <QCoreApplication>
#include <cstdio>

int RunRootsMode()
{
  TQivShellTree lTree;
  lTree.PopulateRoots();
  lTree.show();
  QCoreApplication::processEvents();
  const TQivShellTreeModel& lModel = *lTree.ShellModel();
  for (int lRow = 0; lRow < lModel.rowCount(); ++lRow) {
    const TQivShellTreeNode* lNode = lModel.NodeOf(lModel.index(lRow, 0));
    // Captions and paths through the file-name codec: a name's bytes come out as they are.
    const QByteArray lLine = EncodeFileName(lNode->Caption) + '\t' + EncodeFileName(lNode->Path()) + '\n';
    std::fwrite(lLine.constData(), 1, size_t(lLine.size()), stdout);
  }
  std::fflush(stdout);
  return 0;
}
