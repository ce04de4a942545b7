// Ids of windows that Windows itself makes, for tests that read them.
#pragma once

namespace ztest {

// The text of a message box: a static control of the box with this id.
constexpr int MessageBoxTextId = 0xFFFF;

}  // namespace ztest
