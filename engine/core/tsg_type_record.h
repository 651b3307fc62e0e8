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

// The one record of class T. Every engine class has its record declared in
// tsg_type_records.h, whether or not the class itself exists yet.
template <class T>
extern const TsgTypeRecord TsgTypeOf;
