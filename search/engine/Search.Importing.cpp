/*
 * Turns the text of a path list into result rows and, on request, drops the paths that no longer
 * exist. DoWork reads the whole file with ReadPathList, lets MakeRows build rows and groups, and
 * makes a search only if there is something to show. ProcessCandidates then adds the rows directly
 * or queues one existence check per row or group member on a pool, whose threads call AddToResults
 * and AddToScanErrors. Both ways end in AllWorkItemsDone, which finishes the search on the main
 * thread. The progress dialog carries the cancellation through these steps, and fLock guards what
 * the pool's threads share.
 */
#include "search/engine/Search.Importing.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Streams.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/ThreadPool.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "search/engine/Search.Results.h"
#include "search/engine/Search.Threads.h"
#include "search/engine/Search.WorkItems.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <QStringDecoder>
#include <sys/stat.h>

namespace {

constexpr TAttributes cImportedFolderAttribute = 0x10;
constexpr TRootStates cImportRootMayBeModified = 0x200;
constexpr TRootStates cImportRootMadeBySearch = 0x20;
constexpr TRootStates cImportRootInitializing = 0x1;
constexpr qint64 cPathListReadBlock = 65536;

// A placeholder for a path whose root could not be found or made.
Ref<IHierarchicalObject> UnresolvedImportItem(const QString& pRootPath, uint32_t pCode, const QString& pMessage)
{
  Ref<THierarchicalBaseDummy> lDummy = Make<THierarchicalBaseDummy>(pRootPath, QString(), nullptr);
  // MakeRows tells errors from rows by vt_ErrorCode alone, so pCode must not be 0: the item would
  // then be listed as an ordinary result.
  lDummy->SetValue(Own(vt_ErrorCode), QVariant::fromValue<qint64>(pCode));
  lDummy->SetValue(Own(vt_Error), pMessage.isEmpty() ? SysErrorMessage(pCode) : pMessage);
  return lDummy;
}

// A listed path that cannot be read, as a scan error of its own.
Ref<IHierarchicalObject> UnreadableImportItem(const Ref<IHierarchicalRoot>& pRoot, const QString& pPath, uint32_t pCode,
                                              const QString& pMessage)
{
  Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(pRoot);
  lItem->SetFullPath(pPath);
  lItem->SetValue(Own(vt_ErrorCode), QVariant::fromValue<qint64>(pCode));
  lItem->SetValue(Own(vt_Error), pMessage.isEmpty() ? SysErrorMessage(pCode) : pMessage);
  return lItem;
}

// The item of pPath inside the matching root of pRoots (made when the list has none).
Ref<IHierarchicalObject> ImportedItemOfPath(const QString& pPath, const Ref<IScanRoots>& pRoots)
{
  const QString lRootPath = TPath::GetTopmostRootpath(pPath, false);
  Ref<IHierarchicalRoot> lRoot;
  try {
    lRoot = pRoots->CreateRootIfNotExists(lRootPath, true);
  } catch (const ENotSupportedException& lError) {
    return UnresolvedImportItem(lRootPath, 50, lError.Message());
  } catch (const EInvalidArgumentValue& lError) {
    return UnresolvedImportItem(lRootPath, 50, lError.Message());
  } catch (const EAbort& lError) {
    return UnresolvedImportItem(lRootPath, 1067, lError.Message());
  }
  if (!lRoot)
    return UnresolvedImportItem(lRootPath, 50, QString());
  // Only two bits change, also on a root that was in the list before: a state of 0x201 becomes
  // 0x220, so the modified mark survives until ProcessCandidates has looked at the root.
  TRootStates lState = lRoot->GetState() | cImportRootMadeBySearch;
  lState &= ~cImportRootInitializing;
  lRoot->SetState(lState);
  if (pPath.startsWith(QLatin1Char('/'))) {
    // A local item carries what the file system says of it now, as a search row would: its
    // sizes, dates and owner, read from the entry itself (a link is a link unless the
    // search follows links). One that is gone is a scan error of its own path.
    try {
      const THierarchicalEnumeratorFlags lFlags = TModelSettings::Current()->HierarchicalEnumeratorOptions;
      const Ref<IHierarchicalEnumerator> lEntry =
          TCustomNTApiEnumerator::CreateForObject(pPath, THierarchicalEnumeratorOptions::Create(lFlags));
      Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(Ref<IHierarchicalBase>(lEntry), lRoot);
      // The row shows the path as the list wrote it (a folder with its delimiter).
      lItem->SetValue(Own(vt_FullPath), pPath);
      lItem->SetValue(Own(vt_DisplayPath), pPath);
      // A link to a folder is a link, not the folder, unless the search follows links.
      struct stat lStat;
      // The cheap tests come first, so lstat is called only for items that look like folders. For
      // a link, attributes of 0x30 become 0x20 and the other bits stay.
      if (!lFlags.Contains(heoFollowLinks) && (lItem->GetAttributes() & cImportedFolderAttribute) != 0 &&
          ::lstat(EncodeFileName(pPath).constData(), &lStat) == 0 && S_ISLNK(lStat.st_mode))
        lItem->SetValue(Own(vt_Attributes),
                        QVariant::fromValue<qint64>(lItem->GetAttributes() & ~cImportedFolderAttribute));
      // A folder is listed, not walked: none of its files are counted.
      if (lItem->GetFiles() == NoPlainValue)
        lItem->SetFiles(0);
      return lItem;
    } catch (const EOSError& lError) {
      // An error without a code gets 2, since 0 would make MakeRows take the item for a good row.
      return UnreadableImportItem(lRoot, pPath, lError.ErrorCode != 0 ? lError.ErrorCode : 2, QString());
    } catch (const Exception& lError) {
      return UnreadableImportItem(lRoot, pPath, 1, lError.Message());
    }
  }
  Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(lRoot);
  // A path that does not start with a slash gets its text only; nothing is read about it here, so
  // sizes and dates stay unset and MakeRows may have to supply the folder attribute.
  lItem->SetValue(Own(vt_FullPath), pPath);
  lItem->SetValue(Own(vt_DisplayPath), pPath);
  return lItem;
}

// Whether pPath names a folder of the local file system itself: a link is what it is (even
// to a folder), so a line without its trailing delimiter still tells a folder from a file.
bool IsLocalFolderNotLink(const QString& pPath)
{
  struct stat lStat;
  return pPath.startsWith(QLatin1Char('/')) && ::lstat(EncodeFileName(pPath).constData(), &lStat) == 0 &&
         S_ISDIR(lStat.st_mode);
}

// Blanks and control characters off both ends; a quoted text of three or more characters
// loses its quotes.
QString TrimmedPathListLine(const QString& pLine)
{
  qsizetype lBegin = 0, lEnd = pLine.size();
  while (lBegin < lEnd && pLine[lBegin].unicode() <= 0x20)
    ++lBegin;
  while (lEnd > lBegin && pLine[lEnd - 1].unicode() <= 0x20)
    --lEnd;
  QString lText = pLine.mid(lBegin, lEnd - lBegin);
  // Trimming is not repeated after the quotes are gone, so blanks inside them survive as part of
  // the name. A bare pair of quotes has two characters and stays as it is.
  if (lText.size() >= 3 && lText.startsWith(QLatin1Char('"')) && lText.endsWith(QLatin1Char('"')))
    lText = lText.mid(1, lText.size() - 2);
  return lText;
}

Exception PathListLineTooLong(int64_t pLineNumber, const QString& pFileName)
{
  return Exception(Format(
      ResStr("Line %s of the path list \"%s\" is longer than %s KiB; nothing was imported."),
      {QString::number(pLineNumber), pFileName, QString::number(TFileSearchImportWorkItem::cMaxLineBytes / 1024)}));
}

} // namespace

TFileSearchImportWorkItem::TFileSearchImportWorkItem(const QString& pFileName,
                                                     const Ref<IPresenterProvider>& pPresenterProvider,
                                                     bool pExcludeNonExistingPaths, const TWorkDoneEvent& pOnWorkDone)
    : TBasicWorkItem(nullptr, pOnWorkDone)
    , fFileName(pFileName)
    , fPresenterProvider(pPresenterProvider)
    , fExcludeNonExistingPaths(pExcludeNonExistingPaths)
    , fProgressDialog(CreateProgressControl(0x80B, TProgressDialogStrings(), nullptr))
{
}

TPresenterID TFileSearchImportWorkItem::GetPresenterID()
{
  std::lock_guard lGuard(fLock);
  return fPresenterID;
}

Ref<ISearch> TFileSearchImportWorkItem::GetSearch()
{
  std::lock_guard lGuard(fLock);
  return fSearch;
}

QList<TPathListLine> TFileSearchImportWorkItem::ReadPathList(const QString& pFileName,
                                                             const Ref<IQivProgressControl>& pProgress)
{
  int lHandle = -1;
  if (const uint32_t lCode = TFile::TryOpenRegularFile(pFileName, lHandle))
    throw EOSError::CreateFromCodeWithInfo(lCode, pFileName);
  TDescriptorFile lFile;
  if (!lFile.OpenDescriptor(lHandle, QIODevice::ReadOnly))
    throw EOSError::CreateFromCodeWithInfo(5, pFileName);

  // Progress is counted in bytes, while the control takes 32-bit numbers, so the maximum is capped
  // for files of 2 GiB and more.
  if (pProgress)
    pProgress->SetMax(int32_t(std::min<qint64>(lFile.size(), INT32_MAX)));
  // peek leaves the read position where it is; the seek below then skips exactly the mark, so its
  // bytes do not end up in the first path.
  const TBOM lBom = TBOM::Detect(lFile.peek(1000));
  if (lBom.Encoding == TEncodingKind::Utf16BE)
    throw Exception(QStringLiteral("Unknown Encoding ") + EncodingClassName(lBom.Encoding));
  const int lUnit = lBom.Encoding == TEncodingKind::Utf16LE ? 2 : 1;
  lFile.seek(lBom.Length);
  QStringDecoder lAnsi("windows-1252");

  QList<TPathListLine> lLines;
  QByteArray lLine;
  int64_t lLineNumber = 0;
  // Ends the line in lLine (its break not in it); false once the import is cancelled.
  const auto lTakeLine = [&](qsizetype pBytesRead) {
    // Blank lines are counted too, though they are not returned, so the number in an error message
    // is the line's number in the file.
    ++lLineNumber;
    // In UTF-16 the second byte must be zero as well: a line ending in U+010D has the bytes 0D 01
    // and keeps them, while 0D 00 is a real CR and is cut.
    if (lLine.size() >= lUnit && lLine.at(lLine.size() - lUnit) == '\r' && (lUnit == 1 || lLine.back() == '\0'))
      lLine.chop(lUnit);
    // Tested after the CR is gone: 65536 bytes followed by CR LF pass, 65537 bytes of text do not.
    if (lLine.size() > cMaxLineBytes)
      throw PathListLineTooLong(lLineNumber, pFileName);
    QString lText;
    switch (lBom.Encoding) {
    case TEncodingKind::Utf16LE:
      lText = QString(reinterpret_cast<const QChar*>(lLine.constData()), lLine.size() / 2);
      // An odd last byte, as in a file cut off within a character, is kept as a character of its
      // own: three bytes give two characters.
      if (lLine.size() % 2 != 0)
        lText.append(QChar(char16_t(static_cast<unsigned char>(lLine.back()))));
      break;
    case TEncodingKind::Utf8: lText = DecodeFileName(lLine); break; // a name's bytes as they are
    default: lText = lAnsi.decode(lLine); break;
    }
    lLine.clear();
    // Must be asked before the trimming, which removes the blanks. Tabs or two blanks do not make
    // a member.
    const bool lIndented = lText.startsWith(QStringLiteral("   "));
    lText = TrimmedPathListLine(lText);
    if (!lText.isEmpty())
      lLines.append({lText, lIndented});
    if (!pProgress)
      return true;
    // The bytes include the line break, and blank lines step as well, so the steps add up to the
    // file's size without its byte order mark.
    pProgress->StepIt(int32_t(pBytesRead), ResStr("Loading"), ResStr("Importing path list from file"));
    return !pProgress->IsCancellationRequested();
  };

  QByteArray lBlock(cPathListReadBlock, Qt::Uninitialized);
  qsizetype lBytesOfLine = 0;
  for (;;) {
    const qint64 lRead = lFile.read(lBlock.data(), lBlock.size());
    if (lRead < 0)
      throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(EIO), pFileName);
    if (lRead == 0)
      break;
    for (qint64 i = 0; i < lRead; i += lUnit) {
      const qint64 lWidth = std::min<qint64>(lUnit, lRead - i);
      // For UTF-16 a break is the pair 0A 00 at a unit's start. Searching for the single byte 0A
      // would also split a line at U+010A, whose bytes are 0A 01.
      const bool lBreak = lWidth == lUnit && lBlock.at(i) == '\n' && (lUnit == 1 || lBlock.at(i + 1) == '\0');
      lBytesOfLine += lWidth;
      if (lBreak) {
        if (!lTakeLine(lBytesOfLine))
          return lLines;
        lBytesOfLine = 0;
        continue;
      }
      lLine.append(lBlock.constData() + i, lWidth);
      // One unit more than the limit may still be the CR of a CR LF.
      if (lLine.size() > cMaxLineBytes + lUnit) {
        // Raised while the line is still being read, so a huge file without breaks is not gathered
        // in memory first. lTakeLine has not counted this line yet, hence the step here.
        ++lLineNumber;
        throw PathListLineTooLong(lLineNumber, pFileName);
      }
    }
  }
  // The last line may lack a break. The answer about cancellation does not matter here, as nothing
  // is left to read.
  if (!lLine.isEmpty())
    lTakeLine(lBytesOfLine);
  return lLines;
}

void TFileSearchImportWorkItem::DoWork()
{
  fProgressDialog->Show();
  QList<TPathListLine> lLines;
  try {
    // A cancelled read returns the lines so far without an error. Rows are still made from them,
    // but AddToResults drops them while the dialog reports the cancellation, and the import ends
    // in the usual way.
    lLines = ReadPathList(fFileName, fProgressDialog);
  } catch (const Exception& lError) {
    fProgressDialog->Close();
    fErrorText = lError.Message();
    // Not every reason names the file (an encoding that is not read, say): the title does.
    TDialog::ShowError(Format(ResStr("The path list \"%s\" was not imported."), {fFileName}), fErrorText);
    return;
  }
  MakeRows(lLines, Make<TMatchResult>(ResStr("Imported from path list")));
  if (!GetSearch()) {
    fProgressDialog->Close();
    TTaskDialogProperties lWarning;
    lWarning.Title = ResStr("No files imported");
    lWarning.Text = ResStr("No files were imported. Make sure that your import file only contains a list of paths.");
    lWarning.IconType = diWarning;
    TDialog::ShowTaskDialog(lWarning);
    return;
  }
  // These items had to wait until here, because MakeRows creates the search only after it has gone
  // through the lines.
  for (const Ref<IHierarchicalObject>& lItem : std::as_const(fUnresolved))
    fSearch->GetScanErrors()->Add(lItem);
  ProcessCandidates();
}

void TFileSearchImportWorkItem::MakeRows(const QList<TPathListLine>& pLines, const Ref<IMatchReason>& pReason)
{
  const Ref<IScanRoots> lRoots = TSearchContainer::Instance()->GetSearchRoots();
  QList<Ref<IHierarchicalObject>> lMembers;
  bool lHasGroups = false;
  bool lHasPaths = false;
  const auto lFinishGroup = [&] {
    if (lMembers.isEmpty())
      return;
    // The group is named after its first member; the text of the name line is not used. Without
    // members nothing is made, so a name line at the start, or two in a row, leave no empty group.
    const Ref<IHierarchicalObject> lGroup = Make<TDuplicatesGroup>(lMembers.first()->GetObjectName());
    for (const Ref<IHierarchicalObject>& lMember : std::as_const(lMembers))
      if (Ref<IHasParent<Ref<IHierarchicalObject>>> lChild = Supports<IHasParent<Ref<IHierarchicalObject>>>(lMember))
        lChild->SetParent(lGroup);
    fCandidatesList.append(lGroup);
    lMembers.clear();
    lHasGroups = true;
  };
  for (const TPathListLine& lLine : pLines) {
    if (!TPath::ContainsPathDelimiter(lLine.Text)) {
      lFinishGroup(); // a group's name line
      continue;
    }
    const Ref<IHierarchicalObject> lItem = ImportedItemOfPath(lLine.Text, lRoots);
    if (const Ref<IHierarchicalRoot> lRoot = lItem->GetRoot()) {
      const QString lDelimiter = lRoot->GetFormattedString(Own(vt_PathDelimiter));
      if (!lDelimiter.isEmpty() && (lLine.Text.endsWith(lDelimiter) || IsLocalFolderNotLink(lLine.Text)))
        if (Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(lItem)) {
          TAttributes lAttributes = lItem->GetAttributes();
          // AttributesUnknown is a marker and not a set of bits, so it gives way to 0 before the
          // folder bit is added; attributes that were read keep their other bits.
          if (lAttributes == AttributesUnknown)
            lAttributes = 0;
          lSetter->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(lAttributes | cImportedFolderAttribute));
        }
    }
    // Noted before the error test, so a list whose only path cannot be read still gets a search,
    // and its scan errors tell why.
    if (!lLine.Indented)
      lHasPaths = true;
    if (lItem->GetPlainValue(Own(vt_ErrorCode)) != 0) {
      fUnresolved.append(lItem); // a scan error, not a row
      continue;
    }
    const Ref<IHierarchicalObject> lRow = Make<TSearchResultData>(lItem, nullptr, pReason);
    if (lLine.Indented)
      lMembers.append(lRow);
    else
      fCandidatesList.append(lRow);
  }
  // The last group has no name line after it that would close it.
  lFinishGroup();
  {
    std::lock_guard lGuard(fLock);
    // Groups decide: in a mixed list the plain rows go to the duplicates search along with them. A
    // list of plain paths gets a fresh id, so importing the same file twice gives two searches.
    if (lHasGroups)
      fPresenterID = PresenterIDDuplicatesSearch;
    else if (lHasPaths)
      fPresenterID = QUuid::createUuid();
  }
  if (lHasGroups || lHasPaths)
    EnsureSearch();
}

void TFileSearchImportWorkItem::EnsureSearch()
{
  if (GetSearch())
    return;
  const TPresenterID lID = GetPresenterID();
  const Ref<ISearch> lSearch = Make<TSearch>();
  TSearchContainer::Instance()->RegisterSearch(lSearch, {lID});
  if (fPresenterProvider)
    fPresenterProvider->GetPresenter(lID, lID == PresenterIDDuplicatesSearch ? QString()
                                                                             : TPath::ExtractFileName(fFileName));
  {
    std::lock_guard lGuard(fLock);
    fSearch = lSearch;
  }
  // Comes last, when the search is registered, its presenter was asked for and GetSearch already
  // returns it.
  lSearch->SetState(ssSearching);
}

void TFileSearchImportWorkItem::ProcessCandidates()
{
  const Ref<IScanRoots> lRoots = TSearchContainer::Instance()->GetSearchRoots();
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lEnumerator = lRoots->GetEnumerator();
  while (lEnumerator->MoveNext()) {
    const Ref<IHierarchicalRoot> lRoot = lEnumerator->GetCurrent();
    const Ref<IRootOperations> lOperations = Supports<IRootOperations>(lRoot);
    const Ref<IHierarchicalObject> lFolder =
        lOperations ? Supports<IHierarchicalObject>(lRoot->GetRootFolder()) : nullptr;
    if (!lFolder)
      continue;
    // A check that throws counts as not valid, and the root then loses its modified mark. Roots
    // without operations or without a root folder were skipped above and keep their state.
    bool lValid = false;
    try {
      lValid = lOperations->CheckIfValid(lFolder);
    } catch (const Exception&) {
    }
    if (!lValid)
      lRoot->SetState(lRoot->GetState() & ~cImportRootMayBeModified);
  }

  fProgressDialog->SetMax(int32_t(std::min<qsizetype>(fCandidatesList.size(), INT32_MAX)));
  fProgressDialog->SetPosition(0);
  Ref<TFileSearchImportWorkItem> lSelf(this);
  IWorkItems lChecks;
  for (const Ref<IHierarchicalObject>& lCandidate : std::as_const(fCandidatesList)) {
    if (!fExcludeNonExistingPaths) {
      AddToResults(lCandidate);
      continue;
    }
    QList<Ref<IHierarchicalObject>> lToCheck;
    // Members are checked singly, because some may be gone while others remain. The group itself
    // gets no check: its first existing member brings it into the list, and a group with none
    // never appears.
    if (Supports<IFileGroup>(lCandidate))
      lToCheck = Supports<IHierarchicalParent>(lCandidate)->GetChildList()->ToArray();
    else
      lToCheck.append(lCandidate);
    for (const Ref<IHierarchicalObject>& lItem : std::as_const(lToCheck))
      lChecks.push_back(Make<TCheckExistenceWorkItem>(
          lItem, Ref<ICancellationIndicator>(fProgressDialog), TWorkDoneEvent(),
          [lSelf](const Ref<IHierarchicalObject>& pItem) { lSelf->AddToResults(pItem); },
          [lSelf](const Ref<IHierarchicalObject>& pItem) { lSelf->AddToScanErrors(pItem); }));
  }
  // Reached with no checks when the rows were added directly above, or when there were no
  // candidates; no pool would then announce the end, so it is called here.
  if (lChecks.empty()) {
    AllWorkItemsDone(fProgressDialog->IsCancellationRequested());
    return;
  }
  TWorkerPoolConfig lConfig = TWorkerPoolConfig::Create();
  // The handler holds this item, so the item lives on after DoWork has returned and while the pool
  // still works.
  lConfig.OnAllWorkItemsFinished = [lSelf](bool) {
    lSelf->AllWorkItemsDone(lSelf->fProgressDialog->IsCancellationRequested());
  };
  fThreadPool = Make<TWorkerThreadPoolRefCounted>(lConfig);
  fThreadPool->AddWorkItems(lChecks, TPriority::Normal);
}

void TFileSearchImportWorkItem::StepProgress(const QString& pLine2)
{
  // Checks may finish on several threads at once; the lock lets them step the dialog one after
  // another.
  std::lock_guard lGuard(fLock);
  fProgressDialog->StepIt(1, QString(), pLine2);
}

void TFileSearchImportWorkItem::AddToResults(const Ref<IHierarchicalObject>& pItem)
{
  if (fProgressDialog->IsCancellationRequested())
    return;
  Ref<IHierarchicalObject> lRow = pItem;
  if (Ref<IHasParent<Ref<IHierarchicalObject>>> lChild = Supports<IHasParent<Ref<IHierarchicalObject>>>(pItem))
    if (Ref<IHierarchicalObject> lParent = lChild->GetParent()) {
      std::lock_guard lGuard(fLock);
      // With three existing members the first adds the group and the other two only step the
      // progress. Plain addresses are enough as keys, because fCandidatesList keeps the groups
      // alive and no address is reused meanwhile.
      if (fAddedParents.contains(lParent.get()))
        lRow = nullptr; // the group is in the list already
      else
        fAddedParents.insert(lParent.get());
      if (lRow)
        lRow = lParent;
    }
  // The guard above must have ended by now: GetPresenterID and StepProgress take fLock themselves,
  // and a std::mutex locked twice by one thread would hang.
  if (lRow)
    TSearchContainer::Instance()->SearchCollection()->GetItem(GetPresenterID())->Add(lRow);
  StepProgress(fExcludeNonExistingPaths ? ResStr("Checking if files still exist")
                                        : ResStr("Adding files to result list"));
}

void TFileSearchImportWorkItem::AddToScanErrors(const Ref<IHierarchicalObject>& pItem)
{
  // A member that no longer exists leaves its group.
  if (Ref<IHasParent<Ref<IHierarchicalObject>>> lChild = Supports<IHasParent<Ref<IHierarchicalObject>>>(pItem))
    if (lChild->GetParent())
      lChild->SetParent(nullptr);
  if (const Ref<ISearch> lSearch = GetSearch())
    lSearch->GetScanErrors()->Add(pItem);
}

void TFileSearchImportWorkItem::AllWorkItemsDone(bool pCancelled)
{
  // The pool reports its end on a thread of its own, so the call is posted again to the main
  // thread; lSelf keeps the item alive until it runs there.
  if (!IsMainThread()) {
    Ref<TFileSearchImportWorkItem> lSelf(this);
    QueueOnMainThread([lSelf, pCancelled] { lSelf->AllWorkItemsDone(pCancelled); });
    return;
  }
  fProgressDialog->Close();
  if (const Ref<ISearch> lSearch = GetSearch())
    lSearch->SetState(ssFinished);
  // Taking the pool out of the field ends the hold that item and pool have on each other. The
  // local reference is let go on the main thread when the method returns, after the handler has
  // run, and not on one of the pool's own threads.
  const Ref<IWorkerThreadPool> lPool = std::exchange(fThreadPool, nullptr);
  if (TWorkDoneEvent lDone = GetOnWorkDone())
    lDone(Ref<IWorkItem>(this));
}
