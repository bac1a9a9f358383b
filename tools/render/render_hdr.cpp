// Renders one .hdr file to a .bmp through the decoder, as the plug-in would show its frame.
// Without an input path it writes the built-in sample scene first and renders that.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hdr/hdr.h"
#include "tools/bmp_writer.h"
#include "tools/rgbe_writer.h"
#include "tools/sample_scene.h"

int main(int argc, char** argv) {
    if (argc > 1 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
        std::printf("usage: render_hdr [in.hdr [out.bmp [upper [ex]]]]\n");
        return 0;
    }
    std::string in = argc > 1 ? argv[1] : "";
    if (in.empty()) {
        in = "sample.hdr";
        if (!rgbe::WriteFile(in, SampleScene(640, 360))) {
            std::fprintf(stderr, "cannot write %s\n", in.c_str());
            return 1;
        }
        std::fprintf(stderr, "wrote the sample scene to %s\n", in.c_str());
    }
    const std::string out = argc > 2 ? argv[2] : "frame.bmp";
    const double upper = argc > 3 ? std::atof(argv[3]) : 0.0;
    const double ex = argc > 4 ? std::atof(argv[4]) : 0.4545;

    Hdr hdr;  // its header diagnostics go to standard output
    hdr.Open(in.c_str());
    std::vector<uint32_t> frame(size_t(hdr.width) * size_t(hdr.height));
    const int bytes = hdr.Decode(upper, ex, frame.data());
    if (bytes <= 0) {
        std::fprintf(stderr, "%s: nothing decoded (result %d)\n", in.c_str(), bytes);
        return 1;
    }
    if (!WriteBmp(out, frame.data(), hdr.width, hdr.height)) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    std::fprintf(stderr, "%s: %d x %d, %d bytes -> %s\n", in.c_str(), hdr.width, hdr.height, bytes,
                 out.c_str());
    return 0;
}
