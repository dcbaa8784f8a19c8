// Shared support of the duplicate-search tests: groups as sets of sets of paths, the
// groups the peers jdupes and rmlint find in a folder (each test skips with the reason when
// one is missing), the generator bench/make-dupes, and a hostile set of awkward duplicates.
#pragma once

#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <unistd.h>

namespace DuplicatesTest {

// Groups of paths (the file-system bytes of each path), order ignored at both levels.
using TGroups = std::set<std::set<std::string>>;

// The groups of fdupes-style text: one path a line, groups separated by empty lines.
inline TGroups GroupsOfFdupesText(const QByteArray& pText)
{
  TGroups lGroups;
  std::set<std::string> lGroup;
  for (const QByteArray& lLine : pText.split('\n')) {
    if (lLine.isEmpty()) {
      if (lGroup.size() > 1)
        lGroups.insert(lGroup);
      lGroup.clear();
    } else {
      lGroup.insert(lLine.toStdString());
    }
  }
  if (lGroup.size() > 1)
    lGroups.insert(lGroup);
  return lGroups;
}

// pGroups without the paths pLeftOut (groups left with one member go).
inline TGroups GroupsWithout(const TGroups& pGroups, const std::set<std::string>& pLeftOut)
{
  TGroups lResult;
  for (const std::set<std::string>& lGroup : pGroups) {
    std::set<std::string> lKept;
    for (const std::string& lPath : lGroup)
      if (!pLeftOut.count(lPath))
        lKept.insert(lPath);
    if (lKept.size() > 1)
      lResult.insert(lKept);
  }
  return lResult;
}

// Why a peer cannot run here; empty when it can.
inline std::string PeerUnavailableReason(const char* pProgram)
{
  const std::string lPath = std::string("/usr/bin/") + pProgram;
  return ::access(lPath.c_str(), X_OK) == 0
             ? std::string()
             : lPath + " is needed as the oracle of the duplicate groups (scripts/setup installs it)";
}

inline TGroups JdupesGroups(const QString& pFolder)
{
  const TProgramRun lRun =
      RunProgram(QStringLiteral("/usr/bin/jdupes"), {QStringLiteral("-r"), QStringLiteral("-q"), pFolder});
  EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
  return GroupsOfFdupesText(lRun.Output);
}

// rmlint writes its fdupes-style list to pListFile (in the test's own folder).
inline TGroups RmlintGroups(const QString& pFolder, const QString& pListFile)
{
  const TProgramRun lRun =
      RunProgram(QStringLiteral("/usr/bin/rmlint"), {QStringLiteral("-T"), QStringLiteral("df"), QStringLiteral("-o"),
                                                     QStringLiteral("fdupes:") + pListFile, pFolder});
  EXPECT_TRUE(lRun.Started && !lRun.TimedOut) << lRun.Errors.toStdString();
  QFile lList(pListFile);
  EXPECT_TRUE(lList.open(QIODevice::ReadOnly)) << pListFile.toStdString();
  return GroupsOfFdupesText(lList.readAll());
}

inline void WriteDuplicateFile(const QString& pPath, const QByteArray& pContent)
{
  QDir().mkpath(pPath.left(pPath.lastIndexOf(u'/')));
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly)) << pPath.toStdString();
  ASSERT_EQ(lFile.write(pContent), pContent.size());
}

// pContent with its last byte changed.
inline QByteArray LastByteChanged(QByteArray pContent)
{
  pContent[pContent.size() - 1] = char(pContent.at(pContent.size() - 1) ^ 0xFF);
  return pContent;
}

// Bytes that differ from those of another seed from the first byte on.
inline QByteArray DuplicateContent(int pSize, int pSeed)
{
  QByteArray lBytes(pSize, Qt::Uninitialized);
  uint32_t lState = 2654435761u * uint32_t(pSeed + 1);
  for (int i = 0; i < pSize; ++i) {
    lState = lState * 1664525u + 1013904223u;
    lBytes[i] = char(lState >> 24);
  }
  return lBytes;
}

// The hostile set below pFolder for a first-pass read length of pReadLength bytes: empty
// files, files of exactly the read length and one byte more (equal ones, and one of the
// same size differing in its last byte), names with blanks and quotes, and files of a size
// of their own. Answers the path of "a copy.bin", a member of a pair, for fault injection.
inline QString BuildHostileDuplicates(const QString& pFolder, int pReadLength)
{
  const auto In = [&pFolder](const char* pName) { return pFolder + u'/' + QString::fromUtf8(pName); };
  WriteDuplicateFile(In("empty one"), QByteArray());
  WriteDuplicateFile(In("sub/empty two"), QByteArray());
  const QByteArray lExact = DuplicateContent(pReadLength, 1);
  WriteDuplicateFile(In("exact"), lExact);
  WriteDuplicateFile(In("sub/exact 'copy'"), lExact);
  WriteDuplicateFile(In("sub/exact \"last byte\""), LastByteChanged(lExact));
  const QByteArray lLonger = DuplicateContent(pReadLength + 1, 2);
  WriteDuplicateFile(In("longer"), lLonger);
  WriteDuplicateFile(In("deep/er/longer copy"), lLonger);
  WriteDuplicateFile(In("deep/longer last"), LastByteChanged(lLonger));
  const QByteArray lPair = DuplicateContent(3000, 3);
  WriteDuplicateFile(In("a copy.bin"), lPair);
  WriteDuplicateFile(In("sub/it's a \"copy\" too.bin"), lPair);
  WriteDuplicateFile(In("sub/third copy.bin"), lPair);
  WriteDuplicateFile(In("same size other"), DuplicateContent(3000, 4));
  WriteDuplicateFile(In("alone"), DuplicateContent(777, 5));
  return In("a copy.bin");
}

// bench/make-dupes, beside the scripts folder that CMake tells the test support.
inline QString MakeDupesScriptPath()
{
  const QString lMakeTree = MakeTreeScriptPath();
  return lMakeTree.left(lMakeTree.lastIndexOf(u'/')) + QStringLiteral("/../bench/make-dupes");
}

// Builds a make-dupes set at pFolder; the outcome says why not when it cannot run (no
// interpreter) or failed (ASSERT_FIXTURE).
inline TFixtureOutcome BuildMakeDupesSet(const QString& pFolder, const QStringList& pOptions)
{
  if (::access("/usr/bin/python3", X_OK) != 0)
    return {"/usr/bin/python3 is needed to run bench/make-dupes", {}};
  TProgramOptions lOptions;
  lOptions.Timeout = std::chrono::minutes(10);
  const TProgramRun lRun =
      RunProgram(QStringLiteral("/usr/bin/python3"), QStringList{MakeDupesScriptPath(), pFolder} + pOptions, lOptions);
  if (!lRun.Succeeded())
    return {{}, "bench/make-dupes failed: " + lRun.Errors.toStdString()};
  return {};
}

} // namespace DuplicatesTest
