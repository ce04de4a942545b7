// What the shipped programs take from the C++ runtime in place of two of its
// parts that they do not use. Linked into pkgsetup and unqnw only
// (zorv_release_program); the tests keep the runtime as it is.
//
// The library reports a string or container used out of its bounds through
// the functions below. Its own versions throw std::length_error,
// std::out_of_range and their kin, whose messages live in copy-on-write
// strings: they bring a second std::string implementation (and
// std::random_device with it) into a program that never looks at those
// exceptions: about 45 KB of each program. Both programs only ever catch
// everything (catch (...)) or a failed allocation. So the errors that
// carry a text are thrown as TRuntimeError, a std::exception with the
// library's text, and the others as the types the library uses.
//
// The library's terminate handler names the uncaught exception on stderr,
// which a GUI program does not have, through the symbol demangler and
// printf (another 60 KB); here terminate goes straight to abort(), as the
// library's handler does after it has written its text.
//
// The helpers of std::bad_cast and std::bad_typeid are left out: nothing in
// the programs calls them, and each would bring its class's object of the
// library along, called or not. A helper that a later change needs and this
// file lacks brings the library's own versions back (functexcept.o, with the
// exception classes above), and the link does not fail on the twice defined
// helpers: the build's check after the link (cmake/runtime-check.cmake)
// does, naming the helper. Add it here then.
#include <cstdlib>
#include <exception>
#include <new>

namespace {

class TRuntimeError : public std::exception {
public:
  explicit TRuntimeError(const char* text) : Text(text ? text : "") {}
  const char* what() const noexcept override { return Text; }

private:
  const char* Text;  // the library passes string literals
};

[[noreturn]] void Raise(const char* text) { throw TRuntimeError(text); }

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_logic_error(const char* text) { Raise(text); }
void __throw_domain_error(const char* text) { Raise(text); }
void __throw_invalid_argument(const char* text) { Raise(text); }
void __throw_length_error(const char* text) { Raise(text); }
void __throw_out_of_range(const char* text) { Raise(text); }
// The text is the library's format, not filled in: formatting it would
// bring printf back.
void __throw_out_of_range_fmt(const char* format, ...) { Raise(format); }
void __throw_runtime_error(const char* text) { Raise(text); }
void __throw_range_error(const char* text) { Raise(text); }
void __throw_overflow_error(const char* text) { Raise(text); }
void __throw_underflow_error(const char* text) { Raise(text); }

}  // namespace std

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
