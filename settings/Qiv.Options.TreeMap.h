// The treemap presenters' option set, as the settings keep it (16 bits, ordinals in this
// order; the names are the stored texts). The treemap library reads the same set.
#pragma once

#include "core/base/Qiv.Exceptions.h" // QIV_ENUM_NAMES
#include "core/time/Qiv.DateUtils.h"  // TEnumSet

#include <cstdint>

enum TTreeMapAdditionalOption : uint8_t {
  tmoShowExtensionGroups,
  tmoColorizeExtensionGroups,
  tmoShowExtensions,
  tmoColorizeExtensions,
  tmoShowSingleFiles,
  tmoColorizeSingleFiles,
  tmoShowLeafCaptions,
  tmoShowNonLeafCaptions,
  tmoHighlightCellBorders,
  tmoCacheSingleFiles,
  tmoExpandedElementsOnly,
  tmoShowEmptySpaceOnDrive,
  tmoShowLegend,
  tmoShowUsers,
  tmoColorizeUsers,
  tmoIgnoreGlobalFilters
};
QIV_ENUM_NAMES(TTreeMapAdditionalOption, "tmoShowExtensionGroups", "tmoColorizeExtensionGroups", "tmoShowExtensions",
               "tmoColorizeExtensions", "tmoShowSingleFiles", "tmoColorizeSingleFiles", "tmoShowLeafCaptions",
               "tmoShowNonLeafCaptions", "tmoHighlightCellBorders", "tmoCacheSingleFiles", "tmoExpandedElementsOnly",
               "tmoShowEmptySpaceOnDrive", "tmoShowLegend", "tmoShowUsers", "tmoColorizeUsers",
               "tmoIgnoreGlobalFilters");
using TTreeMapAdditionalOptions = TEnumSet<TTreeMapAdditionalOption, 16>;
