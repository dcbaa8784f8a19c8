// The search types of the search window as its navigation shows them, without widgets: the
// basic search, the duplicate search and the advanced searches, in the order of their panels,
// each with its caption, whether it is enabled (takes part when searches start), whether it is
// marked as modified and whether it runs; which one is selected (its card shown). Beside them
// the texts the window shows of them (the name of a new advanced search, the modified
// marking, the result count, the empty-list message), the contextual command groups of a
// search type, and the copy of the window's state into the search settings that a start
// reads (ApplyToSearchOptions). The window's widgets only show what this holds.
//
// Threads: main thread.
#pragma once

#include "model/Qiv.PresenterIDs.h"
#include "model/Qiv.Search.Interfaces.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TFileSearchOptions;
class TKRVFileMatchOptions;

// The state of the list of one search type as its empty-list message tells it.
enum class TSearchListState : uint8_t { NotSearched, Searching, Finished };

class TSearchWindowTypes
{
public:
  struct TEntry
  {
    TPresenterID ID;
    QString Caption;
    bool Enabled = false;
    bool Modified = false;
    bool InProgress = false;
  };

  // Appends a search type; an id already present raises EArgumentException.
  void Add(const TPresenterID& pID, const QString& pCaption, bool pEnabled);
  // Removes a search type; the selection moves to the first enabled one (else the first).
  void Remove(const TPresenterID& pID);
  bool Contains(const TPresenterID& pID) const;
  const QList<TEntry>& Entries() const { return fEntries; }
  // The entry of pID; an unknown id raises EArgumentException.
  const TEntry& Entry(const TPresenterID& pID) const;
  // The ids in panel order.
  TPresenterIDs IDs() const;
  QStringList Captions() const;

  void SetCaption(const TPresenterID& pID, const QString& pCaption);
  void SetEnabled(const TPresenterID& pID, bool pEnabled);
  void SetInProgress(const TPresenterID& pID, bool pInProgress);
  // The modified marking: on only while pHasSearch (a search of the id has run and its
  // results are shown); off always.
  void SetModified(const TPresenterID& pID, bool pModified, bool pHasSearch = true);
  // The caption with the modified marking: one "*" in front and one behind.
  QString ShownCaption(const TPresenterID& pID) const;

  // The selected search type; the empty id before one is selected.
  TPresenterID Selected() const { return fSelected; }
  void Select(const TPresenterID& pID);
  // Keeps the selection on an enabled search type: without pForce nothing changes while the
  // selected one is enabled; otherwise the first enabled one in order is selected, the first
  // of all when none is enabled.
  void SelectEnabledSearch(bool pForce);
  // The search types a start runs: every enabled one in order with pAllowMultiple, else the
  // selected one.
  TPresenterIDs ActiveSearchIDs(bool pAllowMultiple) const;

  // Copies the window's state into pOptions: the settings of each search type
  // (pSettingsOf, nil for a type without settings) into the basic, the duplicate and the
  // advanced searches (in panel order; the advanced list is rebuilt), ActiveSearchIDs from
  // ActiveSearchIDs(pAllowMultiple), and the path panel's lines pScanPaths (a checked path as
  // it is, an unchecked one after "-") as ScanPaths and as the selected search's own paths.
  void ApplyToSearchOptions(TFileSearchOptions& pOptions, bool pAllowMultiple,
                            const std::function<Ref<TKRVFileMatchOptions>(const TPresenterID&)>& pSettingsOf,
                            const QStringList& pScanPaths) const;

  // "Advanced Search", or with " (n)" for the first n from 1 that no caption of pCaptions
  // equals (letter case ignored).
  static QString NewAdvancedSearchName(const QStringList& pCaptions);
  // pCount with the locale's thousands separators and no decimals; empty below 1.
  static QString ResultCountText(int64_t pCount);
  // The state of a list: with pAllowMultiple the container's (searching or not) and whether
  // a search ran in this window; without it the state of the search of the list's own type
  // (nil: none yet).
  static TSearchListState ListState(bool pAllowMultiple, bool pContainerSearching, bool pSearchWasExecuted,
                                    const Ref<ISearch>& pSearchOfType);
  static QString EmptyListMessage(TSearchListState pState);
  // The contextual command groups of a search type: its settings and its result list, the
  // simple forms at the simple user-interface levels.
  static int32_t ConfigurationTabGroup(const TPresenterID& pID, bool pSimple);
  static int32_t OperationsTabGroup(const TPresenterID& pID, bool pSimple);

private:
  TEntry& Find(const TPresenterID& pID);

  QList<TEntry> fEntries;
  TPresenterID fSelected;
};
