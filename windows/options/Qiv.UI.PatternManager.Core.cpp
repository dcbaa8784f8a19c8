/*
 * Keeps a flat list of text patterns with check marks and icons behind Qt's list-model interface,
 * and converts it to and from string lists, delimited text and pattern files. Bulk input runs
 * through Assign and AddStrings to AddString, which formats, checks and filters a text before
 * InsertItem stores it. fItems holds the rows and fFoldedCounts counts their texts by folded key,
 * so an insert, rename or removal has to change both. Between BeginInternalUpdate and
 * EndInternalUpdate, new rows go to the end, and adding, clearing and checking are gathered into
 * one Changed signal after sorting.
 */
#include "windows/options/Qiv.UI.PatternManager.Core.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "settings/Qiv.GlobalOptions.h"

#include <QFileInfo>
#include <algorithm>

namespace {

bool StartsWithWildcard(const QString& pText)
{
  return pText.startsWith(QLatin1Char('*')) || pText.startsWith(QLatin1Char('?'));
}

// Splits at pSeparator; a field that begins with a double quote runs to the closing quote,
// two quotes inside standing for one.
QStringList SplitQuoted(const QString& pText, QChar pSeparator)
{
  // With a comma as separator, "a,""b""",c gives the two fields a,"b" and c. Empty text gives no
  // fields at all, not one empty field.
  QStringList lFields;
  if (pText.isEmpty())
    return lFields;
  QString lField;
  qsizetype i = 0;
  const qsizetype n = pText.size();
  while (true) {
    lField.clear();
    if (i < n && pText.at(i) == QLatin1Char('"')) {
      ++i;
      while (i < n) {
        if (pText.at(i) == QLatin1Char('"')) {
          if (i + 1 < n && pText.at(i + 1) == QLatin1Char('"')) {
            lField += QLatin1Char('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        lField += pText.at(i++);
      }
      // Text between the closing quote and the separator is kept: "a"b gives ab. A quote that is
      // never closed runs to the end of the text.
      while (i < n && pText.at(i) != pSeparator)
        lField += pText.at(i++);
    } else {
      while (i < n && pText.at(i) != pSeparator)
        lField += pText.at(i++);
    }
    lFields.append(lField);
    if (i >= n)
      break;
    ++i; // the separator
    // A separator at the very end stands for one more, empty field: "a," gives a and an empty
    // string.
    if (i == n) {
      lFields.append(QString());
      break;
    }
  }
  return lFields;
}

} // namespace

TQivPatternListModel::TQivPatternListModel(QObject* pParent)
    : QAbstractListModel(pParent)
{
}

// Marks an unchecked pattern in a plain string list: GetStrings can write it and AddStrings strips
// it, so "<||*.tmp" becomes the unchecked pattern *.tmp.
QString TQivPatternListModel::UncheckedPrefix()
{
  return QStringLiteral("<||");
}

QString TQivPatternListModel::PatternTooLongText(qsizetype pLength)
{
  return ResStr("The pattern is too long: it has %1 characters, a pattern may have at most %2.")
      .arg(pLength)
      .arg(cMaxPatternLength);
}

// Throws for a text longer than cMaxPatternLength; a text of exactly that length passes.
void TQivPatternListModel::CheckLength(const QString& pText)
{
  if (pText.size() > cMaxPatternLength)
    throw EInvalidArgumentValue(PatternTooLongText(pText.size()));
}

void TQivPatternListModel::SetSorted(bool pValue)
{
  fSorted = pValue;
  if (fSorted)
    Resort();
}

// The check states themselves stay in fItems while the boxes are hidden, so they reappear
// unchanged when the boxes are shown again.
void TQivPatternListModel::SetShowCheckBoxes(bool pValue)
{
  if (fShowCheckBoxes == pValue)
    return;
  fShowCheckBoxes = pValue;
  if (!fItems.isEmpty())
    Q_EMIT dataChanged(index(0), index(Count() - 1), {Qt::CheckStateRole});
}

void TQivPatternListModel::SetAllowEdit(bool pValue)
{
  fAllowEdit = pValue;
}

void TQivPatternListModel::Clear()
{
  if (fItems.isEmpty())
    return;
  beginResetModel();
  fItems.clear();
  // The counts must go with the rows, or IndexOf would scan for texts that are gone.
  fFoldedCounts.clear();
  endResetModel();
  if (fUpdateInProcess > 0)
    fChangedInUpdate = true;
  else
    Q_EMIT Changed();
}

// Turns a path into a pattern when fAutoFormatForPaths is set. For example src\bin has no wildcard
// and becomes src\bin*, then, not being rooted, *src\bin*. Text without a slash or backslash, such
// as *.txt, is left as it is. Up to two characters are added, which is why AddString checks the
// length of the result.
QString TQivPatternListModel::Formatted(const QString& pString) const
{
  QString s = pString;
  if (fAutoFormatForPaths && (s.contains(QLatin1Char('\\')) || s.contains(QLatin1Char('/')))) {
    if (!s.contains(QLatin1Char('*')) && !s.contains(QLatin1Char('?')))
      s += QLatin1Char('*');
    if (!TPathUtils::IsRooted(s) && !StartsWithWildcard(s))
      s.prepend(QLatin1Char('*'));
  }
  return s;
}

int TQivPatternListModel::InsertItem(const TItem& pItem)
{
  int lRow = Count();
  // The binary search relies on rows already in order, which holds only outside an update; inside
  // one the row is appended and EndInternalUpdate sorts. An equal text goes after the existing
  // ones: b added to a, b, c lands in row 2.
  if (fSorted && fUpdateInProcess == 0) {
    const auto lAt = std::upper_bound(fItems.cbegin(), fItems.cend(), pItem.Text, [](const QString& a, const TItem& b) {
      return a.compare(b.Text, Qt::CaseInsensitive) < 0;
    });
    lRow = int(lAt - fItems.cbegin());
  }
  beginInsertRows(QModelIndex(), lRow, lRow);
  fItems.insert(lRow, pItem);
  ++fFoldedCounts[Folded(pItem.Text)];
  endInsertRows();
  if (fUpdateInProcess > 0)
    fChangedInUpdate = true;
  else
    Q_EMIT Changed();
  return lRow;
}

// Returns the row of the new or already present pattern, or -1 when the handler rejects it. Inside
// an update of a sorted list the row is provisional, as the closing sort may move it.
int TQivPatternListModel::AddString(const QString& pString, bool pAutoCheck, int pImageIndex)
{
  QString s = Formatted(pString);
  CheckLength(s);
  if (!fAllowDuplicates) {
    const int lExisting = IndexOf(s);
    if (lExisting >= 0) {
      // A duplicate can gain a check mark here but never loses one.
      if (pAutoCheck)
        SetChecked(lExisting, true);
      return lExisting;
    }
  }
  if (fUpperCaseOnly) {
    // Only a to z are raised, for example d (100) to 100 - 97 + 65 = 68, D; letters outside ASCII
    // keep their case.
    for (QChar& c : s)
      if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        c = QChar(c.unicode() - 'a' + 'A');
  }
  bool lReject = false;
  if (OnBeforeInsertNewPattern)
    OnBeforeInsertNewPattern(s, lReject);
  if (lReject)
    return -1;
  // The handler may have replaced the text, so both the length and the duplicate test are repeated
  // on what it left.
  CheckLength(s);
  int lRow = fAllowDuplicates ? -1 : IndexOf(s);
  if (lRow < 0)
    lRow = InsertItem(TItem{s, pAutoCheck, pImageIndex});
  else
    fItems[lRow].ImageIndex = pImageIndex;
  if (OnAfterInsertNewPattern)
    OnAfterInsertNewPattern(s);
  return lRow;
}

void TQivPatternListModel::SetImageIndex(int pRow, int pImageIndex)
{
  if (pRow < 0 || pRow >= fItems.size() || fItems.at(pRow).ImageIndex == pImageIndex)
    return;
  fItems[pRow].ImageIndex = pImageIndex;
  const QModelIndex lIndex = index(pRow);
  Q_EMIT dataChanged(lIndex, lIndex, {Qt::DecorationRole});
}

// Every row's icon comes from this function, so all rows are announced as changed; with an empty
// function data() returns no icon.
void TQivPatternListModel::SetImageSource(TImageSource pSource)
{
  fImageSource = std::move(pSource);
  if (!fItems.isEmpty())
    Q_EMIT dataChanged(index(0), index(int(fItems.size()) - 1), {Qt::DecorationRole});
}

// Strings with the unchecked prefix are added unchecked, the rest checked. pCheckForDuplicates =
// true does not forbid duplicates in a list that allows them; false lets them in for this call
// only.
void TQivPatternListModel::AddStrings(const QStringList& pStrings, bool pCheckForDuplicates)
{
  // Checked before anything is added, so a raw string that is too long leaves the list untouched.
  for (const QString& lString : pStrings)
    CheckLength(lString);
  const bool lAllowed = fAllowDuplicates;
  if (!pCheckForDuplicates)
    fAllowDuplicates = true;
  BeginInternalUpdate();
  try {
    for (const QString& lString : pStrings) {
      if (lString.startsWith(UncheckedPrefix(), Qt::CaseInsensitive))
        AddString(lString.mid(UncheckedPrefix().size()), false, 0);
      else
        AddString(lString, true, 0);
    }
  } catch (...) {
    // AddString can still throw, since formatting or the handler may lengthen a text. The
    // duplicate setting and the update counter must be restored then, or Changed would stay
    // suppressed; rows added so far remain.
    fAllowDuplicates = lAllowed;
    EndInternalUpdate();
    throw;
  }
  fAllowDuplicates = lAllowed;
  EndInternalUpdate();
}

void TQivPatternListModel::Assign(const QStringList& pStrings, bool pCheckForDuplicates)
{
  // Has to come before Clear, so that the old patterns survive when a given string is too long.
  for (const QString& lString : pStrings)
    CheckLength(lString);
  BeginInternalUpdate();
  Clear();
  EndInternalUpdate();
  AddStrings(pStrings, pCheckForDuplicates);
}

// Updates nest, and only the outermost end does the work. Sorting comes before the signal so that
// receivers see the final order.
void TQivPatternListModel::EndInternalUpdate()
{
  if (--fUpdateInProcess > 0)
    return;
  if (fSorted)
    Resort();
  if (fChangedInUpdate) {
    // Reset before emitting, because a receiver may itself start an update that sets the flag
    // again.
    fChangedInUpdate = false;
    Q_EMIT Changed();
  }
}

QStringList TQivPatternListModel::GetStrings(bool pCheckedOnly, bool pAddUncheckedPrefix) const
{
  QStringList lResult;
  lResult.reserve(fItems.size());
  for (const TItem& lItem : fItems) {
    // With the check boxes hidden every row counts as checked: none is left out and none gets the
    // prefix.
    if (lItem.Checked || !fShowCheckBoxes)
      lResult.append(lItem.Text.trimmed());
    else if (!pCheckedOnly)
      lResult.append(pAddUncheckedPrefix ? UncheckedPrefix() + lItem.Text.trimmed() : lItem.Text.trimmed());
  }
  return lResult;
}

int TQivPatternListModel::IndexOf(const QString& pPattern) const
{
  // The folded counts answer the common "not present" case without a scan; the loop is needed only
  // to find the row, and gives the first match.
  if (!fFoldedCounts.contains(Folded(pPattern)))
    return -1;
  for (int i = 0; i < Count(); ++i)
    if (fItems.at(i).Text.compare(pPattern, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

int TQivPatternListModel::CheckedCount() const
{
  return int(std::count_if(fItems.cbegin(), fItems.cend(), [](const TItem& i) { return i.Checked; }));
}

// pRow must be a valid row. The repaint signal goes out at once even inside an update; only
// Changed is deferred.
void TQivPatternListModel::SetChecked(int pRow, bool pValue)
{
  if (fItems.at(pRow).Checked == pValue)
    return;
  fItems[pRow].Checked = pValue;
  Q_EMIT dataChanged(index(pRow), index(pRow), {Qt::CheckStateRole});
  if (fUpdateInProcess > 0)
    fChangedInUpdate = true;
  else
    Q_EMIT Changed();
}

void TQivPatternListModel::CheckRows(const QList<int>& pRows, bool pCheckState)
{
  BeginInternalUpdate();
  for (int lRow : pRows)
    SetChecked(lRow, pCheckState);
  EndInternalUpdate();
}

void TQivPatternListModel::CheckAll(bool pCheckState)
{
  BeginInternalUpdate();
  for (int i = 0; i < Count(); ++i)
    SetChecked(i, pCheckState);
  EndInternalUpdate();
}

// Returns false when the text is empty after trimming, too long, or already used by another row in
// a list without duplicates. Changing only the case of a row's own text is allowed, as IndexOf
// then finds pRow itself.
bool TQivPatternListModel::Rename(int pRow, const QString& pText)
{
  const QString lText = pText.trimmed();
  if (lText.isEmpty() || lText.size() > cMaxPatternLength || pRow < 0 || pRow >= Count())
    return false;
  if (!fAllowDuplicates) {
    const int lOther = IndexOf(lText);
    if (lOther >= 0 && lOther != pRow)
      return false;
  }
  TItem& lItem = fItems[pRow];
  if (lItem.Text == lText)
    return true;
  // A count that reaches zero is removed, because IndexOf tests for the key and not for its value.
  if (--fFoldedCounts[Folded(lItem.Text)] == 0)
    fFoldedCounts.remove(Folded(lItem.Text));
  lItem.Text = lText;
  ++fFoldedCounts[Folded(lText)];
  // Announced before sorting, while pRow still is the renamed item's row.
  Q_EMIT dataChanged(index(pRow), index(pRow), {Qt::DisplayRole, Qt::EditRole});
  if (fSorted)
    Resort();
  Q_EMIT Changed();
  return true;
}

// Returns the row to select next: pItemIndex limited to the rows left, or -1 for an empty list.
// Removing rows 3 and 4 of five with pItemIndex 4 gives 2.
int TQivPatternListModel::RemoveRows(QList<int> pRows, int pItemIndex)
{
  // Going from the highest row down keeps the remaining row numbers valid. Duplicates must go,
  // since a second 2 would remove the row that moved up into place 2.
  std::sort(pRows.begin(), pRows.end(), std::greater<int>());
  pRows.erase(std::unique(pRows.begin(), pRows.end()), pRows.end());
  bool lRemoved = false;
  for (int lRow : pRows) {
    if (lRow < 0 || lRow >= Count())
      continue;
    beginRemoveRows(QModelIndex(), lRow, lRow);
    const QString lFolded = Folded(fItems.at(lRow).Text);
    if (--fFoldedCounts[lFolded] == 0)
      fFoldedCounts.remove(lFolded);
    fItems.removeAt(lRow);
    endRemoveRows();
    lRemoved = true;
  }
  if (lRemoved)
    Q_EMIT Changed();
  if (fItems.isEmpty())
    return -1;
  return std::clamp(pItemIndex, 0, Count() - 1);
}

QString TQivPatternListModel::DelimitedText() const
{
  QStringList lFields = GetStrings(false, true);
  for (QString& lField : lFields) {
    // A field holding the delimiter or a quote is quoted and its quotes doubled, the form
    // SplitQuoted undoes: a"b is written as "a""b".
    if (lField.contains(fDelimiter) || lField.contains(QLatin1Char('"'))) {
      lField.replace(QLatin1String("\""), QLatin1String("\"\""));
      lField = QLatin1Char('"') + lField + QLatin1Char('"');
    }
  }
  return lFields.join(fDelimiter);
}

void TQivPatternListModel::SetDelimitedText(const QString& pText)
{
  Assign(SplitQuoted(pText, fDelimiter), true);
}

// The extension picks the format, ignoring case: txt has one pattern per line with a final line
// break, csv joins them with pListSeparator, and any other extension, or none, gives XML.
void TQivPatternListModel::WritePatternFile(const QString& pPath, const QStringList& pPatterns,
                                            const QString& pListSeparator)
{
  const QString lExtension = QFileInfo(pPath).suffix();
  if (lExtension.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
    TFile::WriteText(pPath, pPatterns.isEmpty() ? QString() : pPatterns.join(QLatin1Char('\n')) + QLatin1Char('\n'),
                     false);
  } else if (lExtension.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
    TFile::WriteText(pPath, pPatterns.join(pListSeparator), false);
  } else {
    TQivPatternListFile lFile;
    lFile.Patterns = pPatterns;
    TQivGlobalOptions::WriteObjectToXML(&lFile, pPath);
  }
}

QStringList TQivPatternListModel::ReadPatternFile(const QString& pPath, const QString& pListSeparator)
{
  const QString lExtension = QFileInfo(pPath).suffix();
  QStringList lPatterns;
  if (lExtension.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0) {
    const QStringList lLines = TFile::ReadText(pPath).split(QLatin1Char('\n'));
    for (QString lLine : lLines) {
      // Accepts files with CR LF line ends too; empty lines are dropped.
      if (lLine.endsWith(QLatin1Char('\r')))
        lLine.chop(1);
      if (!lLine.isEmpty())
        lPatterns.append(lLine);
    }
  } else if (lExtension.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
    QString lText = TFile::ReadText(pPath);
    while (lText.endsWith(QLatin1Char('\n')) || lText.endsWith(QLatin1Char('\r')))
      lText.chop(1);
    if (!lText.isEmpty())
      lPatterns = pListSeparator.isEmpty() ? QStringList{lText} : lText.split(pListSeparator);
  } else {
    TQivPatternListFile lFile;
    TQivGlobalOptions::ReadObjectFromXML(&lFile, pPath);
    lPatterns = lFile.Patterns;
  }
  return lPatterns;
}

// No unchecked prefix is written, so the file does not record check states and ImportPatterns adds
// its patterns as checked.
void TQivPatternListModel::ExportPatterns(const QString& pPath, bool pCheckedOnly, const QString& pListSeparator) const
{
  WritePatternFile(pPath, GetStrings(pCheckedOnly, false), pListSeparator);
}

void TQivPatternListModel::ImportPatterns(const QString& pPath, const QString& pListSeparator)
{
  // The file is read completely before Assign clears the list, so a read that throws leaves the
  // patterns as they were.
  Assign(ReadPatternFile(pPath, pListSeparator), true);
}

// Sorts ascending without regard to case and keeps equal texts in their order. Persistent indexes
// are moved along, so a view's selection stays with its items. A list already in order sends no
// signals.
void TQivPatternListModel::Resort()
{
  const auto lLess = [](const TItem& a, const TItem& b) { return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0; };
  if (std::is_sorted(fItems.cbegin(), fItems.cend(), lLess))
    return;
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Read only after layoutAboutToBeChanged, since receivers may create persistent indexes in
  // response to it.
  const QModelIndexList lOld = persistentIndexList();
  QList<int> lOrder(fItems.size());
  for (int i = 0; i < Count(); ++i)
    lOrder[i] = i;
  std::stable_sort(lOrder.begin(), lOrder.end(), [&](int a, int b) { return lLess(fItems.at(a), fItems.at(b)); });
  QList<int> lNewRow(fItems.size());
  QList<TItem> lItems;
  lItems.reserve(fItems.size());
  for (int i = 0; i < Count(); ++i) {
    // lOrder maps new rows to old ones and lNewRow the reverse. For c, a, b lOrder is 1, 2, 0 and
    // lNewRow is 2, 0, 1: c moves from row 0 to row 2.
    lNewRow[lOrder.at(i)] = i;
    lItems.append(fItems.at(lOrder.at(i)));
  }
  fItems = std::move(lItems);
  QModelIndexList lNew;
  lNew.reserve(lOld.size());
  for (const QModelIndex& lIndex : lOld)
    lNew.append(index(lNewRow.at(lIndex.row())));
  changePersistentIndexList(lOld, lNew);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TQivPatternListModel::rowCount(const QModelIndex& pParent) const
{
  return pParent.isValid() ? 0 : Count();
}

QVariant TQivPatternListModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const TItem& lItem = fItems.at(pIndex.row());
  switch (pRole) {
  case Qt::DisplayRole:
  case Qt::EditRole:
  case Qt::AccessibleTextRole: return lItem.Text;
  case Qt::CheckStateRole:
    // An empty value makes views draw no check box at all, unlike Qt::Unchecked.
    if (!fShowCheckBoxes)
      return {};
    return lItem.Checked ? Qt::Checked : Qt::Unchecked;
  case Qt::DecorationRole: {
    if (!fImageSource)
      return {};
    const QImage lImage = fImageSource(lItem.ImageIndex);
    return lImage.isNull() ? QVariant() : QVariant(lImage);
  }
  default: return {};
  }
}

bool TQivPatternListModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole)
{
  if (!checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return false;
  if (pRole == Qt::CheckStateRole && fShowCheckBoxes) {
    // Anything but Qt::Checked, a partial check included, unchecks the row.
    SetChecked(pIndex.row(), pValue.toInt() == Qt::Checked);
    return true;
  }
  if (pRole == Qt::EditRole && fAllowEdit)
    return Rename(pIndex.row(), pValue.toString());
  return false;
}

// Offers checking and editing under the same conditions under which setData accepts them.
Qt::ItemFlags TQivPatternListModel::flags(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags lFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (fShowCheckBoxes)
    lFlags |= Qt::ItemIsUserCheckable;
  if (fAllowEdit)
    lFlags |= Qt::ItemIsEditable;
  return lFlags;
}

// Works even when fSorted is off. The order is always ascending, and columns other than 0 are
// ignored.
void TQivPatternListModel::sort(int pColumn, Qt::SortOrder pOrder)
{
  Q_UNUSED(pOrder)
  if (pColumn == 0)
    Resort();
}
