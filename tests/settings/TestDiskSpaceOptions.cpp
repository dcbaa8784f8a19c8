/*
 * Tests the disk-space settings object: defaults, setter rules, change notifications, the settings
 * file, registry-backed values, elevation and the file managers' menus. Most tests make an object
 * with the fixture's Create, call setters and read the result back from the object or from the
 * static snapshots it publishes to, such as TModelSettings, TNetSettings and TCertificateSettings.
 * The first object made while no global instance is set becomes that instance, and several effects
 * depend on it. Snapshots, hooks and switches outlive the objects, so tests that change them put
 * them back, and a new test has to do the same.
 */
#include "classification/content/Qiv.SearchUtils.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/system/Qiv.Registry.h"
#include "core/system/Qiv.System.Process.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "expressions/Qiv.Expressions.h"
#include "platform/Platform.Desktop.h"
#include "platform/Platform.FileNames.h"
#include "reports/text/Qiv.XLSReadWrite.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDomDocument>
#include <QFile>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Answers IsSimpleMode as told.
class TSimpleModeOptions : public TQIVDiskSpaceGlobalOptions
{
public:
  using TQIVDiskSpaceGlobalOptions::TQIVDiskSpaceGlobalOptions;
  bool IsSimpleMode() const override { return true; }
};

// A dialog host that answers task dialogs with a fixed button and remembers them.
class TTaskDialogAnswerHost : public TCapturingDialogHost, public virtual IQivTaskDialogHost
{
public:
  // Every task dialog gets this one answer. The base class alone does not implement
  // IQivTaskDialogHost, so a plain TCapturingDialogHost stands for a program that cannot ask at
  // all; CheckStartAsAdmin uses both kinds.
  explicit TTaskDialogAnswerHost(int pAnswer)
      : fAnswer(pAnswer)
  {
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    Dialogs.append(pProperties);
    return fAnswer;
  }
  QList<TTaskDialogProperties> Dialogs;

private:
  int fAnswer;
};

// Fixture for the disk-space settings: makes objects on one file in the temporary folder, writes
// such files by hand and counts change notifications. The counters belong to the fixture and not
// to an object, so tests that loop over cases set fChanges to 0 for each new object.
class DiskSpaceOptionsTest : public TSettingsTestBase
{
protected:
  // Clears static state before the base class takes down the dialog host and folders. The
  // elevated-start hook may refer to locals of the finished test, and a kept model snapshot would
  // show its values to the next one. TNetSettings and TCertificateSettings are not reset here;
  // tests changing them restore them.
  void TearDown() override
  {
    TQIVDiskSpaceGlobalOptions::SetElevatedStart(nullptr);
    TModelSettings::SetCurrent(nullptr);
    TSettingsTestBase::TearDown();
  }

  QString File() const { return fTemp.path() + QStringLiteral("/DiskSpace.xml"); }

  template <class T = TQIVDiskSpaceGlobalOptions>
  Ref<T> Create(bool pRead = false) const
  {
    // T lets a test make a subclass on the same file. Nothing is saved at the object's end because
    // of sbdNever; with pRead the file is loaded during construction, so the reading test has to
    // write it first.
    return Make<T>(nullptr, TGlobalOptionsConfig::Create(File(), sbdNever, 0, pRead));
  }

  // Counts the notifications and remembers the last level.
  void Watch(TQIVDiskSpaceGlobalOptions& pOptions)
  {
    // Each call adds one more handler, so watching one object twice would count its changes twice.
    // The handler refers to the fixture, which outlives the settings objects local to a test body.
    pOptions.OnChange().Add([this](TObject*, TUpdateLevel pLevel) {
      ++fChanges;
      fLastLevel = pLevel;
    });
  }

  // Returns void because ASSERT_TRUE needs a void function. Truncating drops the text of an
  // earlier case, which matters where a loop writes the same file again.
  void WriteFile(const QString& pText) const
  {
    QFile lFile(File());
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lFile.write(pText.toUtf8());
  }

  // A settings file of the given format version holding pBody.
  QString SettingsFile(const QString& pVersion, const QString& pBody) const
  {
    // AppVersion is the running program's own, so only the format version differs between cases.
    // The body goes in last: a "%" followed by a digit inside it is then not taken for a
    // placeholder.
    return QStringLiteral("<GlobalOptions Version=\"%1\" AppVersion=\"%2\">%3</GlobalOptions>")
        .arg(pVersion)
        .arg(TQivGlobalOptions::AppVersionNumber(TVersion::ProductVersion()))
        .arg(pBody);
  }

  int fChanges = 0;
  // Means something only once fChanges is above 0; before that it holds this start value.
  TUpdateLevel fLastLevel = ualRepaint;
};

} // namespace

// ---- Defaults ---------------------------------------------------------------------------

TEST_F(DiskSpaceOptionsTest, DefaultsOfTheTables)
{
  const auto lOptions = Create();
  EXPECT_EQ(lOptions->CurrentVersion(), TVersion(4, 0, 0, 0));
  EXPECT_EQ(lOptions->ViewMode(), Own(vt_Allocated));
  EXPECT_EQ(lOptions->ViewType(), vt_Allocated);
  EXPECT_EQ(lOptions->DefaultViewTypeForPercent(), Own(vt_Allocated));
  EXPECT_EQ(lOptions->SortBy(), Own(vt_Allocated));
  EXPECT_FALSE(lOptions->FilteredViewType().IsValid());
  EXPECT_EQ(lOptions->FinalExpandLevel().MetaData, Own(vt_Allocated));
  EXPECT_EQ(lOptions->FinalExpandSize(), 52428800);
  EXPECT_EQ(lOptions->FinalExpandLevel().HierarchicalObjectTypes,
            (THierarchicalObjectTypes{htFolder, htFileCollection}));
  EXPECT_EQ(lOptions->TreeMapAdditionalOptions().ToMask(), 4590u);
  EXPECT_EQ(lOptions->HistoryShowTypes(), (THistoryShowTypes{st_size, st_alloc}));
  EXPECT_EQ(lOptions->AuthTypesToTest().ToMask(), 0xFu);
  EXPECT_EQ(lOptions->HierarchicalEnumeratorOptions(), THierarchicalEnumeratorFlags{heoUseBackupPrivilege});
  // These two getters read inverted flags: the default set holds just heoUseBackupPrivilege, and
  // as neither "DontFollow" flag is in it, both answer true. FollowReparsePoints reads its flag
  // directly, so the same set makes it false.
  EXPECT_TRUE(lOptions->FollowLinkIfParentIsLink());
  EXPECT_TRUE(lOptions->FollowLinkIfAllSiblingsAreLinks());
  EXPECT_FALSE(lOptions->FollowReparsePoints());
  EXPECT_EQ(lOptions->LineHeight(), 22);
  EXPECT_EQ(lOptions->RefreshInterval(), 10000);
  EXPECT_EQ(lOptions->TooltipStyle(), TTooltipStlye::LongText);
  EXPECT_EQ(lOptions->IndicatorBarColor1(), 0x00CCF4FFu);
  EXPECT_EQ(lOptions->LimitElementHighlightColor(), 0x00D0FFFFu);
  EXPECT_EQ(lOptions->ChartColorizeColor(), 0x1FFFFFFFu);
  EXPECT_EQ(lOptions->SSHTimeOut(), 60000u);
  EXPECT_EQ(lOptions->MaxThrottleWaitTime(), 10);
  EXPECT_EQ(lOptions->IndexServerPort(), 5149);
  EXPECT_EQ(lOptions->ExportFontSize(), 32);
  EXPECT_EQ(lOptions->LastListExportType(), ffExcelSave);
  EXPECT_EQ(lOptions->ChartTypeOnChartPageID(), PresenterIDPieChart);
  EXPECT_EQ(lOptions->DefaultCostPerGB(), 1.0);
  EXPECT_TRUE(lOptions->DefaultCostUnit().endsWith(QStringLiteral("/year")));
  EXPECT_EQ(lOptions->TextExtensions(),
            QStringLiteral("*.asc;*.latex;*.log;*.nfo;*.tex;*.txt;*.1st;*.csv;*.xml;;*.csv;*.xml;*.eml"));
  // The global list of text file extensions must match the setting right after construction,
  // without any setter having run.
  EXPECT_EQ(TextFileExtensions(), lOptions->TextExtensions());
  EXPECT_EQ(lOptions->FileContentDefaultIncludes(), (QStringList{QStringLiteral("Text"), QStringLiteral("Office")}));
  EXPECT_EQ(lOptions->FileContentExcludedGroups().size(), 6);
  EXPECT_EQ(lOptions->UniChartColor(), 0x00F0B990u);
  ASSERT_EQ(lOptions->ChartColor().size(), 13);
  EXPECT_EQ(lOptions->ChartColor().first(), 0x009D7C22u);
  EXPECT_EQ(lOptions->ChartColor().last(), 0x006F1F3Bu);
  EXPECT_TRUE(lOptions->ContextMenuEntries().IsEmpty());
  EXPECT_FALSE(lOptions->ReadOnlyMode());
  EXPECT_FALSE(lOptions->ShowDetailsPlain());
  EXPECT_EQ(lOptions->IndexServerCertificateThumbprint(), QString());
  // Owned objects.
  ASSERT_NE(lOptions->Media(), nullptr);
  ASSERT_NE(lOptions->FileTypes(), nullptr);
  EXPECT_GT(lOptions->FileTypes()->GetCount(), 0);
  ASSERT_NE(lOptions->FileAges(), nullptr);
  ASSERT_NE(lOptions->Mail(), nullptr);
  EXPECT_EQ(lOptions->Mail()->Format(), mfHtml);
  EXPECT_NE(lOptions->MailTransportSettings(), nullptr);
  EXPECT_NE(lOptions->CdoTransportSettings(), nullptr);
  EXPECT_NE(lOptions->CheckAllMatchingPatterns(), nullptr);
  EXPECT_NE(lOptions->EstimatedItemCount(), nullptr);
  EXPECT_NE(lOptions->UserLogins(), nullptr);
  EXPECT_NE(lOptions->ListPresenterColumns(), nullptr);
  EXPECT_NE(lOptions->CustomColumnsMapper(), nullptr);
  // Of the object getters checked here this is the one that returns null by default, so code that
  // uses it has to allow for that.
  EXPECT_EQ(lOptions->Columns(), nullptr);
  EXPECT_FALSE(lOptions->FilesInTree());
  // The Excel writer's format is the settings' format after the defaults.
  EXPECT_EQ(ExcelSizeFormat::Get(), lOptions->SizeFormat());
}

TEST_F(DiskSpaceOptionsTest, InstanceAndAssignToGlobalInstance)
{
  // Needs a process without a global instance, so no settings object of another test may still be
  // alive at this point.
  EXPECT_THROW(TQIVDiskSpaceGlobalOptions::Instance(), EInvalidOperation);
  // Called a second time because EXPECT_THROW checks the type and drops the exception, while the
  // message has to be compared too.
  try {
    TQIVDiskSpaceGlobalOptions::Instance();
  } catch (const EInvalidOperation& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("TGlobalOptions.Instance must be assigned when calling this method, "
                                               "but it is not assigned."));
  }
  const auto lFirst = Create();
  EXPECT_EQ(TQIVDiskSpaceGlobalOptions::Instance(), lFirst.get());
  {
    const auto lSecond = Create();
    // A second object does not take over while an instance is set; that needs
    // AssignToGlobalInstance. This is what allows a dialog to edit a working copy.
    EXPECT_EQ(TQIVDiskSpaceGlobalOptions::Instance(), lFirst.get());
    lSecond->AssignToGlobalInstance();
    EXPECT_EQ(TQIVDiskSpaceGlobalOptions::Instance(), lSecond.get());
  }
  // The destroyed instance cleared itself.
  EXPECT_EQ(TQivGlobalOptions::Instance(), nullptr);
  lFirst->AssignToGlobalInstance();
  EXPECT_EQ(TQIVDiskSpaceGlobalOptions::Instance(), lFirst.get());
}

TEST_F(DiskSpaceOptionsTest, InstanceOfAnotherSettingsClassIsRefused)
{
  // A common settings object takes the global place here. Returning it as the disk-space type
  // would give callers an object of the wrong class, so Instance has to throw, and with a type
  // other than for no instance at all.
  const auto lCommon = Make<TQIVCommonGlobalOptions>(nullptr, TGlobalOptionsConfig::Create(File(), sbdNever, 0, false));
  EXPECT_THROW(TQIVDiskSpaceGlobalOptions::Instance(), EInvalidCast);
}

// ---- View mode ----------------------------------------------------------------------------

TEST_F(DiskSpaceOptionsTest, ViewModeSetterRules)
{
  struct TCase
  {
    TViewType Start;
    TViewType Set;
    TViewType ExpectedMode;
    TViewType ExpectedPercent;
    TViewType ExpectedExpandColumn;
    int ExpectedChanges;
  };
  // Row three starts on vt_Files, a count: choosing Percent moves the percent base to vt_Size,
  // while from vt_Allocated, in row four, the base stays. Its expand column is still vt_Allocated
  // because, as the last row shows, it did not follow to vt_Files in the first place.
  const TCase cCases[] = {
      {vt_Allocated, vt_Name, vt_Allocated, vt_Allocated, vt_Allocated, 0},      // not a view mode: ignored
      {vt_Allocated, vt_Allocated, vt_Allocated, vt_Allocated, vt_Allocated, 0}, // equal: ignored
      {vt_Files, vt_Percent, vt_Percent, vt_Size, vt_Allocated, 1},
      {vt_Allocated, vt_Percent, vt_Percent, vt_Allocated, vt_Allocated, 1},
      {vt_Allocated, vt_Size, vt_Size, vt_Size, vt_Size, 1},         // the expand column follows
      {vt_Allocated, vt_Files, vt_Files, vt_Files, vt_Allocated, 1}, // but not to a count
  };
  for (const TCase& lCase : cCases) {
    const auto lOptions = Create();
    // Brings the object to its start mode before Watch is called, so that this change is not
    // counted among the expected notifications.
    lOptions->SetViewType(lCase.Start);
    fChanges = 0;
    Watch(*lOptions);
    lOptions->SetViewMode(Own(lCase.Set));
    EXPECT_EQ(lOptions->ViewMode(), Own(lCase.ExpectedMode)) << lCase.Set;
    EXPECT_EQ(lOptions->DefaultViewTypeForPercent(), Own(lCase.ExpectedPercent)) << lCase.Set;
    EXPECT_EQ(lOptions->FinalExpandLevel().MetaData, Own(lCase.ExpectedExpandColumn)) << lCase.Set;
    EXPECT_EQ(fChanges, lCase.ExpectedChanges) << lCase.Set;
    // Rows that are ignored notify nobody, and fLastLevel would then hold a value from an earlier
    // row.
    if (lCase.ExpectedChanges > 0) {
      EXPECT_EQ(fLastLevel, ualQuick);
    }
  }
}

TEST_F(DiskSpaceOptionsTest, ViewModePublishesThePercentColumnToTheModel)
{
  const auto lOptions = Create();
  lOptions->SetViewMode(Own(vt_Size));
  // The snapshot is fetched through Current() again after every setter, so the check holds whether
  // publishing alters the snapshot or puts a new one in its place.
  EXPECT_EQ(TModelSettings::Current()->DefaultViewTypeForPercent, Own(vt_Size));
  lOptions->SetSizeUnit(suMega);
  EXPECT_EQ(TModelSettings::Current()->SizeFormat.SizeUnit, suMega);
}

TEST_F(DiskSpaceOptionsTest, TreeStylingSettingsArePublishedToTheModel)
{
  const auto lOptions = Create();
  lOptions->SetBoldFactor(25);
  EXPECT_EQ(TModelSettings::Current()->BoldFactor, 25);
  lOptions->SetBoldFactorType(bftSize);
  EXPECT_EQ(TModelSettings::Current()->BoldFactorType, bftSize);
  // Flips whatever the default is, so the setter always has a real change to publish; a fixed
  // value equal to the default could pass without anything being published.
  lOptions->SetColorForLongPaths(!lOptions->ColorForLongPaths());
  EXPECT_EQ(TModelSettings::Current()->ColorForLongPaths, lOptions->ColorForLongPaths());
  lOptions->SetColorForCompressed(!lOptions->ColorForCompressed());
  EXPECT_EQ(TModelSettings::Current()->ColorForCompressed, lOptions->ColorForCompressed());
  // The two colours depend on the dark mode and are compared with the getters, so the test holds
  // for either style the object starts in.
  EXPECT_EQ(TModelSettings::Current()->ColorFullCompressed, lOptions->ColorFullCompressed());
  EXPECT_EQ(TModelSettings::Current()->ColorPartialCompressed, lOptions->ColorPartialCompressed());
  EXPECT_EQ(TModelSettings::Current()->IsDarkMode, lOptions->IsDarkMode());
}

// The CA file of https requests reaches the HTTP layer from the process-wide settings only.
TEST_F(DiskSpaceOptionsTest, TheCAFileIsPublishedToTheHTTPLayer)
{
  const auto lOptions = Create();
  EXPECT_TRUE(lOptions->HTTPCAFile().isEmpty());
  // Relies on an empty CA file in the static network snapshot. The fixture does not reset that
  // snapshot, so the clearing at the end of this test is needed as well as checked.
  EXPECT_TRUE(TNetSettings::Current()->CAFile.isEmpty());
  lOptions->SetHTTPCAFile(QStringLiteral("/etc/ssl/private-ca.pem"));
  EXPECT_EQ(TNetSettings::Current()->CAFile, QStringLiteral("/etc/ssl/private-ca.pem"));
  lOptions->SetHTTPCAFile(QString());
  EXPECT_TRUE(TNetSettings::Current()->CAFile.isEmpty());
}

// The SMB port, the accounts of SMB servers and the directories of domains are stored
// settings and reach the network layer's snapshot; no password is among them.
TEST_F(DiskSpaceOptionsTest, TheSmbAndDirectorySettingsAreStoredAndPublished)
{
  const QStringList lAccounts{QStringLiteral("nas=HOME\\anna"), QStringLiteral("print=bob")};
  const QStringList lDirectories{QStringLiteral("corp.example=ldap://dc1.corp.example/;BindDn=cn=reader,dc=corp")};
  {
    // Lives in its own block: once it is destroyed the global place is free, and lRead further
    // down takes it and publishes what it reads.
    const auto lOptions = Create();
    EXPECT_EQ(lOptions->SmbPort(), 445);
    EXPECT_EQ(TNetSettings::Current()->SmbPort, 445);
    EXPECT_TRUE(TNetSettings::Current()->SmbServerAccounts.isEmpty());
    lOptions->SetSmbPort(1445);
    lOptions->SetSmbServerAccounts(lAccounts);
    lOptions->SetDomainDirectories(lDirectories);
    EXPECT_EQ(TNetSettings::Current()->SmbPort, 1445);
    EXPECT_EQ(TNetSettings::Current()->SmbServerAccounts, lAccounts);
    EXPECT_EQ(TNetSettings::Current()->DomainDirectories, lDirectories);
    lOptions->WriteOptions();
  }
  QFile lFile(File());
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QByteArray lText = lFile.readAll();
  // Looks in the raw text of the file, so the values are known to be stored before a second object
  // is asked to read them.
  EXPECT_TRUE(lText.contains("1445") && lText.contains("dc1.corp.example")) << lText.constData();
  // Replaces the published snapshot by a fresh one. Otherwise the accounts published by the first
  // object would still be there, and the last check on TNetSettings would pass even if reading
  // published nothing.
  TNetSettings::SetCurrent(std::make_shared<TNetSettings>());
  const auto lRead = Create(true);
  EXPECT_EQ(lRead->SmbPort(), 1445);
  EXPECT_EQ(lRead->SmbServerAccounts(), lAccounts);
  EXPECT_EQ(lRead->DomainDirectories(), lDirectories);
  EXPECT_EQ(TNetSettings::Current()->SmbServerAccounts, lAccounts);
  // Puts the defaults back into the network snapshot, which outlives this test; other tests in the
  // process expect port 445 and no accounts.
  lRead->SetSmbPort(445);
  lRead->SetSmbServerAccounts({});
  lRead->SetDomainDirectories({});
}

// The certificate stores' folder and update program reach the certificate layer; an empty
// program runs nothing.
TEST_F(DiskSpaceOptionsTest, TheCertificateSettingsArePublishedToTheCertificateLayer)
{
  const auto lOptions = Create();
  EXPECT_EQ(lOptions->CertificateFolder(), QStringLiteral("/usr/local/share/ca-certificates"));
  EXPECT_EQ(lOptions->CertificateUpdateProgram(), QStringLiteral("update-ca-certificates"));
  lOptions->SetCertificateFolder(QStringLiteral("ca-folder"));
  lOptions->SetCertificateUpdateProgram(QStringLiteral("record-update"));
  EXPECT_EQ(TCertificateSettings::Current().CAFolder, QStringLiteral("ca-folder"));
  // The command is a list whose first entry is the program. An empty program has to give an empty
  // list and not a list with one empty entry, as the check after the next setter shows.
  EXPECT_EQ(TCertificateSettings::Current().UpdateCommand, QStringList{QStringLiteral("record-update")});
  lOptions->SetCertificateUpdateProgram(QString());
  EXPECT_TRUE(TCertificateSettings::Current().UpdateCommand.isEmpty());
  // A default-constructed TCertificateSettings supplies the values to restore, so they are not
  // repeated here. value(0) gives an empty string if its command list is empty, where indexing
  // would fail.
  lOptions->SetCertificateFolder(TCertificateSettings().CAFolder);
  lOptions->SetCertificateUpdateProgram(TCertificateSettings().UpdateCommand.value(0));
  EXPECT_EQ(TCertificateSettings::Current().UpdateCommand, TCertificateSettings().UpdateCommand);
}

// The WebDAV target's plain-http switch and the SharePoint online host suffix reach the
// HTTP layer's snapshot, with the defaults of the snapshot itself.
TEST_F(DiskSpaceOptionsTest, TheWebDavAndSharePointSettingsArePublishedToTheHTTPLayer)
{
  const auto lOptions = Create();
  EXPECT_FALSE(lOptions->WebDavAllowPlainHttp());
  // Compares the setting with the snapshot's own default first and with the literal after that:
  // the two defaults are held in different classes and have to agree.
  EXPECT_EQ(lOptions->SharePointOnlineHostSuffix(), TNetSettings().SharePointOnlineHostSuffix);
  EXPECT_EQ(lOptions->SharePointOnlineHostSuffix(), QStringLiteral(".sharepoint.com"));
  lOptions->SetWebDavAllowPlainHttp(true);
  lOptions->SetSharePointOnlineHostSuffix(QStringLiteral(".sp.example.org"));
  EXPECT_TRUE(TNetSettings::Current()->WebDavAllowPlainHttp);
  EXPECT_EQ(TNetSettings::Current()->SharePointOnlineHostSuffix, QStringLiteral(".sp.example.org"));
  // The other values of the snapshot stay as they were.
  EXPECT_EQ(TNetSettings::Current()->AzureBlobHostSuffix, lOptions->AzureBlobHostSuffix());
  // Restores the defaults through the setters and checks them in the snapshot, which also shows
  // that turning a switch off is published and not just turning it on.
  lOptions->SetWebDavAllowPlainHttp(false);
  lOptions->SetSharePointOnlineHostSuffix(QStringLiteral(".sharepoint.com"));
  EXPECT_FALSE(TNetSettings::Current()->WebDavAllowPlainHttp);
  EXPECT_EQ(TNetSettings::Current()->SharePointOnlineHostSuffix, QStringLiteral(".sharepoint.com"));
}

// The SharePoint OAuth2 sign-in's token endpoint and application id reach the HTTP layer,
// with the snapshot's defaults (no application id: that sign-in is refused).
TEST_F(DiskSpaceOptionsTest, TheSharePointSignInEndpointAndApplicationIdArePublished)
{
  const auto lOptions = Create();
  // The default address is taken from a default-constructed snapshot, so this test does not need
  // changing when that default does.
  EXPECT_EQ(lOptions->SharePointTokenUrl(), TNetSettings().SharePointTokenUrl);
  EXPECT_TRUE(lOptions->SharePointClientId().isEmpty());
  lOptions->SetSharePointTokenUrl(QStringLiteral("https://login.example.org/t/oauth2/token"));
  lOptions->SetSharePointClientId(QStringLiteral("0b0e0c0d-1111-2222-3333-444455556666"));
  EXPECT_EQ(TNetSettings::Current()->SharePointTokenUrl, QStringLiteral("https://login.example.org/t/oauth2/token"));
  EXPECT_EQ(TNetSettings::Current()->SharePointClientId, QStringLiteral("0b0e0c0d-1111-2222-3333-444455556666"));
  // The last two setters undo the published sign-in values for the tests that follow; an empty id
  // means again that the sign-in is refused.
  lOptions->SetSharePointTokenUrl(TNetSettings().SharePointTokenUrl);
  lOptions->SetSharePointClientId(QString());
  EXPECT_TRUE(TNetSettings::Current()->SharePointClientId.isEmpty());
}

// The usage-statistics service's address reaches the HTTP layer's snapshot; its default is
// the maker's service, over https.
TEST_F(DiskSpaceOptionsTest, TheTelemetryServiceAddressIsPublishedToTheHTTPLayer)
{
  const auto lOptions = Create();
  EXPECT_EQ(lOptions->TelemetryBaseURL(), TNetSettings::DefaultTelemetryBaseUrl());
  EXPECT_TRUE(lOptions->TelemetryBaseURL().startsWith(QStringLiteral("https://")));
  // The setter publishes an http address unchanged, although the default uses https, so a local
  // service can stand in for the real one.
  lOptions->SetTelemetryBaseURL(QStringLiteral("http://127.0.0.1:8080"));
  EXPECT_EQ(TNetSettings::Current()->TelemetryBaseUrl, QStringLiteral("http://127.0.0.1:8080"));
  lOptions->SetTelemetryBaseURL(TNetSettings::DefaultTelemetryBaseUrl());
  EXPECT_EQ(TNetSettings::Current()->TelemetryBaseUrl, TNetSettings::DefaultTelemetryBaseUrl());
}

TEST_F(DiskSpaceOptionsTest, TheListsViewOptionsArePublishedToTheModel)
{
  const auto lOptions = Create();
  // No setter has run yet: the model snapshot is already filled when the object is made.
  EXPECT_EQ(TModelSettings::Current()->LimitElementHighlightColor, lOptions->LimitElementHighlightColor());
  lOptions->SetShowCheckBoxesInDetails(true);
  EXPECT_TRUE(TModelSettings::Current()->ShowCheckBoxesInDetails);
  lOptions->SetTouchMode(tmTouch);
  EXPECT_EQ(TModelSettings::Current()->TouchMode, tmTouch);
  EXPECT_TRUE(TModelSettings::Current()->AllowRenaming);
  EXPECT_TRUE(TModelSettings::Current()->PerformDefaultActionsOnFiles);
  lOptions->SetReadOnlyMode(true);
  EXPECT_TRUE(TModelSettings::Current()->ReadOnlyMode);
  EXPECT_FALSE(TModelSettings::Current()->AllowRenaming);
  EXPECT_FALSE(TModelSettings::Current()->PerformDefaultActionsOnFiles);
  // Read-only mode goes off before restricted mode comes on, so the two refusals checked next can
  // come only from restricted mode. Either mode on its own forbids renaming and default actions.
  lOptions->SetReadOnlyMode(false);
  lOptions->SetRestrictedMode(true);
  EXPECT_FALSE(TModelSettings::Current()->AllowRenaming);
  EXPECT_FALSE(TModelSettings::Current()->PerformDefaultActionsOnFiles);
}

TEST_F(DiskSpaceOptionsTest, SmallFolderSettingsArePublishedToTheModel)
{
  const auto lOptions = Create();
  lOptions->SetHideSmallFolders(true);
  EXPECT_TRUE(TModelSettings::Current()->HideSmallFolders);
  lOptions->SetFinalExpandSize(12345);
  // The expand level in the snapshot can be empty, so it is tested before the following lines look
  // inside.
  ASSERT_TRUE(TModelSettings::Current()->FinalExpandLevel);
  EXPECT_EQ(TModelSettings::Current()->FinalExpandLevel->Value, 12345.0);
  // Value holds only the 12345; Equals also covers the column and object types, so a level
  // published with the right size but the wrong column would be found.
  EXPECT_TRUE(TModelSettings::Current()->FinalExpandLevel->Equals(lOptions->FinalExpandLevel()));
  lOptions->SetHideSmallFolders(false);
  EXPECT_FALSE(TModelSettings::Current()->HideSmallFolders);
}

TEST_F(DiskSpaceOptionsTest, RefreshSettingsArePublishedAndRaiseTheModelChangeEvent)
{
  const auto lOptions = Create();
  QList<TUpdateLevel> lLevels;
  QList<int> lIntervals;
  // The handler refers to the two lists above, so it has to be unsubscribed before they go out of
  // scope, and no ASSERT may leave the test in between.
  const int lCookie = TModelSettingsChange::Subscribe([&](TUpdateLevel pUpdateLevel) {
    lLevels.append(pUpdateLevel);
    lIntervals.append(TModelSettings::Current()->RefreshInterval); // published before the event
  });
  // Four calls, three events: the first 2500 against the default 10000, the right pane, and files
  // in the tree; the repeated 2500 is dropped. Each event sees interval 2500, so the new snapshot
  // is in place before listeners run and they may read it at once.
  lOptions->SetRefreshInterval(2500);
  lOptions->SetUpdateRightPane(false);
  lOptions->SetRefreshInterval(2500); // unchanged: no event
  lOptions->SetFilesInTree(true);
  TModelSettingsChange::Unsubscribe(lCookie);
  EXPECT_EQ(lLevels, (QList<TUpdateLevel>{ualConfigChanged, ualConfigChanged, ualConfigChanged}));
  EXPECT_EQ(lIntervals, (QList<int>{2500, 2500, 2500}));
  EXPECT_FALSE(TModelSettings::Current()->UpdateRightPane);
  // FilesInTree has no field of its own in the snapshot; it shows as htFile among the object types
  // of the screen.
  EXPECT_TRUE(TModelSettings::Current()->ScreenIncludedObjectTypes.Contains(htFile));
}

TEST_F(DiskSpaceOptionsTest, ResetChartColorsClearsCustomColoursAndPublishes)
{
  const auto lOptions = Create();
  // Sets a palette, a single colour and a slice colour that all differ from the defaults, so each
  // of the three has something to be reset.
  lOptions->SetChartColor({1, 2});
  lOptions->SetUniChartColor(5);
  lOptions->CustomSliceColors()->AddOrSetValue(QStringLiteral("Videos"), 0x00112233);
  lOptions->ResetChartColors();
  EXPECT_EQ(lOptions->CustomSliceColors()->GetCount(), 0);
  EXPECT_EQ(lOptions->UniChartColor(), 0x00F0B990u);
  EXPECT_EQ(lOptions->ChartOtherSliceColor(), 0x00C0C0C0u);
  EXPECT_EQ(lOptions->ChartFreeSpaceColor(), 0x00C000C0u);
  EXPECT_EQ(lOptions->ChartColor().size(), 13);
  EXPECT_EQ(TModelSettings::Current()->ChartColors, lOptions->ChartColor());
  // The model holds its own copy of the slice colours, so clearing the dictionary is not enough:
  // the reset has to publish as well.
  EXPECT_TRUE(TModelSettings::Current()->CustomSliceColors.isEmpty());
}

TEST_F(DiskSpaceOptionsTest, FinalExpandSizeAlwaysNotifies)
{
  const auto lOptions = Create();
  Watch(*lOptions);
  // Sets the size it already has and still expects one notification. The setters in
  // CompareAndSetNotifiesOnlyChanges stay silent in that case, so this one cannot simply be moved
  // to the same helper.
  lOptions->SetFinalExpandSize(lOptions->FinalExpandSize());
  EXPECT_EQ(fChanges, 1);
  EXPECT_EQ(fLastLevel, ualConfigChanged);

  // Moves the expand column to vt_Size; the size set next must replace just the number and keep
  // that column.
  lOptions->SetViewMode(Own(vt_Size));
  lOptions->SetFinalExpandSize(1000);
  EXPECT_EQ(lOptions->FinalExpandSize(), 1000);
  EXPECT_EQ(lOptions->FinalExpandLevel().MetaData, Own(vt_Size));
}

TEST_F(DiskSpaceOptionsTest, FilesInTreeSetsScreenMediumAndExpandLevel)
{
  const auto lOptions = Create();
  Watch(*lOptions);
  lOptions->SetFilesInTree(true);
  // One setter keeps two places in step, the screen medium and the expand level. If just one were
  // changed, files would be shown in one and left out in the other.
  const THierarchicalObjectTypes lAll{htFolder, htFile, htFileCollection};
  EXPECT_TRUE(lOptions->FilesInTree());
  EXPECT_EQ(lOptions->Media()->GetItem(cmScreen)->IncludedObjectTypes(), lAll);
  EXPECT_EQ(lOptions->FinalExpandLevel().HierarchicalObjectTypes, lAll);
  // Both places change, but listeners are told once.
  EXPECT_EQ(fChanges, 1);
  lOptions->SetFilesInTree(false);
  EXPECT_FALSE(lOptions->FilesInTree());
  EXPECT_EQ(lOptions->FinalExpandLevel().HierarchicalObjectTypes,
            (THierarchicalObjectTypes{htFolder, htFileCollection}));
}

TEST_F(DiskSpaceOptionsTest, CompareAndSetNotifiesOnlyChanges)
{
  struct TCase
  {
    const char* Name;
    std::function<void(TQIVDiskSpaceGlobalOptions&, bool)> Set;
    TUpdateLevel Level;
  };
  // Each row names the update level its setter must pass on, for example ualFull for text matching
  // and ualRepaint for a gradient. The lambdas map false to the default (22 for the line height)
  // and true to another value.
  const TCase cCases[] = {
      {"ShowGridLines", [](auto& o, bool v) { o.SetShowGridLines(v); }, ualQuick},
      {"HideEmptyFolders", [](auto& o, bool v) { o.SetHideEmptyFolders(v); }, ualConfigChanged},
      {"MatchNormalizedText", [](auto& o, bool v) { o.SetMatchNormalizedText(v); }, ualFull},
      {"ChartSegmentGradient", [](auto& o, bool v) { o.SetChartSegmentGradient(v); }, ualRepaint},
      {"ReadOnlyMode", [](auto& o, bool v) { o.SetReadOnlyMode(v); }, ualConfigChanged},
      {"LineHeight", [](auto& o, bool v) { o.SetLineHeight(v ? 30 : 22); }, ualConfigChanged},
      {"DateTimeFormat", [](auto& o, bool v) { o.SetDateTimeFormat(v ? dfDateISO : dfDate); }, ualRepaint},
  };
  for (const TCase& lCase : cCases) {
    const auto lOptions = Create();
    fChanges = 0;
    Watch(*lOptions);
    // Of the three calls only the middle one changes anything, so the count must be 1: a count of
    // 2 or 3 means that equal values notify too.
    lCase.Set(*lOptions, false); // the default of each: no change
    lCase.Set(*lOptions, true);
    lCase.Set(*lOptions, true); // equal again
    EXPECT_EQ(fChanges, 1) << lCase.Name;
    EXPECT_EQ(fLastLevel, lCase.Level) << lCase.Name;
  }
  // The last row set dfDateISO on an object that is destroyed by now; the current format is
  // process-wide and keeps it.
  EXPECT_EQ(TQIVDiskSpaceGlobalOptions::CurrentDateTimeFormat(), dfDateISO);
}

TEST_F(DiskSpaceOptionsTest, EnumeratorFlagViews)
{
  const auto lOptions = Create();
  lOptions->SetFollowReparsePoints(true);
  lOptions->SetFollowLinkIfParentIsLink(false);
  lOptions->SetTrackSharePointFileVersions(true);
  // Two of the three setters turn a flag on by true, but the parent-link one adds its "DontFollow"
  // flag by false. The default heoUseBackupPrivilege must survive all three.
  EXPECT_EQ(lOptions->HierarchicalEnumeratorOptions(),
            (THierarchicalEnumeratorFlags{heoUseBackupPrivilege, heoFollowLinks, heoDontFollowLinksIfParentIsLink,
                                          heoTrackSharepointFileVersions}));
  // True removes the parent flag again while the sibling flag is added by the next call, so the
  // two must not share a bit or overwrite each other.
  lOptions->SetFollowLinkIfParentIsLink(true);
  lOptions->SetFollowLinkIfAllSiblingsAreLinks(false);
  EXPECT_TRUE(lOptions->FollowLinkIfParentIsLink());
  EXPECT_FALSE(lOptions->FollowLinkIfAllSiblingsAreLinks());
  EXPECT_TRUE(lOptions->HierarchicalEnumeratorOptions().Contains(heoDontFollowLinksIfAllSiblingsAreLinks));
}

// ---- Media, margins, chart page ---------------------------------------------------------------

TEST_F(DiskSpaceOptionsTest, DeprecatedPrintMarginsGoToThePrinterMedium)
{
  struct TCase
  {
    void (TQIVDiskSpaceGlobalOptions::*Set)(int);
    int TRect::*Side;
    int Value;
    int Expected;
  };
  // The old margins are divided by ten and cut off towards zero: 125 gives 12, 99 gives 9, 7 gives
  // 0, and -15 gives -1, not -2.
  const TCase cCases[] = {
      {&TQIVDiskSpaceGlobalOptions::SetPrintMarginLeft, &TRect::Left, 125, 12},
      {&TQIVDiskSpaceGlobalOptions::SetPrintMarginLeft, &TRect::Left, -15, -1},
      {&TQIVDiskSpaceGlobalOptions::SetPrintMarginTop, &TRect::Top, 99, 9},
      {&TQIVDiskSpaceGlobalOptions::SetPrintMarginRight, &TRect::Right, 200, 20},
      {&TQIVDiskSpaceGlobalOptions::SetPrintMarginBottom, &TRect::Bottom, 7, 0},
  };
  for (const TCase& lCase : cCases) {
    const auto lOptions = Create();
    const Ref<TMediaSettings> lPrinter = lOptions->Media()->GetItem(cmPrinter);
    // Four different margins, so that a setter writing to the wrong side, or to more than one,
    // cannot go unnoticed.
    const TRect lSeed = TRect::Create(31, 32, 33, 34);
    lPrinter->SetPrintMargins(lSeed);
    (lOptions.get()->*lCase.Set)(lCase.Value);
    TRect lExpected = lSeed;
    lExpected.*lCase.Side = lCase.Expected;
    EXPECT_EQ(lPrinter->PrintMargins(), lExpected) << lCase.Value;
  }
}

TEST_F(DiskSpaceOptionsTest, AppendtoFilesReadsTextAndWritesFiveMedia)
{
  const auto lOptions = Create();
  for (bool lValue : {true, false}) {
    lOptions->SetAppendtoFiles(lValue);
    EXPECT_EQ(lOptions->AppendtoFiles(), lValue);
    // One setting stands for five media, so all five have to follow in both directions; a medium
    // left behind would append where the user chose to overwrite.
    for (TMediaType lMedium : {cmText, cmCSV, cmHTML, cmPDF, cmExcel})
      EXPECT_EQ(lOptions->Media()->GetItem(lMedium)->AppendtoFiles(), lValue) << lMedium;
  }
  // The printer medium is not among the five. It is set to true by itself and has to stay true
  // when the shared setting goes to false.
  lOptions->Media()->GetItem(cmPrinter)->SetAppendtoFiles(true);
  lOptions->SetAppendtoFiles(false);
  EXPECT_TRUE(lOptions->Media()->GetItem(cmPrinter)->AppendtoFiles()) << "other media untouched";
}

TEST_F(DiskSpaceOptionsTest, ChartPageNeverShowsTheDetailsList)
{
  const auto lOptions = Create();
  lOptions->SetChartTypeOnChartPageID(PresenterIDScantree);
  EXPECT_EQ(lOptions->ChartTypeOnChartPageID(), PresenterIDScantree);
  // The details list is replaced by the pie chart; the call is not ignored, as then the value set
  // before, PresenterIDScantree, would remain.
  lOptions->SetChartTypeOnChartPageID(PresenterIDDetailsList);
  EXPECT_EQ(lOptions->ChartTypeOnChartPageID(), PresenterIDPieChart);
}

// ---- Size format copies --------------------------------------------------------------------

TEST_F(DiskSpaceOptionsTest, OnlyDecimalsCopiesTheSizeFormatToExcel)
{
  const auto lOptions = Create();
  // Construction has already copied the format to Excel, so it is reset first to get a known state
  // that the unit setters must leave alone.
  ExcelSizeFormat::Reset();
  const TSizeFormat lReset = ExcelSizeFormat::Get();
  lOptions->SetSizeUnit(suGiga);
  lOptions->SetIncludeUnit(iuAlways);
  EXPECT_EQ(ExcelSizeFormat::Get(), lReset);
  Watch(*lOptions);
  lOptions->SetDecimals(lOptions->Decimals()); // unchanged, still copies
  EXPECT_EQ(fChanges, 0);
  // The copy takes the whole format, not just the decimals: the giga unit and iuAlways from the
  // two earlier setters arrive together with the default of 1 decimal.
  EXPECT_EQ(ExcelSizeFormat::Get(), TSizeFormat::Create(suGiga, 1, iuAlways));
}

// ---- Command line and permissions -------------------------------------------------------------

TEST_F(DiskSpaceOptionsTest, ReadOnlySwitch)
{
  const QString cProgram = QStringLiteral("korvalin");
  struct TCase
  {
    QStringList Arguments;
    bool Expected;
  };
  // A switch without a value means true, and a following "False" turns it off. In the last row the
  // next argument is another switch and must not be read as the value.
  const TCase cCases[] = {
      {{cProgram}, false},
      {{cProgram, QStringLiteral("/READONLY")}, true},
      {{cProgram, QStringLiteral("-readonly"), QStringLiteral("True")}, true},
      {{cProgram, QStringLiteral("/READONLY"), QStringLiteral("False")}, false},
      {{cProgram, QStringLiteral("/READONLY"), QStringLiteral("/NOGUI")}, true},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TQIVDiskSpaceGlobalOptions::ReadOnlyFromCommandLine(lCase.Arguments), lCase.Expected)
        << lCase.Arguments.join(u' ').toStdString();
}

TEST_F(DiskSpaceOptionsTest, PermissionQueriesFollowTheAccessModes)
{
  const auto lOptions = Create();
  // Asks all six queries anew on each call, so one comparison covers them together for the current
  // modes. A query added here needs the 6 in the comparisons raised too.
  auto lQueries = [&] {
    return QList<bool>{lOptions->AllowDeleteHistoryPoints(),
                       lOptions->AllowRelocateHistory(),
                       lOptions->AllowClearHistory(),
                       lOptions->AllowRenaming(),
                       lOptions->PerformDefaultActionsOnFiles(),
                       lOptions->ShowExplorerContextMenuInCharts()};
  };
  EXPECT_EQ(lQueries(), QList<bool>(6, true));
  lOptions->SetReadOnlyMode(true);
  EXPECT_EQ(lQueries(), QList<bool>(6, false));
  // Drag and drop does not depend on read-only mode; it has its own switch.
  EXPECT_TRUE(lOptions->AllowDragDrop());
  lOptions->SetEnableDragDrop(false);
  EXPECT_FALSE(lOptions->AllowDragDrop());
  // Leaves restricted mode as the only one that is on, so the six refusals below are due to it
  // alone.
  lOptions->SetReadOnlyMode(false);
  lOptions->SetRestrictedMode(true);
  EXPECT_EQ(lQueries(), QList<bool>(6, false));
}

TEST_F(DiskSpaceOptionsTest, SupportedProtocolsInSimpleMode)
{
  const auto lOptions = Create<TSimpleModeOptions>();
  EXPECT_EQ(lOptions->GetSupportedProtocols(),
            (QStringList{QStringLiteral("file"), QStringLiteral("sharepoint:"), QStringLiteral("outlook:")}));
  // Made while lOptions is alive, so this object is not the global instance; the answer has to
  // come from the object asked.
  const auto lNormal = Create();
  EXPECT_EQ(lNormal->GetSupportedProtocols(), THierarchicalEnumeratorFactory::GetKnownEnumeratorsProtocols());
}

TEST_F(DiskSpaceOptionsTest, DarkModeColours)
{
  const auto lOptions = Create();
  // Sets the style explicitly, so the expected colours do not depend on the default. The getters
  // choose by style when they are read: the same object answers with other colours after the
  // switch to the dark tree.
  lOptions->SetUIStyle(TUIStyle::Light);
  EXPECT_EQ(lOptions->GetGroupBackgroundColor(), 0x00D1C2ABu);
  EXPECT_EQ(lOptions->ColorFullCompressed(), 0x00FF2020u);
  EXPECT_EQ(lOptions->ColorPartialCompressed(), 0x00A00000u);
  lOptions->SetUIStyle(TUIStyle::DarkDirectoryTree);
  EXPECT_TRUE(lOptions->IsDarkMode());
  EXPECT_EQ(lOptions->GetGroupBackgroundColor(), 0x00695D4Cu);
  EXPECT_EQ(lOptions->ColorFullCompressed(), 0x00FFDD99u);
  EXPECT_EQ(lOptions->ColorPartialCompressed(), 0x00FFBB99u);
}

TEST_F(DiskSpaceOptionsTest, ContentIncludeExpressionOrsTheDefaultGroups)
{
  const auto lOptions = Create();
  const Ref<IExpression> lExpression = lOptions->GetContentIncludeExpression();
  // Supports gives an empty reference when the expression is not a multi-expression, and the
  // ASSERT stops the test before its parts are read.
  const auto lOr = Supports<IMultiExpression>(lExpression);
  ASSERT_TRUE(lOr);
  QStringList lGroups;
  // Parts that are no string expression are passed over, so a wrong part shows as a shorter list
  // than the default groups.
  for (const Ref<IExpression>& lPart : lOr->GetSubExpressions())
    if (const auto lGroup = Supports<IStringExpression>(lPart))
      lGroups.append(lGroup->GetValue());
  EXPECT_EQ(lGroups, lOptions->FileContentDefaultIncludes());
}

// ---- Reading repairs -----------------------------------------------------------------------

TEST_F(DiskSpaceOptionsTest, ReadingRepairsOlderFiles)
{
  struct TCase
  {
    const char* Version;
    bool ExpectLegend;
  };
  for (const TCase& lCase : {TCase{"2", true}, TCase{"4", false}}) {
    // The file names only the font size, so what is set on the object before reading can change
    // only through the repairs that reading makes.
    WriteFile(SettingsFile(QString::fromLatin1(lCase.Version), QStringLiteral("<ExportFontSize>7</ExportFontSize>")));
    const auto lOptions = Create();
    // The chart legend is on while the tree map's own legend flag is taken out. Reading a version
    // 2 file carries the legend over to the tree map; with version 4 the flag was left out on
    // purpose and stays out.
    lOptions->SetChartShowLegend(true);
    TTreeMapAdditionalOptions lWithout = lOptions->TreeMapAdditionalOptions();
    lWithout.Exclude(tmoShowLegend);
    lOptions->SetTreeMapAdditionalOptions(lWithout);
    // Appending to PDF files is switched off by reading in both versions, unlike the legend, which
    // depends on the format version.
    lOptions->Media()->GetItem(cmPDF)->SetAppendtoFiles(true);
    ASSERT_TRUE(lOptions->ReadOptions(false));
    EXPECT_EQ(lOptions->ExportFontSize(), 7);
    EXPECT_EQ(lOptions->TreeMapAdditionalOptions().Contains(tmoShowLegend), lCase.ExpectLegend) << lCase.Version;
    EXPECT_FALSE(lOptions->Media()->GetItem(cmPDF)->AppendtoFiles()) << lCase.Version;
  }
}

// ---- Persistence ---------------------------------------------------------------------------

TEST_F(DiskSpaceOptionsTest, PublishedPropertiesRoundTrip)
{
  {
    const auto lOptions = Create();
    lOptions->SetUseRibbonUI(false);
    lOptions->SetExportFontSize(11);
    lOptions->SetPrefetchFiles(true);
    lOptions->SetUnloadFiles(true);
    lOptions->SetShowDrivesPanel(false);
    lOptions->SetDateTimeFormat(dfDateTimeISO);
    lOptions->SetSizeUnit(suTera);
    lOptions->SetDecimals(3);
    lOptions->SetAclStringFormat(BitVector);
    lOptions->SetEnableDragDrop(false);
    lOptions->SetTreemapEnableDragDrop(false);
    lOptions->SetShowGridLines(true);
    lOptions->SetPDFEmbedFonts(true);
    lOptions->SetThemedContextMenus(false);
    // Larger than 4294967295, the highest 32-bit value, so the timeout has to pass through the
    // file as a 64-bit number to come back whole.
    lOptions->SetSSHTimeOut(Q_UINT64_C(5000000000));
    lOptions->SetIncludeColumnHeaderWhenResizing(true);
    lOptions->SetLineHeight(40);
    lOptions->WriteOptions();
  }
  QFile lFile(File());
  ASSERT_TRUE(lFile.open(QIODevice::ReadOnly));
  const QByteArray lText = lFile.readAll();
  // The line height was set to 40 but is not stored, so the object that reads the file has to show
  // its default of 22.
  EXPECT_FALSE(lText.contains("LineHeight")) << "not stored";
  EXPECT_TRUE(lText.contains("SSHTimeOut"));

  // The ACL format is kept outside the object. It is changed to another value here, so that the
  // BitVector checked below must come from the file and not be left over from the first object.
  SetCurrentAclStringFormat(UnixEnhanced);
  const auto lRead = Create(true);
  EXPECT_FALSE(lRead->UseRibbonUI());
  EXPECT_EQ(lRead->ExportFontSize(), 11);
  EXPECT_TRUE(lRead->PrefetchFiles());
  EXPECT_TRUE(lRead->UnloadFiles());
  EXPECT_FALSE(lRead->ShowDrivesPanel());
  EXPECT_EQ(lRead->DateTimeFormat(), dfDateTimeISO);
  EXPECT_EQ(lRead->SizeUnit(), suTera);
  EXPECT_EQ(lRead->Decimals(), 3);
  EXPECT_EQ(lRead->AclStringFormat(), BitVector);
  EXPECT_FALSE(lRead->EnableDragDrop());
  EXPECT_FALSE(lRead->TreemapEnableDragDrop());
  EXPECT_TRUE(lRead->ShowGridLines());
  EXPECT_TRUE(lRead->PDFEmbedFonts());
  EXPECT_FALSE(lRead->ThemedContextMenus());
  EXPECT_EQ(lRead->SSHTimeOut(), Q_UINT64_C(5000000000));
  EXPECT_TRUE(lRead->IncludeColumnHeaderWhenResizing());
  EXPECT_EQ(lRead->LineHeight(), 22);
  // Reading the file changed the process-wide ACL format, so it is put back for later tests.
  SetCurrentAclStringFormat(UnixEnhanced);
}

TEST_F(DiskSpaceOptionsTest, ColumnIdPersistsAsRecord)
{
  const TShellColumnId lId(TFormatId::Make(0xDE632DE0, 0x4253, 0x4BAB, 0x85C4CA3BE18AA0F6ull), 7);
  const auto lStore = Make<TXMLOptionsReaderWriter>(QString(), QString(), false, false, 0, true);
  // Writes the column id under the name that reading uses below; a record has a name for the whole
  // and separate entries for its parts, here the format id and the column number.
  WriteRttiValue(lStore.get(), {}, QMetaType::fromType<TShellColumnId>(), QVariant::fromValue(lId), nullptr,
                 QStringLiteral("ViewMode"));
  const QString lXml = lStore->GetXMLString(true, QStringLiteral("ViewMode"));
  EXPECT_TRUE(lXml.contains(QStringLiteral("{DE632DE0-4253-4BAB-85C4-CA3BE18AA0F6}"))) << lXml.toStdString();
  EXPECT_TRUE(lXml.contains(QStringLiteral("Column"))) << lXml.toStdString();

  // Starts from an empty column id, so the equality at the end can hold only if reading filled
  // both the format id and the number.
  QVariant lValue = QVariant::fromValue(TShellColumnId());
  ASSERT_TRUE(ReadRttiValue(lStore.get(), QMetaType::fromType<TShellColumnId>(), {}, lValue, nullptr,
                            QStringLiteral("ViewMode")));
  EXPECT_EQ(lValue.value<TShellColumnId>(), lId);
}

// ---- Copying -------------------------------------------------------------------------------

TEST_F(DiskSpaceOptionsTest, AssignCopiesOwnedObjects)
{
  const auto lSource = Create();
  // Made second, so it is not the global instance; Assign has to work between any two objects.
  const auto lTarget = Create();
  lSource->SetExportFontSize(9); // not published here: a descendant would copy it
  lSource->SetPDFEmbedFonts(true);
  lSource->ThumbnailModes()->AddOrSetValue(PresenterIDScantree, 3);
  lSource->EstimatedItemCount()->AddOrSetValue(QStringLiteral("/data"), TItemCount{5, 2});
  lSource->FileAges()->SetAsString(QStringLiteral("2;20;200"));
  // An entry that only the target has. After Assign it must be gone, which shows that the
  // dictionary is replaced and not merged.
  lTarget->ThumbnailModes()->AddOrSetValue(PresenterIDPieChart, 1);

  lTarget->Assign(lSource.get());
  EXPECT_TRUE(lTarget->PDFEmbedFonts());
  int32_t lMode = 0;
  EXPECT_TRUE(lTarget->ThumbnailModes()->TryGetValue(PresenterIDScantree, lMode));
  EXPECT_EQ(lMode, 3);
  EXPECT_FALSE(lTarget->ThumbnailModes()->ContainsKey(PresenterIDPieChart)) << "cleared first";
  TItemCount lCount;
  EXPECT_TRUE(lTarget->EstimatedItemCount()->TryGetValue(QStringLiteral("/data"), lCount));
  EXPECT_EQ(lCount.Files, 5);
  EXPECT_TRUE(lTarget->FileAges()->EqualsTo(Ref<IEnumerable<int64_t>>(lSource->FileAges())));
  // Equal contents in a different object: if the list were shared, a later change in a working
  // copy would reach the source too.
  EXPECT_NE(lTarget->FileAges(), lSource->FileAges()) << "copied, not shared";
}

// ---- Registry-backed values ----------------------------------------------------------------

namespace {

// Puts a value under the program's default key in the temporary registry without going through the
// settings, and creates the key if needed. It is void because ASSERT_TRUE needs that.
void WriteRegistryBool(HKEY pRoot, const QString& pName, bool pValue)
{
  TRegistry lRegistry;
  lRegistry.SetRootKey(pRoot);
  ASSERT_TRUE(lRegistry.OpenKey(TQivGlobalOptions::DefaultRegPath(), true));
  lRegistry.WriteBool(pName, pValue);
}

// False both when the key and when just the value does not exist. The key is opened for reading
// only, so asking never creates it.
bool RegistryValueExists(HKEY pRoot, const QString& pName)
{
  TRegistry lRegistry(KEY_READ);
  lRegistry.SetRootKey(pRoot);
  return lRegistry.OpenKeyReadOnly(TQivGlobalOptions::DefaultRegPath()) && lRegistry.ValueExists(pName);
}

} // namespace

TEST_F(DiskSpaceOptionsTest, RegistryBackedBooleanTrueWinsAndMachineWriteDropsUserTrue)
{
  const QString cName = QStringLiteral("DisableSharePointSiteCollections");
  const auto lOptions = Create();
  EXPECT_FALSE(lOptions->GetDisableSiteCollections()) << "no keys";
  // The user has true, the machine false, and the answer is true: for these booleans a true in
  // either place is enough, whichever was written last.
  WriteRegistryBool(HKEY_CURRENT_USER, cName, true);
  WriteRegistryBool(HKEY_LOCAL_MACHINE, cName, false);
  EXPECT_TRUE(lOptions->GetDisableSiteCollections());

  // Writes false for the machine and deletes the user's true. Were that value kept, it would still
  // win and the setting could not be turned off.
  lOptions->SetDisableSiteCollections(false); // machine key writable
  EXPECT_FALSE(RegistryValueExists(HKEY_CURRENT_USER, cName));
  EXPECT_FALSE(lOptions->GetDisableSiteCollections());

  // With the machine key closed to writing the value goes to the user's key. The machine still
  // holds false from before, so the true read next can come only from the user.
  fRegistry.SetMachineWritable(false);
  lOptions->SetDisableSiteCollections(true);
  EXPECT_TRUE(RegistryValueExists(HKEY_CURRENT_USER, cName));
  EXPECT_TRUE(lOptions->GetDisableSiteCollections());
}

TEST_F(DiskSpaceOptionsTest, RegistryBackedStringsUserBeforeMachine)
{
  const auto lOptions = Create();
  EXPECT_EQ(lOptions->AADApplicationID(), QString());
  lOptions->SetAADApplicationID(QStringLiteral("machine-id")); // machine writable in tests
  // No per-user value exists, so the machine's is returned; the next check makes sure that the
  // setter did not write both.
  EXPECT_EQ(lOptions->AADApplicationID(), QStringLiteral("machine-id"));
  EXPECT_FALSE(RegistryValueExists(HKEY_CURRENT_USER, QStringLiteral("AADApplicationID")));

  fRegistry.SetMachineWritable(false);
  // Now both places hold an id. For strings the user's goes before the machine's, where for
  // booleans the true one counts.
  lOptions->SetAADApplicationID(QStringLiteral("user-id"));
  EXPECT_EQ(lOptions->AADApplicationID(), QStringLiteral("user-id"));

  // Once the machine key is writable again, the setter has to remove the user's value as well;
  // "user-id" would otherwise keep hiding the new one.
  fRegistry.SetMachineWritable(true);
  lOptions->SetAADApplicationID(QStringLiteral("new-machine-id"));
  EXPECT_EQ(lOptions->AADApplicationID(), QStringLiteral("new-machine-id")) << "the per-user value was dropped";
  EXPECT_EQ(lOptions->AADRedirectURI(), QString()) << "values are independent";
}

// ---- Style switches and elevation -----------------------------------------------------------

TEST_F(DiskSpaceOptionsTest, StyleSwitchesAreProcessWide)
{
  const auto lOptions = Create();
  // Called on an object but read through free functions: the switches belong to the process. Both
  // are turned on again below, so later tests find them enabled.
  lOptions->EnableSystemStyleHooks(false);
  lOptions->EnableTaskDialogStyles(false);
  EXPECT_FALSE(SystemStyleHooksEnabled());
  EXPECT_FALSE(TaskDialogStylesEnabled());
  lOptions->EnableSystemStyleHooks(true);
  lOptions->EnableTaskDialogStyles(true);
  EXPECT_TRUE(SystemStyleHooksEnabled());
  EXPECT_TRUE(TaskDialogStylesEnabled());
}

TEST_F(DiskSpaceOptionsTest, CheckStartAsAdmin)
{
  struct TCase
  {
    bool AlwaysStart;
    bool StartSucceeds;
    // The choices after a failed start: 100 returns false and keeps the setting, 101 returns false
    // and clears it, 102 returns true and keeps it. Without a host that can ask, the outcome is
    // that of 102, the default button.
    int Button; // 0: no task dialog host
    bool ExpectedAnswer;
    bool ExpectedAlwaysStart;
    int ExpectedStarts;
  };
  const TCase cCases[] = {
      {false, true, 100, false, false, 0}, {true, true, 100, true, true, 1},  {true, false, 100, false, true, 1},
      {true, false, 101, false, false, 1}, {true, false, 102, true, true, 1}, {true, false, 0, true, true, 1},
  };
  for (const TCase& lCase : cCases) {
    const auto lOptions = Create();
    lOptions->SetAlwaysStartAsAdministrator(lCase.AlwaysStart);
    Ref<TTaskDialogAnswerHost> lHost;
    if (lCase.Button != 0) {
      lHost = Make<TTaskDialogAnswerHost>(lCase.Button);
      TDialog::SetHost(lHost);
    }
    // Administrators are never asked: run unprivileged, report the outcome as bits.
    const int lResult = RunUnprivileged([&] {
      int lStarts = 0;
      // Takes the place of the real elevated start, so no process is launched. It refers to
      // lStarts and lCase and must not be called after this lambda has returned.
      TQIVDiskSpaceGlobalOptions::SetElevatedStart([&](const QString&, const QStringList&) {
        ++lStarts;
        return lCase.StartSucceeds;
      });
      const bool lAnswer = lOptions->CheckStartAsAdmin();
      // Looks at the dialog only where one is due, after a failed start with a host that can ask:
      // exactly one, with three command buttons and 102 as the default.
      if (lHost && lStarts > 0 && !lCase.StartSucceeds &&
          (lHost->Dialogs.size() != 1 || lHost->Dialogs.first().DefaultButton != 102 ||
           lHost->Dialogs.first().CommandButtons.size() != 3))
        return 64;
      // Bit 0 is the answer, bit 1 the setting afterwards, and the number of starts begins at bit
      // 2. Row two, a successful start, gives 1 + 2 + 4 = 7.
      return (lAnswer ? 1 : 0) | (lOptions->GetAlwaysStartAsAdministrator() ? 2 : 0) | (lStarts << 2);
    });
    ASSERT_NE(lResult, 125) << "privileges could not be dropped";
    EXPECT_EQ(lResult & 1, lCase.ExpectedAnswer ? 1 : 0) << lCase.Button;
    EXPECT_EQ((lResult >> 1) & 1, lCase.ExpectedAlwaysStart ? 1 : 0) << lCase.Button;
    EXPECT_EQ(lResult >> 2, lCase.ExpectedStarts) << lCase.Button;
    // Puts the plain host back before the next row. The last row has no task dialog host and would
    // otherwise ask the one from the row before it.
    TDialog::SetHost(fHost);
  }
}

TEST_F(DiskSpaceOptionsTest, RestartArgumentsKeepSwitchesAndAppendRoots)
{
  // "/NAME" counts as a switch only for names the program knows.
  TQivCommandLineParser::SetPublishedSettingTest([](const QString& pName) {
    // The test is static and is set back to null at the end; until then every command line parsed
    // in the process is judged by these three names.
    return QStringList{QStringLiteral("NOGUI"), QStringLiteral("SCAN"), QStringLiteral("EXPORT")}.contains(
        pName, Qt::CaseInsensitive);
  });
  // /SCAN goes together with its value /data/old, as the new roots replace it, whereas /EXPORT
  // keeps report.xlsx. The old root also begins with "/", so it is told from a switch only by its
  // name not being known.
  const QStringList lArguments{QStringLiteral("/NOGUI"), QStringLiteral("/SCAN"), QStringLiteral("/data/old"),
                               QStringLiteral("/EXPORT"), QStringLiteral("report.xlsx")};
  const QStringList lRestart = TQIVDiskSpaceGlobalOptions::RestartArguments(
      {QStringLiteral("/mnt/with blank"), QStringLiteral("/srv")}, lArguments);
  EXPECT_FALSE(lRestart.contains(QStringLiteral("/SCAN")));
  EXPECT_FALSE(lRestart.contains(QStringLiteral("/data/old")));
  EXPECT_TRUE(lRestart.contains(QStringLiteral("/NOGUI")));
  // With fewer than two entries the start position for mid would be negative, so the size is
  // checked first.
  ASSERT_GE(lRestart.size(), 2);
  EXPECT_EQ(lRestart.mid(lRestart.size() - 2),
            (QStringList{QStringLiteral("/mnt/with blank"), QStringLiteral("/srv")}));
  EXPECT_EQ(lRestart.first(), QStringLiteral("/NOGUI"));
  EXPECT_TRUE(lRestart.contains(QStringLiteral("report.xlsx"))) << "a kept switch keeps its value";
  TQivCommandLineParser::SetPublishedSettingTest(nullptr);
}

// ---- The settings file keeps the stored logins to its owner ----------------------------

TEST_F(DiskSpaceOptionsTest, TheSettingsFileIsPrivateAndSoAreTheFoldersMadeForIt)
{
  // With a umask of 0 the system takes away no permission bits, so the modes seen below are
  // exactly those the code asks for. A usual umask could hide a folder created too open.
  const mode_t lOldUmask = ::umask(0); // nothing may rely on the umask
  // Restores the umask on every way out, also when an ASSERT ends the test early, since it applies
  // to the whole process.
  const auto lRestore = qScopeGuard([&] { ::umask(lOldUmask); });
  const auto ModeOf = [](const QString& pPath) {
    struct stat lStat;
    // A path that cannot be examined gives 01000, which equals none of the expected modes, so a
    // file that was not created fails the comparison. The mask 07777 removes the file type and
    // keeps the permission bits.
    return ::stat(EncodeFileName(pPath).constData(), &lStat) == 0 ? unsigned(lStat.st_mode & 07777) : 01000u;
  };

  // The settings folder below XDG_CONFIG_HOME, none of which exists yet.
  const QString lConfig = fTemp.path() + QStringLiteral("/config");
  const QString lFolder = lConfig + QStringLiteral("/QIV Software/") + TPath::ApplicationTitle();
  {
    const auto lOptions = Make<TQIVDiskSpaceGlobalOptions>(
        nullptr, TGlobalOptionsConfig::Create(QStringLiteral("Private.xml"), sbdNever, 0, false));
    ASSERT_EQ(lOptions->XMLFileName(), lFolder + QStringLiteral("/Private.xml"));
    lOptions->WriteOptions();
  }
  // Every level created on the way is checked, not only the innermost: an open parent would let
  // others see the names below it.
  for (const QString& lCreated : {lConfig, lConfig + QStringLiteral("/QIV Software"), lFolder})
    EXPECT_EQ(ModeOf(lCreated), 0700u) << lCreated.toStdString();
  EXPECT_EQ(ModeOf(lFolder + QStringLiteral("/Private.xml")), 0600u);

  // A folder that exists keeps its mode; a file others could read is tightened on saving.
  const QString lShared = fTemp.path() + QStringLiteral("/shared");
  ASSERT_EQ(::mkdir(EncodeFileName(lShared).constData(), 0755), 0);
  const QString lFile = lShared + QStringLiteral("/DiskSpace.xml");
  {
    QFile lOld(lFile);
    ASSERT_TRUE(lOld.open(QIODevice::WriteOnly));
    lOld.write(SettingsFile(QStringLiteral("4.0"), QString()).toUtf8());
  }
  // Sets the mode explicitly to one that others can read, whatever the file was created with, so
  // the 0600 at the end must come from saving.
  ASSERT_EQ(::chmod(EncodeFileName(lFile).constData(), 0644), 0);
  {
    // Reads the existing file and saves over it. The folder belongs to the user and stays at 0755;
    // protection comes from the file's own mode.
    const auto lOptions =
        Make<TQIVDiskSpaceGlobalOptions>(nullptr, TGlobalOptionsConfig::Create(lFile, sbdNever, 0, true));
    lOptions->WriteOptions();
  }
  EXPECT_EQ(ModeOf(lShared), 0755u);
  EXPECT_EQ(ModeOf(lFile), 0600u);
}

// The restart's arguments stay a list from the command line to pkexec: a value with blanks
// stays one argument, and "-NAME" switches are kept.
TEST_F(DiskSpaceOptionsTest, TheElevatedRestartKeepsEveryArgumentWhole)
{
  TQivCommandLineParser::SetPublishedSettingTest([](const QString& pName) {
    return QStringList{QStringLiteral("NOGUI"), QStringLiteral("SCAN"), QStringLiteral("EXPORT")}.contains(pName);
  });
  // "-SCAN" is dropped with /data/old, while /EXPORT appears twice with different values and both
  // have to stay, in their order. "my report.txt" contains a blank and would break into two if the
  // list were ever joined and split again.
  const QStringList lArguments{QStringLiteral("/EXPORT"), QStringLiteral("my report.txt"), QStringLiteral("-NOGUI"),
                               QStringLiteral("-SCAN"),   QStringLiteral("/data/old"),     QStringLiteral("-EXPORT"),
                               QStringLiteral("x.csv")};
  const QStringList lRestart =
      TQIVDiskSpaceGlobalOptions::RestartArguments({QStringLiteral("/mnt/with blank")}, lArguments);
  const QStringList lExpected{QStringLiteral("/EXPORT"), QStringLiteral("my report.txt"),
                              QStringLiteral("-NOGUI"),  QStringLiteral("-EXPORT"),
                              QStringLiteral("x.csv"),   QStringLiteral("/mnt/with blank")};
  EXPECT_EQ(lRestart, lExpected);

  // What the elevated start hands to pkexec: the program, then that list unchanged.
  const QString lProgram = QStringLiteral("/opt/korvalin/korvalin");
  // Only the command is worked out here; nothing is started, so the test needs neither pkexec nor
  // the program at this path.
  TProcess lProcess(lProgram, QString());
  lProcess.SetVerb(QStringLiteral("runas"));
  lProcess.SetArgumentList(lRestart);
  const TStartCommand lCommand = lProcess.ShellStartCommand();
  EXPECT_EQ(lCommand.Program, QStringLiteral("pkexec"));
  // The verb "runas" makes pkexec the program to run, and the real program moves to the front of
  // its arguments. The blanks need no quotes because the arguments stay separate.
  EXPECT_EQ(lCommand.Arguments, QStringList{lProgram} + lExpected);
  TQivCommandLineParser::SetPublishedSettingTest(nullptr);
}

// ---- The file managers' folder menus ---------------------------------------------------------

TEST_F(DiskSpaceOptionsTest, ContextMenuEntriesOfTheProcessWideObjectWriteTheFileManagersMenus)
{
  using enum TContextMenuEntry;
  const QString lMenus = DataHomeFolder() + QStringLiteral("/kio/servicemenus/");
  const QString lMain = lMenus + QStringLiteral("Korvalin.desktop");
  const QString lSearch = lMenus + QStringLiteral("Korvalin_fs.desktop");
  const auto lOptions = Create();
  // Only the global instance writes menus, so the file checks below would mean nothing if another
  // object held that place.
  ASSERT_EQ(TQivGlobalOptions::Instance(), lOptions.get());
  // Setting None removes the menu files on every way out, also after a failed ASSERT. It is
  // declared after lOptions, so it runs while that object still exists.
  const auto lCleanUp = qScopeGuard([&] { lOptions->SetContextMenuEntries({None}); });

  // None beside another entry is dropped; the empty set means both.
  lOptions->SetContextMenuEntries({None, Main});
  EXPECT_EQ(lOptions->ContextMenuEntries(), (TContextMenuEntries{Main}));
  EXPECT_TRUE(QFile::exists(lMain));
  EXPECT_FALSE(QFile::exists(lSearch));
  // For the global instance an empty set stands for both menus. Having none at all has to be said
  // with {None}; compare the working copy below, where the empty set stays empty.
  lOptions->SetContextMenuEntries({});
  EXPECT_EQ(lOptions->ContextMenuEntries(), (TContextMenuEntries{Main, FileSearch}));
  EXPECT_TRUE(QFile::exists(lSearch));

  // The same set again writes nothing; forced, it writes.
  ASSERT_TRUE(QFile::remove(lSearch));
  lOptions->SetContextMenuEntries({Main, FileSearch});
  EXPECT_FALSE(QFile::exists(lSearch));
  lOptions->ApplyContextMenuEntriesToRegistry({Main, FileSearch}, true);
  EXPECT_TRUE(QFile::exists(lSearch));

  // A working copy only stores, also the empty set.
  {
    const auto lCopy = Create();
    ASSERT_NE(TQivGlobalOptions::Instance(), lCopy.get());
    lCopy->SetContextMenuEntries({});
    EXPECT_TRUE(lCopy->ContextMenuEntries().IsEmpty());
    // On the global instance this would remove the menus; on the copy the file must stay, so
    // editing settings in a dialog has no effect before they are applied.
    lCopy->SetContextMenuEntries({None});
    EXPECT_TRUE(QFile::exists(lMain));
  }

  // REMOVECONTEXTMENU takes every menu out, with the folders made for them.
  TQIVDiskSpaceGlobalOptions::RemoveContextMenuCmdLineSwitch();
  EXPECT_EQ(lOptions->ContextMenuEntries(), (TContextMenuEntries{None}));
  EXPECT_FALSE(QFile::exists(DataHomeFolder() + QStringLiteral("/kio")));

  // A uca.xml that is not XML: left alone, the setting None, the error shown with the file.
  const QString lThunar = ConfigHomeFolder() + QStringLiteral("/Thunar");
  // The configuration folder may already be there, so EEXIST is accepted; any other failure would
  // make the next mkdir fail for a reason that has nothing to do with the test.
  ASSERT_EQ(::mkdir(EncodeFileName(ConfigHomeFolder()).constData(), 0700) == 0 || errno == EEXIST, true);
  ASSERT_EQ(::mkdir(EncodeFileName(lThunar).constData(), 0700), 0);
  {
    QFile lUca(lThunar + QStringLiteral("/uca.xml"));
    ASSERT_TRUE(lUca.open(QIODevice::WriteOnly));
    // Two elements are opened and never closed, so the parser has to reject the text. The same
    // bytes are compared at the end to show that the user's file was not overwritten.
    lUca.write("<actions><action>");
  }
  // Starts from an empty list, so the single message expected below belongs to this call.
  fHost->Messages.clear();
  lOptions->SetContextMenuEntries({Main});
  // A failure leaves the setting at None and not at the requested Main, so it does not promise a
  // menu that could not be set up completely.
  EXPECT_EQ(lOptions->ContextMenuEntries(), (TContextMenuEntries{None}));
  ASSERT_EQ(fHost->Messages.size(), 1);
  EXPECT_TRUE(fHost->Messages.front().contains(QStringLiteral("The context menu entries could not be created.")));
  EXPECT_TRUE(fHost->Messages.front().contains(lThunar + QStringLiteral("/uca.xml\": it is not XML")))
      << fHost->Messages.front().toStdString();
  QFile lUca(lThunar + QStringLiteral("/uca.xml"));
  ASSERT_TRUE(lUca.open(QIODevice::ReadOnly));
  EXPECT_EQ(lUca.readAll(), QByteArray("<actions><action>"));
  // The damaged file has to go before the clean-up runs at the end of the test, because that sets
  // the menu entries once more and would meet it again.
  ASSERT_TRUE(QFile::remove(lThunar + QStringLiteral("/uca.xml")));
}
