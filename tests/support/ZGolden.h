// Golden fixtures: a log as a finished run must have written it, kept as a
// file under tests/fixtures/golden/ (copied into the build tree, which is all
// that the prefix can see). What differs from run to run (the destination,
// an IDE's folder, the version) stands there as a placeholder such as
// {RootPath}, which the test replaces by this run's value.
//
// ZORV_WRITE_GOLDEN=1 in the environment makes Golden() write the run's own
// text, its values turned back into placeholders, to build/golden/<name>
// instead of comparing; copy such a file to tests/fixtures/golden/ once it
// has been read through.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ztest {

// Placeholder and value, e.g. {"{RootPath}", "C:\\ztest\\x\\Zorvane"}.
using TPlaceholders = std::vector<std::pair<std::string, std::string>>;

// The fixture with its placeholders replaced: what actual must equal, byte
// for byte. In write mode it writes actual as the fixture and returns it.
std::string Golden(const std::string& name, const TPlaceholders& values, const std::string& actual);

// An undo log as text, one record a line: kind (8 hex digits), value, base
// and text (CR, LF and other control bytes written <CR>, <LF>, <xNN>).
// Bytes that are no whole record are listed as such at the end.
std::string UndoListing(const std::string& log);

}  // namespace ztest
