/*
 * Shows the current shell folder as a row of crumbs and lets the user go elsewhere by crumb,
 * drop-down or typed path, with optional history, refresh and search panes and a splitter. Folder
 * changes run through the bar's SetAbsoluteItemIdList, which checks the root and the link, stores
 * the folder, tells the link and has FullRefresh rebuild the crumbs. FullRefresh then asks a
 * worker whether the last crumb has sub-folders and renews the watches on the path, whose
 * notifications can navigate again. The panes and the drop-down menu share the bar's link, made on
 * demand, and CrumbsRect gives the crumbs the width the panes leave.
 */
#include "gui/shell/QivShellBreadCrumbBar.Shell.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "core/threading/Qiv.SysUtils.h"
#include "gui/shell/QivShellBreadCrumbBar.Editor.h"
#include "gui/shell/QivShellBreadCrumbBar.HistoryPane.h"
#include "gui/shell/QivShellBreadCrumbBar.PopupMenu.h"
#include "gui/shell/QivShellBreadCrumbBar.SearchPane.h"
#include "platform/Platform.Errors.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "shellitems/QivItemIdList.Helpers.h"
#include "shellitems/QivItemIdList.h"

#include <QDesktopServices>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace {

// What the system says of a path it cannot find (code 3).
QString PathNotFoundText()
{
  return SysErrorMessage(ERROR_PATH_NOT_FOUND);
}

// Blanks, tabs, line breaks, no-break and zero-width spaces and the byte-order mark: what a
// pasted path may carry at its ends without being part of it.
bool IsTrimmedCharacter(QChar pChar)
{
  switch (pChar.unicode()) {
  case 0x00A0: // no-break space
  case 0x2007: // figure space
  case 0x202F: // narrow no-break space
  case 0x200B: // zero-width space
  case 0x200C: // zero-width non-joiner
  case 0x200D: // zero-width joiner
  case 0x2060: // word joiner
  case 0xFEFF: // zero-width no-break space (byte-order mark)
    return true;
  default: return pChar.isSpace();
  }
}

QString Trimmed(const QString& pText)
{
  qsizetype lStart = 0, lEnd = pText.size();
  // The second loop stops at lStart, so a text of nothing but blanks ends with lStart == lEnd and
  // gives an empty string.
  while (lStart < lEnd && IsTrimmedCharacter(pText.at(lStart)))
    ++lStart;
  while (lEnd > lStart && IsTrimmedCharacter(pText.at(lEnd - 1)))
    --lEnd;
  return pText.mid(lStart, lEnd - lStart);
}

// An address with a protocol of three letters or more ("https:", "smb:", "search-ms:").
bool HasProtocolPrefix(const QString& pText)
{
  // One letter and then at least two more characters before the colon: "smb:" matches, while "C:"
  // and "ab:" do not and are handled as ordinary paths. The expression is static, so it is built
  // once.
  static const QRegularExpression sPrefix(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]{2,}:"));
  return sPrefix.match(pText).hasMatch();
}

Ref<IItemIdList> ComputerItem()
{
  return TQivItemIdList::CreateForSpecialFolder(SF_DRIVES);
}

} // namespace

// ---- TQivShellBreadCrumbItem ---------------------------------------------------------------

Ref<IItemIdList> TQivShellBreadCrumbItem::AbsoluteItemIdList()
{
  // Built on first use for a crumb that was given only a caption or path; Path() falls back to the
  // caption when there is no list. AddCrumb sets both lists, so its crumbs come back as they are.
  // With an empty path nothing is built and the result may be null.
  if ((!fAbsoluteItemIdList || !fRelativeItemIdList) && !Path().isEmpty()) {
    fAbsoluteItemIdList = Ref<IItemIdList>(Make<TQivItemIdList>(Path()));
    fRelativeItemIdList = fAbsoluteItemIdList->GetLastPart();
  }
  return fAbsoluteItemIdList;
}

void TQivShellBreadCrumbItem::SetAbsoluteItemIdList(const Ref<IItemIdList>& pValue)
{
  fAbsoluteItemIdList = pValue;
  // The path is a cache of the list; without this, Path() would go on returning the old folder's
  // path.
  fPath.clear();
}

QString TQivShellBreadCrumbItem::Path()
{
  // An empty result counts as not yet cached, so a folder without a path is asked again at each
  // call.
  if (fPath.isEmpty())
    fPath = fAbsoluteItemIdList ? fAbsoluteItemIdList->Path() : Caption();
  return fPath;
}

TQivShellFolder TQivShellBreadCrumbItem::SpecialFolder() const
{
  return fAbsoluteItemIdList ? fAbsoluteItemIdList->SpecialFolder() : SF_INVALID;
}

// ---- TQivShellBreadCrumbBar ----------------------------------------------------------------

TQivShellBreadCrumbBar::TQivShellBreadCrumbBar(QWidget* pParent)
    : TCustomBreadCrumbControl(pParent)
    , fShellChangeNotifier(std::make_unique<TQivShellChangeNotifier>(false))
{
  // Must come before the first crumb is added: AddCrumb casts what Items()->Add() returns to this
  // class without a check.
  UseItemClass(&TQivShellBreadCrumbItem::staticMetaObject);
  setAccessibleName(ResStr("Address"));
  SetImages(&TQivSystemImageList::GetInstance(si_Small));
  // Set directly and not through SetAbsoluteItemIdList, which would refuse to go anywhere without
  // a root and would emit signals from a half-built bar.
  fRootedAtItemIdList = ComputerItem();
  fAbsoluteItemIdList = fRootedAtItemIdList;
  // Stays off until WatchPath has paths to watch and turns it on.
  fShellChangeNotifier->SetEnabled(false);
  fShellChangeNotifier->SetRecursive(false);
  fShellChangeNotifier->OnChange = [this](TQivShellChangeNotifier*, TNotificationEvent pEvent, const QString& pPath1,
                                          const QString& pPath2) { ChangeNotification(pEvent, pPath1, pPath2); };
  fShellChangeNotifier->OnWatchStarted = [this](TQivShellChangeNotifier*, const QString& pPath) {
    WatchStarted(pPath);
  };
  // AbsoluteItemIdList returns its reference by value, so the list lives through the navigation
  // even though FullRefresh clears the crumb it came from.
  OnBreadCrumbClick = [this](TBreadCrumbItem* pItem, bool pButton, bool) {
    // A caption goes to its folder; an arrow opens the drop-down (the base does that).
    if (auto* lCrumb = qobject_cast<TQivShellBreadCrumbItem*>(pItem); lCrumb && !pButton)
      SetAbsoluteItemIdList(lCrumb->AbsoluteItemIdList());
  };
  fCachedEditor = TBreadCrumbComboBox::Create(this);
  fCachedEditor->setFont(font());
  FullRefresh();
}

TQivShellBreadCrumbBar::~TQivShellBreadCrumbBar()
{
  // Both handlers capture this, so they are cut before anything they reach is taken down.
  fShellChangeNotifier->OnChange = nullptr;
  fShellChangeNotifier->OnWatchStarted = nullptr;
  fShellChangeNotifier->SetEnabled(false);
  if (fDropDownMenu)
    fDropDownMenu->SetShellLink(nullptr);
  // Also unlinks the panes that still exist, so no other control of the group calls into them from
  // here on.
  SetShellLink(nullptr);
  EndEdit(false);
  fCachedEditor.reset();
  fDropDownMenu.reset();
  // The panes go before the bar's own link, which they may still be in.
  delete fSearchEditSplitter;
  // The splitter is already gone by now, before the search box it points to. Panes that were never
  // shown are null, and deleting null does nothing.
  delete fRefreshButton;
  delete fSearchEdit;
  delete fHistoryPane;
  fOwnShellLink.reset();
}

TQivShellBreadCrumbItem* TQivShellBreadCrumbBar::Crumb(int32_t pIndex) const
{
  // Null for an index outside the row, so callers may pass Count() - 1 for an empty bar, which is
  // -1.
  return pIndex >= 0 && pIndex < Items()->Count() ? qobject_cast<TQivShellBreadCrumbItem*>(Items()->GetButton(pIndex))
                                                  : nullptr;
}

// ---- navigation ----------------------------------------------------------------------------

void TQivShellBreadCrumbBar::SetAbsoluteItemIdList(const Ref<IItemIdList>& pItemIdList)
{
  // Each refusal in this method is silent: an invalid item, one outside the root or one the link
  // vetoes leaves the folder, the crumbs and the link as they were.
  if (TItemIdListHelper::IsNullOrInvalid(pItemIdList) || TItemIdListHelper::IsNullOrInvalid(fRootedAtItemIdList))
    return;
  // The root itself has to pass this test too, since TakeRoot comes here with it.
  if (!fRootedAtItemIdList->IsParentOf(pItemIdList, true, ilcDisplay))
    return;
  if (fShellLink && !fShellLink->CanNavigate(this, pItemIdList))
    return;
  // For a file, OnPathChanged runs while the file itself is still stored. With "/a/b.txt" the
  // handler reads "/a/b.txt" from GetPath, and only then does the bar settle on the parent, "/a".
  fAbsoluteItemIdList = pItemIdList;
  if (OnPathChanged)
    OnPathChanged();
  // Computer is let through by name, so that it is never swapped for its parent whatever IsFolder
  // says of it.
  const bool lFolder = pItemIdList->IsFolder() || pItemIdList->IsSpecialFolder(SF_DRIVES);
  if (!lFolder)
    fAbsoluteItemIdList = pItemIdList->GetParent();
  if (fShellLink) {
    // The folder is announced before the file, because the file is passed as its last part only
    // and has meaning just within that folder.
    fShellLink->PathChanged(this, fAbsoluteItemIdList);
    if (!lFolder)
      fShellLink->FileChanged(this, fAbsoluteItemIdList, pItemIdList->GetLastPart());
  }
  // The crumbs are rebuilt before FolderChanged, so its receivers already see the new row. This
  // also happens when the folder is the one already shown.
  FullRefresh();
  Q_EMIT FolderChanged();
}

void TQivShellBreadCrumbBar::SetPath(const QString& pValue)
{
  // Text that parses to nothing valid is dropped by SetAbsoluteItemIdList without an error;
  // ParsePath is the way in that reports one.
  if (!pValue.isEmpty())
    SetAbsoluteItemIdList(TQivItemIdList::Parse(pValue));
}

QString TQivShellBreadCrumbBar::GetPath() const
{
  return fAbsoluteItemIdList ? fAbsoluteItemIdList->Path() : QString();
}

TQivShellFolder TQivShellBreadCrumbBar::SpecialFolder() const
{
  return fAbsoluteItemIdList ? fAbsoluteItemIdList->SpecialFolder() : SF_UNKNOWN;
}

void TQivShellBreadCrumbBar::SetSpecialFolder(TQivShellFolder pValue)
{
  // Values that do not name one folder to go to are ignored, and the bar stays.
  if (pValue == SF_FILESYSTEMFOLDER || pValue == SF_UNKNOWN || pValue == SF_INVALID)
    return;
  SetAbsoluteItemIdList(TQivItemIdList::CreateForSpecialFolder(pValue));
}

TQivShellFolder TQivShellBreadCrumbBar::RootedAt() const
{
  return fRootedAtItemIdList ? fRootedAtItemIdList->SpecialFolder() : SF_UNKNOWN;
}

void TQivShellBreadCrumbBar::SetRootedAt(TQivShellFolder pValue)
{
  if (pValue == SF_FILESYSTEMFOLDER || pValue == SF_UNKNOWN || pValue == SF_INVALID)
    return;
  // The root is checked in full before TakeRoot stores it, so a throw leaves the old root and
  // crumbs in place.
  const Ref<IItemIdList> lRoot = TQivItemIdList::CreateForSpecialFolder(pValue);
  if (TItemIdListHelper::IsNullOrInvalid(lRoot) || !(lRoot->IsFolder() || lRoot->IsSpecialFolder(SF_DRIVES)))
    throw ENavloraError(objectName() + QStringLiteral(" cannot be rooted at a file or non existing folder. Path: ") +
                            (lRoot ? lRoot->Path() : QString()),
                        ERROR_PATH_NOT_FOUND);
  TakeRoot(lRoot);
}

QString TQivShellBreadCrumbBar::RootedAtFileSystemFolder() const
{
  return fRootedAtItemIdList ? fRootedAtItemIdList->Path() : QString();
}

void TQivShellBreadCrumbBar::SetRootedAtFileSystemFolder(const QString& pValue)
{
  if (pValue.isEmpty())
    return;
  const Ref<IItemIdList> lRoot = TQivItemIdList::Parse(pValue);
  // Unlike SetRootedAt, Computer has no exception here: the parsed item must be a folder.
  if (TItemIdListHelper::IsNullOrInvalid(lRoot) || !lRoot->IsFolder())
    throw ENavloraError(objectName() + QStringLiteral(" cannot be rooted at a file or non existing folder. Path: ") +
                            pValue,
                        ERROR_PATH_NOT_FOUND);
  TakeRoot(lRoot);
}

void TQivShellBreadCrumbBar::TakeRoot(const Ref<IItemIdList>& pRoot)
{
  // Stored first, because SetAbsoluteItemIdList tests the target against the root and would
  // measure the new root against the old one.
  fRootedAtItemIdList = pRoot;
  // The current folder is kept if the new root contains it. Rooted at "/home", a bar showing
  // "/home/user" only redraws its crumbs, while one showing "/etc" moves to "/home".
  if (TItemIdListHelper::IsNullOrInvalid(fAbsoluteItemIdList) ||
      !pRoot->IsParentOf(fAbsoluteItemIdList, true, ilcDisplay))
    SetAbsoluteItemIdList(pRoot);
  else
    FullRefresh();
}

bool TQivShellBreadCrumbBar::IsRootDesktop() const
{
  return fRootedAtItemIdList && fRootedAtItemIdList->IsSpecialFolder(SF_DESKTOP);
}

// ---- crumbs --------------------------------------------------------------------------------

void TQivShellBreadCrumbBar::FullRefresh()
{
  ClearItems();
  const Ref<IItemIdList> lCurrent = fAbsoluteItemIdList;
  const Ref<IItemIdList> lRoot = fRootedAtItemIdList;
  if (!lCurrent || !lRoot)
    return;
  // At the root itself there is a single crumb, which is also the last one, so it gets the icon of
  // the folder shown.
  if (lCurrent->Equals(lRoot, ilcDisplay))
    AddCrumb(lRoot, true);
  else {
    // Computer stands above every local path but is no part of one: it leads the crumbs.
    if (lRoot->IsSpecialFolder(SF_DRIVES))
      AddCrumb(lRoot, false);
    // Walks the leading parts of the path from the shortest and keeps those at or below the root.
    // With root "/home" and folder "/home/user/docs", the parts above "/home" are skipped, "/home"
    // and "/home/user" become crumbs, and the folder itself follows as the last one.
    for (int i = 0; i < lCurrent->Depth(); ++i) {
      const Ref<IItemIdList> lStart = lCurrent->GetStartItemIdList(i);
      if (lRoot->IsParentOf(lStart, true, ilcExact))
        AddCrumb(lStart, false);
    }
    AddCrumb(lCurrent, true);
  }
  // Only the last crumb needs asking: the crumbs before it have at least the folder that follows
  // them.
  ProbeSubFolders(Crumb(Items()->Count() - 1));
  SetButtonDown(false);
  // Reads the paths from the crumbs, so it has to run after they are all in place.
  WatchPath();
  if (fDropDownMenu)
    fDropDownMenu->SetFolderIdList(lCurrent);
}

void TQivShellBreadCrumbBar::AddCrumb(const Ref<IItemIdList>& pItemIdList, bool pLast)
{
  if (!pItemIdList)
    throw EArgumentException(QStringLiteral("pItemIdList must not be null."));
  auto* lCrumb = static_cast<TQivShellBreadCrumbItem*>(Items()->Add());
  lCrumb->SetCaption(pItemIdList->DisplayName(dnfInFolder));
  // The bar shows the last crumb's icon, which the navigation found already; the folders
  // above it are not asked again (one of them may be a mount that does not answer).
  const bool lComputer = pItemIdList->IsSpecialFolder(SF_DRIVES);
  lCrumb->SetImageIndex(pLast && !lComputer ? TQivSystemImageList::GetIndexFromItemIdList(pItemIdList, si_Small, false)
                        : lComputer         ? -1
                                            : TQivSystemImageList::GetFolderIconNumber(false));
  // With both lists set, AbsoluteItemIdList hands out this very list and does not build another
  // from the path.
  lCrumb->SetRelativeItemIdList(pItemIdList->GetLastPart());
  lCrumb->SetAbsoluteItemIdList(pItemIdList);
  // The crumb is filled in by now, but the last crumb's arrow is not settled: ProbeSubFolders sets
  // it after this handler has run.
  if (OnAddItem)
    OnAddItem(lCrumb);
}

void TQivShellBreadCrumbBar::ProbeSubFolders(TQivShellBreadCrumbItem* pCrumb)
{
  // True until an answer for this crumb arrives. An answer for an older crumb does not reset it.
  fProbing = pCrumb != nullptr;
  if (!pCrumb)
    return;
  // The arrow shows until the answer says there is nothing to drop down; the question runs
  // on a worker, so a folder that does not answer never holds the window.
  pCrumb->SetHasButton(true);
  // All the worker needs is copied here, so it touches neither the bar nor the crumb, both of
  // which may be gone before it ends.
  const Ref<IItemIdList> lFolder = pCrumb->AbsoluteItemIdList();
  const Ref<ICancellationToken> lToken = pCrumb->Cancellation().Token();
  const bool lFileSystemOnly = fFileSystemOnly;
  // Shared by the worker, which writes it, and the completion, which reads it. It starts as true,
  // so the arrow stays unless the probe stores false.
  auto lHasSubFolders = std::make_shared<std::atomic<bool>>(true);
  QPointer<TQivShellBreadCrumbBar> lSelf(this);
  QPointer<TQivShellBreadCrumbItem> lCrumb(pCrumb);
  TAsyncProcedure::CreateAndQueue(
      [lFolder, lFileSystemOnly, lHasSubFolders] {
        lHasSubFolders->store(lFolder->IsSpecialFolder(SF_DRIVES) ||
                              TItemIdListHelper::HasSubFolders(lFolder, lFileSystemOnly));
      },
      lToken,
      [lSelf, lCrumb, lToken, lHasSubFolders] {
        // An answer counts only while the bar and the crumb exist, the crumb's token is not
        // cancelled and the crumb is still in the row. Otherwise a slow folder left behind could
        // change fProbing while its successor's probe is still running.
        if (!lSelf || !lCrumb || lToken->IsCancellationRequested() || lCrumb->Items() != lSelf->Items())
          return;
        lSelf->fProbing = false;
        lCrumb->SetHasButton(lHasSubFolders->load());
        Q_EMIT lSelf->SubFoldersProbed();
      });
}

QList<TQivShellBreadCrumbItem*> TQivShellBreadCrumbBar::OverflowedCrumbs()
{
  // The overflow count depends on the layout, which may be pending after a change of crumbs or
  // size.
  EnsureLayout();
  QList<TQivShellBreadCrumbItem*> lCrumbs;
  // Nearest folder first, and the first crumb is left out: an overflow count of 4 gives crumbs 3,
  // 2, 1, and a count of 0 or 1 gives an empty list.
  for (int32_t i = OverflowCount() - 1; i >= 1; --i)
    if (TQivShellBreadCrumbItem* lCrumb = Crumb(i))
      lCrumbs.append(lCrumb);
  return lCrumbs;
}

// ---- typed paths ---------------------------------------------------------------------------

QString TQivShellBreadCrumbBar::CleanTypedPath(const QString& pText)
{
  // Trimmed again after the expansion, since a variable's value may bring blanks of its own.
  QString lText = Trimmed(TSystem::ExpandEnvironmentStrings(Trimmed(pText)));
  // The length test keeps a lone quote mark from counting as both the opening and the closing one.
  // One pair is removed, and blanks just inside it go too: a quoted " /tmp/a b " becomes /tmp/a b.
  if (lText.size() >= 2 && lText.startsWith(QLatin1Char('"')) && lText.endsWith(QLatin1Char('"')))
    lText = Trimmed(lText.mid(1, lText.size() - 2));
  return lText;
}

Ref<IItemIdList> TQivShellBreadCrumbBar::ParseTypedPath(const QString& pText) const
{
  QString lText = CleanTypedPath(pText);
  // A "search-ms:" text would pass as an address by its prefix, so it is refused here, before the
  // prefix is looked at.
  if (lText.isEmpty() || lText.startsWith(QStringLiteral("search-ms:"), Qt::CaseInsensitive))
    throw ENavloraError(PathNotFoundText(), ERROR_PATH_NOT_FOUND);
  // Only the bare "~" and "~/" are the home folder: "~/docs" becomes the home path plus "/docs". A
  // name such as "~old" falls through and is taken as a relative path.
  if (lText == QLatin1String("~") || lText.startsWith(QStringLiteral("~/")))
    lText = QDir::homePath() + lText.mid(1);
  else if (!lText.startsWith(QLatin1Char('/')) && !HasProtocolPrefix(lText)) {
    // A relative path is taken from the folder shown.
    const QString lBase = fAbsoluteItemIdList ? fAbsoluteItemIdList->Path() : QString();
    // A current folder without a path has nothing to put a relative name under, so the text is
    // reported as not found.
    if (lBase.isEmpty())
      throw ENavloraError(PathNotFoundText(), ERROR_PATH_NOT_FOUND);
    // The separator is added only where the base lacks one: "docs" gives "/home/user/docs" in
    // "/home/user", and "/docs" in "/", not "//docs".
    lText = lBase.endsWith(QLatin1Char('/')) ? lBase + lText : lBase + QLatin1Char('/') + lText;
  }
  const Ref<IItemIdList> lItem = TQivItemIdList::Parse(lText);
  if (TItemIdListHelper::IsNullOrInvalid(lItem))
    throw ENavloraError(PathNotFoundText(), ERROR_PATH_NOT_FOUND);
  return lItem;
}

QString TQivShellBreadCrumbBar::TranslateEditText(const QString& pText) const
{
  // For showing text, not for going there: a text that cannot be resolved comes back cleaned,
  // where ParseTypedPath would throw. Addresses other than "file:" are returned without being
  // parsed.
  const QString lText = CleanTypedPath(pText);
  if (HasProtocolPrefix(lText) && !lText.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
    return lText;
  try {
    return ParseTypedPath(lText)->Path();
  } catch (const ENavloraError&) {
    return lText;
  }
}

void TQivShellBreadCrumbBar::ParsePath(const QString& pText)
{
  const QString lText = CleanTypedPath(pText);
  // "file:" addresses and "search-ms:" texts both go on to ParseTypedPath, the first to be parsed
  // as an item and the second to be refused there with an error. Callers must expect ENavloraError
  // from this method.
  if (HasProtocolPrefix(lText) && !lText.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive) &&
      !lText.startsWith(QStringLiteral("search-ms:"), Qt::CaseInsensitive)) {
    // An address of another kind goes to the program the desktop has for it; the bar stays.
    if (OnOpenAddress)
      OnOpenAddress(lText);
    else
      QDesktopServices::openUrl(QUrl(lText));
    return;
  }
  const Ref<IItemIdList> lItem = ParseTypedPath(lText);
  if (lItem->IsFolder() || lItem->IsSpecialFolder(SF_DRIVES)) {
    SetAbsoluteItemIdList(lItem);
    return;
  }
  // A typed file is opened and the bar stays where it is; without this setting the last line goes
  // to the file's folder and reports the file to the link.
  if (fOpenFilesExternally) {
    if (OnOpenAddress)
      OnOpenAddress(lItem->Path());
    else
      QDesktopServices::openUrl(QUrl::fromLocalFile(lItem->Path()));
    return;
  }
  SetAbsoluteItemIdList(lItem);
}

QString TQivShellBreadCrumbBar::GetEditText() const
{
  if (!fAbsoluteItemIdList)
    return TCustomBreadCrumbControl::GetEditText();
  const QString lPath = fAbsoluteItemIdList->Path();
  // A folder with no path shows its display name, so the edit box does not open empty.
  return lPath.isEmpty() ? fAbsoluteItemIdList->DisplayName(dnfInFolder) : lPath;
}

std::shared_ptr<IBreadCrumbEditor> TQivShellBreadCrumbBar::CreateEditor()
{
  // One editor serves each edit, so the rows put in by SetCustomDropDownList are still there the
  // next time.
  if (!fCachedEditor)
    fCachedEditor = TBreadCrumbComboBox::Create(this);
  return fCachedEditor;
}

void TQivShellBreadCrumbBar::SetCustomDropDownList(const QStringList& pFolders, bool pClear)
{
  // Called for its effect: it makes sure fCachedEditor exists, and the returned pointer is not
  // needed.
  CreateEditor();
  fCachedEditor->SetHost(this);
  // From the last row to the first, so that a deletion does not shift the rows still to be
  // deleted.
  if (pClear)
    for (int lRow = fCachedEditor->count() - 1; lRow >= 0; --lRow)
      fCachedEditor->Delete(lRow);
  // Inserting at 0, 1, 2 and so on keeps the order of pFolders and puts them ahead of rows that
  // were kept.
  for (int i = 0; i < pFolders.size(); ++i)
    fCachedEditor->InsertItem(i, 0, TQivItemIdList::Parse(CleanTypedPath(pFolders.at(i))), {}, {});
}

void TQivShellBreadCrumbBar::resizeEvent(QResizeEvent* pEvent)
{
  TCustomBreadCrumbControl::resizeEvent(pEvent);
  // Must precede the use of CrumbsRect, which reads where the panes actually are.
  LayoutPanes();
  if (fCachedEditor && fCachedEditor->isVisible())
    fCachedEditor->setGeometry(CrumbsRect());
}

// ---- drop-downs ----------------------------------------------------------------------------

void TQivShellBreadCrumbBar::EnsureShellLink()
{
  // A link set from outside is used as it is; the bar makes its own only when it has none.
  if (fShellLink)
    return;
  fOwnShellLink = std::make_unique<TQivShellLink>(CreateShellHistory());
  SetShellLink(fOwnShellLink.get());
  // The new link's history starts at the folder shown.
  if (fAbsoluteItemIdList)
    fOwnShellLink->PathChanged(this, fAbsoluteItemIdList);
}

void TQivShellBreadCrumbBar::EnsureDropDownMenu()
{
  if (!fDropDownMenu) {
    fDropDownMenu = std::make_unique<TQivShellBreadCrumbPopupMenu>(this);
    // The item is read before ResetState, which ends the drop-down it belongs to. The handlers may
    // capture this because the bar owns the menu and releases it in its destructor.
    fDropDownMenu->OnItemClicked = [this](const Ref<IItemIdList>&) {
      DoMenuItemClick(DropDownItem());
      ResetState();
    };
    fDropDownMenu->OnEmpty = [this] {
      // Nothing to drop down: the crumb loses its arrow and no drop-down stays active.
      if (TBreadCrumbItem* lItem = DropDownItem())
        lItem->SetHasButton(false);
      SetButtonDown(false);
      ResetState();
      Q_EMIT DropDownEmpty();
    };
    fDropDownMenu->OnClosed = [this] {
      SetButtonDown(false);
      ResetState();
      if (isVisible())
        setFocus(Qt::PopupFocusReason);
    };
  }
  // The link and the settings are passed on at each opening, not just when the menu is made, so
  // the menu cannot open with old ones.
  EnsureShellLink();
  fDropDownMenu->SetShellLink(fShellLink);
  fDropDownMenu->SetFileSystemOnly(fFileSystemOnly);
  fDropDownMenu->SetShowHidden(fShowHidden);
}

void TQivShellBreadCrumbBar::ShowItemMenu(TBreadCrumbItem* pItem)
{
  auto* lCrumb = qobject_cast<TQivShellBreadCrumbItem*>(pItem);
  if (!lCrumb)
    return;
  EnsureDropDownMenu();
  EnsureLayout();
  const QRect lBounds = lCrumb->GetBoundsRect();
  // Opens 48 pixels left of the crumb's right edge, but not left of the crumb: edges at 100 and
  // 220 give 172, edges at 100 and 130 give 100 and not 82.
  QPoint lPoint(std::max(lBounds.left(), lBounds.right() - 48), lBounds.bottom() + 1);
  Ref<IItemIdList> lFolder;
  // The first crumb and an overflowed one open the root's folders, a little in from the crumb's
  // left edge; the others open their own.
  if (lCrumb->Index() > 0 && !lCrumb->Overflow())
    lFolder = lCrumb->AbsoluteItemIdList();
  else {
    lFolder = fRootedAtItemIdList;
    lPoint.rx() = lBounds.left() + 9;
  }
  fDropDownMenu->SetSelectedFolderIdList(lFolder);
  fDropDownMenu->Popup(mapToGlobal(lPoint));
}

void TQivShellBreadCrumbBar::leaveEvent(QEvent* pEvent)
{
  // An open menu takes the mouse and the focus from the bar. The crumb control's handling is
  // passed over meanwhile, as in focusOutEvent, so that this does not count as leaving the bar.
  if (fDropDownMenu && fDropDownMenu->Visible()) {
    QWidget::leaveEvent(pEvent);
    return;
  }
  TCustomBreadCrumbControl::leaveEvent(pEvent);
}

void TQivShellBreadCrumbBar::focusOutEvent(QFocusEvent* pEvent)
{
  if (fDropDownMenu && fDropDownMenu->Visible()) {
    QWidget::focusOutEvent(pEvent);
    return;
  }
  TCustomBreadCrumbControl::focusOutEvent(pEvent);
}

void TQivShellBreadCrumbBar::TrackWhileDroppedDown(const QPoint& pGlobal)
{
  // An open popup receives the mouse moves itself, so the bar is sent made-up ones to let the
  // pointer reach other crumbs. They carry no buttons, and positions outside the bar are ignored.
  if (!ButtonDown() || EditMode())
    return;
  const QPoint lLocal = mapFromGlobal(pGlobal);
  if (!rect().contains(lLocal))
    return;
  QMouseEvent lMove(QEvent::MouseMove, QPointF(lLocal), QPointF(pGlobal), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  mouseMoveEvent(&lMove);
}

void TQivShellBreadCrumbBar::CloseMenu()
{
  TCustomBreadCrumbControl::CloseMenu();
  if (fDropDownMenu && fDropDownMenu->Visible())
    fDropDownMenu->Close();
  update();
}

// ---- settings and the link -----------------------------------------------------------------

void TQivShellBreadCrumbBar::SetAutomaticRefresh(bool pValue)
{
  fAutomaticRefresh = pValue;
  WatchPath();
}

void TQivShellBreadCrumbBar::SetFileSystemOnly(bool pValue)
{
  fFileSystemOnly = pValue;
  if (fDropDownMenu)
    fDropDownMenu->SetFileSystemOnly(pValue);
  // The probe for sub-folders depends on this setting, so the last crumb's arrow has to be worked
  // out again.
  FullRefresh();
}

void TQivShellBreadCrumbBar::SetShowHidden(bool pValue)
{
  // Neither the crumbs nor the probe uses this value, so there is no rebuild.
  fShowHidden = pValue;
  if (fDropDownMenu)
    fDropDownMenu->SetShowHidden(pValue);
}

void TQivShellBreadCrumbBar::SetShellLink(TQivShellLink* pShellLink)
{
  // False means there is no change of link to pass on. Otherwise the menu and the panes follow, so
  // that they stay in the same group as the bar.
  if (!SwitchShellLink(this, fShellLink, pShellLink))
    return;
  if (fDropDownMenu)
    fDropDownMenu->SetShellLink(pShellLink);
  if (fHistoryPane)
    fHistoryPane->SetShellLink(pShellLink);
  if (fSearchEdit)
    fSearchEdit->SetShellLink(pShellLink);
  if (fRefreshButton)
    fRefreshButton->SetShellLink(pShellLink);
  // Comes last, when the panes have joined the link, so they are in the group when the bar moves
  // to its folder.
  if (pShellLink && pShellLink->CurrentFolderItemIdList())
    SetAbsoluteItemIdList(pShellLink->CurrentFolderItemIdList());
}

void TQivShellBreadCrumbBar::ChangePath(const Ref<IItemIdList>& pItemIdList)
{
  // A path being typed is given up, not applied: the folder set by the group wins.
  EndEdit(false);
  SetAbsoluteItemIdList(pItemIdList);
}

void TQivShellBreadCrumbBar::Refresh(TRefreshLevel pRefreshLevel, const Ref<IItemIdList>&)
{
  if (pRefreshLevel == rfFull)
    FullRefresh();
}

// ---- changes on the path -------------------------------------------------------------------

void TQivShellBreadCrumbBar::WatchPath()
{
  // Switching off also forgets the path lists, so that switching on again finds nothing watched
  // and adds each folder afresh.
  if (!fAutomaticRefresh) {
    fShellChangeNotifier->SetEnabled(false);
    fShellChangeNotifier->Clear();
    fWatchedPaths.clear();
    fPendingWatches.clear();
    return;
  }
  // A folder's watch reports what happens to the entries in it: the folders on the path are
  // watched, so the path's own folders report their deletion and renames through their
  // parents, and the current folder its new sub-folders. Watches of folders still on the
  // path stay as they are.
  QStringList lWanted;
  for (int32_t i = 0; i < Items()->Count(); ++i)
    if (TQivShellBreadCrumbItem* lCrumb = Crumb(i); lCrumb && !lCrumb->Path().isEmpty())
      lWanted.append(lCrumb->Path());
  // Only the difference is applied. Going from "/a/b" to "/a/c" removes "/a/b", leaves the watch
  // of "/a" running and adds "/a/c".
  for (const QString& lPath : std::as_const(fWatchedPaths))
    if (!lWanted.contains(lPath)) {
      fShellChangeNotifier->RemovePath(lPath);
      fPendingWatches.remove(lPath);
    }
  for (const QString& lPath : std::as_const(lWanted))
    if (!fWatchedPaths.contains(lPath)) {
      // Marked as pending before the watch is requested, so that its start is not missed however
      // soon it is reported.
      fPendingWatches.insert(lPath);
      fShellChangeNotifier->AddPath(lPath, false, TNotificationEvents{neFolderCreate, neFolderDelete, neFolderRename});
    }
  // Replaced only now, since both loops compare against the old list.
  fWatchedPaths = lWanted;
  if (!fShellChangeNotifier->Enabled())
    fShellChangeNotifier->SetEnabled(true);
}

void TQivShellBreadCrumbBar::WatchStarted(const QString& pPath)
{
  // remove is false for a path no longer waited for, so a late start of a dropped watch does not
  // emit PathWatched.
  if (fPendingWatches.remove(pPath) && fPendingWatches.isEmpty())
    Q_EMIT PathWatched();
}

void TQivShellBreadCrumbBar::ChangeNotification(int pEvent, const QString& pPath1, const QString& pPath2)
{
  if (!fAbsoluteItemIdList)
    return;
  const Ref<IItemIdList> lItem = Ref<IItemIdList>(Make<TQivItemIdList>(pPath1));
  switch (pEvent) {
  case neFolderCreate:
    // Matters only when the new folder lies directly in the one shown: with "/a" shown, "/a/b"
    // brings the arrow back and "/a/b/c" does not. The depth test keeps Depth() - 1 from going
    // below zero.
    if (lItem->Depth() > 0 && lItem->GetStartItemIdList(lItem->Depth() - 1)->Equals(fAbsoluteItemIdList, ilcDisplay))
      if (TQivShellBreadCrumbItem* lLast = Crumb(Items()->Count() - 1))
        lLast->SetHasButton(true);
    break;
  case neFolderDelete:
    // Applies when the deleted folder is the current one or stands above it, and goes to its
    // parent: with "/a/b/c" shown, deleting "/a/b" leads to "/a".
    if (lItem->Depth() > 0 && lItem->IsParentOf(fAbsoluteItemIdList, true, ilcExact))
      SetAbsoluteItemIdList(lItem->GetStartItemIdList(lItem->Depth() - 1));
    break;
  case neFolderRename: {
    if (pPath2.isEmpty() || !lItem->IsParentOf(fAbsoluteItemIdList, true, ilcExact))
      break;
    // The renamed folder with the rest of the path below it.
    const QString lCurrent = fAbsoluteItemIdList->Path();
    // With "/a/b" renamed to "/a/x" and "/a/b/c" shown, the first 4 characters are cut, leaving
    // "/c", and the bar goes to "/a/x/c". When the current folder itself is renamed the rest is
    // empty.
    SetAbsoluteItemIdList(TQivItemIdList::Parse(pPath2 + lCurrent.mid(pPath1.size())));
    break;
  }
  default: break;
  }
}

// ---- panes ---------------------------------------------------------------------------------

void TQivShellBreadCrumbBar::SetVisiblePanes(TQivShellBreadCrumbBarPanes pValue)
{
  if (pValue == fVisiblePanes)
    return;
  const TQivShellBreadCrumbBarPanes lOld = fVisiblePanes;
  // Stored before the panes are made or freed. Each block below compares old and new, so a pane
  // that stays visible is neither made again nor loses its state.
  fVisiblePanes = pValue;
  // The panes work on the link's history and current folder: without a link set, the bar's
  // own one is made now.
  if (!pValue.IsEmpty())
    EnsureShellLink();

  if (pValue.Contains(bpHistory) && !lOld.Contains(bpHistory)) {
    fHistoryPane = new TQivShellHistoryPane(this);
    fHistoryPane->resize(fHistoryPane->ButtonsWidth(height()), height());
    fHistoryPane->SetShellLink(fShellLink);
    // Lets eventFilter see the pane's own resizing and lay out the crumbs again.
    fHistoryPane->installEventFilter(this);
    fHistoryPane->show();
  } else if (!pValue.Contains(bpHistory) && lOld.Contains(bpHistory)) {
    // The member is cleared before the pane is freed, so the layout below already treats it as
    // absent.
    FreePane(std::exchange(fHistoryPane, nullptr));
  }

  if (pValue.Contains(bpRefreshButton) && !lOld.Contains(bpRefreshButton)) {
    fRefreshButton = new TQivShellBreadCrumbBarRefreshButton(this);
    fRefreshButton->resize(height(), height());
    fRefreshButton->SetShellLink(fShellLink);
    fRefreshButton->OnClick = fOnRefreshClick;
    fRefreshButton->show();
  } else if (!pValue.Contains(bpRefreshButton) && lOld.Contains(bpRefreshButton)) {
    FreePane(std::exchange(fRefreshButton, nullptr));
  }

  if (pValue.Contains(bpSearchEdit) && !lOld.Contains(bpSearchEdit)) {
    fSearchEdit = new TQivShellSearchEdit(this);
    fSearchEdit->SetQuickSearch(true);
    fSearchEdit->setFocusPolicy(fTabStop ? Qt::StrongFocus : Qt::ClickFocus);
    fSearchEdit->setFrameShape(BorderStyle() == TBreadCrumbBorderStyle::bsSingle ? QFrame::StyledPanel
                                                                                 : QFrame::NoFrame);
    fSearchEdit->SetShellLink(fShellLink);
    fSearchEdit->show();
    fSearchEditSplitter = new TQivShellBreadCrumbBarSplitter(this, fSearchEdit);
    connect(fSearchEditSplitter, &TQivShellBreadCrumbBarSplitter::Moved, this, [this] {
      LayoutPanes();
      if (!EditMode())
        RequestLayout();
    });
    fSearchEditSplitter->show();
  } else if (!pValue.Contains(bpSearchEdit) && lOld.Contains(bpSearchEdit)) {
    // The splitter goes before the box, to which it keeps a pointer.
    FreePane(std::exchange(fSearchEditSplitter, nullptr));
    FreePane(std::exchange(fSearchEdit, nullptr));
  }

  LayoutPanes();
  if (fCachedEditor && fCachedEditor->isVisible())
    fCachedEditor->setGeometry(CrumbsRect());
  RequestLayout();
}

void TQivShellBreadCrumbBar::FreePane(QWidget* pPane)
{
  if (!pPane)
    return;
  // Leaves the link at once, because the deletion comes later and the group could still call the
  // pane until then. The splitter is no shell control and skips this step.
  if (auto* lControl = dynamic_cast<IQivShellControl*>(pPane))
    lControl->SetShellLink(nullptr);
  pPane->removeEventFilter(pPane->parent());
  pPane->hide();
  // Deferred, so a pane may be removed from within one of its own events, such as a click.
  pPane->deleteLater();
}

void TQivShellBreadCrumbBar::LayoutPanes()
{
  const int lHeight = height();
  if (fHistoryPane)
    fHistoryPane->setGeometry(
        0, 0, fHistoryPane->AutoSize() ? fHistoryPane->ButtonsWidth(lHeight) : fHistoryPane->width(), lHeight);
  // Placed from the right edge inwards: search box, splitter, refresh button. In a bar 600 wide
  // and 24 high, a box of 150 starts at 450, the splitter stands just left of it, and the button
  // takes the 24 pixels before that.
  int lRight = width();
  if (fSearchEdit) {
    const int lLeft = fHistoryPane ? fHistoryPane->width() : 0;
    // What is left for the box once the history pane, the splitter, the square button and a
    // minimum for the crumbs are taken off. It may be negative in a narrow bar, and the next step
    // then falls back to the minimum pane width.
    const int lRoom = lRight - lLeft - TQivShellBreadCrumbBarSplitter::cWidth - (fRefreshButton ? lHeight : 0) -
                      TQivShellBreadCrumbBarSplitter::cMinimumPaneWidth;
    const int lWidth =
        std::max(0, std::min(fSearchEdit->width(), std::max(TQivShellBreadCrumbBarSplitter::cMinimumPaneWidth, lRoom)));
    fSearchEdit->setGeometry(lRight - lWidth, 0, lWidth, lHeight);
    lRight -= lWidth;
    fSearchEditSplitter->setGeometry(lRight - TQivShellBreadCrumbBarSplitter::cWidth, 0,
                                     TQivShellBreadCrumbBarSplitter::cWidth, lHeight);
    lRight -= TQivShellBreadCrumbBarSplitter::cWidth;
  }
  if (fRefreshButton)
    fRefreshButton->setGeometry(lRight - lHeight, 0, lHeight, lHeight);
}

QRect TQivShellBreadCrumbBar::CrumbsRect() const
{
  int lLeft = 0;
  int lRight = width();
  if (fHistoryPane)
    lLeft = fHistoryPane->geometry().right() + 1;
  // Takes the leftmost edge of whichever panes exist, so the order in which they stand does not
  // matter here. It reads their real geometry, which is right only after LayoutPanes.
  for (const QWidget* lPane :
       {static_cast<const QWidget*>(fRefreshButton), static_cast<const QWidget*>(fSearchEditSplitter),
        static_cast<const QWidget*>(fSearchEdit)})
    if (lPane)
      lRight = std::min(lRight, lPane->geometry().left());
  // Panes may meet or overlap in a narrow bar; the width is then 0 and not negative.
  return QRect(lLeft, 0, std::max(0, lRight - lLeft), height());
}

void TQivShellBreadCrumbBar::paintEvent(QPaintEvent* pEvent)
{
  const QRect lCrumbs = CrumbsRect();
  // Without panes the crumbs fill the whole bar and nothing is left over to paint.
  if (lCrumbs != rect()) {
    QPainter lPainter(this);
    const QRegion lPanes = QRegion(rect()).subtracted(lCrumbs);
    for (const QRect& lRect : lPanes)
      lPainter.fillRect(lRect, palette().brush(QPalette::Window));
  }
  TCustomBreadCrumbControl::paintEvent(pEvent);
}

void TQivShellBreadCrumbBar::AdjustHeight()
{
  TCustomBreadCrumbControl::AdjustHeight();
  // The panes take the bar's height, and the button's width follows from it, so a new height moves
  // them all.
  LayoutPanes();
}

bool TQivShellBreadCrumbBar::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // The history pane sizes itself to its buttons: the crumbs take the width it leaves.
  if (pWatched == fHistoryPane && pEvent->type() == QEvent::Resize && !EditMode())
    RequestLayout();
  return TCustomBreadCrumbControl::eventFilter(pWatched, pEvent);
}

void TQivShellBreadCrumbBar::SetOnRefreshClick(std::function<void(QObject* Sender)> pValue)
{
  // Kept as well as passed on, so that a button shown later gets the same handler.
  fOnRefreshClick = std::move(pValue);
  if (fRefreshButton)
    fRefreshButton->OnClick = fOnRefreshClick;
}

void TQivShellBreadCrumbBar::SetTabStop(bool pValue)
{
  fTabStop = pValue;
  setFocusPolicy(pValue ? Qt::StrongFocus : Qt::ClickFocus);
  if (fSearchEdit)
    fSearchEdit->setFocusPolicy(pValue ? Qt::StrongFocus : Qt::ClickFocus);
}

void TQivShellBreadCrumbBar::SetBorderStyle(TBreadCrumbBorderStyle pValue)
{
  TCustomBreadCrumbControl::SetBorderStyle(pValue);
  if (fSearchEdit)
    fSearchEdit->setFrameShape(pValue == TBreadCrumbBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

// ---- TQivShellBreadCrumbBarSplitter --------------------------------------------------------

TQivShellBreadCrumbBarSplitter::TQivShellBreadCrumbBarSplitter(TQivShellBreadCrumbBar* pBar, QWidget* pControl)
    : QWidget(pBar)
    , fBar(pBar)
    , fControl(pControl)
{
  setCursor(Qt::SplitHCursor);
  setFixedWidth(cWidth);
}

bool TQivShellBreadCrumbBarSplitter::MoveBy(int pDelta)
{
  if (!fControl || pDelta == 0)
    return false;
  // The box keeps its minimum and the crumbs theirs.
  const int lOthers = fBar->width() - fBar->CrumbsRect().width() - fControl->width();
  // All but the crumbs and the box is fixed. With a bar of 600, crumbs of 400 and a box of 150,
  // the rest is 50, so the box may grow to 550 less the minimum kept for the crumbs. The outer max
  // keeps the clamp's upper limit from falling below its lower one.
  const int lMaximum = std::max(cMinimumPaneWidth, fBar->width() - lOthers - cMinimumPaneWidth);
  // The box is on the right, so dragging right makes it narrower: a box of 150 moved by 20 becomes
  // 130, within the limits.
  const int lWidth = std::clamp(fControl->width() - pDelta, cMinimumPaneWidth, lMaximum);
  if (lWidth == fControl->width())
    return false;
  // Only the width changes here; the receiver of Moved runs LayoutPanes, which puts the box back
  // against the right edge and moves the splitter along.
  fControl->resize(lWidth, fControl->height());
  Q_EMIT Moved();
  return true;
}

void TQivShellBreadCrumbBarSplitter::paintEvent(QPaintEvent*)
{
  // A thin line in the middle, as the bar's frame is drawn.
  QPainter lPainter(this);
  lPainter.setPen(palette().color(QPalette::Mid));
  const int lX = width() / 2;
  lPainter.drawLine(lX, 3, lX, height() - 4);
}

void TQivShellBreadCrumbBarSplitter::mousePressEvent(QMouseEvent* pEvent)
{
  if (pEvent->button() == Qt::LeftButton)
    fPressX = qRound(pEvent->globalPosition().x());
  QWidget::mousePressEvent(pEvent);
}

void TQivShellBreadCrumbBarSplitter::mouseMoveEvent(QMouseEvent* pEvent)
{
  // A negative fPressX means that no drag is under way, so a move that began without a left press
  // here does nothing.
  if (fPressX >= 0 && (pEvent->buttons() & Qt::LeftButton)) {
    // Global, because the splitter moves under the pointer during the drag and its local positions
    // would shift with it.
    const int lX = qRound(pEvent->globalPosition().x());
    // The start point follows only when the box really changed. Past a limit it stays behind, so
    // the box does not move again until the pointer has come back over that point.
    if (MoveBy(lX - fPressX))
      fPressX = lX;
  }
  QWidget::mouseMoveEvent(pEvent);
}

void TQivShellBreadCrumbBarSplitter::mouseReleaseEvent(QMouseEvent* pEvent)
{
  if (pEvent->button() == Qt::LeftButton)
    fPressX = -1;
  QWidget::mouseReleaseEvent(pEvent);
}
