// The permission picker's choices over one entry of a POSIX access list. A trustee is the
// account an entry belongs to: "Anyone" (also "" and "*") is other::, the owner's name
// user::, the owning group's name group::, any other user name user:<uid>: and any other
// group name group:<gid>: (a name that is both a user and a group is the user).
//
// Rights and letters:
//
//   | letter | basic right     | advanced rights                                        |
//   |--------|-----------------|--------------------------------------------------------|
//   | r      | Read (31)       | List folder / read data (0)                            |
//   | w      | Write (30)      | Create files / write data (1), Create folders / append |
//   |        |                 | data (2)                                               |
//   | x      | Execute (29)    | Traverse folder / execute file (5)                     |
//   | rwx    | + Full control (28), in either set                                       |
//
// Every other right (extended attributes, deleting, attributes, reading and changing
// permissions, taking ownership, synchronize) has no counterpart in an entry's letters:
// the picker shows it without letting it be chosen.
//
// An entry counts as inherited when it equals the entry of the same trustee in the parent
// folder's default list, and as set explicitly otherwise.
//
// Pure functions; any thread may call.
#pragma once

#include "model/Qiv.Permissions.Types.h"
#include "platform/Platform.Acl.h"

#include <QString>
#include <cstdint>

// The rights that stand for letters (see the table above).
constexpr TAccessRights cPosixBasicRights = cGenericAll | cGenericExecute | cGenericWrite | cGenericRead;
constexpr TAccessRights cPosixAdvancedRights =
    cFileReadData | cFileWriteData | cFileAppendData | cFileExecute | cGenericAll;

// Whether access-mask bit pBit has a counterpart in an entry's letters.
bool AccessRightHasPosixForm(int pBit);

// The letters (cAclRead, cAclWrite, cAclExecute) that pRights stand for.
uint8_t PosixPermissionsOfPickerRights(TAccessRights pRights);

// The rights of letters pPermissions as the basic (pAdvanced false) or the advanced set
// shows them.
TAccessRights PickerRightsOfPosixPermissions(uint8_t pPermissions, bool pAdvanced);

// Which entry of a list pUsername names for an item owned by pOwner:pGroup; false when the
// name is no known account.
struct TPosixTrustee
{
  TAclTag Tag = TAclTag::Other;
  uint32_t Id = 0;
};
bool TrusteeOfName(const QString& pUsername, uid_t pOwner, gid_t pGroup, TPosixTrustee& pTrustee);

// The picker's value for pUsername's entry of pPath's access list: its letters as the basic
// or the advanced rights; in advanced mode also whether the entry is inherited (see above),
// in basic mode aiAll. The name is kept as given ("Anyone" for "" and "*"). 0 or the errno:
// ENOENT when the list has no entry for the name, EINVAL when the name is no account.
int ReadPermissionSetting(const QString& pPath, const QString& pUsername, bool pAdvanced, TPermissionSetting& pSetting);
