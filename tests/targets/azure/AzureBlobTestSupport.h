// What the Blob service target's tests share: azurite on 127.0.0.1 with the HTTP layer's
// settings pointing the target at it (restored when the fixture goes), and blobs put there
// through the program's own client.
#pragma once

#include "core/net/Qiv.Net.HTTP.Client.h"
#include "platform/Platform.FileNames.h"
#include "settings/Korvalin.Options.h"
#include "targets/azure/Qiv.Azure.BlobClient.h"
#include "tests/support/CloudTestPeers.h"
#include "tests/support/TestSupport.h"

#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The blob service at pEndpoint for the Blob service target of this process.
class TAzureEndpointScope
{
public:
  explicit TAzureEndpointScope(const QString& pEndpoint)
      : fPrevious(TNetSettings::Current())
  {
    auto lSettings = std::make_shared<TNetSettings>(*fPrevious);
    lSettings->AzureBlobEndpoint = pEndpoint;
    TNetSettings::SetCurrent(std::move(lSettings));
  }
  ~TAzureEndpointScope() { TNetSettings::SetCurrent(fPrevious); }
  TAzureEndpointScope(const TAzureEndpointScope&) = delete;
  TAzureEndpointScope& operator=(const TAzureEndpointScope&) = delete;

private:
  std::shared_ptr<const TNetSettings> fPrevious;
};

class AzureBlobPeerTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_FIXTURE(StartPeer(fPeer));
    // The settings of a run without a window, read from a folder of their own (the sign-in
    // reads the login store; no dialog is shown).
    ASSERT_TRUE(fSettingsHome.isValid());
    fConfigHome = std::make_unique<TScopedEnvironmentVariable>("XDG_CONFIG_HOME", EncodeFileName(fSettingsHome.path()));
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    TQIVCommonGlobalOptions::SetSilentMode(true);
    fEndpoint = std::make_unique<TAzureEndpointScope>(fPeer.Endpoint());
  }
  void TearDown() override
  {
    fEndpoint.reset();
    TQIVCommonGlobalOptions::SetSilentMode(false);
    fSettings = nullptr;
    fConfigHome.reset();
  }

  static TAzureConnectionInfo Account(const QString& pKey = TAzuriteTestPeer::Key())
  {
    TAzureConnectionInfo lConnection;
    lConnection.AccountName = TAzuriteTestPeer::Account();
    lConnection.AccountKey = pKey;
    return lConnection;
  }
  // A new container holding pBlobs (name to content).
  static void MakeContainer(const QString& pContainer, const QMap<QString, QByteArray>& pBlobs)
  {
    const TAzureBlobService lClient(Account());
    TCloudResponseInfo lResponse;
    lClient.CreateContainer(pContainer, lResponse);
    ASSERT_EQ(lResponse.StatusCode, 201) << lResponse.StatusMessage.toStdString();
    for (auto lBlob = pBlobs.cbegin(); lBlob != pBlobs.cend(); ++lBlob) {
      lClient.PutBlockBlob(pContainer, lBlob.key(), lBlob.value(), lResponse);
      ASSERT_EQ(lResponse.StatusCode, 201) << lBlob.key().toStdString() << lResponse.StatusMessage.toStdString();
    }
  }
  // Every blob of pContainer: name to size.
  static QMap<QString, qint64> BlobsOf(const QString& pContainer)
  {
    const TAzureBlobService lClient(Account());
    QMap<QString, qint64> lBlobs;
    QString lMarker;
    do {
      TCloudResponseInfo lResponse;
      const TAzureBlobListing lPage = lClient.ListBlobs(pContainer, QString(), QString(), lMarker, 5000, lResponse);
      EXPECT_EQ(lResponse.StatusCode, 200);
      for (const TAzureBlobItem& lBlob : lPage.Blobs)
        lBlobs.insert(lBlob.Name, ValueOf(lBlob.Properties, QStringLiteral("Content-Length")).toLongLong());
      lMarker = lPage.NextMarker;
    } while (!lMarker.isEmpty());
    return lBlobs;
  }

  TAzuriteTestPeer fPeer;
  QTemporaryDir fSettingsHome;
  std::unique_ptr<TScopedEnvironmentVariable> fConfigHome;
  Ref<TGlobalOptions> fSettings;
  std::unique_ptr<TAzureEndpointScope> fEndpoint;
};
