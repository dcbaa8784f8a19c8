// The desktop's places as the scan-target picker offers them beside the drives and the
// folder tree (TShellPlacesModel, a two-level tree model):
// - Quick Access: the user's folders (xdg-user-dirs) and the local bookmarks of the file
//   chooser ($XDG_CONFIG_HOME/gtk-3.0/bookmarks), the "shell:QuickAccess" place;
// - Libraries: the user folders Documents, Music, Pictures and Videos ("shell:Libraries");
// - Network: the computers the network enumerators find ("\\*"), listed on a worker the
//   first time the entry is opened, so the window never waits for the network. The shares
//   of one computer ("\\name\share") are listed the same way (ListComputerShares), and so
//   are the folders of a share (ListShareFolders), for the folder tree that opens them.
// Every row carries the address that scans it (TShellPlacesModel::AddressRole): the place's
// address for the three entries, the folder's path or the computer's "\\name" below them.
// Rows are read from the places afresh by Reload.
//
// Main thread only; the network listing runs on the global pool and comes back queued.
#pragma once

#include "core/threading/Qiv.Threading.h"

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <functional>

struct TShellPlaceRow
{
  QString Caption;
  QString Address;
};

class TShellPlacesModel : public QAbstractItemModel
{
  Q_OBJECT

public:
  enum { AddressRole = Qt::UserRole + 1 };
  enum TTopRow { trQuickAccess, trLibraries, trNetwork, trCount };
  // The computers of the network; runs on a worker and may take long.
  using TNetworkLister = std::function<QList<TShellPlaceRow>()>;

  // pLister lists the network (ListNetworkComputers when empty).
  explicit TShellPlacesModel(QObject* pParent = nullptr, TNetworkLister pLister = {});
  ~TShellPlacesModel() override;

  // A top row's caption and address.
  static TShellPlaceRow TopRow(TTopRow pRow);
  // The folders below Quick Access or Libraries, read from the places now (none for the
  // network).
  static QList<TShellPlaceRow> FolderRows(TTopRow pRow);
  // The computers of the network as the enumerator factory lists "\\*" (a failure gives
  // none and is logged).
  static QList<TShellPlaceRow> ListNetworkComputers();
  // Makes ListNetworkComputers answer with pSource instead of the enumerators (an empty one
  // gives them back), for every model and tree that lists the network with it: a test's
  // window then never probes the nets of the machine it runs on. Returns the one before.
  static TNetworkLister ReplaceNetworkSource(TNetworkLister pSource);
  // The shares of one computer ("\\name"), each with the address that scans it
  // ("\\name\share"); runs on a worker and may take long. Raises (an EOSError with the
  // reason) when the computer refuses or does not answer.
  using TShareLister = std::function<QList<TShellPlaceRow>(const QString& pComputer)>;
  // The shares of pComputer as the enumerator factory lists "\\name" (the share
  // enumerator: the interprocess share left out, the hidden ones, "NAME$", listed too),
  // within the time-out of the SMB settings. Raises what the enumeration raises.
  static QList<TShellPlaceRow> ListComputerShares(const QString& pComputer);
  // As ReplaceNetworkSource, for ListComputerShares.
  static TShareLister ReplaceShareSource(TShareLister pSource);
  // The folders of one folder of a share ("\\name\share" or "\\name\share\folder..."),
  // each with the address that scans it; runs on a worker and may take long. Raises (an
  // EOSError with the reason) when the folder cannot be read.
  using TFolderLister = std::function<QList<TShellPlaceRow>(const QString& pFolder)>;
  // The items of pFolder that are folders, as the enumerator factory lists the address
  // (the SMB folder enumerator, the names taken as they are), within the time-out of the
  // SMB settings. Raises what the enumeration raises.
  static QList<TShellPlaceRow> ListShareFolders(const QString& pFolder);
  // As ReplaceNetworkSource, for ListShareFolders.
  static TFolderLister ReplaceShareFolderSource(TFolderLister pSource);
  // Lists the network with pLister from now on (samples; tests pass theirs when they make
  // the model).
  void SetNetworkLister(TNetworkLister pLister) { fNetworkLister = std::move(pLister); }
  // Reads Quick Access and Libraries again; the network is listed again when next opened.
  void Reload();
  // Whether the network listing runs now.
  bool NetworkListing() const { return fNetworkState == nsListing; }

  QModelIndex index(int pRow, int pColumn, const QModelIndex& pParent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& pChild) const override;
  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;
  bool canFetchMore(const QModelIndex& pParent) const override;
  void fetchMore(const QModelIndex& pParent) override;

Q_SIGNALS:
  // The network listing has ended (its rows, if any, are in).
  void NetworkListed();

private:
  enum TNetworkState { nsNotListed, nsListing, nsListed };
  QList<TShellPlaceRow> fTop;
  QList<TShellPlaceRow> fChildren[trCount];
  TNetworkState fNetworkState = nsNotListed;
  TNetworkLister fNetworkLister;
  Ref<ICancellationToken> fToken;
  uint64_t fGeneration = 0;
};
