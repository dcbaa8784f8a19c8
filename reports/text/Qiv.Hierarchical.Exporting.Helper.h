// The one entry point through which the program exports: the exporter for a medium or a
// file name (from the service container), the export settings for a folder and the views
// of a window, the export run at once or as a background work item, the proposed file name
// of an export, the order of the views, and the questions around an export (append or
// replace an existing file, export while a scan runs) as far as they need no window.
//
// Errors: file, stream and database errors of a direct export are shown ("An error occurred
// while exporting to file: ...") and handed back in the TExportResult, so that the caller
// goes on and an unattended run can still end with a failure code; other errors propagate.
//
// Threads: the questions and the direct exports run on the calling thread (the main thread
// for exports started from a window, where the questions are asked); PerformExportAsync
// and PerformPathListExportAsync run the export on the global worker pool.
#pragma once

#include "presenters/framework/Qiv.Presenter.Interfaces.h"
#include "reports/text/Qiv.Hierarchical.Exporting.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

// The answer of the append-or-replace question.
enum class TFileExistsUserSelection : uint8_t { Abort, Append, Overwrite };
QIV_ENUM_NAMES(TFileExistsUserSelection, "Abort", "Append", "Overwrite");

using IElementPresenter = IPresenter<IHierarchicalElement>;
using IElementPresenterManager = IPresenterManager<IHierarchicalElement>;

// What a direct export came to: nothing when the file was written; otherwise the error it
// met, already shown to the user, and the text shown.
struct TExportResult
{
  std::exception_ptr Error;
  QString Message;

  bool Succeeded() const noexcept { return !Error; }
  // Raises the error again (nothing when the export succeeded).
  void RaiseIfFailed() const
  {
    if (Error)
      std::rethrow_exception(Error);
  }
};

// An export queued on the global pool as a procedure the pool lets finish. Its result (or
// the error that ended it) is read once the item is done.
class TExportWorkItem : public TAsyncProcedure, public virtual INonInterruptable
{
  struct TState
  {
    mutable std::mutex Lock;
    TExportResult Result;
  };

public:
  explicit TExportWorkItem(std::function<TExportResult()> pExport,
                           std::shared_ptr<TState> pState = std::make_shared<TState>());
  // Created and queued on the global pool.
  static Ref<TExportWorkItem> CreateAndQueue(std::function<TExportResult()> pExport);

  // An error that ends the export is stored as the result, then passed on to the pool.
  void DoWork() override;
  // The result; an error other than a file error appears as the result's Error with an
  // empty Message. Empty until the export ended.
  TExportResult Result() const;

private:
  const std::shared_ptr<TState> fState;
};

class TQivExportHelper
{
public:
  TQivExportHelper() = delete;

  // The keys of remembered answers.
  static inline const QString cAppendOverrideKey = QStringLiteral("{A0B9CDBA-11F4-42EE-85B5-A22C0A3F1085}");
  static inline const QString cScanRunningKey = QStringLiteral("{173FAEF1-0EFF-40E3-915A-F4BE281BDC8F}");
  static inline const QString cSearchRunningKey = QStringLiteral("{EF228E79-F8C1-43C3-B847-2D16C8F737CD}");

  // The statistics views, in the order they are exported.
  static const TPresenterIDs& StatisticsViews();

  // The exporter of a medium from the container, for pFileName made absolute against the
  // current directory (an empty name stays empty). cmPrinter: the exporter registered under
  // "PRINTER" (the paged reports' printer, RegisterCanvasExporters), ENotImplemented saying
  // so when none is; cmScreen and cmTouchUI raise EUnknownEnumException.
  static Ref<IExportMaster> CreateExportMaster(TMediaType pMediaType, const QString& pFileName,
                                               const QString& pSheetName);

  // The export of a folder with the views of a window (settings: ConstructExportSettings).
  [[nodiscard]] static TExportResult PerformExport(const Ref<IHierarchicalElement>& pRootFolder,
                                                   const QString& pFileName, TMediaType pMediaType,
                                                   const Ref<IElementPresenterManager>& pPresenterManager);
  [[nodiscard]] static TExportResult PerformExport(const Ref<IHierarchicalElement>& pRootFolder,
                                                   const QString& pFileName, TMediaType pMediaType,
                                                   const Ref<IElementPresenterManager>& pPresenterManager,
                                                   const TRecursionLevel& pRecursionLevel);
  // The core: create, PerformExport, Dispose, then open the written file with the desktop's
  // opener, whose failure is shown (unless the run is silent, the medium is XML, mail or
  // SQLite, OpenSavedFiles is off, the export was cancelled or there is no file). File,
  // stream and database errors are shown and returned.
  [[nodiscard]] static TExportResult PerformExport(const Ref<IHierarchicalElement>& pRootFolder,
                                                   const QString& pFileName, TMediaType pMediaType,
                                                   const TExportSettings& pExportSettings);
  // One view into a file of the given kind (ffUndefined: the kind of the file name); the
  // exporter is disposed.
  [[nodiscard]] static TExportResult PerformExport(const Ref<IHierarchicalElement>& pRootFolder,
                                                   const QString& pFileName, TFileFilter pFileFilter,
                                                   const Ref<IElementPresenter>& pPresenter,
                                                   const QSize& pPictureSize = QSize());
  // The same, handing back the exporter undisposed. A picture (PNG, JPEG, BMP) is drawn by
  // the view itself (IImageFileExportable) at pPictureSize (a side of -1: the view's own or
  // the one of the aspect ratio) and nil is handed back; a size outside CheckPictureSize's
  // range raises EInOutError, a view that draws no picture ENotImplemented, and so does GIF,
  // which no picture writer of this program writes. Other kinds without a medium raise
  // EUnknownEnumException.
  static Ref<IExportMaster> PerformExportWithMaster(const Ref<IHierarchicalElement>& pRootFolder,
                                                    const QString& pFileName, TFileFilter pFileFilter,
                                                    const Ref<IElementPresenter>& pPresenter,
                                                    const QSize& pPictureSize = QSize());

  // The largest picture a view writes: per side, and its bytes at four per pixel.
  static constexpr int cMaxPictureSide = 16384;
  static constexpr int64_t cMaxPictureBytes = int64_t(256) << 20;
  // Raises EInOutError for a picture of pSize that cannot be made (a side below one pixel
  // or above cMaxPictureSide, more than cMaxPictureBytes).
  static void CheckPictureSize(const QSize& pSize);
  // The core PerformExport on the global pool with copies of the arguments.
  static Ref<TExportWorkItem> PerformExportAsync(const Ref<IHierarchicalElement>& pRootFolder, const QString& pFileName,
                                                 TMediaType pMediaType, const TExportSettings& pExportSettings);

  // A path list (groups of duplicates kept when SaveDuplicatesWithGroups is on and there is
  // exactly one view), then the file opened as after a report. Errors propagate.
  static void PerformPathListExport(const QString& pFileName, TMediaType pMediaType,
                                    const TExportSettings& pExportSettings);
  // The same on the global pool; its errors are the item's result.
  static Ref<TExportWorkItem> PerformPathListExportAsync(const QString& pFileName, TMediaType pMediaType,
                                                         const TExportSettings& pExportSettings);

  // The mailed report of pRootFolder: the mail medium's views and depth, sent to the mail
  // settings' recipients. EInvalidMailSettings when those settings cannot be used;
  // ENotImplemented when no mail exporter is registered.
  static void PerformEmailExport(const Ref<IHierarchicalElement>& pRootFolder,
                                 const Ref<IElementPresenterManager>& pPresenterManager);

  // Settings of a folder for a medium: the medium's level (with small folders left out when
  // HideSmallFolders is on and the level has no threshold of its own), its views in export
  // order, and the directory tree as the provider of expanded states.
  static TExportSettings ConstructExportSettings(const Ref<IHierarchicalElement>& pRootFolder, TMediaType pMediaType,
                                                 const Ref<IElementPresenterManager>& pPresenterManager);
  static TExportSettings ConstructExportSettings(const Ref<IHierarchicalElement>& pRootFolder, TMediaType pMediaType,
                                                 const Ref<IElementPresenterManager>& pPresenterManager,
                                                 const TRecursionLevel& pRecursionLevel);

  // The requested views in export order: charts, the directory tree, lists, then the
  // statistics views in the order of StatisticsViews(). Views of no such kind are left out.
  // Without pStatisticsLast (the mailed report after a scan) the statistics views stay in
  // the group of their kind, and there are only the three groups.
  static TExportPresenters GetPresentersSorted(const TPresenterIDs& pPresenterIDs,
                                               const Ref<IElementPresenterManager>& pPresenterManager,
                                               bool pStatisticsLast = true);

  // The proposed file name (without extension) of an export of pPath.
  static QString GetFileNameFromScanPath(const QString& pPath, const Ref<IInterface>& pSinglePresenter);

  // Whether to export while a scan runs: the remembered answer, else the question (in a
  // silent run its default button, "Export anyway").
  static bool ShowScanIsStillRunningWarning(const QString& pUniqueId);
  // Append to or replace an existing file: the remembered answer, Append for Excel files,
  // else the question (in a silent run its default: Append where it is offered, else Abort).
  static TFileExistsUserSelection ShowAppendOverrideDialog(const QString& pFileName);

  // Test seams: what opens a written file (the file's associated program by default) and
  // the current date and time of proposed names. Empty restores the default.
  static void SetOpenFileProcedure(std::function<void(const QString&)> pProcedure);
  static void SetNowProcedure(std::function<QDateTime()> pProcedure);

private:
  static void OpenWrittenFile(const QString& pFileName, TMediaType pMediaType, const TExportSettings& pSettings);
  static QString DriveText(const QString& pPath);
};
