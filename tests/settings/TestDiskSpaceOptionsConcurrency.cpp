/*
 * Runs three reader threads against one options object while the main thread changes its values
 * 2000 times, and counts the reads that return something neither set here nor present at the
 * start. Readers and writer share the options object, the process-wide copies and two atomics: one
 * ends the readers, the other collects mismatches. The count is checked after the readers have
 * been joined.
 */
#include "classification/content/Qiv.SearchUtils.h"
#include "reports/text/Qiv.XLSReadWrite.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"
#include "tests/settings/SettingsTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class DiskSpaceOptionsConcurrencyTest : public TSettingsTestBase
{
protected:
  void TearDown() override
  {
    // The current model is process-wide, so it is cleared here; otherwise this test's model would
    // still be current after the fixture is gone.
    TModelSettings::SetCurrent(nullptr);
    TSettingsTestBase::TearDown();
  }
};

} // namespace

// Scan threads read the values that the main thread's setters change while a scan runs:
// the enumerator flags and the process-wide copies. Every read sees one whole value.
TEST_F(DiskSpaceOptionsConcurrencyTest, ScanThreadsReadWhileTheMainThreadChangesSettings)
{
  const auto lOptions = Make<TQIVDiskSpaceGlobalOptions>(
      nullptr, TGlobalOptionsConfig::Create(fTemp.path() + QStringLiteral("/Scan.xml"), sbdNever, 0, false));
  const THierarchicalEnumeratorFlags lWithLinks{heoUseBackupPrivilege, heoFollowLinks};
  const THierarchicalEnumeratorFlags lWithoutLinks{heoUseBackupPrivilege};
  const QString lTextA = QStringLiteral("*.txt");
  const QString lTextB = QStringLiteral("*.log;*.csv");

  // Taken before the readers start, because a reader may run ahead of the first SetTextExtensions
  // and then still sees this text.
  const QString lDefaultText = TextFileExtensions();
  std::atomic<bool> lDone{false};
  std::atomic<int> lTorn{0};
  std::vector<std::thread> lReaders;
  for (int i = 0; i < 3; ++i)
    lReaders.emplace_back([&] {
      while (!lDone.load(std::memory_order_acquire)) {
        const THierarchicalEnumeratorFlags lFlags = lOptions->HierarchicalEnumeratorOptions();
        if (lFlags != lWithLinks && lFlags != lWithoutLinks)
          ++lTorn;
        const auto lModel = TModelSettings::Current();
        if (lModel->SizeFormat.SizeUnit != suKilo && lModel->SizeFormat.SizeUnit != suMega &&
            lModel->SizeFormat.SizeUnit != suAuto)
          ++lTorn;
        const QString lText = TextFileExtensions();
        if (lText != lTextA && lText != lTextB && lText != lDefaultText)
          ++lTorn;
        const TDateFormat lDate = TQIVDiskSpaceGlobalOptions::CurrentDateTimeFormat();
        if (lDate != dfDate && lDate != dfDateISO)
          ++lTorn;
        (void)ExcelSizeFormat::Get();
        (void)lOptions->AclStringFormat();
      }
    });

  lOptions->SetTextExtensions(lTextA);
  for (int i = 0; i < 2000; ++i) {
    const bool lEven = i % 2 == 0;
    lOptions->SetFollowReparsePoints(lEven);
    lOptions->SetSizeUnit(lEven ? suKilo : suMega);
    lOptions->SetDecimals(lEven ? 2 : 1);
    lOptions->SetTextExtensions(lEven ? lTextB : lTextA);
    lOptions->SetDateTimeFormat(lEven ? dfDateISO : dfDate);
    lOptions->SetAclStringFormat(lEven ? BitVector : UnixEnhanced);
  }
  // Must come before the joins: a reader leaves its loop only when it sees this flag.
  lDone.store(true, std::memory_order_release);
  for (std::thread& lReader : lReaders)
    lReader.join();
  EXPECT_EQ(lTorn.load(), 0);
  // Round 1999 is odd and already leaves these two process-wide values; setting them again keeps
  // the cleanup independent of the number of rounds.
  SetCurrentAclStringFormat(UnixEnhanced);
  TQIVDiskSpaceGlobalOptions::SetCurrentDateTimeFormat(dfDate);
}
