// What the C++ run-time does when things go wrong, defined here to keep it small.
//
// The run-time's verbose terminate handler drags in its demangler and printf (about 64 KiB), and
// its std::__throw_* helpers live in one object that drags in copy-on-write strings, locale-free
// random devices and both string instantiations (about 90 KiB with unwind tables). Ours:
// - a request too large for memory (length_error) is reported as std::bad_alloc, which is what it
//   means to a user and which the message loop reports like any other failure;
// - an index or argument error is a bug in our code, and ends the process at once.
#include <cstdlib>
#include <new>

// The names are the run-time's own, reserved to it: replacing its definitions is the point.
// NOLINTBEGIN(bugprone-reserved-identifier)
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_alloc(); }
void __throw_length_error(const char*) { throw std::bad_alloc(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
}  // namespace std
// NOLINTEND(bugprone-reserved-identifier)
