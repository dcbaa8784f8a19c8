// One run of the bulk renamer's core as a program of its own, so that a script can measure
// it against Debian's rename (bench/renamer-vs-rename):
//
//   bench_renamer FOLDER FROM TO [--undo SCRIPT] [--log FILE]
//
// The rename set is every entry of FOLDER (not below it), in the order the folder lists
// them; the one rule replaces every FROM by TO in the whole name (letter case ignored, as
// the renamer's replace rule does). The preview, the check and the renames are those of the
// renamer's window: each name renamed relative to the opened folder, never over an existing
// name.
//
// --undo SCRIPT: the undo script (replaced); --log FILE: the operation log.
//
// The last line printed is "renamed=N failed=N". Exit code 0 when nothing failed, 1 when
// something did or the run was refused, 2 for a usage error.
#include "core/base/Qiv.Exceptions.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "windows/renamer/Korvalin.Renamer.Core.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
  QCoreApplication lApp(argc, argv);
  QStringList lArguments = QCoreApplication::arguments();
  lArguments.removeFirst();
  TRenameOptions lOptions;
  QStringList lPositional;
  for (qsizetype i = 0; i < lArguments.size(); ++i) {
    if ((lArguments[i] == QLatin1String("--undo") || lArguments[i] == QLatin1String("--log")) &&
        i + 1 < lArguments.size()) {
      (lArguments[i] == QLatin1String("--undo") ? lOptions.UndoScript : lOptions.LogFile) = lArguments[i + 1];
      ++i;
    } else
      lPositional << lArguments[i];
  }
  if (lPositional.size() != 3) {
    std::fprintf(stderr, "usage: bench_renamer FOLDER FROM TO [--undo SCRIPT] [--log FILE]\n");
    return 2;
  }
  const QString lFolder = lPositional[0];
  QStringList lPaths;
  const int lErrno = ListFolder(lFolder, TFollowLinks::No, [&](int, const char* pName, unsigned char) {
    lPaths << lFolder + u'/' + DecodeFileName(pName);
    return true;
  });
  if (lErrno != 0) {
    std::fprintf(stderr, "bench_renamer: cannot list %s: errno %d\n", qPrintable(lFolder), lErrno);
    return 1;
  }
  TRenamerCore lCore;
  lCore.LoadPaths(lPaths);
  lCore.SetRules({TRenamingConfiguration::CreateReplaceRuleConfiguration(lPositional[1], lPositional[2],
                                                                         FileNameAndExtension, false, true)});
  try {
    const TRenameOutcome lOutcome = lCore.Execute(lOptions);
    if (lOutcome.Refused())
      std::fprintf(stderr, "%s\n", qPrintable(lOutcome.CollisionMessage()));
    std::printf("renamed=%d failed=%d\n", lOutcome.RenamedCount, lOutcome.FailedCount);
    return lOutcome.Refused() || lOutcome.FailedCount > 0 ? 1 : 0;
  } catch (const Exception& lError) {
    std::fprintf(stderr, "bench_renamer: %s\n", qPrintable(lError.Message()));
    return 1;
  }
}
