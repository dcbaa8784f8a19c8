/*
 * Turns clicks and menu commands into changes of the model's row tree, and filter text into rows.
 * The selection is a list of raw row pointers plus the row clicked last; the rows belong to their
 * parent rows, so code that frees rows has to take them out of the selection first. Commands read
 * the selection through SelectedRows, which yields siblings of one group, and work on those with
 * the row methods and the model. Imports run in two stages: Plan parses the whole text without
 * touching the rows, then ImportText applies the result.
 */
#include "presenters/expressionbuilder/Qiv.ExpressionBuilder.Commands.h"

#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "core/xml/Qiv.XMLUtils.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.PatternMatchingEx.Expressions.h"

#include <QDomDocument>
#include <algorithm>
#include <functional>

namespace {

using TRow = TExpressionBuilderRow;

// Compares addresses from pRoot downwards and does not dereference pRow, so it can also be asked
// about a pointer whose row has been freed.
bool IsInTree(const TRow* pRoot, const TRow* pRow)
{
  if (pRoot == pRow)
    return true;
  return std::any_of(pRoot->Children().begin(), pRoot->Children().end(),
                     [pRow](const std::unique_ptr<TRow>& pChild) { return IsInTree(pChild.get(), pRow); });
}

Ref<IExpressionType> GroupType(bool pOr)
{
  // Relies on AndOrExpressionTypes holding "And" at 0 and "Or" at 1.
  return TExpressionBuilderTypes::AndOrExpressionTypes().at(pOr ? 1 : 0);
}

bool LooksLikeXML(const QString& pText)
{
  const QString lText = pText.trimmed();
  return lText.startsWith(QLatin1String("<?xml"), Qt::CaseInsensitive) ||
         lText.startsWith(QLatin1String("<TContainerExpression"), Qt::CaseInsensitive);
}

// The container of pText; an error text when the XML does not parse or holds no filter.
QString ReadContainer(const QString& pText, Ref<TContainerExpression>& pContainer)
{
  // This document serves the error message with line and column; the filters come from
  // CreateFromXML, which gets the text again.
  QDomDocument lDocument;
  QString lMessage;
  int lLine = 0;
  int lColumn = 0;
  if (!TXMLUtils::SetContent(lDocument, pText, &lMessage, &lLine, &lColumn))
    return TExpressionBuilderCommands::ImportErrorText() + QLatin1Char('\n') +
           ResStr("%1 (line %2, column %3)").arg(lMessage).arg(lLine).arg(lColumn);
  pContainer = TContainerExpression::CreateFromXML(pText);
  // A container without filters counts as an error too, so an empty error text means at least one
  // filter to apply.
  if (!pContainer || pContainer->Count() == 0)
    return TExpressionBuilderCommands::ImportErrorText();
  return QString();
}

} // namespace

struct TExpressionBuilderCommands::TPlannedImport
{
  // In the order they are applied: the first in the mode asked for, the others appended.
  QList<Ref<TContainerExpression>> Containers;
  Ref<IExpression> Patterns;
};

TExpressionBuilderCommands::TExpressionBuilderCommands(TExpressionBuilderModel& pModel)
    : fModel(pModel)
{
}

QString TExpressionBuilderCommands::ImportErrorText()
{
  return ResStr("Error reading file. Filters could not be imported.");
}

// ---- Selection ------------------------------------------------------------------------

bool TExpressionBuilderCommands::IsSelected(const TRow* pRow) const
{
  for (const TRow* lRow = pRow; lRow; lRow = lRow->Parent())
    if (fSelected.contains(const_cast<TRow*>(lRow)))
      return true;
  return false;
}

void TExpressionBuilderCommands::SetSelected(TRow* pRow, bool pValue)
{
  if (!pRow)
    return;
  if (!pValue) {
    // Leaves fLastClicked alone, so a row switched off by Ctrl+click can still be the anchor of a
    // Shift range.
    fSelected.removeAll(pRow);
    return;
  }
  if (!fSelected.contains(pRow))
    fSelected.append(pRow);
  fLastClicked = pRow;
}

void TExpressionBuilderCommands::ClearSelection()
{
  fSelected.clear();
}

void TExpressionBuilderCommands::SelectOnly(TRow* pRow)
{
  ClearSelection();
  SetSelected(pRow, true);
}

QList<TRow*> TExpressionBuilderCommands::SelectedRows() const
{
  TRow* lRoot = fModel.Root();
  if (fSelected.contains(lRoot))
    return {lRoot};
  // Looks at all children of a group before going deeper and stops at the first group with a
  // selected one. The result shares one parent and follows the row order, not the click order.
  // With A and its child A1 selected, the root's children give A alone, so no row in the result
  // lies below another.
  const std::function<QList<TRow*>(TRow*)> lFind = [&](TRow* pGroup) -> QList<TRow*> {
    QList<TRow*> lResult;
    for (const auto& lChild : pGroup->Children())
      if (fSelected.contains(lChild.get()))
        lResult.append(lChild.get());
    if (!lResult.isEmpty())
      return lResult;
    for (const auto& lChild : pGroup->Children()) {
      lResult = lFind(lChild.get());
      if (!lResult.isEmpty())
        return lResult;
    }
    return lResult;
  };
  return lFind(lRoot);
}

TRow* TExpressionBuilderCommands::FirstSelected() const
{
  const QList<TRow*> lRows = SelectedRows();
  return lRows.isEmpty() ? nullptr : lRows.first();
}

bool TExpressionBuilderCommands::MouseDown(TRow* pRow, bool pLeftButton, bool pCtrl, bool pShift)
{
  if (!pRow)
    return false;
  if (!pLeftButton && SelectedRows().isEmpty()) {
    SelectOnly(pRow);
    return true;
  }
  // Only siblings are selected together.
  const qsizetype lBefore = fSelected.size();
  // A selected group above pRow has another parent and is dropped here too.
  fSelected.removeIf([pRow](TRow* pSelected) { return pSelected->Parent() != pRow->Parent(); });
  // An anchor from another group would have no index among pRow's siblings, so it must be gone
  // before the range is computed.
  if (fSelected.size() != lBefore || (fLastClicked && fLastClicked->Parent() != pRow->Parent()))
    fLastClicked = nullptr;
  if (pCtrl) {
    const bool lSelect = !fSelected.contains(pRow);
    SetSelected(pRow, lSelect);
    return lSelect;
  }
  if (pShift && fLastClicked && fLastClicked != pRow && pRow->Parent()) {
    TRow* lParent = pRow->Parent();
    // Read before the loop changes it. With rows 0 to 4, a click on 1 and Shift+click on 3 select
    // 1 to 3 and clear 0 and 4. Had Ctrl+click switched row 1 off, it would still be the anchor,
    // now with false: 1 to 3 are cleared, 0 and 4 selected.
    const bool lState = fSelected.contains(fLastClicked);
    const int lFrom = std::min(lParent->IndexOf(pRow), lParent->IndexOf(fLastClicked));
    const int lTo = std::max(lParent->IndexOf(pRow), lParent->IndexOf(fLastClicked));
    // The row clicked last stays the anchor of the next range.
    TRow* lAnchor = fLastClicked;
    for (int i = 0; i < int(lParent->Children().size()); ++i) {
      TRow* lChild = lParent->Children()[i].get();
      SetSelected(lChild, (i >= lFrom && i <= lTo) ? lState : !lState);
    }
    // SetSelected has moved fLastClicked to the last row it selected.
    fLastClicked = lAnchor;
    return false;
  }
  if (!IsSelected(pRow)) {
    SelectOnly(pRow);
    return true;
  }
  // A press on a selected row keeps the whole selection, so that several rows can be dragged;
  // MouseUp narrows it to the one row.
  return false;
}

void TExpressionBuilderCommands::MouseUp(TRow* pRow, bool pCtrl, bool pShift)
{
  if (pRow && !pCtrl && !pShift && IsSelected(pRow))
    SelectOnly(pRow);
}

void TExpressionBuilderCommands::SelectAllSiblings(TRow* pRow)
{
  if (!pRow || !pRow->Parent())
    return;
  ClearSelection();
  for (const auto& lChild : pRow->Parent()->Children())
    SetSelected(lChild.get(), true);
  fLastClicked = pRow;
}

TRow* TExpressionBuilderCommands::TargetRow() const
{
  TRow* lFirst = FirstSelected();
  if (!lFirst)
    return fModel.Root();
  // A condition cannot hold rows, so its parent group becomes the target.
  if (lFirst->IsGroup() || !lFirst->Parent())
    return lFirst;
  return lFirst->Parent();
}

void TExpressionBuilderCommands::ForgetBelow(const TRow* pRow)
{
  // Starts at the parent, so pRow itself does not match, and a null pOther answers false. It
  // follows the parent links of selected rows, so those rows must still exist when this runs.
  const auto lBelow = [pRow](const TRow* pOther) {
    for (const TRow* lRow = pOther ? pOther->Parent() : nullptr; lRow; lRow = lRow->Parent())
      if (lRow == pRow)
        return true;
    return false;
  };
  fSelected.removeIf(lBelow);
  if (lBelow(fLastClicked))
    fLastClicked = nullptr;
}

void TExpressionBuilderCommands::Forget(const TRow* pRow)
{
  ForgetBelow(pRow);
  fSelected.removeAll(const_cast<TRow*>(pRow));
  if (fLastClicked == pRow)
    fLastClicked = nullptr;
}

void TExpressionBuilderCommands::Prune()
{
  TRow* lRoot = fModel.Root();
  // Unlike ForgetBelow this works after rows were freed, because IsInTree walks the live tree and
  // not the stored pointers.
  fSelected.removeIf([lRoot](TRow* pRow) { return !IsInTree(lRoot, pRow); });
  if (fLastClicked && !IsInTree(lRoot, fLastClicked))
    fLastClicked = nullptr;
}

// ---- Commands -------------------------------------------------------------------------

TRow* TExpressionBuilderCommands::AddNew()
{
  TRow* lFirst = FirstSelected();
  TRow* lTarget = TargetRow();
  TRow* lNew = nullptr;
  // The target differs from the first selected row only when that row is a condition. With a group
  // or nothing selected, the new row becomes the target's first.
  if (lFirst && lTarget != lFirst)
    lNew = fModel.AddCondition(lTarget, lTarget->IndexOf(lFirst) + 1);
  else
    lNew = fModel.AddCondition(lTarget, 0);
  SelectOnly(lNew);
  return lNew;
}

bool TExpressionBuilderCommands::CanDelete() const
{
  const TRow* lFirst = FirstSelected();
  return lFirst && lFirst->Parent();
}

bool TExpressionBuilderCommands::Delete()
{
  if (!CanDelete())
    return false;
  const QList<TRow*> lRows = SelectedRows();
  TRow* lParent = lRows.first()->Parent();
  const int lIndex = lParent->IndexOf(lRows.first());
  for (TRow* lRow : lRows) {
    // Forget follows parent links, so it comes before RemoveChild, which frees the row and those
    // below it.
    Forget(lRow);
    lParent->RemoveChild(lRow);
  }
  // The next row takes the selection, else the one before, else the group.
  TRow* lNext = lParent->Children().empty()
                    ? lParent
                    : lParent->Children()[std::min<size_t>(lIndex, lParent->Children().size() - 1)].get();
  // With A, B, C, D and B, C deleted, lIndex is 1 and D, now at 1, is chosen. With D deleted,
  // lIndex 3 is capped to 2 and C is chosen.
  SelectOnly(lNext);
  return true;
}

bool TExpressionBuilderCommands::CanMove(int pBy) const
{
  const QList<TRow*> lRows = SelectedRows();
  if (lRows.isEmpty() || !lRows.first()->Parent())
    return false;
  const TRow* lParent = lRows.first()->Parent();
  if (pBy < 0)
    return std::any_of(lRows.begin(), lRows.end(), [&](TRow* pRow) {
      const int lIndex = lParent->IndexOf(pRow);
      return lIndex > 0 && !lRows.contains(lParent->Children()[lIndex - 1].get());
    });
  return std::any_of(lRows.begin(), lRows.end(), [&](TRow* pRow) {
    const int lIndex = lParent->IndexOf(pRow);
    return lIndex + 1 < int(lParent->Children().size()) && !lRows.contains(lParent->Children()[lIndex + 1].get());
  });
}

bool TExpressionBuilderCommands::Move(int pBy)
{
  if (pBy == 0 || !CanMove(pBy))
    return false;
  QList<TRow*> lRows = SelectedRows();
  // Moving down starts with the lowest row, so that it makes room for the one above. In A, B, C, D
  // with B and C selected, C goes first (A, B, D, C), then B (A, D, B, C). In the other order B
  // would find C in its way and stay.
  if (pBy > 0)
    std::reverse(lRows.begin(), lRows.end());
  TRow* lParent = lRows.first()->Parent();
  const int lLast = int(lParent->Children().size()) - 1;
  bool lMoved = false;
  for (TRow* lRow : lRows) {
    const int lIndex = lParent->IndexOf(lRow);
    const int lTo = pBy < 0 ? std::max(lIndex - 1, 0) : std::min(lIndex + 1, lLast);
    // A row does not jump over another selected row that could not move.
    if (lTo == lIndex || lRows.contains(lParent->Children()[lTo].get()))
      continue;
    lParent->MoveChild(lRow, lTo);
    lMoved = true;
  }
  return lMoved;
}

bool TExpressionBuilderCommands::CanCombine() const
{
  const TRow* lFirst = FirstSelected();
  if (!lFirst)
    return false;
  return lFirst->Parent() || lFirst->Expression();
}

bool TExpressionBuilderCommands::Combine(bool pOr, TRow** pFocus)
{
  if (pFocus)
    *pFocus = nullptr;
  if (!CanCombine())
    return false;
  const QList<TRow*> lRows = SelectedRows();
  TRow* lFirst = lRows.first();
  if (!lFirst->Parent()) {
    // The root becomes the new group around one group of its former operator.
    TRow* lRoot = lFirst;
    // Type and activation are read first, because SetType replaces the type and the empty group
    // added below counts as active.
    const Ref<IExpressionType> lOldType = lRoot->GetType();
    const bool lActive = lRoot->GetActive();
    lRoot->SetType(GroupType(pOr));
    TRow* lInner = lRoot->AddChild(0);
    lInner->SetType(lOldType);
    // The new group sits at 0, so taking the row at 1 until none is left keeps the former order.
    while (lRoot->Children().size() > 1)
      lRoot->MoveChildTo(lRoot->Children()[1].get(), lInner, -1);
    if (!lActive)
      lInner->SetActive(false);
    ClearSelection();
    return true;
  }
  TRow* lParent = lFirst->Parent();
  const int lIndex = lParent->IndexOf(lFirst);
  TRow* lGroup = lParent->AddChild();
  lGroup->SetType(GroupType(pOr));
  for (TRow* lRow : lRows)
    lParent->MoveChildTo(lRow, lGroup, -1);
  // In A, B, C, D with B and D combined, lIndex is 1, A and C remain, and the result is A, group,
  // C. No row before the first selected one leaves, so lIndex still fits.
  lParent->MoveChild(lGroup, lIndex);
  if (lRows.size() == 1) {
    TRow* lNew = fModel.AddCondition(lGroup);
    SelectOnly(lNew);
    if (pFocus)
      *pFocus = lNew;
  } else {
    SelectOnly(lGroup);
  }
  return true;
}

bool TExpressionBuilderCommands::ToggleActive()
{
  const QList<TRow*> lRows = SelectedRows();
  if (lRows.isEmpty())
    return false;
  // A group is active when any row below it is, so a partly active group in first place switches
  // the selection off.
  const bool lActive = !lRows.first()->GetActive();
  for (TRow* lRow : lRows)
    lRow->SetActive(lActive);
  return true;
}

bool TExpressionBuilderCommands::Negate()
{
  bool lChanged = false;
  for (TRow* lRow : SelectedRows()) {
    const Ref<IExpression> lExpression = lRow->Expression();
    if (!lExpression)
      continue;
    const Ref<IExpression> lNegation = TExpressionHelper::Negate(lExpression);
    // ShowExpression frees the rows below lRow, so their pointers go first; lRow itself stays the
    // same object and stays selected.
    ForgetBelow(lRow);
    fModel.ShowExpression(lRow, lNegation.get());
    lChanged = true;
  }
  Prune();
  return lChanged;
}

QString TExpressionBuilderCommands::CopyText() const
{
  const Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  // Rows without a filter are left out, so the container can end up empty, and ReadContainer
  // refuses such text on paste.
  for (TRow* lRow : SelectedRows())
    if (const Ref<IExpression> lExpression = lRow->Expression())
      lContainer->Add(lExpression);
  return lContainer->ToXMLString();
}

QString TExpressionBuilderCommands::Paste(const QString& pText)
{
  if (pText.trimmed().isEmpty())
    return QString();
  return ImportText(pText, LooksLikeXML(pText), TExpressionImportMode::Append);
}

QString TExpressionBuilderCommands::Plan(const QString& pText, bool pAsXML, TPlannedImport& pPlan) const
{
  if (pAsXML) {
    Ref<TContainerExpression> lContainer;
    const QString lError = ReadContainer(pText, lContainer);
    if (!lError.isEmpty())
      return lError;
    pPlan.Containers.append(lContainer);
    return QString();
  }
  QStringList lLines = pText.split(QLatin1Char('\n'));
  for (QString& lLine : lLines)
    if (lLine.endsWith(QLatin1Char('\r')))
      lLine.chop(1);
  // From the last line to the first: a line that is the XML of a filter container is
  // imported as such, each after the first in append mode.
  for (int i = int(lLines.size()) - 1; i >= 0; --i) {
    if (!lLines[i].trimmed().startsWith(QLatin1Char('<')))
      continue;
    Ref<TContainerExpression> lContainer;
    const QString lError = ReadContainer(lLines[i], lContainer);
    if (!lError.isEmpty()) {
      // A line meant as a filter that does not parse is an error, not a name.
      if (LooksLikeXML(lLines[i]))
        return lError;
      // A line such as "<notes>" stays in the list as a name pattern, because LooksLikeXML does
      // not recognise it.
      continue;
    }
    // Going backwards, the removal shifts just lines already looked at. The containers are
    // therefore planned from the bottom of the text to the top.
    pPlan.Containers.append(lContainer);
    lLines.removeAt(i);
  }
  lLines.removeIf([](const QString& pLine) { return pLine.trimmed().isEmpty(); });
  if (lLines.isEmpty())
    return QString();
  try {
    const Ref<IPatterns> lPatterns = TPatternList::CreateFor(lLines, QStringList());
    pPlan.Patterns = PatternsToExpression(lPatterns.get());
  } catch (const Exception& e) {
    return e.Message();
  }
  return QString();
}

QString TExpressionBuilderCommands::ImportText(const QString& pText, bool pAsXML, TExpressionImportMode pMode)
{
  TPlannedImport lPlan;
  const QString lError = Plan(pText, pAsXML, lPlan);
  if (!lError.isEmpty())
    return lError;
  TExpressionImportMode lMode = pMode;
  // An empty plan leaves the tree alone even in replace mode. The selection and the anchor are
  // reset before ClearChildren frees the rows.
  if (lMode == TExpressionImportMode::Replace && (!lPlan.Containers.isEmpty() || lPlan.Patterns)) {
    ClearSelection();
    fLastClicked = nullptr;
    fModel.Root()->ClearChildren();
  }
  for (const Ref<TContainerExpression>& lContainer : std::as_const(lPlan.Containers)) {
    if (lMode == TExpressionImportMode::Append) {
      // The target is picked anew for each container, after rows that left the tree are dropped.
      Prune();
      AddExpressions(lContainer, TargetRow());
    } else {
      for (const Ref<IExpression>& lExpression : lContainer->GetSubExpressions()) {
        // SetExpressionTree can free the rows below the root, so they leave the selection while
        // they still exist.
        ForgetBelow(fModel.Root());
        fModel.SetExpressionTree(lExpression);
      }
    }
    // Just the first container replaces; later ones and the patterns are added to it.
    lMode = TExpressionImportMode::Append;
  }
  if (lPlan.Patterns) {
    if (lMode == TExpressionImportMode::Append) {
      Prune();
      const Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
      lContainer->Add(lPlan.Patterns);
      AddExpressions(lContainer, TargetRow());
    } else {
      ForgetBelow(fModel.Root());
      fModel.SetExpressionTree(lPlan.Patterns);
    }
  }
  Prune();
  return QString();
}

void TExpressionBuilderCommands::AddExpressions(const Ref<IMultiExpression>& pContainer, TRow* pTarget)
{
  const Ref<IExpression> lTargetExpression = pTarget->Expression();
  for (const Ref<IExpression>& lExpression : pContainer->GetSubExpressions()) {
    const Ref<IMultiExpression> lGroup = Supports<IMultiExpression>(lExpression);
    // A group of the target's own type is dissolved into it: And(a, b) added to an "And" target
    // gives the two rows a and b, while Or(a, b) gives one group row. A target that yields no
    // filter dissolves nothing.
    if (lGroup && lTargetExpression && TBaseExpression::HaveSameType(lExpression.get(), lTargetExpression.get())) {
      for (const Ref<IExpression>& lMember : lGroup->GetSubExpressions())
        fModel.ShowExpression(pTarget->AddChild(), lMember.get());
    } else {
      fModel.ShowExpression(pTarget->AddChild(), lExpression.get());
    }
  }
}

QString TExpressionBuilderCommands::ImportFile(const QString& pPath)
{
  QString lText;
  try {
    lText = TFile::ReadText(pPath);
  } catch (const Exception& e) {
    return ImportErrorText() + QLatin1Char('\n') + e.Message();
  }
  // As lines, blank text would pass ImportText without an error, so an empty file is reported
  // here.
  if (lText.trimmed().isEmpty())
    return ImportErrorText();
  return ImportText(lText, pPath.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive), TExpressionImportMode::Replace);
}

QString TExpressionBuilderCommands::ExportFile(const QString& pPath) const
{
  const Ref<TContainerExpression> lContainer = Make<TContainerExpression>();
  if (const Ref<IExpression> lTree = fModel.ExpressionTree())
    lContainer->Add(lTree);
  try {
    TXMLOptionsReaderWriter::SaveFileAtomically(pPath, lContainer->ToXMLString().toUtf8());
  } catch (const Exception& e) {
    return e.Message();
  }
  return QString();
}

bool TExpressionBuilderCommands::CanDropRows(const QList<TRow*>& pRows, const TRow* pTarget)
{
  return !pRows.isEmpty() && std::all_of(pRows.begin(), pRows.end(), [pTarget](const TRow* pRow) {
    return TExpressionBuilderModel::CanDrop(pRow, pTarget);
  });
}

bool TExpressionBuilderCommands::DropRows(const QList<TRow*>& pRows, TRow* pTarget, bool pUpperHalf)
{
  // All rows are checked before the first one moves, so one refused row leaves the tree as it was.
  if (!CanDropRows(pRows, pTarget) || !TExpressionBuilderModel::DropRow(pRows.first(), pTarget, pUpperHalf))
    return false;
  for (int i = 1; i < pRows.size(); ++i) {
    TRow* lPrevious = pRows[i - 1];
    TRow* lGroup = lPrevious->Parent();
    // The row goes to the end first, so that the index of lPrevious is read with the row out of
    // its way. Dropping A and B on the lower half of condition D in A, B, C, D gives B, C, D, A;
    // then B goes to the end (C, D, A, B) and to place 2 + 1 = 3.
    pRows[i]->Parent()->MoveChildTo(pRows[i], lGroup, -1);
    lGroup->MoveChild(pRows[i], lGroup->IndexOf(lPrevious) + 1);
  }
  return true;
}

TExpressionBuilderMenuState TExpressionBuilderCommands::MenuState(bool pByButton)
{
  // After this a row is selected, so the flags that test lFirst come out true, while CanDelete
  // still refuses the root.
  if (SelectedRows().isEmpty())
    SelectOnly(fModel.Root());
  TExpressionBuilderMenuState lState;
  lState.AddVisible = !pByButton;
  lState.DeleteVisible = !pByButton;
  lState.DeleteEnabled = CanDelete();
  lState.CombineEnabled = CanCombine();
  const TRow* lFirst = FirstSelected();
  lState.ActivateEnabled = lFirst != nullptr;
  lState.CopyEnabled = lFirst != nullptr;
  lState.NegateEnabled = lFirst != nullptr;
  lState.ActivateCaption = lFirst && lFirst->GetActive() ? ResStr("Disable") : ResStr("Enable");
  return lState;
}
