// A file rewritten in place while a frame is read (a re-render over a clip being played): each
// request gives exactly one version's frame, or fails with the host's buffer untouched; never a
// frame built from two versions, never a failure after rows were written. The file takes
// several of the decoder's reads; the decode's hook rewrites it between the header and the
// first data read, between reads, inside a read and after the last one, with versions of the
// same size, longer, shorter, with a longer header, damaged and truncated.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "hdr/decode/decode.h"
#include "hdr_fixture.h"
#include "reference_decode.h"

namespace {

namespace fs = std::filesystem;
using rgbe::Pixel;

constexpr int kWidth = 512, kHeight = 300;  // about 600 KiB of data: three reads of 256 KiB
constexpr size_t kReadBytes = 256 * 1024;   // the decoder's read

enum class Scene { kOriginal, kSwapped, kBusier, kSmooth };

// A render-like image: noise in every pixel, so that most scanline bytes are copies.
std::vector<Pixel> Pixels(Scene scene) {
    std::vector<Pixel> px;
    uint32_t noise = 7;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1103515245u + 12345u;
            const float grain = scene == Scene::kSmooth ? 1.0f : 1.0f + float(noise >> 26) / 64;
            Pixel p = rgbe::FromFloat(float(x + 1) * grain, float(y + 20) * grain, 300.0f * grain);
            // The same runs and copies with red and blue swapped and every exponent byte 3
            // higher: the same size, with exponent bytes the original's tone table lacks.
            if (scene == Scene::kSwapped) p = {p.b, p.g, p.r, uint8_t(p.e + 3)};
            // Exponent bytes that change from pixel to pixel take copies instead of runs.
            if (scene == Scene::kBusier && x % 2)
                p = {uint8_t(p.r / 2), uint8_t(p.g / 2), uint8_t(p.b / 2), uint8_t(p.e + 1)};
            px.push_back(p);
        }
    }
    return px;
}

std::string Image(Scene scene) {
    return rgbe::Image(kWidth, kHeight, Pixels(scene));
}

// Where scanline row starts in Image(scene).
size_t RowOffset(Scene scene, int row) {
    const std::vector<Pixel> px = Pixels(scene);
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

// Where in a request the file is rewritten: at step (the reads-th read for kDataRead) of the
// given attempt, 1 or 2 (DecodeFile reads a changed file once more).
struct When {
    int attempt;
    DecodeStep step;
    int reads = 0;
};

// One rewrite: at when, the file's bytes become bytes, with a last-write time seconds after the
// original's (0: the original's own, as a rewrite within the timestamp resolution leaves it).
struct Rewrite {
    When when;
    std::string bytes;
    int seconds;
};

// The hook that carries out rewrites in the order of the decode's steps.
class Rewriter {
  public:
    Rewriter(std::string file, std::vector<Rewrite> rewrites)
        : file_(std::move(file)),
          rewrites_(std::move(rewrites)),
          original_time_(fs::last_write_time(file_)) {}

    void operator()(DecodeStep step) {
        if (step == DecodeStep::kMeasured) ++attempt_, reads_ = 0;
        if (step == DecodeStep::kDataRead) ++reads_;
        for (const Rewrite& r : rewrites_) {
            if (r.when.attempt != attempt_ || r.when.step != step) continue;
            if (step == DecodeStep::kDataRead && r.when.reads != reads_) continue;
            ASSERT_TRUE(rgbe::WriteFile(file_, r.bytes));
            fs::last_write_time(file_, original_time_ + std::chrono::seconds(r.seconds));
        }
    }

  private:
    std::string file_;
    std::vector<Rewrite> rewrites_;
    fs::file_time_type original_time_;
    int attempt_ = 0;
    int reads_ = 0;
};

// The bytes that a read overtaken by the rewrite to replacement at offset gives: the new
// version's, except that the original's stand from offset for half a read.
std::string TornBy(const std::string& original, const std::string& replacement, size_t offset) {
    std::string torn = replacement;
    const size_t end = std::min({offset + kReadBytes / 2, original.size(), torn.size()});
    if (offset < end) torn.replace(offset, end - offset, original, offset, end - offset);
    return torn;
}

TEST(Rewrite, EachRequestGivesOneVersionsFrameOrFailsUntouched) {
    const std::string original = Image(Scene::kOriginal);
    std::string damaged = original;
    damaged[RowOffset(Scene::kOriginal, 250) + 2] = 0x7F;  // marked, length far above the width
    std::string longer_header = Image(Scene::kSwapped);
    longer_header.insert(longer_header.find('\n') + 1, "SOFTWARE=the renderer, second pass\n");
    const struct {
        const char* name;
        std::string bytes;
    } replacements[] = {
        {"same size", Image(Scene::kSwapped)},
        {"longer", Image(Scene::kBusier)},
        {"shorter", Image(Scene::kSmooth)},
        {"longer header", longer_header},
        {"damaged", damaged},
        {"truncated", original.substr(0, RowOffset(Scene::kOriginal, 280) + 7)},
    };
    ASSERT_EQ(replacements[0].bytes.size(), original.size());
    ASSERT_GT(replacements[1].bytes.size(), original.size());
    ASSERT_LT(replacements[2].bytes.size(), original.size());
    const LookupPath fastest = FastestLookupPath();
    {
        const std::string file = WriteFixture("rewritten.hdr", original);
        GuardedFrame frame(size_t(kWidth) * kHeight);
        int reads = 0;
        DecodeFile(file.c_str(), kWidth, kHeight, {}, frame.data(), fastest,
                   [&](DecodeStep step) { reads += step == DecodeStep::kDataRead; });
        ASSERT_EQ(reads, 3) << "the original must take several reads, the last one its end";
    }
    const size_t data_offset = rgbe::Header(kWidth, kHeight).size();
    // Each setting on a lookup path and a thread count of its own: the frame is written only
    // after the file was checked, whichever path writes it, in one band or several.
    const struct {
        ToneSettings tone;
        LookupPath path;
        int threads;
    } settings[] = {{{0.0, 0.4545}, LookupPath::kScalar, 1},
                    {{300.0, 1.0}, fastest, 3},
                    {{0.0, 0.4545, 1.0}, fastest, 8}};

    for (const auto& [s, path, threads] : settings) {
        const DecodeResult before = Reference(original, s);
        ASSERT_EQ(before.result, kWidth * kHeight * 4);
        for (const auto& replacement : replacements) {
            const std::string& bytes = replacement.bytes;
            const DecodeResult after = Reference(bytes, s);
            ASSERT_NE(after.frame, before.frame);  // else a mix-up could not show
            // A size that differs tells the change by itself: those keep the original's time.
            const int later = bytes.size() == original.size() ? 1 : 0;
            const When kMeasured{1, DecodeStep::kMeasured}, first_read{1, DecodeStep::kDataRead, 1},
                second_read{1, DecodeStep::kDataRead, 2}, last_read{1, DecodeStep::kDataRead, 3};
            const struct {
                const char* name;
                std::vector<Rewrite> rewrites;
                const DecodeResult& expected;
            } cases[] = {
                {"between the header and the data", {{kMeasured, bytes, later}}, after},
                {"between the first and second read", {{first_read, bytes, later}}, after},
                {"between the second and third read", {{second_read, bytes, later}}, after},
                {"after the last read", {{last_read, bytes, later}}, after},
                {"inside the second read",
                 {{first_read, TornBy(original, bytes, data_offset + kReadBytes), later},
                  {second_read, bytes, later + 1}},
                 after},
                // Within the timestamp resolution a rewrite to the same size looks unchanged,
                // unless a read met the file's end before the length that the file now has.
                {"truncated and rewritten in the same tick",
                 {{first_read, bytes.substr(0, data_offset + kReadBytes + 1000), 0},
                  {second_read, bytes, 0}},
                 after},
                {"after the file was checked",
                 {{{1, DecodeStep::kSurveyed}, bytes, later}},
                 before},
                {"in both attempts",
                 {{kMeasured, bytes, 1}, {{2, DecodeStep::kMeasured}, original, 2}},
                 DecodeResult{-2, GuardedFrame(size_t(kWidth) * kHeight).Words()}},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(replacement.name) + ", " + c.name + ", path " +
                             std::to_string(int(path)) + ", threads " + std::to_string(threads));
                const std::string file = WriteFixture("rewritten.hdr", original);
                Rewriter rewriter(file, c.rewrites);
                GuardedFrame frame(size_t(kWidth) * kHeight);
                const DecodeOutcome outcome =
                    DecodeFile(file.c_str(), kWidth, kHeight, s, frame.data(), path, rewriter,
                               nullptr, threads);
                EXPECT_EQ(HostResult(outcome), c.expected.result);
                EXPECT_TRUE(frame.GuardsIntact());
                EXPECT_TRUE(frame.Words() == c.expected.frame);
            }
        }
    }
}

// A file that grows while it is read, as one being written: the data outgrows the buffer measured
// for it and moves to larger ones, again and again, while the scan that follows the reads on
// another thread goes over the bytes each read gave it. The change is told, and the grown file
// decoded whole, on one thread or several.
TEST(Rewrite, AFileThatGrowsWhileReadIsDecodedWhole) {
    const std::string whole = Image(Scene::kOriginal);
    const size_t data_offset = rgbe::Header(kWidth, kHeight).size();
    const DecodeResult expected = Reference(whole, {});
    const struct {
        const char* name;
        size_t data_before;  // the data's bytes when the file is measured
        When when;           // when it has grown whole
    } cases[] = {
        {"after it was measured", 5000, {1, DecodeStep::kMeasured}},
        {"after its first read", kReadBytes + 1000, {1, DecodeStep::kDataRead, 1}},
    };
    for (const auto& c : cases) {
        for (int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            const std::string file =
                WriteFixture("growing.hdr", whole.substr(0, data_offset + c.data_before));
            Rewriter rewriter(file, {{c.when, whole, 1}});
            GuardedFrame frame(size_t(kWidth) * kHeight);
            const DecodeOutcome outcome =
                DecodeFile(file.c_str(), kWidth, kHeight, {}, frame.data(), FastestLookupPath(),
                           rewriter, nullptr, threads);
            EXPECT_EQ(HostResult(outcome), expected.result);
            EXPECT_TRUE(frame.GuardsIntact());
            EXPECT_TRUE(frame.Words() == expected.frame);
        }
    }
}

}  // namespace
