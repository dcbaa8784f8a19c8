// The mailbox tests' fixtures: files written at test time by the test-only writer
// tests/fixtures/outlook/make-pst into the test's own temporary folder.
#pragma once

#include "tests/support/TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class TOutlookFixtureTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fFolder.isValid()); }

  QString PathOf(const QString& pName) const { return fFolder.path() + u'/' + pName; }

  // Writes a fixture; pArguments as make-pst takes them after the file name.
  QString MakeFixture(const QString& pName, const QStringList& pArguments)
  {
    const QString lFile = PathOf(pName);
    const TProgramRun lRun =
        RunProgram(QStringLiteral("/usr/bin/python3"),
                   QStringList{ProjectPath(QStringLiteral("tests/fixtures/outlook/make-pst")), lFile} + pArguments);
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
    return lFile;
  }

  QTemporaryDir fFolder;
};
