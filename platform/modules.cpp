/*
 * Gives the Win32 module calls on top of the ELF loader. LoadLibraryA turns a name into full
 * paths, takes the first that exists, checks its headers and hands it to dlopen; the dlopen handle
 * itself is the HMODULE that GetProcAddress and FreeLibrary cast back. GetProcAddress accepts a
 * name or an ordinal, and finds ordinals by reading the export names out of the module's file and
 * sorting them. GetModuleFileNameA answers only for the running program, through /proc.
 */
#include "platform/modules.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

std::string current_directory()
{
    // With a null buffer glibc allocates one of the right size, which must be freed here.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return std::string();
    std::string result(cwd);
    std::free(cwd);
    return result;
}

// Empty when the system does not say (no /proc).
std::string executable_path()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        // readlink cuts a long path without an error and adds no terminator, so a result that
        // fills the buffer may be incomplete: the buffer doubles, 4096 to 8192 and on, until there
        // is room to spare.
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string executable_folder()
{
    const std::string path = executable_path();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string join(const std::string& folder, const std::string& name)
{
    // An unknown folder gives an empty path, which LoadLibraryA skips; going on would turn "a.so"
    // into "/a.so" in the root directory.
    if (folder.empty())
        return std::string();
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

link_map* module_map(void* handle)
{
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0)
        return nullptr;
    return map;
}

// "_name@N" -> "name"; anything else unchanged.
std::string undecorate_stdcall(const char* name)
{
    if (name[0] != '_')
        return name;
    const char* at = std::strrchr(name, '@');
    // "_Add@8" becomes "Add". "_@8" has no name between the marks and "_Add@" no number, so both
    // stay as they are, as does "_Add@8x" because of the loop below.
    if (!at || at == name + 1 || at[1] == '\0')
        return name;
    for (const char* p = at + 1; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return name;
    }
    return std::string(name + 1, at);
}

// Names of the symbols a module file defines for others, in name order.
bool read_export_names(const char* path, std::vector<std::string>& names)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::vector<unsigned char> image;
    unsigned char chunk[65536];
    size_t got;
    // 512 MiB. Reading stops once the image is larger, and the size test after the loop then
    // rejects the file.
    const size_t limit = 512u << 20;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        image.insert(image.end(), chunk, chunk + got);
        if (image.size() > limit)
            break;
    }
    std::fclose(file);
    if (image.size() > limit || image.size() < sizeof(ElfW(Ehdr)))
        return false;

    ElfW(Ehdr) header;
    std::memcpy(&header, image.data(), sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_shentsize != sizeof(ElfW(Shdr)))
        return false;
    // Copies one section header out, or returns false when the index or the header's bytes lie
    // outside the file. The memcpy avoids relying on the alignment of an offset taken from the
    // file.
    auto section = [&](size_t index, ElfW(Shdr)& out) {
        uint64_t offset = header.e_shoff + index * sizeof(ElfW(Shdr));
        if (index >= header.e_shnum || offset + sizeof(ElfW(Shdr)) > image.size())
            return false;
        std::memcpy(&out, image.data() + offset, sizeof(out));
        return true;
    };
    ElfW(Shdr) symtab;
    ElfW(Shdr) strtab;
    bool found = false;
    for (size_t i = 0; i < header.e_shnum && !found; ++i) {
        if (section(i, symtab) && symtab.sh_type == SHT_DYNSYM)
            found = true;
    }
    // sh_link of the dynamic symbol table is the index of the section with its names. Both tables
    // must lie inside the image, since the loop below reads them without further checks on the
    // file size.
    if (!found || !section(symtab.sh_link, strtab) || symtab.sh_entsize != sizeof(ElfW(Sym)) ||
        symtab.sh_offset + symtab.sh_size > image.size() ||
        strtab.sh_offset + strtab.sh_size > image.size())
        return false;

    size_t count = symtab.sh_size / sizeof(ElfW(Sym));
    for (size_t i = 0; i < count; ++i) {
        ElfW(Sym) sym;
        std::memcpy(&sym, image.data() + symtab.sh_offset + i * sizeof(ElfW(Sym)), sizeof(sym));
        // The 64-bit forms decode 32-bit symbols the same way.
        int bind = ELF64_ST_BIND(sym.st_info);
        int type = ELF64_ST_TYPE(sym.st_info);
        int visibility = ELF64_ST_VISIBILITY(sym.st_other);
        // Undefined symbols are imports from other modules, and the reserved indexes name no real
        // section; neither counts as an export here.
        if (sym.st_shndx == SHN_UNDEF || sym.st_shndx >= SHN_LORESERVE)
            continue;
        if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE)
            continue;
        if (type != STT_FUNC && type != STT_OBJECT && type != STT_GNU_IFUNC)
            continue;
        if (visibility != STV_DEFAULT && visibility != STV_PROTECTED)
            continue;
        if (sym.st_name >= strtab.sh_size)
            continue;
        const char* start = reinterpret_cast<const char*>(image.data() + strtab.sh_offset + sym.st_name);
        size_t max = strtab.sh_size - sym.st_name;
        size_t length = strnlen(start, max);
        // A length equal to max means no terminator before the end of the string table, so the
        // name is incomplete.
        if (length == 0 || length == max)
            continue;
        names.emplace_back(start, length);
    }
    // The order decides the ordinals in GetProcAddress. It is byte order, with capitals before
    // small letters, and a name that occurs twice counts once; otherwise each later name would
    // move up by one.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return true;
}

// The symbol when `module` itself defines it, not one of its dependencies.
void* own_symbol(void* module, const char* name)
{
    // dlsym on a handle also searches the libraries the module depends on. The address found is
    // therefore traced back to the object that contains it, and accepted only when its link map is
    // the module's own.
    void* symbol = dlsym(module, name);
    if (!symbol)
        return nullptr;
    link_map* own = module_map(module);
    Dl_info info;
    link_map* owner = nullptr;
    if (!own || !dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP))
        return nullptr;
    return owner == own ? symbol : nullptr;
}

bool read_at(int fd, uint64_t offset, void* out, size_t size)
{
    auto* bytes = static_cast<unsigned char*>(out);
    while (size > 0) {
        const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(offset));
        // pread may return fewer bytes than asked, so the loop goes on from there. 0 is the end of
        // the file: a partly filled structure counts as failure.
        if (got <= 0)
            return false;
        bytes += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

// The system loader maps segments past the end of a file cut short and the
// process dies of SIGBUS on first touch: a module file must be an object of
// this process's kind whose every segment's bytes lie inside the file.
bool platform::module_file_is_whole(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool whole = false;
    struct stat info {};
    ElfW(Ehdr) header{};
    if (fstat(fd, &info) == 0 && info.st_size >= 0 && read_at(fd, 0, &header, sizeof(header))) {
        const uint64_t size = static_cast<uint64_t>(info.st_size);
        const uint64_t table_end =
            header.e_phoff + static_cast<uint64_t>(header.e_phnum) * sizeof(ElfW(Phdr));
        // e_phoff < size is needed besides the test of table_end: it keeps the 64-bit sum from
        // wrapping round to a small value. In a 64-bit file with e_phoff 64 and 9 entries of 56
        // bytes the table ends at 568.
        whole = std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
                header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
                header.e_phentsize == sizeof(ElfW(Phdr)) && header.e_phnum > 0 && header.e_phoff < size &&
                table_end <= size;
        for (size_t i = 0; whole && i < header.e_phnum; ++i) {
            ElfW(Phdr) segment{};
            // Subtracting after the offset test cannot underflow, while offset plus length could
            // overflow. In a file of 1000 bytes a segment at 900 with 200 bytes fails, as only 100
            // are left. A loaded segment may be larger in memory than in the file, never smaller.
            if (!read_at(fd, header.e_phoff + i * sizeof(ElfW(Phdr)), &segment, sizeof(segment)) ||
                segment.p_offset > size || segment.p_filesz > size - segment.p_offset ||
                (segment.p_type == PT_LOAD && segment.p_filesz > segment.p_memsz))
                whole = false;
        }
    }
    close(fd);
    return whole;
}

HMODULE WINAPI LoadLibraryA(LPCSTR file_name)
{
    if (!file_name || !*file_name)
        return nullptr;
    std::string native = dusk_native_path(file_name);
    std::vector<std::string> candidates;
    // A name with a slash is tried at one place, relative to the current directory unless it is
    // absolute; a bare name is tried next to the executable first. Every path that results
    // contains a slash, so dlopen opens that very file and does not search the library path.
    if (native.find('/') != std::string::npos) {
        candidates.push_back(native[0] == '/' ? native : join(current_directory(), native));
    } else {
        candidates.push_back(join(executable_folder(), native));
        candidates.push_back(join(current_directory(), native));
    }
    for (const std::string& path : candidates) {
        if (path.empty() || access(path.c_str(), F_OK) != 0)
            continue;
        // The first file found is the module, as on Win32: no fallback past a
        // file that fails to load.
        if (!platform::module_file_is_whole(path))
            return nullptr;
        // RTLD_NOW resolves all function references during the load, so a missing one gives a null
        // handle here and not a crash at the first call. RTLD_LOCAL keeps the module's symbols
        // from serving libraries loaded later.
        return reinterpret_cast<HMODULE>(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    }
    return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR proc_name)
{
    if (!module || !proc_name)
        return nullptr;
    void* handle = reinterpret_cast<void*>(module);
    uintptr_t value = reinterpret_cast<uintptr_t>(proc_name);
    std::string symbol;
    // As on Win32, a pointer value up to 0xFFFF is an ordinal and must not be read as a string.
    if (value <= 0xFFFF) {
        link_map* map = module_map(handle);
        std::vector<std::string> names;
        if (!map || !map->l_name || !*map->l_name || !read_export_names(map->l_name, names))
            return nullptr;
        // Ordinals count from 1 in the sorted names: with exports Add, Init and Stop, 2 gives Init
        // and 4 fails. A new export shifts the ordinals of the names sorted after it.
        if (value == 0 || value > names.size())
            return nullptr;
        symbol = names[value - 1];
    } else {
        // Names starting with '?' are Microsoft C++ mangled names, which get null without a
        // lookup.
        if (proc_name[0] == '?' || proc_name[0] == '\0')
            return nullptr;
        symbol = undecorate_stdcall(proc_name);
    }
    return reinterpret_cast<FARPROC>(own_symbol(handle, symbol.c_str()));
}

BOOL WINAPI FreeLibrary(HMODULE module)
{
    if (!module)
        return FALSE;
    // dlclose drops one reference. A module loaded twice has the same handle both times and needs
    // two calls before it can be unloaded.
    return dlclose(reinterpret_cast<void*>(module)) == 0 ? TRUE : FALSE;
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size)
{
    if (module || !file_name || size == 0)
        return 0;
    const std::string path = executable_path();
    if (path.empty())
        return 0;
    // Equality counts as too small because the terminator needs a byte as well. For "/bin/app", 8
    // characters, size 5 stores "/bin" and returns 5, while size 9 stores it all and returns 8: a
    // result equal to size means the path was cut.
    if (path.size() >= size) {
        std::memcpy(file_name, path.data(), size - 1);
        file_name[size - 1] = '\0';
        return size;
    }
    std::memcpy(file_name, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
