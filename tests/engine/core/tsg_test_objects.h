/*
 * Two streamable object classes for round-trip tests, one holding links to other objects and one
 * ending in a string. In both, Save and Load go through the same fields in the same order, base
 * class first. Links take two steps: Load only notes the ids in the TsgStreamLink, and
 * ResolveLinks turns them into pointers later. CollectForSave walks the same links before saving.
 */
#pragma once
// Small streamable classes for the stream tests: a holder with one counted
// and one plain link, as every engine class with references has.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_stream.h"

class TsgTestHolder;
class TsgTestText;
// The forward declarations let both records be specialized before the class bodies name them in
// getTypeRecord.
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgTestHolder>{&TsgTypeOf<TsgObject>, "TsgTestHolder"};
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgTestText>{&TsgTypeOf<TsgObject>, "TsgTestText"};

class TsgTestHolder : public TsgObject {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgTestHolder>; }
    void Load(TsgStream& stream, TsgStreamLink* pLink) override
    {
        TsgObject::Load(stream, pLink);
        m_iValue = stream.ReadI32();
        // Only the id is read here. The child's id is noted before the back pointer's, and
        // ResolveLinks must take them in this order.
        stream.AddCountedLink<TsgObject>(pLink, stream.ReadU32(), TsgLinkRole::PART);
        pLink->AddId(stream.ReadU32());
    }
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override
    {
        TsgObject::ResolveLinks(stream, pLink);
        m_spChild = stream.GetCountedFromMapAs<TsgObject>(pLink);
        m_pBack = stream.GetFromMap(pLink->GetNextId());
    }
    bool CollectForSave(TsgStream& stream) override
    {
        // When the base returns false the links are not followed.
        if (!TsgObject::CollectForSave(stream)) {
            return false;
        }
        if (m_spChild) {
            m_spChild->CollectForSave(stream);
        }
        if (m_pBack != nullptr) {
            m_pBack->CollectForSave(stream);
        }
        return true;
    }
    void Save(TsgStream& stream) const override
    {
        TsgObject::Save(stream);
        stream.WriteI32(m_iValue);
        stream.WriteLink(m_spChild.Get());
        stream.WriteLink(m_pBack);
    }
    // 4 bytes for m_iValue and 4 for each of the two link ids, so a new field in Save must raise
    // the 12.
    std::size_t GetStreamedSize() const override { return TsgObject::GetStreamedSize() + 12; }
    // Returns m_iValue, so a caller can tell holders with different values apart.
    int BindToHost(TsgHostContext*) override { return m_iValue; }
    void PrepareAfterLoad() override { ++m_iPrepared; }

    TsgSmartPointer<TsgObject> m_spChild;  // counted
    TsgPlainPointer<TsgObject> m_pBack;    // plain, like a back pointer
    std::int32_t m_iValue = 0;
    int m_iPrepared = 0;
};

TSG_REGISTER_STREAM_CLASS(TsgTestHolder)

// A record whose last field is a string.
class TsgTestText : public TsgObject {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgTestText>; }
    void Load(TsgStream& stream, TsgStreamLink* pLink) override
    {
        TsgObject::Load(stream, pLink);
        std::unique_ptr<char[]> sText;
        // A failed read or a null string leaves m_sText as it was.
        if (stream.ReadString(sText) && sText) {
            m_sText = sText.get();
        }
    }
    void Save(TsgStream& stream) const override
    {
        TsgObject::Save(stream);
        stream.WriteString(m_sText.c_str());
    }
    std::size_t GetStreamedSize() const override
    {
        // Measures the same c_str() that Save writes, so both stop at the first null character.
        return TsgObject::GetStreamedSize() + TsgStream::GetStringSize(m_sText.c_str());
    }
    std::string m_sText;
};

TSG_REGISTER_STREAM_CLASS(TsgTestText)
