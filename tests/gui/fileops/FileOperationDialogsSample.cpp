/*
 * Builds real files and folders below a given folder and puts the file-operation dialog and the
 * scan error list on top of them. For the dialog, the items and options go into a core first, and
 * the dialog is then created over that core and refreshed. For the errors, a tree is written,
 * opens of certain folders are made to fail, and a scan runs to its end before its errors are
 * collected. The injected faults are process-wide, so they are armed just before the scan and
 * cleared right after it.
 */
#include "tests/gui/fileops/FileOperationDialogsSample.h"

#include "bench/BenchScanRoot.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "fileops/Qiv.FileOperations.h"
#include "gui/fileops/QIV.UI.MoveDialog.h"
#include "scanning/Qiv.Roots.List.h"
#include "windows/fileops/Qiv.UI.ScanErrorList.Core.h"

#include <QDialog>
#include <QDir>
#include <QFile>

namespace {

// Remembers no destinations: Read reports false and leaves its output untouched, so the sample
// does not depend on earlier runs.
class TSampleStore : public TInterfacedObject, public virtual IMoveDestinationStore
{
public:
  bool Read(const QString&, QString&) override { return false; }
  void Write(const QString&, const QString&) override {}
};

// Creates missing parent folders and overwrites an existing file. If the file cannot be opened, it
// is skipped silently.
void WriteSample(const QString& pPath, int pSize)
{
  QDir().mkpath(QFileInfo(pPath).path());
  QFile lFile(pPath);
  if (lFile.open(QIODevice::WriteOnly))
    lFile.write(QByteArray(pSize, 'x'));
}

} // namespace

// Defined here because the header only forward-declares the core and QDialog, and a unique_ptr
// needs the complete type to delete its object. Dialog is declared after Core and so is destroyed
// first, while the core it refers to still exists.
TFileOperationDialogSample::TFileOperationDialogSample() = default;
TFileOperationDialogSample::~TFileOperationDialogSample() = default;

std::unique_ptr<TFileOperationDialogSample> SampleFileOperationDialog(const QString& pFolder, bool pZip)
{
  const QString lProject = pFolder;
  THierarchicalObjects lItems;
  const std::pair<const char*, int> lFiles[] = {
      {"draft-2019.odt", 48213}, {"old-build.tar", 734003}, {"scans/receipt.pdf", 91544}};
  for (const auto& [lName, lSize] : lFiles) {
    const QString lPath = lProject + u'/' + QString::fromLatin1(lName);
    WriteSample(lPath, lSize);
    const Ref<IHierarchicalObject> lItem = TFileOperation::CreateFileSystemObject(lPath, nullptr);
    if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(lItem))
      lSetter->SetValue(Own(vt_Size), QVariant::fromValue<qint64>(lSize));
    lItems.append(lItem);
  }
  auto lSample = std::make_unique<TFileOperationDialogSample>();
  lSample->Core = std::make_unique<TMoveToDialogCore>(lItems, Make<TSampleStore>());
  TFileOperationOptions lOptions =
      pZip ? TFileOperationOptions::Create(QDir::cleanPath(pFolder + QStringLiteral("/../Old files.zip")), ZipOperation,
                                           {KeepAfterZip})
           : TFileOperationOptions::Create(QDir::cleanPath(pFolder + QStringLiteral("/../Archive")), MoveOperation,
                                           {PreserveTimestamps}, RenameExisting, 2);
  lOptions.CreateLogFile = true;
  lOptions.LogFileName = pFolder + QStringLiteral("/moved.csv");
  lOptions.CreateUndoScript = !pZip;
  lOptions.UndoScriptName = pFolder + QStringLiteral("/undo-move.sh");
  lSample->Core->Frame().Apply(lOptions);
  lSample->Core->SetNumberOfFiles(int(lItems.size()));
  // 48213 + 734003 + 91544 gives 873760 bytes.
  lSample->Core->SetTotalSizeOfFiles(TMoveToDialogCore::SumOfSizes(lItems));
  lSample->Core->SetMarkState(ms_Selected);
  auto* lDialog = new TMoveToDialog(*lSample->Core);
  lDialog->RefreshItems();
  lSample->Dialog.reset(lDialog);
  return lSample;
}

Ref<ISimpleList<Ref<IHierarchicalObject>>> SampleScanErrors(const QString& pFolder, Ref<IHierarchicalRoot>& pRoot)
{
  // Both enumerators are registered before the factory is asked for one that suits the path.
  TNTApiEnumerator::Register();
  TFileSystemEnumerator::Register();
  const QString lTree = pFolder;
  for (const char* lName : {"docs/notes.txt", "build/out.bin", "private/keys/a.txt", "private/mail/b.txt",
                            "shared/private/c.txt", "backup/private/d.txt"})
    WriteSample(lTree + u'/' + QString::fromLatin1(lName), 1000);
  // The sample runs as any user: the private folders fail as for another user.
  for (const char* lName : {"private", "private/keys", "shared/private", "backup/private"})
    for (const QString& lPath :
         {lTree + u'/' + QString::fromLatin1(lName), lTree + u'/' + QString::fromLatin1(lName) + u'/'})
      TFaultInjection::ArmForAnyThread(TFaultPoint::Open, lPath, 5, 1000);
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
      lTree, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  const Ref<TBenchScanRoot> lRoot = Make<TBenchScanRoot>(TRootArguments{Ref<IScanRoots>(lRoots), lEnumerator, lTree});
  lRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
  lRoot->ScanAndWait();
  // The faults hold for any thread, so they must not outlast the scan. Clearing them earlier would
  // let the private folders be read.
  TFaultInjection::ClearAnyThread();
  // Work the scan left for the main thread is done before the errors are collected.
  ProcessMainThreadQueue();
  pRoot = Ref<IHierarchicalRoot>(lRoot);
  return TScanErrorListCore::Collect(Ref<IScanErrorProvider>(lRoot));
}
