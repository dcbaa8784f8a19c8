// What the SharePoint target's tests share: the fake SharePoint site of
// tests/peers/sharepoint-fake.py on 127.0.0.1 (a port it picks and prints), its data and
// logs in a temporary folder of its own, stopped by process id when the object goes; and the
// settings of a run without a window, read from a folder of the test's own.
#pragma once

#include "core/net/Qiv.Net.HTTP.Client.h"
#include "platform/Platform.FileNames.h"
#include "settings/Korvalin.Options.h"
#include "tests/support/CloudTestPeers.h"
#include "tests/support/TestPeerProcess.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TSharePointFakePeer
{
public:
  static std::string UnavailableReason()
  {
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? std::string() : "/usr/bin/python3 is missing";
  }
  // Starts the fake with pOptions (see the script's head).
  bool Start(const QStringList& pOptions, std::string& pWhyNot)
  {
    if (!fFolder.isValid()) {
      pWhyNot = "no temporary folder for the fake";
      return false;
    }
    const QStringList lCommand = QStringList{QStringLiteral("/usr/bin/python3"),
                                             TestPeersFolder() + QStringLiteral("/sharepoint-fake.py"),
                                             QStringLiteral("--dump"),
                                             DumpFile(),
                                             QStringLiteral("--log"),
                                             LogFile()} +
                                 pOptions;
    TPeerReadiness lReady;
    lReady.Printed = "sharepoint-fake ready\n";
    if (!fProcess.Start(lCommand, {QByteArrayLiteral("PYTHONIOENCODING=utf-8")}, lReady, pWhyNot))
      return false;
    const QByteArray& lPrinted = fProcess.Printed();
    const QByteArray lListening = "sharepoint-fake listening on 127.0.0.1:";
    const qsizetype lLine = lPrinted.indexOf(lListening);
    const qsizetype lEnd = lPrinted.indexOf('\n', lLine);
    fPort =
        lLine < 0 || lEnd < 0 ? 0 : lPrinted.mid(lLine + lListening.size(), lEnd - lLine - lListening.size()).toInt();
    if (fPort <= 0) {
      pWhyNot = "the fake printed no port: " + lPrinted.toStdString();
      fProcess.Stop();
      return false;
    }
    return true;
  }
  void Stop() noexcept { fProcess.Stop(); }
  int Port() const { return fPort; }
  // The address of the fake's library (or of pPath below the site's host).
  QString Address(const QString& pPath = QStringLiteral("/sites/team/Docs")) const
  {
    return QStringLiteral("sharepoint:http://127.0.0.1:%1").arg(fPort) + pPath;
  }
  QString DumpFile() const { return fFolder.filePath(QStringLiteral("tree.txt")); }
  QString LogFile() const { return fFolder.filePath(QStringLiteral("requests.txt")); }
  // The tree the fake serves: file paths (below the library) to sizes, and folder paths.
  struct TTree
  {
    QMap<QString, qint64> Files;
    QSet<QString> Folders;
  };
  TTree Tree(const QString& pLibrary = QStringLiteral("/sites/team/Docs/")) const
  {
    TTree lTree;
    QFile lFile(DumpFile());
    if (!lFile.open(QIODevice::ReadOnly))
      return lTree;
    for (const QByteArray& lLine : lFile.readAll().split('\n')) {
      const QStringList lFields = QString::fromUtf8(lLine).split(u'\t');
      if (lFields.size() >= 2 && lFields[1].startsWith(pLibrary)) {
        if (lFields[0] == u"D")
          lTree.Folders.insert(lFields[1].mid(pLibrary.size()) + u'/');
        else if (lFields[0] == u"F" && lFields.size() == 3)
          lTree.Files.insert(lFields[1].mid(pLibrary.size()), lFields[2].toLongLong());
      }
    }
    return lTree;
  }
  // The fake's request log: "time method target status" per line.
  QStringList Requests() const
  {
    QFile lFile(LogFile());
    if (!lFile.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(lFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

  // How many lines of the request log hold pWhat.
  int CountOf(const QString& pWhat) const
  {
    int lCount = 0;
    for (const QString& lLine : Requests())
      if (lLine.contains(pWhat))
        ++lCount;
    return lCount;
  }

private:
  QTemporaryDir fFolder;
  int fPort = 0;
  TPeerProcess fProcess;
};

// The settings of a run without a window, from a folder of their own (the sign-in reads the
// login store; no dialog is shown).
class SharePointPeerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fSettingsHome.isValid());
    fConfigHome = std::make_unique<TScopedEnvironmentVariable>("XDG_CONFIG_HOME", EncodeFileName(fSettingsHome.path()));
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    TQIVCommonGlobalOptions::SetSilentMode(true);
    fNetSettings = TNetSettings::Current();
  }
  void TearDown() override
  {
    TNetSettings::SetCurrent(fNetSettings);
    TQIVCommonGlobalOptions::SetSilentMode(false);
    fSettings = nullptr;
    fConfigHome.reset();
  }
  // Changes the HTTP layer's settings for the rest of the test.
  template <class F>
  void ChangeNetSettings(F&& pChange)
  {
    auto lSettings = std::make_shared<TNetSettings>(*TNetSettings::Current());
    pChange(*lSettings);
    TNetSettings::SetCurrent(std::move(lSettings));
  }

  QTemporaryDir fSettingsHome;
  std::unique_ptr<TScopedEnvironmentVariable> fConfigHome;
  Ref<TGlobalOptions> fSettings;
  std::shared_ptr<const TNetSettings> fNetSettings;
};
