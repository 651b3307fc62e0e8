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
#include "engine/render/tsg_effect_state.h"

// One field of an effect: where it lives, its parameter ID (0 for none),
// whether the stream record holds it, and its debug line (none without a
// label). The table's order is the order of the record. Apart from the
// render states' TsgValueField on purpose: an effect's record follows the
// effect base, may leave fields out of the stream and end in a tail.
template <class S>
struct TsgEffectField {
    using Member = std::variant<bool S::*, std::int32_t S::*, float S::*, TsgColorRGB S::*>;

    Member m_pMember;
    std::uint32_t m_uParamId;
    bool m_bStreamed = true;
    int m_iString = 0;
    const char* m_sLabel = nullptr;
};

// The shared body of the effects: S lists its fields through a static
// Fields(), the number of debug lines in STRING_COUNT, and may add record
// bytes after the table (LoadTail, SaveTail, TAIL_SIZE) and debug lines
// (AddStringLines). Record, load, sizes, debug tree and parameter
// registration follow from the table.
template <class S, std::int32_t TYPE>
class TsgFieldEffect : public TsgEffectState {
public:
    static constexpr std::size_t TAIL_SIZE = 0;
    static constexpr int STRING_COUNT = 1;

    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<S>; }
    std::int32_t GetEffectType() const override { return TYPE; }

    void Load(TsgStream& stream, TsgStreamLink* pLink) override
    {
        TsgEffectState::Load(stream, pLink);
        S& self = static_cast<S&>(*this);
        for (const TsgEffectField<S>& field : S::Fields()) {
            if (!field.m_bStreamed) {
                continue;
            }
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
        self.LoadTail(stream);
    }

    void Save(TsgStream& stream) const override
    {
        TsgEffectState::Save(stream);
        const S& self = static_cast<const S&>(*this);
        for (const TsgEffectField<S>& field : S::Fields()) {
            if (!field.m_bStreamed) {
                continue;
            }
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
        self.SaveTail(stream);
    }

    std::size_t GetStreamedSize() const override { return TsgEffectState::GetStreamedSize() + RecordSize(); }

    std::size_t GetHeapSize() const override
    {
        const char* sName = GetName();
        return sizeof(S) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
    }

    TsgStringTreePtr BuildStringTree(bool bFull) override
    {
        if (!bFull) {
            return std::make_unique<TsgStringTree>(&TsgFieldEffect::ExpandStringTree, this, &TsgTypeOf<S>);
        }
        S& self = static_cast<S&>(*this);
        auto pTree = std::make_unique<TsgStringTree>(S::STRING_COUNT, 0, 1, 0);
        pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<S>.GetName(), GetName()));
        for (const TsgEffectField<S>& field : S::Fields()) {
            if (field.m_sLabel == nullptr) {
                continue;
            }
            TsgText text = std::visit(
                [&](auto pMember) -> TsgText {
                    using T = std::remove_reference_t<decltype(self.*pMember)>;
                    if constexpr (std::is_same_v<T, bool>) {
                        return TsgFormatBool(self.*pMember, field.m_sLabel);
                    } else if constexpr (std::is_same_v<T, std::int32_t>) {
                        return TsgFormatInt(self.*pMember, field.m_sLabel);
                    } else if constexpr (std::is_same_v<T, float>) {
                        return TsgFormatFloat(field.m_sLabel, self.*pMember);
                    } else {
                        return TsgFormatColorRGB(self.*pMember, field.m_sLabel);
                    }
                },
                field.m_pMember);
            pTree->SetString(field.m_iString, std::move(text));
        }
        self.AddStringLines(*pTree);
        pTree->SetChild(0, TsgEffectState::BuildStringTree(false));
        return pTree;
    }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull)
    {
        S* pEffect = TsgObject::CastTo<S>(pObject);
        return pEffect == nullptr ? nullptr : pEffect->TsgFieldEffect::BuildStringTree(bFull);
    }

    // Bytes of the effect's own part of its record.
    static std::size_t RecordSize()
    {
        std::size_t uSize = 0;
        for (const TsgEffectField<S>& field : S::Fields()) {
            if (!field.m_bStreamed) {
                continue;
            }
            uSize += std::visit(
                [](auto pMember) -> std::size_t {
                    using T = std::remove_reference_t<decltype(std::declval<S&>().*pMember)>;
                    return std::is_same_v<T, bool> ? 1 : sizeof(T);
                },
                field.m_pMember);
        }
        return uSize + S::TAIL_SIZE;
    }

protected:
    TsgFieldEffect() = default;

    // Hooks the concrete effect may hide.
    void LoadTail(TsgStream&) {}
    void SaveTail(TsgStream&) const {}
    void AddStringLines(TsgStringTree&) {}

    // Enters every field with an ID under it; the concrete constructor calls
    // it once its fields exist. A float entry spans the floats that follow
    // it in memory under the next IDs, so that a vector or colour track at
    // its ID writes the run from there (size x and size y as one pair).
    void RegisterFields()
    {
        S& self = static_cast<S&>(*this);
        const std::span<const TsgEffectField<S>> aFields = S::Fields();
        for (std::size_t i = 0; i < aFields.size(); ++i) {
            const TsgEffectField<S>& field = aFields[i];
            if (field.m_uParamId == 0) {
                continue;
            }
            if (const auto* ppFloat = std::get_if<float S::*>(&field.m_pMember)) {
                float* pFirst = &(self.**ppFloat);
                std::size_t uRun = 1;
                while (i + uRun < aFields.size()) {
                    const TsgEffectField<S>& next = aFields[i + uRun];
                    const auto* ppNext = std::get_if<float S::*>(&next.m_pMember);
                    if (ppNext == nullptr || next.m_uParamId != field.m_uParamId + uRun ||
                        reinterpret_cast<std::uintptr_t>(&(self.**ppNext)) !=
                            reinterpret_cast<std::uintptr_t>(pFirst) + uRun * sizeof(float)) {
                        break;
                    }
                    ++uRun;
                }
                InsertExtraData(field.m_uParamId,
                                {pFirst, TsgFieldKind::Float, static_cast<std::uint32_t>(uRun * sizeof(float))});
                continue;
            }
            std::visit([&](auto pMember) { InsertField(field.m_uParamId, &(self.*pMember)); }, field.m_pMember);
        }
    }
};
