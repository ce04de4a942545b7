// The endings of the install log's lines: every operation that reports
// ends its line with one of them.
#pragma once

#include <string>

inline constexpr char LogSuccess[] = "...Success";
inline constexpr char LogFail[] = "...Fail";
inline constexpr char LogAlready[] = "...Already";

// The build log in the destination: the whole output of every package
// build of the run, in order.
inline constexpr char BuildLogName[] = "build.log";

inline const char* LogOutcome(bool ok) { return ok ? LogSuccess : LogFail; }

// The line after an item's "...Fail" that says why it changed nothing: a
// link on the way of its path leads outside the folder of its own (the
// destination, the IDE's help folder). It begins with its CR LF.
inline std::string LinkLine(const std::string& link, const std::string& root) {
  return "\r\nNot changed through a link: " + link + " leads outside " + root;
}
