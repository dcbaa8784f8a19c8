/*
 * Keeps a working list of file type groups and applies the rules for editing groups, their
 * patterns and the selection. Groups are addressed by caption, which FindGroupByCaption resolves
 * anew on each call, while the shown order is computed from the list by Captions. Edits go
 * straight into the working list and then call OnChange through Changed. A dragged pattern travels
 * as a payload that DraggedPattern checks before MovePattern changes anything.
 */
#include "windows/options/Korvalin.UI.FileGroupEdit.Core.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QMimeData>
#include <algorithm>

TFileGroupsEditCore::TFileGroupsEditCore()
    : fFileTypeGroups(Make<TFileTypeGroups>())
    , fDefaultFileTypeGroups(Make<TStandardFileTypes>())
{
}

QString TFileGroupsEditCore::AlreadyAssociatedQuestionId()
{
  return QStringLiteral("{68971D89-2395-4531-A4E2-DA3875DFF9C5}");
}

QString TFileGroupsEditCore::AlreadyExistsText(const QString& pCaption)
{
  return ResStr("A file group named \"%1\" already exists.").arg(pCaption);
}

QString TFileGroupsEditCore::InvalidCharactersText()
{
  return ResStr("The extension contains invalid characters.\nExtension must not contain: / \\ : \" < > |\nExtension "
                "not added.");
}

QString TFileGroupsEditCore::ConfirmDeleteText(const QString& pCaption)
{
  return ResStr("Do you really want to delete the file group \"%1\"?").arg(pCaption);
}

QString TFileGroupsEditCore::ResetTitle()
{
  return ResStr("Reset file groups?");
}

QString TFileGroupsEditCore::ResetText()
{
  return ResStr("All file groups will be reset to their defaults.");
}

QString TFileGroupsEditCore::DescriptionPrompt()
{
  return ResStr("Please enter a description for the new file group.");
}

QString TFileGroupsEditCore::AlreadyAssociatedTitle()
{
  return ResStr("Extension already associated.");
}

QString TFileGroupsEditCore::AlreadyAssociatedText(const QString& pPattern, const QString& pOtherGroup,
                                                   const QString& pSelectedGroup)
{
  // The three texts are filled in by one arg call, so a "%2" or "%3" inside a pattern or group
  // name is not taken for a placeholder.
  return ResStr("The extension %1 is already associated to another file group (\"%2\").\n\nDo you still want to add "
                "it to file group \"%3\"?")
      .arg(pPattern, pOtherGroup, pSelectedGroup);
}

QString TFileGroupsEditCore::SemicolonHint()
{
  return ResStr("A file group definition may not contain a semicolon.");
}

void TFileGroupsEditCore::Changed()
{
  if (OnChange)
    OnChange();
}

// Does not call OnChange itself; ResetToDefault adds that call because there the change comes from
// the editor.
void TFileGroupsEditCore::Assign(const Ref<IFileTypeGroups>& pFileTypeGroups)
{
  fFileTypeGroups->Assign(pFileTypeGroups);
  SelectShown(fSelectedFileGroup);
}

QStringList TFileGroupsEditCore::Captions() const
{
  QStringList lCaptions;
  for (int lIndex = 0; lIndex < fFileTypeGroups->GetCount(); ++lIndex) {
    const Ref<IFileTypeGroup> lGroup = fFileTypeGroups->GetItem(lIndex);
    if (!lGroup->IsFallbackGroup())
      lCaptions.append(lGroup->GetCaption());
  }
  // Sorted by the rules of the user's locale, so an index into this list is not an index into the
  // working list.
  std::sort(lCaptions.begin(), lCaptions.end(),
            [](const QString& pLeft, const QString& pRight) { return pLeft.localeAwareCompare(pRight) < 0; });
  return lCaptions;
}

// The catch-all group is found too, although Captions leaves it out.
Ref<IFileTypeGroup> TFileGroupsEditCore::FindGroupByCaption(const QString& pCaption) const
{
  for (int lIndex = 0; lIndex < fFileTypeGroups->GetCount(); ++lIndex) {
    const Ref<IFileTypeGroup> lGroup = fFileTypeGroups->GetItem(lIndex);
    if (lGroup->GetCaption() == pCaption)
      return lGroup;
  }
  return nullptr;
}

// Any index outside the shown groups, -1 included, falls back to the first one. SelectedFileGroup
// itself is not updated.
void TFileGroupsEditCore::SelectShown(int pIndex)
{
  const QStringList lCaptions = Captions();
  if (lCaptions.isEmpty())
    fSelected.clear();
  else
    fSelected = lCaptions.at(pIndex >= 0 && pIndex < lCaptions.size() ? pIndex : 0);
}

void TFileGroupsEditCore::Select(const QString& pCaption)
{
  fSelected = Captions().contains(pCaption) ? pCaption : QString();
}

bool TFileGroupsEditCore::AddGroup(const QString& pCaption, QString& pMessage)
{
  for (int lIndex = 0; lIndex < fFileTypeGroups->GetCount(); ++lIndex) {
    // The search covers the whole working list, so the name of the hidden catch-all group is
    // refused as well.
    if (fFileTypeGroups->GetItem(lIndex)->GetCaption().toUpper() == pCaption.toUpper()) {
      pMessage = AlreadyExistsText(pCaption);
      return false;
    }
  }
  fFileTypeGroups->AddNewGroup(Make<TFileTypeGroup>(pCaption, QString(), pCaption, QString()));
  // OnChange runs before the selection moves, so a handler that reads Selected still gets the
  // previous caption.
  Changed();
  fSelected = pCaption;
  return true;
}

void TFileGroupsEditCore::RemoveGroup(const QString& pCaption)
{
  const Ref<IFileTypeGroup> lGroup = FindGroupByCaption(pCaption);
  if (!lGroup)
    return;
  // The place has to be read before the deletion, while the caption is still in the list.
  const int lShown = static_cast<int>(Captions().indexOf(pCaption));
  fFileTypeGroups->Delete(fFileTypeGroups->IndexOf(lGroup));
  Changed();
  if (fSelected == pCaption) {
    const int lCount = static_cast<int>(Captions().size());
    // Of the groups A, B and C, removing B at place 1 selects C, and removing C at place 2 selects
    // B. With no group left the index is -1 and SelectShown clears the selection.
    SelectShown(std::min(lShown, lCount - 1));
  }
}

bool TFileGroupsEditCore::RenameGroup(const QString& pCaption, const QString& pNewCaption, QString& pMessage)
{
  const Ref<IFileTypeGroup> lGroup = FindGroupByCaption(pCaption);
  // An unknown caption also gives false, but leaves pMessage untouched, so only the name clash
  // supplies a text.
  if (!lGroup)
    return false;
  for (int lIndex = 0; lIndex < fFileTypeGroups->GetCount(); ++lIndex) {
    const Ref<IFileTypeGroup> lOther = fFileTypeGroups->GetItem(lIndex);
    // The group itself is skipped, which is what allows "images" to become "Images".
    if (lOther != lGroup && lOther->GetCaption().compare(pNewCaption, Qt::CaseInsensitive) == 0) {
      pMessage = AlreadyExistsText(pNewCaption);
      return false;
    }
  }
  lGroup->SetCaption(pNewCaption);
  Changed();
  if (fSelected == pCaption)
    fSelected = pNewCaption;
  return true;
}

void TFileGroupsEditCore::SetDescription(const QString& pCaption, const QString& pDescription)
{
  if (const Ref<IFileTypeGroup> lGroup = FindGroupByCaption(pCaption)) {
    lGroup->SetDescription(pDescription);
    Changed();
  }
}

void TFileGroupsEditCore::ResetToDefault()
{
  Assign(fDefaultFileTypeGroups);
  Changed();
}

// Rewrites pInsert only when the result is Accepted; otherwise the caller keeps the text as
// entered.
TFileGroupsEditCore::TExtensionCheck TFileGroupsEditCore::CheckExtensionPattern(QString& pInsert)
{
  if (pInsert == QLatin1String("*") || pInsert == QLatin1String("*.*"))
    return TExtensionCheck::Ignored;
  QString lExtension = pInsert;
  lExtension.remove(QLatin1Char('.'));
  static const QString cForbidden = QStringLiteral("/\\:\"<>|");
  for (const QChar lChar : lExtension)
    if (cForbidden.contains(lChar))
      return TExtensionCheck::Invalid;
  // The dots are gone by now, so "*.jpg" arrives as "*jpg" and loses its star before "*." is put
  // in front. "tar.gz" becomes "*.targz".
  pInsert = QStringLiteral("*.") + (lExtension.startsWith(QLatin1Char('*')) ? lExtension.mid(1) : lExtension);
  return TExtensionCheck::Accepted;
}

QString TFileGroupsEditCore::AssociatedGroupOf(const QString& pPattern, const QString& pExceptCaption) const
{
  for (int lIndex = 0; lIndex < fFileTypeGroups->GetCount(); ++lIndex) {
    const Ref<IFileTypeGroup> lGroup = fFileTypeGroups->GetItem(lIndex);
    if (lGroup->GetCaption() != pExceptCaption && lGroup->GetPatterns()->IndexOf(pPattern) >= 0)
      return lGroup->GetCaption();
  }
  return QString();
}

QStringList TFileGroupsEditCore::LoadPatterns(const QString& pCaption, QStringList* pInvalid)
{
  const Ref<IFileTypeGroup> lGroup = FindGroupByCaption(pCaption);
  if (!lGroup)
    return {};
  QStringList lShown;
  // The loop variable is a copy, because CheckExtensionPattern rewrites its argument.
  for (QString lPattern : lGroup->GetPatterns()->Items()) {
    const QString lStored = lPattern;
    switch (CheckExtensionPattern(lPattern)) {
    case TExtensionCheck::Accepted:
      // Duplicates can arise from normalising: "*.JPG" and "jpg" differ as stored but match here,
      // and the first form stays.
      if (!lShown.contains(lPattern, Qt::CaseInsensitive))
        lShown.append(lPattern);
      break;
    case TExtensionCheck::Invalid:
      if (pInvalid)
        pInvalid->append(lStored);
      break;
    case TExtensionCheck::Ignored: break;
    }
  }
  // Loading can therefore change the group and call OnChange: refused and duplicate patterns are
  // removed from the working list, not just hidden.
  if (lShown != lGroup->GetPatterns()->Items())
    StorePatterns(pCaption, lShown);
  return lShown;
}

void TFileGroupsEditCore::StorePatterns(const QString& pCaption, const QStringList& pPatterns)
{
  const Ref<IFileTypeGroup> lGroup = FindGroupByCaption(pCaption);
  if (!lGroup)
    return;
  TPatterns* lPatterns = lGroup->GetPatterns();
  lPatterns->BeginUpdate();
  lPatterns->Clear();
  for (const QString& lPattern : pPatterns)
    lPatterns->Add(lPattern);
  lPatterns->EndUpdate();
  // Each change of a group's patterns in this class is followed by this reset and then by Changed.
  lGroup->ResetSystemIconIndex();
  Changed();
}

bool TFileGroupsEditCore::MovePattern(const QString& pSourceCaption, const QString& pTargetCaption,
                                      const QString& pPattern)
{
  const Ref<IFileTypeGroup> lSource = FindGroupByCaption(pSourceCaption);
  const Ref<IFileTypeGroup> lTarget = FindGroupByCaption(pTargetCaption);
  if (!lSource || !lTarget || lSource == lTarget)
    return false;
  const int lIndex = lSource->GetPatterns()->IndexOf(pPattern);
  // Both groups are checked before either is touched, so a refused move leaves no half-done
  // change.
  if (lIndex < 0 || lTarget->GetPatterns()->IndexOf(pPattern) >= 0)
    return false;
  lTarget->GetPatterns()->Add(pPattern);
  lTarget->ResetSystemIconIndex();
  // At this point the pattern is in both groups. A handler of OnChange must not alter the source's
  // patterns here, because lIndex was taken earlier and is used for the deletion below.
  Changed();
  lSource->GetPatterns()->Delete(lIndex);
  lSource->ResetSystemIconIndex();
  Changed();
  return true;
}

QMimeData* TFileGroupsEditCore::PatternDragData(const QString& pSourceCaption, const QString& pPattern) const
{
  QByteArray lPayload;
  QDataStream lStream(&lPayload, QIODevice::WriteOnly);
  // DraggedPattern reads these four values in the same order and with the same types, so both must
  // change together. The address serves only as an identity to compare and is not followed.
  lStream << qint64(QCoreApplication::applicationPid()) << quintptr(this) << pSourceCaption << pPattern;
  auto* lData = new QMimeData();
  lData->setData(QString::fromLatin1(cPatternMimeType), lPayload);
  return lData;
}

bool TFileGroupsEditCore::DraggedPattern(const QMimeData* pData, QString& pSourceCaption, QString& pPattern) const
{
  if (!pData || !pData->hasFormat(QString::fromLatin1(cPatternMimeType)))
    return false;
  QDataStream lStream(pData->data(QString::fromLatin1(cPatternMimeType)));
  qint64 lProcess = 0;
  quintptr lEditor = 0;
  // The output strings may be filled even when the result is false, so callers use them only after
  // true. A payload that is too short shows up in the stream status.
  lStream >> lProcess >> lEditor >> pSourceCaption >> pPattern;
  return lStream.status() == QDataStream::Ok && lProcess == QCoreApplication::applicationPid() &&
         lEditor == quintptr(this) && !pPattern.isEmpty();
}

bool TFileGroupsEditCore::CanDropPattern(const QMimeData* pData, const QString& pTargetCaption) const
{
  QString lSourceCaption;
  QString lPattern;
  if (!DraggedPattern(pData, lSourceCaption, lPattern))
    return false;
  // These are the same conditions MovePattern tests, so what is offered during the drag matches
  // what the drop does; keep the two in step.
  const Ref<IFileTypeGroup> lSource = FindGroupByCaption(lSourceCaption);
  const Ref<IFileTypeGroup> lTarget = FindGroupByCaption(pTargetCaption);
  return lSource && lTarget && lSource != lTarget && lSource->GetPatterns()->IndexOf(lPattern) >= 0 &&
         lTarget->GetPatterns()->IndexOf(lPattern) < 0;
}

bool TFileGroupsEditCore::DropPattern(const QMimeData* pData, const QString& pTargetCaption)
{
  QString lSourceCaption;
  QString lPattern;
  // CanDropPattern need not have been called before, since MovePattern tests the groups again at
  // the moment of the drop.
  return DraggedPattern(pData, lSourceCaption, lPattern) && MovePattern(lSourceCaption, pTargetCaption, lPattern);
}

QString TFileGroupsEditCore::WithoutSemicolons(const QString& pText, int& pCaret)
{
  QString lText;
  int lCaret = pCaret;
  for (int lIndex = 0; lIndex < pText.size(); ++lIndex) {
    if (pText.at(lIndex) == QLatin1Char(';')) {
      // Compares with the original caret, not the shrinking one. For "a;b;c" with the caret at 3,
      // only the first semicolon lies in front, so the text becomes "abc" with the caret at 2.
      if (lIndex < pCaret)
        --lCaret;
      continue;
    }
    lText.append(pText.at(lIndex));
  }
  pCaret = std::max(lCaret, 0);
  return lText;
}
