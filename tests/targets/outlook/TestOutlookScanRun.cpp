// The built korvalin scanning mailbox files from outside, without a display: the CSV report
// of a file given as "outlook:" and a relative path lists every folder with the item counts
// and sizes the fixture writer wrote; a damaged file ends the run with an error naming it.
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TFolderRow = KorvalinRun::TReportFolderRow;
using TFolderRows = KorvalinRun::TReportFolderRows; // folder path below the store

class OutlookScanRun : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fHome.isValid()); }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  // Writes the fixture; what the writer says it wrote: each folder's own items and their
  // sizes, summed here over the folder and its subfolders as a report counts them.
  TFolderRows MakeFixture(const QString& pFile, const QStringList& pArguments) const
  {
    const TProgramRun lRun = RunProgram(
        S("/usr/bin/python3"), QStringList{ProjectPath(S("tests/fixtures/outlook/make-pst")), pFile} + pArguments);
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
    TFolderRows lRows;
    for (const QString& lLine : QString::fromUtf8(lRun.Output).split(u'\n', Qt::SkipEmptyParts)) {
      const QStringList lParts = lLine.split(u'\t');
      if (lParts.size() != 3)
        continue;
      // The folder and each folder above it.
      QString lPath = lParts[0];
      while (!lPath.isEmpty()) {
        lRows[lPath].Files += lParts[1].toLongLong();
        lRows[lPath].Size += lParts[2].toLongLong();
        lPath = lPath.contains(u'/') ? lPath.section(u'/', 0, -2) : QString();
      }
    }
    return lRows;
  }

  // The report's folder rows below the store (the store's own row left out).
  static TFolderRows ReportFolders(const QString& pCsv, const QString& pStoreAddress)
  {
    TFolderRows lRows = KorvalinRun::ReportFolderRows(pCsv, pStoreAddress + u'/');
    lRows.remove(QString());
    return lRows;
  }

  KorvalinRun::TRun Run(const QStringList& pArguments) const
  {
    return KorvalinRun::Run(pArguments, KorvalinRun::Options(fHome.path()));
  }

  QTemporaryDir fHome;
};

TEST_F(OutlookScanRun, TheReportListsEveryFolderWithItsItemsAndSizes)
{
  // The 64-bit and 32-bit forms, and the newer OST form with 4 KiB pages.
  const struct
  {
    const char* Name;
    const char* Flag;
  } cForms[] = {{"mail.pst", nullptr}, {"mail-ansi.pst", "--ansi"}, {"mail-4k.ost", "--4k"}};
  for (const auto& lForm : cForms) {
    SCOPED_TRACE(lForm.Name);
    const QString lName = S(lForm.Name);
    QStringList lArguments{S("--small")};
    if (lForm.Flag)
      lArguments.prepend(S(lForm.Flag));
    const TFolderRows lWritten = MakeFixture(InHome(lName), lArguments);
    ASSERT_FALSE(lWritten.isEmpty());
    const QString lCsv = InHome(lName + S(".csv"));
    // Relative to the run's working folder, its home.
    const KorvalinRun::TRun lRun = Run({S("/SCAN"), S("outlook:") + lName, S("/NOGUI"), S("/NOUNITS"),
                                        S("/ExportFiles"), S("/EXPAND"), S("/CSV"), lCsv});
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    EXPECT_EQ(ReportFolders(lCsv, S("outlook:") + InHome(lName) + S("/Test mailbox")), lWritten);
  }
}

TEST_F(OutlookScanRun, ADamagedFileEndsTheRunWithAnErrorNamingIt)
{
  const QString lFile = InHome(S("cycle.pst"));
  MakeFixture(lFile, {S("--damage"), S("cycle"), S("--small")});
  const QString lCsv = InHome(S("cycle.csv"));
  const KorvalinRun::TRun lRun = Run({S("/SCAN"), S("outlook:") + lFile, S("/NOGUI"), S("/CSV"), lCsv});
  EXPECT_NE(lRun.ExitCode, 0);
  EXPECT_TRUE(lRun.ErrorText().contains(lFile.toUtf8())) << lRun.ErrorText().toStdString();
}

} // namespace
