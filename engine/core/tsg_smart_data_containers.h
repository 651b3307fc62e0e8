/*
 * Holds typed element arrays and moves them between memory, a stream and display lines. An element
 * trait fixes the byte size, component order and text of one element; the array template builds
 * the base class's overrides on it, and the final classes choose the element type and add little
 * more than constructors. Load asks the stream for a checked count and, on a little-endian
 * machine, fills the vector straight from the stream's bytes through an iterator over unaligned
 * elements. Save writes the count and the components, and GetStreamedSize must predict exactly
 * those bytes.
 */
#pragma once
// The four element kinds of TsgSmartDataContainer. Included by
// tsg_smart_data_container.h; include that one.

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/core/tsg_smart_data_container.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_vector2f.h"
#include "engine/math/tsg_vector3f.h"

// How one element is streamed and described: its components in storage
// order, 4 bytes each.
template <class T>
struct TsgContainerElement;

// The general template is only declared, so an array kind whose element has no specialization here
// fails to compile.
template <>
struct TsgContainerElement<std::int32_t> {
    static constexpr std::size_t SIZE = 4;
    static void Read(TsgStream& stream, std::int32_t& v) { v = stream.ReadI32(); }
    static void Write(TsgStream& stream, const std::int32_t& v) { stream.WriteI32(v); }
    static TsgText Format(const std::int32_t& v, const char* sLabel) { return TsgFormatInt(v, sLabel); }
};
template <>
struct TsgContainerElement<TsgVector2f> {
    static constexpr std::size_t SIZE = 8;
    static void Read(TsgStream& stream, TsgVector2f& v)
    {
        // One statement per component keeps the stream order x, y; as arguments of a single call
        // the reads could run in either order.
        v.x = stream.ReadF32();
        v.y = stream.ReadF32();
    }
    static void Write(TsgStream& stream, const TsgVector2f& v)
    {
        stream.WriteF32(v.x);
        stream.WriteF32(v.y);
    }
    static TsgText Format(const TsgVector2f& v, const char* sLabel) { return TsgFormatVector2f(v, sLabel); }
};
template <>
struct TsgContainerElement<TsgVector3f> {
    // Three 4-byte floats make 12 bytes. ReadCount multiplies the stored count by this figure, so
    // it must stay equal to what Read takes and Write gives.
    static constexpr std::size_t SIZE = 12;
    static void Read(TsgStream& stream, TsgVector3f& v)
    {
        v.x = stream.ReadF32();
        v.y = stream.ReadF32();
        v.z = stream.ReadF32();
    }
    static void Write(TsgStream& stream, const TsgVector3f& v)
    {
        stream.WriteF32(v.x);
        stream.WriteF32(v.y);
        stream.WriteF32(v.z);
    }
    static TsgText Format(const TsgVector3f& v, const char* sLabel) { return TsgFormatVector3f(v, sLabel); }
};
template <>
struct TsgContainerElement<TsgColorRGB> {
    static constexpr std::size_t SIZE = 12;
    static void Read(TsgStream& stream, TsgColorRGB& c)
    {
        c.r = stream.ReadF32();
        c.g = stream.ReadF32();
        c.b = stream.ReadF32();
    }
    static void Write(TsgStream& stream, const TsgColorRGB& c)
    {
        stream.WriteF32(c.r);
        stream.WriteF32(c.g);
        stream.WriteF32(c.b);
    }
    static TsgText Format(const TsgColorRGB& c, const char* sLabel) { return TsgFormatColorRGB(c, sLabel); }
};

// Elements stored back to back at any alignment, read as T: lets a vector
// be filled from stream bytes in one pass, without zeroing it first.
template <class T>
class TsgStoredElements {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;

    explicit TsgStoredElements(const std::uint8_t* p) : m_p(p) {}
    // Answers a copy, because a T& to a misaligned address would be undefined behaviour; memcpy
    // builds the value whatever the address.
    T operator*() const
    {
        T value;
        std::memcpy(&value, m_p, sizeof(T));
        return value;
    }
    TsgStoredElements& operator++()
    {
        m_p += sizeof(T);
        return *this;
    }
    TsgStoredElements operator++(int)
    {
        TsgStoredElements old = *this;
        m_p += sizeof(T);
        return old;
    }
    TsgStoredElements& operator--()
    {
        m_p -= sizeof(T);
        return *this;
    }
    TsgStoredElements& operator-=(difference_type n) { return *this += -n; }
    TsgStoredElements& operator+=(difference_type n)
    {
        m_p += n * static_cast<difference_type>(sizeof(T));
        return *this;
    }
    TsgStoredElements operator+(difference_type n) const { return TsgStoredElements(*this) += n; }
    difference_type operator-(const TsgStoredElements& o) const
    {
        // Counted in elements: 36 bytes apart with a 12-byte T is 3. A vector's assign uses this
        // distance to allocate once before it copies.
        return (m_p - o.m_p) / static_cast<difference_type>(sizeof(T));
    }
    bool operator==(const TsgStoredElements& o) const { return m_p == o.m_p; }
    bool operator!=(const TsgStoredElements& o) const { return m_p != o.m_p; }
    bool operator<(const TsgStoredElements& o) const { return m_p < o.m_p; }

private:
    const std::uint8_t* m_p;
};

// The part every kind shares: the element array, its record and its lines.
// Kind is the final class, whose record the part answers.
template <class T, class Kind>
class TsgSmartArrayDataContainer : public TsgSmartDataContainer {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<Kind>; }

    using Element = T;
    // Stream size and memory size have to agree, since CopyData, GetElement and the little-endian
    // Load copy raw bytes; padding in T would stop the build at the assert below.
    static constexpr std::size_t ELEMENT_SIZE = TsgContainerElement<T>::SIZE;
    static_assert(sizeof(T) == ELEMENT_SIZE, "elements are copied as their components");

    // The array itself, for the geometry code that owns the container.
    std::vector<T>& GetArray() { return m_aData; }
    const std::vector<T>& GetArray() const { return m_aData; }
    int GetCount() const { return static_cast<int>(m_aData.size()); }

    const void* GetData() const override { return m_aData.empty() ? nullptr : m_aData.data(); }
    std::size_t GetByteSize() const override { return m_aData.size() * ELEMENT_SIZE; }
    std::size_t GetElementSize() const override { return ELEMENT_SIZE; }
    std::size_t CopyData(void* pDestination) const override
    {
        const std::size_t uSize = GetByteSize();
        if (uSize != 0) {
            std::memcpy(pDestination, m_aData.data(), uSize);
        }
        return uSize;
    }
    void GetElement(int iIndex, void* pOut) const override
    {
        // A negative index turns into a huge unsigned one, so at() throws for -1 just as it does
        // for an index equal to the count.
        std::memcpy(pOut, &m_aData.at(static_cast<std::size_t>(iIndex)), ELEMENT_SIZE);
    }

    // Reads what Save writes: the base part, a 4-byte count, then the elements. On a read error
    // the array ends up empty and the stream's error flag carries the failure to the loader.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override
    {
        TsgObject::Load(stream, pLink);
        // ReadCount refuses a negative count or one whose elements exceed the bytes left, and
        // answers 0: with 100 bytes left, 9 vectors of 12 bytes need 108 and fail before anything
        // is allocated.
        const std::int32_t iCount = stream.ReadCount(ELEMENT_SIZE);
        const auto uCount = static_cast<std::size_t>(iCount);
        if constexpr (std::endian::native == std::endian::little) {
            // The stored layout is the memory layout: one copy.
            const std::uint8_t* p = stream.ReadInPlace(uCount * ELEMENT_SIZE);
            m_aData.clear();
            if (p != nullptr) {
                // The iterator stands in for T pointers because p has whatever alignment the
                // records before it left.
                m_aData.assign(TsgStoredElements<T>(p), TsgStoredElements<T>(p + uCount * ELEMENT_SIZE));
            }
        } else {
            m_aData.assign(uCount, T{});
            for (T& element : m_aData) {
                TsgContainerElement<T>::Read(stream, element);
            }
        }
    }
    void Save(TsgStream& stream) const override
    {
        TsgObject::Save(stream);
        stream.WriteI32(GetCount());
        for (const T& element : m_aData) {
            TsgContainerElement<T>::Write(stream, element);
        }
    }
    // The 4 is the stored count. SaveToBuffer sums these sizes to allocate its buffer and fails
    // the save when the bytes written differ, so any change to Save needs the same change here.
    std::size_t GetStreamedSize() const override { return TsgObject::GetStreamedSize() + 4 + GetByteSize(); }
    std::size_t GetHeapSize() const override
    {
        const char* sName = GetName();
        return sizeof(Kind) + GetByteSize() + (sName != nullptr ? std::strlen(sName) + 1 : 0);
    }
    TsgStringTreePtr BuildStringTree(bool bFull) override
    {
        if (!bFull) {
            return std::make_unique<TsgStringTree>(&ExpandStringTree, this, getTypeRecord());
        }
        // One line for the type and name plus one per element, so element i sits at line i + 1.
        auto pTree = std::make_unique<TsgStringTree>(GetCount() + 1, 0, 1, 0);
        pTree->SetString(0, TsgFormatTypeName(getTypeRecord()->GetName(), GetName()));
        char sLabel[16];
        for (int i = 0; i < GetCount(); ++i) {
            std::snprintf(sLabel, sizeof(sLabel), "%d", i);
            pTree->SetString(i + 1, TsgContainerElement<T>::Format(m_aData[static_cast<std::size_t>(i)], sLabel));
        }
        pTree->SetChild(0, TsgSmartDataContainer::BuildStringTree(false));
        return pTree;
    }
    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull)
    {
        Kind* pContainer = TsgObject::CastTo<Kind>(pObject);
        // The qualified name calls this version directly, without virtual dispatch. An object that
        // does not cast to Kind gives no tree.
        return pContainer == nullptr ? nullptr : pContainer->TsgSmartArrayDataContainer::BuildStringTree(bFull);
    }

protected:
    TsgSmartArrayDataContainer() = default;
    // A count of 0 or less gives an empty array, where a negative one cast to size_t would ask for
    // an enormous vector.
    explicit TsgSmartArrayDataContainer(int iCount) : m_aData(iCount > 0 ? static_cast<std::size_t>(iCount) : 0) {}

    std::vector<T> m_aData;
};

// The record names TsgSmartDataContainer as its parent, passing over the array template;
// GetBufferTarget in the base tests for this record to choose the element array target.
TSG_TYPE_RECORD(TsgSmartIntDataContainer, TsgSmartDataContainer);

// Vertex indices (GL_ELEMENT_ARRAY_BUFFER_ARB); new elements are 0.
class TsgSmartIntDataContainer final : public TsgSmartArrayDataContainer<std::int32_t, TsgSmartIntDataContainer> {
public:
    TsgSmartIntDataContainer() = default;
    explicit TsgSmartIntDataContainer(int iCount) : TsgSmartArrayDataContainer(iCount) {}

    // The existing container, or a new empty one when there is none.
    static TsgSmartPointer<TsgSmartIntDataContainer> GetOrCreate(TsgSmartIntDataContainer* pExisting)
    {
        // The result holds a counted reference, so a new container lives as long as the caller
        // keeps it or hands it on; an existing one merely gains a count.
        return pExisting != nullptr ? pExisting : new TsgSmartIntDataContainer;
    }
};

TSG_TYPE_RECORD(TsgSmartVector2fDataContainer, TsgSmartDataContainer);

// Texture coordinates.
class TsgSmartVector2fDataContainer final : public TsgSmartArrayDataContainer<TsgVector2f, TsgSmartVector2fDataContainer> {
public:
    TsgSmartVector2fDataContainer() = default;
    explicit TsgSmartVector2fDataContainer(int iCount) : TsgSmartArrayDataContainer(iCount) {}
    static TsgSmartPointer<TsgSmartVector2fDataContainer> GetOrCreate(TsgSmartVector2fDataContainer* pExisting)
    {
        return pExisting != nullptr ? pExisting : new TsgSmartVector2fDataContainer;
    }
};

TSG_TYPE_RECORD(TsgSmartVector3fDataContainer, TsgSmartDataContainer);

// Positions and normals.
class TsgSmartVector3fDataContainer final : public TsgSmartArrayDataContainer<TsgVector3f, TsgSmartVector3fDataContainer> {
public:
    TsgSmartVector3fDataContainer() = default;
    explicit TsgSmartVector3fDataContainer(int iCount) : TsgSmartArrayDataContainer(iCount) {}
    static TsgSmartPointer<TsgSmartVector3fDataContainer> GetOrCreate(TsgSmartVector3fDataContainer* pExisting)
    {
        return pExisting != nullptr ? pExisting : new TsgSmartVector3fDataContainer;
    }
};

TSG_TYPE_RECORD(TsgSmartColorRGBDataContainer, TsgSmartDataContainer);

// Vertex colours.
class TsgSmartColorRGBDataContainer final : public TsgSmartArrayDataContainer<TsgColorRGB, TsgSmartColorRGBDataContainer> {
public:
    TsgSmartColorRGBDataContainer() = default;
    explicit TsgSmartColorRGBDataContainer(int iCount) : TsgSmartArrayDataContainer(iCount) {}
};

TSG_REGISTER_STREAM_CLASS(TsgSmartIntDataContainer)
TSG_REGISTER_STREAM_CLASS(TsgSmartVector2fDataContainer)
TSG_REGISTER_STREAM_CLASS(TsgSmartVector3fDataContainer)
TSG_REGISTER_STREAM_CLASS(TsgSmartColorRGBDataContainer)
