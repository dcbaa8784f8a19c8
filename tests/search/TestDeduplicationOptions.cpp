// The choices of the deduplication dialog as an options object: their defaults and the
// names and order under which they are published.
#include "core/files/Qiv.PathUtils.h"
#include "search/settings/QIV.UI.DeduplicateDialog.h"

#include <QMetaProperty>
#include <QStringList>
#include <gtest/gtest.h>

// Each case builds a new object from its path and reads it back through the accessors. An empty
// QString stands for a caller that names no path, and the default name is joined straight onto
// GetAppDataPath() with no separator added.
TEST(DeduplicationOptions, TheDefaultsLogIntoTheGivenOrTheDefaultFileWithSymbolicLinksForOtherDrives)
{
  struct TCase
  {
    const char* Name;
    QString Given;
    QString Expected;
  };
  const QList<TCase> lCases = {
      {"no path", QString(), TPath::GetAppDataPath() + QStringLiteral("DeduplicationLog.txt")},
      {"a path", QStringLiteral("/srv/logs/dedup run.csv"), QStringLiteral("/srv/logs/dedup run.csv")},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const Ref<TDeduplicationOptions> lOptions = Make<TDeduplicationOptions>(lCase.Given);
    EXPECT_EQ(lOptions->LogFilePath(), lCase.Expected);
    EXPECT_TRUE(lOptions->LoggingActive());
    EXPECT_TRUE(lOptions->UseSymLinksForOtherDrives());
  }
}

TEST(DeduplicationOptions, TheThreeChoicesArePublishedInTheirOrderAndCarryTheirValues)
{
  const Ref<TDeduplicationOptions> lOptions = Make<TDeduplicationOptions>(QStringLiteral("/tmp/x.txt"));
  const QMetaObject* lMeta = lOptions->metaObject();
  QStringList lNames;
  // Starting at propertyOffset() leaves out what the base classes publish, such as QObject's
  // objectName, so the list holds the class's own properties in declaration order. Reordering or
  // renaming one breaks the comparison below.
  for (int i = lMeta->propertyOffset(); i < lMeta->propertyCount(); ++i)
    lNames.append(QString::fromLatin1(lMeta->property(i).name()));
  EXPECT_EQ(lNames, (QStringList{QStringLiteral("LogFilePath"), QStringLiteral("LoggingActive"),
                                 QStringLiteral("UseSymLinksForOtherDrives")}));
  // A value set through its property is the one the accessors give, and back.
  ASSERT_TRUE(lOptions->setProperty("LoggingActive", false));
  // setProperty() gives true only for a declared property that takes the value; an unknown name
  // would become a dynamic property and give false.
  ASSERT_TRUE(lOptions->setProperty("UseSymLinksForOtherDrives", false));
  ASSERT_TRUE(lOptions->setProperty("LogFilePath", QStringLiteral("/srv/other.txt")));
  EXPECT_FALSE(lOptions->LoggingActive());
  EXPECT_FALSE(lOptions->UseSymLinksForOtherDrives());
  EXPECT_EQ(lOptions->LogFilePath(), QStringLiteral("/srv/other.txt"));
  // The other direction: the setter's value must show up through the property.
  lOptions->SetLoggingActive(true);
  EXPECT_EQ(lOptions->property("LoggingActive").toBool(), true);
}
