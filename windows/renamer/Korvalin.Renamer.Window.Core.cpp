/*
 * Links the list views of a bulk renamer to the renaming core: it turns editor values into rules
 * and back, serves the rules and the previewed names as two Qt models, and reports runs. Both
 * models hold only a reference to the window core and read its data live, so the core brackets its
 * insertions, removals and moves with the models' begin and end calls. Each change to the items or
 * rules ends in UpdatePreview, which recomputes the new names and the check, then notifies the
 * view and the listener. Results of the last run are kept by path and take precedence over the
 * preview in states, statuses and hints.
 */
#include "windows/renamer/Korvalin.Renamer.Window.Core.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"
#include "fileops/Qiv.RenamingRules.Rules.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"
#include "search/engine/Search.Importing.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QMimeData>
#include <algorithm>
#include <numeric>

namespace {

// A path without "/" comes back whole, since lastIndexOf then gives -1 and mid starts at 0. A
// trailing "/" would give an empty name; the set's keys have none.
QString NameOfPath(const QString& pPath)
{
  return pPath.mid(pPath.lastIndexOf(u'/') + 1);
}

// The place and side of an insert or a sequence as the editor shows them.
void PlaceFromConfiguration(const TRenamingConfiguration& pRule, TInsertPlace& pPlace, int& pPosition, bool& pFromRight)
{
  // Positions below 2 mean the very start or end, so they show as Prefix or Suffix and leave
  // pPosition and pFromRight as the caller set them. Position 3 with UsePositionFromLeft false
  // shows as AtPosition, 3, from the right.
  if (pRule.Position >= 2) {
    pPlace = TInsertPlace::AtPosition;
    pPosition = pRule.Position;
    pFromRight = !pRule.UsePositionFromLeft;
  } else
    pPlace = pRule.UsePositionFromLeft ? TInsertPlace::Prefix : TInsertPlace::Suffix;
}

// Inverse of PlaceFromConfiguration: Prefix and Suffix are stored as position 1. AtPosition with 1
// from the left therefore gives the same configuration as Prefix, and is shown as Prefix when read
// back.
int PositionOf(TInsertPlace pPlace, int pPosition)
{
  return pPlace == TInsertPlace::AtPosition ? pPosition : 1;
}

// The from-right flag counts for AtPosition only; otherwise the place itself decides the side, so
// a flag left over from an earlier choice in the editor has no effect on Prefix or Suffix.
bool FromLeftOf(TInsertPlace pPlace, bool pFromRight)
{
  return pPlace == TInsertPlace::AtPosition ? !pFromRight : pPlace != TInsertPlace::Suffix;
}

QString Quoted(const QString& pText)
{
  return u'"' + pText + u'"';
}

} // namespace

// Reads only the fields that belong to v.Type, so values left on the editor's other pages do not
// reach the rule. EditorChanged afterwards puts the Active state of the edited rule in place.
TRenamingConfiguration ConfigurationFromEditor(const TRuleEditorValues& v)
{
  switch (v.Type) {
  case ReplaceRule:
    return TRenamingConfiguration::CreateReplaceRuleConfiguration(v.SearchFor, v.ReplaceWith, v.Scope, v.ReplaceRegex,
                                                                  true);
  case InsertRule:
    return TRenamingConfiguration::CreateInsertRuleConfiguration(
        v.InsertText, PositionOf(v.InsertPlace, v.InsertPosition), FromLeftOf(v.InsertPlace, v.InsertFromRight),
        v.Scope, true);
  // A pad length of 0 stands for no padding; EditorFromConfiguration derives the PadToLength tick
  // from it.
  case SequenceRule:
    return TRenamingConfiguration::CreateSequenceRuleConfiguration(
        v.StartValue, PositionOf(v.SequencePlace, v.SequencePosition), v.PadToLength ? v.PadLength : 0,
        FromLeftOf(v.SequencePlace, v.SequenceFromRight), v.Scope, true);
  case DeleteRule:
    if (v.DeleteByText)
      // An empty text deletes nothing: no length.
      return TRenamingConfiguration::CreateDeletionRuleConfiguration(v.DeleteText, v.DeletePosition, 0, true, v.Scope,
                                                                     v.DeleteRegex, true);
    // Deleting by length passes an empty text and no regex. EditorFromConfiguration tells the two
    // kinds of deletion apart by that empty text together with a length above 0.
    return TRenamingConfiguration::CreateDeletionRuleConfiguration(QString(), v.DeletePosition, v.DeleteLength,
                                                                   !v.DeleteFromRight, v.Scope, false, true);
  case UpperLowerCaseRule:
    return TRenamingConfiguration::CreateUpperLowercaseRuleConfiguration(v.CaseMode, v.Scope, true);
  }
  // Reached only when v.Type holds a value outside the five cases, since each of them returns.
  throw EUnknownValueException(ResStr("Unknown page selected. Cannot create rule from current UI set."));
}

// Starts from the default editor values and fills only the page of the rule's type. Out-of-range
// numbers are raised or clamped to values the editor can show, so the result need not convert back
// to an identical configuration.
TRuleEditorValues EditorFromConfiguration(const TRenamingConfiguration& pRule)
{
  TRuleEditorValues v;
  v.Type = pRule.RenamingType;
  v.Scope = pRule.Scope;
  switch (pRule.RenamingType) {
  case ReplaceRule:
    v.SearchFor = pRule.RemoveString;
    v.ReplaceWith = pRule.InsertString;
    v.ReplaceRegex = pRule.UseRegex;
    break;
  case InsertRule:
    v.InsertText = pRule.InsertString;
    PlaceFromConfiguration(pRule, v.InsertPlace, v.InsertPosition, v.InsertFromRight);
    break;
  case SequenceRule:
    // A start text that is no number shows as 0, because toInt returns 0 on failure; the rule
    // itself keeps its text until the editor changes it.
    v.StartValue = pRule.InsertString.toInt();
    PlaceFromConfiguration(pRule, v.SequencePlace, v.SequencePosition, v.SequenceFromRight);
    // Length 0 unticks the padding, yet the pad length still shows at least 1, ready for when
    // padding is ticked.
    v.PadToLength = pRule.Length > 0;
    v.PadLength = std::max(pRule.Length, 1);
    break;
  case DeleteRule:
    // An empty text with length 0 is what ConfigurationFromEditor stores for a text deletion with
    // nothing typed yet. Testing the length as well keeps the editor on the text page then,
    // instead of switching to deletion by length.
    v.DeleteByText = !pRule.RemoveString.isEmpty() || pRule.Length <= 0;
    v.DeleteText = pRule.RemoveString;
    v.DeleteRegex = pRule.UseRegex;
    v.DeletePosition = std::max(pRule.Position, 1);
    v.DeleteLength = std::max(pRule.Length, 1);
    // The side matters only for a deletion by length; with a text it shows as from the left.
    v.DeleteFromRight = !pRule.RemoveString.isEmpty() ? false : !pRule.UsePositionFromLeft;
    break;
  case UpperLowerCaseRule: v.CaseMode = TCaseMode(std::clamp(pRule.Mode, 0, 2)); break;
  }
  return v;
}

// ---- TRenamerRulesModel ------------------------------------------------------------------------

TRenamerRulesModel::TRenamerRulesModel(TRenamerWindowCore& pCore, QObject* pParent)
    : QAbstractListModel(pParent)
    , fCore(pCore)
{
}

int TRenamerRulesModel::rowCount(const QModelIndex& pParent) const
{
  // A list has no children: a valid parent must report 0 rows, or views would take each rule for a
  // branch.
  return pParent.isValid() ? 0 : int(fCore.Rules().size());
}

QVariant TRenamerRulesModel::data(const QModelIndex& pIndex, int pRole) const
{
  // checkIndex also refuses rows past the end, so the access to Rules() below stays in range.
  if (!checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const TRenamingConfiguration& lRule = fCore.Rules()[pIndex.row()];
  switch (pRole) {
  // The text comes from a rule built afresh from its configuration. CreateRule can throw on a
  // configuration it cannot use; the row then shows the reason, as an exception must not travel
  // through Qt's view code.
  case Qt::DisplayRole:
  case Qt::ToolTipRole:
  case Qt::AccessibleTextRole: try { return CreateRule(lRule)->ToString();
    } catch (const std::exception& lError) {
      return QString::fromUtf8(lError.what());
    }
  case Qt::CheckStateRole: return lRule.Active ? Qt::Checked : Qt::Unchecked;
  // Marks the row the editor works on; SetEditedRule announces changes of this role.
  case cEditedRole: return pIndex.row() == fCore.EditedRule();
  default: return {};
  }
}

// Only the tick can be changed here. SetRuleActive emits dataChanged and refreshes the preview
// itself, so no signal is sent from this method.
bool TRenamerRulesModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole)
{
  if (pRole != Qt::CheckStateRole ||
      !checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return false;
  fCore.SetRuleActive(pIndex.row(), pValue.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags TRenamerRulesModel::flags(const QModelIndex& pIndex) const
{
  // Rules are dropped between rules, never onto one.
  if (!pIndex.isValid())
    return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled |
         Qt::ItemNeverHasChildren;
}

QStringList TRenamerRulesModel::mimeTypes() const
{
  return {QString::fromLatin1(cMimeType)};
}

// The payload names the process and the list, so that only this list takes the rows back.
QMimeData* TRenamerRulesModel::mimeData(const QModelIndexList& pIndexes) const
{
  // Rows are stored as plain numbers, valid only while the list keeps its order; a null result
  // makes the view start no drag.
  QList<int> lRows;
  for (const QModelIndex& lIndex : pIndexes)
    if (checkIndex(lIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
      lRows << lIndex.row();
  if (lRows.isEmpty())
    return nullptr;
  QByteArray lPayload;
  QDataStream lStream(&lPayload, QIODevice::WriteOnly);
  // DraggedRows must read these three values in the same order and with the same types.
  lStream << qint64(QCoreApplication::applicationPid()) << quintptr(this) << lRows;
  auto* lData = new QMimeData();
  lData->setData(QString::fromLatin1(cMimeType), lPayload);
  return lData;
}

// Gives the rows only for a payload of this very model, and an empty list for anything else, which
// canDropMimeData takes as a refusal.
QList<int> TRenamerRulesModel::DraggedRows(const QMimeData* pData) const
{
  if (!pData || !pData->hasFormat(QString::fromLatin1(cMimeType)))
    return {};
  QDataStream lStream(pData->data(QString::fromLatin1(cMimeType)));
  qint64 lProcess = 0;
  quintptr lModel = 0;
  QList<int> lRows;
  lStream >> lProcess >> lModel >> lRows;
  // The process is compared as well as the model's address, since another process can have a
  // different object at the same address. A truncated payload shows in the stream's status.
  if (lStream.status() != QDataStream::Ok || lProcess != QCoreApplication::applicationPid() || lModel != quintptr(this))
    return {};
  return lRows;
}

bool TRenamerRulesModel::canDropMimeData(const QMimeData* pData, Qt::DropAction pAction, int pRow, int pColumn,
                                         const QModelIndex& pParent) const
{
  // Qt passes row -1 for a drop on the empty area; it is accepted here, and MoveRules takes it as
  // the end of the list.
  return pAction == Qt::MoveAction && !pParent.isValid() && pColumn <= 0 && pRow <= rowCount() &&
         !DraggedRows(pData).isEmpty();
}

bool TRenamerRulesModel::dropMimeData(const QMimeData* pData, Qt::DropAction pAction, int pRow, int pColumn,
                                      const QModelIndex& pParent)
{
  // Checked again because Qt does not promise that canDropMimeData was asked with the same
  // arguments.
  if (!canDropMimeData(pData, pAction, pRow, pColumn, pParent))
    return false;
  fCore.MoveRules(DraggedRows(pData), pRow);
  return true;
}

// Follows Qt's convention that pDestinationChild is the row before which the block lands, counted
// before the move. A destination inside the block or at either edge changes nothing and is
// refused: for rows 1 and 2 these are 1, 2 and 3.
bool TRenamerRulesModel::moveRows(const QModelIndex& pSourceParent, int pSourceRow, int pCount,
                                  const QModelIndex& pDestinationParent, int pDestinationChild)
{
  if (pSourceParent.isValid() || pDestinationParent.isValid() || pCount <= 0 || pSourceRow < 0 ||
      pSourceRow + pCount > rowCount() || pDestinationChild < 0 || pDestinationChild > rowCount() ||
      (pDestinationChild >= pSourceRow && pDestinationChild <= pSourceRow + pCount))
    return false;
  QList<int> lRows(pCount);
  std::iota(lRows.begin(), lRows.end(), pSourceRow);
  return fCore.MoveRules(lRows, pDestinationChild);
}

// ---- TRenamerPreviewModel ------------------------------------------------------------------------

TRenamerPreviewModel::TRenamerPreviewModel(TRenamerWindowCore& pCore, QObject* pParent)
    : QAbstractTableModel(pParent)
    , fCore(pCore)
{
}

int TRenamerPreviewModel::rowCount(const QModelIndex& pParent) const
{
  return pParent.isValid() ? 0 : fCore.ItemCount();
}

int TRenamerPreviewModel::columnCount(const QModelIndex& pParent) const
{
  return pParent.isValid() ? 0 : ColumnCount;
}

QVariant TRenamerPreviewModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const int lRow = pIndex.row();
  // The path, state and hint are the same in whichever column they are asked for; only the display
  // text depends on the column.
  const QString lPath = fCore.PathAt(lRow);
  if (pRole == cPathRole)
    return lPath;
  if (pRole == cStateRole)
    return int(fCore.StateAt(lRow));
  if (pRole == Qt::ToolTipRole)
    return fCore.HintAt(lRow);
  if (pRole != Qt::DisplayRole && pRole != Qt::AccessibleTextRole)
    return {};
  switch (pIndex.column()) {
  case NameColumn: return NameOfPath(lPath);
  case ChangeColumn:
    if (!fCore.HasRules())
      return QString();
    // Compares names rather than states, so a row that the check refuses still reads as changed
    // here.
    return fCore.NewNameAt(lRow) != NameOfPath(lPath) ? ResStr("Changed") : ResStr("Unchanged");
  case NewNameColumn:
    if (!fCore.HasRules())
      return QString();
    // fNewNames can be shorter than the set while LoadPaths inserts rows, because the view may
    // read them before UpdatePreview has run; such rows show the placeholder.
    return lRow < fCore.fNewNames.size() ? fCore.NewNameAt(lRow) : TRenamerWindowCore::CalculatingText();
  case StatusColumn: return fCore.StatusAt(lRow);
  default: return {};
  }
}

QVariant TRenamerPreviewModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const
{
  if (pOrientation != Qt::Horizontal || pSection < 0 || pSection >= ColumnCount ||
      (pRole != Qt::DisplayRole && pRole != Qt::AccessibleTextRole))
    return {};
  return TRenamerWindowCore::ColumnCaption(pSection);
}

// Sorting reorders the rename set itself, not just the view, so it also changes the order in which
// sequence rules number the items.
void TRenamerPreviewModel::sort(int pColumn, Qt::SortOrder pOrder)
{
  fCore.SortBy(pColumn, pOrder == Qt::AscendingOrder);
}

// ---- TRenamerCommandLine -------------------------------------------------------------------

TRenamerCommandLine TRenamerCommandLine::Parse(const QStringList& pArguments)
{
  // The first -IMPORT and the first -RENAMER are looked up, without regard to case, and the import
  // wins when both are given. With neither, the result has no paths and no error.
  TRenamerCommandLine lResult;
  const auto lIsSwitch = [](const QString& pArgument) { return TQivCommandLineParser::IsSwitchArgument(pArgument); };
  qsizetype lRenamer = -1;
  qsizetype lImport = -1;
  for (qsizetype i = 0; i < pArguments.size(); ++i) {
    if (!lIsSwitch(pArguments[i]))
      continue;
    const QString lName = TQivCommandLineParser::RemoveSwitchIndicator(pArguments[i]);
    if (lName.compare(QLatin1String("RENAMER"), Qt::CaseInsensitive) == 0 && lRenamer < 0)
      lRenamer = i;
    else if (lName.compare(QLatin1String("IMPORT"), Qt::CaseInsensitive) == 0 && lImport < 0)
      lImport = i;
  }
  if (lImport >= 0) {
    // A switch right after -IMPORT counts as a missing file name, so that it is not opened as a
    // path list.
    if (lImport + 1 >= pArguments.size() || lIsSwitch(pArguments[lImport + 1])) {
      lResult.Error = ResStr("Import failed.") + u' ' + ResStr("-IMPORT needs the name of a path-list file.");
      return lResult;
    }
    try {
      for (const TPathListLine& lLine : TFileSearchImportWorkItem::ReadPathList(pArguments[lImport + 1], nullptr))
        lResult.Paths.append(lLine.Text);
    } catch (const std::exception& lError) {
      lResult.Error = ResStr("Import failed.") + u' ' + QString::fromUtf8(lError.what());
      return lResult;
    }
  } else if (lRenamer >= 0) {
    // Takes the arguments up to the next switch or the end.
    for (qsizetype i = lRenamer + 1; i < pArguments.size() && !lIsSwitch(pArguments[i]); ++i) {
      QString lPath = pArguments[i];
      // Strips one pair of surrounding quotes; the length test keeps a lone quote, which both
      // starts and ends with itself, as it is. A quoted /a/b has 6 characters, of which mid(1, 4)
      // keeps the path.
      if (lPath.size() >= 2 && lPath.startsWith(u'"') && lPath.endsWith(u'"'))
        lPath = lPath.mid(1, lPath.size() - 2);
      lResult.Paths.append(lPath);
    }
  }
  // One missing item drops the whole list, so the caller gets either all paths or an error. Links
  // are not followed, so a link whose target is gone still counts as an item. Empty entries pass
  // here and are ignored when the paths are loaded.
  for (const QString& lPath : std::as_const(lResult.Paths)) {
    if (!lPath.isEmpty() && !PathExists(lPath, TItemKind::Any, TFollowLinks::No)) {
      lResult.Error = Format(ResStr("The item \"%s\" does not exist."), {lPath});
      lResult.Paths.clear();
      return lResult;
    }
  }
  return lResult;
}

// ---- TRenamerWindowCore --------------------------------------------------------------------------

TRenamerWindowCore::TRenamerWindowCore()
    : fRulesModel(*this)
    , fPreviewModel(*this)
{
}

// Used by the header and by the summary in Execute, so that the summary names the status column
// exactly as the user sees it.
QString TRenamerWindowCore::ColumnCaption(int pColumn)
{
  switch (pColumn) {
  case TRenamerPreviewModel::NameColumn: return ResStr("Name");
  case TRenamerPreviewModel::ChangeColumn: return ResStr("Change");
  case TRenamerPreviewModel::NewNameColumn: return ResStr("New Name");
  case TRenamerPreviewModel::StatusColumn: return ResStr("Last operation status");
  default: return QString();
  }
}

QString TRenamerWindowCore::CalculatingText()
{
  return ResStr("calculating...");
}

// pChange must do its whole change between the two calls: views drop their indexes at the start
// and read the rows again at the end.
void TRenamerWindowCore::ResetPreview(const std::function<void()>& pChange)
{
  fPreviewModel.beginResetModel();
  pChange();
  fPreviewModel.endResetModel();
}

void TRenamerWindowCore::LoadPaths(const QStringList& pPaths)
{
  // beginInsertRows needs the number of new rows before they exist, but LoadPaths skips paths
  // already in the set. A probe core with the same paths takes the load first: with 3 paths and 2
  // given, one of them known, it ends at 4, so just row 3 is announced.
  const qsizetype lBefore = fCore.Paths().size();
  TRenamerCore lProbe;
  lProbe.LoadPaths(fCore.Paths());
  lProbe.LoadPaths(pPaths);
  const qsizetype lAfter = lProbe.Paths().size();
  if (lAfter > lBefore) {
    fPreviewModel.beginInsertRows(QModelIndex(), int(lBefore), int(lAfter - 1));
    fCore.LoadPaths(pPaths);
    fPreviewModel.endInsertRows();
  }
  // Runs even when nothing was added; it also fills fNewNames for the new rows.
  UpdatePreview();
}

void TRenamerWindowCore::ClearItems()
{
  ResetPreview([this] {
    fCore.ClearPaths();
    fLastResults.clear();
    fNewNames.clear();
  });
  UpdatePreview();
}

void TRenamerWindowCore::RemoveRows(QList<int> pRows)
{
  // Rows go from the highest down, so that a removal does not shift those still to come.
  // Duplicates are dropped, as a second removal of one number would hit the row that moved up.
  std::sort(pRows.begin(), pRows.end(), std::greater<>());
  pRows.erase(std::unique(pRows.begin(), pRows.end()), pRows.end());
  for (const int lRow : std::as_const(pRows)) {
    if (lRow < 0 || lRow >= ItemCount())
      continue;
    const QString lPath = PathAt(lRow);
    fPreviewModel.beginRemoveRows(QModelIndex(), lRow, lRow);
    fCore.RemovePath(lPath);
    // The result and the previewed name leave with the row, before endRemoveRows lets the view
    // read again; otherwise the rows below would show their neighbours' new names until the
    // preview is rebuilt.
    fLastResults.remove(lPath);
    if (lRow < fNewNames.size())
      fNewNames.removeAt(lRow);
    fPreviewModel.endRemoveRows();
  }
  UpdatePreview();
}

void TRenamerWindowCore::SortBy(int pColumn, bool pAscending)
{
  if (pColumn < 0 || pColumn >= TRenamerPreviewModel::ColumnCount || ItemCount() < 2)
    return;
  // The places are sorted instead of the paths, so that each key is read by its original row while
  // the order changes.
  std::vector<size_t> lPlaces(static_cast<size_t>(ItemCount()));
  std::iota(lPlaces.begin(), lPlaces.end(), size_t(0));
  const int lDirection = pAscending ? 1 : -1;
  if (pColumn == TRenamerPreviewModel::NameColumn || pColumn == TRenamerPreviewModel::NewNameColumn) {
    std::vector<QString> lTexts;
    for (int lRow = 0; lRow < ItemCount(); ++lRow)
      lTexts.push_back(pColumn == TRenamerPreviewModel::NameColumn ? NameOfPath(PathAt(lRow)) : NewNameAt(lRow));
    SortPlacesByTextLogical(lPlaces, lTexts, lDirection);
  } else {
    // The Change column groups the rows that would change, the status column those renamed by the
    // last run.
    const TRenamerPreviewModel::TState lFirst =
        pColumn == TRenamerPreviewModel::ChangeColumn ? TRenamerPreviewModel::Changes : TRenamerPreviewModel::Renamed;
    std::vector<int> lKeys;
    // Ascending gives the sought state key 0 and the others 1, so it comes first; descending gives
    // 0 and -1, so it comes last. The stable sort keeps the present order within both groups.
    for (int lRow = 0; lRow < ItemCount(); ++lRow)
      lKeys.push_back((StateAt(lRow) == lFirst ? 0 : 1) * lDirection);
    std::stable_sort(lPlaces.begin(), lPlaces.end(),
                     [&lKeys](size_t pLeft, size_t pRight) { return lKeys[pLeft] < lKeys[pRight]; });
  }
  // The new order is collected before the reset, because PathAt reads the set that ClearPaths
  // empties.
  QStringList lOrdered;
  for (const size_t lPlace : lPlaces)
    lOrdered << PathAt(int(lPlace));
  ResetPreview([&] {
    fCore.ClearPaths();
    fCore.LoadPaths(lOrdered);
  });
  // fNewNames still follows the old order here, and sequence rules number by the new one, so the
  // names must be computed again.
  UpdatePreview();
}

void TRenamerWindowCore::SetRules(const TRenamingConfigurations& pRules)
{
  fRulesModel.beginResetModel();
  fCore.SetRules(pRules);
  // The edited index points into the old list and would mark an unrelated rule of the new one.
  fEdited = -1;
  fRulesModel.endResetModel();
  RulesChanged();
}

int TRenamerWindowCore::AddRule(const TRenamingConfiguration& pRule, int pIndex)
{
  TRenamingConfigurations lRules = fCore.Rules();
  // An index below 0 or past the end appends the rule.
  const int lIndex = pIndex < 0 || pIndex > lRules.size() ? int(lRules.size()) : pIndex;
  fRulesModel.beginInsertRows(QModelIndex(), lIndex, lIndex);
  lRules.insert(lIndex, pRule);
  fCore.SetRules(lRules);
  // Moves the edited mark along with its rule before the view reads the rows again; SetEditedRule
  // then finds the old row at its new place and refreshes both.
  if (fEdited >= lIndex)
    ++fEdited;
  fRulesModel.endInsertRows();
  SetEditedRule(lIndex);
  RulesChanged();
  return lIndex;
}

// With no rule being edited, the first change adds one, and AddRule makes it the edited rule, so
// that further changes alter it instead of adding more.
void TRenamerWindowCore::EditorChanged(const TRuleEditorValues& pValues)
{
  TRenamingConfiguration lRule = ConfigurationFromEditor(pValues);
  if (fEdited < 0) {
    AddRule(lRule);
    return;
  }
  TRenamingConfigurations lRules = fCore.Rules();
  // The tick lives in the list, not in the editor values. It is copied before the comparison, so
  // that editing an unticked rule does not tick it and an unchanged rule is recognised as equal.
  lRule.Active = lRules[fEdited].Active;
  if (lRules[fEdited] == lRule)
    return;
  lRules[fEdited] = lRule;
  fCore.SetRules(lRules);
  const QModelIndex lIndex = fRulesModel.index(fEdited);
  Q_EMIT fRulesModel.dataChanged(lIndex, lIndex);
  RulesChanged();
}

void TRenamerWindowCore::SetRuleActive(int pIndex, bool pActive)
{
  TRenamingConfigurations lRules = fCore.Rules();
  if (pIndex < 0 || pIndex >= lRules.size() || lRules[pIndex].Active == pActive)
    return;
  lRules[pIndex].Active = pActive;
  fCore.SetRules(lRules);
  const QModelIndex lIndex = fRulesModel.index(pIndex);
  Q_EMIT fRulesModel.dataChanged(lIndex, lIndex, {Qt::CheckStateRole});
  RulesChanged();
}

void TRenamerWindowCore::RemoveRules(QList<int> pIndexes)
{
  // Removed from the highest index down, so that the lower ones stay valid.
  std::sort(pIndexes.begin(), pIndexes.end(), std::greater<>());
  pIndexes.erase(std::unique(pIndexes.begin(), pIndexes.end()), pIndexes.end());
  for (const int lIndex : std::as_const(pIndexes)) {
    TRenamingConfigurations lRules = fCore.Rules();
    if (lIndex < 0 || lIndex >= lRules.size())
      continue;
    fRulesModel.beginRemoveRows(QModelIndex(), lIndex, lIndex);
    lRules.removeAt(lIndex);
    fCore.SetRules(lRules);
    // Removing the edited rule leaves none edited, and a removal above it moves the mark up by
    // one. With rule 4 edited, removing 1 and 3 takes the mark to 3 and then to 2.
    if (fEdited == lIndex)
      fEdited = -1;
    else if (fEdited > lIndex)
      --fEdited;
    fRulesModel.endRemoveRows();
  }
  RulesChanged();
}

bool TRenamerWindowCore::MoveRule(int pFrom, int pTo)
{
  if (!MoveRuleAlone(pFrom, pTo))
    return false;
  RulesChanged();
  return true;
}

// pBefore is the place in the list before the move; a value out of range means the end. Moved
// rules keep their order among themselves, and the preview is rebuilt once after all moves.
bool TRenamerWindowCore::MoveRules(QList<int> pRows, int pBefore)
{
  const int lCount = int(fCore.Rules().size());
  if (pBefore < 0 || pBefore > lCount)
    pBefore = lCount;
  std::sort(pRows.begin(), pRows.end());
  pRows.erase(std::unique(pRows.begin(), pRows.end()), pRows.end());
  // A rule above the place goes just above it, which moves the later ones above it up by
  // one; a rule below it goes after the ones placed before it.
  int lMovedFromAbove = 0;
  // With rules A to E, rows 0, 1 and 4 moved before 3 run as 0 to 2 (B C A D E), 0 to 2 (C A B D
  // E) and 4 to 3 (C A B E D).
  int lNextBelow = pBefore;
  bool lMoved = false;
  for (const int lRow : std::as_const(pRows)) {
    if (lRow < 0 || lRow >= lCount)
      continue;
    if (lRow < pBefore)
      lMoved |= MoveRuleAlone(lRow - lMovedFromAbove++, pBefore - 1);
    else
      lMoved |= MoveRuleAlone(lRow, lNextBelow++);
  }
  if (lMoved)
    RulesChanged();
  return lMoved;
}

// Moves one rule without rebuilding the preview, which is left to the caller. pTo is the index the
// rule has afterwards, unlike the place before which MoveRules puts its rows.
bool TRenamerWindowCore::MoveRuleAlone(int pFrom, int pTo)
{
  TRenamingConfigurations lRules = fCore.Rules();
  if (pFrom < 0 || pTo < 0 || pFrom >= lRules.size() || pTo >= lRules.size() || pFrom == pTo)
    return false;
  // beginMoveRows names the row before which the moved row lands.
  fRulesModel.beginMoveRows(QModelIndex(), pFrom, pFrom, QModelIndex(), pTo > pFrom ? pTo + 1 : pTo);
  lRules.move(pFrom, pTo);
  fCore.SetRules(lRules);
  // The mark stays with its rule: moving 0 to 2 takes an edited rule 1 to 0, and moving 2 to 0
  // takes it to 2.
  if (fEdited == pFrom)
    fEdited = pTo;
  else if (pFrom < fEdited && fEdited <= pTo)
    --fEdited;
  else if (pTo <= fEdited && fEdited < pFrom)
    ++fEdited;
  fRulesModel.endMoveRows();
  return true;
}

void TRenamerWindowCore::SetEditedRule(int pIndex)
{
  const int lBefore = fEdited;
  // An index out of range means no rule is edited.
  fEdited = pIndex >= 0 && pIndex < fCore.Rules().size() ? pIndex : -1;
  // Both the old and the new row are announced, so that the old one loses its mark. The old index
  // is checked again because the list may have become shorter.
  for (const int lRow : {lBefore, fEdited})
    if (lRow >= 0 && lRow < fCore.Rules().size()) {
      const QModelIndex lIndex = fRulesModel.index(lRow);
      Q_EMIT fRulesModel.dataChanged(lIndex, lIndex, {TRenamerRulesModel::cEditedRole});
    }
}

void TRenamerWindowCore::RulesChanged()
{
  UpdatePreview();
}

void TRenamerWindowCore::StateChanged()
{
  if (fOnStateChanged)
    fOnStateChanged();
}

// Makes fNewNames and fCheck match the present set and rules. Both run parallel to the set by row,
// so whatever changes the items or the rules has to end here.
void TRenamerWindowCore::UpdatePreview()
{
  fPreviewError.clear();
  QStringList lNames;
  try {
    lNames = fCore.Preview();
  } catch (const std::exception& lError) {
    // A rule that cannot be made (a sequence start that is no number): the names stay.
    fPreviewError = QString::fromUtf8(lError.what());
    // Falls back to the present names, one per item, so that the check and the rows still have a
    // name for each path.
    lNames.clear();
    for (const QString& lPath : fCore.Paths())
      lNames.append(NameOfPath(lPath));
  }
  fNewNames = lNames;
  fCheck = fCore.Check(fNewNames);
  // An empty model has no valid first index to announce.
  if (ItemCount() > 0)
    Q_EMIT fPreviewModel.dataChanged(fPreviewModel.index(0, 0),
                                     fPreviewModel.index(ItemCount() - 1, TRenamerPreviewModel::ColumnCount - 1));
  // Comes last, so that the listener reads the new names, check and error.
  StateChanged();
}

// A result of the last run comes first, then the collisions and refusals of the check, and only
// then the comparison of names. Results are looked up by the item's present path.
TRenamerPreviewModel::TState TRenamerWindowCore::StateAt(int pRow) const
{
  const QString lPath = PathAt(pRow);
  if (const auto lLast = fLastResults.constFind(lPath); lLast != fLastResults.constEnd())
    return lLast->Code != 0 ? TRenamerPreviewModel::Refused
           : lLast->Renamed ? TRenamerPreviewModel::Renamed
                            : TRenamerPreviewModel::Unchanged;
  if (!HasRules())
    return TRenamerPreviewModel::Unchanged;
  for (const QStringList& lGroup : fCheck.Collisions)
    if (lGroup.contains(lPath))
      return TRenamerPreviewModel::Refused;
  if (pRow < fCheck.Results.size() && fCheck.Results[pRow].Code != 0)
    return TRenamerPreviewModel::Refused;
  return NewNameAt(pRow) != NameOfPath(lPath) ? TRenamerPreviewModel::Changes : TRenamerPreviewModel::Unchanged;
}

QString TRenamerWindowCore::StatusAt(int pRow) const
{
  const QString lPath = PathAt(pRow);
  if (const auto lLast = fLastResults.constFind(lPath); lLast != fLastResults.constEnd()) {
    if (lLast->Code != 0)
      return lLast->Message.isEmpty() ? SystemErrorText(lLast->Code) : lLast->Message;
    return lLast->Renamed ? ResStr("Renamed") : QString();
  }
  if (!HasRules())
    return QString();
  for (qsizetype i = 0; i < fCheck.Collisions.size(); ++i) {
    const QStringList& lGroup = fCheck.Collisions[i];
    if (!lGroup.contains(lPath))
      continue;
    // Names the other items of the group: for a.txt and b.txt that would both become c.txt, the
    // row of a.txt gives "c.txt" as the name and "b.txt" as the other item.
    QStringList lOthers;
    for (const QString& lOther : lGroup)
      if (lOther != lPath)
        lOthers << Quoted(NameOfPath(lOther));
    // The items of a group share the folder: their names tell them.
    return Format(ResStr("Refused: the same new name \"%s\" as %s"),
                  {fCheck.CollisionNames.value(i), lOthers.join(QStringLiteral(", "))});
  }
  if (pRow < fCheck.Results.size() && fCheck.Results[pRow].Code != 0)
    return ResStr("Refused: ") + fCheck.Results[pRow].Message;
  return QString();
}

QString TRenamerWindowCore::HintAt(int pRow) const
{
  const QString lPath = PathAt(pRow);
  const QString lName = NameOfPath(lPath);
  // After a successful rename the set holds the new path, so lName is already the new name and the
  // old one comes from the result.
  if (const auto lLast = fLastResults.constFind(lPath); lLast != fLastResults.constEnd()) {
    if (lLast->Code != 0)
      return Format(ResStr("\"%s\" could not be renamed."), {NameOfPath(lLast->OldPath)}) + u'\n' + StatusAt(pRow);
    return ResStr("Rename successful:") + u'\n' + NameOfPath(lLast->OldPath) + QStringLiteral(" -> ") + lName;
  }
  QString lHint = ResStr("Original Name") + QStringLiteral(": ") + lName + u'\n' + ResStr("New Name") +
                  QStringLiteral(": ") + (HasRules() ? NewNameAt(pRow) : QString());
  if (const QString lStatus = StatusAt(pRow); !lStatus.isEmpty())
    lHint += u'\n' + lStatus;
  return lHint + QStringLiteral("\n\n") + lPath;
}

QString TRenamerWindowCore::NamesText(QList<int> pRows, TNameText pKind) const
{
  std::sort(pRows.begin(), pRows.end());
  QStringList lLines;
  for (const int lRow : std::as_const(pRows)) {
    if (lRow < 0 || lRow >= ItemCount())
      continue;
    const QString lPath = PathAt(lRow);
    const QString lFolder = lPath.left(lPath.lastIndexOf(u'/') + 1);
    // Without rules the new name is empty, and so is the new path below; the line is still
    // written, so that the lines stay in step with the rows asked for.
    const QString lNew = HasRules() ? NewNameAt(lRow) : QString();
    switch (pKind) {
    case TNameText::OriginalName: lLines << NameOfPath(lPath); break;
    case TNameText::OriginalPath: lLines << lPath; break;
    case TNameText::NewName: lLines << lNew; break;
    case TNameText::NewPath: lLines << (lNew.isEmpty() ? QString() : lFolder + lNew); break;
    }
  }
  return lLines.join(u'\n');
}

// Fewer than two rows mean the whole set, so a single selected row still reports all items. With a
// tab as separator, /a/b.txt that becomes c.txt gives /a/b.txt, "->" and /a/c.txt; an unchanged
// item gets "=".
QString TRenamerWindowCore::FullReport(QList<int> pRows, const QString& pSeparator) const
{
  if (pRows.size() < 2) {
    pRows.clear();
    for (int lRow = 0; lRow < ItemCount(); ++lRow)
      pRows << lRow;
  }
  std::sort(pRows.begin(), pRows.end());
  QStringList lLines;
  for (const int lRow : std::as_const(pRows)) {
    if (lRow < 0 || lRow >= ItemCount())
      continue;
    const QString lPath = PathAt(lRow);
    const QString lNew = HasRules() ? NewNameAt(lRow) : QString();
    const QString lNewPath = lNew.isEmpty() ? QString() : lPath.left(lPath.lastIndexOf(u'/') + 1) + lNew;
    lLines << lPath + pSeparator + (lNewPath != lPath ? QStringLiteral("->") : QStringLiteral("=")) + pSeparator +
                  lNewPath;
  }
  return lLines.join(u'\n');
}

// Without pKind the full report is written, the only form that uses pSeparator. The text is made
// before the file is opened, and Commit comes after the whole text is written.
void TRenamerWindowCore::ExportToFile(const QString& pFileName, const QList<int>& pRows, std::optional<TNameText> pKind,
                                      const QString& pSeparator, bool pAppend) const
{
  const QByteArray lText = ((pKind ? NamesText(pRows, *pKind) : FullReport(pRows, pSeparator)) + u'\n').toUtf8();
  TReportFile lFile(pFileName, pAppend ? TReportFile::TKind::Append : TReportFile::TKind::Replace);
  lFile.Write(lText.constData(), lText.size());
  lFile.Commit();
}

// Without an active rule or an item it returns an empty summary, without a title. An exception
// from the core, such as a log that cannot be opened, passes to the caller and leaves the results
// of the previous run in place.
TRenamerWindowCore::TExecuteSummary TRenamerWindowCore::Execute(const TRenameOptions& pOptions)
{
  TExecuteSummary lSummary;
  if (!CanExecute())
    return lSummary;
  const int lCount = ItemCount();
  const TRenameOutcome lOutcome = fCore.Execute(pOptions);
  if (lOutcome.Refused()) {
    lSummary.Refused = true;
    lSummary.Title = ResStr("Rename operation refused");
    lSummary.Text = lOutcome.CollisionMessage();
    // The core has changed nothing; this refreshes the check, so that the rows can show the
    // collisions found now.
    UpdatePreview();
    return lSummary;
  }
  fLastResults.clear();
  for (const TRenameResult& lResult : lOutcome.Results) {
    TRenameResult lKept = lResult;
    if (lKept.Code != 0 && lKept.Message.isEmpty())
      lKept.Message = SystemErrorText(lKept.Code);
    // A renamed item is filed under its new path, since StateAt, StatusAt and HintAt look results
    // up by the path the set holds after the run.
    fLastResults.insert(lResult.Renamed ? lResult.NewPath : lResult.OldPath, lKept);
  }
  lSummary.Title = ResStr("Rename operation finished");
  lSummary.Text = FormatText(ResStr("{0} out of {1} items were renamed"), QString::number(lOutcome.RenamedCount),
                             QString::number(lCount));
  if (lOutcome.FailedCount > 0)
    lSummary.Text +=
        QStringLiteral("\n\n") +
        FormatText(ResStr("{0} items could not be renamed. The column \"{1}\" indicates which items have "
                          "failed"),
                   QString::number(lOutcome.FailedCount), ColumnCaption(TRenamerPreviewModel::StatusColumn));
  // A run changes paths but not the number of rows, so the dataChanged sent from here is enough
  // and the model needs no reset.
  UpdatePreview();
  return lSummary;
}

// Returns an empty text when there was nothing to undo or when all items were named back,
// otherwise the message to show.
QString TRenamerWindowCore::Undo()
{
  if (!CanUndo())
    return QString();
  const int lFailed = fCore.Undo();
  // The results are filed under the paths of the run, which the undo takes back, so they no longer
  // describe the items.
  fLastResults.clear();
  UpdatePreview();
  if (lFailed == 0)
    return QString();
  return ResStr("An error occurred during the last \"Undo\" operation. One or more files could not be named back to "
                "their original name.");
}

void TRenamerWindowCore::SaveRuleSet(const QString& pFileName) const
{
  TRenamerCore::WriteRuleSetFile(pFileName, fCore.Rules());
}

QString TRenamerWindowCore::LoadRuleSet(const QString& pFileName)
{
  const TRenamingConfigurations lRules = TRenamerCore::ReadRuleSetFile(pFileName);
  // A file that holds no rules leaves the present list as it is; the message then reports 0 rules.
  // A file that cannot be read raises before anything changes.
  if (!lRules.isEmpty())
    SetRules(lRules);
  return FormatText(ResStr("{0} rules were imported from file: \"{1}\"."), QString::number(lRules.size()), pFileName);
}
