// The values of permission choices: which kind of access entry (allowed, denied, no
// effective access), the access rights (the bits of the Windows access mask), which entries
// of a list count (inherited, own or both), their captions, and the permission setting a
// user picks in a filter or the search options (an account, an inheritance choice and
// rights). Plain values: any thread may use them at the same time.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/time/Qiv.DateUtils.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <cstdint>

enum TAccessElementType : uint8_t { aetAccessAllowed, aetAccessDenied, aetNoEffectiveAccess };
QIV_ENUM_NAMES(TAccessElementType, "aetAccessAllowed", "aetAccessDenied", "aetNoEffectiveAccess");
// Stored as a mask: bit 0 allowed, bit 1 denied, bit 2 no effective access.
using TAccessElementTypes = TEnumSet<TAccessElementType, 3>;

// The bits of the Windows access mask, stored and written unchanged.
using TAccessRights = uint32_t;
enum : TAccessRights {
  cFileReadData = 0x1,   // list folder
  cFileWriteData = 0x2,  // add file
  cFileAppendData = 0x4, // add subfolder
  cFileReadEA = 0x8,
  cFileWriteEA = 0x10,
  cFileExecute = 0x20, // traverse folder
  cFileDeleteChild = 0x40,
  cFileReadAttributes = 0x80,
  cFileWriteAttributes = 0x100,
  cDelete = 0x10000,
  cReadControl = 0x20000,
  cWriteDac = 0x40000,
  cWriteOwner = 0x80000,
  cSynchronize = 0x100000,
  cGenericAll = 0x10000000,
  cGenericExecute = 0x20000000,
  cGenericWrite = 0x40000000,
  cGenericRead = 0x80000000,
  cFileAllAccess = 0x1F01FF,
};

// Which elements of a list an operation looks at.
enum TAclInheritance : uint8_t { aiAll, aiInheritedOnly, aiNonInheritedOnly };
QIV_ENUM_NAMES(TAclInheritance, "aiAll", "aiInheritedOnly", "aiNonInheritedOnly");

// ---- Captions ---------------------------------------------------------------------------

struct TAccessElementTypeHelper
{
  // "Access allowed", "Access denied", "No effective access"; other values raise
  // EUnknownEnumException.
  static QString GetCaption(TAccessElementType pType);
};

struct TAclInheritanceHelper
{
  // "Inherited and own", "Inherited only", "Own only"; other values raise
  // EUnknownEnumException.
  static QString GetCaption(TAclInheritance pInheritance);
};

// The caption of access-mask bit pBit ("List folder / read data" for 0); "" for bits
// without one.
QString GetAccessRightCaption(int pBit);

// ---- Permission settings ----------------------------------------------------------------

// A permission chosen by a user in a filter or the search options: an account, which of its
// entries count, and the rights. Stored in settings as a record: Username (text),
// Inheritance (ordinal) and AccessRights (the access mask as a signed 32-bit number, so the
// generic rights of the top bits give negative numbers).
struct TPermissionSetting
{
  Q_GADGET
  Q_PROPERTY(QString Username MEMBER Username)
  Q_PROPERTY(TAclInheritance Inheritance MEMBER Inheritance)
  Q_PROPERTY(qint32 AccessRights READ StoredAccessRights WRITE SetStoredAccessRights)

public:
  QString Username;
  TAclInheritance Inheritance = aiAll;
  TAccessRights AccessRights = 0;

  static TPermissionSetting Create(const QString& pUsername, TAclInheritance pInheritance, TAccessRights pAccessRights);
  friend bool operator==(const TPermissionSetting&, const TPermissionSetting&) = default;

  // "alice: [List folder / read data, Read]" with " (Inherited only)" or " (Own only)" when
  // not aiAll; bits without a caption are left out.
  QString ToString() const;

  // The access mask in its stored form.
  qint32 StoredAccessRights() const { return static_cast<qint32>(AccessRights); }
  void SetStoredAccessRights(qint32 pValue) { AccessRights = static_cast<TAccessRights>(pValue); }
};
