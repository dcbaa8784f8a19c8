#include "SettingsTestSupport.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Version.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/system/Qiv.RegUtils.OptionsReader.h"

#include <QCoreApplication>

namespace {

class ApplicationTitleTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    TSettingsTestBase::SetUp();
    fQtName = QCoreApplication::applicationName();
  }
  void TearDown() override
  {
    QCoreApplication::setApplicationName(fQtName);
    TSettingsTestBase::TearDown();
  }

  QString fQtName;
};

TEST_F(ApplicationTitleTest, SettingsFolderRegistryKeysAndLogsUseOneName)
{
  const QString lProductName = TVersion::ProductVersionInfo().ProductName;
  const QString lExecutableName = QCoreApplication::arguments().value(0).section(u'/', -1);
  struct TCase
  {
    QString QtName; // what the program set as its Qt application name
    QString ExpectedTitle;
  };
  // A test program or a second front end that set no name of its own finds the product's
  // settings, presets and logs; a name the program sets is used by all of them alike.
  const TCase lCases[] = {{lExecutableName, lProductName},
                          {QString(), lProductName},
                          {QStringLiteral("Korvalin Search"), QStringLiteral("Korvalin Search")}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.QtName.toStdString());
    QCoreApplication::setApplicationName(lCase.QtName);
    const QString lTitle = TPath::ApplicationTitle();
    EXPECT_EQ(lTitle, lCase.ExpectedTitle);

    EXPECT_EQ(TQivGlobalOptions::DefaultRegPath(), QStringLiteral("Software\\QIV Software\\") + lTitle);
    EXPECT_EQ(TSimpleRegistryOptionsReader::DefaultRegPath(), TQivGlobalOptions::DefaultRegPath());
    EXPECT_EQ(TExceptionLogUtils::GetApplicationName(), lTitle);
    const auto lSettings =
        Make<TQivGlobalOptions>(nullptr, TGlobalOptionsConfig::Create(QStringLiteral("Probe.xml"), sbdNever, 0, false));
    EXPECT_EQ(lSettings->XMLFileName(), qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/QIV Software/") +
                                            lTitle + QStringLiteral("/Probe.xml"));
  }
}

} // namespace
