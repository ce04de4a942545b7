// GoogleTest's Notification on a Win32 event (gtest/internal/custom/gtest-port.h).
#include <gtest/gtest.h>

#include <windows.h>

namespace testing {
namespace internal {

Notification::Notification() : Event(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
Notification::~Notification() { CloseHandle(Event); }
void Notification::Notify() { SetEvent(Event); }
void Notification::WaitForNotification() { WaitForSingleObject(Event, INFINITE); }

}  // namespace internal
}  // namespace testing
