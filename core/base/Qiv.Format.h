// Format-style texts ("File not found: %s"): messages keep their printf-like placeholders
// so that texts and translations stay as written. Arguments are passed as text, in order.
#pragma once

#include <QString>
#include <QStringList>

// Replaces each %s, %d, %u and %x (in order) by the next argument and "%%" by "%".
// An index before a colon ("%1:s") takes that argument, and the next plain placeholder
// the one after it. A placeholder without an argument stays as written.
QString Format(const QString& pFormat, const QStringList& pArgs);
