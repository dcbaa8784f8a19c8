// HTTP statuses as the program's errors, and the address texts of network hosts.
//
// RaiseHTTPStatusError turns the error status of a cloud request into the Windows-coded
// exception (EOSError, EThresholdError) that the targets and their callers understand.
// The address checks are the one set the program has: they forward to TPathUtils, which
// path handling below this layer uses too. Every function here may run on any thread and
// keeps no state.
#pragma once

#include <QString>

// Returns for pStatusCode up to 399. Otherwise raises: EThresholdError (code 68) when the
// body's "<m:code>" is the server's threshold error -2147024860, else EOSError with the
// code of the status (401 1244, 403 5, 404/500 2, 429/503 170 with the throttling text,
// any other 1). The text is pMessage, plus " - " and the body's "<m:code>" and ": " and
// its "<m:message>" where pBody (may be nullptr) holds them.
void RaiseHTTPStatusError(int pStatusCode, const QString& pMessage, const QString* pBody = nullptr);

// The first IPv4 address of pHostName as "%d.%d.%d.%d"; empty when it does not resolve.
QString ResolveHostToIPv4(const QString& pHostName);

// Dotted decimal, each number 0..255 (leading zeros allowed).
bool IsIPv4Address(const QString& pText);
// The textual forms of RFC 4291 section 2.2, an optional "%zone", blanks around.
bool IsIPv6Address(const QString& pText);
bool IsIPAddress(const QString& pText);

// A host that is this machine: "localhost", 127.0.0.0/8 in four decimal numbers, "::1"
// (also in brackets). Plain http may go only there unless a target allows it explicitly.
bool IsLoopbackHost(const QString& pHost);
