/*
 * Wraps an anonymous memfd and its /proc/self/fd path in one object that owns the descriptor. The
 * bytes are written before the object is made, so a failed fill returns null and leaves nothing
 * open.
 */
#include "platform/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

struct MemoryFile {
    int iDescriptor = -1;
    // Room enough: the prefix takes 14 characters, a descriptor at most 10 digits, and the
    // terminator one.
    char sPath[32] = {};
};

namespace {

bool write_all(int fd, const char* bytes, size_t size)
{
    size_t written = 0;
    while (written < size) {
        // Writes may be partial, so the loop goes on from the count so far. Explicit offsets make
        // a rewrite start at 0 wherever the descriptor stands.
        const ssize_t n = pwrite(fd, bytes + written, size - written, off_t(written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += size_t(n);
    }
    return true;
}

}  // namespace

MemoryFile* create_memory_file(LPCSTR name, LPCVOID data, size_t size)
{
    if (!data && size != 0) {
        return nullptr;
    }
    const int fd = memfd_create(name ? name : "memory", MFD_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    if (!write_all(fd, static_cast<const char*>(data), size)) {
        close(fd);
        return nullptr;
    }
    auto* file = new MemoryFile;
    file->iDescriptor = fd;
    std::snprintf(file->sPath, sizeof file->sPath, "/proc/self/fd/%d", fd);
    return file;
}

bool rewrite_memory_file(MemoryFile* file, LPCVOID data, size_t size)
{
    if (!file || (!data && size != 0)) {
        return false;
    }
    // A failure after the truncation leaves the file empty or partly filled; the old bytes are
    // gone.
    return ftruncate(file->iDescriptor, 0) == 0 && write_all(file->iDescriptor, static_cast<const char*>(data), size);
}

LPCSTR memory_file_path(const MemoryFile* file)
{
    return file ? file->sPath : nullptr;
}

void close_memory_file(MemoryFile* file)
{
    if (!file) {
        return;
    }
    close(file->iDescriptor);
    delete file;
}
