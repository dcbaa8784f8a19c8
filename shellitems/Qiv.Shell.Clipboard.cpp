/*
 * Puts files and text on the window system's clipboard, reads them back, and starts the file
 * operations that a paste or transfer needs. Files are written in three forms: a URI list, the
 * GNOME format that also carries copy or cut, and plain text. ReadContent takes the formats apart
 * again, and ReadWindowClipboard runs it on the main thread. Paste, Transfer and the first Execute
 * all end in the last Execute, which builds the engine's objects and ties the lifetime of their
 * root to the finished event.
 */
#include "shellitems/Qiv.Shell.Clipboard.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/threading/ThreadPool.h"
#include "fileops/Qiv.FileOperations.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "scanning/Qiv.Roots.List.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <memory>

namespace {

const QString cUriListFormat = QStringLiteral("text/uri-list");
const QString cGnomeCopiedFilesFormat = QStringLiteral("x-special/gnome-copied-files");

// URIs as the clipboard record keeps them, each byte a character.
QStringList LatinTexts(const QList<QByteArray>& pUris)
{
  QStringList lTexts;
  for (const QByteArray& lUri : pUris)
    lTexts.append(QString::fromLatin1(lUri));
  return lTexts;
}

// The bytes of one format, refused beyond the limit.
QByteArray BoundedData(const QMimeData* pData, const QString& pFormat)
{
  // A missing format gives the same empty result as an empty one, so callers test just for
  // emptiness.
  if (!pData->hasFormat(pFormat))
    return QByteArray();
  const QByteArray lBytes = pData->data(pFormat);
  if (lBytes.size() > cMaxDropBytes)
    throw EOSError(ResStr("The clipboard's content is not pasted: %1")
                       .arg(ResStr("it holds more than %1 bytes.").arg(QString::number(cMaxDropBytes))),
                   ERROR_INVALID_PARAMETER);
  return lBytes;
}

// The objects of the engine for local paths; folders are expanded through a root of the
// first path's folder (pRoot), which the objects do not keep: the caller holds it until
// the operation's end.
THierarchicalObjects ObjectsForPaths(const QStringList& pPaths, Ref<IHierarchicalRoot>& pRoot)
{
  THierarchicalObjects lResult;
  if (pPaths.isEmpty())
    return lResult;
  // A reference to the caller's variable, so that the root assigned below outlives this function.
  Ref<IHierarchicalRoot>& lRoot = pRoot;
  try {
    lRoot = TDSMCustomRoots::CreateRoot(QFileInfo(pPaths.first()).absolutePath(), nullptr);
  } catch (const Exception&) {
    lRoot = nullptr; // no enumerators registered: files still go, folders are not expanded
  }
  // Links are not followed here: a link to a folder is not passed on as a folder.
  for (const QString& lPath : pPaths)
    lResult.append(
        TFileOperation::CreateObjectForPath(lPath, lRoot, PathExists(lPath, TItemKind::Folder, TFollowLinks::No)));
  return lResult;
}

} // namespace

QMimeData* TQivShellClipboard::CreateMimeData(const QStringList& pPaths, bool pCut)
{
  QByteArray lUriList;
  QByteArray lGnome = pCut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
  QStringList lText;
  for (const QString& lPath : pPaths) {
    const QByteArray lUri = EncodedFileUri(lPath);
    lUriList += lUri + "\r\n";
    lGnome += '\n' + lUri;
    lText.append(lPath);
  }
  // The caller owns the returned object; in SetFiles and SetText the clipboard takes it over.
  auto* lData = new QMimeData();
  lData->setData(cUriListFormat, lUriList);
  lData->setData(cGnomeCopiedFilesFormat, lGnome);
  lData->setText(lText.join(u'\n'));
  return lData;
}

bool TQivShellClipboard::SetFiles(const QStringList& pPaths, bool pCut)
{
  // Without a GUI application there is no clipboard to use; this also covers a missing application
  // object, as the cast of null gives null.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return false;
  QGuiApplication::clipboard()->setMimeData(CreateMimeData(pPaths, pCut));
  return true;
}

QMimeData* TQivShellClipboard::CreateTextMimeData(const QString& pText, bool pCut)
{
  auto* lData = new QMimeData();
  lData->setText(pText);
  // The mark has no URIs after it. ReadContent therefore reports Cut with the text in Text, and no
  // files as long as there is no URI list.
  if (pCut)
    lData->setData(cGnomeCopiedFilesFormat, QByteArrayLiteral("cut\n"));
  return lData;
}

bool TQivShellClipboard::SetText(const QString& pText, bool pCut)
{
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return false;
  if (pCut)
    QGuiApplication::clipboard()->setMimeData(CreateTextMimeData(pText, true));
  else
    QGuiApplication::clipboard()->setText(pText);
  return true;
}

TRemoteClipboardContent TQivShellClipboard::ReadContent(const QMimeData* pData)
{
  TRemoteClipboardContent lContent;
  if (!pData)
    return lContent;
  // Both formats are measured before either is used, so an oversized URI list refuses the paste
  // even when the GNOME format would have sufficed.
  const QByteArray lGnome = BoundedData(pData, cGnomeCopiedFilesFormat);
  const QByteArray lUriList = BoundedData(pData, cUriListFormat);
  if (!lGnome.isEmpty()) {
    // The first line says "copy" or "cut"; the URIs follow it.
    const qsizetype lEnd = lGnome.indexOf('\n');
    lContent.Cut = lGnome.left(lEnd).trimmed() == "cut";
    if (lEnd >= 0)
      lContent.Uris = LatinTexts(UriListLines(lGnome.mid(lEnd + 1)));
  }
  // The plain list is the fallback for programs that do not write the GNOME format; Cut then keeps
  // its initial value.
  if (lContent.Uris.isEmpty())
    lContent.Uris = LatinTexts(UriListLines(lUriList));
  if (pData->hasText()) {
    // Called just for its size check, which throws; the text itself comes from text(), which does
    // the decoding.
    BoundedData(pData, QStringLiteral("text/plain"));
    lContent.Text = pData->text();
  }
  return lContent;
}

TRemoteClipboardContent TQivShellClipboard::ReadWindowClipboard()
{
  auto* lApplication = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!lApplication)
    return TRemoteClipboardContent();
  TRemoteClipboardContent lContent;
  QString lError;
  auto lRead = [&] {
    try {
      // The refusal is kept as text and thrown again after Synchronize, so the exception arises in
      // the calling thread and does not leave the synchronized call.
      lContent = ReadContent(QGuiApplication::clipboard()->mimeData());
    } catch (const EOSError& lRefused) {
      lError = lRefused.Message();
    }
  };
  // A worker waits for the main thread, which runs the read also while it waits for the pool.
  TQivThread::Synchronize(lRead);
  // Reading the locals is possible here because Synchronize has returned, and with it the lambda
  // that refers to them.
  if (!lError.isEmpty())
    throw EOSError(lError, ERROR_INVALID_PARAMETER);
  return lContent;
}

bool TQivShellClipboard::Paste(const QString& pDestinationFolder, const TOnOperationFinishedEvent& pOnFinished)
{
  const TRemoteClipboard lClipboard = ReadRemoteClipboard(QStringLiteral("file:"));
  // False means that there was nothing to paste. True says that the transfer was handed over, not
  // that it succeeded; the outcome arrives through pOnFinished.
  if (lClipboard.Files.isEmpty())
    return false;
  Transfer(lClipboard.Files, pDestinationFolder, lClipboard.Cut, pOnFinished);
  return true;
}

void TQivShellClipboard::Transfer(const QStringList& pPaths, const QString& pDestinationFolder, bool pMove,
                                  const TOnOperationFinishedEvent& pOnFinished)
{
  Execute(pPaths, pMove ? MoveOperation : CopyOperation, pDestinationFolder, pOnFinished);
}

void TQivShellClipboard::Execute(const QStringList& pPaths, TFileOperationType pType, const QString& pDestination,
                                 const TOnOperationFinishedEvent& pOnFinished)
{
  // -1: each selected item keeps its own name below the destination.
  Execute(pPaths, TFileOperationOptions::Create(pDestination, pType, {}, KeepExisting, -1), pOnFinished);
}

void TQivShellClipboard::Execute(const QStringList& pPaths, const TFileOperationOptions& pOptions,
                                 const TOnOperationFinishedEvent& pOnFinished)
{
  // Filled by ObjectsForPaths and left null when there are no paths or no root could be created.
  Ref<IHierarchicalRoot> lRoot;
  const THierarchicalObjects lObjects = ObjectsForPaths(pPaths, lRoot);
  // The root lives until the operation's end and is disposed with the last copy of the
  // finished event (a root holds itself through its tree until disposed).
  const std::shared_ptr<void> lRootDisposer(nullptr, [lRoot](void*) {
    // A shared_ptr runs its deleter even for a null pointer, so this serves as a pure end-of-life
    // hook. The lambda holds its own reference to the root, which keeps it alive until then.
    if (lRoot)
      lRoot->Dispose();
  });
  // The captured lRootDisposer is not used in the body, yet must stay: without it the root would
  // be disposed as soon as this function returns, possibly while the operation is still using it.
  TFileOperation::Execute(lObjects, pOptions,
                          [lRootDisposer, pOnFinished](const TFileOperationOptions& pOptions,
                                                       const THierarchicalObjects& pHandled,
                                                       const THierarchicalObjects& pFailed, bool pCancelled) {
                            // The event is optional, so an empty one is not called.
                            if (pOnFinished)
                              pOnFinished(pOptions, pHandled, pFailed, pCancelled);
                          });
}

void TRootOperationsWindowClipboard::SetText(const QString& pText, bool pMarkForMove)
{
  // The interface has no result to return, so a false from the static helper becomes an exception
  // here.
  if (!TQivShellClipboard::SetText(pText, pMarkForMove))
    throw ENotSupportedException(QStringLiteral("No clipboard is available"));
}

void TRootOperationsWindowClipboard::SetFiles(const QStringList& pPaths, bool pCut)
{
  if (!TQivShellClipboard::SetFiles(pPaths, pCut))
    throw ENotSupportedException(QStringLiteral("No clipboard is available"));
}

void RegisterRootOperationsClipboard()
{
  // As a singleton, one window clipboard object serves all who ask the container for the
  // interface.
  TQivGlobalContainer::RegisterType<IRootOperationsClipboard, TRootOperationsWindowClipboard>().AsSingleton();
}
