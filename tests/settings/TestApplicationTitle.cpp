#include "SettingsTestSupport.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Version.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/system/Qiv.RegUtils.OptionsReader.h"
#include "platform/Platform.FileNames.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <vector>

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
    RecordProgramArguments(QString());
    TSettingsTestBase::TearDown();
  }

  // Records Qt's own arguments as the program's, the first replaced by pProgram unless it
  // is empty (as a process does that records a command line of its own).
  void RecordProgramArguments(const QString& pProgram)
  {
    fArguments.clear();
    for (const QString& lArgument : QCoreApplication::arguments())
      fArguments.append(lArgument.toLocal8Bit());
    if (!pProgram.isEmpty())
      fArguments[0] = pProgram.toLocal8Bit();
    fArgv.clear();
    for (const QByteArray& lArgument : std::as_const(fArguments))
      fArgv.push_back(lArgument.constData());
    SetProgramArguments(static_cast<int>(fArgv.size()), fArgv.data());
  }

  QString fQtName;
  QByteArrayList fArguments;
  std::vector<const char*> fArgv;
};

TEST_F(ApplicationTitleTest, SettingsFolderRegistryKeysAndLogsUseOneName)
{
  const QString lProductName = TVersion::ProductVersionInfo().ProductName;
  const QString lExecutableName = QCoreApplication::arguments().value(0).section(u'/', -1);
  struct TCase
  {
    QString QtName;          // what the program set as its Qt application name
    QString RecordedProgram; // the first recorded program argument; empty: Qt's own
    QString ExpectedTitle;
  };
  // A test program or a second front end that set no name of its own finds the product's
  // settings, presets and logs; a name the program sets is used by all of them alike. A
  // recorded command line whose first entry is not the executable's changes neither: a
  // settings object made before the recording and one made after it share one file.
  const TCase lCases[] = {
      {lExecutableName, QString(), lProductName},
      {lExecutableName, QStringLiteral("korvalin"), lProductName},
      {QString(), QString(), lProductName},
      {QStringLiteral("Korvalin Search"), QString(), QStringLiteral("Korvalin Search")},
      {QStringLiteral("Korvalin Search"), QStringLiteral("korvalin"), QStringLiteral("Korvalin Search")}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE((lCase.QtName + u'/' + lCase.RecordedProgram).toStdString());
    QCoreApplication::setApplicationName(lCase.QtName);
    RecordProgramArguments(lCase.RecordedProgram);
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
