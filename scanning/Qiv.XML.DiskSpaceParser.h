// The scan-file root prefix and the step that finishes a comparison.
//
// A root rebuilt from an XML scan file is created through the address "dsmxml:" + path:
// the prefix tells the list of roots to create a fresh root for the path instead of
// reusing an open root with the same path.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>

class TXMLParseHelper
{
public:
  TXMLParseHelper() = delete;

  static QString ProtocolPrefix() { return QStringLiteral("dsmxml:"); }
  // "dsmxml:" followed by pPath unchanged.
  static QString BuildProtocolString(const QString& pPath);
  // pProtocol without one leading "dsmxml:" (any letter case); other texts unchanged.
  static QString ParseXMLProtocol(const QString& pProtocol);
  // Whether pPath begins with the prefix (any letter case).
  static bool HasXMLProtocol(const QString& pPath);

  // Finishes the comparison of pRoot once its comparison data is complete: nothing for a
  // disposed root or one already compared without a pending comparison; otherwise a root
  // that was not terminated enters the compared state and its tree gets the placeholders
  // of what only the compared tree has; then, also when that fails (the failure goes on
  // to the caller), the pending comparison is cleared and the root's element observers
  // are told that the root folder is finished. Runs on the thread that reports the
  // completion; no locks of its own.
  static void AfterCompareRoot(const Ref<IHierarchicalRoot>& pRoot);
};
