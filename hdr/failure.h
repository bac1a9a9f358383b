#pragma once

// Why a frame could not be decoded. Inside the decoder every failure names its reason, so a
// test can tell which limit fired; the host sees -2 for all of them (Hdr::Decode).
enum class Failure {
    kNone,
    // The image's size, decided before anything is allocated.
    kNegativeSize,       // a width or height below 0
    kByteCountTooLarge,  // width * height * 4 does not fit the int result
    kUnaddressable,      // 16 bytes a pixel, or a scanline's window, past the address space
    kShorterThanRows,    // the file holds fewer than 4 bytes for each row it claims
    kSeek,               // the data's offset cannot be reached
    kRaised,             // an exception inside the decoder: in practice an allocation that failed
    // A scanline that breaks a limit (hdr/format/format.h).
    kLengthAboveWidth,  // its adaptive length exceeds the width
    kRunPastLength,     // a run passes the scanline's length
    kCopyPastLength,    // a copy passes the scanline's length
    kBeyondBytesRead,   // it needs bytes past the one read of the widest scanline
    kFileEndsEarly,     // it needs bytes past the end of the data
    kOldRunFirst,       // an old run with no pixel before it to repeat
    kOldRunPastWidth,   // an old run passes the width
    // The file as a whole.
    kFileChanged,  // it changed while it was read (Hdr::Unchanged): the bytes are no one version
    kOtherSize,    // its width or height is not the one asked for (DecodeFile)
    kOtherFormat,  // its FORMAT line names pixels other than RGBE or XYZE (Hdr::pixel_format)
};
