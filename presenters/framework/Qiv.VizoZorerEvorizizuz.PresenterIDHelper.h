// Conversions of presenter ids: the fixed English name (command lines, settings), the
// translated title, the GUID text and the settings-key identifier.
//
// Functions of their arguments and constant tables: any thread. Titles go through ResStr
// on every call.
#pragma once

#include "presenters/framework/Qiv.Presenter.Interfaces.h"

#include <QString>

struct TPresenterIDHelper
{
  // The title; a composed one is its subject, one blank, then its kind ("Folders Pie
  // Chart"). An id without a title raises ENotImplemented ("{GUID} is no known TPresenterID").
  static QString ToDisplayName(const TPresenterID& pPresenterID);
  // The fixed name ("PieChart"); an id without one gives its ToString text. Never raises.
  static QString ToName(const TPresenterID& pPresenterID);
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
  static QString ToString(const TPresenterID& pPresenterID);
  // ToString without braces and with "_" for "-" (the suffix of per-view settings keys).
  static QString ToIdentifier(const TPresenterID& pPresenterID);
  // A name (any case; also "FileAgesChart" and "AgeOfFiles"; "SimilarFolders" gives the
  // duplicate-folders treemap) or a braced GUID text. False with the null id otherwise,
  // and for the braced null GUID. Never raises.
  static bool TryFromName(const QString& pName, TPresenterID& pPresenterID);
  // Braced GUID text to id; anything else raises EConvertError.
  static TPresenterID FromString(const QString& pText);
  // A fresh random id.
  static TPresenterID CreateNew();
};
