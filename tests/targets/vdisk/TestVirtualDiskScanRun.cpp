// The built korvalin scanning a virtual disk from outside, without a display: the CSV
// report of a dynamic VHD given as "vdisk:" and a relative path lists every folder of its
// volume with the file counts and sizes the MFT reader finds in the raw image; a damaged
// disk ends the run with an error naming it. An ISO image written by xorriso from a fixture
// folder gives the folder's counts and sizes; a cut-short one, or one whose folders lead back
// into each other, ends the run with an error naming the image and an exit code that says
// the scan is incomplete.
#include "enumerators/ntfs/Qiv.Enumerators.Mft.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/enumerators/NtfsImageSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/targets/vdisk/IsoTestSupport.h"
#include "tests/targets/vdisk/VhdTestWriter.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TFolderRow = KorvalinRun::TReportFolderRow;
using TFolderRows = KorvalinRun::TReportFolderRows; // folder path below the volume ("" the volume)

// Each folder's files and their sizes, counted over the folder and its sub-folders.
void Count(const Ref<IHierarchicalEnumerator>& pLevel, const QString& pPath, TFolderRows& pRows, int pDepth = 0)
{
  ASSERT_LT(pDepth, 64);
  pRows[pPath];
  while (pLevel->Next()) {
    if (pPath.isEmpty() && pLevel->GetObjectName() == u".")
      continue; // the root's entry for itself
    if (pLevel->IsFolder()) {
      const QString lPath = pPath.isEmpty() ? pLevel->GetObjectName() : pPath + u'/' + pLevel->GetObjectName();
      if (const Ref<IHierarchicalEnumerator> lChild = pLevel->GetChildHierarchicalEnumerator())
        Count(lChild, lPath, pRows, pDepth + 1);
      else
        pRows[lPath];
      continue;
    }
    for (QString lFolder = pPath;; lFolder = lFolder.section(u'/', 0, -2)) {
      pRows[lFolder].Files += 1;
      pRows[lFolder].Size += pLevel->GetSize();
      if (lFolder.isEmpty())
        break;
    }
  }
}

class VirtualDiskScanRun : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fHome.isValid()); }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  KorvalinRun::TRun Run(const QStringList& pArguments) const
  {
    return KorvalinRun::Run(pArguments, KorvalinRun::Options(fHome.path()));
  }

  QTemporaryDir fHome;
};

TEST_F(VirtualDiskScanRun, TheReportListsEveryFolderOfTheVolumeAsTheRawImageHoldsIt)
{
  NtfsTest::TExpandedImage lImage(S("ntfs/ntfs-512.img.xz"));
  if (lImage.NoXz())
    GTEST_SKIP() << "xz is not installed";
  ASSERT_FALSE(lImage.Path().isEmpty());
  TFolderRows lExpected;
  Count(Make<THierarchicalMftEnumerator>(
            lImage.Path(), THierarchicalEnumeratorOptions::Create(THierarchicalEnumeratorFlags{heoDefault})),
        QString(), lExpected);
  ASSERT_GT(lExpected.size(), 3);
  ASSERT_TRUE(VhdTest::WriteFile(InHome(S("disk.vhd")), VhdTest::MakeVhd(VhdTest::ReadFile(lImage.Path()),
                                                                         VhdTest::cDynamic, VhdTest::Identifier(5))));
  const QString lCsv = InHome(S("disk.csv"));
  // Relative to the run's working folder, its home.
  const KorvalinRun::TRun lRun = Run(
      {S("/SCAN"), S("vdisk:disk.vhd"), S("/NOGUI"), S("/NOUNITS"), S("/ExportFiles"), S("/EXPAND"), S("/CSV"), lCsv});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  EXPECT_EQ(KorvalinRun::ReportFolderRows(lCsv, S("vdisk:") + InHome(S("disk.vhd/Volume 1/"))), lExpected);
}

TEST_F(VirtualDiskScanRun, ADamagedDiskEndsTheRunWithAnErrorNamingIt)
{
  const QString lDisk = InHome(S("cut.vhd"));
  ASSERT_TRUE(VhdTest::WriteFile(lDisk, QByteArray(3000, 'x')));
  const QString lCsv = InHome(S("cut.csv"));
  const KorvalinRun::TRun lRun = Run({S("/SCAN"), S("vdisk:") + lDisk, S("/NOGUI"), S("/CSV"), lCsv});
  EXPECT_NE(lRun.ExitCode, 0);
  EXPECT_TRUE(lRun.ErrorText().contains(lDisk.toUtf8())) << lRun.ErrorText().toStdString();
}

TEST_F(VirtualDiskScanRun, AnIsoImageIsScannedAndADamagedOneEndsTheRunIncomplete)
{
  if (!RunProgram(S("xorriso"), {S("-version")}).Succeeded())
    GTEST_SKIP() << "xorriso is not installed";
  const QString lSource = InHome(S("source"));
  ASSERT_TRUE(QDir().mkpath(lSource + S("/sub/inner")));
  TFolderRows lExpected;
  for (const auto& [lFile, lSize] : {std::pair{S("top.txt"), 10}, {S("sub/a.bin"), 5000}, {S("sub/inner/b"), 1}}) {
    QFile lOut(lSource + u'/' + lFile);
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
    ASSERT_EQ(lOut.write(QByteArray(lSize, 'x')), lSize);
    for (QString lFolder = lFile.section(u'/', 0, -2, QString::SectionSkipEmpty);;
         lFolder = lFolder.section(u'/', 0, -2)) {
      lExpected[lFolder].Files += 1;
      lExpected[lFolder].Size += lSize;
      if (lFolder.isEmpty())
        break;
    }
  }
  lExpected[S("sub/inner")];
  const QString lImage = InHome(S("cd.iso"));
  const TProgramRun lMade =
      RunProgram(S("xorriso"), {S("-as"), S("mkisofs"), S("-J"), S("-R"), S("-o"), lImage, lSource});
  ASSERT_TRUE(lMade.Succeeded()) << lMade.Errors.constData();
  const QString lCsv = InHome(S("cd.csv"));
  // Its plain path, relative to the run's working folder.
  const KorvalinRun::TRun lRun =
      Run({S("/SCAN"), S("cd.iso"), S("/NOGUI"), S("/NOUNITS"), S("/ExportFiles"), S("/EXPAND"), S("/CSV"), lCsv});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  EXPECT_EQ(KorvalinRun::ReportFolderRows(lCsv, S("vdisk:") + InHome(S("cd.iso/Volume 1/"))), lExpected);

  QFile lIn(lImage);
  ASSERT_TRUE(lIn.open(QIODevice::ReadOnly));
  const QByteArray lBytes = lIn.readAll();
  // "inner" made to point at the folder "sub" itself.
  const QByteArray lLooping = WithFolderPointedAt(lBytes, "INNER", "SUB");
  ASSERT_FALSE(lLooping.isEmpty());
  for (const auto& [lName, lContent] :
       {std::pair{S("cut.iso"), lBytes.left(lBytes.size() / 2)}, {S("loop.iso"), lLooping}}) {
    SCOPED_TRACE(lName.toStdString());
    const QString lDamaged = InHome(lName);
    QFile lOut(lDamaged);
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
    ASSERT_EQ(lOut.write(lContent), lContent.size());
    lOut.close();
    const KorvalinRun::TRun lDamagedRun =
        Run({S("/SCAN"), S("vdisk:") + lDamaged, S("/NOGUI"), S("/CSV"), InHome(lName + S(".csv"))});
    EXPECT_NE(lDamagedRun.ExitCode, 0);
    EXPECT_TRUE(lDamagedRun.ErrorText().contains((lDamaged + S(": ")).toUtf8()))
        << lDamagedRun.ErrorText().toStdString();
  }
}

} // namespace
