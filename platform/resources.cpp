#include "platform/resources.h"

#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <utility>

struct HRSRC__ {
    const void* pData;
    DWORD uSize;
};

namespace {

// Integer IDs and "#N" become "#N" with N in decimal; other names capitals.
// An empty key stands for no name.
std::string resource_key(LPCSTR name)
{
    if (!name)
        return std::string();
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    std::string key(name);
    if (key.size() > 1 && key[0] == '#') {
        unsigned long value = 0;
        size_t i = 1;
        for (; i < key.size() && std::isdigit(static_cast<unsigned char>(key[i])) && value <= 0xFFFF; ++i)
            value = value * 10 + static_cast<unsigned long>(key[i] - '0');
        if (i == key.size() && value <= 0xFFFF)
            return "#" + std::to_string(value);
    }
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

struct Table {
    std::mutex mutex;
    // Map nodes never move, so a resource handle is the address of its value.
    std::map<std::pair<std::string, std::string>, HRSRC__> entries;
};

// Built on first use: registrations run during static initialisation, in an
// order between files that nothing fixes.
Table& table()
{
    static Table instance;
    return instance;
}

}  // namespace

HRSRC WINAPI FindResourceA(HMODULE, LPCSTR name, LPCSTR type)
{
    std::string type_key = resource_key(type);
    std::string name_key = resource_key(name);
    if (type_key.empty() || name_key.empty())
        return nullptr;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto found = t.entries.find({type_key, name_key});
    return found == t.entries.end() ? nullptr : &found->second;
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource)
{
    return resource ? const_cast<void*>(resource->pData) : nullptr;
}

LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) { return resource ? resource->uSize : 0; }

BOOL dusk_register_resource(LPCSTR type, LPCSTR name, const void* data, DWORD size)
{
    std::string type_key = resource_key(type);
    std::string name_key = resource_key(name);
    if (type_key.empty() || name_key.empty() || !data)
        return FALSE;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.entries.emplace(std::make_pair(type_key, name_key), HRSRC__{data, size}).second ? TRUE : FALSE;
}
