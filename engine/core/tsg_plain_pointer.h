#pragma once

#include <cstddef>

class TsgObject;

// A link that does not keep its object alive, and reads none once that
// object is gone: every object lists the plain links to it and clears them
// as it ends, so a holder that outlives what it links never sees it freed.
class TsgPlainLink {
public:
    TsgPlainLink(const TsgPlainLink&) = delete;
    TsgPlainLink& operator=(const TsgPlainLink&) = delete;

protected:
    TsgPlainLink() = default;
    ~TsgPlainLink() { Link(nullptr, nullptr); }
    // Leaves the old object's list and joins the new one's. Defined with
    // the object, whose list this is.
    void Link(TsgObject* pObject, void* pTyped);
    void LinkAs(const TsgPlainLink& other) { Link(other.m_pObject, other.m_pTyped); }
    void* GetTyped() const { return m_pTyped; }

private:
    friend class TsgObject;
    TsgObject* m_pObject = nullptr;
    // The object as the holder's type, kept apart so that no cast from
    // TsgObject is needed where the type is only declared.
    void* m_pTyped = nullptr;
    TsgPlainLink* m_pPrevious = nullptr;
    TsgPlainLink* m_pNext = nullptr;
};

// A plain link to a T, read like a T*.
template <class T = TsgObject>
class TsgPlainPointer : private TsgPlainLink {
public:
    TsgPlainPointer() = default;
    TsgPlainPointer(std::nullptr_t) {}                    // NOLINT: implicit by design
    TsgPlainPointer(T* pObject) { Link(pObject, pObject); }  // NOLINT: implicit by design
    TsgPlainPointer(const TsgPlainPointer& other) : TsgPlainLink() { LinkAs(other); }
    ~TsgPlainPointer() = default;

    TsgPlainPointer& operator=(const TsgPlainPointer& other)
    {
        if (this != &other) {
            LinkAs(other);
        }
        return *this;
    }
    TsgPlainPointer& operator=(T* pObject)
    {
        Link(pObject, pObject);
        return *this;
    }

    T* Get() const { return static_cast<T*>(GetTyped()); }
    operator T*() const { return Get(); }  // NOLINT: implicit by design
    T* operator->() const { return Get(); }
};
