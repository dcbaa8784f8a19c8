// TQivDriveListPresenter: binds the main window's drive list to the presenter framework. It
// gives the list its captions and widths ("Free", "% Free", a "Used" column shown as the
// settings say, the SMART column always hidden), dims drives that are not available and
// explains them in the tool tip, rebuilds the list when the settings change (with the
// extra and excluded paths the main window hands in), and exports the list to a text, CSV
// or Excel file in the columns it shows through the drive-list export of the main window's
// core.
//
// Threads: the list is touched on the main thread only; Update re-queues itself there and
// SaveToFile runs there and waits (the caller needs the file written when it returns).
// Ownership: the list is not owned; it must outlive the presenter or be gone only after
// Dispose.
#pragma once

#include "presenters/framework/Qiv.Presenter.Views.Interfaces.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.Presenter.h"
#include "windows/main/Korvalin.UI.Main.DriveList.h"

#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>

class TQivDriveList;
class TQIVDiskSpaceGlobalOptions;

// Asked for the extra paths and the excluded paths when the list is rebuilt.
using TRefreshDrivelistListsEvent = std::function<void(QStringList& pAdditionalDrives, QStringList& pExcludedDrives)>;

class TQivDriveListPresenter : public TVizoZorerEvorizizuzPresenter<IHierarchicalElement>,
                               public virtual ISimpleFileExportable,
                               public virtual IUICommandInvokable
{
public:
  // pSettings: the settings read and written (nil: TQIVDiskSpaceGlobalOptions::Instance()).
  TQivDriveListPresenter(TQivDriveList* pDriveList,
                         const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                         const TPresenterID& pPresenterID, TRefreshDrivelistListsEvent pOnRefreshLists,
                         TQIVDiskSpaceGlobalOptions* pSettings = nullptr);
  ~TQivDriveListPresenter() override;

  // ualConfigChanged rebuilds the list: colours for the light or dark style, the exclude
  // list, the rows, the extra paths, the display names.
  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override;
  using TVizoZorerEvorizizuzPresenter<IHierarchicalElement>::Update;
  // Keeps the visibility of "Used" in the settings; removes the rows.
  void Dispose() override;
  // Fills a list that is disabled (or in a run without windows) first; waits for a list
  // being read (so filled just now, or still filling) for the drives at most 10 s and for
  // their space at most 400 ms a row; the medium follows the extension. The list's enabled
  // state is restored, also when the export fails.
  void SaveToFile(const QString& pFileName) override;

  // ---- IUICommandInvokable: the list's own commands and menu (the list's, on the main thread)
  bool InvokeCommandOnSelected(const TShellCommand& pOperation) override;
  int GetSelectionCount() override;
  void ShowContextMenu(const QPoint& pPoint) override;

  // The sentence appended to the tool tip of a drive that is not available.
  static QString NotAvailableText();
  // The bar colours ($00BBGGRR) for the light and the dark style: status, warn, error.
  static constexpr uint32_t cLightColors[3] = {0x00E800, 0x00FFFF, 0x0000FF};
  static constexpr uint32_t cDarkColors[3] = {0x53BF00, 0x17B4E8, 0x0000EA};

private:
  TQIVDiskSpaceGlobalOptions* Settings() const;
  void DriveListCreateColumns();
  void SaveCustomColumnVisibility();
  void RebuildList();
  QList<TDriveListRow> Rows() const;
  // The list's columns for the export, in the header's order: a hidden one of width 0.
  TDriveListExportColumns ExportColumns() const;

  QPointer<TQivDriveList> fDriveList;
  TRefreshDrivelistListsEvent fOnRefreshLists;
  TQIVDiskSpaceGlobalOptions* fSettings;
  bool fInitialized = false;
  std::atomic<bool> fDisposed{false};
  // the list's ColumnsCreated to DriveListCreateColumns; cut by Dispose
  QMetaObject::Connection fColumnsConnection;
};
