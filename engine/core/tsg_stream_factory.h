#pragma once

#include <map>
#include <string>

class TsgObject;
class TsgStream;
class TsgTypeRecord;
class TsgStreamLink;

// Creator pair of a streamable class: the load creator makes an object,
// its link record, and loads it from the stream; the default creator makes
// a default object. Either may answer none (abstract classes).
using TsgLoadCreator = TsgObject* (*)(TsgStream& stream);
using TsgDefaultCreator = TsgObject* (*)();

struct TsgStreamFactoryEntry {
    TsgLoadCreator m_pLoad = nullptr;
    TsgDefaultCreator m_pDefault = nullptr;
    // The class's record: the map is the list of the classes a program has.
    const TsgTypeRecord* m_pRecord = nullptr;
};

// Stores the pair under the record's name (the full class name); the map is
// created by the first registration. Answers true so that it can initialise
// a flag.
bool registerStreamFactory(const TsgTypeRecord* pRecord, TsgLoadCreator pLoad, TsgDefaultCreator pDefault);
// The pair of a class, or none.
const TsgStreamFactoryEntry* findStreamFactory(const char* sName);
const std::map<std::string, TsgStreamFactoryEntry>& streamFactoryMap();

// A new link record that the stream keeps for the object being loaded.
TsgStreamLink* TsgCreateStreamLink(TsgStream& stream, TsgObject* pObject);

template <class T>
TsgObject* TsgLoadCreate(TsgStream& stream)
{
    T* pObject = new T;
    pObject->Load(stream, TsgCreateStreamLink(stream, pObject));
    return pObject;
}
template <class T>
TsgObject* TsgDefaultCreate()
{
    return new T;
}
inline TsgObject* TsgLoadCreateNone(TsgStream&) { return nullptr; }
inline TsgObject* TsgDefaultCreateNone() { return nullptr; }

// Registration before the entry function runs, written after the class in
// its header: every program that includes the header knows the class, and
// every program that links the class's library does, through the library's
// own stream-class unit.
#define TSG_REGISTER_STREAM_CLASS(Class)                                                         \
    inline const bool g_bTsgStreamRegistered_##Class =                                           \
        registerStreamFactory(&TsgTypeOf<Class>, &TsgLoadCreate<Class>, &TsgDefaultCreateNone);
#define TSG_REGISTER_STREAM_CLASS_WITH_DEFAULT(Class)                                            \
    inline const bool g_bTsgStreamRegistered_##Class =                                           \
        registerStreamFactory(&TsgTypeOf<Class>, &TsgLoadCreate<Class>, &TsgDefaultCreate<Class>);
#define TSG_REGISTER_ABSTRACT_STREAM_CLASS(Class)                                                \
    inline const bool g_bTsgStreamRegistered_##Class =                                           \
        registerStreamFactory(&TsgTypeOf<Class>, &TsgLoadCreateNone, &TsgDefaultCreateNone);
