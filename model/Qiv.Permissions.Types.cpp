/*
 * Turns permission values into display text. TPermissionSetting::ToString walks the access mask
 * from the lowest bit up, takes the captions from a table indexed by bit number and adds the
 * inheritance caption when it is not aiAll. The captions of the two enumerations come from
 * switches; a value that matches no case reaches the exception behind them.
 */
#include "model/Qiv.Permissions.Types.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/persistence/Qiv.RTTIUtils.h"

#include <QStringList>
#include <array>

QIV_REGISTER_SET_TYPE(TAccessElementTypes);

// ---- Captions -----------------------------------------------------------------------------

QString TAccessElementTypeHelper::GetCaption(TAccessElementType pType)
{
  // Without a default label the compiler can warn about an enumerator that has no case; at run
  // time such a value raises.
  switch (pType) {
  case aetAccessAllowed: return ResStr("Access allowed");
  case aetAccessDenied: return ResStr("Access denied");
  case aetNoEffectiveAccess: return ResStr("No effective access");
  }
  throw EUnknownEnumException::CreateForValue(pType);
}

QString TAclInheritanceHelper::GetCaption(TAclInheritance pInheritance)
{
  switch (pInheritance) {
  case aiAll: return ResStr("Inherited and own");
  case aiInheritedOnly: return ResStr("Inherited only");
  case aiNonInheritedOnly: return ResStr("Own only");
  }
  throw EUnknownEnumException::CreateForValue(pInheritance);
}

QString GetAccessRightCaption(int pBit)
{
  // The position is the bit number, so the nullptr entries must stay: they hold the places of bits
  // 9 to 15 and 21 to 27. cDelete, 0x10000, is bit 16 and finds "Delete" there.
  static constexpr std::array<const char*, 32> cCaptions{
      "List folder / read data",        // 0
      "Create files / write data",      // 1
      "Create folders / append data",   // 2
      "Read extended attributes",       // 3
      "Write extended attributes",      // 4
      "Traverse folder / execute file", // 5
      "Delete subfolders and files",    // 6
      "Read attributes",                // 7
      "Write attributes",               // 8
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      "Delete",             // 16
      "Read permissions",   // 17
      "Change permissions", // 18
      "Take ownership",     // 19
      "Synchronize",        // 20
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      "Full control", // 28
      "Execute",      // 29
      "Write",        // 30
      "Read",         // 31
  };
  // The range tests must come first, since they guard the array access in the last one.
  if (pBit < 0 || pBit >= int(cCaptions.size()) || cCaptions[size_t(pBit)] == nullptr)
    return {};
  return ResStr(cCaptions[size_t(pBit)]);
}

// ---- TPermissionSetting -------------------------------------------------------------------

TPermissionSetting TPermissionSetting::Create(const QString& pUsername, TAclInheritance pInheritance,
                                              TAccessRights pAccessRights)
{
  TPermissionSetting lSetting;
  lSetting.Username = pUsername;
  lSetting.Inheritance = pInheritance;
  lSetting.AccessRights = pAccessRights;
  return lSetting;
}

QString TPermissionSetting::ToString() const
{
  QStringList lCaptions;
  for (int lBit = 0; lBit < 32; ++lBit) {
    // The 1 is shifted as an unsigned 32-bit value, which keeps the step to bit 31 (cGenericRead)
    // well defined.
    if ((AccessRights & (TAccessRights(1) << lBit)) == 0)
      continue;
    const QString lCaption = GetAccessRightCaption(lBit);
    // 0x80000201 has bits 0, 9 and 31 set and gives "List folder / read data, Read".
    // cFileAllAccess lists its 14 single rights, not "Full control", which belongs to bit 28. A
    // mask of 0 leaves empty brackets.
    if (!lCaption.isEmpty())
      lCaptions.append(lCaption);
  }
  QString lText = Username + QStringLiteral(": [") + lCaptions.join(QStringLiteral(", ")) + QLatin1Char(']');
  if (Inheritance != aiAll)
    lText += QStringLiteral(" (") + TAclInheritanceHelper::GetCaption(Inheritance) + QLatin1Char(')');
  return lText;
}
