/*
 * Lets an options dialog edit three settings objects through private copies. Load makes the
 * copies, and a table built once maps each control name to a pair of functions that read and write
 * one setting in them; Value and SetValue go through that table and throw while nothing is loaded.
 * The exclude expression and the template rows are kept beside the copies and put into them by
 * Save. Save then compares the copies with the live settings, assigns them back and writes them,
 * while Cancel drops them.
 */
#include "windows/search/Search.UI.Options.Core.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "enumerators/Qiv.Security.User.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.h"
#include "settings/Korvalin.Options.h"

#include <QLocale>
#include <QMetaProperty>
#include <algorithm>
#include <utility>

namespace {

using K = TSearchOptionKind;
using TCopies = TSearchOptionsCopies;

// Names a copy instead of pointing to it: the binding table is built once and outlives each loaded
// set of copies, so a binding can find its object only at the moment it is called.
enum class TSettingsCopy : uint8_t { Main, Window, Files };

// Answers the copy as a QObject, so that its published properties can be reached by name. The
// bindings use the result without a null check, so a new enumerator needs its own case here.
QObject* ObjectOf(const TCopies& pCopies, TSettingsCopy pObject)
{
  switch (pObject) {
  case TSettingsCopy::Main: return pCopies.Main;
  case TSettingsCopy::Window: return pCopies.Window;
  case TSettingsCopy::Files: return pCopies.Files;
  }
  return nullptr;
}

// Fills the part every binding has in common; the caller adds Read and Write. Caption and group
// are looked up through ResStr here, while the control name stays untranslated because BindingOf
// searches by it.
TSearchOptionBinding Bound(const char* pControl, const char* pCaption, const char* pGroup, K pKind)
{
  TSearchOptionBinding lBinding;
  lBinding.Control = QString::fromLatin1(pControl);
  lBinding.Caption = ResStr(pCaption);
  lBinding.Group = ResStr(pGroup);
  lBinding.Kind = pKind;
  return lBinding;
}

// A check box over the published Boolean pProperty of one of the copies.
TSearchOptionBinding Check(const char* pControl, const char* pCaption, const char* pGroup, TSettingsCopy pObject,
                           const char* pProperty)
{
  TSearchOptionBinding lBinding = Bound(pControl, pCaption, pGroup, K::Check);
  // The lambdas keep the pointer pProperty, not its text, so it has to be a string literal or live
  // as long as the table. Qt does not fail on an unknown property name: reading gives an invalid
  // value, here false, and writing creates a dynamic property. A misspelled name therefore shows
  // up only as an option that is not kept.
  lBinding.Read = [pObject, pProperty](const TCopies& pCopies) {
    return QVariant(ObjectOf(pCopies, pObject)->property(pProperty).toBool());
  };
  lBinding.Write = [pObject, pProperty](const TCopies& pCopies, const QVariant& pValue) {
    ObjectOf(pCopies, pObject)->setProperty(pProperty, QVariant(pValue.toBool()));
  };
  return lBinding;
}

// A check box over a Boolean of the main settings' copy, through its accessors.
TSearchOptionBinding MainCheck(const char* pControl, const char* pCaption, const char* pGroup,
                               std::function<bool(const TGlobalOptions&)> pRead,
                               std::function<void(TGlobalOptions&, bool)> pWrite)
{
  TSearchOptionBinding lBinding = Bound(pControl, pCaption, pGroup, K::Check);
  // The accessors are stored in the binding by value and get the main copy of the moment, so they
  // must not capture a settings object themselves.
  lBinding.Read = [pRead](const TCopies& pCopies) { return QVariant(pRead(*pCopies.Main)); };
  lBinding.Write = [pWrite](const TCopies& pCopies, const QVariant& pValue) { pWrite(*pCopies.Main, pValue.toBool()); };
  return lBinding;
}

// Two radio buttons over a Boolean: the second button stands for pSecondMeans.
TSearchOptionBinding RadioBool(const char* pGroup, TSettingsCopy pObject, const char* pProperty,
                               std::pair<const char*, const char*> pFirst, std::pair<const char*, const char*> pSecond,
                               bool pSecondMeans)
{
  // The binding goes by the first button's name; the second button appears only in Controls and
  // cannot be used to look the binding up.
  TSearchOptionBinding lBinding = Bound(pFirst.first, pFirst.second, pGroup, K::Radio);
  lBinding.Controls = {QString::fromLatin1(pFirst.first), QString::fromLatin1(pSecond.first)};
  lBinding.Items = {ResStr(pFirst.second), ResStr(pSecond.second)};
  lBinding.Read = [pObject, pProperty, pSecondMeans](const TCopies& pCopies) {
    // Button 1 is chosen when the stored value equals pSecondMeans. InheritThreadOptions is bound
    // with false: a stored true gives 0, "Use same settings", and a stored false gives 1, "Use
    // custom settings".
    return QVariant(ObjectOf(pCopies, pObject)->property(pProperty).toBool() == pSecondMeans ? 1 : 0);
  };
  lBinding.Write = [pObject, pProperty, pSecondMeans](const TCopies& pCopies, const QVariant& pValue) {
    // The inverse of Read: index 1 stores pSecondMeans, index 0 its opposite.
    ObjectOf(pCopies, pObject)->setProperty(pProperty, QVariant(pValue.toInt() == 1 ? pSecondMeans : !pSecondMeans));
  };
  return lBinding;
}

// A combo box or radio buttons over the published enumeration pProperty: item i is the
// ordinal pOrdinals[i]; a stored ordinal no item stands for shows as -1 (nothing chosen).
TSearchOptionBinding Enumerated(TSearchOptionBinding pBinding, TSettingsCopy pObject, const char* pProperty,
                                QList<int> pOrdinals)
{
  pBinding.Read = [pObject, pProperty, pOrdinals](const TCopies& pCopies) {
    const QVariant lValue = ObjectOf(pCopies, pObject)->property(pProperty);
    // The position in pOrdinals is the item index, so the stored ordinals need be neither
    // consecutive nor in the order of the items.
    return QVariant(static_cast<int>(pOrdinals.indexOf(static_cast<int>(RttiOrdinalOf(lValue)))));
  };
  pBinding.Write = [pObject, pProperty, pOrdinals](const TCopies& pCopies, const QVariant& pValue) {
    QObject* lObject = ObjectOf(pCopies, pObject);
    const QMetaObject* lMeta = lObject->metaObject();
    // The property has an enumeration type, so the ordinal is first turned into a value of exactly
    // that type, which the property's meta data supplies.
    const QMetaProperty lProperty = lMeta->property(lMeta->indexOfProperty(pProperty));
    // at() needs an index inside pOrdinals. SetValue checks the index against the number of Items
    // only, so Items and pOrdinals must have the same length.
    lObject->setProperty(pProperty, RttiOrdinalToValue(lProperty.metaType(), pOrdinals.at(pValue.toInt())));
  };
  return pBinding;
}

TSearchOptionBinding Choice(const char* pControl, const char* pCaption, const char* pGroup, TSettingsCopy pObject,
                            const char* pProperty, const QStringList& pItems, QList<int> pOrdinals)
{
  TSearchOptionBinding lBinding = Bound(pControl, pCaption, pGroup, K::Choice);
  // Item i and ordinal i belong together by position alone; adding or moving one means doing the
  // same in the other list.
  lBinding.Items = pItems;
  return Enumerated(std::move(lBinding), pObject, pProperty, std::move(pOrdinals));
}

// A check box over members of a medium's settings: shown from pShownMedium, written to
// every medium pWritten accepts.
template <typename TRead, typename TWrite>
TSearchOptionBinding MediaCheck(const char* pControl, const char* pCaption, const char* pGroup, TMediaType pShownMedium,
                                TRead pRead, TWrite pWrite)
{
  TSearchOptionBinding lBinding = Bound(pControl, pCaption, pGroup, K::Check);
  // A single medium stands for all of them in the display, even if the others hold different
  // values; the first write brings the media that pWrite accepts into line.
  lBinding.Read = [pShownMedium, pRead](const TCopies& pCopies) {
    return QVariant(pRead(*pCopies.Main->Media()->GetItem(pShownMedium)));
  };
  lBinding.Write = [pWrite](const TCopies& pCopies, const QVariant& pValue) {
    // Each medium from cmScreen to cmSQLite is offered to pWrite, which decides by the type
    // whether to take the value. A medium with an ordinal outside this range would not be written.
    for (int lMedium = cmScreen; lMedium <= cmSQLite; ++lMedium)
      pWrite(static_cast<TMediaType>(lMedium), *pCopies.Main->Media()->GetItem(static_cast<TMediaType>(lMedium)),
             pValue.toBool());
  };
  return lBinding;
}

TSearchOptionBinding HeaderCheck(const char* pControl, const char* pCaption, THeaderSetting pSetting)
{
  return MediaCheck(
      pControl, pCaption, "Additional Information", cmScreen,
      [pSetting](TMediaSettings& pMedium) { return pMedium.HeaderSettings().Contains(pSetting); },
      [pSetting](TMediaType, TMediaSettings& pMedium, bool pValue) {
        // Changes a local copy of the set and stores it whole, so the medium's other header flags
        // survive. This writer ignores the medium type, so the flag goes to every medium in the
        // loop.
        THeaderSettings lSettings = pMedium.HeaderSettings();
        if (pValue)
          lSettings.Include(pSetting);
        else
          lSettings.Exclude(pSetting);
        pMedium.SetHeaderSettings(lSettings);
      });
}

QStringList ThreadPriorityCaptions()
{
  QStringList lCaptions;
  // Runs in ordinal order, which must stay the order of the ordinals listed for PriorityComboBox
  // in MakePages.
  for (int lPriority = tpIdle; lPriority <= tpHigher; ++lPriority)
    lCaptions.append(ThreadPriorityToString(static_cast<TThreadPriority>(lPriority)));
  return lCaptions;
}

QStringList UsernameFormatCaptions()
{
  QStringList lCaptions;
  // The same tie as for the thread priorities: the captions follow the ordinals, and the list
  // given for UsernameFormatComboBox has to match them one by one.
  for (int lFormat = unfUsernameOnly; lFormat <= unfUserAndFullName; ++lFormat)
    lCaptions.append(TUsernameFormatHelper::GetCaption(static_cast<TUsernameFormat>(lFormat)));
  return lCaptions;
}

// The four date formats the View page offers, each shown as it shows the moment the list
// was made.
QStringList DateFormatCaptions()
{
  QStringList lCaptions;
  // The same four formats in the same order as the ordinals of DateFormatComboBox. The table is
  // built once, so the sample time does not advance when the dialog is opened again.
  for (const TDateFormat lFormat : {dfDate, dfDateTimeShort, dfDateTimeLong, dfDateTimeISO})
    lCaptions.append(FormatDateTime(TDateUtils::GetDateFormat(lFormat), Now()));
  return lCaptions;
}

QList<QList<TSearchOptionBinding>> MakePages()
{
  // One entry for each page, created empty and indexed by the page's enumerator. Pages that are
  // not filled below, such as the exclude filter and the templates, keep an empty list, so
  // Bindings works for them too.
  QList<QList<TSearchOptionBinding>> lPages(cSearchOptionsPageCount);
  const char* const cEngine = "General settings for the search engine";
  // The trailing space belongs to the text: LevelRules names this group with the same spelling,
  // and the two have to stay alike.
  const char* const cThreads = "Thread Options ";

  TSearchOptionBinding lChecksum =
      Bound("RadioButtonMD5", "Use MD5 checksum", "Duplicate Search - File Content", K::Radio);
  lChecksum.Controls = {QStringLiteral("RadioButtonMD5"), QStringLiteral("RadioButtonSHA256")};
  lChecksum.Items = {ResStr("Use MD5 checksum"), ResStr("Use SHA256 checksum")};
  lChecksum.Read = [](const TCopies& pCopies) {
    // Only MD5 selects the first button; any other stored method shows as SHA256, and a click then
    // stores one of these two.
    return QVariant(pCopies.Files->DuplicatesSearchChecksumMethod == Own(vt_MD5) ? 0 : 1);
  };
  lChecksum.Write = [](const TCopies& pCopies, const QVariant& pValue) {
    pCopies.Files->DuplicatesSearchChecksumMethod = pValue.toInt() == 0 ? Own(vt_MD5) : Own(vt_SHA256);
  };
  TSearchOptionBinding lThreadCount =
      Bound("MaximumThreadsSpin", "Maximum number of t&hreads per scan:", cThreads, K::Number);
  lThreadCount.Minimum = 1;
  lThreadCount.Maximum = 32;
  lThreadCount.Read = [](const TCopies& pCopies) {
    // Limits only what is shown: a stored 0 appears as 1 and a stored 64 as 32, while the copy
    // keeps its value until the control is written. The limits repeat Minimum and Maximum, which
    // SetValue applies before Write, so Write needs no check of its own.
    return QVariant(std::clamp(static_cast<int>(pCopies.Main->GetMaximumThreads()), 1, 32));
  };
  lThreadCount.Write = [](const TCopies& pCopies, const QVariant& pValue) {
    pCopies.Main->SetMaximumThreads(pValue.toInt());
  };
  // This page draws on all three copies: following links and the checksum belong to the file
  // search settings, hard links and the inherit choice to the window's, priority and thread count
  // to the main ones. The thread values are stored whether or not the custom settings are chosen.
  lPages[sopSearchEngine] = {
      Check("FollowLinksCheckBox", "Follow &mount points and external symbolic links to directories", cEngine,
            TSettingsCopy::Files, "FollowReparsePoints"),
      MainCheck(
          "ExcludeOfflineFilesCheckBox", "Skip &offline files for content search and checksums", cEngine,
          [](const TGlobalOptions& pMain) { return pMain.DoNotDownloadOfflineFiles(); },
          [](TGlobalOptions& pMain, bool pValue) { pMain.SetDoNotDownloadOfflineFiles(pValue); }),
      MainCheck(
          "SearchInZipFilesCheckBox", "Search inside of &Zip files", cEngine,
          [](const TGlobalOptions& pMain) { return pMain.TraverseContainerFiles(); },
          [](TGlobalOptions& pMain, bool pValue) { pMain.SetTraverseContainerFiles(pValue); }),
      Check("CheckboxTrackHardlinks", "Always track hard links during a search", cEngine, TSettingsCopy::Window,
            "TrackHardLinksAndADS"),
      RadioBool(cThreads, TSettingsCopy::Window, "InheritThreadOptions",
                {"InheritThreadOptionsRadioButton", "Use same settings as the main module"},
                {"UseCustomThreadOptionsRadioButton", "Use custom settings for File Search module"}, false),
      Choice("PriorityComboBox", "Use Thread &priority:", cThreads, TSettingsCopy::Main, "ThreadPriority",
             ThreadPriorityCaptions(), {tpIdle, tpLowest, tpLower, tpNormal, tpHigher}),
      lThreadCount,
      RadioBool("Search configuration mode", TSettingsCopy::Window, "AllowMultipleSearches",
                {"IndividualSearchesRadioButton", "Individual"}, {"CombinedSearchesRadioButton", "Combined"}, true),
      RadioBool("Folder date calculation", TSettingsCopy::Main, "FolderDateBasedOnFilesOnly",
                {"FolderDateFilesAndFoldersRadioButton", "Include folder and file dates"},
                {"FolderDateFilesOnlyRadioButton", "Include only file dates"}, true),
      lChecksum};

  // The units box is shown from cmText because its writer leaves cmScreen out; read from the
  // screen medium, it would show a value that clicking never changes. The Excel box reads and
  // writes cmExcel alone.
  lPages[sopExport] = {HeaderCheck("ColumnHeaderCheckBox", "Add &column headers", ColumnHeaders),
                       HeaderCheck("SummaryInformationCheckBox", "Add &summary information", SummaryInformation),
                       MediaCheck(
                           "IncludeUnitsCheckBox", "I&nclude units in export", "Additional Information", cmText,
                           [](TMediaSettings& pMedium) { return pMedium.IncludeUnits(); },
                           [](TMediaType pType, TMediaSettings& pMedium, bool pValue) {
                             // The screen keeps its own units setting, since this box is about
                             // exports.
                             if (pType != cmScreen)
                               pMedium.SetIncludeUnits(pValue);
                           }),
                       MainCheck(
                           "ExportDuplicatesWithGroupsCheckBox", "Include duplicate groups", "Export path list",
                           [](const TGlobalOptions& pMain) { return pMain.SaveDuplicatesWithGroups(); },
                           [](TGlobalOptions& pMain, bool pValue) { pMain.SetSaveDuplicatesWithGroups(pValue); }),
                       MediaCheck(
                           "ExpandableReportCheckBox", "Expandable/&collapsible report", "Excel", cmExcel,
                           [](TMediaSettings& pMedium) { return pMedium.ExpandableReport(); },
                           [](TMediaType pType, TMediaSettings& pMedium, bool pValue) {
                             if (pType == cmExcel)
                               pMedium.SetExpandableReport(pValue);
                           })};

  // The last argument tells which stored value the second button means, and it differs between the
  // groups. EmailCheckedItemsOnly is given false, because its second button is "All items";
  // UseSimpleMailBody is given true, because the simple body goes with the attached report.
  lPages[sopEmail] = {RadioBool("Exported lists", TSettingsCopy::Window, "EmailExportAllLists",
                                {"EmailExportActiveListOnlyRadioButton", "A&ctive list"},
                                {"EmailExportAllListsRadioButton", "All l&ists"}, true),
                      RadioBool("Exported elements", TSettingsCopy::Window, "EmailCheckedItemsOnly",
                                {"EmailExportCheckedItemsOnlyRadioButton", "Chec&ked items only"},
                                {"EmailExportAllItemsInListRadioButton", "All ite&ms in the list"}, false),
                      RadioBool("Email body", TSettingsCopy::Main, "UseSimpleMailBody",
                                {"ShowReportsInMailBodyRadioButton", "Include results in mail &body"},
                                {"AttachReportsRadioButton", "Attac&h a report with the results"}, true)};

  TSearchOptionBinding lTooltips =
      Bound("ShowLongTooltipsCheckBox", "Show long tooltips", "File and Folder Options", K::Check);
  lTooltips.Read = [](const TCopies& pCopies) {
    // Only LongText counts as checked. Clearing the box stores TruncatedLabels, whatever other
    // style was set before.
    return QVariant(pCopies.Main->TooltipStyle() == TTooltipStlye::LongText);
  };
  lTooltips.Write = [](const TCopies& pCopies, const QVariant& pValue) {
    pCopies.Main->SetTooltipStyle(pValue.toBool() ? TTooltipStlye::LongText : TTooltipStlye::TruncatedLabels);
  };
  TSearchOptionBinding lTheme = Bound("LightThemeRadioButton", "Use &light theme", "Appearance", K::Radio);
  // Only names and texts are set here; Enumerated adds Read and Write when the View page is put
  // together, with its ordinals in this order: light, dark, automatic.
  lTheme.Controls = {QStringLiteral("LightThemeRadioButton"), QStringLiteral("DarkThemeRadioButton"),
                     QStringLiteral("AutoThemeRadioButton")};
  lTheme.Items = {ResStr("Use &light theme"), ResStr("Use &dark theme"), ResStr("Detect &automatically")};
  // The application mode: the buttons in the form's order, Normal first; a Custom level
  // shows as Expert, and a click puts the level's standard set in place at once.
  TSearchOptionBinding lMode = Bound("RadioButtonNormalMode", "&Normal", "Application mode", K::Radio);
  // The position of a button is its value, and this order also has to agree with Read below and
  // with ApplicationModeLevel: 0 Normal, 1 Simple, 2 Expert.
  lMode.Controls = {QStringLiteral("RadioButtonNormalMode"), QStringLiteral("RadioButtonSimpleMode"),
                    QStringLiteral("RadioButtonExpertMode")};
  lMode.Items = {ResStr("&Normal"), ResStr("&Simple"), ResStr("&Expert")};
  lMode.Read = [](const TCopies& pCopies) {
    IUIOptions* lOptions = pCopies.Main->InternalUILevelOptions();
    // Missing level options count as Normal. Restricted has no button of its own and shows as
    // Simple.
    switch (lOptions ? lOptions->GetUILevel() : TUILevel::Normal) {
    case TUILevel::Restricted:
    case TUILevel::Simple: return QVariant(1);
    case TUILevel::Normal: return QVariant(0);
    case TUILevel::Expert:
    case TUILevel::Custom: return QVariant(2);
    }
    return QVariant(0);
  };
  lMode.Write = [](const TCopies& pCopies, const QVariant& pValue) {
    // Writing back the value just read is not neutral for every level: Restricted reads as 1 and
    // is stored as Simple, Custom reads as 2 and is stored as Expert with its standard set. The
    // control should be written only when the user really chose a button.
    pCopies.Main->SetInternalUILevelOptions(
        TUILevelHelper::UIOptions(TSearchOptionsDialogCore::ApplicationModeLevel(pValue.toInt())).get());
  };
  // The highlight box is on for every mode but hlNone, yet checking it stores hlDefault, so a
  // different mode is replaced once the box is written.
  lPages[sopView] = {
      Check("DetermineIconsOnFileExtCheckbox", "Determine &icons based on file extension only (faster)",
            "File and Folder Options", TSettingsCopy::Main, "DetermineIconsOnFileExt"),
      Check("CompressedCheckBox", "Show compressed files and folders in &blue", "File and Folder Options",
            TSettingsCopy::Main, "ColorForCompressed"),
      MainCheck(
          "CheckResultsByDefaultCheckBox", "C&heck results by default", "File and Folder Options",
          [](const TGlobalOptions& pMain) { return pMain.AutoCheckResults(); },
          [](TGlobalOptions& pMain, bool pValue) { pMain.SetAutoCheckResults(pValue); }),
      lTooltips,
      Check("ExpandableFoldersCheckBox", "Make folders &expandable", "File and Folder Options", TSettingsCopy::Window,
            "ViewExpandable"),
      MainCheck(
          "HighlightSearchResultsCheckbox", "&Highlight search terms in results", "File and Folder Options",
          [](const TGlobalOptions& pMain) { return pMain.HighLightingMode() != hlNone; },
          [](TGlobalOptions& pMain, bool pValue) { pMain.SetHighLightingMode(pValue ? hlDefault : hlNone); }),
      Choice("DateFormatComboBox", "Date/Time Format", "Date/Time Format", TSettingsCopy::Main, "DateTimeFormat",
             DateFormatCaptions(), {dfDate, dfDateTimeShort, dfDateTimeLong, dfDateTimeISO}),
      Choice("UsernameFormatComboBox", "Usernames Format", "Usernames Format", TSettingsCopy::Main, "UsernameFormat",
             UsernameFormatCaptions(), {unfUsernameOnly, 1, 2, unfUserAndFullName}),
      Check("SearchCompleteNotificationCheckbox", "&Notify, when the search has finished", "Notifications",
            TSettingsCopy::Main, "EnableNotifications"),
      Enumerated(lTheme, TSettingsCopy::Main, "UIStyle",
                 {int(TUIStyle::Light), int(TUIStyle::Dark), int(TUIStyle::Auto)}),
      lMode};

  TSearchOptionBinding lStart = Bound("LoadLastSearchSettingsRadioButton", "&Load the last search settings",
                                      "Action at Application Start", K::Radio);
  lStart.Controls = {QStringLiteral("LoadLastSearchSettingsRadioButton"),
                     QStringLiteral("LoadSavedSettingsRadioButton")};
  lStart.Items = {ResStr("&Load the last search settings"), ResStr("Load &saved search settings:")};
  lStart.Read = [](const TCopies& pCopies) {
    // No flag is stored for this choice; it follows from the path alone. An empty path means the
    // last settings, any other text the saved ones.
    return QVariant(pCopies.Main->LoadAndRunSearchOptionsPath().isEmpty() ? 0 : 1);
  };
  // The saved settings' path comes from its edit; the last settings clear it.
  lStart.Write = [](const TCopies& pCopies, const QVariant& pValue) {
    // Choosing the second button writes nothing, so Read still answers 0 until
    // SavedSearchOptionsPathEdit has stored a path.
    if (pValue.toInt() == 0)
      pCopies.Main->SetLoadAndRunSearchOptionsPath(QString());
  };
  TSearchOptionBinding lStartPath =
      Bound("SavedSearchOptionsPathEdit", "Load &saved search settings:", "Action at Application Start", K::Text);
  lStartPath.Read = [](const TCopies& pCopies) { return QVariant(pCopies.Main->LoadAndRunSearchOptionsPath()); };
  lStartPath.Write = [](const TCopies& pCopies, const QVariant& pValue) {
    // Also decides the radio buttons above: storing a path selects the second one, storing an
    // empty text the first.
    pCopies.Main->SetLoadAndRunSearchOptionsPath(pValue.toString());
  };
  TSearchOptionBinding lContextMenu = Bound(
      "ContextMenuFileSearchCheckbox", "Show Korvalin &File Search in the file manager's context menu of current user",
      "File Manager Context Menu", K::Check);
  lContextMenu.Read = [](const TCopies& pCopies) {
    return QVariant(pCopies.Main->ContextMenuEntries().Contains(TContextMenuEntry::FileSearch));
  };
  lContextMenu.Write = [](const TCopies& pCopies, const QVariant& pValue) {
    // Only the FileSearch entry is changed; the other entries of the set are stored back as they
    // were.
    TContextMenuEntries lEntries = pCopies.Main->ContextMenuEntries();
    if (pValue.toBool())
      lEntries.Include(TContextMenuEntry::FileSearch);
    else
      lEntries.Exclude(TContextMenuEntry::FileSearch);
    pCopies.Main->SetContextMenuEntries(lEntries);
  };
  lPages[sopApplication] = {lStart, lStartPath,
                            Check("AlwaysStartAsAdministratorCheckBox",
                                  "Al&ways start this application as administrator", "Start as Administrator",
                                  TSettingsCopy::Main, "AlwaysStartAsAdministrator"),
                            lContextMenu,
                            Check("InAppStatisticsCheckBox", "&Allow the collection of anonymous usage statistics",
                                  "Statistics", TSettingsCopy::Main, "SendAnonymousUserStatistics")};
  return lPages;
}

const QList<QList<TSearchOptionBinding>>& Pages()
{
  // Built on the first call and kept from then on, so the references handed out by Bindings and
  // BindingOf stay valid. Captions are looked up once, and texts in another language would need a
  // new table.
  static const QList<QList<TSearchOptionBinding>> cPages = MakePages();
  return cPages;
}

} // namespace

// Only remembers the live settings; the copies come with Load. With an empty pWriteSearchSettings,
// Save writes the search settings file itself.
TSearchOptionsDialogCore::TSearchOptionsDialogCore(TGlobalOptions* pMain, TGlobalSearchOptions* pWindow,
                                                   TFileSearchOptions* pFiles,
                                                   TSearchSettingsWriter pWriteSearchSettings)
    : fMain(pMain)
    , fWindow(pWindow)
    , fFiles(pFiles)
    , fWriteSearchSettings(std::move(pWriteSearchSettings))
{
}

TSearchOptionsDialogCore::~TSearchOptionsDialogCore() = default;

// The one place that turns a mode button into a level, used both when the mode is written and when
// it is queried. Any index other than 1 or 2, including a negative one, gives Normal.
TUILevel TSearchOptionsDialogCore::ApplicationModeLevel(int pButton)
{
  switch (pButton) {
  case 1: return TUILevel::Simple;
  case 2: return TUILevel::Expert;
  default: return TUILevel::Normal;
  }
}

TUILevel TSearchOptionsDialogCore::ApplicationMode() const
{
  // Reads the edited copy, so a mode chosen in the dialog counts before it is saved. It goes
  // through Value and therefore throws while nothing is loaded. Custom is answered as Expert and
  // Restricted as Simple.
  return ApplicationModeLevel(Value(QString::fromLatin1(cApplicationModeControl)).toInt());
}

const TSearchOptionsLevelRules& TSearchOptionsDialogCore::LevelRules()
{
  // The first two lists hold group captions, looked up through ResStr like the Group of a binding,
  // so each must start from exactly the source text used in MakePages. The third holds
  // untranslated control names, of which EmailFrame has no binding, and the fourth holds pages.
  static const TSearchOptionsLevelRules cRules{
      {ResStr("Duplicate Search - File Content"), ResStr("Search configuration mode"),
       ResStr("Folder date calculation"), ResStr("Thread Options "), ResStr("Export path list")},
      {ResStr("File and Folder Options"), ResStr("Date/Time Format"), ResStr("Usernames Format")},
      {QStringLiteral("FollowLinksCheckBox"), QStringLiteral("ExcludeOfflineFilesCheckBox"),
       QStringLiteral("EmailFrame")},
      {sopFileGroups, sopTemplates, sopApplication}};
  return cRules;
}

QString TSearchOptionsDialogCore::Caption()
{
  return ResStr("File Search Options");
}

const QList<TSearchOptionsNavigationGroup>& TSearchOptionsDialogCore::Groups()
{
  static const QList<TSearchOptionsNavigationGroup> cGroups{
      {ResStr("General"), ResStr("Options in this group allow to customize the general behavior of the file search.")},
      {ResStr("Personalize"),
       ResStr("This section allows to customize the application and set up personal preferences")},
      {ResStr("Other"), ResStr("This section contains miscellaneous options, such as the startup behavior")}};
  return cGroups;
}

const QList<TSearchOptionsNavigationItem>& TSearchOptionsDialogCore::Items()
{
  // The number after the caption is the index into Groups(): 1 puts View under "Personalize".
  // HeaderTitle picks entries by position, so the list needs one for every index below
  // cSearchOptionsPageCount, and each group number must exist.
  static const QList<TSearchOptionsNavigationItem> cItems{
      {sopSearchEngine, ResStr(" Search Engine"), 0, 613, QStringLiteral("SearchGeneralTabSheet"),
       ResStr("Search Engine")},
      {sopExcludeFilter, ResStr(" Exclude Filter"), 0, 614, QStringLiteral("SearchFilterTabSheet"),
       ResStr("Search Filter")},
      {sopExport, ResStr(" Export"), 0, 616, QStringLiteral("ExportTabSheet"), ResStr("Export")},
      {sopEmail, ResStr(" Email"), 0, 617, QStringLiteral("EmailTabSheet"), ResStr("Email")},
      {sopView, ResStr(" View"), 1, 615, QStringLiteral("ViewTabSheet"), ResStr("View")},
      {sopFileGroups, ResStr(" File Groups"), 1, 78, QStringLiteral("GroupsTabSheet"), ResStr("File Groups")},
      {sopTemplates, ResStr(" Templates"), 1, 0, QStringLiteral("TemplatesTabSheet"), ResStr("Templates")},
      {sopApplication, ResStr(" Application"), 2, 618, QStringLiteral("StartTabSheet"), ResStr("Start")}};
  return cItems;
}

const QList<TSearchOptionBinding>& TSearchOptionsDialogCore::Bindings(TSearchOptionsPage pPage)
{
  return Pages().at(pPage);
}

int TSearchOptionsDialogCore::UsablePageIndex(int pIndex)
{
  // An index outside the pages, such as -1 or one past the last, falls back to the first page
  // instead of failing.
  return pIndex >= 0 && pIndex < cSearchOptionsPageCount ? pIndex : 0;
}

QString TSearchOptionsDialogCore::HeaderTitle(int pIndex)
{
  const int lIndex = UsablePageIndex(pIndex);
  // Shows the caption of the item's group, not of the item: index 4 is View in group 1, which
  // gives "File Search Options - Personalize". Both texts go into one arg() call, so a percent
  // sign in the first is not taken for a placeholder.
  return QStringLiteral("%1 - %2").arg(Caption(), Groups().at(Items().at(lIndex).Group).Caption);
}

// Starts an editing session from the live settings. Calling it again replaces the copies and loses
// the edits made so far.
void TSearchOptionsDialogCore::Load()
{
  fMainCopy = Make<TGlobalOptions>(fMain);
  // The copy must not store itself when it is destroyed; otherwise dropping it in Cancel could
  // save what the user discarded.
  fMainCopy->SetSaveOptionsBeforeDestroy(sbdNever);
  fWindowCopy = Make<TGlobalSearchOptions>();
  fWindowCopy->Assign(*fWindow);
  fFilesCopy = Make<TFileSearchOptions>();
  fFilesCopy->Assign(*fFiles);
  // The bindings work on these plain pointers, which own nothing. They have to be set anew
  // whenever one of the copies is replaced.
  fCopies = {fMainCopy.get(), fWindowCopy.get(), fFilesCopy.get()};
  // Edited apart from the copy's own expression, which stays as loaded until Save puts a clone of
  // this one in its place.
  fExcludeExpression = CloneSearchExpression(fFilesCopy->GetGlobalExcludeExpressions());
  // Deleting and moving work on this array alone; the template list of fFilesCopy is rebuilt from
  // it in Save.
  fTemplateRows = fFilesCopy->Templates()->ToArray();
}

// Only Control is compared, and the first match wins, so names must be unique over all pages. A
// radio group answers to its first button only: "RadioButtonMD5" is found, "RadioButtonSHA256"
// throws.
const TSearchOptionBinding& TSearchOptionsDialogCore::BindingOf(const QString& pControl) const
{
  for (const QList<TSearchOptionBinding>& lPage : Pages())
    for (const TSearchOptionBinding& lBinding : lPage)
      if (lBinding.Control == pControl)
        return lBinding;
  throw EInvalidArgumentValue(Format(ResStr("The options dialog has no control \"%s\"."), {pControl}));
}

QVariant TSearchOptionsDialogCore::Value(const QString& pControl) const
{
  // The name is resolved before the loaded check, so an unknown control is reported as such even
  // when no settings are loaded.
  const TSearchOptionBinding& lBinding = BindingOf(pControl);
  if (!IsLoaded())
    throw EInvalidOperation(ResStr("The options dialog shows no settings."));
  return lBinding.Read(fCopies);
}

void TSearchOptionsDialogCore::SetValue(const QString& pControl, const QVariant& pValue)
{
  const TSearchOptionBinding& lBinding = BindingOf(pControl);
  if (!IsLoaded())
    throw EInvalidOperation(ResStr("The options dialog shows no settings."));
  QVariant lValue = pValue;
  // Brings the value into the form the binding's Write expects, as the Write functions do not
  // check it. Numbers are clamped, so 40 threads become 32, but an index is never corrected.
  switch (lBinding.Kind) {
  case K::Check: lValue = pValue.toBool(); break;
  case K::Number: lValue = std::clamp(pValue.toInt(), lBinding.Minimum, lBinding.Maximum); break;
  case K::Choice:
  case K::Radio:
    // With three items the indexes 0 to 2 pass and 3 throws. The -1 that Read answers for an
    // unknown stored value is refused as well, so it cannot be written back.
    if (pValue.toInt() < 0 || pValue.toInt() >= lBinding.Items.size())
      throw EInvalidArgumentValue(
          Format(ResStr("The control \"%s\" has no item %s."), {pControl, QString::number(pValue.toInt())}));
    lValue = pValue.toInt();
    break;
  case K::Text: lValue = pValue.toString(); break;
  }
  lBinding.Write(fCopies, lValue);
}

QList<TExcludeFilterTarget> TSearchOptionsDialogCore::ExcludeFilterTargets() const
{
  // The two fixed searches are listed even before Load; the custom searches follow only once there
  // is a copy to read them from.
  QList<TExcludeFilterTarget> lTargets{
      {PresenterIDBasicSearch, QStringLiteral("BasicSearchUseExcludePatternsCheckBox"), ResStr("Basic Search")},
      {PresenterIDDuplicatesSearch, QStringLiteral("DuplicatesUseExcludeFilterCheckBox"),
       ResStr("Duplicate File Search")}};
  if (fFilesCopy)
    for (const auto& [lID, lSearch] : fFilesCopy->CustomSearchOptionsList())
      lTargets.append(
          {lID, QStringLiteral("UseExcludeFilterCheckBox") + lID.toString(QUuid::WithoutBraces), lSearch->Title});
  return lTargets;
}

bool TSearchOptionsDialogCore::ExcludeFilterApplies(const TPresenterID& pID) const
{
  return fFilesCopy && fFilesCopy->UseExcludeFilterIDs.contains(pID);
}

void TSearchOptionsDialogCore::SetExcludeFilterApplies(const TPresenterID& pID, bool pValue)
{
  // Ignored while nothing is loaded, unlike SetValue, which throws.
  if (!fFilesCopy)
    return;
  // removeAll and the contains check keep an id in the list at most once, however often the box is
  // set.
  if (!pValue)
    fFilesCopy->UseExcludeFilterIDs.removeAll(pID);
  else if (!fFilesCopy->UseExcludeFilterIDs.contains(pID))
    fFilesCopy->UseExcludeFilterIDs.append(pID);
}

QString TSearchOptionsDialogCore::TemplateHint(const TKRVFileMatchOptions& pTemplate)
{
  if (!pTemplate.ExpressionTree)
    return QString();
  QString lText = pTemplate.ExpressionTree->ToString();
  const auto lMulti = Supports<IMultiExpression>(pTemplate.ExpressionTree);
  // Two conditions fit on one line, so breaks are added only from three on: "a AND b AND c"
  // becomes the lines "a", "AND b" and "AND c".
  if (lMulti && lMulti->Count() > 2)
    for (const char* lWord : {"And", "Or"}) {
      // The words are found only if the expression's text spells them in this same translated,
      // upper-case form.
      const QString lUpper = QLocale().toUpper(ResStr(lWord));
      lText.replace(QLatin1Char(' ') + lUpper + QLatin1Char(' '), QLatin1Char('\n') + lUpper + QLatin1Char(' '));
    }
  return lText;
}

void TSearchOptionsDialogCore::DeleteTemplates(const QList<int>& pRows)
{
  QList<int> lRows = pRows;
  // Removes from the highest row down, so the rows still to be removed keep their numbers. For
  // rows 1 and 3, removing 1 first would turn 3 into 2.
  std::sort(lRows.begin(), lRows.end(), std::greater<>());
  // A row given twice would otherwise take the row that moved into its place with it. unique()
  // finds neighbours only, so it has to follow the sort.
  lRows.erase(std::unique(lRows.begin(), lRows.end()), lRows.end());
  for (const int lRow : lRows)
    if (lRow >= 0 && lRow < fTemplateRows.size())
      fTemplateRows.removeAt(lRow);
}

void TSearchOptionsDialogCore::RenameTemplate(int pRow, const QString& pTitle)
{
  // A row outside the list is ignored, and the title is taken as given.
  if (pRow >= 0 && pRow < fTemplateRows.size())
    fTemplateRows.at(pRow)->Title = pTitle;
}

QList<int> TSearchOptionsDialogCore::MoveTemplatesUp(const QList<int>& pRows)
{
  QList<int> lRows = pRows;
  // From the top down, a selected block keeps its order: for rows 2 and 3 of A B C D E, C moves up
  // first, then D follows into the place it left, giving A C D B E.
  std::sort(lRows.begin(), lRows.end());
  lRows.erase(std::unique(lRows.begin(), lRows.end()), lRows.end());
  QList<int> lMoved;
  int lBlocked = -1; // a selected row that stayed where it was (at the top, or behind one that did)
  for (const int lRow : lRows) {
    if (lRow < 0 || lRow >= fTemplateRows.size())
      continue;
    // Of five rows with 0, 1 and 3 selected, row 0 is at the top and stays, row 1 stays behind it,
    // and row 3 swaps with 2, so the answer is 0, 1, 2. Without lBlocked, row 1 would swap with
    // row 0 and the selected rows would change places.
    if (lRow - 1 <= lBlocked) {
      lBlocked = lRow;
      lMoved.append(lRow);
      continue;
    }
    fTemplateRows.swapItemsAt(lRow, lRow - 1);
    // The answer holds the new positions, also of the rows that stayed, so the selection can be
    // restored from it.
    lMoved.append(lRow - 1);
  }
  return lMoved;
}

QList<int> TSearchOptionsDialogCore::MoveTemplatesDown(const QList<int>& pRows)
{
  QList<int> lRows = pRows;
  // The mirror of MoveTemplatesUp: it works from the bottom up, so that each row moves into a
  // place already left.
  std::sort(lRows.begin(), lRows.end(), std::greater<>());
  lRows.erase(std::unique(lRows.begin(), lRows.end()), lRows.end());
  QList<int> lMoved;
  // Starts one past the last row, which blocks the last row itself. Of five rows with 1, 3 and 4
  // selected, 4 and 3 stay and 1 moves to 2.
  auto lBlocked = static_cast<int>(fTemplateRows.size());
  for (const int lRow : lRows) {
    if (lRow < 0 || lRow >= fTemplateRows.size())
      continue;
    if (lRow + 1 >= lBlocked) {
      lBlocked = lRow;
      // Rows are visited from the bottom, so prepending gives the answer in ascending order.
      lMoved.prepend(lRow);
      continue;
    }
    fTemplateRows.swapItemsAt(lRow, lRow + 1);
    lMoved.prepend(lRow + 1);
  }
  return lMoved;
}

void TSearchOptionsDialogCore::ResetTemplates()
{
  if (!fFilesCopy)
    return;
  // The list is emptied before the defaults are created, and the rows are then read anew, so
  // earlier row edits are lost. All this happens in the copy: the live templates change only with
  // Save, and Cancel takes the reset back.
  fFilesCopy->Templates()->Clear();
  fFilesCopy->CreateDefaultTemplates();
  fTemplateRows = fFilesCopy->Templates()->ToArray();
}

QString TSearchOptionsDialogCore::RenameCaption(const QString& pTitle)
{
  return Format(ResStr("Rename \"%s\""), {pTitle});
}

QString TSearchOptionsDialogCore::RenamePrompt(const QString& pTitle)
{
  return Format(ResStr("Please enter a new Name for \"%s\""), {pTitle});
}

QString TSearchOptionsDialogCore::RunAgainTitle()
{
  return ResStr("Run search again?");
}

QString TSearchOptionsDialogCore::RunAgainText()
{
  return ResStr("Certain changes to settings will require to run the search again in order to refresh the "
                "results. Please decide whether the search shall be run again now.");
}

QList<std::pair<QString, QString>> TSearchOptionsDialogCore::RunAgainButtons()
{
  // Running again comes first and applying only second; Save applies the changes with either
  // answer.
  return {{ResStr("Apply changes and run search again"),
           ResStr("Apply changes and run search again to make the search results reflect the changed settings.")},
          {ResStr("Apply changes only"), ResStr("Apply changes without running the search again.")}};
}

// Completes the copies, asks whether to search again, then assigns them to the live settings and
// writes those. The copies stay loaded afterwards, so editing can go on.
void TSearchOptionsDialogCore::Save()
{
  // Without a session the current settings are loaded, so the rest of the method has copies to
  // work with.
  if (!IsLoaded())
    Load();
  // A clone again, so editing fExcludeExpression after Save does not reach into the stored
  // settings.
  fFilesCopy->SetGlobalExcludeExpressions(CloneSearchExpression(fExcludeExpression));
  // Individual mode allows one active search: of three active ids only the first is kept, and an
  // empty list becomes the basic search.
  if (!fWindowCopy->AllowMultipleSearches) {
    const TPresenterID lFirst =
        fFilesCopy->ActiveSearchIDs.isEmpty() ? PresenterIDBasicSearch : fFilesCopy->ActiveSearchIDs.first();
    fFilesCopy->ActiveSearchIDs = {lFirst};
  }
  // A copy of each row's template, so that the stored templates share nothing with the rows.
  QList<Ref<TKRVFileMatchOptions>> lCopies;
  for (const Ref<TKRVFileMatchOptions>& lRow : std::as_const(fTemplateRows)) {
    const Ref<TKRVFileMatchOptions> lCopy = Make<TKRVFileMatchOptions>();
    lCopy->Assign(*lRow);
    lCopies.append(lCopy);
  }
  // All copies exist before the list is cleared. Adding them in row order makes the order of the
  // rows the stored order.
  fFilesCopy->Templates()->Clear();
  for (const Ref<TKRVFileMatchOptions>& lCopy : std::as_const(lCopies))
    fFilesCopy->Templates()->Add(lCopy);
  fTemplateRows = fFilesCopy->Templates()->ToArray();

  // Changes that make the results out of date: the question, once a search has run.
  if (fSearchWasExecuted && fAskRunAgain && fSearchWasExecuted() &&
      (fFiles->IsRescanRequired(*fFilesCopy) || fWindow->IsRescanRequired(*fWindowCopy) ||
       fMain->IsRescanRequired(fMainCopy.get())) &&
      fAskRunAgain())
    fWindowCopy->RunSearchAgain = true;

  // Must come after the rescan checks, which compare the live settings with the copies and need
  // the old values still in place.
  fMain->Assign(fMainCopy.get());
  fMain->WriteOptions();
  // RunSearchAgain is set on the copy above, before this assignment, so that the answer can travel
  // to the live settings with it.
  fWindow->Assign(*fWindowCopy);
  // The live object keeps its own file name: it is saved before Assign and put back afterwards, so
  // the copy cannot redirect where the settings are written.
  const QString lFile = fFiles->XMLFileName;
  fFiles->Assign(*fFilesCopy);
  fFiles->XMLFileName = lFile;
  // A writer given to the constructor takes over the storing completely. Otherwise the file is
  // written if it has a name; without one the search settings change in memory only, although the
  // main options have been written already.
  if (fWriteSearchSettings)
    fWriteSearchSettings();
  else if (!lFile.isEmpty())
    fFiles->WriteOptions(lFile, [this](IOptionsReaderWriter& pStore) {
      // The window's settings go into the same store as a section of their own, so both parts end
      // up in one search file.
      fWindow->WriteOptions(&pStore, TGlobalSearchOptions::SectionInSearchFile());
    });
}

void TSearchOptionsDialogCore::Cancel()
{
  // The plain pointers are cleared before the objects they point to are released. The live
  // settings need no undoing, as edits went to the copies, and Load is needed before controls can
  // be read again.
  fCopies = {};
  fMainCopy.Reset();
  fWindowCopy.Reset();
  fFilesCopy.Reset();
  fExcludeExpression.Reset();
  fTemplateRows.clear();
}
