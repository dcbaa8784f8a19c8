// The pattern list control without widgets: the list of pattern strings, each checked or
// not, as an item model, with the rules for new entries (no duplicates ignoring case,
// upper case on request, wildcards completed around path patterns, a veto of the owner),
// the string-list form with the prefix of unchecked entries, and the pattern files it
// imports and exports (one pattern a line, one line with the list separator, or the string
// list as an XML object file).
//
// The widget shows the model in a list view, keeps the selection and hands the user's
// commands here. An entry longer than cMaxPatternLength characters is refused with
// EInvalidArgumentValue (PatternTooLongText), and a file holding one imports nothing.
//
// Threads: main thread only.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The longest pattern the editors take.
inline constexpr int cMaxPatternLength = 32768;

class TQivPatternListModel : public QAbstractListModel
{
  Q_OBJECT
public:
  // Runs before every insertion; may rewrite pInsert or set pReject.
  using TPatternInsertEvent = std::function<void(QString& pInsert, bool& pReject)>;
  // Runs after an insertion.
  using TPatternInsertedEvent = std::function<void(const QString& pInserted)>;

  explicit TQivPatternListModel(QObject* pParent = nullptr);

  // "<||": the prefix of an unchecked entry in the string-list form.
  static QString UncheckedPrefix();
  // The message with which a too long pattern is refused.
  static QString PatternTooLongText(qsizetype pLength);

  bool UpperCaseOnly() const { return fUpperCaseOnly; }
  void SetUpperCaseOnly(bool pValue) { fUpperCaseOnly = pValue; }
  bool AllowDuplicates() const { return fAllowDuplicates; }
  void SetAllowDuplicates(bool pValue) { fAllowDuplicates = pValue; }
  bool AutoFormatForPaths() const { return fAutoFormatForPaths; }
  void SetAutoFormatForPaths(bool pValue) { fAutoFormatForPaths = pValue; }
  bool Sorted() const { return fSorted; }
  void SetSorted(bool pValue);
  bool ShowCheckBoxes() const { return fShowCheckBoxes; }
  void SetShowCheckBoxes(bool pValue);
  bool AllowEdit() const { return fAllowEdit; }
  void SetAllowEdit(bool pValue);
  QChar Delimiter() const { return fDelimiter; }
  void SetDelimiter(QChar pValue) { fDelimiter = pValue; }

  TPatternInsertEvent OnBeforeInsertNewPattern;
  TPatternInsertedEvent OnAfterInsertNewPattern;

  void Clear();
  // The insertion rule; returns the row of the new or the existing entry, or -1 when
  // nothing was added (vetoed).
  int AddString(const QString& pString, bool pAutoCheck, int pImageIndex = 0);
  // Each string in order; a string starting with the unchecked prefix (ignoring case) is
  // added unchecked without it, any other checked. Without pCheckForDuplicates duplicates
  // are allowed for the call. Every string is checked for its length before any is added.
  void AddStrings(const QStringList& pStrings, bool pCheckForDuplicates);
  void Assign(const QStringList& pStrings, bool pCheckForDuplicates);
  // The entries in list order, trimmed: checked ones (all while check boxes are off);
  // unchecked ones unless pCheckedOnly, prefixed when pAddUncheckedPrefix.
  QStringList GetStrings(bool pCheckedOnly, bool pAddUncheckedPrefix) const;
  // The row whose text equals pPattern ignoring case, -1 when none.
  int IndexOf(const QString& pPattern) const;

  int Count() const { return int(fItems.size()); }
  int CheckedCount() const;
  QString Item(int pRow) const { return fItems.at(pRow).Text; }
  bool Checked(int pRow) const { return fItems.at(pRow).Checked; }
  void SetChecked(int pRow, bool pValue);
  int ImageIndex(int pRow) const { return fItems.at(pRow).ImageIndex; }
  void SetImageIndex(int pRow, int pImageIndex);
  // The pictures of the image indexes (the decoration of each entry); none: no pictures.
  // A null picture leaves its entry without one.
  using TImageSource = std::function<QImage(int pImageIndex)>;
  void SetImageSource(TImageSource pSource);
  void CheckRows(const QList<int>& pRows, bool pCheckState);
  void CheckAll(bool pCheckState);
  // In-place edit of an entry; an empty or too long text is refused (false), a text that
  // another entry has is refused while duplicates are not allowed.
  bool Rename(int pRow, const QString& pText);
  // Deletes the rows; returns the item index after it: pItemIndex, or the last row when
  // that is past the end, -1 when the list is empty.
  int RemoveRows(QList<int> pRows, int pItemIndex);

  // All entries as GetStrings(false, true) gives them, joined with the delimiter; an entry
  // holding the delimiter or a double quote is quoted.
  QString DelimitedText() const;
  // The text split at the delimiter (double quote as quote character), then Clear and
  // AddStrings with duplicate checking.
  void SetDelimitedText(const QString& pText);

  // Pattern files by extension (ignoring case): ".txt" one pattern a line, ".csv" one line
  // joined with pListSeparator, any other the string list as an XML object file. Errors of
  // the file raise (EOSError, EFOpenError); an import that fails changes nothing.
  static void WritePatternFile(const QString& pPath, const QStringList& pPatterns, const QString& pListSeparator);
  static QStringList ReadPatternFile(const QString& pPath, const QString& pListSeparator);
  // Export: the entries (checked ones only when pCheckedOnly), without prefix.
  void ExportPatterns(const QString& pPath, bool pCheckedOnly, const QString& pListSeparator) const;
  // Import: Clear, then AddStrings with duplicate checking.
  void ImportPatterns(const QString& pPath, const QString& pListSeparator);

  // QAbstractItemModel
  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;
  void sort(int pColumn, Qt::SortOrder pOrder = Qt::AscendingOrder) override;

Q_SIGNALS:
  // After the list changed: entries added, removed, renamed, checked or unchecked.
  void Changed();

private:
  struct TItem
  {
    QString Text;
    bool Checked = true;
    int ImageIndex = 0;
  };
  static QString Folded(const QString& pText) { return pText.toCaseFolded(); }
  static void CheckLength(const QString& pText);
  QString Formatted(const QString& pString) const;
  int InsertItem(const TItem& pItem);
  void Resort();
  void BeginInternalUpdate() { ++fUpdateInProcess; }
  void EndInternalUpdate();

  QList<TItem> fItems;
  TImageSource fImageSource;
  QHash<QString, int> fFoldedCounts; // entries per case-folded text
  QChar fDelimiter = QLatin1Char(',');
  int fUpdateInProcess = 0;
  bool fChangedInUpdate = false;
  bool fUpperCaseOnly = false;
  bool fAllowDuplicates = false;
  bool fAutoFormatForPaths = true;
  bool fSorted = false;
  bool fShowCheckBoxes = true;
  bool fAllowEdit = true;
};

// The XML object file of a pattern list: one published string list.
class TQivPatternListFile : public QObject
{
  Q_OBJECT
  Q_PROPERTY(QStringList Patterns MEMBER Patterns)
public:
  using QObject::QObject;
  QStringList Patterns;
};
