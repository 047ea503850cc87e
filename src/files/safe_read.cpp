// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "safe_read.h"

#include <algorithm>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumarek {

namespace {

// Reads into bytes until the end of the file or one byte past the limit (a
// file may grow after its size was taken);
// `readSome` returns the bytes it read, 0 at the end, negative on an error.
template <typename ReadSome>
ReadStatus ReadUpTo(std::vector<unsigned char>& bytes, std::size_t limit, ReadSome readSome)
{
    constexpr std::size_t Step = 64 * 1024;
    for (;;) {
        const std::size_t have = bytes.size();
        if (have > limit)
            return ReadStatus::TooLarge;
        const std::size_t want = std::min(Step, limit + 1 - have);
        bytes.resize(have + want);
        const long long got = readSome(bytes.data() + have, want);
        bytes.resize(have + (got > 0 ? std::size_t(got) : 0));
        if (got < 0)
            return ReadStatus::CannotOpen;
        if (got == 0)
            return ReadStatus::Read;
    }
}

#ifdef _WIN32

std::wstring Wide(const std::string& utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

#endif

} // namespace

FileBytes ReadRegularFile(const std::string& fileName, std::size_t limit)
{
    FileBytes result;
#ifdef _WIN32
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS; a pipe or a
    // console opens, but is no disk file.
    const HANDLE file = CreateFileW(Wide(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return result;
    LARGE_INTEGER claimed{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &claimed)
        && std::uint64_t(claimed.QuadPart) > limit) {
        result.status = ReadStatus::TooLarge;
    } else if (GetFileType(file) == FILE_TYPE_DISK) {
        result.bytes.reserve(std::size_t(claimed.QuadPart) + 1);
        result.status = ReadUpTo(result.bytes, limit, [file](unsigned char* to, std::size_t count) -> long long {
            DWORD got = 0;
            return ReadFile(file, to, DWORD(count), &got, nullptr) ? (long long)got : -1;
        });
    }
    CloseHandle(file);
#else
    // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes.
    const int file = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0)
        return result;
    struct stat status {};
    const bool regular = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    if (regular && std::uint64_t(status.st_size) > limit) {
        result.status = ReadStatus::TooLarge;
    } else if (regular) {
        result.bytes.reserve(std::size_t(status.st_size) + 1);
        result.status = ReadUpTo(result.bytes, limit, [file](unsigned char* to, std::size_t count) -> long long {
            ssize_t got;
            do
                got = ::read(file, to, count);
            while (got < 0 && errno == EINTR);
            return got;
        });
    }
    ::close(file);
#endif
    if (result.status != ReadStatus::Read)
        result.bytes.clear();
    return result;
}

std::string CannotOpenText(const std::string& fileName) { return "Cannot open file " + fileName; }

} // namespace lumarek
