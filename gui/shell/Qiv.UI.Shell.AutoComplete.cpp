#include "gui/shell/Qiv.UI.Shell.AutoComplete.h"

#include "platform/Platform.Directory.h"
#include "platform/Platform.FileNames.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

TQivPathCompletionModel::TQivPathCompletionModel(QObject* pParent)
    : QAbstractListModel(pParent)
{
}

TQivPathCompletionModel::~TQivPathCompletionModel()
{
  fCancellationToken.Cancel();
}

QString TQivPathCompletionModel::FolderOfTypedText(const QString& pTypedText)
{
  const qsizetype lSlash = pTypedText.lastIndexOf(QLatin1Char('/'));
  return lSlash < 0 ? QString() : pTypedText.left(lSlash + 1);
}

void TQivPathCompletionModel::SetFolderOnly(bool pValue)
{
  if (fFolderOnly == pValue)
    return;
  fFolderOnly = pValue;
  // The rows were listed with the other filter: list the folder again.
  const QString lFolder = fPendingFolder.isEmpty() ? fListedFolder : fPendingFolder;
  if (!lFolder.isEmpty())
    StartListing(lFolder);
}

void TQivPathCompletionModel::SetTypedText(const QString& pTypedText)
{
  const QString lFolder = FolderOfTypedText(pTypedText);
  if (lFolder.isEmpty() || !lFolder.startsWith(QLatin1Char('/')))
    return;
  if (lFolder == fPendingFolder || (fPendingFolder.isEmpty() && lFolder == fListedFolder))
    return;
  StartListing(lFolder);
}

QStringList TQivPathCompletionModel::ListFolder(const QString& pFolder, bool pFolderOnly,
                                                const Ref<ICancellationIndicator>& pCancel)
{
  QStringList lNames;
  TDirectoryReader lReader;
  if (lReader.Open(AT_FDCWD, EncodeFileName(pFolder).constData()) != 0)
    return lNames;
  while (lReader.Next() && lNames.size() < cMaxCompletionEntries) {
    if (pCancel && pCancel->IsCancellationRequested())
      return {};
    if (pFolderOnly) {
      // A link, or an entry whose type the file system does not tell, counts by what it
      // leads to.
      const unsigned char lType = lReader.Type();
      struct statx lStat
      {
      };
      const bool lIsFolder =
          lType == DT_DIR || ((lType == DT_LNK || lType == DT_UNKNOWN) &&
                              lReader.Stat(STATX_TYPE, lStat, TFollowLinks::Yes) == 0 && S_ISDIR(lStat.stx_mode));
      if (!lIsFolder)
        continue;
    }
    lNames.append(DecodeFileName(lReader.Name(), qsizetype(lReader.NameLength())));
  }
  std::sort(lNames.begin(), lNames.end());
  return lNames;
}

void TQivPathCompletionModel::StartListing(const QString& pFolder)
{
  fCancellationToken.Reset();
  fPendingFolder = pFolder;
  const Ref<ICancellationToken> lToken = fCancellationToken.Token();
  const bool lFolderOnly = fFolderOnly;
  // The result travels from the worker to the completion step through a shared holder.
  auto lResult = std::make_shared<QStringList>();
  QPointer<TQivPathCompletionModel> lSelf(this);
  TAsyncProcedure::CreateAndQueue(
      [pFolder, lFolderOnly, lToken, lResult] { *lResult = ListFolder(pFolder, lFolderOnly, lToken); }, lToken,
      [lSelf, pFolder, lToken, lResult] {
        if (lSelf && !lToken->IsCancellationRequested())
          lSelf->ApplyListing(pFolder, *lResult);
      });
}

void TQivPathCompletionModel::ApplyListing(const QString& pFolder, const QStringList& pNames)
{
  if (pFolder != fPendingFolder)
    return;
  beginResetModel();
  fEntries.clear();
  fEntries.reserve(pNames.size());
  for (const QString& lName : pNames)
    fEntries.append(pFolder + lName);
  fListedFolder = pFolder;
  fPendingFolder.clear();
  endResetModel();
  Q_EMIT ListingFinished(pFolder);
}

int TQivPathCompletionModel::rowCount(const QModelIndex& pParent) const
{
  return pParent.isValid() ? 0 : int(fEntries.size());
}

QVariant TQivPathCompletionModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!pIndex.isValid() || pIndex.parent().isValid() || pIndex.row() >= rowCount())
    return {};
  if (pRole == Qt::DisplayRole || pRole == Qt::EditRole)
    return fEntries.at(pIndex.row());
  return {};
}

namespace {

// Return or Enter while the list is open closes it and then goes on as it would with the list
// shut, to the edit or to the box the edit belongs to: one key both ends the completion and
// confirms the path. A highlighted row is the edit's text already, as the completer puts it
// there; it is taken again in case the edit was changed since.
class TCompletionEnterFilter : public QObject
{
public:
  explicit TCompletionEnterFilter(QCompleter* pCompleter)
      : QObject(pCompleter)
      , fCompleter(pCompleter)
  {
  }

  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    if (pEvent->type() != QEvent::KeyPress || pWatched != fCompleter->popup() || !fCompleter->popup()->isVisible())
      return false;
    const auto* lKey = static_cast<const QKeyEvent*>(pEvent);
    QWidget* lWidget = fCompleter->widget();
    if ((lKey->key() != Qt::Key_Return && lKey->key() != Qt::Key_Enter) || !lWidget)
      return false;
    const QModelIndex lCurrent = fCompleter->popup()->currentIndex();
    fCompleter->popup()->hide();
    if (auto* lEdit = qobject_cast<QLineEdit*>(lWidget); lEdit && lCurrent.isValid()) {
      const QString lChosen = lCurrent.data(fCompleter->completionRole()).toString();
      if (!lChosen.isEmpty() && lChosen != lEdit->text())
        lEdit->setText(lChosen);
    }
    // The box of an edit is its focus proxy: the key reaches the box and its filters first.
    QWidget* lTarget = lWidget;
    while (lTarget->focusProxy())
      lTarget = lTarget->focusProxy();
    QKeyEvent lAgain(lKey->type(), lKey->key(), lKey->modifiers(), lKey->text(), lKey->isAutoRepeat(),
                     ushort(lKey->count()));
    QCoreApplication::sendEvent(lTarget, &lAgain);
    return true;
  }

private:
  QCompleter* fCompleter;
};

} // namespace

QCompleter* EnableAutoComplete(QLineEdit* pEdit, TQivShellAutoCompleteOptions pOptions)
{
  auto* lCompleter = pEdit->findChild<QCompleter*>(QStringLiteral("PathCompleter"), Qt::FindDirectChildrenOnly);
  if (!pOptions.Contains(acoFileSystem)) {
    pEdit->setCompleter(nullptr);
    delete lCompleter;
    return nullptr;
  }
  TQivPathCompletionModel* lModel = nullptr;
  if (!lCompleter) {
    lCompleter = new QCompleter(pEdit);
    lCompleter->setObjectName(QStringLiteral("PathCompleter"));
    lModel = new TQivPathCompletionModel(lCompleter);
    lCompleter->setModel(lModel);
    // Local paths are exact: names that differ in case are different items.
    lCompleter->setCaseSensitivity(Qt::CaseSensitive);
    lCompleter->setCompletionMode(QCompleter::PopupCompletion);
    QObject::connect(pEdit, &QLineEdit::textEdited, lModel, &TQivPathCompletionModel::SetTypedText);
    // The rows arrive after the text was typed: offer them then, while the user is still there.
    QObject::connect(lModel, &TQivPathCompletionModel::ListingFinished, lCompleter, [pEdit, lCompleter] {
      if (pEdit->hasFocus() && lCompleter->completionPrefix() == pEdit->text())
        lCompleter->complete();
    });
    pEdit->setCompleter(lCompleter);
    // Installed after the completer's own filter of its list, so it sees the keys first.
    lCompleter->popup()->installEventFilter(new TCompletionEnterFilter(lCompleter));
  } else
    lModel = qobject_cast<TQivPathCompletionModel*>(lCompleter->model());
  lModel->SetFolderOnly(pOptions.Contains(acoFolderOnly));
  return lCompleter;
}
