// The endings of the install log's lines: every operation that reports
// ends its line with one of them.
#pragma once

inline constexpr char LogSuccess[] = "...Success";
inline constexpr char LogFail[] = "...Fail";
inline constexpr char LogAlready[] = "...Already";

inline const char* LogOutcome(bool ok) { return ok ? LogSuccess : LogFail; }
