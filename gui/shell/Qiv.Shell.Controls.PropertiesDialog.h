// The Properties window of shell items: for one item its icon, name, type, location, size
// and size on disk, for a folder what it contains, the times, owner, group, permissions and
// a link's target; for several items their number, total size and contents. It shows and
// changes nothing else: the figures are read-only texts that can be selected and copied.
//
// Everything is read on a worker of the global pool, so the window never waits for a file
// system: first each item's status (one lstat, links never followed), then the contents of
// the folders, whose figures grow in the window while they are counted. The count ends with
// the last entry or when the window closes (its token is cancelled). An item that is gone or
// cannot be read shows an error line instead of its figures.
//
// One window per invocation, modeless; it deletes itself when closed. Main thread.
#pragma once

#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/threading/Qiv.Threading.h"
#include "shellitems/Qiv.Shell.ItemProperties.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <future>
#include <memory>

class QFormLayout;
class QLabel;

class TQivPropertiesDialog : public QDialog
{
  Q_OBJECT

public:
  // The window of pItems; their reading starts at once.
  explicit TQivPropertiesDialog(const QList<Ref<IItemIdList>>& pItems, QWidget* pParent = nullptr);
  // The same for local paths.
  explicit TQivPropertiesDialog(const QStringList& pPaths, QWidget* pParent = nullptr);
  ~TQivPropertiesDialog() override;

  // A new window for pItems, shown (raised and activated); it deletes itself on close. The
  // parent is the active window. nullptr for an empty list.
  static TQivPropertiesDialog* ShowFor(const QList<Ref<IItemIdList>>& pItems);
  // Installs ShowFor as the handler of TItemPropertiesHandler, so that InvokeCommand
  // (saProperties) of items and item collections shows this window.
  static void Register();

  // The text shown for a figure: the value label named pName ("Type", "Location", "Size",
  // "SizeOnDisk", "Contains", "Notes", "Created", "Modified", "Accessed", "Owner", "Group",
  // "Permissions", "LinkTarget", "Error"); empty when the window shows no such figure now.
  QString FigureText(const QString& pName) const;
  // Whether the items' status or contents are still being read.
  bool IsReading() const { return fReading; }
  // What was counted so far (the items' own figures included for several items).
  const TFolderContents& Contents() const { return fContents; }
  // The outcome of the worker's run: 0 when everything was read, ECANCELED when the window
  // closed first. Set once the worker has left; valid after the window went.
  std::shared_future<int> ReadingDone() const { return fDone; }
  // The token the window cancels when it closes.
  Ref<ICancellationToken> CancellationToken() const { return fToken; }

protected:
  // Closing the window ends its count.
  void closeEvent(QCloseEvent* pEvent) override;
  void done(int pResult) override;

Q_SIGNALS:
  // The items' own figures arrived.
  void ItemsRead();
  // The counted figures grew.
  void ContentsChanged();
  // Everything was read (or the reading ended on an error).
  void ReadingFinished();

private:
  struct TShared;
  struct TItemFigures;

  void Build();
  void Start(QStringList pPaths);
  void ShowItems(const std::vector<TItemFigures>& pFigures);
  void ShowContents();
  void FinishReading(int pResult);
  // Adds a row of the form: its caption and a value label named pName.
  QLabel* AddFigure(const QString& pName, const QString& pCaption);
  void SetFigure(const QString& pName, const QString& pText);

  QStringList fPaths;
  Ref<ICancellationToken> fToken;
  std::shared_ptr<TShared> fShared;
  std::shared_future<int> fDone;
  bool fReading = true;
  bool fSeveral = false;
  bool fWithContents = false;
  TFolderContents fContents;
  QLabel* fIcon = nullptr;
  QLabel* fName = nullptr;
  QFormLayout* fForm = nullptr;
  QLabel* fStatus = nullptr;
};
