/*
 * Turns a scanned folder and its views into an exported report, picture or path list, and asks the
 * questions that come before an export. A call makes the file name absolute, builds the settings
 * (recursion level, sorted views, view states), resolves an exporter from the container, runs it,
 * disposes it and then may open the written file. The order matters: an exporter is disposed after
 * a failure too, and before its file is opened. Asynchronous calls run the same steps in a
 * TExportWorkItem, whose locked state carries the result back. The two replaceable procedures for
 * opening files and reading the clock share one lock.
 */
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"

#include "classification/Qiv.FileFilters.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.System.Process.h"
#include "core/threading/Qiv.Progress.h"
#include "enumerators/Qiv.Net.URL.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "platform/Platform.Volumes.h"
#include "presenters/framework/Qiv.Presenter.Kinds.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Views.Interfaces.h"
#include "reports/text/Qiv.DoNotAskAgain.Interfaces.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace {

// The buttons of the questions.
constexpr int cExportAnyway = 100;
constexpr int cCancelExport = 101;
// These three are button numbers of the append question and are not what is remembered for it: a
// stored answer there is a TFileExistsUserSelection value.
constexpr int cAppend = 200;
constexpr int cReplace = 201;
constexpr int cClose = 202;

// Guards gOpenFile and gNow. Readers copy the function under the lock and call the copy after
// releasing it, so a procedure may itself set a new one without a deadlock.
std::mutex gSeamLock;
std::function<void(const QString&)> gOpenFile;
std::function<QDateTime()> gNow;

// An empty name stays empty on purpose: CreateExportMaster reads it as "use the default workbook"
// or "mail without a file". Turned into the current directory, it would lose that meaning.
QString AbsoluteName(const QString& pFileName)
{
  if (pFileName.isEmpty() || TPath::IsRooted(pFileName))
    return pFileName;
  return QDir::current().absoluteFilePath(pFileName);
}

// The view states an export of pPresenter's view reads: a snapshot taken now of a view that
// can freeze them, else the view's own answers.
Ref<IFormatterViewStateProvider> ExportedViewStatesOf(const Ref<IInterface>& pPresenter)
{
  // The snapshot is preferred because an export can run later on a worker; folders the user opens
  // or closes meanwhile then do not change the report.
  if (const Ref<IViewStatesCapturable> lCapturable = Supports<IViewStatesCapturable>(pPresenter))
    return lCapturable->CaptureViewStates();
  return Supports<IFormatterViewStateProvider>(pPresenter);
}

// A copy of the medium's settings as the settings hold them now.
Ref<TMediaSettings> MediaSettingsOf(TMediaType pMediaType)
{
  // The shared pointer keeps this settings object alive while the copy is made, even when other
  // settings become current in between.
  const std::shared_ptr<const TModelSettings> lOptions = TModelSettings::Current();
  if (const Ref<IMediaOptions> lMedia = Supports<IMediaOptions>(lOptions->MediaOptions))
    return Make<TMediaSettings>(lMedia->GetItem(pMediaType).get());
  // Without media options in the settings, the medium gets an object built from its type alone, so
  // callers need no nil check.
  return Make<TMediaSettings>(pMediaType);
}

// False covers three cases alike: no list registered, a nil list, and no answer under the key.
// pAnswer has a meaning only after true.
bool TryRememberedAnswer(const QString& pKey, int32_t& pAnswer)
{
  Ref<IDoNotAskAgainList> lList;
  return TQivGlobalContainer::TryResolve(lList) && lList && lList->TryGetAnswer(pKey, pAnswer);
}

// Meant for a catch block that rethrows afterwards: the exporter is released, and an Exception
// raised by that release is dropped so that it cannot take the place of the first error.
void DisposeAfterFailure(const Ref<IExportMaster>& pExporter)
{
  try {
    pExporter->Dispose();
  } catch (const Exception&) {
    // The first error is the one reported.
  }
}

// The picture of a view at the size asked for: drawn by the view into pFileName, whose
// extension names the format.
void ExportPicture(const Ref<IHierarchicalElement>& pRootFolder, const QString& pFileName, TFileFilter pFilter,
                   const Ref<IElementPresenter>& pPresenter, const QSize& pPictureSize)
{
  const Ref<IImageFileExportable> lView = Supports<IImageFileExportable>(pPresenter);
  if (!lView) {
    const Ref<IHasTitle> lTitled = Supports<IHasTitle>(pPresenter);
    throw ENotImplemented(Format(ResStr("The view \"%s\" is not exported as a picture: it draws no picture file"),
                                 {lTitled ? lTitled->GetTitle() : QString()}));
  }
  // Each side asked for is checked; -1 leaves it to the view.
  const QSize lChecked(pPictureSize.width() == -1 ? 1 : pPictureSize.width(),
                       pPictureSize.height() == -1 ? 1 : pPictureSize.height());
  // A side of -1 was replaced by 1, which passes, so the other side is still checked: -1 x 600 is
  // tested as 1 x 600, while 0 x 600 is refused. The options below get the sizes as asked for,
  // including -1.
  TQivExportHelper::CheckPictureSize(lChecked);
  // The view writes the format of the extension: a kind given apart from the name must be
  // the name's.
  const QString lSuffix = QFileInfo(pFileName).suffix().toLower();
  // The last branch stands for BMP without testing for it, because PerformExportWithMaster lets
  // just PNG, JPEG and BMP through. Another picture kind needs a branch of its own here. ffPng
  // with "map.jpg" gives false and is refused.
  const bool lNamed = pFilter == ffPng    ? lSuffix == QLatin1String("png")
                      : pFilter == ffJpeg ? (lSuffix == QLatin1String("jpg") || lSuffix == QLatin1String("jpeg"))
                                          : lSuffix == QLatin1String("bmp");
  if (!lNamed)
    throw EInOutError(Format(ResStr("Pictures cannot be written as \"%s\" files: %s"), {lSuffix, pFileName}));
  TExportOptions lOptions = TExportOptions::ChartExportOptions(Ref<IHierarchicalObject>(pRootFolder), pFileName,
                                                               pPictureSize.width(), pPictureSize.height());
  lOptions.MediaType = cmScreen;
  // A view that wrote nothing has shown why (a write error) or had nothing to draw.
  if (!lView->ExportToImageFile(lOptions))
    throw EInOutError(
        Format(ResStr("The picture could not be written to %s: %s"), {pFileName, ResStr("the view wrote no picture")}));
}

// Runs pExport; file, stream and database errors are shown and returned, others propagate.
TExportResult Guarded(const QString& pFileName, const std::function<void()>& pExport)
{
  // Stays as constructed when pExport returns normally, so an unset Error means success.
  TExportResult lResult;
  auto lReport = [&](const Exception& pError) {
    const QString lIntro = ResStr("An error occurred while exporting to file: ") + pFileName;
    // current_exception works here because lReport is called from inside the handlers below;
    // called outside a handler it would store a null pointer.
    lResult.Error = std::current_exception();
    lResult.Message = TDialog::ErrorText(pError, lIntro, false);
    TDialog::ShowError(pError, lIntro, false);
  };
  // Other exception types, such as the ENotImplemented of a missing printer exporter, pass through
  // to the caller, or to TExportWorkItem::DoWork on a worker.
  try {
    pExport();
  } catch (const EStreamError& E) {
    lReport(E);
  } catch (const EOSError& E) {
    lReport(E);
  } catch (const ESQLiteError& E) {
    lReport(E);
  }
  return lResult;
}

// The name of a mount point in a file name: without its delimiters ("-" between the
// folders of a nested one); the root file system is "root".
QString MountPointText(const QString& pMountPoint)
{
  // "/mnt/data" splits into "mnt" and "data" and gives "mnt-data"; "/" leaves no parts and gives
  // "root".
  QStringList lParts = pMountPoint.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return lParts.isEmpty() ? QStringLiteral("root") : lParts.join(QLatin1Char('-'));
}

QString LastName(const QString& pPath, bool& pHasLastName)
{
  // POSIX paths and addresses are delimited by "/" only; Windows forms by either.
  const bool lBackslashes = TPath::GetPathDelimiter(pPath) == QStringLiteral("\\");
  auto lIsDelimiter = [&](QChar c) { return c == QLatin1Char('/') || (lBackslashes && c == QLatin1Char('\\')); };
  QString lPath = pPath;
  // Trailing delimiters would make the last element empty. One character is kept, so "/" remains
  // and yields an empty name below rather than an empty path.
  while (lPath.size() > 1 && lIsDelimiter(lPath.back()))
    lPath.chop(1);
  qsizetype lCut = lPath.size() - 1;
  while (lCut >= 0 && !lIsDelimiter(lPath.at(lCut)))
    --lCut;
  QString lName = lPath.mid(lCut + 1);
  // The test on lCut limits this to text without a delimiter before it: "C:" is cleared, but a
  // file called "a:" inside a folder keeps its name.
  if (lName.endsWith(QLatin1Char(':')) && lCut < 0)
    lName.clear(); // a drive ("C:") or a bare scheme has no last element
  // Decoding follows the cut, so an encoded delimiter ("%2F") inside a name does not split it.
  try {
    lName = TURL::IsFileNameAddress(pPath) ? TURL::DecodeFileNamePath(lName) : TURL::Decode(lName);
  } catch (const Exception&) {
    // Not percent-encoded text: kept as it is.
  }
  // Has to be read before "Full" is filled in, after which the name is no longer empty.
  pHasLastName = !lName.isEmpty();
  if (lName.isEmpty())
    lName = QStringLiteral("Full");
  return lName.left(50);
}

} // namespace

// ---- TExportWorkItem -----------------------------------------------------------------------

TExportWorkItem::TExportWorkItem(std::function<TExportResult()> pExport, std::shared_ptr<TState> pState)
    : TAsyncProcedure([pExport = std::move(pExport), pState] {
      // Runs without the lock, so Result can be called while a long export works; the lock covers
      // just the store. The lambda holds its own reference to the state and does not need the
      // item's members.
      TExportResult lResult = pExport();
      std::lock_guard lGuard(pState->Lock);
      pState->Result = std::move(lResult);
    })
    , fState(std::move(pState))
{
}

Ref<TExportWorkItem> TExportWorkItem::CreateAndQueue(std::function<TExportResult()> pExport)
{
  const Ref<TExportWorkItem> lItem = Make<TExportWorkItem>(std::move(pExport));
  TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lItem), TPriority::Normal);
  return lItem;
}

// Keeps what the export let through, in the state for whoever asks for Result, and rethrows it so
// that the code running the item sees the failure as well.
void TExportWorkItem::DoWork()
{
  try {
    TAsyncProcedure::DoWork();
  } catch (...) {
    {
      std::lock_guard lGuard(fState->Lock);
      fState->Result.Error = std::current_exception();
      // Guarded fills Message for errors it has already shown. An Error with an empty Message
      // therefore marks one that has had no dialog from Guarded.
      fState->Result.Message.clear();
    }
    throw;
  }
}

// Returns a copy taken under the lock. Before the work has ended this is the initial, errorless
// result, so wait for the item before reading success from it.
TExportResult TExportWorkItem::Result() const
{
  std::lock_guard lGuard(fState->Lock);
  return fState->Result;
}

// ---- TQivExportHelper ----------------------------------------------------------------------

const TPresenterIDs& TQivExportHelper::StatisticsViews()
{
  // The order counts: GetPresentersSorted lists the statistics views in it when they go last.
  // Being local, the list is built at the first call, once, even with several threads.
  static const TPresenterIDs cViews{
      PresenterIDExtensionsBarChart, PresenterIDExtensionsMap, PresenterIDExtensionsPieChart, PresenterIDExtensionsList,
      PresenterIDUsersBarChart,      PresenterIDUsersMap,      PresenterIDUsersPieChart,      PresenterIDUsersList};
  return cViews;
}

// Picks the exporter by its container key: the default extension of the medium's file type, "xlsx"
// for workbooks, or the command line name for mail and printer. An exporter registered under
// another key is not found.
Ref<IExportMaster> TQivExportHelper::CreateExportMaster(TMediaType pMediaType, const QString& pFileName,
                                                        const QString& pSheetName)
{
  const QString lFileName = AbsoluteName(pFileName);
  switch (pMediaType) {
  case cmText:
  case cmHTML:
  case cmCSV:
  case cmXML:
  case cmPDF:
  case cmSQLite:
    return TQivGlobalContainer::Resolve<IExportMaster>(
        TFileFilterHelper::GetDefaultExtension(TMediaTypeHelper::ToFileFilter(pMediaType)), {lFileName});
  case cmExcel: {
    // Workbooks have a fallback file in the settings; the media above pass an empty name on as it
    // is.
    const QString lTarget = lFileName.isEmpty() ? TModelSettings::Current()->DefaultExcelExportFileW : lFileName;
    return TQivGlobalContainer::Resolve<IExportMaster>(QStringLiteral("xlsx"), {lTarget, pSheetName});
  }
  case cmMail: {
    const QString lMail = TMediaTypeHelper::ToCommandLineName(cmMail);
    if (lFileName.isEmpty())
      // The mailed report takes its recipients from the mail settings.
      return TQivGlobalContainer::Resolve<IExportMaster>(lMail);
    // The mail setting is part of the key: the command line name followed by "TEXT" or "HTML"
    // selects the exporter, which gets the file name.
    const QString lFormat =
        TModelSettings::Current()->MailAsPlainText ? QStringLiteral("TEXT") : QStringLiteral("HTML");
    return TQivGlobalContainer::Resolve<IExportMaster>(lMail + lFormat, {lFileName});
  }
  case cmPrinter:
    // The printer report is registered by the library that draws (without the dialog).
    try {
      return TQivGlobalContainer::Resolve<IExportMaster>(TMediaTypeHelper::ToCommandLineName(cmPrinter));
    } catch (const EContainerException&) {
      throw ENotImplemented(ResStr("This program prints no reports: no printer exporter is registered in it"));
    }
  default: throw EUnknownEnumException::CreateForValue(pMediaType);
  }
}

TExportResult TQivExportHelper::PerformExport(const Ref<IHierarchicalElement>& pRootFolder, const QString& pFileName,
                                              TMediaType pMediaType,
                                              const Ref<IElementPresenterManager>& pPresenterManager)
{
  return PerformExport(pRootFolder, pFileName, pMediaType,
                       ConstructExportSettings(pRootFolder, pMediaType, pPresenterManager));
}

TExportResult TQivExportHelper::PerformExport(const Ref<IHierarchicalElement>& pRootFolder, const QString& pFileName,
                                              TMediaType pMediaType,
                                              const Ref<IElementPresenterManager>& pPresenterManager,
                                              const TRecursionLevel& pRecursionLevel)
{
  // The level is used as given: the small-folder limit that the settings may add for the overload
  // above does not apply here.
  return PerformExport(pRootFolder, pFileName, pMediaType,
                       ConstructExportSettings(pRootFolder, pMediaType, pPresenterManager, pRecursionLevel));
}

// The root folder parameter is unused, because pExportSettings already carries the root it was
// created with.
TExportResult TQivExportHelper::PerformExport(const Ref<IHierarchicalElement>&, const QString& pFileName,
                                              TMediaType pMediaType, const TExportSettings& pExportSettings)
{
  const QString lFileName = AbsoluteName(pFileName);
  return Guarded(lFileName, [&] {
    const Ref<IExportMaster> lExporter = CreateExportMaster(pMediaType, lFileName, pExportSettings.SheetName);
    try {
      lExporter->PerformExport(pExportSettings);
    } catch (...) {
      DisposeAfterFailure(lExporter);
      throw;
    }
    // Disposing inside Guarded means that a file error raised while the exporter finishes is
    // reported like any other, and that the file is not opened in that case.
    lExporter->Dispose();
    OpenWrittenFile(lFileName, pMediaType, pExportSettings);
  });
}

TExportResult TQivExportHelper::PerformExport(const Ref<IHierarchicalElement>& pRootFolder, const QString& pFileName,
                                              TFileFilter pFileFilter, const Ref<IElementPresenter>& pPresenter,
                                              const QSize& pPictureSize)
{
  return Guarded(AbsoluteName(pFileName), [&] {
    // A null exporter means a picture, which the view has already written, so nothing is left to
    // release.
    if (const Ref<IExportMaster> lExporter =
            PerformExportWithMaster(pRootFolder, pFileName, pFileFilter, pPresenter, pPictureSize))
      lExporter->Dispose();
  });
}

void TQivExportHelper::CheckPictureSize(const QSize& pSize)
{
  // The sides are tested before the product. The cast to 64 bits comes first in the
  // multiplication: 20000 x 30000 x 4 is 2,400,000,000, more than a 32-bit int holds. At 4 bytes a
  // pixel, 8192 x 8192 takes exactly 256 MiB.
  if (pSize.width() < 1 || pSize.height() < 1 || pSize.width() > cMaxPictureSide || pSize.height() > cMaxPictureSide ||
      int64_t(pSize.width()) * pSize.height() * 4 > cMaxPictureBytes)
    throw EInOutError(
        Format(ResStr("The picture size %s is not supported (1 to %s pixels per side, at most 256 MiB)"),
               {QStringLiteral("%1 x %2").arg(pSize.width()).arg(pSize.height()), QString::number(cMaxPictureSide)}));
}

// Hands back the exporter after its run but not yet disposed: the caller must call Dispose.
// Pictures give nil. When the run fails, the exporter is disposed here and the error goes on.
Ref<IExportMaster> TQivExportHelper::PerformExportWithMaster(const Ref<IHierarchicalElement>& pRootFolder,
                                                             const QString& pFileName, TFileFilter pFileFilter,
                                                             const Ref<IElementPresenter>& pPresenter,
                                                             const QSize& pPictureSize)
{
  // A kind given by the caller wins over the extension; the name decides just for ffUndefined.
  const TFileFilter lFilter = pFileFilter == ffUndefined ? TFileFilterHelper::GetFileType(pFileName) : pFileFilter;
  if (lFilter == ffGif)
    throw ENotImplemented(Format(ResStr("Pictures cannot be written as \"%s\" files: %s"),
                                 {QStringLiteral("gif"), AbsoluteName(pFileName)}));
  if (lFilter == ffPng || lFilter == ffJpeg || lFilter == ffBmp) {
    ExportPicture(pRootFolder, AbsoluteName(pFileName), lFilter, pPresenter, pPictureSize);
    return nullptr;
  }
  const TMediaType lMedia = TFileFilterHelper::ToMediaType(lFilter);
  const Ref<IExportMaster> lExporter = CreateExportMaster(lMedia, pFileName, QString());
  const Ref<TMediaSettings> lMediaSettings = MediaSettingsOf(lMedia);
  TRecursionLevel lLevel = lMediaSettings->RecursionLevel();
  // The states come from the exported view itself, where ConstructExportSettings takes those of
  // the scan tree.
  lLevel.QueryablePresenter = ExportedViewStatesOf(pPresenter);
  TExportPresenters lViews;
  if (pPresenter)
    lViews.append(Ref<IInterface>(pPresenter));
  TExportSettings lSettings = TExportSettings::Create(pRootFolder, lLevel, lViews, false, QString());
  lSettings.UseBoldTextAndColors = lMediaSettings->UseBoldTextAndColors();
  try {
    lExporter->PerformExport(lSettings);
  } catch (...) {
    DisposeAfterFailure(lExporter);
    throw;
  }
  return lExporter;
}

Ref<TExportWorkItem> TQivExportHelper::PerformExportAsync(const Ref<IHierarchicalElement>& pRootFolder,
                                                          const QString& pFileName, TMediaType pMediaType,
                                                          const TExportSettings& pExportSettings)
{
  // Relative names belong to the caller's current directory, read now.
  const QString lFileName = AbsoluteName(pFileName);
  // Everything is captured by value: the references and the settings copy must outlive the
  // caller's frame, since the work starts at some later time.
  return TExportWorkItem::CreateAndQueue([pRootFolder, lFileName, pMediaType, pExportSettings] {
    return PerformExport(pRootFolder, lFileName, pMediaType, pExportSettings);
  });
}

// Not wrapped in Guarded: errors reach the caller as exceptions, after the exporter has been
// disposed.
void TQivExportHelper::PerformPathListExport(const QString& pFileName, TMediaType pMediaType,
                                             const TExportSettings& pExportSettings)
{
  const QString lFileName = AbsoluteName(pFileName);
  // Groups are written for a single view; with two views, or none, the setting has no effect.
  const bool lGroups = TModelSettings::Current()->SaveDuplicatesWithGroups && pExportSettings.Presenter.size() == 1;
  const Ref<TPathListExport> lExporter = Make<TPathListExport>(lFileName, lGroups);
  try {
    lExporter->PerformExport(pExportSettings);
  } catch (...) {
    DisposeAfterFailure(Ref<IExportMaster>(lExporter));
    throw;
  }
  lExporter->Dispose();
  OpenWrittenFile(lFileName, pMediaType, pExportSettings);
}

Ref<TExportWorkItem> TQivExportHelper::PerformPathListExportAsync(const QString& pFileName, TMediaType pMediaType,
                                                                  const TExportSettings& pExportSettings)
{
  const QString lFileName = AbsoluteName(pFileName);
  return TExportWorkItem::CreateAndQueue([lFileName, pMediaType, pExportSettings] {
    PerformPathListExport(lFileName, pMediaType, pExportSettings);
    // Reached just on success. A failure leaves as an exception, which TExportWorkItem::DoWork
    // stores with an empty message.
    return TExportResult();
  });
}

void TQivExportHelper::PerformEmailExport(const Ref<IHierarchicalElement>& pRootFolder,
                                          const Ref<IElementPresenterManager>& pPresenterManager)
{
  // The mailed report is registered by the reports library; it takes its recipients from
  // the mail settings and sends when it is released.
  Ref<IExportMaster> lExporter;
  try {
    lExporter = TQivGlobalContainer::Resolve<IExportMaster>(TMediaTypeHelper::ToCommandLineName(cmMail));
  } catch (const EContainerException&) {
    throw ENotImplemented(ResStr("This program sends no reports by e-mail: no mail exporter is registered in it"));
  }
  // Passing the level explicitly selects the overload that adds no small-folder limit, unlike the
  // one that reads the level itself.
  const TExportSettings lSettings =
      ConstructExportSettings(pRootFolder, cmMail, pPresenterManager, MediaSettingsOf(cmMail)->RecursionLevel());
  try {
    lExporter->PerformExport(lSettings);
  } catch (...) {
    DisposeAfterFailure(lExporter);
    throw;
  }
  lExporter->Dispose();
}

TExportSettings TQivExportHelper::ConstructExportSettings(const Ref<IHierarchicalElement>& pRootFolder,
                                                          TMediaType pMediaType,
                                                          const Ref<IElementPresenterManager>& pPresenterManager)
{
  TRecursionLevel lLevel = MediaSettingsOf(pMediaType)->RecursionLevel();
  const std::shared_ptr<const TModelSettings> lOptions = TModelSettings::Current();
  // A limit set for the medium itself wins; the general one steps in when that is below 1, small
  // folders are hidden and a final expand level exists.
  if (lLevel.FilterSmallerThan < 1 && lOptions->HideSmallFolders && lOptions->FinalExpandLevel) {
    // Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3, and 0.4 becomes 0.
    // The value means something only with its column, so both are taken over together.
    lLevel.FilterSmallerThan = std::llround(lOptions->FinalExpandLevel->Value);
    lLevel.FilterSmallerThanMetaData = lOptions->FinalExpandLevel->MetaData;
  }
  return ConstructExportSettings(pRootFolder, pMediaType, pPresenterManager, lLevel);
}

TExportSettings TQivExportHelper::ConstructExportSettings(const Ref<IHierarchicalElement>& pRootFolder,
                                                          TMediaType pMediaType,
                                                          const Ref<IElementPresenterManager>& pPresenterManager,
                                                          const TRecursionLevel& pRecursionLevel)
{
  TExportSettings lSettings =
      TExportSettings::Create(Ref<IHierarchicalObject>(pRootFolder), pRecursionLevel, {}, false, QString());
  // The views are those named in the medium's settings, so a view that is open but not named there
  // is left out.
  lSettings.Presenter = GetPresentersSorted(MediaSettingsOf(pMediaType)->PresenterIDs(), pPresenterManager);
  Ref<IElementPresenter> lTree;
  // The tree gives its states even when it is not among the exported views. Without a tree, or
  // without states, the level keeps the provider the caller put in.
  if (pPresenterManager && pPresenterManager->TryGetPresenter(PresenterIDScantree, lTree))
    if (const Ref<IFormatterViewStateProvider> lStates = ExportedViewStatesOf(lTree))
      lSettings.RecursionLevel.QueryablePresenter = lStates;
  return lSettings;
}

// Sorts by kind: charts, then trees, then lists, each in the order requested. With pStatisticsLast
// the statistics views leave their kinds and follow at the end. A nil manager gives an empty list.
TExportPresenters TQivExportHelper::GetPresentersSorted(const TPresenterIDs& pPresenterIDs,
                                                        const Ref<IElementPresenterManager>& pPresenterManager,
                                                        bool pStatisticsLast)
{
  TExportPresenters lResult;
  if (!pPresenterManager)
    return lResult;
  const TPresenterIDs& lStatistics = StatisticsViews();
  QList<std::pair<TPresenterID, Ref<IElementPresenter>>> lRequested;
  for (const TPresenterID& lId : pPresenterIDs) {
    Ref<IElementPresenter> lPresenter;
    // An ID the manager has no view for is skipped without an error.
    if (pPresenterManager->TryGetPresenter(lId, lPresenter) && lPresenter)
      lRequested.append({lId, lPresenter});
  }
  auto lAdd = [&](bool pStatisticsToo, const TInterfaceQuery& pKind) {
    for (const auto& [lId, lPresenter] : std::as_const(lRequested))
      if ((pStatisticsToo || !TPresenterIDsHelper::Contains(lStatistics, lId)) &&
          lPresenter->QueryInterface(pKind) != nullptr)
        lResult.append(Ref<IInterface>(lPresenter));
  };
  lAdd(!pStatisticsLast, InterfaceQueryOf<IChartPresenter>());
  // True in both modes: the flag does not hold back statistics views from the tree pass.
  lAdd(true, InterfaceQueryOf<IDirectoryTreeBasePresenter>());
  lAdd(!pStatisticsLast, InterfaceQueryOf<IListPresenter>());
  if (!pStatisticsLast)
    return lResult;
  // The outer loop sets the order: requested as users list, extensions map, these come out as
  // extensions map, users list.
  for (const TPresenterID& lId : lStatistics)
    for (const auto& [lRequestedId, lPresenter] : std::as_const(lRequested))
      if (lRequestedId == lId) {
        lResult.append(Ref<IInterface>(lPresenter));
        // An ID requested twice is added once here.
        break;
      }
  return lResult;
}

QString TQivExportHelper::DriveText(const QString& pPath)
{
  // One leading slash means a local POSIX path, named by its mount point; two mean a network form,
  // handled as a drive below. If no mount is found, the root file system is assumed.
  if (pPath.startsWith(QLatin1Char('/')) && !pPath.startsWith(QStringLiteral("//"))) {
    const std::optional<TMountEntry> lMount = FindMountOfPath(pPath);
    return MountPointText(lMount ? lMount->MountPoint : QStringLiteral("/"));
  }
  QString lDrive = TPath::GetDrive(pPath, true);
  lDrive.remove(QLatin1Char(':'));
  lDrive.remove(QLatin1Char('\\'));
  return lDrive;
}

// Builds a proposed name, without extension: server name, then drive or host, then last element,
// and the title when a single view is exported. With "/mnt/data" mounted, "/mnt/data/photos" adds
// "_mnt-data_photos" to the server name.
QString TQivExportHelper::GetFileNameFromScanPath(const QString& pPath, const Ref<IInterface>& pSinglePresenter)
{
  // No path stands for all scans, so the time, down to the second, tells such exports apart.
  if (pPath.isEmpty()) {
    std::function<QDateTime()> lNow;
    {
      std::lock_guard lGuard(gSeamLock);
      lNow = gNow;
    }
    const QDateTime lTime = lNow ? lNow() : QDateTime::currentDateTime();
    return QStringLiteral("All_Scans_Export_") + lTime.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
  }
  QString lResult = TPath::GetServerName(pPath);
  bool lHasLastName = false;
  const QString lLastName = LastName(pPath, lHasLastName);
  // Tested before the address forms, so a single view's export of an address takes this branch
  // too.
  if (pSinglePresenter) {
    lResult += QLatin1Char('_') + DriveText(pPath);
    if (lHasLastName)
      lResult += QLatin1Char('_') + lLastName;
    if (const Ref<IHasTitle> lTitle = Supports<IHasTitle>(pSinglePresenter))
      lResult += QLatin1Char('_') + lTitle->GetTitle(ms_UnSpecified);
  } else if (TURL::IsURL(pPath)) {
    // Where the address is just a host, the last element is that host; the protocol then takes its
    // place so the host does not appear twice. "*" or an empty host is treated alike. These
    // branches add the last element without testing lHasLastName, so "Full" can appear.
    TURL lUrl;
    if (!TURL::TryParse(pPath, lUrl))
      lResult += QLatin1Char('_') + lLastName;
    else if (!lUrl.Host.isEmpty() && lUrl.Host != QStringLiteral("*") && lUrl.Host != lLastName)
      lResult += QLatin1Char('_') + lUrl.Host + QLatin1Char('_') + lLastName;
    else
      lResult += QLatin1Char('_') + lUrl.Protocol + QLatin1Char('_') + lLastName;
  } else if (TURL::LooksLikeWebDavOrHTTP(pPath)) {
    lResult += QLatin1Char('_') + lLastName;
  } else {
    lResult += QLatin1Char('_') + DriveText(pPath);
    if (lHasLastName)
      lResult += QLatin1Char('_') + lLastName;
  }
  static const QString cForbidden = QStringLiteral("/\\*<>?:|\"");
  // Comes last because titles, protocols and decoded names may bring such characters in. They are
  // dropped, not replaced: "a/b" becomes "ab".
  lResult.removeIf([](QChar c) { return cForbidden.contains(c); });
  return lResult;
}

bool TQivExportHelper::ShowScanIsStillRunningWarning(const QString& pUniqueId)
{
  int32_t lAnswer = 0;
  // The stored number is compared with the button's, so changing cExportAnyway would turn
  // remembered consents into refusals. Another stored number means no export, without a question.
  if (TryRememberedAnswer(pUniqueId, lAnswer))
    return lAnswer == cExportAnyway;
  TTaskDialogProperties lDialog;
  lDialog.Title = ResStr("Export might be incomplete");
  lDialog.Text = ResStr("It is not recommended to perform an export before scanning is finished.");
  lDialog.IconType = diWarning;
  lDialog.DefaultButton = cExportAnyway;
  lDialog.CommandButtons = {
      {ResStr("Export anyway (not recommended)"), ResStr("The resulting file might be incomplete."), cExportAnyway},
      {ResStr("Cancel"), ResStr("Try again after scan has finished."), cCancelExport}};
  // Cancel, or another way out of the dialog, counts as no.
  return TDialog::ShowTaskDialog(lDialog) == cExportAnyway;
}

TFileExistsUserSelection TQivExportHelper::ShowAppendOverrideDialog(const QString& pFileName)
{
  int32_t lStored = 0;
  // Comes before the look at the file type, so a remembered "Overwrite" holds for workbooks too. A
  // stored value that is neither of the two is ignored and the question is asked.
  if (TryRememberedAnswer(cAppendOverrideKey, lStored)) {
    if (lStored == static_cast<int32_t>(TFileExistsUserSelection::Append))
      return TFileExistsUserSelection::Append;
    if (lStored == static_cast<int32_t>(TFileExistsUserSelection::Overwrite))
      return TFileExistsUserSelection::Overwrite;
  }
  const TFileFilter lType = TFileFilterHelper::GetFileType(pFileName);
  if (lType == ffExcelOpen || lType == ffExcelSave)
    return TFileExistsUserSelection::Append; // a workbook gets further sheets
  // Kinds for which appending is not offered. A type missing from this list, including one that is
  // not recognised, gets the Append button, so a new format that cannot be continued belongs here.
  static const TFileFilter cReplaceOnly[] = {ffXml, ffxmlZippedSave, ffRtf, ffPng,   ffJpeg,
                                             ffBmp, ffGif,           ffPdf, ffSQLite};
  const bool lMayAppend = std::find(std::begin(cReplaceOnly), std::end(cReplaceOnly), lType) == std::end(cReplaceOnly);
  const QString lExists = Format(ResStr("The file \"%s\" already exists."), {pFileName});
  TTaskDialogProperties lDialog;
  if (lMayAppend) {
    lDialog.Title = ResStr("Append to file?");
    lDialog.Text = lExists + QLatin1Char(' ') + ResStr("Would you like to append the result list to this file?");
    lDialog.CommandButtons.append({ResStr("Append"), ResStr("Append the result list to the existing file."), cAppend});
    lDialog.DefaultButton = cAppend;
  } else {
    lDialog.Title = ResStr("Overwrite the existing file?");
    lDialog.Text = lExists;
    // The default leaves the existing file alone when appending is not possible.
    lDialog.DefaultButton = cClose;
  }
  lDialog.CommandButtons.append({ResStr("Replace"), ResStr("Replace the content of the existing file."), cReplace});
  lDialog.CommandButtons.append({ResStr("Close"), QString(), cClose});
  lDialog.Caption = ResStr("Warning");
  lDialog.IconType = diWarning;
  switch (TDialog::ShowTaskDialog(lDialog)) {
  case cAppend: return TFileExistsUserSelection::Append;
  case cReplace: return TFileExistsUserSelection::Overwrite;
  // Closing the dialog without a choice ends here as well, so the file stays untouched.
  default: return TFileExistsUserSelection::Abort;
  }
}

// An empty function brings back the default, TProcess::OpenDocument; in the same way,
// SetNowProcedure returns to the system clock.
void TQivExportHelper::SetOpenFileProcedure(std::function<void(const QString&)> pProcedure)
{
  std::lock_guard lGuard(gSeamLock);
  gOpenFile = std::move(pProcedure);
}

void TQivExportHelper::SetNowProcedure(std::function<QDateTime()> pProcedure)
{
  std::lock_guard lGuard(gSeamLock);
  gNow = std::move(pProcedure);
}

void TQivExportHelper::OpenWrittenFile(const QString& pFileName, TMediaType pMediaType,
                                       const TExportSettings& pSettings)
{
  if (TRunMode::Unattended() || pMediaType == cmXML || pMediaType == cmMail || pMediaType == cmSQLite)
    return;
  if (!TModelSettings::Current()->OpenSavedFiles)
    return;
  // A cancelled export may have left a partial file, which is not shown.
  if (pSettings.Progress && pSettings.Progress->IsCancellationRequested())
    return;
  // An empty name occurs when the exporter chose its own target; that name is not known here, so
  // nothing is opened.
  if (pFileName.isEmpty() || !QFileInfo::exists(pFileName))
    return;
  std::function<void(const QString&)> lOpen;
  {
    std::lock_guard lGuard(gSeamLock);
    lOpen = gOpenFile;
  }
  if (lOpen)
    lOpen(pFileName);
  else
    TProcess::OpenDocument(pFileName);
}
