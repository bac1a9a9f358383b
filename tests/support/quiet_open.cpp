#include "tests/support/quiet_open.h"

#include <fcntl.h>

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
int Duplicate(int fd) {
    return _dup(fd);
}
void Replace(int from, int to) {
    _dup2(from, to);
}
void Close(int fd) {
    _close(fd);
}
int OpenNullDevice() {
    return _open("NUL", _O_WRONLY);
}
#else
int Duplicate(int fd) {
    return dup(fd);
}
void Replace(int from, int to) {
    dup2(from, to);
}
void Close(int fd) {
    close(fd);
}
int OpenNullDevice() {
    return open("/dev/null", O_WRONLY);
}
#endif

// Points standard output's descriptor at the null device for its lifetime. The header reader
// writes through std::cout, which shares the descriptor with stdio: both are flushed at each
// switch so that nothing lands on the wrong side of it.
class StdoutSilenced {
  public:
    StdoutSilenced() : saved_(Duplicate(1)) {
        if (saved_ < 0) return;
        const int null_device = OpenNullDevice();
        if (null_device < 0) return;
        Flush();
        Replace(null_device, 1);
        Close(null_device);
    }
    ~StdoutSilenced() {
        if (saved_ < 0) return;
        Flush();
        Replace(saved_, 1);
        Close(saved_);
    }
    StdoutSilenced(const StdoutSilenced&) = delete;
    StdoutSilenced& operator=(const StdoutSilenced&) = delete;

  private:
    static void Flush() {
        std::cout.flush();
        std::fflush(stdout);
    }
    int saved_;
};

}  // namespace

int OpenQuietly(Hdr& hdr, const std::string& path) {
    const StdoutSilenced silenced;
    return hdr.Open(path.c_str());
}
