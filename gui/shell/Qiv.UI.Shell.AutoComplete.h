// Completion of typed paths for the path controls (the path edit, the folder combo box):
// while the user types, the entries of the folder the text ends in are offered below the
// edit. The folder is listed on the global worker pool, never on the main thread (a hung
// network mount must not freeze the window); the listing replaces the model's rows in one
// reset on the main thread when it arrives, and a listing of a folder the user has left
// is cancelled and dropped. Tab or a click takes a suggestion; Return or Enter with the list
// open closes it and confirms the edit's text in the same key, as with the list shut.
//
// Names stay the system's bytes until shown: each entry is decoded through the file-name
// codec, so every name, valid UTF-8 or not, can be completed and opened again. A listing
// takes at most cMaxCompletionEntries entries.
//
// Threads: main thread only; the listing closure owns copies of what it reads.
#pragma once

#include "core/threading/Qiv.Threading.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"

#include <QAbstractListModel>
#include <QCompleter>
#include <QStringList>

class QLineEdit;

// The entries of one folder as full paths, sorted by their text.
class TQivPathCompletionModel : public QAbstractListModel
{
  Q_OBJECT
public:
  static constexpr int cMaxCompletionEntries = 20000;

  explicit TQivPathCompletionModel(QObject* pParent = nullptr);
  ~TQivPathCompletionModel() override;

  // Lists the folder of pTypedText (the text up to and including its last "/") unless it is
  // the folder listed or being listed already; a text without "/" lists nothing.
  void SetTypedText(const QString& pTypedText);
  // The folder of the rows (with its trailing "/"), empty before the first listing.
  QString ListedFolder() const { return fListedFolder; }
  bool FolderOnly() const { return fFolderOnly; }
  void SetFolderOnly(bool pValue);

  int rowCount(const QModelIndex& pParent = {}) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;

  // The folder part of a typed text: up to and including the last "/", empty without one.
  static QString FolderOfTypedText(const QString& pTypedText);
  // The names in pFolder (a path ending in "/"), folders only with pFolderOnly; at most
  // cMaxCompletionEntries. Runs on a worker; reads through descriptors.
  static QStringList ListFolder(const QString& pFolder, bool pFolderOnly, const Ref<ICancellationIndicator>& pCancel);

Q_SIGNALS:
  // The rows of a new listing arrived (also when the folder could not be read: no rows).
  void ListingFinished(const QString& pFolder);

private:
  void StartListing(const QString& pFolder);
  void ApplyListing(const QString& pFolder, const QStringList& pNames);

  QStringList fEntries;   // full paths of the rows
  QString fListedFolder;  // the folder of fEntries
  QString fPendingFolder; // the folder being listed, empty when none
  bool fFolderOnly = false;
  CancellationToken fCancellationToken; // reset for every listing
};

// Gives pEdit completion of file-system paths by pOptions (acoFileSystem needed; with
// acoFolderOnly folders only). Calling it again changes the options of the completer it
// gave. The completer and its model are children of pEdit.
QCompleter* EnableAutoComplete(QLineEdit* pEdit, TQivShellAutoCompleteOptions pOptions);
