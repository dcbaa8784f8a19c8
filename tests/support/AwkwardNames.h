// Names that sort awkwardly in the natural order: letter case, digit runs with leading
// zeros and beyond 64 bits, accents, punctuation, a private-use character, other scripts,
// an empty name and a repeat. For tests of orders by name.
#pragma once

#include <QStringList>

inline QStringList AwkwardNames()
{
  return {QStringLiteral("file10"),
          QStringLiteral("File9"),
          QStringLiteral("file09"),
          QStringLiteral("FILE9"),
          QStringLiteral("file9"),
          QStringLiteral("\u00C4pfel"),
          QStringLiteral("apfel"),
          QStringLiteral("Zebra"),
          QStringLiteral("a b"),
          QStringLiteral("a-b"),
          QStringLiteral("a_b"),
          QStringLiteral(".hidden"),
          QStringLiteral("0001"),
          QStringLiteral("1"),
          QString(),
          QStringLiteral("x\uEF80y"),
          QStringLiteral("\u00E9t\u00E9"),
          QStringLiteral("ete"),
          QStringLiteral("12345678901234567890"),
          QStringLiteral("12345678901234567891"),
          QStringLiteral("\u65E5\u672C"),
          QStringLiteral("file9")};
}
