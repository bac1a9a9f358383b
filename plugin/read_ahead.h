#pragma once

// Reading the next image of a sequence ahead: while a frame of image i is decoded, a thread of the
// module reads the file of image i + 1 (header and data, hdr/image/pre_read.h) into the second
// block (plugin/kept_block.h), so that the frame of i + 1 decodes without waiting for its read.
//
// One read ahead for the module, kept between calls: it serves the request for the image it read,
// stays while the image whose frame asked for it is requested, and is stopped (between two reads
// of at most 256 KiB) and dropped at a request for any other path, or once it is older than
// kReadAheadAge. Keyed on the full path: a frame takes it only for the file at that path, and only
// where the file's stamp and header values are those it was read from (ReadOfVersion).
//
// The reader is one thread, started by the first read ahead while a handle is open, waiting
// between reads, ended and joined at the last close (EndReadAheadIfNoHandle); never while the
// module loads or unloads (made in place and never destroyed). A thread that cannot be started
// means no read ahead. The frame that starts a read waits for it to end before it returns
// (AwaitReadAhead): between the host's calls the module holds no file open and no lock, only the
// bytes read.

#include <cstddef>
#include <cstdint>

#include "hdr/image/pre_read.h"

// The most a frame's bytes read ahead may lag behind its request: from the moment the reader
// took the file's stamp (before its header) to the request that takes them. In forward playback
// they are about one frame old; a host that pauses and steps on reads afresh.
constexpr int64_t kReadAheadAge = 1000000000;  // ns

// At a request for a frame of the file at path (may be empty): when what is read ahead is of
// path, waits for its read to end and moves it into taken (unless older than kReadAheadAge);
// when it was asked for by a frame of path, leaves it; otherwise stops its read and drops it.
// Drops bytes older than kReadAheadAge in every case. taken is left as it was when nothing is
// moved into it.
void TakeReadAhead(const char* path, PreRead& taken);

// Starts reading the file at next (width x height pixels, as the clip's) ahead, for the frame of
// the image at current that is being decoded: nothing where read ahead is off, no handle is
// open, the reader cannot be started, or next is read ahead already; what was read ahead of
// another path is dropped first.
void StartReadAhead(const char* current, const char* next, int32_t width, int32_t height);

// Returns once no read runs (its bytes, if any, held): a frame that started a read ahead waits
// for it before it returns, so that no file stays open between the host's calls, where another
// program may delete or replace it (on Windows a file open for reading is not shared for
// deletion).
void AwaitReadAhead();

// With no handle open: stops the read, drops its bytes and ends and joins the reader. Called by
// each close, after KeptBlockHandleClosed.
void EndReadAheadIfNoHandle();

// Counts a frame that decoded from the bytes read ahead (taken.adopted).
void CountAdopted(const PreRead& taken);

// For tests and benchmarks alone, what they observe: the frames counted by CountAdopted since
// the process started; the bytes of data held read ahead once a read asked for has ended (0 for
// none: nothing asked for, dropped, or the read found nothing to take); whether the reader thread
// runs (waiting or reading).
int AdoptedReadAheads();
size_t ReadAheadBytes();
bool ReadAheadThreadRuns();

// For tests and benchmarks alone, what they change (the module's own: on, the monotonic clock):
// whether frames that follow start reads ahead (off drops nothing by itself); the clock ages are
// told by, in ns, or null for the monotonic clock.
void SetReadAheadOn(bool on);
void SetReadAheadClock(int64_t (*now)());
