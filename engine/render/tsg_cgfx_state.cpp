/*
 * Connects a CgFX effect's parameters to engine-side storage. Binding reads each parameter's
 * description, makes a binder for the shapes it accepts and notes which binders carry a known
 * semantic. After that, UpdateMatrices writes the host's matrices and camera position into those
 * binders and marks them changed, and PushParameterValues sends the marked ones to the effect, so
 * the two run in that order. The effect file arrives by name through FindHostFile or as a saved
 * index through LoadHostData.
 */
#include "engine/render/tsg_cgfx_state.h"

#include <cstdio>
#include <cstring>

#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/render/tsg_renderer.h"
#include "platform/debug_output.h"
#include "player/sdk/chunk_reader.h"
#include "player/sdk/chunk_writer.h"
#include "player/sdk/file_handle.h"

// The order follows AutomaticSlot, with each matrix group in the order fourForms produces. ViewIT,
// for instance, is entry 7, which is VIEW (4) plus form 3.
const char* const TsgCgFXState::AUTOMATIC_SEMANTICS[AUTOMATIC_SLOT_COUNT] = {
    "World",         "WorldT",         "WorldI",         "WorldIT",
    "View",          "ViewT",          "ViewI",          "ViewIT",
    "Projection",    "ProjectionT",    "ProjectionI",    "ProjectionIT",
    "WorldView",     "WorldViewT",     "WorldViewI",     "WorldViewIT",
    "WorldViewProjection", "WorldViewProjectionT", "WorldViewProjectionI", "WorldViewProjectionIT",
    "EyePos"};

namespace {

// Saved in place of a file index when no effect file is set; on loading it means that no patch is
// requested.
constexpr std::int32_t NO_FILE = -1;

// The format must hold exactly two %s, for the name and then the semantic. Null texts are replaced
// first because %s may not be given null, and longer messages are cut to the buffer.
void reportParameter(const char* sFormat, const CgFXParameterDesc& kDesc)
{
    char sMessage[1024];
    std::snprintf(sMessage, sizeof(sMessage), sFormat, kDesc.name != nullptr ? kDesc.name : "Unknown",
                  kDesc.semantic != nullptr ? kDesc.semantic : "Unknown");
    OutputDebugStringA(sMessage);
}

// Elements of an accepted shape: a vector of 1 to 4, a square matrix of 1
// to 4, or the single element (1, 1, 1, 1); 0 for any other shape.
std::uint32_t shapeElements(const std::uint32_t (&auDims)[4])
{
    const std::uint32_t a = auDims[0], b = auDims[1], c = auDims[2], d = auDims[3];
    if (a >= 1 && a <= 4 && b == 0 && c == 0 && d == 0) {
        return a;
    }
    // Only square matrices pass: (4, 4, 0, 0) gives 16 elements, while (3, 4, 0, 0) falls through
    // to 0 and is reported by the caller.
    if (a >= 1 && a <= 4 && b == a && c == 0 && d == 0) {
        return a * a;
    }
    if (a == 1 && b == 1 && c == 1 && d == 1) {
        return 1;
    }
    return 0;
}

// The four forms of a matrix in the engine's row order: as is, transposed,
// inverse, inverse transposed.
void fourForms(const TsgMatrix4f& m, TsgMatrix4f (&aOut)[4])
{
    aOut[0] = m;
    aOut[1] = m.Transpose();
    invertMatrix4(m, aOut[2]);
    aOut[3] = aOut[2].Transpose();
}

}  // namespace

// Index 0 is a valid parameter, so unbound slots need -1 rather than zero.
TsgCgFXState::TsgCgFXState() { m_aiAutomaticSlots.fill(-1); }

TsgCgFXState::~TsgCgFXState()
{
    TsgRenderer::ForgetCgFXStateEverywhere(this);
    DeleteBinders();
}

const TsgTypeRecord* TsgCgFXState::getTypeRecord() const { return &TsgTypeOf<TsgCgFXState>; }

std::int32_t TsgCgFXState::GetAutomaticSlot(int iSlot) const
{
    return iSlot >= 0 && iSlot < AUTOMATIC_SLOT_COUNT ? m_aiAutomaticSlots[static_cast<std::size_t>(iSlot)] : -1;
}

// Walks from file to importable to effect, and looks it up afresh on each call instead of caching
// the pointer. The super-class test is what makes the downcast below valid.
CgFXEffectI* TsgCgFXState::GetEffect()
{
    if (!IsActive() || m_pEffectFile == nullptr) {
        return nullptr;
    }
    ImportableI* pImportable = m_pEffectFile->get_importable();
    // Only effect importables carry the effect super-class.
    if (pImportable == nullptr || pImportable->get_super_class_id().get_value() != CgFXImportableI::CGFX_SUPER_CLASS) {
        return nullptr;
    }
    return static_cast<CgFXImportableI*>(pImportable)->get_effect();
}

void TsgCgFXState::DeleteBinders()
{
    // Empties the entries but keeps the array's length, so GetBinderCount is unchanged and
    // GetBinder answers null for them.
    for (auto& pBinder : m_aBinders) {
        pBinder.reset();
    }
}

// Takes ownership of the binder in either case: a binder already at the index is destroyed, and
// one whose index is out of range is deleted at once. The caller must not use the pointer after a
// refused index.
void TsgCgFXState::SetBinder(TsgCgFXBinder* pBinder, std::uint32_t uIndex)
{
    if (uIndex < m_aBinders.size()) {
        m_aBinders[uIndex].reset(pBinder);
    } else {
        delete pBinder;
    }
}

// Works in two passes, first sizing the array and then filling it by parameter index. Without an
// effect it returns before touching the binders or m_bBound, so UpdateMatrices tries again later.
bool TsgCgFXState::bindCgFXParameters()
{
    CgFXEffectI* pEffect = GetEffect();
    std::uint32_t uCount = 0;
    if (pEffect == nullptr || pEffect->get_parameter_count(&uCount) < 0) {
        return true;
    }
    m_aiAutomaticSlots.fill(-1);
    m_bBound = true;

    // The binder array spans the largest index any readable parameter has.
    std::size_t uLength = 0;
    // Indices may have gaps: parameters with indices 0, 2 and 7 give a length of 8.
    for (std::uint32_t i = 0; i < uCount; ++i) {
        CgFXParameterDesc kDesc{};
        if (pEffect->get_parameter_desc(i, &kDesc) >= 0 && kDesc.index >= uLength) {
            uLength = static_cast<std::size_t>(kDesc.index) + 1;
        }
    }
    // Clearing before the resize destroys the old binders, so each entry starts null and a
    // parameter skipped below has no binder left over from an earlier effect.
    m_aBinders.clear();
    // An index far beyond the parameter count is not an array to allocate.
    if (uLength > static_cast<std::size_t>(uCount) + 4096) {
        return true;
    }
    m_aBinders.resize(uLength);

    for (std::uint32_t i = 0; i < uCount; ++i) {
        CgFXParameterDesc kDesc{};
        if (pEffect->get_parameter_desc(i, &kDesc) < 0) {
            continue;
        }
        if (kDesc.base_type < 1 || kDesc.base_type > 8) {
            reportParameter("Unknown CgFX parameter %s:%s !\n", kDesc);
            continue;
        }
        std::size_t uBytes = 0;
        // This type is sized by its byte count alone and its dimensions are not consulted, so the
        // limit is what bounds the allocation.
        if (kDesc.base_type == 5) {
            if (kDesc.byte_size > MAX_BLOCK_BYTES) {
                reportParameter("Unknown dimension of CgFX parameter %s:%s !\n", kDesc);
                continue;
            }
            uBytes = kDesc.byte_size;
        } else {
            const std::uint32_t uElements = shapeElements(kDesc.dims);
            if (uElements == 0) {
                reportParameter("Unknown dimension of CgFX parameter %s:%s !\n", kDesc);
                continue;
            }
            // Type 1 takes one byte per element, the others four: a 4 by 4 matrix of another type
            // needs 64 bytes, while three elements of type 1 need 3, which the binder rounds up to
            // 4.
            uBytes = static_cast<std::size_t>(uElements) * (kDesc.base_type == 1 ? 1 : 4);
        }
        if (kDesc.index >= m_aBinders.size()) {
            continue;  // a description that changed between the two passes
        }
        auto* pBinder = new TsgCgFXBinder(kDesc, uBytes);
        pBinder->m_bChanged = false;
        // The storage starts from the effect's own value. The changed mark stays off, so that
        // value is not sent straight back.
        pEffect->get_value(kDesc.index, pBinder->GetValue(), pBinder->GetTransferSize());
        SetBinder(pBinder, kDesc.index);
        if (kDesc.semantic != nullptr) {
            for (int iSlot = 0; iSlot < AUTOMATIC_SLOT_COUNT; ++iSlot) {
                // The match is exact and case-sensitive. When two parameters carry the same
                // semantic, the later one takes the slot.
                if (std::strcmp(kDesc.semantic, AUTOMATIC_SEMANTICS[iSlot]) == 0) {
                    m_aiAutomaticSlots[static_cast<std::size_t>(iSlot)] = static_cast<std::int32_t>(kDesc.index);
                }
            }
        }
    }
    return true;
}

// The slot must lie within the list, as it is not checked here. An unbound slot or a missing
// binder is simply ignored.
void TsgCgFXState::StoreAutomatic(int iSlot, const float* afValue, std::size_t uFloats)
{
    const std::int32_t iIndex = m_aiAutomaticSlots[static_cast<std::size_t>(iSlot)];
    TsgCgFXBinder* pBinder = iIndex >= 0 ? GetBinder(static_cast<std::size_t>(iIndex)) : nullptr;
    if (pBinder == nullptr) {
        return;
    }
    // A parameter whose shape is smaller than the value takes what fits.
    std::size_t uBytes = uFloats * sizeof(float);
    // The four floats of EyePos are 16 bytes; a three-element parameter stores 12, so only the
    // first three are copied.
    if (uBytes > pBinder->GetStorageSize()) {
        uBytes = pBinder->GetStorageSize();
    }
    std::memcpy(pBinder->GetValue(), afValue, uBytes);
    pBinder->m_bChanged = true;
}

// Only fills the binders; the effect sees the values at the next PushParameterValues. Binding is
// attempted here while m_bBound is false, which covers an effect file that arrived after loading.
void TsgCgFXState::UpdateMatrices(const TsgHostContext* pContext)
{
    if (pContext == nullptr) {
        return;
    }
    if (!m_bBound) {
        bindCgFXParameters();
    }
    // Tells whether any of a group's four slots is in use, so that unused groups cost no
    // inversion.
    auto bound = [this](int iFirst) {
        for (int i = iFirst; i < iFirst + 4; ++i) {
            if (GetAutomaticSlot(i) >= 0) {
                return true;
            }
        }
        return false;
    };
    auto storeForms = [this](int iFirst, const TsgMatrix4f (&aForms)[4]) {
        for (int i = 0; i < 4; ++i) {
            StoreAutomatic(iFirst + i, aForms[i].m, 16);
        }
    };
    TsgMatrix4f aForms[4];
    if (bound(WORLD)) {
        fourForms(pContext->m_mWorld, aForms);
        storeForms(WORLD, aForms);
    }
    if (bound(VIEW)) {
        fourForms(pContext->m_mView, aForms);
        storeForms(VIEW, aForms);
    }
    if (bound(PROJECTION)) {
        fourForms(pContext->m_mProjection, aForms);
        storeForms(PROJECTION, aForms);
    }
    // Computed outside the tests because both of the following groups use it.
    const TsgMatrix4f mWorldView = pContext->m_mView * pContext->m_mWorld;
    if (bound(WORLD_VIEW)) {
        fourForms(mWorldView, aForms);
        storeForms(WORLD_VIEW, aForms);
    }
    if (bound(WORLD_VIEW_PROJECTION)) {
        fourForms(pContext->m_mProjection * mWorldView, aForms);
        storeForms(WORLD_VIEW_PROJECTION, aForms);
    }
    // Reads four floats from the camera position, so that array must hold at least four.
    StoreAutomatic(EYE_POS, pContext->m_afCameraPosition, 4);
}

void TsgCgFXState::PushParameterValues()
{
    CgFXEffectI* pEffect = GetEffect();
    if (pEffect == nullptr) {
        return;
    }
    for (const auto& pBinder : m_aBinders) {
        if (pBinder != nullptr && pBinder->m_bChanged) {
            // Clearing the mark means a value is sent once per change, not on each draw.
            pBinder->m_bChanged = false;
            pEffect->set_value(pBinder->GetDesc().index, pBinder->GetValue(), pBinder->GetTransferSize());
        }
    }
}

// The pointer goes straight into the binder's storage and is valid only until that binder is
// replaced or deleted. Writing through it does not set the changed mark.
TsgExtraData TsgCgFXState::FindExtraData(std::uint32_t uKey)
{
    TsgCgFXBinder* pBinder = GetBinder(uKey);
    if (pBinder == nullptr) {
        return {};
    }
    return {pBinder->GetValue(), TsgFieldKind::Other, static_cast<std::uint32_t>(pBinder->GetStorageSize())};
}

// Answers 1 only for an active state without a name. A 0 covers the inactive case too and does not
// tell whether an effect was found.
int TsgCgFXState::FindHostFile(TsgHostContext* pContext)
{
    if (!IsActive()) {
        return 0;
    }
    if (GetName() == nullptr) {
        return 1;
    }
    m_pEffectFile = resolveHostFile(pContext, GetName(), ClassIdC(0, 0), SuperClassIdC(CgFXImportableI::CGFX_SUPER_CLASS));
    bindCgFXParameters();
    return 0;
}

// Writes one 32-bit file index, and nothing at all when inactive. LoadHostData applies the same
// test, so the active flag must already be restored when it runs or the two disagree on the bytes
// in the chunk.
int TsgCgFXState::SaveHostData(ChunkWriterI* pWriter)
{
    if (!IsActive() || pWriter == nullptr) {
        return 0;
    }
    const std::int32_t iWord = m_pEffectFile != nullptr ? m_pEffectFile->get_save_index() : NO_FILE;
    return pWriter->write(&iWord, 4);
}

int TsgCgFXState::LoadHostData(ChunkFileReaderC* pReader)
{
    if (!IsActive() || pReader == nullptr) {
        return 0;
    }
    std::int32_t iWord = NO_FILE;
    const int iResult = pReader->read(&iWord, 4);
    if (iResult == 0 && iWord != NO_FILE) {
        // Hands over the address of the member to be filled in, so the state must stay where it is
        // until the patch is applied. The bind below does nothing if no effect is available yet.
        pReader->add_file_patch(&m_pEffectFile, iWord);
    }
    bindCgFXParameters();
    return iResult;
}

void TsgCgFXState::CollectHostFiles(std::vector<FileHandleC*>& aFiles)
{
    if (m_pEffectFile != nullptr) {
        aFiles.push_back(m_pEffectFile);
    }
}

std::size_t TsgCgFXState::GetHeapSize() const
{
    const char* sName = GetName();
    std::size_t uSize = sizeof(TsgCgFXState) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
    // Counts the reserved capacity, not just the entries in use. The sizeof operand is not
    // evaluated, so an empty array is fine here.
    uSize += m_aBinders.capacity() * sizeof(m_aBinders[0]);
    for (const auto& pBinder : m_aBinders) {
        if (pBinder != nullptr) {
            uSize += sizeof(TsgCgFXBinder) + pBinder->GetStorageSize();
        }
    }
    return uSize;
}

// The short form is a node that carries ExpandStringTree and this object for later expansion. The
// full form holds one line with type and name, and the base class's short node as its child.
TsgStringTreePtr TsgCgFXState::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgCgFXState::ExpandStringTree, this, &TsgTypeOf<TsgCgFXState>);
    }
    auto pTree = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgCgFXState>.GetName(), GetName()));
    pTree->SetChild(0, TsgRenderState::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgCgFXState::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pState = TsgObject::CastTo<TsgCgFXState>(pObject);
    // The qualified call bypasses virtual dispatch, so an object of a derived class still expands
    // this class's level instead of starting again at its own.
    return pState == nullptr ? nullptr : pState->TsgCgFXState::BuildStringTree(bFull);
}
