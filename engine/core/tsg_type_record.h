#pragma once

// Run-time type of an engine class: its base's record and its full name
// ("Tsg" + class name), which is also the class's stream name. Records are
// compared by address, never by name.
class TsgTypeRecord {
public:
    constexpr TsgTypeRecord(const TsgTypeRecord* pBase, const char* sName) : m_pBase(pBase), m_sName(sName) {}
    TsgTypeRecord(const TsgTypeRecord&) = delete;
    TsgTypeRecord& operator=(const TsgTypeRecord&) = delete;

    const TsgTypeRecord* GetBase() const { return m_pBase; }
    const char* GetName() const { return m_sName; }

    // Whether this record is pRecord or derives from it.
    bool IsDerivedFrom(const TsgTypeRecord* pRecord) const
    {
        for (const TsgTypeRecord* p = this; p != nullptr; p = p->m_pBase) {
            if (p == pRecord) {
                return true;
            }
        }
        return false;
    }

private:
    const TsgTypeRecord* m_pBase;
    const char* m_sName;
};

// The one record of class T. Every engine class declares its record in its
// own header, before the class, with TSG_TYPE_RECORD(class, base): the class
// tree is what the classes say, and a library names only the records of the
// classes it can see. Records are constant-initialised, so they exist
// before any code runs. A record of a class no header declares is a link
// error, never a second record.
template <class T>
extern const TsgTypeRecord TsgTypeOf;

class TsgObject;
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgObject>{nullptr, "TsgObject"};

#define TSG_TYPE_RECORD(Class, Base) \
    class Class;                     \
    template <>                      \
    inline constexpr TsgTypeRecord TsgTypeOf<Class> { &TsgTypeOf<Base>, #Class }
