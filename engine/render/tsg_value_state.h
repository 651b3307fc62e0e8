#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_render_state.h"

// One field of a simple value state: where it lives, its parameter ID, and
// its line in the debug tree (an enumeration lists one name per value).
// The order of a state's table is the order of its stream record. Apart
// from the effects' TsgEffectField on purpose: a state's record follows the
// object base, streams every field and names its enumerations.
template <class S>
struct TsgValueField {
    using Member = std::variant<bool S::*, std::int32_t S::*, float S::*, TsgColorRGB S::*>;

    Member m_pMember;
    std::uint32_t m_uParamId;
    int m_iString;
    const char* m_sLabel;
    std::span<const char* const> m_aNames = {};
};

// "label NAME" for a value inside the list, none outside it.
TsgText TsgFormatEnumName(std::int32_t iValue, std::span<const char* const> aNames, const char* sLabel);

// The shared body of the simple value states: S lists its fields through a
// static Fields() and the number of debug lines in STRING_COUNT; record,
// load, size, debug tree and parameter registration follow from the table.
template <class S, std::int32_t CODE>
class TsgValueState : public TsgRenderState {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<S>; }
    std::int32_t GetStateType() const override { return CODE; }

    void Load(TsgStream& stream, TsgStreamLink* pLink) override
    {
        TsgObject::Load(stream, pLink);
        S& self = static_cast<S&>(*this);
        for (const TsgValueField<S>& field : S::Fields()) {
            std::visit(
                [&](auto pMember) {
                    using T = std::remove_reference_t<decltype(self.*pMember)>;
                    if constexpr (std::is_same_v<T, bool>) {
                        self.*pMember = stream.ReadBool();
                    } else if constexpr (std::is_same_v<T, std::int32_t>) {
                        self.*pMember = stream.ReadI32();
                    } else if constexpr (std::is_same_v<T, float>) {
                        self.*pMember = stream.ReadF32();
                    } else {
                        TsgColorRGB& c = self.*pMember;
                        c.r = stream.ReadF32();
                        c.g = stream.ReadF32();
                        c.b = stream.ReadF32();
                    }
                },
                field.m_pMember);
        }
    }

    void Save(TsgStream& stream) const override
    {
        TsgObject::Save(stream);
        const S& self = static_cast<const S&>(*this);
        for (const TsgValueField<S>& field : S::Fields()) {
            std::visit(
                [&](auto pMember) {
                    using T = std::remove_cvref_t<decltype(self.*pMember)>;
                    if constexpr (std::is_same_v<T, bool>) {
                        stream.WriteBool(self.*pMember);
                    } else if constexpr (std::is_same_v<T, std::int32_t>) {
                        stream.WriteI32(self.*pMember);
                    } else if constexpr (std::is_same_v<T, float>) {
                        stream.WriteF32(self.*pMember);
                    } else {
                        const TsgColorRGB& c = self.*pMember;
                        stream.WriteF32(c.r);
                        stream.WriteF32(c.g);
                        stream.WriteF32(c.b);
                    }
                },
                field.m_pMember);
        }
    }

    std::size_t GetStreamedSize() const override { return TsgObject::GetStreamedSize() + RecordSize(); }

    std::size_t GetHeapSize() const override
    {
        const char* sName = GetName();
        return sizeof(S) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
    }

    TsgStringTreePtr BuildStringTree(bool bFull) override
    {
        if (!bFull) {
            return std::make_unique<TsgStringTree>(&TsgValueState::ExpandStringTree, this, &TsgTypeOf<S>);
        }
        S& self = static_cast<S&>(*this);
        auto pTree = std::make_unique<TsgStringTree>(S::STRING_COUNT, 0, 1, 0);
        pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<S>.GetName(), GetName()));
        for (const TsgValueField<S>& field : S::Fields()) {
            TsgText text = std::visit(
                [&](auto pMember) -> TsgText {
                    using T = std::remove_reference_t<decltype(self.*pMember)>;
                    if constexpr (std::is_same_v<T, bool>) {
                        return TsgFormatBool(self.*pMember, field.m_sLabel);
                    } else if constexpr (std::is_same_v<T, std::int32_t>) {
                        return TsgFormatEnumName(self.*pMember, field.m_aNames, field.m_sLabel);
                    } else if constexpr (std::is_same_v<T, float>) {
                        return TsgFormatFloat(field.m_sLabel, self.*pMember);
                    } else {
                        return TsgFormatColorRGB(self.*pMember, field.m_sLabel);
                    }
                },
                field.m_pMember);
            if (text) {
                pTree->SetString(field.m_iString, std::move(text));
            }
        }
        pTree->SetChild(0, TsgRenderState::BuildStringTree(false));
        return pTree;
    }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull)
    {
        S* pState = TsgObject::CastTo<S>(pObject);
        return pState == nullptr ? nullptr : pState->TsgValueState::BuildStringTree(bFull);
    }

    // Bytes of the state's own fields in its record.
    static std::size_t RecordSize()
    {
        std::size_t uSize = 0;
        for (const TsgValueField<S>& field : S::Fields()) {
            uSize += std::visit(
                [](auto pMember) -> std::size_t {
                    using T = std::remove_reference_t<decltype(std::declval<S&>().*pMember)>;
                    return std::is_same_v<T, bool> ? 1 : sizeof(T);
                },
                field.m_pMember);
        }
        return uSize;
    }

protected:
    TsgValueState() = default;

    // Enters every field's address under its parameter ID; the concrete
    // constructor calls it once its fields exist.
    void RegisterFields()
    {
        S& self = static_cast<S&>(*this);
        for (const TsgValueField<S>& field : S::Fields()) {
            std::visit([&](auto pMember) { InsertField(field.m_uParamId, &(self.*pMember)); }, field.m_pMember);
        }
    }
};
