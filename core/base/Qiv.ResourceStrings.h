// User-visible texts ("resource strings") pass through ResStr, the one lookup of the
// program's texts: the translation in the catalogue of the user-interface language
// (Qiv.Localization.Catalogue.h), otherwise the English text as written. Log and debug
// texts are plain literals.
#pragma once

#include <QString>

QString ResStr(const char* pText);
