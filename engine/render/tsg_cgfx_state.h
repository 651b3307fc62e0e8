#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/tsg_cgfx_binder.h"
#include "engine/render/tsg_render_state.h"

class CgFXEffectI;
class FileHandleC;
class TsgHostContext;

TSG_TYPE_RECORD(TsgCgFXState, TsgRenderState);

// Puts a CgFX effect of the player document on the geometries below it:
// binds the effect's parameters to engine storage, fills those with a known
// semantic from the host context's matrices, and hands changed values to
// the effect before each draw. Its record is the TsgObject record; the
// object flag byte says whether the state is active, the object name is the
// effect file's name.
class TsgCgFXState : public TsgRenderState {
public:
    // Engine-computed semantics, in slot order.
    static constexpr int AUTOMATIC_SLOT_COUNT = 21;
    enum AutomaticSlot : int {
        WORLD = 0,
        VIEW = 4,
        PROJECTION = 8,
        WORLD_VIEW = 12,
        WORLD_VIEW_PROJECTION = 16,
        EYE_POS = 20
    };
    static const char* const AUTOMATIC_SEMANTICS[AUTOMATIC_SLOT_COUNT];
    // More passes than any effect asks for: a count beyond it is cut.
    static constexpr std::uint32_t MAX_PASSES = 64;
    // Block parameters larger than this get no binder.
    static constexpr std::uint32_t MAX_BLOCK_BYTES = 1u << 24;

    TsgCgFXState();
    ~TsgCgFXState() override;

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::int32_t GetStateType() const override { return CGFX; }
    // The ID is a parameter index: the address of its binder's value.
    TsgExtraData FindExtraData(std::uint32_t uKey) override;
    int SaveHostData(ChunkWriterI* pWriter) override;
    int LoadHostData(ChunkFileReaderC* pReader) override;
    int ResolveHostFiles(TsgHostContext* pContext) override { return FindHostFile(pContext); }
    void CollectHostFiles(std::vector<FileHandleC*>& aFiles) override;

    // None while inactive, without a file, or when the file's importable is
    // not an effect.
    virtual CgFXEffectI* GetEffect();
    // Rebuilds the binders from the effect; true (nothing changes without
    // an effect). The first draw binds when nothing has yet.
    virtual bool bindCgFXParameters();
    virtual void PushParameterValues();
    virtual void DeleteBinders();
    virtual void SetBinder(TsgCgFXBinder* pBinder, std::uint32_t uIndex);
    virtual void UpdateMatrices(const TsgHostContext* pContext);

    // Finds the effect file by the object name; 1 when unnamed.
    int FindHostFile(TsgHostContext* pContext);

    bool IsActive() const { return GetFlag() != 0; }
    // Parameter index bound to an automatic slot, -1 for none or a slot
    // outside the list.
    std::int32_t GetAutomaticSlot(int iSlot) const;
    std::size_t GetBinderCount() const { return m_aBinders.size(); }
    TsgCgFXBinder* GetBinder(std::size_t uIndex) const
    {
        return uIndex < m_aBinders.size() ? m_aBinders[uIndex].get() : nullptr;
    }
    FileHandleC* GetEffectFile() const { return m_pEffectFile; }
    void SetEffectFile(FileHandleC* pFile) { m_pEffectFile = pFile; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
    static TsgSmartPointer<TsgCgFXState> ms_spDefault;

private:
    // Copies the value into the binder of the slot, when one is bound.
    void StoreAutomatic(int iSlot, const float* afValue, std::size_t uFloats);

    std::vector<std::unique_ptr<TsgCgFXBinder>> m_aBinders;
    std::array<std::int32_t, AUTOMATIC_SLOT_COUNT> m_aiAutomaticSlots;
    FileHandleC* m_pEffectFile = nullptr;
    // Whether the binders were built from an effect. A document patches the
    // effect file in after the host data was read (and bound to nothing), so
    // the first draw binds then.
    bool m_bBound = false;
};

TSG_REGISTER_STREAM_CLASS(TsgCgFXState)
