// Users and groups: names from the user and group databases (getpwuid_r, getgrgid_r and
// their by-name forms) and the security-identifier texts that stand for POSIX ids where the
// program wants a SID: S-1-22-1-<uid> for a user, S-1-22-2-<gid> for a group.
//
// Entries by id are looked up once per process and kept (one cache for users and groups,
// never emptied; an id without a name keeps its number as its name): a user's name, and its
// full name and comment from the GECOS field. A known id is read without a lock, and each
// thread hands out its own copies of the names it has read. Ids by name are looked up
// afresh, except for the account texts of the full-name and comment lookups, whose ids are
// kept too.
// Any thread may call.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <chrono>
#include <cstdint>
#include <sys/types.h>
#include <vector>

// The user name of pUser: the cached name, its decimal number when the database has none.
QString UserNameOf(uid_t pUser);
// The group name of pGroup, likewise.
QString GroupNameOf(gid_t pGroup);

// The cached user name of pUser; false when the database has no entry for it.
bool FindUserName(uid_t pUser, QString& pName);
// The cached group name of pGroup; false when the database has no entry for it.
bool FindGroupName(gid_t pGroup, QString& pName);
// The cached name of pUser, or its SID text when the database has no entry for it; true
// for a name. Likewise for groups.
bool UserNameOrSid(uid_t pUser, QString& pText);
bool GroupNameOrSid(gid_t pGroup, QString& pText);
// The entry of pUser read afresh (not cached): its name and home folder; false when there
// is none.
bool FindUser(uid_t pUser, QString* pName, QString* pHome = nullptr);

// The cached full name (the first comma field of GECOS) and comment (the other fields,
// without empty trailing ones) of pUser, each trimmed and at most 256 characters; false
// when the database has no entry for it.
bool FindUserDetails(uid_t pUser, QString& pFullName, QString& pComment);
// The full name and comment of the user named pName, read afresh (not cached); false when
// there is no such user.
bool ReadUserDetailsByName(const QString& pName, QString& pFullName, QString& pComment);
// How often the cache by id has asked the user and group databases, and how often
// ReadUserDetailsByName has read an entry (for tests).
uint64_t AccountLookupCount() noexcept;
uint64_t UserDetailReadCount() noexcept;
// The full name of the user account named pAccount; the account text itself when the
// account is unknown or has no full name.
QString UserFullNameOf(const QString& pAccount);
// The comment of the user account named pAccount; empty when unknown or without one.
QString UserCommentOf(const QString& pAccount);

// The id of the user or group named pName (through the file-name codec); false when there
// is none.
bool UserIdOfName(const QString& pName, uid_t& pUser);
// The ids of the user named pName and its groups (the primary group first, then the
// supplementary groups of the group database, at most NGROUPS_MAX), read afresh; false
// when there is no such user.
bool UserAccountOfName(const QString& pName, uid_t& pUser, gid_t& pGroup, std::vector<gid_t>& pGroups);
bool GroupIdOfName(const QString& pName, gid_t& pGroup);

// The names of the user (or group) database in its own order, read afresh: at most
// pMaxCount of them, and none after pDeadline has passed (pTimedOut then tells so). A name
// the database holds more than once is listed each time. One walk of a database runs at a
// time (they share the C library's cursor).
enum class TAccountDatabase : uint8_t { Users, Groups };
QStringList ListAccountNames(TAccountDatabase pDatabase, size_t pMaxCount,
                             std::chrono::steady_clock::time_point pDeadline, bool* pTimedOut = nullptr);

// SID texts of POSIX ids and back. Parsing takes the exact form only (decimal digits after
// the prefix, nothing else).
QString UserSidText(uid_t pUser);
QString GroupSidText(gid_t pGroup);
bool ParseUserSid(QStringView pSid, uid_t& pUser);
bool ParseGroupSid(QStringView pSid, gid_t& pGroup);
// A decimal id alone ("1000"), as account names may be given.
bool ParseDecimalId(QStringView pText, uint32_t& pId);
