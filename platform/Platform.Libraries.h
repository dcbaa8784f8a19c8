// Shared libraries loaded on first use. A library that only some runs need (the HTTP
// client, the SMB client, the directory client) is not linked: the program maps it, and
// everything it brings, only when a run first asks for it. Each user keeps a table of
// the library's entry points with the library's own signatures (decltype of its
// declarations) and fills it through ResolveLibraryEntry.
#pragma once

#include <QString>

// Loads pFileName (a library name the system's loader looks up as it does a linked
// library's, or a full path) with its symbols kept local; the library stays loaded until
// the process ends, since objects made by it may outlive any caller. Nil with the
// loader's reason in pError when it cannot be loaded.
void* LoadSharedLibrary(const char* pFileName, QString& pError);

// The program's own modules, loaded on first use through ProgramModulePath.
inline constexpr const char* cProgramModules[] = {"libkorvalin_dbus.so", "libkorvalin_pdf_text.so"};

// The path of the program's own module pFileName ("libkorvalin_dbus.so"): in lib/korvalin
// beside the folder of the executable (where the build puts the modules, every executable
// of the build sitting one folder below the build folder, and where they are installed
// beside bin/), or else in the executable's own folder when it is there (a portable copy
// holds its modules beside the programs); never a path from outside. Empty when the
// program's file is unknown.
QString ProgramModulePath(const char* pFileName);

// The address of the entry point pName of a library LoadSharedLibrary loaded; nil with
// the loader's reason in pError when it has none.
void* SharedLibraryEntry(void* pLibrary, const char* pName, QString& pError);

// Fills pEntry with pName's address; false (the reason in pError) when it is missing.
template <typename TEntry>
bool ResolveLibraryEntry(void* pLibrary, const char* pName, TEntry& pEntry, QString& pError)
{
  pEntry = reinterpret_cast<TEntry>(SharedLibraryEntry(pLibrary, pName, pError));
  return pEntry != nullptr;
}

// A library's table of entry points once it was loaded: complete, or the reason it is not.
template <typename TTable>
struct TLoadedLibrary
{
  TTable Table;
  bool Complete = false;
  QString Error;
};

// Loads pFileName and fills a new table through pResolve (void* library, TTable&, QString&
// error) -> bool. The table lives until the process ends; callers keep it in a static of
// their own, so that the library is loaded once, on the first call from any thread.
template <typename TTable, typename TResolve>
const TLoadedLibrary<TTable>* LoadLibraryTable(const char* pFileName, TResolve pResolve)
{
  auto* lLoaded = new TLoadedLibrary<TTable>;
  void* const lHandle = LoadSharedLibrary(pFileName, lLoaded->Error);
  lLoaded->Complete = lHandle && pResolve(lHandle, lLoaded->Table, lLoaded->Error);
  return lLoaded;
}
