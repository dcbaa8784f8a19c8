#pragma once

// A window's command-bar markup written with the commands' names instead of their numbers:
// the writer looks each name up in the window's command table. A name the table lacks is a
// fault of the window's markup and stops the build of the markup (EInvalidOperation naming
// the command and the table).

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "platform/Platform.RibbonMarkup.h"

#include <QHash>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

// One command of a window's table: its action's name and its number.
struct TRibbonCommandName
{
  const char* Name;
  int32_t ID;
};

// The window's command table, registered under pResourceName on first use (later calls
// return the table registered).
template <std::size_t N>
TRibbonMarkupElementList& RegisterRibbonCommandTable(const char* pResourceName,
                                                     const std::array<TRibbonCommandName, N>& pCommands)
{
  const QString lName = QString::fromLatin1(pResourceName);
  if (TRibbonMarkupElementList* lTable = TRibbonMarkupElementList::LookupListByResourceName(lName))
    return *lTable;
  TRibbonMarkupElementList& lTable = TRibbonMarkupElementList::Create(lName);
  for (const TRibbonCommandName& lCommand : pCommands)
    lTable.Add(QString::fromLatin1(lCommand.Name), lCommand.ID, -1, -1, -1, -1);
  return lTable;
}

class TRibbonMarkupWriter
{
public:
  // pTableName names the table in the fault's text ("main", "search").
  TRibbonMarkupWriter(const TRibbonMarkupElementList& pTable, QString pTableName)
      : fTableName(std::move(pTableName))
  {
    for (const TRibbonMarkupElement& lElement : pTable.Elements())
      fIDs.insert(lElement.Name, lElement.ID);
  }

  int32_t ID(const char* pName) const
  {
    const auto lAt = fIDs.constFind(QLatin1String(pName));
    if (lAt == fIDs.cend())
      throw EInvalidOperation(
          QStringLiteral("The command \"%1\" is not in the %2 command table.").arg(QLatin1String(pName), fTableName));
    return *lAt;
  }

  // A group shown in the application modes pModes (0: in every mode).
  TRibbonMarkupGroup Group(const char* pGroup, std::initializer_list<const char*> pCommands, uint32_t pModes = 0) const
  {
    TRibbonMarkupGroup lGroup;
    lGroup.ID = ID(pGroup);
    lGroup.ApplicationModes = pModes;
    for (const char* lCommand : pCommands)
      lGroup.Commands.append(ID(lCommand));
    return lGroup;
  }

  // A group whose commands lead the tab's tool bar and stay out of its menu.
  TRibbonMarkupGroup LeadingGroup(const char* pGroup, std::initializer_list<const char*> pCommands) const
  {
    TRibbonMarkupGroup lGroup = Group(pGroup, pCommands);
    lGroup.LeadsToolBar = true;
    return lGroup;
  }

  // A tab; with pContextGroup a contextual tab, shown while its group is available.
  TRibbonMarkupTab Tab(const char* pTab, std::initializer_list<TRibbonMarkupGroup> pGroups,
                       const char* pContextGroup = nullptr) const
  {
    TRibbonMarkupTab lTab;
    lTab.ID = ID(pTab);
    lTab.Groups = QList<TRibbonMarkupGroup>(pGroups);
    lTab.ContextGroupID = pContextGroup ? ID(pContextGroup) : 0;
    return lTab;
  }

  // Gives the tabs of pMarkup their titles, by tab name (a tab not named keeps its own).
  void NameTabs(TRibbonMarkup& pMarkup, std::initializer_list<std::pair<const char*, const char*>> pCaptions) const
  {
    for (TRibbonMarkupTab& lTab : pMarkup)
      for (const auto& [lName, lCaption] : pCaptions)
        if (lTab.ID == ID(lName))
          lTab.Caption = ResStr(lCaption);
  }

private:
  QString fTableName;
  QHash<QString, int32_t> fIDs;
};
