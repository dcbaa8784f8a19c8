// The command tables of the windows' command bars: each compiled command markup knows its
// commands only by number, and its table gives every number the name of the window action
// that serves it. Tables register themselves, when created, in one program-wide list and
// live until the program ends. Main thread.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>

struct TRibbonMarkupElement
{
  // The command name: the name of the action that carries caption, hint, shortcut and state.
  QString Name;
  // The command number in the markup.
  int32_t ID = 0;
  // String resources of the labels; -1: none, the action's texts are used.
  int32_t LabelTitleResourceID = -1;
  int32_t LabelDescriptionResourceID = -1;
  int32_t TooltipTitleResourceID = -1;
  int32_t TooltipDescriptionResourceID = -1;
};

class TRibbonMarkupElementList
{
public:
  // Creates the table and registers it; the program-wide list owns it.
  static TRibbonMarkupElementList& Create(const QString& pResourceName);
  // The registered table of that resource name (any case); nullptr when there is none.
  static TRibbonMarkupElementList* LookupListByResourceName(const QString& pResourceName);

  TRibbonMarkupElementList(const TRibbonMarkupElementList&) = delete;
  TRibbonMarkupElementList& operator=(const TRibbonMarkupElementList&) = delete;

  QString ResourceName() const { return fResourceName; }
  void Add(const QString& pActionName, int32_t pActionID, int32_t pLabelTitleResourceID = -1,
           int32_t pLabelDescriptionResourceID = -1, int32_t pTooltipTitleResourceID = -1,
           int32_t pTooltipDescriptionResourceID = -1);
  // The element with that ID.
  bool TryGetItem(int32_t pID, TRibbonMarkupElement& pElement) const;
  const QList<TRibbonMarkupElement>& Elements() const { return fElements; }

private:
  explicit TRibbonMarkupElementList(const QString& pResourceName)
      : fResourceName(pResourceName)
  {
  }

  QString fResourceName;
  QList<TRibbonMarkupElement> fElements;
};
