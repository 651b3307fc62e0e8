#pragma once

#include <cstddef>

#include "engine/core/tsg_smart_pointer.h"

class TsgObject;

// A counted link from one engine object (its holder) to another: it keeps
// its target alive as TsgSmartPointer does, and while it names one, both
// ends list it, so an object knows every object that holds it and every
// object it holds. The linking calls decide loops and second holders from
// these lists (engine/core/tsg_link_check.h); nothing else does.
class TsgHeldLink {
public:
    TsgHeldLink(const TsgHeldLink&) = delete;
    TsgHeldLink& operator=(const TsgHeldLink&) = delete;

    TsgObject* GetHolder() const { return m_pHolder; }
    TsgObject* GetTarget() const { return m_pTarget; }
    // The next link to the same target, and from the same holder.
    const TsgHeldLink* GetNextToTarget() const { return m_pNextIn; }
    const TsgHeldLink* GetNextOfHolder() const { return m_pNextOut; }

protected:
    explicit TsgHeldLink(TsgObject* pHolder) : m_pHolder(pHolder) {}
    ~TsgHeldLink() { Hold(nullptr, nullptr); }
    // Takes the new target (counted) before it lets the old one go, so that
    // a target only the old one keeps alive is safe. Defined with the
    // object, whose lists these are.
    void Hold(TsgObject* pTarget, void* pTyped);
    void* GetTyped() const { return m_pTyped; }

private:
    void Unlist();
    void List();

    TsgObject* m_pHolder;
    TsgObject* m_pTarget = nullptr;
    // The target as the holder's type, kept apart so that no cast from
    // TsgObject is needed where the type is only declared.
    void* m_pTyped = nullptr;
    TsgHeldLink* m_pPreviousIn = nullptr;
    TsgHeldLink* m_pNextIn = nullptr;
    TsgHeldLink* m_pPreviousOut = nullptr;
    TsgHeldLink* m_pNextOut = nullptr;
};

// A held link to a T, read like a counted pointer. It belongs to its
// holder for life: assigning one to another copies the target only.
template <class T>
class TsgHeldPointer : public TsgHeldLink {
public:
    explicit TsgHeldPointer(TsgObject* pHolder) : TsgHeldLink(pHolder) {}
    TsgHeldPointer(TsgObject* pHolder, T* pTarget) : TsgHeldLink(pHolder) { Hold(pTarget, pTarget); }
    TsgHeldPointer(const TsgHeldPointer& other) : TsgHeldLink(other.GetHolder()) { Hold(other.GetTarget(), other.GetTyped()); }
    ~TsgHeldPointer() = default;

    TsgHeldPointer& operator=(const TsgHeldPointer& other)
    {
        if (this != &other) {
            Hold(other.GetTarget(), other.GetTyped());
        }
        return *this;
    }
    TsgHeldPointer& operator=(T* pObject)
    {
        Hold(pObject, pObject);
        return *this;
    }
    TsgHeldPointer& operator=(const TsgSmartPointer<T>& sp) { return *this = sp.Get(); }

    void Reset() { Hold(nullptr, nullptr); }
    T* Get() const { return static_cast<T*>(GetTyped()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return GetTyped() != nullptr; }
    bool operator==(const T* pObject) const { return Get() == pObject; }
    operator TsgSmartPointer<T>() const { return Get(); }  // NOLINT: implicit by design
};
