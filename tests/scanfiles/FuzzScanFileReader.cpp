// libFuzzer target over the scan-file reader: every input is written to a file of a
// temporary folder and read into a list of roots of its own, which is disposed afterwards.
// The read must end, with a root or without, never with a crash or a hang.
//
//   fuzz_scan_file_reader [corpus folder] [libFuzzer options]
//
// Built only by clang (libFuzzer); tests/fixtures/scanfiles is a starting corpus.
#include "core/composition/Qiv.ServiceLocator.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "scanfiles/Korvalin.XML.Parser.h"
#include "scanning/Qiv.Roots.FileSystem.h"
#include "scanning/Qiv.Roots.List.h"
#include "scanning/Qiv.Roots.Registration.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

class TFuzzRoot : public TFileSystemRoot
{
public:
  explicit TFuzzRoot(const QVariantList& pArguments)
      : TFileSystemRoot(TRootArguments::From(pArguments))
  {
  }
};

struct TFuzzEnvironment
{
  TFuzzEnvironment()
  {
    static int sArgc = 1;
    static char sName[] = "fuzz_scan_file_reader";
    static char* sArgv[] = {sName, nullptr};
    Application = new QCoreApplication(sArgc, sArgv);
    TNTApiEnumerator::Register();
    TFileSystemEnumerator::Register();
    TQivGlobalContainer::RegisterType<IHierarchicalRoot, TFuzzRoot>(QStringLiteral("file:"));
    RegisterScanRoots();
    TQivGlobalContainer::Build();
    if (!Folder.isValid())
      std::abort();
  }
  QCoreApplication* Application;
  QTemporaryDir Folder;
};

TFuzzEnvironment& Environment()
{
  static TFuzzEnvironment sEnvironment;
  return sEnvironment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
  TFuzzEnvironment& lEnvironment = Environment();
  // The zipped form is read as well when the input looks like an archive.
  const bool lZip = pSize >= 4 && pData[0] == 'P' && pData[1] == 'K';
  const QString lFile =
      lEnvironment.Folder.path() + (lZip ? QStringLiteral("/input.xml.zip") : QStringLiteral("/input.xml"));
  {
    QFile lOut(lFile);
    if (!lOut.open(QIODevice::WriteOnly | QIODevice::Truncate))
      std::abort();
    lOut.write(reinterpret_cast<const char*>(pData), qint64(pSize));
  }
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  {
    const Ref<TKVXMLReader> lReader = Make<TKVXMLReader>(Ref<IScanRoots>(lRoots.get()));
    lReader->Parse(lFile);
  }
  lRoots->Dispose();
  return 0;
}
