// A file rewritten in place while a frame is read (a re-render over a clip being played): the
// frame is the exact rendering of the bytes the decoder read, or the call fails with the host's
// buffer untouched; never a frame built from two versions, never a failure after rows were
// written. The decode's hook rewrites the file after each of its steps in turn.
#include <string>
#include <vector>

#include "hdr/decode.h"
#include "hdr_fixture.h"
#include "reference_decode.h"

namespace {

using rgbe::Pixel;

constexpr int kWidth = 96, kHeight = 40;

std::vector<Pixel> Scene(int variant) {
    std::vector<Pixel> px;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            px.push_back(rgbe::FromFloat(float(x + 1) * 2.0f, float(y % 7 + 1), float(x ^ y)));
    // The same runs and copies with red and blue swapped and every exponent byte 3 higher:
    // a file of the same size whose exponent bytes the original's tone table lacks.
    if (variant == 1)
        for (Pixel& p : px) p = {p.b, p.g, p.r, uint8_t(p.e + 3)};
    return px;
}

// Where scanline row starts in an adaptive image of Scene(0).
size_t RowOffset(const std::vector<Pixel>& px, int row) {
    size_t offset = rgbe::Header(kWidth, kHeight).size();
    for (int y = 0; y < row; ++y)
        offset +=
            rgbe::AdaptiveScanline({px.begin() + y * kWidth, px.begin() + (y + 1) * kWidth}).size();
    return offset;
}

DecodeResult Reference(const std::string& bytes, const ToneSettings& settings) {
    const std::string path = WriteFixture("rewrite_reference.hdr", bytes);
    Hdr hdr;
    OpenQuietly(hdr, path);
    GuardedFrame frame(size_t(kWidth) * kHeight);
    DecodeResult r;
    r.result = ReferenceDecode(hdr, settings, frame.data());
    r.frame = frame.Words();
    return r;
}

TEST(Rewrite, AFrameIsTheRenderingOfTheBytesReadOrAFailure) {
    const std::vector<Pixel> px = Scene(0);
    const std::string original = rgbe::Image(kWidth, kHeight, px);
    const std::string other = rgbe::Image(kWidth, kHeight, Scene(1));
    ASSERT_EQ(other.size(), original.size());
    std::string damaged = original;
    damaged[RowOffset(px, 25) + 2] = 0x7F;  // marked, with a length far above the width
    const std::string truncated = original.substr(0, RowOffset(px, 30) + 7);
    const struct {
        const char* name;
        std::string bytes;
    } replacements[] = {{"damaged", damaged}, {"truncated", truncated}, {"other pixels", other}};
    const ToneSettings settings[] = {{0.0, 0.4545}, {300.0, 1.0}};

    for (const auto& s : settings) {
        const DecodeResult before = Reference(original, s);
        ASSERT_EQ(before.result, kWidth * kHeight * 4);
        for (const auto& replacement : replacements) {
            const DecodeResult after = Reference(replacement.bytes, s);
            ASSERT_NE(after.frame, before.frame);  // else a mix-up could not show
            for (DecodeStep step : {DecodeStep::kMeasured, DecodeStep::kSurveyed}) {
                for (LookupPath path : kLookupPaths) {
                    if (!CanRun(path)) continue;
                    SCOPED_TRACE(std::string(replacement.name) + " after step " +
                                 std::to_string(int(step)) + " on path " +
                                 LookupPathName(path));
                    const std::string file = WriteFixture("rewritten.hdr", original);
                    Hdr hdr;
                    OpenQuietly(hdr, file);
                    GuardedFrame frame(size_t(kWidth) * kHeight);
                    const int result = HostResult(
                        DecodeFrame(hdr, s, frame.data(), path, [&](DecodeStep at) {
                            if (at == step) {
                                ASSERT_TRUE(rgbe::WriteFile(file, replacement.bytes));
                            }
                        }));
                    // Measured but not yet read: the decoder reads the new bytes. After the
                    // first pass it has the original's in memory and never reads the file again.
                    const DecodeResult& expected = step == DecodeStep::kMeasured ? after : before;
                    EXPECT_EQ(result, expected.result);
                    EXPECT_TRUE(frame.GuardsIntact());
                    EXPECT_TRUE(frame.Words() == expected.frame);
                }
            }
        }
    }
}

}  // namespace
