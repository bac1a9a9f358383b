#include "hdr/decode/decode.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "hdr/decode/xyz_passes.h"
#include "hdr/image/decoded_row.h"
#include "hdr/tone/clip.h"
#include "hdr/tone/exposure.h"
#include "hdr/tone/table.h"

namespace {

// A frame of at least this many pixels is split among threads when its caller lets the decoder
// choose: measured, 1280x720 frames gain a fifth to a third on 4 threads (natively and under
// Wine), smaller ones gain little or lose.
constexpr int64_t kThreadedPixels = 1280 * 720;
// The threads it takes then, where the processor has as many: 4, and 8 from half a 3840x2160
// frame, where 8 gain a tenth to a fifth more; at 1920x1080, 8 gain no more than 4.
constexpr int kDefaultThreads = 4;
constexpr int kLargeFrameThreads = 8;
constexpr int64_t kLargeFramePixels = 3840 * 2160 / 2;
// Each pass takes a frame's rows in this many stretches a thread, a stretch at a time, so that
// the first pass keeps up with the scan and leaves little after it, and the threads end each
// pass together where rows cost unevenly.
constexpr int kStretchesAThread = 16;

// What the first pass is for.
enum class SurveyFor {
    kFrame,       // a frame follows: the whole tone survey
    kWhitePoint,  // the image's white point alone: when clip decides it, the rest is skipped
};

// A stretch of the frame's rows: rows first to first + count - 1, the first one's scanline at
// position in the data.
struct RowBand {
    int32_t first;
    int32_t count;
    size_t position;
};

// Where the rows of a frame in bands start: for each band its first scanline's position in the
// data, then the position just past the last scanline. Empty for a frame in one band.
using BandStarts = std::vector<size_t>;

// The members from which one scans behind the caller's reads. With two, the caller reads and
// scans, and the other's first passes keep up with it: a scan on the other would leave all first
// passes to after the reads.
constexpr int kMembersToScanBehind = 3;

// The bytes the processor moves between its caches at once.
constexpr size_t kCacheLine = 64;

// Told to the bands' threads in place of a count of bands checked, or to the scan in place of a
// count of reads: the scan, or the caller's reading, stopped short.
constexpr int kScanStopped = INT_MAX;

// The caller's reads as it publishes them to a scan on another member: after each read, the
// bytes then held. A read may move the data to a larger buffer (a file that grew), but the one
// it leaves stays allocated and unchanged (keeps_moved), so bytes once published stay readable.
// Each read's buffer is stored before its size, and the size before last: whoever loads them
// in the other order finds a buffer that holds size bytes, and the final size with last.
struct PublishedReads {
    TeamCount reads;  // reads published, or kScanStopped: the caller stopped short
    std::atomic<const uint8_t*> bytes{nullptr};
    std::atomic<size_t> size{0};
    std::atomic<bool> last{false};    // no read follows the last one published
    std::atomic<bool> enough{false};  // the scan needs no more reads: it failed or checked all
    TeamCount judged;                 // 1 once the scan has ended, with failure set
    Failure failure = Failure::kNone;
};

// What the scan of a frame in bands finds, and whom it tells.
struct BandScan {
    BandStarts starts;
    // When set, called by the scan each time more bands have every scanline checked and held
    // in bytes no later read changes: with how many (from the first) and those bytes. The
    // starts up to that band's end are set.
    std::function<void(int checked, const HeldBytes& held)> checked;
    // Whether another member scans behind the caller's reads (ScanBehind), which the caller
    // publishes in reads; else the caller scans each read as it lands.
    bool behind = false;
    PublishedReads reads;
};

// A scan in progress: where it stands in the rows and the stretches it has told of.
struct RowScan {
    RowScan(ImageData& data, int32_t width, int32_t height, BandScan& scan)
        : reader(data, width), height(height), scan(scan) {}

    ScanlineReader reader;
    int32_t height;
    BandScan& scan;
    int32_t row = 0;  // the next scanline to check
    int scanned = 0;  // stretches whose every scanline is checked: starts up to it are set
    int told = 0;     // stretches told to scan.checked
};

// What one thread's first pass learns, and the row both of its passes decode into.
struct BandSurvey {
    BandSurvey(int32_t width, int64_t clip_pixels, double clip)
        : peaks(clip_pixels, clip), row(width) {}

    ToneSurvey tone;
    PeakCounts peaks;
    DecodedRow row;
};

DecodeOutcome Frame(Hdr& hdr, const ToneSettings& settings, uint32_t* out, LookupPath path,
                    const DecodeHook& hook, DataBlockSource* blocks, int threads,
                    ThreadSource* kept_threads);
int FrameBands(const Hdr& hdr, int threads);
Failure Survey(Hdr& hdr, const ToneSettings& settings, SurveyFor purpose, ImageSurvey& survey,
               BandScan& scan, const DecodeHook& hook, DataBlockSource* blocks);
Failure ReadAndCheck(Hdr& hdr, const ToneSettings& settings, SurveyFor purpose, ImageSurvey& survey,
                     BandScan& scan, const DecodeHook& hook, DataBlockSource* blocks);
Failure CheckSize(const Hdr& hdr, int64_t& remaining);
int64_t BytesFrom(std::FILE* file, int32_t offset);
Failure FirstPass(ImageData& data, int32_t width, int32_t height, const ToneSettings& settings,
                  SurveyFor purpose, ImageSurvey& survey);
Failure ScanRows(ImageData& data, int32_t width, int32_t height, BandScan& scan);
void Publish(PublishedReads& reads, const ImageData& data, bool last);
void ScanBehind(std::optional<ImageData>& data, int32_t width, int32_t height, BandScan& scan);
Failure ScanHeld(RowScan& rows, const HeldBytes& held, bool last);
RowBand BandRows(int32_t height, const BandStarts& starts, int band);
DecodeOutcome FrameInBands(Hdr& hdr, const ToneSettings& settings, uint32_t* out, LookupPath path,
                           const DecodeHook& hook, DataBlockSource* blocks, int bands,
                           ThreadSource* kept_threads);
void SurveyBand(ImageData& data, const HeldBytes& held, int32_t width, const RowBand& band,
                bool clipping, BandSurvey& survey);
float MergeBandSurveys(std::vector<BandSurvey>& bands, bool clipping, double clip,
                       ToneSurvey& tone);
size_t WriteFrame(const Hdr& hdr, const ToneSettings& settings, ImageSurvey& survey,
                  LookupPath path, uint32_t* out);
size_t WriteBand(ImageData& data, int32_t width, int32_t height, const RowBand& band,
                 const ToneTable& table, LookupPath path, const RowView& row, uint32_t* out);
void Reached(const DecodeHook& hook, DecodeStep step);

}  // namespace

int Hdr::Decode(double upper, double ex, uint32_t* out, double clip) {
    return HostResult(DecodeFrame(*this, ToneSettings{upper, ex, clip}, out));
}

DecodeOutcome DecodeFile(const char* path, int32_t width, int32_t height,
                         const ToneSettings& settings, uint32_t* out, LookupPath lookup,
                         const DecodeHook& hook, DataBlockSource* blocks, int threads,
                         ThreadSource* kept_threads) {
    try {
        DecodeOutcome outcome;
        for (int attempt = 0; attempt < 2; ++attempt) {
            Hdr hdr;
            hdr.Open(path);
            // The host's buffer holds width x height; another size would overflow or misfill
            // it. Read while a rewrite began, a header may give another size: a change too.
            if (hdr.width != width || hdr.height != height)
                outcome = {0,
                           hdr.Unchanged(0, false) ? Failure::kOtherSize : Failure::kFileChanged};
            else
                outcome = Frame(hdr, settings, out, lookup, hook, blocks, threads, kept_threads);
            if (outcome.failure != Failure::kFileChanged) break;
        }
        return outcome;
    } catch (...) {
        return {0, Failure::kRaised};
    }
}

DecodeOutcome DecodeFrame(Hdr& hdr, const ToneSettings& settings, uint32_t* out, LookupPath path,
                          const DecodeHook& hook, DataBlockSource* blocks, int threads,
                          ThreadSource* kept_threads) {
    try {
        return Frame(hdr, settings, out, path, hook, blocks, threads, kept_threads);
    } catch (...) {
        return {0, Failure::kRaised};
    }
}

Failure SurveyImage(Hdr& hdr, const ToneSettings& settings, ImageSurvey& survey,
                    const DecodeHook& hook, DataBlockSource* blocks) {
    BandScan one_band;
    try {
        return Survey(hdr, ExposedSettings(settings, hdr), SurveyFor::kFrame, survey, one_band,
                      hook, blocks);
    } catch (...) {
        return Failure::kRaised;
    }
}

Failure ImageWhitePoint(Hdr& hdr, const ToneSettings& settings, float& white,
                        DataBlockSource* blocks) {
    Failure failure;
    ImageSurvey survey;
    BandScan one_band;
    try {
        failure = Survey(hdr, ExposedSettings(settings, hdr), SurveyFor::kWhitePoint, survey,
                         one_band, {}, blocks);
    } catch (...) {
        failure = Failure::kRaised;
    }
    white = failure == Failure::kNone ? survey.white : 0.0f;
    return failure;
}

namespace {

// Both passes; nothing is written to out before the first has found every scanline good. The
// white point takes the exposure of the header read with the data: the version decoded.
DecodeOutcome Frame(Hdr& hdr, const ToneSettings& requested, uint32_t* out, LookupPath path,
                    const DecodeHook& hook, DataBlockSource* blocks, int threads,
                    ThreadSource* kept_threads) {
    if (!out || !hdr.file) return {};
    const ToneSettings settings = ExposedSettings(requested, hdr);
    const int bands = FrameBands(hdr, threads);
    if (bands > 1) return FrameInBands(hdr, settings, out, path, hook, blocks, bands, kept_threads);
    ImageSurvey survey;
    BandScan one_band;
    const Failure failure =
        Survey(hdr, settings, SurveyFor::kFrame, survey, one_band, hook, blocks);
    if (failure != Failure::kNone) return {0, failure};
    // Just past the last scanline, as a reader that went through the file would leave it.
    const size_t end = hdr.height > 0 ? WriteFrame(hdr, settings, survey, path, out) : 0;
    std::fseek(hdr.file, static_cast<long>(hdr.data_offset + int64_t(end)), SEEK_SET);
    return {hdr.width * hdr.height * 4, Failure::kNone};
}

// The bands a frame's rows are split into (threads as DecodeFrame takes it): 1 where the image
// has no pixels or is XYZE, and, left to the decoder, below kThreadedPixels.
int FrameBands(const Hdr& hdr, int threads) {
    if (hdr.pixel_format != PixelFormat::kRgbe || hdr.width <= 0 || hdr.height <= 0) return 1;
    int64_t wanted = threads;
    if (threads == kAutoThreads) {
        const int64_t pixels = int64_t{hdr.width} * hdr.height;
        if (pixels < kThreadedPixels) return 1;
        const int threads_for_size =
            pixels >= kLargeFramePixels ? kLargeFrameThreads : kDefaultThreads;
        // Where the runtime cannot tell the processor count (0), the size's count stands.
        const unsigned processors = std::thread::hardware_concurrency();
        wanted =
            processors > 0 ? std::min<int64_t>(threads_for_size, processors) : threads_for_size;
    }
    return int(std::clamp<int64_t>(wanted, 1, std::min<int64_t>(hdr.height, kMaxFrameThreads)));
}

// The first pass, then the file's stamp: bytes read while another program rewrote the file may
// hold parts of two versions, or one version's header with another's data: whatever they gave,
// they are not used.
Failure Survey(Hdr& hdr, const ToneSettings& settings, SurveyFor purpose, ImageSurvey& survey,
               BandScan& scan, const DecodeHook& hook, DataBlockSource* blocks) {
    const Failure failure = ReadAndCheck(hdr, settings, purpose, survey, scan, hook, blocks);
    const ImageData* data = survey.data ? &*survey.data : nullptr;
    const uint64_t read_end = data ? uint64_t(hdr.data_offset) + data->size : 0;
    if (!hdr.Unchanged(read_end, data && data->ended)) return Failure::kFileChanged;
    if (failure != Failure::kNone) return failure;
    Reached(hook, DecodeStep::kSurveyed);
    return Failure::kNone;
}

// The survey's steps up to its last read: for a frame in bands (scan.starts not empty) the scan
// alone.
Failure ReadAndCheck(Hdr& hdr, const ToneSettings& settings, SurveyFor purpose, ImageSurvey& survey,
                     BandScan& scan, const DecodeHook& hook, DataBlockSource* blocks) {
    // Pixels of another kind would show as colours they are not.
    if (hdr.pixel_format == PixelFormat::kOther) return Failure::kOtherFormat;
    if (hdr.width < 0 || hdr.height < 0) return Failure::kNegativeSize;
    // No rows, nothing to read, whatever the width: decided before any size limit, so that every
    // build agrees.
    if (hdr.height == 0) return Failure::kNone;
    int64_t remaining = 0;
    const Failure failure = CheckSize(hdr, remaining);
    if (failure != Failure::kNone) return failure;
    Reached(hook, DecodeStep::kMeasured);
    // No scanline reaches past height of the largest ones, nor past a file offset that a long
    // holds (the limit of the file's seeks).
    const int64_t limit =
        std::min({MaxScanlineBytes(hdr.width) * hdr.height, int64_t{LONG_MAX} - hdr.data_offset,
                  int64_t{PTRDIFF_MAX} - int64_t{kDataSlack}});
    if (std::fseek(hdr.file, hdr.data_offset, SEEK_SET) != 0) return Failure::kSeek;
    const int64_t guess = remaining >= 0 ? std::min(remaining, limit) : int64_t{1} << 20;
    survey.data.emplace(hdr.file, size_t(guess), size_t(limit), blocks);
    if (hook) survey.data->after_read = [&hook] { hook(DecodeStep::kDataRead); };
    if (hdr.pixel_format == PixelFormat::kXyze)
        return XyzFirstPass(*survey.data, hdr.width, hdr.height, settings,
                            purpose == SurveyFor::kFrame, survey.tone.maximum, survey.white);
    if (!scan.starts.empty()) return ScanRows(*survey.data, hdr.width, hdr.height, scan);
    return FirstPass(*survey.data, hdr.width, hdr.height, settings, purpose, survey);
}

// The limits of the image's size (rows above 0), decided before anything is allocated;
// remaining is set to the bytes after the header, -1 when they cannot be told.
Failure CheckSize(const Hdr& hdr, int64_t& remaining) {
    const int32_t width = hdr.width, height = hdr.height;
    // The byte count must fit the int result; compared by division, since two dimensions near
    // 2^31 make pixels * 4 overflow 64 bits.
    const int64_t pixels = int64_t{width} * height;
    if (pixels > INT32_MAX / 4) return Failure::kByteCountTooLarge;
    // Sizes the float-plane decoder could not address (16 bytes a pixel) stay refused, so the
    // result never depends on the decoder: the 32-bit address space's limit. It bounds a
    // scanline's window (8 bytes a pixel, and 4) too.
    if (pixels * 16 > int64_t{PTRDIFF_MAX}) return Failure::kUnaddressable;
    // A scanline with pixels takes at least 4 bytes (an adaptive header or a flat pixel): a file
    // too short for the rows its header claims fails before anything is allocated, so a few
    // bytes never cost the memory or time of the image they claim.
    remaining = BytesFrom(hdr.file, hdr.data_offset);
    if (width > 0 && remaining >= 0 && remaining < int64_t{kPixelBytes} * height)
        return Failure::kShorterThanRows;
    return Failure::kNone;
}

// Bytes from offset to the end of the file; -1 when the size cannot be told (past the range of
// a 32-bit long), and then no bound is drawn from it.
int64_t BytesFrom(std::FILE* file, int32_t offset) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    return size < 0 ? -1 : std::max<int64_t>(int64_t{size} - offset, 0);
}

// Reads every scanline of data once, checks it and adds it to survey.
Failure FirstPass(ImageData& data, int32_t width, int32_t height, const ToneSettings& settings,
                  SurveyFor purpose, ImageSurvey& survey) {
    const bool clipping = ClipApplies(settings.upper, settings.clip);
    PeakCounts peaks(clipping ? int64_t{width} * height : 0, settings.clip);
    const DecodedRow row(width);
    ScanlineReader reader(data, width);
    for (int32_t r = 0; r < height && !reader.Repeats(); ++r) {
        const Failure failure = reader.Next(row.view);
        if (failure != Failure::kNone) return failure;
        if (purpose == SurveyFor::kFrame || !clipping) SurveyRow(row.view, survey.tone);
        if (clipping) CountRowPeaks(row.view, peaks);
    }
    survey.white = clipping ? ClipWhitePoint(peaks, settings.clip) : survey.tone.maximum;
    return Failure::kNone;
}

// Reads the data in the first pass's reads and checks every scanline, without decoding one: the
// first failure in file order, or kNone with scan.starts filled. The checks run behind the reads
// on another member where scan.behind is set, and as each read lands where not. Stops reading
// once a scanline failed or all are checked, then tells scan.checked of the stretches left (the
// data then moves no more).
Failure ScanRows(ImageData& data, int32_t width, int32_t height, BandScan& scan) {
    data.keeps_moved = true;
    scan.starts.front() = 0;
    if (scan.behind) {
        for (bool last = false; !last;) {
            data.ReadTo(data.size + 1);
            last = data.ended || data.size == data.limit ||
                   scan.reads.enough.load(std::memory_order_relaxed);
            Publish(scan.reads, data, last);
        }
        scan.reads.judged.WaitFor(1);
        return scan.reads.failure;
    }
    RowScan rows(data, width, height, scan);
    while (true) {
        data.ReadTo(data.size + 1);
        const HeldBytes held{data.bytes.get(), data.size};
        const Failure failure = ScanHeld(rows, held, data.ended || data.size == data.limit);
        if (failure != Failure::kNone) return failure;
        if (rows.row == height) return ScanHeld(rows, held, true);
    }
}

// Publishes the bytes data holds after a read to the scan behind it; last: no read follows.
void Publish(PublishedReads& reads, const ImageData& data, bool last) {
    reads.bytes.store(data.bytes.get(), std::memory_order_release);
    reads.size.store(data.size, std::memory_order_release);
    reads.last.store(last, std::memory_order_release);
    reads.reads.Raise(reads.reads.Now() + 1);
}

// The scan behind the caller's reads, on another member: checks the scanlines as their bytes are
// published, tells the caller once it needs no more, and its failure (kRaised for what it
// throws) once it has ended. Where the caller stops short, it ends too.
void ScanBehind(std::optional<ImageData>& data, int32_t width, int32_t height, BandScan& scan) {
    PublishedReads& reads = scan.reads;
    int seen = reads.reads.WaitFor(1);
    if (seen == kScanStopped) return;
    // The data is in place before its first read is published; the scan reads nothing of it
    // but the bytes published.
    RowScan rows(*data, width, height, scan);
    Failure failure = Failure::kNone;
    size_t fetched = 0;  // bytes asked into this core's caches
    try {
        while (true) {
            const bool last = reads.last.load(std::memory_order_acquire);
            const size_t size = reads.size.load(std::memory_order_acquire);
            const HeldBytes held{reads.bytes.load(std::memory_order_acquire), size};
            // The caller's core wrote these bytes: asking for a read's lines at once (into the
            // second-level cache), rather than one by one as the scan reaches them, overlaps
            // their moves to this core.
            for (; fetched < size; fetched += kCacheLine)
                __builtin_prefetch(held.bytes + fetched, 0, 2);
            failure = ScanHeld(rows, held, last);
            if (failure != Failure::kNone || rows.row == height)
                reads.enough.store(true, std::memory_order_relaxed);
            if (failure != Failure::kNone || last) break;
            seen = reads.reads.WaitFor(seen + 1);
            if (seen == kScanStopped) return;
        }
    } catch (...) {
        failure = Failure::kRaised;
        reads.enough.store(true, std::memory_order_relaxed);
    }
    reads.failure = failure;
    reads.judged.Raise(1);
}

// Checks the scanlines whose largest encoding lies in held, or every one left where last (no
// read follows): kNone while all were good, else the first one's failure. Tells scan.checked of
// the stretches whose scanlines' largest encodings and the slack after them lie in held (or
// last): no later read writes there, and the buffers the data leaves are kept, so the bands'
// threads may decode them while the data is read on.
Failure ScanHeld(RowScan& rows, const HeldBytes& held, bool last) {
    ScanlineReader& reader = rows.reader;
    BandStarts& starts = rows.scan.starts;
    const size_t largest = size_t(MaxScanlineBytes(reader.width));
    while (rows.row < rows.height && (last || held.size - reader.position >= largest)) {
        const Failure failure = reader.Skip(held);
        if (failure != Failure::kNone) return failure;
        const RowBand band = BandRows(rows.height, starts, rows.scanned);
        if (++rows.row == band.first + band.count) starts[size_t(++rows.scanned)] = reader.position;
    }
    int told = rows.told;
    while (told < rows.scanned &&
           (last || held.size >= starts[size_t(told + 1)] + largest + kDataSlack))
        ++told;
    if (told > rows.told && rows.scan.checked) rows.scan.checked(told, held);
    rows.told = told;
    return Failure::kNone;
}

// The rows of band (0 to starts.size() - 2): as near an equal share as whole rows make.
RowBand BandRows(int32_t height, const BandStarts& starts, int band) {
    const int64_t bands = int64_t(starts.size()) - 1;
    const int32_t first = int32_t(height * band / bands);
    const int32_t next = int32_t(height * (band + 1) / bands);
    return RowBand{first, next - first, starts[size_t(band)]};
}

// Both passes on a team of threads (kept_threads' where it lends them), the rows in stretches
// that each member takes one at a time. The caller (member 0) reads the data and takes the
// file's stamp (Survey, with its hook); the scan, which checks every scanline and finds where
// each stretch starts, runs behind its reads on member 1 from kMembersToScanBehind members, else
// on the caller. Each stretch's first pass (which can no longer fail) starts as soon as the scan
// has checked it and its bytes can no longer move; then the members' surveys merged, the table's
// rows, its words (by the caller), and each stretch's second pass. What the frame needs beyond
// the data is allocated once the scan has found the first stretch good. The host's buffer is
// written only in the second passes, which run only where everything before them succeeded; an
// exception on the caller's part is raised again once every thread has ended.
DecodeOutcome FrameInBands(Hdr& hdr, const ToneSettings& settings, uint32_t* out, LookupPath path,
                           const DecodeHook& hook, DataBlockSource* blocks, int bands,
                           ThreadSource* kept_threads) {
    const int32_t width = hdr.width, height = hdr.height;
    const int stretches = int(std::min<int64_t>(height, int64_t{bands} * kStretchesAThread));
    const bool clipping = ClipApplies(settings.upper, settings.clip);
    const int64_t clip_pixels = clipping ? int64_t{width} * height : 0;
    const float exponent = static_cast<float>(settings.ex);
    ImageSurvey survey;
    BandScan scan;
    scan.starts.resize(size_t(stretches) + 1);
    std::vector<HeldBytes> held(static_cast<size_t>(stretches));  // as the scan told them
    TeamCount checked;                                            // stretches told, or kScanStopped
    std::atomic<int> next_surveyed{0}, next_written{0};
    std::vector<BandSurvey> member_surveys;
    ToneTable table;
    Failure failure = Failure::kNone;
    std::exception_ptr raised;
    float scale = 0.0f;
    LookupPath taken = path;
    // Runs part on the caller alone; whatever it throws ends the frame once all have ended.
    const auto on_caller = [&raised](int member, const auto& part) {
        if (member != 0 || raised) return;
        try {
            part();
        } catch (...) {
            raised = std::current_exception();
        }
    };
    RunTeam(
        bands,
        [&](int member, int members, Team& team) {
            on_caller(member, [&] {
                scan.checked = [&](int now, const HeldBytes& bytes) {
                    if (member_surveys.empty()) {
                        member_surveys.reserve(size_t(members));
                        for (int m = 0; m < members; ++m)
                            member_surveys.emplace_back(width, clip_pixels, settings.clip);
                    }
                    for (int s = checked.Now(); s < now; ++s) held[size_t(s)] = bytes;
                    checked.Raise(now);
                };
                scan.behind = members >= kMembersToScanBehind;
                failure = Survey(hdr, settings, SurveyFor::kFrame, survey, scan, hook, blocks);
                if (failure != Failure::kNone) return;
                table.bytes.reset(new uint8_t[256 * 256]);
            });
            if (member == 0 && (failure != Failure::kNone || raised)) {
                scan.reads.reads.Raise(kScanStopped);
                checked.Raise(kScanStopped);
            }
            if (member == 1 && members >= kMembersToScanBehind)
                ScanBehind(survey.data, width, height, scan);
            for (int s = next_surveyed.fetch_add(1, std::memory_order_relaxed);
                 s < stretches && checked.WaitFor(s + 1) != kScanStopped;
                 s = next_surveyed.fetch_add(1, std::memory_order_relaxed))
                SurveyBand(*survey.data, held[size_t(s)], width, BandRows(height, scan.starts, s),
                           clipping, member_surveys[size_t(member)]);
            team.Wait();
            if (failure != Failure::kNone || raised) return;
            ImageData& data = *survey.data;
            on_caller(member, [&] {
                survey.white =
                    MergeBandSurveys(member_surveys, clipping, settings.clip, survey.tone);
                scale = WhiteScale(survey.white, settings.upper);
            });
            team.Wait();
            BuildToneRows(survey.tone.seen, scale, exponent, member, members, table.bytes.get());
            team.Wait();
            on_caller(member, [&] { taken = FramePath(path, survey.tone.seen, table); });
            team.Wait();
            if (raised) return;
            for (int s = next_written.fetch_add(1, std::memory_order_relaxed); s < stretches;
                 s = next_written.fetch_add(1, std::memory_order_relaxed))
                WriteBand(data, width, height, BandRows(height, scan.starts, s), table, taken,
                          member_surveys[size_t(member)].row.view, out);
        },
        kept_threads);
    if (raised) std::rethrow_exception(raised);
    if (failure != Failure::kNone) return {0, failure};
    // Just past the last scanline, as a reader that went through the file would leave it.
    std::fseek(hdr.file, static_cast<long>(hdr.data_offset + int64_t(scan.starts.back())),
               SEEK_SET);
    return {width * height * 4, Failure::kNone};
}

// A stretch's first pass over good scanlines held in held, added to survey: its tone and, when
// clipping, its counts.
void SurveyBand(ImageData& data, const HeldBytes& held, int32_t width, const RowBand& band,
                bool clipping, BandSurvey& survey) {
    ScanlineReader reader(data, width);
    reader.position = band.position;
    for (int32_t r = 0; r < band.count; ++r) {
        reader.NextHeld(survey.row.view, held);
        SurveyRow(survey.row.view, survey.tone);
        if (clipping) CountRowPeaks(survey.row.view, survey.peaks);
    }
}

// The members' surveys as one first pass over all their rows would have made them, into tone (the
// first one's counts gather the others'); returns the image's white point.
float MergeBandSurveys(std::vector<BandSurvey>& bands, bool clipping, double clip,
                       ToneSurvey& tone) {
    PeakCounts& peaks = bands.front().peaks;
    tone = ToneSurvey{};
    for (BandSurvey& band : bands) {
        tone.maximum = std::max(tone.maximum, band.tone.maximum);
        for (int e = 0; e < 256; ++e) tone.seen[e] = tone.seen[e] || band.tone.seen[e];
        if (clipping && &band != &bands.front()) MergePeakCounts(band.peaks, peaks);
    }
    return clipping ? ClipWhitePoint(peaks, clip) : tone.maximum;
}

// The second pass: the same bytes again, all known good, so nothing here fails once the tables
// and the row are allocated. Returns the bytes the scanlines occupied.
size_t WriteFrame(const Hdr& hdr, const ToneSettings& settings, ImageSurvey& survey,
                  LookupPath path, uint32_t* out) {
    const float scale = WhiteScale(survey.white, settings.upper);
    const float exponent = static_cast<float>(settings.ex);
    // Converted values have no exponent bytes and mantissas to index tables by.
    if (hdr.pixel_format == PixelFormat::kXyze)
        return WriteXyzFrame(*survey.data, hdr.width, hdr.height, scale, exponent,
                             XyzLanesFor(path), out);
    ToneTable table;
    table.bytes.reset(new uint8_t[256 * 256]);
    BuildToneTable(survey.tone.seen, scale, exponent, table.bytes.get());
    const LookupPath taken = FramePath(path, survey.tone.seen, table);
    const DecodedRow row(hdr.width);
    return WriteBand(*survey.data, hdr.width, hdr.height, RowBand{0, hdr.height, 0}, table, taken,
                     row.view, out);
}

// Decodes the rows of band into row, a row of width pixels, and writes them through the tables,
// bottom-up in a frame of height rows; returns where the scanline after the band starts. A row
// needs only its own scanline, the tables and the data, which its first pass read to the end:
// bands on threads of their own, each with its own row, read the data and write their own rows.
size_t WriteBand(ImageData& data, int32_t width, int32_t height, const RowBand& band,
                 const ToneTable& table, LookupPath path, const RowView& row, uint32_t* out) {
    ScanlineReader reader(data, width);
    reader.position = band.position;
    for (int32_t r = band.first; r < band.first + band.count && !reader.Repeats(); ++r) {
        reader.NextHeld(row);
        ToneMapRow(row, table, out + (int64_t{height} - 1 - r) * width, path);
    }
    return reader.position;
}

void Reached(const DecodeHook& hook, DecodeStep step) {
    if (hook) hook(step);
}

}  // namespace
