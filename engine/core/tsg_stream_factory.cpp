/*
 * Keeps one process-wide map from a class's name to its creators and type record. Registrations
 * fill it and lookups by name read it.
 */
#include "engine/core/tsg_stream_factory.h"

#include "engine/core/tsg_type_record.h"

namespace {

// Made on first use, so registrations from any file's static initialisation
// find it ready.
std::map<std::string, TsgStreamFactoryEntry>& factoryMap()
{
    static std::map<std::string, TsgStreamFactoryEntry> aMap;
    return aMap;
}

}  // namespace

bool registerStreamFactory(const TsgTypeRecord* pRecord, TsgLoadCreator pLoad, TsgDefaultCreator pDefault)
{
    // A second registration under the same name replaces the first entry. The record is read here,
    // so it must not be null.
    factoryMap()[pRecord->GetName()] = TsgStreamFactoryEntry{pLoad, pDefault, pRecord};
    return true;
}

const TsgStreamFactoryEntry* findStreamFactory(const char* sName)
{
    auto& aMap = factoryMap();
    auto it = aMap.find(sName);
    return it == aMap.end() ? nullptr : &it->second;
}

const std::map<std::string, TsgStreamFactoryEntry>& streamFactoryMap() { return factoryMap(); }
