#include "plugin/read_ahead.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "platform/path_size.h"
#include "platform/wait_lock.h"
#include "plugin/kept_block.h"

namespace {

std::atomic<bool> reading_on{true};
std::atomic<int64_t (*)()> test_clock{nullptr};
std::atomic<int> adopted{0};

int64_t Now() {
    if (int64_t(*const now)() = test_clock.load()) return now();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The one read ahead and its thread. Every field but stop is read and written with lock held.
struct Reader {
    WaitLock lock;
    std::thread thread;
    char asked_by[kPathSize] = "";  // the image whose frame asked for the read
    char path[kPathSize] = "";      // the image read
    int32_t width = 0;
    int32_t height = 0;
    bool held = false;     // a read asked for, queued, running or ended (the fields above set)
    bool queued = false;   // asked for, not yet begun by the thread
    bool running = false;  // begun, not yet ended
    bool ending = false;   // the thread is to end, and is not to be started meanwhile
    std::atomic<bool> stop{false};  // the running read stops before its next read
    int64_t began = 0;              // on the clock, before the read took the file's stamp
    std::optional<PreRead> read;    // what an ended read gave
};

// Made in place and never destroyed, so that nothing joins the thread while the module unloads;
// the last close ends it.
Reader& TheReader() {
    alignas(Reader) static unsigned char place[sizeof(Reader)];
    static Reader* const reader = new (place) Reader;
    return *reader;
}

bool Stale(const Reader& r) {
    return Now() - r.began > kReadAheadAge;
}

// With the lock held: stops the read (waiting for it to see so, the lock released meanwhile) and
// drops what it holds.
void Drop(Reader& r) {
    r.queued = false;
    r.stop = true;
    while (r.running) r.lock.Sleep();
    r.stop = false;
    r.read.reset();
    r.held = false;
}

// The reader thread: one read each time one is queued, until it is to end.
void ReadOnRequest() {
    Reader& r = TheReader();
    r.lock.Lock();
    while (true) {
        while (!r.ending && !r.queued) r.lock.Sleep();
        if (r.ending) break;
        r.queued = false;
        r.running = true;
        r.began = Now();
        char path[kPathSize];
        std::memcpy(path, r.path, sizeof path);
        const int32_t width = r.width, height = r.height;
        r.lock.Unlock();
        PreRead read;
        const bool done = ReadAhead(path, width, height, &ModuleAheadBlock(), r.stop, read);
        r.lock.Lock();
        if (done && !r.stop.load()) r.read = std::move(read);
        r.running = false;
        r.lock.WakeAll();
    }
    r.lock.Unlock();
}

}  // namespace

void TakeReadAhead(const char* path, PreRead& taken) {
    Reader& r = TheReader();
    const WaitLock::Held held(r.lock);
    if (!r.held) return;
    if (std::strcmp(r.path, path) == 0) {
        while (r.queued || r.running) r.lock.Sleep();
        if (r.read && !Stale(r)) taken = std::move(*r.read);
    } else if (std::strcmp(r.asked_by, path) == 0 && !Stale(r)) {
        return;
    }
    Drop(r);
}

void StartReadAhead(const char* current, const char* next, int32_t width, int32_t height) {
    if (!reading_on.load()) return;
    Reader& r = TheReader();
    const WaitLock::Held held(r.lock);
    if (!HandleOpen() || r.ending || (r.held && std::strcmp(r.path, next) == 0)) return;
    if (r.held) Drop(r);
    const int asked = std::snprintf(r.asked_by, sizeof r.asked_by, "%s", current);
    const int read = std::snprintf(r.path, sizeof r.path, "%s", next);
    if (asked < 0 || asked >= int(sizeof r.asked_by) || read < 0 || read >= int(sizeof r.path))
        return;  // a cut path names another file
    if (!r.thread.joinable()) {
        try {
            r.thread = std::thread(ReadOnRequest);
        } catch (...) {
            return;  // no thread, no read ahead
        }
    }
    r.width = width;
    r.height = height;
    r.held = true;
    r.queued = true;
    r.began = Now();
    r.lock.WakeAll();
}

void AwaitReadAhead() {
    Reader& r = TheReader();
    const WaitLock::Held held(r.lock);
    while (r.queued || r.running) r.lock.Sleep();
}

void EndReadAheadIfNoHandle() {
    Reader& r = TheReader();
    std::thread ended;
    {
        const WaitLock::Held held(r.lock);
        if (HandleOpen() || r.ending) return;
        Drop(r);
        r.ending = true;
        r.lock.WakeAll();
        ended = std::move(r.thread);
    }
    if (ended.joinable()) ended.join();
    const WaitLock::Held held(r.lock);
    r.ending = false;
}

void CountAdopted(const PreRead& taken) {
    if (taken.adopted) adopted.fetch_add(1);
}

int AdoptedReadAheads() {
    return adopted.load();
}

size_t ReadAheadBytes() {
    Reader& r = TheReader();
    const WaitLock::Held held(r.lock);
    while (r.queued || r.running) r.lock.Sleep();
    return r.read ? r.read->size : 0;
}

bool ReadAheadThreadRuns() {
    Reader& r = TheReader();
    const WaitLock::Held held(r.lock);
    return r.thread.joinable();
}

void SetReadAheadOn(bool on) {
    reading_on.store(on);
}

void SetReadAheadClock(int64_t (*now)()) {
    test_clock.store(now);
}
