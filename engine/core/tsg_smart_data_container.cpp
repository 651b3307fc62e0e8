#include "engine/core/tsg_smart_data_container.h"

#include <cstring>

namespace {

constexpr const char* BUFFER_TYPE_NAMES[] = {"NONE", "STATIC", "DYNAMIC"};

bool offered(const TsgBufferObjects* pBuffers) { return pBuffers != nullptr && pBuffers->Offered(); }

}  // namespace

TsgSmartDataContainer::~TsgSmartDataContainer() { TsgSmartDataContainer::DeleteBuffer(); }

const TsgTypeRecord* TsgSmartDataContainer::getTypeRecord() const { return &TsgTypeOf<TsgSmartDataContainer>; }

TsgBufferObjects::Target TsgSmartDataContainer::GetBufferTarget() const
{
    return IsDerived(this, &TsgTypeOf<TsgSmartIntDataContainer>) ? TsgBufferObjects::ELEMENT_ARRAY
                                                                  : TsgBufferObjects::ARRAY;
}

bool TsgSmartDataContainer::CreateBuffer(TsgBufferObjects* pBuffers)
{
    // A second creation replaces the first buffer instead of losing it, and
    // one for an array now too small drops it.
    DeleteBuffer();
    if (m_iBufferType == BUFFER_NONE || !offered(pBuffers) || GetByteSize() < MIN_BUFFER_BYTES) {
        return true;
    }
    std::uint32_t uHandle = 0;
    // The store's size is asked of the buffer rather than of the error
    // flag, which would also take (and hide from its owner) an error an
    // earlier call left pending.
    const bool bStored =
        pBuffers->Create(GetBufferTarget(), GetData(), GetByteSize(), m_iBufferType == BUFFER_STATIC, uHandle);
    m_uBufferHandle = uHandle;
    m_pBuffers = pBuffers;
    if (uHandle == 0 || !bStored) {
        DeleteBuffer();
        return false;
    }
    if (m_iBufferType == BUFFER_STATIC) {
        m_aUploaded.resize(GetByteSize());
        CopyData(m_aUploaded.data());
    }
    return true;
}

void TsgSmartDataContainer::DeleteBuffer()
{
    // Also after the type was set to none: the buffer would be lost.
    if (offered(m_pBuffers) && m_uBufferHandle != 0) {
        m_pBuffers->Delete(m_uBufferHandle);
        m_uBufferHandle = 0;
        m_pBuffers = nullptr;
    }
    m_aUploaded = {};
}

bool TsgSmartDataContainer::BufferInUse() const
{
    return m_iBufferType != BUFFER_NONE && offered(m_pBuffers) && m_uBufferHandle != 0;
}

bool TsgSmartDataContainer::HoldsUploaded() const
{
    const std::size_t uSize = GetByteSize();
    return uSize == m_aUploaded.size() && (uSize == 0 || std::memcmp(GetData(), m_aUploaded.data(), uSize) == 0);
}

bool TsgSmartDataContainer::BindBuffer(TsgBufferObjects* pBuffers)
{
    if (m_iBufferType != BUFFER_NONE && offered(pBuffers)) {
        if (m_iBufferType == BUFFER_STATIC && m_uBufferHandle != 0 && !HoldsUploaded()) {
            // Made again, or none when the array is now too small for one
            // or the upload fails: the draw then reads the array itself.
            CreateBuffer(pBuffers);
        }
        const TsgBufferObjects::Target eTarget = GetBufferTarget();
        pBuffers->Bind(eTarget, m_uBufferHandle);
        if (m_iBufferType == BUFFER_DYNAMIC && m_uBufferHandle != 0) {
            pBuffers->Refill(eTarget, GetData(), GetByteSize());
        }
    }
    return true;
}

bool TsgSmartDataContainer::UnbindBuffer(TsgBufferObjects* pBuffers)
{
    if (m_iBufferType != BUFFER_NONE && offered(pBuffers)) {
        pBuffers->Bind(GetBufferTarget(), 0);
    }
    return true;
}

const void* TsgSmartDataContainer::GetDrawPointer() const
{
    return BufferInUse() ? nullptr : GetData();
}

std::size_t TsgSmartDataContainer::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgSmartDataContainer) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgSmartDataContainer::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgSmartDataContainer::ExpandStringTree, this,
                                               &TsgTypeOf<TsgSmartDataContainer>);
    }
    auto pTree = std::make_unique<TsgStringTree>(3, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgSmartDataContainer>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatListItem(m_iBufferType, BUFFER_TYPE_NAMES, "VBO type ="));
    pTree->SetString(2, TsgFormatUInt(m_uBufferHandle, "VBO handle ="));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgSmartDataContainer::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pContainer = TsgObject::CastTo<TsgSmartDataContainer>(pObject);
    return pContainer == nullptr ? nullptr : pContainer->TsgSmartDataContainer::BuildStringTree(bFull);
}
