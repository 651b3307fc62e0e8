#pragma once

#include <cstdio>
#include <cstring>

#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/animation/tsg_kiro_controller.h"
#include "engine/core/tsg_stream.h"

// What the IVector3 and Euler controllers share: three parts (Kiro
// controllers, normally of the Float kind) that animate this controller's
// own three floats through the parameter IDs 992 to 994, which it answers
// itself; the derived kind then writes the three into its own target.
// No raw keys, nothing bound to the player.

// Whether an object is one of the composite kinds.
bool TsgIsKiroComposite(const TsgObject* pObject);

template <class Derived>
class TsgKiroCompositeController : public TsgKiroController {
public:
    static constexpr std::uint32_t PART_X_ID = 992;
    static constexpr std::uint32_t PART_Z_ID = 994;

    TsgKiroCompositeController() { m_apParts.assign(3, nullptr); }

    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<Derived>; }

    TsgExtraData FindExtraData(std::uint32_t uKey) override
    {
        if (uKey >= PART_X_ID && uKey <= PART_Z_ID) {
            return TsgMakeFieldEntry(&m_afValues[uKey - PART_X_ID]);
        }
        return TsgKiroController::FindExtraData(uKey);
    }
    int SaveHostData(ChunkWriterI*) override { return 0; }
    int LoadHostData(ChunkFileReaderC*) override { return 0; }
    int ResolveHostFiles(TsgHostContext*) override { return 0; }
    void CollectHostFiles(std::vector<FileHandleC*>&) override {}
    int BindToHost(TsgHostContext*) override { return 0; }
    bool ReservedQuery() override { return false; }

    // The union of the parts' ranges; empty (min above max) without parts.
    void ComputeTimeRange() override
    {
        m_fMinTime = 3.4028235e38f;
        m_fMaxTime = -3.4028235e38f;
        for (int i = 0; i < 3; ++i) {
            if (TsgKiroController* pPart = KiroPart(i); pPart != nullptr) {
                pPart->ComputeTimeRange();
                m_fMinTime = pPart->GetMinTime() < m_fMinTime ? pPart->GetMinTime() : m_fMinTime;
                m_fMaxTime = pPart->GetMaxTime() > m_fMaxTime ? pPart->GetMaxTime() : m_fMaxTime;
            }
        }
    }

    virtual TsgKiroRawKeys* GetRawKeys() const { return RawKeysOf(0); }
    virtual void SetRawKeys(TsgKiroRawKeys* pKeys) { SetRawKeysOf(0, pKeys); }
    virtual TsgKiroRawKeys* GetRawKeysY() const { return RawKeysOf(1); }
    virtual void SetRawKeysY(TsgKiroRawKeys* pKeys) { SetRawKeysOf(1, pKeys); }
    virtual TsgKiroRawKeys* GetRawKeysZ() const { return RawKeysOf(2); }
    virtual void SetRawKeysZ(TsgKiroRawKeys* pKeys) { SetRawKeysOf(2, pKeys); }
    virtual float GetX() const { return m_afValues[0]; }
    virtual void SetX(float f) { m_afValues[0] = f; }
    virtual float GetY() const { return m_afValues[1]; }
    virtual void SetY(float f) { m_afValues[1] = f; }
    virtual float GetZ() const { return m_afValues[2]; }
    virtual void SetZ(float f) { m_afValues[2] = f; }
    virtual void SetTypeX(std::int32_t iType) { SetTypeOf(0, iType); }
    virtual std::int32_t GetTypeX() const { return TypeOf(0); }
    virtual void SetTypeY(std::int32_t iType) { SetTypeOf(1, iType); }
    virtual std::int32_t GetTypeY() const { return TypeOf(1); }
    virtual void SetTypeZ(std::int32_t iType) { SetTypeOf(2, iType); }
    virtual std::int32_t GetTypeZ() const { return TypeOf(2); }
    // "<name> X", "<name> Y" or "<name> Z" ("?" for an unnamed one); empty
    // for another index. The text lasts until the next call.
    virtual const char* GetComponentLabel(int iIndex)
    {
        static char s_sLabel[256];
        s_sLabel[0] = '\0';
        if (iIndex >= 0 && iIndex <= 2) {
            const char* sName = GetName();
            std::snprintf(s_sLabel, sizeof(s_sLabel), "%s %c", sName != nullptr ? sName : "?", "XYZ"[iIndex]);
        }
        return s_sLabel;
    }

    // The part of an axis when it is a Kiro controller with no parts to run:
    // a part animates one number of the composite, and a composite writes a
    // vector or a rotation, which no axis takes. So a composite never runs a
    // composite, and parts that lead back here are not run at all.
    TsgKiroController* KiroPart(int iAxis) const
    {
        if (iAxis < 0 || static_cast<std::size_t>(iAxis) >= m_apParts.size()) {
            return nullptr;
        }
        TsgObject* pPart = m_apParts[static_cast<std::size_t>(iAxis)];
        return TsgIsKiroComposite(pPart) ? nullptr : TsgObject::CastTo<TsgKiroController>(pPart);
    }

protected:
    // Runs the parts in axis order; false when the composite is disabled.
    bool UpdateParts(float fTime)
    {
        if (GetFlag() == 0) {
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            if (TsgKiroController* pPart = KiroPart(i); pPart != nullptr) {
                pPart->Update(fTime);
            }
        }
        return true;
    }
    void LoadValues(TsgStream& stream)
    {
        for (float& f : m_afValues) {
            f = stream.ReadF32();
        }
    }
    void SaveValues(TsgStream& stream) const
    {
        for (float f : m_afValues) {
            stream.WriteF32(f);
        }
    }
    std::size_t NameSize() const
    {
        const char* sName = GetName();
        return sName != nullptr ? std::strlen(sName) + 1 : 0;
    }

    float m_afValues[3] = {0.0f, 0.0f, 0.0f};

private:
    TsgFloatKiroController* FloatPart(int iAxis) const
    {
        return TsgObject::CastTo<TsgFloatKiroController>(KiroPart(iAxis));
    }
    TsgKiroRawKeys* RawKeysOf(int iAxis) const
    {
        TsgFloatKiroController* pPart = FloatPart(iAxis);
        return pPart != nullptr ? pPart->GetRawKeys() : nullptr;
    }
    void SetRawKeysOf(int iAxis, TsgKiroRawKeys* pKeys)
    {
        if (TsgFloatKiroController* pPart = FloatPart(iAxis); pPart != nullptr) {
            pPart->SetRawKeys(pKeys);
        }
    }
    void SetTypeOf(int iAxis, std::int32_t iType)
    {
        if (TsgKiroController* pPart = KiroPart(iAxis); pPart != nullptr) {
            pPart->SetType(iType);
        }
    }
    std::int32_t TypeOf(int iAxis) const
    {
        TsgKiroController* pPart = KiroPart(iAxis);
        return pPart != nullptr ? pPart->GetType() : 0;
    }

};
