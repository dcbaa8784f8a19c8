// Whether this computer belongs to a directory domain (the question Windows answers with
// its domain membership). A Linux host counts as a member when it has been joined to a
// realm: the join leaves the machine's Kerberos key table (/etc/krb5.keytab, written by
// realmd/adcli, "net ads join" and ipa-client) or an SSSD configuration
// (/etc/sssd/sssd.conf). Only the existence of those files is tested; their content is
// not read (both are readable by root only).
//
// Any thread; nothing is cached.
#pragma once

#include <QString>

// pRootFolder: the folder that stands for "/" (tests pass a temporary folder); empty: "/".
bool IsPartOfDomain(const QString& pRootFolder = QString());
