// The statistics lists of the folder a window shows: each row is one entry of a statistics
// array of the folder (an extension, a file type group with its extensions, an owner),
// taken from the extensions or users view model.
// - TQivSizeArrayBaseListPresenter: the common base. The list is rebuilt as a whole, and
//   only when the shown folder itself changes (tvoChanged of the current object, merged by
//   the 500 ms update aggregator) or finishes; repaint and quick updates only re-sort.
//   Groups are identified by name (across refills and in exported view states). Its
//   commands on the selection: filter the window by an entry (Return, double click), add
//   the entries' columns to the Details list, build a file search; a view learns from it
//   the hint, the highlighted row of the active filter and the percentage bars.
// - TQivExtensionsListPresenter: extensions, grouped by file type while the setting
//   GroupExtensionsByFileType is on (groups at the top level, their extensions below);
//   the expanded groups stay expanded across refills.
// - TQivUsersListPresenter: owners.
// Where the array comes from and when a list can be filled is the main module's
// (Korvalin.Presenter.Lists).
//
// Threads: as the base list presenter (notifications only queued; the tree on the main
// thread; GetStateInView from export threads through the main thread).
#pragma once

#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Qiv.AssocSizeArray.h"
#include "presenters/lists/Qiv.Presenter.Lists.h"

#include <QStringList>
#include <optional>

// What a command on a list's selection looks like now: enabled, and its caption.
struct TListCommandState
{
  bool Enabled = false;
  QString Caption;
};

class TQivSizeArrayBaseListPresenter : public TQivBaseListPresenter<IHierarchicalElement>,
                                       public virtual ISearchExpressionExtractable
{
  using TInherited = TQivBaseListPresenter<IHierarchicalElement>;

public:
  using TInherited::TInherited;

  void AfterConstruction() override;
  using TInherited::Update;
  void Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel) override;
  void FillList() override;
  void ProcessUpdateQueue() override;
  // A selected node stands for its members; selected members of an unselected group are
  // listed one by one.
  QList<Ref<IBasicSizeData>> GetSelectedItems() override;
  bool GetStateInView(const Ref<IMetaDataFormatter>& pModelObject, TViewState pViewState) override;
  // Same object, or two groups of the same name.
  Ref<IEqualityComparer<Ref<IMetaDataFormatter>>> GetEqualityComparer() override;

  // The statistics array of the current object (pCompared: the difference to the compared
  // scan); nil when there is none.
  virtual Ref<ICustomAssocSizeArray> GetSizeArray(bool pCompared) = 0;
  // The entry the window is filtered by; empty without such a filter.
  virtual QString GetLimitedCriteriaName();
  virtual QString GetLimitToCriteriaCaption(bool pPlural) = 0;
  virtual QString GetAddDetailsColumnCaption(bool pPlural) = 0;
  // The column of an entry (the extension format; users: the user format).
  virtual TShellColumnId GetDetailsColumn(const QString& pName) const;
  bool CanExtractSearchExpression() override;

  // ---- commands on the selection (main thread)
  // Filters the window's views by the first selected entry (the setting FilteredViewType
  // through IFilteredViewTypeSetting); nothing without a current object with a root or
  // without a selection.
  virtual void LimitToCriteria();
  // Enabled with exactly one selected row.
  TListCommandState GetLimitToCriteriaState();
  // Shows a column for each selected entry in the main column set (the Details list's and
  // the directory tree's, the setting Columns): a column it holds becomes visible on the
  // default screen medium; a new one is added, hidden on every other medium.
  void AddDetailsColumns();
  // Enabled with at least one selected row.
  TListCommandState GetAddDetailsColumnState();
  // A double click: filters by the first selected entry unless it is a group.
  void DblClick();
  // Return filters by the selection and is consumed (true); other keys are not.
  virtual bool KeyDown(int pKeyCode);

  // ---- what a view draws
  // The hint over pNode: its name.
  virtual QString GetHintAt(PVirtualNode pNode);
  // Whether pNode is the entry the window is filtered by (drawn highlighted).
  bool IsLimitedRow(PVirtualNode pNode);
  // The view model's style; the row the window is filtered by has the background of the
  // setting LimitElementHighlightColor.
  void GetCellStyle(PVirtualNode pNode, int pColumn, TCustomStyleSettings& pStyles) override;
  // The filled share (0 ... 1) of pNode's percentage bar: the entry's value of the setting
  // DefaultViewTypeForPercent against the current object's; none without a current object.
  std::optional<double> GetPercentBar(PVirtualNode pNode);
  // The file search for the selected entries: an OR of one condition per entry on
  // pPatternTarget with pOperator (a group: its file type group; the key "." the array's
  // pattern of files without extension); an empty OR without selection.
  Ref<IExpression> CreateFileSearchOptions(const TShellColumnId& pPatternTarget, TStringOperator pOperator);

  // A row that is a group of entries.
  static bool NodeIsFileTypeGroup(PVirtualNode pNode);
  // The property id of a statistics column of pName (the columns mapper's index).
  static int32_t MapperIndexOf(const QString& pName);

protected:
  void DoUpdateElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation) override;
  // Called before the refill of a full update, with a current object (extensions list).
  virtual void BeforeRefill() {}
  // Called after every refill (extensions list).
  virtual void AfterFill() {}
  // The filter format this list answers for in GetLimitedCriteriaName.
  virtual bool IsOwnFilterFormat(const TFormatId& pFormat) const = 0;

private:
  // Puts the view model's rows into pView (the members of a group below it) in one update;
  // false when the list shows nothing.
  bool FillRows(TListTree* pView);
};

class TQivExtensionsListPresenter : public TQivSizeArrayBaseListPresenter, public virtual IExpandable
{
public:
  using TQivSizeArrayBaseListPresenter::TQivSizeArrayBaseListPresenter;

  void ExpandAll(int pValue) override;
  // The base's level; grouped by file type, a WYSIWYG export takes what is expanded, any
  // other the groups only or everything (the setting ExportGroupsExpanded).
  TRecursionLevel GetRecursionLevel(const Ref<IMetaDataFormatter>& pObject,
                                    const TExportSettings& pExportSettings) override;
  QString GetLimitToCriteriaCaption(bool pPlural) override;
  QString GetAddDetailsColumnCaption(bool pPlural) override;
  // Names ending with the selected extensions.
  Ref<IExpression> ExtractSearchExpression() override;
  // The column of a file type group.
  static TShellColumnId GetGroupedDetailsColumn(const QString& pName);
  // The column of an extension (".txt"), what GetDetailsColumn answers.
  static TShellColumnId GetExtensionDetailsColumn(const QString& pName);
  // A group's hint is its name; an extension's its file type and the extension
  // ("No file extension" for files without one).
  QString GetHintAt(PVirtualNode pNode) override;

  // The names of the groups expanded before the last refill.
  QStringList ExpandedGroups() const { return fExpandedGroups; }

protected:
  void BeforeRefill() override;
  void AfterFill() override;
  bool IsOwnFilterFormat(const TFormatId& pFormat) const override;

private:
  bool AllSelectedAreGroups();

  QStringList fExpandedGroups;
  bool fHasExpandedGroups = false;
};

class TQivUsersListPresenter : public TQivSizeArrayBaseListPresenter
{
public:
  using TQivSizeArrayBaseListPresenter::TQivSizeArrayBaseListPresenter;

  QString GetLimitToCriteriaCaption(bool pPlural) override;
  QString GetAddDetailsColumnCaption(bool pPlural) override;
  TShellColumnId GetDetailsColumn(const QString& pName) const override;
  // The column of an owner, what GetDetailsColumn answers.
  static TShellColumnId GetUserDetailsColumn(const QString& pName);
  // Owners equal to the selected users.
  Ref<IExpression> ExtractSearchExpression() override;

protected:
  bool IsOwnFilterFormat(const TFormatId& pFormat) const override;
};
