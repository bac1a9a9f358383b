#pragma once

// The few Win32 calls and types the plug-in uses. Windows builds take the real ones; elsewhere
// small stand-ins with the same behaviour let the logic build and run under the native tests.

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shlwapi.h>

#else

#include <cstddef>
#include <cstdint>
#include <string>

using BOOL = int;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = unsigned int;
using SIZE_T = std::size_t;
using LPSTR = char*;
using LPCSTR = const char*;
using HGLOBAL = void*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HWND__;
using HWND = HWND__*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr UINT GMEM_FIXED = 0x0000;
constexpr DWORD BI_RGB = 0;

// The 40-byte header that describes an uncompressed device-independent bitmap.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the host reads the Windows layout");

// Only GMEM_FIXED: the result is the block's address. GlobalFree returns null on success.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalFree(HGLOBAL block);

// Only a null module (the process's executable). Copies at most size - 1 characters and a NUL;
// returns the length copied, or size when the name was cut, or 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR name, DWORD size);

// Paths are texts in code page 932, the host's: a byte 0x81-0x9F or 0xE0-0xFC that is not the
// last one leads a double-byte character, whose second byte is never a separator, even 0x5C
// ('\\'). Both '\\' and '/' separate folders.

// Removes the last path component and the separator before it, in place; a root ("C:\", "\",
// "/") keeps its separator. Returns TRUE when something was removed. Unlike the real call, '/'
// also ends a component: this system's own executable path, from GetModuleFileNameA, uses it.
BOOL PathRemoveFileSpecA(LPSTR path);

// Returns where the file name of path starts: after the last '\\', '/' or ':' that is followed
// by something other than a separator or the end, so "C:\dir\" gives "dir\"; path itself when
// there is none. Null gives null.
LPSTR PathFindFileNameA(LPCSTR path);

// Profile (INI) file access for one section and key; null section or key is not supported
// (reads give the default, writes fail). Names compare case-insensitively; values lose
// surrounding blanks and one pair of matching quotes. A read copies at most size - 1
// characters and returns the count copied. A write creates the file and section as needed,
// replaces the key's value and keeps every other line as it was; it returns FALSE when the
// file cannot be written. File names are paths as above.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_text, LPSTR out,
                               DWORD size, LPCSTR file_name);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file_name);

// TRUE for any existing file-system object, a folder included.
BOOL PathFileExistsA(LPCSTR path);

// 100-nanosecond intervals since 1601-01-01 (UTC), in two halves.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard };

// Only GetFileExInfoStandard: fills the WIN32_FILE_ATTRIBUTE_DATA at data for the file or
// folder at path and returns TRUE; FALSE when there is none. The stand-in fills the directory
// attribute, the last-write time (to the file system's resolution) and the size; the creation
// and last-access times stay 0.
BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, void* data);

// Appends the text to an in-process log that tests read with StandInTakeDebugOutput.
void OutputDebugStringA(LPCSTR text);

// Test hooks of the stand-ins.
// Makes GetModuleFileNameA report name; null restores the real executable's path.
void StandInSetModuleFileName(const char* name);
// Returns everything passed to OutputDebugStringA since the last call, and forgets it.
std::string StandInTakeDebugOutput();
// Makes PathFileExistsA ask hook instead of the file system; null restores the file system.
void StandInSetPathExists(BOOL (*hook)(LPCSTR path));

#endif
