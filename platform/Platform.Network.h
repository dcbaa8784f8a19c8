// Whether this computer belongs to a directory domain (the question Windows answers with
// its domain membership). A Linux host counts as a member when it has been joined to a
// realm: the join leaves the machine's Kerberos key table (/etc/krb5.keytab, written by
// realmd/adcli, "net ads join" and ipa-client) or an SSSD configuration
// (/etc/sssd/sssd.conf). Membership is the existence of those files.
//
// The names come from the configuration files, read (regular files only, at most 1 MiB
// each) where the process may read them: the domain from the first entry of "domains" in
// the [sssd] section of sssd.conf (readable by root only), else from "default_realm" in
// the [libdefaults] section of /etc/krb5.conf; the workgroup of a computer outside a
// domain from "workgroup" in the [global] section of /etc/samba/smb.conf, else
// "WORKGROUP". A domain controller comes from the domain's section of sssd.conf
// ("ad_server", "ipa_server", "krb5_server": the first named host) or from the realm's
// "kdc" in krb5.conf. No program is run.
//
// Every function takes the folder that stands for "/" (tests pass a temporary folder;
// empty: "/"). Any thread; nothing is cached here.
#pragma once

#include <QString>

// pRootFolder: the folder that stands for "/" (tests pass a temporary folder); empty: "/".
bool IsPartOfDomain(const QString& pRootFolder = QString());

struct TRealmJoin
{
  bool Joined = false;   // IsPartOfDomain
  QString DomainName;    // the domain of a member (may be empty when no file names it)
  QString WorkgroupName; // the workgroup of a computer outside a domain
};

// The join state and its names. 0, or the errno of a configuration file that exists and
// could not be read for another reason than permissions (too large, input/output error).
int ReadRealmJoin(TRealmJoin& pJoin, const QString& pRootFolder = QString());

// A controller (a host name, without port) of pDomain, or of the joined domain when
// pDomain is empty; empty when the configuration names none (and for an empty pDomain
// on a computer outside a domain).
QString ReadDomainController(const QString& pDomain, const QString& pRootFolder = QString());

// The host name the resolver gives for an IPv4 address text (the forms inet_aton takes);
// false when the text is no such address or no name is registered for it.
bool ReverseLookupIPv4(const QString& pAddress, QString& pHostName);

// The first IPv4 address the resolver gives for pHostName (getaddrinfo, AF_INET), as
// "%d.%d.%d.%d"; false when the name does not resolve to one.
bool LookupHostIPv4(const QString& pHostName, QString& pAddress);
