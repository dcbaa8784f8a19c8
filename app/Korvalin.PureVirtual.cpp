// The program's own handler of a call through a pure virtual slot. The interfaces' vtables
// (with their construction vtables for the virtual bases) hold some 28,000 such slots; while
// the handler is the C++ library's, each slot is a symbol relocation the loader looks up and
// writes at every start (two thirds of the program's relocation table, 700 KiB read in full).
// Defined in the program, the slots are relative relocations, which the packed table (DT_RELR)
// holds in a few bits each. It does what the library's does: names the fault on standard
// error and terminates.
#include <exception>
#include <unistd.h>

extern "C" [[noreturn]] void __cxa_pure_virtual()
{
  static const char cText[] = "pure virtual method called\n";
  [[maybe_unused]] const ssize_t lWritten = write(STDERR_FILENO, cText, sizeof cText - 1);
  std::terminate();
}
