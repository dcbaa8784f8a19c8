// Call stacks as return addresses, captured cheaply where an exception is created and
// turned into text only when somebody shows or logs them.
//
// Capturing costs one unwind of the calling thread (no symbol lookup). Turning addresses
// into text reads the symbol tables and the line tables (DWARF) of the loaded modules
// through libdw, which is loaded then (the program does not link it); the session with the
// process's modules and the text of every address already described are cached
// process-wide, behind one lock, so any thread may call. Where libdw is not installed or
// cannot be loaded, a line holds the address and its module with the offset in it.
#pragma once

#include <QList>
#include <QString>

// The return addresses of the calling thread's stack, innermost first, without the
// frames of this function and its pSkip callers. The caller's frame is recognised by its
// return address, so frames an unwinder or a sanitizer adds never shift the result.
QList<quintptr> CaptureStackAddresses(int pSkip = 0);

// One line per address, each ended by "\n":
//   "0x00007f... module+0x1234 function (file.cpp:42)"
// The function is the demangled symbol (static functions included), the source position
// the line of the call, both only where the module carries them (and libdw is there).
QString StackAddressesToText(const QList<quintptr>& pAddresses);

// The text of one address, as one line of StackAddressesToText without the line break.
QString StackAddressToText(quintptr pAddress);

// The text of one address as a describer of its own gives it that loads libdw from
// pLibrary (a soname or a path) instead of the library the program was built against:
// how stacks read where libdw is missing or is not the library it should be. Nothing is
// cached between calls; the loaded library stays loaded.
QString StackAddressToTextWithLibDw(quintptr pAddress, const char* pLibrary);
