// An item of a mailbox file saved as a message file (.msg): the message file format is a
// compound file (version 3, 512-byte sectors, streams below 4096 bytes in the mini stream)
// whose root holds the item's property stream "__properties_version1.0", one stream
// "__substg1.0_IIIITTTT" for each value of variable length (strings, binaries, class
// identifiers), the named-property storage "__nameid_version1.0" (empty: named properties
// are not copied), and one storage for each recipient ("__recip_version1.0_#NNNNNNNN") and
// each attachment ("__attach_version1.0_#NNNNNNNN"), each with its own property stream.
// Values of fixed size are written into the property stream; properties of other types
// (multi-valued, objects such as an attached item) are left out.
//
// Threads: any thread; no state.
#pragma once

#include "targets/outlook/Qiv.PffFile.h"

#include <QByteArray>

// The bytes of the message file for pMessage.
QByteArray MessageFileBytes(const TMailboxMessage& pMessage);
