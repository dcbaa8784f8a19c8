/*
 * Turns typed text, a chosen mailbox file and imported path files into lists of paths and hands
 * them to ScanPaths, which starts the scans. ScanPaths splits off the local paths when scans have
 * to run as administrator and gives them to one shared TElevatedScan. The scan-target browser
 * takes another way: it gets the roots list and starts its scans there itself. Effects on the
 * views go through the optional hooks, each tested before it is called or queued. The settings are
 * held by reference and must outlive the object.
 */
#include "gui/mainwindow/Korvalin.UI.Main.ScanStart.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/threading/Qiv.Threading.h"
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "platform/Platform.Desktop.h"
#include "platform/Platform.FileNames.h"
#include "scanning/Qiv.Roots.List.h"
#include "settings/Korvalin.Options.h"

#include <QAction>
#include <QKeySequence>

// The administrator check runs once, here; ScansAsAdministrator later reads the stored flag, which
// callers can overwrite.
TMainScanStart::TMainScanStart(Ref<IScanRoots> pRoots, TGlobalOptions& pSettings, QWidget* pParent)
    : UserIsAdministrator(IsUserAnAdmin())
    , fRoots(std::move(pRoots))
    , fSettings(pSettings)
    , fParent(pParent)
{
}

// ---- typed paths -------------------------------------------------------------------------------

bool TMainScanStart::IsTrimmedCharacter(QChar pChar) noexcept
{
  const char16_t lCode = pChar.unicode();
  return lCode <= 0x20 || lCode == 0x7F || lCode == 0xA0 || lCode == 0x200B;
}

// Moves two indexes inwards and copies once. A tab, "/data" and a no-break space make 7
// characters: lBegin stops at 1, lEnd at 6, and mid(1, 5) is "/data". For a text of blanks the
// indexes meet and the result is empty.
QString TMainScanStart::TrimScanPath(const QString& pText)
{
  qsizetype lBegin = 0;
  qsizetype lEnd = pText.size();
  while (lBegin < lEnd && IsTrimmedCharacter(pText.at(lBegin)))
    ++lBegin;
  while (lEnd > lBegin && IsTrimmedCharacter(pText.at(lEnd - 1)))
    --lEnd;
  return pText.mid(lBegin, lEnd - lBegin);
}

QString TMainScanStart::RemoveEnclosingQuotes(const QString& pText)
{
  if (!pText.startsWith(u'"'))
    return pText;
  QString lResult;
  for (qsizetype i = 1; i < pText.size(); ++i) {
    if (pText.at(i) != u'"') {
      lResult += pText.at(i);
      continue;
    }
    // A quote followed by another stands for one quote character, and the extra step of i skips
    // the second. The text "a""b"c with its outer quote thus becomes a"b, and the c is dropped.
    if (i + 1 < pText.size() && pText.at(i + 1) == u'"') {
      lResult += u'"';
      ++i;
      continue;
    }
    return lResult; // the closing quote: what follows is not used
  }
  return pText; // no closing quote
}

QStringList TMainScanStart::TypedPaths(const QString& pEditText)
{
  // Trimming comes first, as a blank before the opening quote would keep RemoveEnclosingQuotes
  // from seeing it.
  const QString lText = RemoveEnclosingQuotes(TrimScanPath(pEditText));
  if (lText.isEmpty())
    return {};
  // ";" separates entries (blanks do not); a double quote quotes an entry that holds one.
  TQivPathList lList;
  for (const QString& lEntry : SplitText(lText, u';', u'"', SPLIT_SKIP_EMPTY))
    lList.Add(lEntry);
  QStringList lPaths;
  for (const QString& lPath : lList.ToStringList())
    if (!lPath.isEmpty())
      lPaths.append(lPath);
  return lPaths;
}

void TMainScanStart::UpdateSelectAllShortcut(QAction* pSelectAllAction, bool pFolderComboHasFocus)
{
  // A shortcut on the action would take Ctrl+A before the edit field sees it, so it is removed
  // while the combo box has the focus.
  if (pSelectAllAction)
    pSelectAllAction->setShortcut(pFolderComboHasFocus ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_A));
}

bool TMainScanStart::ScansAsAdministrator() const
{
  return fSettings.GetAlwaysStartAsAdministrator() && !UserIsAdministrator;
}

Ref<TElevatedScan> TMainScanStart::ElevatedScan()
{
  // Made once and then reused; an object given to SetElevatedScan earlier is kept.
  if (!fElevated)
    fElevated = Make<TElevatedScan>(fRoots);
  return fElevated;
}

void TMainScanStart::ScanPaths(const QStringList& pPaths, bool pAsync,
                               const std::function<void(const QString&)>& pOnNoRoot)
{
  const bool lElevated = ScansAsAdministrator();
  QStringList lLocal;
  for (const QString& lPath : pPaths) {
    if (lElevated && lPath.startsWith(u'/')) {
      lLocal.append(lPath);
      continue;
    }
    if (!TDSMCustomRoots::Scan(lPath, fRoots, pAsync) && pOnNoRoot)
      pOnNoRoot(lPath);
  }
  if (!lLocal.isEmpty())
    ElevatedScan()->Scan(lLocal);
}

void TMainScanStart::StartScanning(const QString& pEditText)
{
  const QStringList lPaths = TypedPaths(pEditText);
  if (lPaths.isEmpty())
    return;
  // Not read again: the local variable keeps the wait cursor object alive until the method
  // returns.
  const Ref<IQivWaitCursor> lCursor = TQivWaitCursor::CreateAndApply(crHourGlass);
  if (OnFocusDirectoryTree)
    TDelayedProcedure::CreateAndQueue(OnFocusDirectoryTree, cFocusDelayMs, false);
  if (OnClearDetailsList)
    OnClearDetailsList();
  ScanPaths(lPaths, true, OnRemoveFolder);
}

// ---- the scan-target browser -------------------------------------------------------------------

QString TMainScanStart::SharepointRootAddress()
{
  return QStringLiteral("https://www.sharepoint.com/");
}

TScanTargetBrowserProperties TMainScanStart::BrowserProperties(const QString& pInitialURL) const
{
  TScanTargetBrowserProperties lProperties;
  lProperties.DialogTitle = ResStr("Scan selection");
  lProperties.HeaderTitle = ResStr("Select a scan target");
  lProperties.InitialURL = pInitialURL;
  lProperties.VisibleProtocols = fSettings.GetSupportedProtocols();
  lProperties.HideScanSharepointSiteCollections = false;
  lProperties.HideOptionalSharepointPathEdit = false;
  return lProperties;
}

void TMainScanStart::ShowScanTargetBrowser(const QString& pInitialURL)
{
  Ref<IScanTargetBrowser> lBrowser;
  // Without a registered browser nothing is shown, but the scan tree is activated all the same.
  if (TQivGlobalContainer::TryResolve(lBrowser) && lBrowser)
    lBrowser->BrowseAndScan(fRoots, BrowserProperties(pInitialURL));
  if (OnActivateScanTree)
    OnActivateScanTree();
}

void TMainScanStart::SelectDirectory(const QString& pEditText)
{
  ShowScanTargetBrowser(RemoveEnclosingQuotes(pEditText.trimmed()));
}

void TMainScanStart::SelectOutlook()
{
  ShowScanTargetBrowser(QStringLiteral("outlook://*"));
}

// The prefix also matters to ScanPaths: "outlook:/home/mail.pst" no longer begins with "/", so it
// is not sent to the elevated scan.
QString TMainScanStart::MailboxFileAddress(const QString& pFileName)
{
  return QStringLiteral("outlook:") + pFileName;
}

void TMainScanStart::SelectOutlookFile()
{
  TQivSaveDialogProperties lProperties;
  lProperties.Create(ResStr("Open File"), {ffAllFiles}, ffAllFiles);
  lProperties.FileName.clear();
  lProperties.DefaultFolder = fSettings.LastSelectedPath();
  lProperties.Options.Include(fdoFileMustExist);
  if (!TQIVCheckBoxOpenDialog::ShowCheckBoxDialog(fParent, lProperties))
    return;
  const QString lFile = RemoveEnclosingQuotes(lProperties.FileName);
  if (!lFile.isEmpty())
    ScanPaths({MailboxFileAddress(lFile)}, false, nullptr);
}

void TMainScanStart::SelectSharepoint()
{
  ShowScanTargetBrowser(SharepointRootAddress());
}

// ---- path-list files ---------------------------------------------------------------------------

QStringList TMainScanStart::ReadScanPathFile(const QString& pFileName)
{
  QByteArray lBytes = TFile::ReadAllBytes(pFileName, cMaxScanPathFileSize);
  // The UTF-8 byte order mark is removed here because IsTrimmedCharacter does not cover it; it
  // would otherwise become part of the first path.
  if (lBytes.startsWith("\xEF\xBB\xBF"))
    lBytes.remove(0, 3);
  TQivPathList lList;
  // Splitting at the line feed is enough for Windows line ends too, since TrimScanPath removes the
  // carriage return left at the end. Blank lines become empty and are skipped.
  for (const QByteArray& lLine : lBytes.split('\n'))
    if (const QString lPath = TrimScanPath(DecodeFileName(lLine)); !lPath.isEmpty())
      lList.Add(lPath);
  QStringList lPaths;
  for (const QString& lPath : lList.ToStringList())
    if (!lPath.isEmpty())
      lPaths.append(lPath);
  return lPaths;
}

void TMainScanStart::ImportScanPaths(const QString& pFileNames)
{
  // Runs before any file is read, so the details list is cleared even when the import then fails.
  if (OnClearDetailsList)
    OnClearDetailsList();
  try {
    // Each file is read and its scans are started before the next one is opened, so a failure in
    // the second file leaves the scans of the first in place. The scans are not started
    // asynchronously, and no hook is passed because these paths did not come from the combo box.
    for (const QString& lName : SplitText(pFileNames, u';', u'"', SPLIT_SKIP_EMPTY))
      ScanPaths(ReadScanPathFile(RemoveEnclosingQuotes(lName)), false, nullptr);
  } catch (const std::exception& lError) {
    // The program's own exceptions carry their message as a QString; for others the text of what()
    // is read as UTF-8.
    const auto* lOwn = dynamic_cast<const Exception*>(&lError);
    const QString lMessage = lOwn ? lOwn->Message() : QString::fromUtf8(lError.what());
    TDialog::Show(ResStr("Error loading file: ") + lMessage, dtError, TQivDialogButtons{dbOk}, drOk);
  }
}

void TMainScanStart::ImportScanPathsFromFile()
{
  TQivSaveDialogProperties lProperties;
  lProperties.Create(ResStr("Open File"), {ffAllFiles, ffText, ffCsv}, ffText);
  lProperties.FileName.clear();
  lProperties.DefaultFolder = fSettings.LastSelectedPath();
  lProperties.Options.Include(fdoAllowMultiSelect);
  lProperties.Options.Include(fdoFileMustExist);
  if (!TQIVCheckBoxOpenDialog::ShowCheckBoxDialog(fParent, lProperties))
    return;
  // With several files chosen, FileName holds all of them in one text, which ImportScanPaths
  // splits again.
  ImportScanPaths(lProperties.FileName);
}
