// The security of files and folders (owner, group and the list of access entries) as
// Windows-style access control lists, kept over POSIX access control lists and mode bits,
// and the process-wide format of permission texts.
//
// A TFileSecurity reads nothing when made; the owner, the group and the list are read from
// the path on first use and kept. Changes are made on the TAccessControlList and written
// back as a whole, in canonical order. Objects of the model are used by one thread at a
// time (made, used and freed within one operation); the list owns its elements.
//
// POSIX lists and access elements
// ===============================
// Rights of an entry's letters (TAccessRights bits; files and folders share the bits, the
// captions name both):
//
//   | letter | rights                                                           | mask     |
//   |--------|------------------------------------------------------------------|----------|
//   | r      | read data / list folder, read extended attributes, read          | 0x120089 |
//   |        | attributes, read permissions, synchronize (FILE_GENERIC_READ)    |          |
//   | w      | write data / add file, append data / add subfolder, write        | 0x000156 |
//   |        | extended attributes, delete children, write attributes           |          |
//   | x      | execute file / traverse folder                                   | 0x000020 |
//   | owner  | delete, change permissions, take ownership: the owner of an item | 0x0D0000 |
//   |        | may always change its mode and list, so the owner entry "rwx"    |          |
//   |        | reads as full control (0x1F01FF)                                 |          |
//
// Writing takes a letter from the one bit that stands for it, or from a generic right:
//   r: read data (0x1) or generic read (0x80000000); w: write data (0x2) or generic write
//   (0x40000000); x: execute (0x20) or generic execute (0x20000000); generic all
//   (0x10000000): all three. Every other right has no POSIX form and is not written.
//
// Entries and SIDs:
//
//   | POSIX entry  | access list element               | default list element (folders) |
//   |--------------|-----------------------------------|--------------------------------|
//   | user::       | owner's SID S-1-22-1-<uid>        | CREATOR OWNER S-1-3-0          |
//   | user:<uid>:  | S-1-22-1-<uid>                    | S-1-22-1-<uid>                 |
//   | group::      | owning group's SID S-1-22-2-<gid> | CREATOR GROUP S-1-3-1          |
//   | group:<gid>: | S-1-22-2-<gid>                    | S-1-22-2-<gid>                 |
//   | other::      | Everyone S-1-1-0                  | Everyone S-1-1-0               |
//   | mask::       | no element (see below)            | no element (see below)         |
//
// - Every entry reads as one aetAccessAllowed element with the rights of its letters (also
//   with none). Letters of user:<uid>:, group:: and group:<gid>: that the mask cuts away
//   read as a second element of the same SID, aetNoEffectiveAccess, with their rights.
// - Elements of the access list have no inheritance flags; those of a folder's default
//   list have object inherit, container inherit and inherit only (0x0B).
//
// Writing a list (ApplyAccessControlList):
// - An aetAccessDenied element cannot be held by a POSIX list: the write fails with
//   EOSError ERROR_NOT_SUPPORTED and nothing is changed. So does an element whose SID is
//   none of the table's.
// - On a folder, an element without inherit only (0x08) goes into the access list, one
//   with object or container inherit (0x01, 0x02) into the default list, which new files
//   and new folders alike inherit. On a file inherit-only elements do not apply and are
//   left out. The inherited flag (0x10) has no POSIX form.
// - CREATOR OWNER and CREATOR GROUP stand for whoever makes a new item: they reach the
//   default list only.
// - The allowed letters of all elements of one entry are joined. No-effective-access
//   letters of user:<uid>:, group:: and group:<gid>: are kept as cut-away letters under
//   the mask, never where the mask would grant them; other elements of that type add
//   nothing. The mask is written when there are named entries or cut-away letters: it is the
//   join of the allowed letters of user:<uid>:, group:: and group:<gid>: entries.
// - user::, group:: and other:: without an element get no letters; a list without
//   elements so writes "no access" (user::---, group::---, other::---, no default list).
//   An empty list never grants everyone access.
// - A named entry for the owner's own uid is folded into user::, one for the owning
//   group's gid into group:: (members of the owning group get the letters of both alike).
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "enumerators/Qiv.Security.Sid.h"
#include "model/Qiv.Permissions.Types.h"
#include "platform/Platform.Acl.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// UnixEnhanced: rights as the letters r, w and x; BitVector: rights as 32 digits 0 and 1.
enum TAclStringFormat : uint8_t { UnixEnhanced, BitVector };
QIV_ENUM_NAMES(TAclStringFormat, "UnixEnhanced", "BitVector");

// The format every permission text is built with; UnixEnhanced until the settings set it
// (the settings' AclStringFormat property, main thread). Any thread may call both; the
// value is an atomic.
TAclStringFormat CurrentAclStringFormat() noexcept;
void SetCurrentAclStringFormat(TAclStringFormat pFormat) noexcept;

// --- Model --------------------------------------------------------------------------------

// The element types, the access rights and the inheritance choices are the values of
// model/Qiv.Permissions.Types.h.

// The rights of POSIX letters, see the table above.
constexpr TAccessRights cPosixReadRights = 0x120089;
constexpr TAccessRights cPosixWriteRights = 0x000156;
constexpr TAccessRights cPosixExecuteRights = 0x000020;
constexpr TAccessRights cPosixOwnerRights = 0x0D0000;

// Low byte: the ACE flags byte.
using TInheritance = uint32_t;
enum : TInheritance {
  cObjectInherit = 0x01,
  cContainerInherit = 0x02,
  cNoPropagateInherit = 0x04,
  cInheritOnly = 0x08,
  cInherited = 0x10,
  // the flags of an element read from a folder's default list
  cDefaultListInheritance = cObjectInherit | cContainerInherit | cInheritOnly,
};

enum TPrivilegeRelation : uint8_t { prEqual, prHigher, prLower, prDifferent };
QIV_ENUM_NAMES(TPrivilegeRelation, "prEqual", "prHigher", "prLower", "prDifferent");

// The mapping of the table above, one letter set at a time. pOwnerEntry adds the owner's
// rights.
TAccessRights AccessRightsOfPosixPermissions(uint8_t pPermissions, bool pOwnerEntry = false);
uint8_t PosixPermissionsOfAccessRights(TAccessRights pRights);

class TAccessControlList;
class TObjectWithSecurity;

// One access entry: who (an owned copy of the SID), allowed or denied, which rights, and
// its inheritance flags. Owned by the list it is in.
class TAccessControlElement
{
public:
  // The element keeps a copy of the SID (with its logon name when pSID has one).
  TAccessControlElement(TAccessControlList* pOwner, TAccessElementType pType, TAccessRights pRights, const TSIDEx& pSID,
                        TInheritance pInherit = 0);
  TAccessControlElement(TAccessControlList* pOwner, TAccessElementType pType, TAccessRights pRights, const ::SID* pSID,
                        TInheritance pInherit = 0);
  // A copy of pSource (type, rights, SID, inheritance) for the list pOwner.
  TAccessControlElement(TAccessControlList* pOwner, const TAccessControlElement& pSource);
  TAccessControlElement(const TAccessControlElement&) = delete;
  TAccessControlElement& operator=(const TAccessControlElement&) = delete;
  ~TAccessControlElement() { fSID.Free(); }

  // The element's own copy.
  ::SID* SID() const { return fSID.fSID; }
  TAccessElementType AccessElementType() const { return fAccessElementType; }
  void SetAccessElementType(TAccessElementType pType) { fAccessElementType = pType; }
  TAccessRights AccessRights() const { return fAccessRights; }
  void SetAccessRights(TAccessRights pRights) { fAccessRights = pRights; }
  TInheritance Inheritance() const { return fInheritance; }
  TAccessControlList* Owner() const { return fOwner; }

  // Same rights, same type, equal SIDs and the same inherited flag; false for nullptr.
  bool Equals(const TAccessControlElement* pACE) const;
  // prHigher: this element grants more (allowed) or denies less (denied) than pCompare.
  TPrivilegeRelation ComparePrivileges(const TAccessControlElement& pCompare) const;
  bool IsInherited() const { return (fInheritance & cInherited) != 0; }
  // Object and container inherit and inherited (19).
  void SetDirectoryDefaultInheritance() { fInheritance = cObjectInherit | cContainerInherit | cInherited; }
  // The SID's account, resolved once (on the remote system of the owning object when it
  // has one).
  const TLogonName& LogonName() const;

private:
  TAccessControlList* fOwner;
  TAccessElementType fAccessElementType;
  TAccessRights fAccessRights;
  TSIDEx fSID;
  TInheritance fInheritance;
};

// The access entries of one object, in order. Owns its elements.
class TAccessControlList
{
public:
  explicit TAccessControlList(TObjectWithSecurity* pOwner = nullptr);
  TAccessControlList(const TAccessControlList&) = delete;
  TAccessControlList& operator=(const TAccessControlList&) = delete;

  // False when the object has no list at all (a NULL DACL). POSIX items always have one.
  bool Present() const { return fPresent; }
  void SetPresent(bool pPresent) { fPresent = pPresent; }
  TObjectWithSecurity* Owner() const { return fOwner; }

  int Count() const { return int(fItems.size()); }
  TAccessControlElement* operator[](int pIndex) const { return fItems[size_t(pIndex)].get(); }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }
  int IndexOf(const TAccessControlElement* pElement) const;

  // A new element at the end; the list owns it.
  TAccessControlElement* Add(TAccessElementType pType, TAccessRights pRights, const SID* pSID,
                             TInheritance pInherit = 0);
  // A copy of pSource at the end.
  TAccessControlElement* AddCopy(const TAccessControlElement& pSource);
  // Removes and frees the element.
  void Delete(int pIndex);
  void Remove(const TAccessControlElement* pElement);
  void Clear() { fItems.clear(); }

  // The first element whose account text (ToString of its LogonName) equals
  // pOwnerGroupName, ignoring case; nullptr.
  TAccessControlElement* Find(const QString& pOwnerGroupName) const;
  // False for nullptr; true when this list is empty; otherwise every element of this list
  // finds an equal one in pACL by its account text.
  bool Equals(const TAccessControlList* pACL) const;
  // Removes every element that equals an earlier one; the first stays.
  void RemoveDuplicates();
  // Merges the elements of pForeignACL into this list (explicit elements, see the source).
  void MergeInto(const TAccessControlList& pForeignACL);
  // Explicit elements first, then those with flags but not inherited, then inherited ones;
  // within each group denied before the others, each keeping its order.
  void SortCanonical();

private:
  TObjectWithSecurity* fOwner;
  bool fPresent = false;
  std::vector<std::unique_ptr<TAccessControlElement>> fItems;
};

// One SID's allowed and denied rights in one list.
class TUserPermission
{
public:
  TUserPermission(TAccessControlList& pOwner, const SID* pSID);

  // Reading creates the missing element (no rights, no inheritance) in the list.
  TAccessRights AllowedPermissions();
  TAccessRights DeniedPermissions();
  // Allowed rights become pRights and the denied ones lose them.
  void SetAllowedPermissions(TAccessRights pRights);
  // Denied rights become pRights without the allowed ones (allowed wins).
  void SetDeniedPermissions(TAccessRights pRights);
  void SetSID(const SID* pSID);
  // Joins pOtherUser's denied, then allowed rights into this one's; an element left
  // without rights is removed from the list.
  void Merge(TUserPermission& pOtherUser);
  // The same with another SID's rights given.
  void Merge(TAccessRights pAllowed, TAccessRights pDenied);

private:
  TAccessControlElement* AllowedElement();
  TAccessControlElement* DeniedElement();

  TSidPtr fSID;                                                // a copy: the element it came from may leave the list
  TAccessControlElement* fAllowedPermissionsElement = nullptr; // in fOwner
  TAccessControlElement* fDeniedPermissionsElement = nullptr;  // in fOwner
  TAccessControlList& fOwner;
};

// What is read of an item's security in one go: owner, group, mode and POSIX lists.
using TSecurityDescriptor = TPathSecurity;

// An object with an owner, a group and a list, each read on first use and kept.
class TObjectWithSecurity
{
public:
  TObjectWithSecurity() = default;
  virtual ~TObjectWithSecurity() = default;
  TObjectWithSecurity(const TObjectWithSecurity&) = delete;
  TObjectWithSecurity& operator=(const TObjectWithSecurity&) = delete;

  // The owner's and the group's SID, read on first use (EOSError when they cannot be);
  // owned by this object until it reads again.
  SID* OwnerSID();
  SID* GroupSID();
  // Account names ("No information" without a SID), looked up afresh.
  QString Owner();
  QString Group();
  virtual void SetOwner(const SID* pSID) = 0;
  virtual void SetOwnerName(const QString& pAccountName) = 0;
  virtual void SetGroupSID(const SID* pSID) = 0;
  virtual void SetGroupName(const QString& pAccountName) = 0;

  // The list, read on first use (EOSError when it cannot be read). Owned by this object.
  TAccessControlList& AccessControlList();
  // Replaces the list by copies of pValue's elements and writes it (nothing when pValue is
  // the list held).
  void SetAccessControlList(const TAccessControlList& pValue);
  // Writes the list in canonical order; see the header. EOSError when it cannot be
  // written; the object keeps the (sorted) list then.
  void ApplyAccessControlList();

  // Equal owners, groups and lists; false for nullptr.
  bool Equals(TObjectWithSecurity* pObject);

  QString RemoteSystemName() const { return fRemoteSystemName; }
  // Forgets everything read so far and stores the server of a UNC path, or pValue.
  void SetRemoteSystemName(const QString& pValue);

protected:
  // The item's owner, group, mode and lists; raises EOSError.
  virtual void ReadSecurityInformation(TSecurityDescriptor& pDescriptor) = 0;
  // Writes the POSIX lists (pDefault: see WritePathAcl); raises EOSError.
  virtual void WriteSecurityInformation(const TAclEntries& pAccess, const TAclEntries* pDefault) = 0;
  // The item's name in error messages.
  virtual QString ObjectName() const = 0;
  // Forgets what was read, the list too.
  void Discard();
  // Forgets the owner, group and mode read (after writing them); the list is kept.
  void DescriptorChanged();

private:
  const TSecurityDescriptor& Descriptor();

  QString fRemoteSystemName;
  std::optional<TSecurityDescriptor> fDescriptor;
  TSidPtr fOwnerSID, fGroupSID; // of fDescriptor
  std::unique_ptr<TAccessControlList> fAccessControlList;
};

class TFileSecurity : public TObjectWithSecurity
{
public:
  explicit TFileSecurity(const QString& pFilePath, TFollowLinks pFollow = TFollowLinks::Yes);

  QString FilePath() const { return fFilePath; }
  // Stores the path and forgets what was read.
  void SetFilePath(const QString& pFilePath);

  void SetOwner(const SID* pSID) override;
  void SetOwnerName(const QString& pAccountName) override;
  void SetGroupSID(const SID* pSID) override;
  void SetGroupName(const QString& pAccountName) override;

protected:
  void ReadSecurityInformation(TSecurityDescriptor& pDescriptor) override;
  void WriteSecurityInformation(const TAclEntries& pAccess, const TAclEntries* pDefault) override;
  QString ObjectName() const override;

private:
  QString fFilePath;
  TFollowLinks fFollow;
};

// An item that can hand out the security of its path (the file-system enumerators' items).
class ISecurityInfo : public virtual IInterface
{
public:
  // A new object for the item's path; the caller owns it.
  virtual std::unique_ptr<TFileSecurity> GetFileSecurity() = 0;
};

// --- The POSIX mapping (see the table above) ---------------------------------------------

// Fills pList (cleared first, marked present) from a read descriptor.
void FillAccessControlList(TAccessControlList& pList, const TSecurityDescriptor& pDescriptor);
// The POSIX lists of pList for an item with pDescriptor's owner, group and kind; pDefault
// is filled for folders (empty: no default list). Raises EOSError ERROR_NOT_SUPPORTED for
// a denied element or a SID without POSIX form; pPath names the item in the message.
void PosixAclOfList(const TAccessControlList& pList, const TSecurityDescriptor& pDescriptor, const QString& pPath,
                    TAclEntries& pAccess, TAclEntries& pDefault);
