#include "tests/support/quiet_open.h"

#include <fcntl.h>

#include <cstdio>
#include <iostream>

// The Windows runtime keeps the POSIX names of these descriptor calls beside its own.
#ifdef _WIN32
#include <io.h>
constexpr char kNullDevice[] = "NUL";
#else
#include <unistd.h>
constexpr char kNullDevice[] = "/dev/null";
#endif

namespace {

// Points standard output's descriptor at the null device for its lifetime. The header reader
// writes through std::cout, which shares the descriptor with stdio: both are flushed at each
// switch so that nothing lands on the wrong side of it.
class StdoutSilenced {
  public:
    StdoutSilenced() : saved_(dup(1)) {
        if (saved_ < 0) return;
        const int null_device = open(kNullDevice, O_WRONLY);
        if (null_device < 0) return;
        Flush();
        dup2(null_device, 1);
        close(null_device);
    }
    ~StdoutSilenced() {
        if (saved_ < 0) return;
        Flush();
        dup2(saved_, 1);
        close(saved_);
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
