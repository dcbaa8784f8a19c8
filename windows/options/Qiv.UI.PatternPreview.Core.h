// The pattern preview window's core without widgets (TPatternPreviewFormCore): what the
// window does with the pattern handed in (refused with its error text when it reports
// itself invalid; a path pattern names the folder the tree opens at), the closing with OK,
// the list of paths' "Add to List" rule, the folder the tree keeps in the global settings,
// the program-wide block of previews by double-click while a window is shown, and the
// colours of the items: green when the pattern matches an item's path (an exclude pattern
// matching what it does not exclude), red otherwise or without a pattern.
//
// The colours are kept per path until the pattern changes, so that a view drawn again asks
// no pattern twice; a regular expression whose match is stopped by PCRE2's limits counts as
// not matching, and the window tells of it (LimitError) with the text of an invalid
// pattern.
//
// Threads: main thread only.
#pragma once

#include "classification/Qiv.PatternMatching.Interfaces.h"

#include <QHash>
#include <QString>
#include <optional>

class TPatternPreviewFormCore
{
public:
  enum TColour : uint8_t { pcRed, pcGreen };

  // "Pattern Preview".
  static QString Caption();
  // "TPatternPreviewForm.QivShellTree.SelectedFolder": the folder last selected in the tree.
  static QString SettingsKey();

  // Double-clicking a pattern row opens a preview only while no preview window is shown.
  static bool PreviewsAllowed();
  static void SetPreviewsAllowed(bool pValue);

  // What AddPattern does with pPattern: nothing for none; Error set (the invalid pattern's
  // text) when it reports itself invalid; otherwise Accepted, and Folder set to the folder
  // part of a path pattern whose text is a rooted path.
  struct TAddPattern
  {
    bool Accepted = false;
    QString Error;
    QString Folder;
  };
  static TAddPattern AddPattern(const Ref<IPattern>& pPattern);
  // Closing with OK: the error text when pPattern reports itself invalid (the window stays
  // open), else empty (also for no pattern).
  static QString CloseWithOkError(const Ref<IPattern>& pPattern);

  // "Add to List" is enabled exactly for a non-empty path.
  static bool CanAddPath(const QString& pPath) { return !pPath.isEmpty(); }
  // The path "Add to List" adds: without the double quotes around it and without a
  // trailing delimiter; empty when there is nothing to add.
  static QString PathToAdd(const QString& pText);

  // The folder stored under SettingsKey in the global settings, pDefault when there are no
  // settings or nothing is stored.
  static QString StoredFolder(const QString& pDefault);
  // Stores pFolder under SettingsKey; nothing without global settings.
  static void StoreFolder(const QString& pFolder);

  // The pattern the items are coloured by from now on (none: every item red); the colours
  // kept for the last one are dropped.
  void SetPattern(const Ref<IPattern>& pPattern);
  const Ref<IPattern>& Pattern() const { return fPattern; }
  // The colour of the item at pPath; none when an operating-system error while reading
  // the item left it undecided (the view keeps the colour it shows).
  std::optional<TColour> ColourOf(const QString& pPath);
  // The error text of a match of the pattern stopped by a limit: "The given pattern is
  // not valid:" and the limit's message; empty while none was.
  const QString& LimitError() const { return fLimitError; }

private:
  Ref<IPattern> fPattern;
  QHash<QString, TColour> fColours;
  QString fLimitError;
};
