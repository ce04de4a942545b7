// GoogleTest's own hook for a port (its gtest-port.h includes this file
// first). The win32 thread model of the toolchain has no std::mutex and no
// std::condition_variable, and GoogleTest uses them in one place only: the
// Notification that lets its threads start. Here it waits on a Win32 event
// (notification.cpp; this header includes no Windows header, so that a test
// can still choose its macros before its own #include <windows.h>). The rest
// of GoogleTest's thread support uses Win32 already: its Mutex is a
// critical section, its threads come from CreateThread.
#ifndef ZORV_GTEST_CUSTOM_PORT_H
#define ZORV_GTEST_CUSTOM_PORT_H

namespace testing {
namespace internal {

class Notification {
public:
  Notification();
  ~Notification();
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify();
  void WaitForNotification();

private:
  void* Event;  // a manual-reset event
};

}  // namespace internal
}  // namespace testing

#define GTEST_HAS_NOTIFICATION_ 1

#endif
