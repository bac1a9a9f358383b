/*
 * Runs a callable on a new thread with a 1 MiB stack and waits for it to end, through CreateThread
 * on Windows and pthreads elsewhere. The std::function goes to Run by address, and Run calls it
 * there. Because the thread is always joined before the function returns, the caller's object
 * outlives the thread.
 */
#include "tests/support/small_stack.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace {

constexpr unsigned kStackBytes = 1u << 20;

#ifdef _WIN32
DWORD WINAPI Run(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return 0;
}
#else
void* Run(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}
#endif

}  // namespace

bool RunOnOneMebibyteStack(const std::function<void()>& work) {
    // The const_cast only fits the void* thread parameter; Run casts the pointer back to const.
    void* arg = const_cast<std::function<void()>*>(&work);
#ifdef _WIN32
    // The reservation, not the first commit, is what limits the stack on Windows.
    const HANDLE thread =
        CreateThread(nullptr, kStackBytes, Run, arg, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) return false;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
#else
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_t thread;
    // When setting the size fails, && skips pthread_create, and the attribute is destroyed either
    // way.
    const bool started = pthread_attr_setstacksize(&attr, kStackBytes) == 0 &&
                         pthread_create(&thread, &attr, Run, arg) == 0;
    pthread_attr_destroy(&attr);
    if (started) pthread_join(thread, nullptr);
    return started;
#endif
}
