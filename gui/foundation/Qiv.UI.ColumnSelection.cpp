/*
 * Turns the columns a manager offers into grouped, tickable list items and hands the user's choice
 * back. ShowColumnSelection drives it: it registers the columns type by type, runs the dialog
 * modally, passes the registered columns to the manager and, after a change, updates the header
 * before the caller's callback. An item's group is fixed during registration, while the ticks
 * still show the initial visibility. A shell column's group comes from a member table first and
 * from its name's prefix second; an invalid group keeps an unticked column out of the list.
 */
#include "gui/foundation/Qiv.UI.ColumnSelection.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>
#include <initializer_list>

namespace {

// A property group and its members: named columns and canonical names of properties.
struct TShellColumnGroupEntry
{
  TShellColumnId Group;
  std::initializer_list<TShellColumnId> Columns;
  std::initializer_list<const char*> Names;
};

// Member -> group. No column is a member of two groups; the members of the invalid group
// are never offered.
QHash<TShellColumnId, TShellColumnId> BuildShellColumnGroups()
{
  using C = TShellColumns;
  using G = TShellColumnGroups;
  // The invalid group and CreateCustomId(1) are markers, not real property groups: ByShellGroup
  // turns the first into an empty category and the second into "Other Columns". The camera names
  // have to be listed one by one, because the prefix rule would put any "System.Photo" name under
  // PhotoAdvanced.
  const TShellColumnGroupEntry cEntries[] = {
      {C::Invalid(),
       {},
       {"System.TitleSortOverride", "System.IsFlaggedComplete", "System.ItemSearchLocation", "System.DueDate",
        "System.EndDate", "System.StartDate"}},
      {C::CreateCustomId(1), {}, {"System.Home.Grouping", "System.HomeGroupSharingStatus"}},
      {G::Filesystem(),
       {C::Name(), C::ElementType(), C::ParentFolder(), C::ItemDate(), C::CreateTime(), C::WriteTime(), C::AccessTime(),
        C::Attributes(), C::Size(), C::Owner(), C::FileExtension(), C::FreeSize(), C::Volume_FreeSpace(),
        C::Volume_TotalSpace()},
       {"System.FileName",
        "System.ItemType",
        "System.ItemTypeText",
        "System.ItemFolderNameDisplay",
        "System.ItemFolderPathDisplay",
        "System.ItemFolderPathDisplayNarrow",
        "System.ItemNameDisplayWithoutExtension",
        "System.ItemNamePrefix",
        "System.ItemPathDisplay",
        "System.OfflineAvailability",
        "System.FileOfflineAvailabilityStatus",
        "System.OfflineStatus",
        "System.SharedWith",
        "System.IsShared",
        "System.StorageProviderState",
        "System.StorageProviderUIStatus",
        "System.FileOwner",
        "System.ComputerName",
        "System.FilePlaceholderStatus",
        "System.FolderKind",
        "System.PercentFull",
        "System.TotalFileSize",
        "System.IsDeleted",
        "System.IsEncrypted",
        "System.PerceivedType",
        "System.FileCount"}},
      {G::Origin(),
       {C::Author(), C::Media_Copyright()},
       {"System.ItemAuthors", "System.Company", "System.ApplicationName", "System.CreatorAppId", "System.DateAcquired",
        "System.DateArchived", "System.DateImported", "System.Trademarks", "System.SourceItem"}},
      {G::Content(),
       {},
       {"System.Category", "System.ContentStatus", "System.ContentType", "System.DateCompleted", "System.HighKeywords",
        "System.Importance", "System.ImportanceText", "System.IsFlagged", "System.IsIncomplete", "System.IsInRead",
        "System.ItemParticipants", "System.ParentalRating", "System.ParentalRatingReason",
        "System.ParentalRatingOrganization", "System.Project", "System.Sensitivity", "System.SensitivityText",
        "System.IsRead"}},
      {G::Description(),
       {C::Comment(), C::FileVersion()},
       {"System.FileFRN", "System.Keywords", "System.Kind", "System.Language", "System.MileageInformation",
        "System.MimeType", "System.Priority", "System.PriorityText", "System.Rating", "System.RatingText",
        "System.SharingStatus", "System.Status", "System.StorageProviderSharingStatus", "System.Title",
        "System.FileDescription", "System.FlagColor", "System.FlagStatus"}},
      {G::Messages(), {}, {"System.IsAttachment", "System.Subject"}},
      {G::Camera(),
       {},
       {"System.Photo.CameraManufacturer", "System.Photo.CameraModel", "System.Photo.CameraSerialNumber",
        "System.Photo.LensManufacturer", "System.Photo.LensModel", "System.Photo.FNumber", "System.Photo.ExposureTime",
        "System.Photo.ISOSpeed", "System.Photo.ExposureBias", "System.Photo.FocalLength", "System.Photo.MaxAperture",
        "System.Photo.MeteringMode", "System.Photo.SubjectDistance", "System.Photo.Flash", "System.Photo.FlashEnergy",
        "System.Photo.FocalLengthInFilm"}},
  };
  // QHash::insert replaces the value of a key it already holds, so a column listed twice would
  // silently end up in the later entry's group.
  QHash<TShellColumnId, TShellColumnId> lGroups;
  for (const TShellColumnGroupEntry& lEntry : cEntries) {
    for (const TShellColumnId& lColumn : lEntry.Columns)
      lGroups.insert(lColumn, lEntry.Group);
    // A name the property catalogue does not know names no column that could be offered.
    for (const char* lName : lEntry.Names)
      if (const TShellColumnId lColumn = TShellColumnId::FromString(QString::fromLatin1(lName)); lColumn.IsValid())
        lGroups.insert(lColumn, lEntry.Group);
  }
  return lGroups;
}

// The group a canonical name's prefix names, for columns no group lists.
TShellColumnId ShellColumnGroupByPrefix(const QString& pCanonicalName)
{
  using G = TShellColumnGroups;
  struct TPrefix
  {
    const char* Prefix;
    TShellColumnId Group;
  };
  // The first matching row wins. No prefix here is the start of another, so the order has no
  // effect at present; a longer prefix such as "System.Photo.X" would have to stand before
  // "System.Photo".
  static const TPrefix cPrefixes[] = {
      {"System.Audio", G::Music()},
      {"System.Calendar", G::Calendar()},
      {"System.Contact", G::Contact()},
      {"System.Document", G::Content()},
      {"System.DRM", G::Content()},
      {"System.GPS", G::GPS()},
      {"System.Image", G::Image()},
      {"System.Journal", G::Contact()},
      {"System.Link", G::Filesystem()},
      {"System.Media", G::Media()},
      {"System.Message", G::Messages()},
      {"System.Music", G::Music()},
      {"System.Photo", G::PhotoAdvanced()},
      {"System.RecordedTV", G::RecordedTV()},
      {"System.Search", G::Content()},
      {"System.Software", G::Description()},
      {"System.Supplemental", G::Description()},
      {"System.Task", G::Description()},
      {"System.Video", G::Video()},
      {"System.Activity", G::Description()},
      {"System.Communication", G::Description()},
      {"System.Devices", G::Description()},
  };
  // This is a plain text comparison without a check for a following dot, so "System.Media" also
  // takes names that merely go on after those letters. Case counts.
  for (const TPrefix& lPrefix : cPrefixes)
    if (pCanonicalName.startsWith(QLatin1String(lPrefix.Prefix), Qt::CaseSensitive))
      return lPrefix.Group;
  // The same marker as in the member table, so ByShellGroup has one test for both ways into "Other
  // Columns".
  return TShellColumns::CreateCustomId(1);
}

} // namespace

// ---- TColumnInfoSearchBoxItem ---------------------------------------------------------------

TColumnInfoSearchBoxItem::TColumnInfoSearchBoxItem(const TCanonicalColumnInfo& pColumnInfo,
                                                   const TColumnType& pColumnType)
    : fColumnInfo(pColumnInfo)
    , fColumnType(pColumnType)
{
  // Seeds the tick through the base class; the override here would only write Visible back to the
  // value it was just read from.
  TBaseActionSearcherItem::SetChecked(pColumnInfo.Visible);
}

QString TColumnInfoSearchBoxItem::CurrentlyVisibleCategory()
{
  return ResStr("Currently visible");
}

// Keeps tick and Visible in step, because sorting reads the tick while GetColumns hands out
// Visible. The decided category is not touched, so the item stays in its group.
void TColumnInfoSearchBoxItem::SetChecked(bool pChecked)
{
  TBaseActionSearcherItem::SetChecked(pChecked);
  fColumnInfo.Visible = pChecked;
}

void TColumnInfoSearchBoxItem::Execute()
{
  // GetColumns reports Visible and not the tick, so a picked column comes back as visible although
  // GetChecked still gives its old answer.
  fColumnInfo.Visible = true;
}

QString TColumnInfoSearchBoxItem::GetCategory() const
{
  // A separate flag is needed because an empty category is a valid result and must not be worked
  // out again. RegisterColumns asks for the category right after making the item, which freezes it
  // at the initial tick.
  if (!fCategoryDecided) {
    // The tick is tested before the shell group, so a visible column is listed even when its group
    // is the invalid one. For example, System.DueDate is offered under "Currently visible" when
    // shown, but gets an empty category and is dropped when hidden.
    if (GetChecked())
      fCategory = CurrentlyVisibleCategory();
    else if (fColumnType.ID == ShellColumnTypeId)
      fCategory = TShellColumnCategorizer::ByShellGroup(fColumnInfo, fColumnType);
    else
      fCategory = fColumnType.Caption;
    fCategoryDecided = true;
  }
  return fCategory;
}

QString TColumnInfoSearchBoxItem::GetHint() const
{
  return fColumnType.Hint.isEmpty() ? QString() : FillPlaceholders(fColumnType.Hint, fColumnInfo.Caption);
}

bool TColumnInfoSearchBoxItem::GetGroupExpanded() const
{
  // Compares the frozen category, not the tick, so unticking a column does not change the answer
  // for its group.
  return GetCategory() == CurrentlyVisibleCategory();
}

// ---- TColumnInfoSearcher ----------------------------------------------------------------------

void TColumnInfoSearcher::RegisterColumnType(const TColumnType& pColumnType)
{
  // The list starts with its two fixed ends, and a new type is inserted at size - 1, just before
  // the shell type. Registering A and then B gives own, A, B, shell. The two end types are already
  // contained and keep their places whenever they are registered.
  if (fColTypes.isEmpty())
    fColTypes = {ViewTypeFormatId, ShellColumnTypeId};
  if (!fColTypes.contains(pColumnType.ID))
    fColTypes.insert(fColTypes.size() - 1, pColumnType.ID);
}

void TColumnInfoSearcher::RegisterColumns(const TColumnInfoArray& pColumns, const TColumnType& pColumnType)
{
  // Must come before the sort: ComesBefore ranks types by indexOf, and an unregistered type would
  // yield -1 and move ahead of the own type.
  RegisterColumnType(pColumnType);
  for (const TCanonicalColumnInfo& lColumn : pColumns) {
    // A column skipped here, or below for its empty category, gets no item and is therefore also
    // absent from what GetColumns returns.
    if (lColumn.Caption.isEmpty())
      continue;
    const Ref<TColumnInfoSearchBoxItem> lItem = Make<TColumnInfoSearchBoxItem>(lColumn, pColumnType);
    if (!lItem->GetCategory().isEmpty())
      RegisterItem(lItem);
  }
  // Sorts all items, including those of earlier calls, so columns of a type registered later still
  // move up among the ticked ones.
  SortItems([this](const Ref<IActionSearcherItem>& pLeft, const Ref<IActionSearcherItem>& pRight) {
    return ComesBefore(pLeft, pRight);
  });
}

bool TColumnInfoSearcher::ComesBefore(const Ref<IActionSearcherItem>& pLeft,
                                      const Ref<IActionSearcherItem>& pRight) const
{
  const auto* lLeft = dynamic_cast<const TColumnInfoSearchBoxItem*>(pLeft.get());
  const auto* lRight = dynamic_cast<const TColumnInfoSearchBoxItem*>(pRight.get());
  // Two items of other kinds give false in both directions and so count as equal, which keeps this
  // a consistent ordering for the sort.
  if (!lLeft || !lRight) // items of other kinds stay behind the columns
    return lLeft && !lRight;
  if (lLeft->GetChecked() != lRight->GetChecked())
    return lLeft->GetChecked();
  const qsizetype lLeftType = fColTypes.indexOf(lLeft->ColumnType().ID);
  const qsizetype lRightType = fColTypes.indexOf(lRight->ColumnType().ID);
  if (lLeftType != lRightType)
    return lLeftType < lRightType;
  // Captions are not compared: two columns with the same tick, type and category count as equal
  // here.
  return CompareText(lLeft->GetCategory(), lRight->GetCategory()) < 0;
}

TColumnInfoArray TColumnInfoSearcher::GetColumns() const
{
  TColumnInfoArray lColumns;
  // Unticked columns are returned too, with Visible false, so the receiver can see what was
  // switched off. Items of other kinds are skipped.
  for (const Ref<IActionSearcherItem>& lItem : Items())
    if (const Ref<TColumnInfoSearchBoxItem> lColumn = Supports<TColumnInfoSearchBoxItem>(lItem))
      lColumns.append(lColumn->ColumnInfo());
  return lColumns;
}

// ---- TShellColumnCategorizer ------------------------------------------------------------------

QString TShellColumnCategorizer::ByShellGroup(const TCanonicalColumnInfo& pColInfo, const TColumnType& /*pColType*/)
{
  // Built once, on the first call, and kept from then on. Names the property catalogue cannot
  // resolve at that moment stay out of the table.
  static const QHash<TShellColumnId, TShellColumnId> sGroups = BuildShellColumnGroups();
  const auto lFound = sGroups.constFind(pColInfo.ColumnID);
  // The test is whether the column was found, not whether its group is valid: a found invalid
  // group means "not offered" and must not fall through to the prefix rule.
  const TShellColumnId lGroup =
      lFound != sGroups.cend() ? *lFound : ShellColumnGroupByPrefix(pColInfo.ColumnID.ToString());
  if (!lGroup.IsValid())
    return {};
  if (lGroup == TShellColumns::CreateCustomId(1))
    return ResStr("Other Columns");
  return lGroup.DisplayName();
}

// ---- TColumnSelectionDialog ---------------------------------------------------------------------

TColumnSelectionDialog::TColumnSelectionDialog(QWidget* pOwner)
    : fSelectionDialog(new TQivActionSearcherResultsForm(pOwner))
    , fSearcher(new TColumnInfoSearcher(fSelectionDialog))
{
  // The searcher's initialiser already uses fSelectionDialog as its parent, so that member has to
  // stay declared before fSearcher.
  fSelectionDialog->setObjectName(QStringLiteral("ColumnSelectionDialog"));
  fSelectionDialog->setWindowTitle(ResStr("Select visible columns"));
  fSelectionDialog->SetMode(TActionSearcherMode::SelectionList);
  fSelectionDialog->SetGroupsExpandable(true);
  fSelectionDialog->SearchInputEdit()->setPlaceholderText(ResStr("Search for columns"));
  fSelectionDialog->SearchInputEdit()->setAccessibleName(ResStr("Search for columns"));
  fSelectionDialog->ResultList()->setAccessibleName(ResStr("Columns"));
  fSelectionDialog->ResultList()->SetEmptyListMessage(ResStr("No column found that matches your search"));
  fSelectionDialog->SetShowCheckboxes(true);
  fSelectionDialog->SetActionSearcher(fSearcher);
  fSelectionDialog->resize(420, 480);
}

TColumnSelectionDialog::~TColumnSelectionDialog()
{
  // pOwner, as the Qt parent, would delete the form as well, and the raw pointer would not notice;
  // this object therefore has to go before its owner does.
  delete fSelectionDialog; // the searcher is its child
}

void TColumnSelectionDialog::RegisterColumns(const TColumnInfoArray& pColumns, const TColumnType& pColType)
{
  fSearcher->RegisterColumns(pColumns, pColType);
}

int TColumnSelectionDialog::ShowModal()
{
  // Stays invalid when there is neither an owner nor a screen; the move is then skipped and the
  // form's position is left alone.
  QRect lArea;
  if (const QWidget* lOwner = fSelectionDialog->parentWidget())
    lArea = lOwner->window()->frameGeometry();
  else if (const QScreen* lScreen = QGuiApplication::primaryScreen())
    lArea = lScreen->availableGeometry();
  // With an owner frame at (100,100) of 800x600 the centre is (499,399). A form of 420x480 has its
  // own centre at (209,239), so it moves to (290,160).
  if (lArea.isValid())
    fSelectionDialog->move(lArea.center() - fSelectionDialog->rect().center());
  return fSelectionDialog->exec();
}

TColumnInfoArray TColumnSelectionDialog::GetColumns() const
{
  return fSearcher->GetColumns();
}

// ---- Running the chooser --------------------------------------------------------------------

void ApplyColumnVisibility(const Ref<IViewTypeColumns>& pColumns, TMediaType pMedia, QHeaderView* pHeader)
{
  // An id's position in this list is used as the header's logical section index, so sections the
  // user has dragged elsewhere are still matched correctly.
  const TMetaDataArray lIds = pColumns->GetColumnIds();
  const int lCount = std::min(int(lIds.size()), pHeader->count());
  for (int lIndex = 0; lIndex < lCount; ++lIndex) {
    Ref<IColumnSettings> lSettings;
    // A column without settings for pMedia counts as hidden. The lookup has to come first, since
    // lSettings is only filled when it succeeds.
    const bool lVisible =
        pColumns->GetColumn(lIds[lIndex])->GetMedia()->TryGetValue(pMedia, lSettings) && lSettings->GetVisible();
    pHeader->setSectionHidden(lIndex, !lVisible);
  }
}

bool ShowColumnSelection(QWidget* pOwner, const Ref<IColumnManager>& pManager, const Ref<IViewTypeColumns>& pColumns,
                         QHeaderView* pHeader, const std::function<void()>& pAfterChange)
{
  // pManager must be given, while pColumns, pHeader and pAfterChange may be empty. False covers
  // both a cancelled dialog and a choice that changed nothing; in neither case is the header
  // touched or the callback run.
  TColumnSelectionDialog lDialog(pOwner);
  for (const TColumnType& lType : pManager->GetColumnTypes())
    lDialog.RegisterColumns(pManager->GetColumns(lType), lType);
  if (lDialog.ShowModal() != QDialog::Accepted)
    return false;
  if (!pManager->ApplyChanges(lDialog.GetColumns()))
    return false;
  // The header is updated before the callback, so pAfterChange already finds the sections shown
  // and hidden as chosen.
  if (pColumns && pHeader)
    ApplyColumnVisibility(pColumns, cmScreen, pHeader);
  if (pAfterChange)
    pAfterChange();
  return true;
}
