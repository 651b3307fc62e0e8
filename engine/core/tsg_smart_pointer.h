#pragma once

#include <utility>

class TsgObject;

// Reference counting of TsgObject, defined with the object: the release that
// brings the count to 0 deletes the object.
void TsgAddReference(TsgObject* pObject);
void TsgReleaseReference(TsgObject* pObject);

// Intrusive counted pointer to a TsgObject (or a class derived from it).
// Every assignment takes the new reference before it drops the old one, so
// assigning an object that only the old one keeps alive is safe.
template <class T = TsgObject>
class TsgSmartPointer {
public:
    TsgSmartPointer() = default;
    TsgSmartPointer(T* pObject) : m_pObject(pObject) { Acquire(m_pObject); }  // NOLINT: implicit by design
    TsgSmartPointer(const TsgSmartPointer& other) : m_pObject(other.m_pObject) { Acquire(m_pObject); }
    TsgSmartPointer(TsgSmartPointer&& other) noexcept : m_pObject(std::exchange(other.m_pObject, nullptr)) {}
    template <class U>
    TsgSmartPointer(const TsgSmartPointer<U>& other) : m_pObject(other.Get())  // NOLINT
    {
        Acquire(m_pObject);
    }
    ~TsgSmartPointer() { Drop(m_pObject); }

    TsgSmartPointer& operator=(T* pObject)
    {
        if (pObject != m_pObject) {
            Acquire(pObject);
            T* pOld = std::exchange(m_pObject, pObject);
            Drop(pOld);
        }
        return *this;
    }
    TsgSmartPointer& operator=(const TsgSmartPointer& other) { return *this = other.m_pObject; }
    TsgSmartPointer& operator=(TsgSmartPointer&& other) noexcept
    {
        if (this != &other) {
            T* pOld = std::exchange(m_pObject, std::exchange(other.m_pObject, nullptr));
            Drop(pOld);
        }
        return *this;
    }

    void Reset() { *this = nullptr; }
    T* Get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    explicit operator bool() const { return m_pObject != nullptr; }
    bool operator==(const T* pObject) const { return m_pObject == pObject; }

private:
    static void Acquire(T* pObject)
    {
        if (pObject != nullptr) {
            TsgAddReference(pObject);
        }
    }
    static void Drop(T* pObject)
    {
        if (pObject != nullptr) {
            TsgReleaseReference(pObject);
        }
    }

    T* m_pObject = nullptr;
};
