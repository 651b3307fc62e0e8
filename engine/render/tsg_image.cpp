/*
 * Links named image objects to pictures held by the host player. A process-wide map finds an image
 * by name, while the picture is looked up afresh for each query or bind: the top host context
 * gives the parameter registered under the image's ID, and that parameter gives a file and a local
 * time for the current ticks. CreateHostParameter adds such a parameter, and UpdateForTime sets
 * the ticks.
 */
#include "engine/render/tsg_image.h"

#include <cstring>
#include <map>
#include <string>

#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/render/tsg_render_state.h"
#include "engine/render/tsg_renderer.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/gl_image_importable.h"
#include "player/sdk/tick_clock.h"

namespace {

using ImageNameMap = std::map<std::string, TsgImage*>;

// Made during static initialisation and gone at exit; images destroyed
// after that find no map and leave it alone.
ImageNameMap* g_pImageNameMap = nullptr;

struct ImageNameMapOwner {
    ImageNameMapOwner() { g_pImageNameMap = new ImageNameMap; }
    ~ImageNameMapOwner()
    {
        delete g_pImageNameMap;
        // Cleared after the delete so that insertName, eraseName and FindImage see no map instead
        // of a dangling pointer.
        g_pImageNameMap = nullptr;
    }
} g_imageNameMapOwner;

void insertName(const char* sName, TsgImage* pImage)
{
    if (g_pImageNameMap != nullptr && sName != nullptr) {
        g_pImageNameMap->emplace(sName, pImage);
    }
}

void eraseName(const char* sName)
{
    if (g_pImageNameMap != nullptr && sName != nullptr) {
        g_pImageNameMap->erase(sName);
    }
}

// Indexed by the value of QueryFormat; entry 0 has no text because an inactive image reports
// format 0.
constexpr const char* FORMAT_LINES[] = {nullptr, "type = RGBA4444", "type = RGB888", "type = RGBA5551",
                                        "type = RGBA8888"};

// An importable as a picture of type T, only when its super-class says it
// is an image.
template <typename T>
T* AsPicture(ImportableI* pImportable)
{
    if (pImportable == nullptr || pImportable->get_super_class_id().get_value() != TsgImage::IMAGE_SUPER_CLASS) {
        return nullptr;
    }
    // A matching super-class does not prove the interface, so the cast can still give null and
    // callers must test for it.
    return dynamic_cast<T*>(pImportable);
}

}  // namespace

TsgImage::TsgImage() { SetActive(true); }

TsgImage::TsgImage(const char* sName)
{
    SetActive(true);
    if (sName != nullptr) {
        TsgObject::SetName(sName);
        insertName(sName, this);
    }
}

TsgImage::~TsgImage() { eraseName(GetName()); }

const TsgTypeRecord* TsgImage::getTypeRecord() const { return &TsgTypeOf<TsgImage>; }

void TsgImage::SetName(const char* sName)
{
    // Compares addresses, not text: passing the image's own stored name, or null while it has
    // none, changes nothing.
    if (sName == GetName()) {
        return;
    }
    eraseName(GetName());
    if (sName != nullptr) {
        TsgObject::SetName(sName);
        insertName(GetName(), this);
    }
}

TsgImage* TsgImage::FindImage(const char* sName)
{
    if (g_pImageNameMap == nullptr || sName == nullptr) {
        return nullptr;
    }
    auto it = g_pImageNameMap->find(sName);
    return it != g_pImageNameMap->end() ? it->second : nullptr;
}

int TsgImage::FindHostFile(TsgHostContext* pContext)
{
    // The result is 0 whether or not a file was found; GetFile tells the outcome.
    m_pFile = resolveHostFile(pContext, GetName(), ClassIdC(0, 0), SuperClassIdC(IMAGE_SUPER_CLASS));
    return 0;
}

bool TsgImage::FindPicture(FileHandleC*& pFile, ImportableI*& pImportable, int& iLocalTime) const
{
    pFile = nullptr;
    pImportable = nullptr;
    iLocalTime = 0;
    TsgHostContext* pContext = host_context_top();
    if (pContext == nullptr || pContext->m_pParams == nullptr) {
        return false;
    }
    ParameterI* pParam = pContext->m_pParams->find_exposed_track(GetId(), 0);
    if (pParam == nullptr || pParam->get_type() != ParameterI::TYPE_FILE) {
        return false;
    }
    // The ticks go in, the file and local time come back; BindHostTexture passes the local time on
    // to the importable's update.
    static_cast<FileParameterC*>(pParam)->get_value(m_iTicks, pFile, iLocalTime);
    if (pFile == nullptr) {
        return false;
    }
    pImportable = pFile->get_importable();
    return pImportable != nullptr;
}

ImageImportableI* TsgImage::FindImagePicture() const
{
    FileHandleC* pFile;
    ImportableI* pImportable;
    int iLocalTime;
    if (!FindPicture(pFile, pImportable, iLocalTime)) {
        return nullptr;
    }
    return AsPicture<ImageImportableI>(pImportable);
}

std::int32_t TsgImage::BindHostTexture(TsgRenderer* pRenderer, std::uint8_t* pUploaded)
{
    if (!IsActive()) {
        return INACTIVE;
    }
    FileHandleC* pFile;
    ImportableI* pImportable;
    int iLocalTime;
    if (!FindPicture(pFile, pImportable, iLocalTime)) {
        return NO_PICTURE;
    }
    // Not null here: FindPicture has just succeeded, and it fails without a context on top.
    TsgHostContext* pContext = host_context_top();
    const std::uint32_t uFirst = pImportable->get_class_id().get_first();
    if (uFirst != 0) {
        m_pFile = pFile;
    }
    std::uint8_t uDummy = 0;
    // Gives bind a place to write when the caller does not want the upload flag.
    std::uint8_t* pOut = pUploaded != nullptr ? pUploaded : &uDummy;
    // Both ends count: 0x6660007F takes this branch, 0x66600080 the general one. Inside the range
    // there is no fallback; an importable that is not a GLImageImportableI ends as NO_PICTURE.
    if (uFirst >= OWN_IMPORTER_FIRST && uFirst <= OWN_IMPORTER_LAST) {
        // The scene importer shares the range: only the super-class says image.
        auto* pOwn = AsPicture<GLImageImportableI>(pImportable);
        if (pOwn == nullptr) {
            return NO_PICTURE;
        }
        pOwn->update(iLocalTime, pContext->m_pDeviceRegistry, pContext->m_pTimeContext);
        pOwn->bind(pContext->m_pDevice, pOut);
        return BOUND;
    }
    auto* pPicture = AsPicture<ImageImportableI>(pImportable);
    if (pPicture == nullptr) {
        return NO_PICTURE;
    }
    // Importers that draw their picture may change both matrix stacks.
    if (pRenderer != nullptr) {
        pRenderer->PushMatrices();
    }
    // The picture is brought to its local time before the texture is bound. The pop below needs
    // the same condition as the push, or the renderer's stacks end up unbalanced.
    pPicture->update(iLocalTime, pContext->m_pDeviceRegistry, pContext->m_pTimeContext);
    if (pRenderer != nullptr) {
        pRenderer->PopMatrices();
    }
    pPicture->bind_texture(pContext->m_pDevice, 0x30);
    *pOut = 1;
    return BOUND;
}

bool TsgImage::CreateHostParameter(TsgHostContext* pContext, std::int32_t iGroupId)
{
    if (pContext == nullptr || pContext->m_pParams == nullptr || !IsActive()) {
        return false;
    }
    FileParameterC* pParam =
        FileParameterC::create(nullptr, "Image", SuperClassIdC(IMAGE_SUPER_CLASS), ClassIdC(0, 0), 0, 8, true);
    if (pParam == nullptr) {
        return false;
    }
    // An earlier FindHostFile or bind may have set the file already; only otherwise is it searched
    // for by name. If there is still none, the parameter is added without a value.
    if (m_pFile == nullptr) {
        m_pFile = resolveHostFile(pContext, GetName(), ClassIdC(0, 0), SuperClassIdC(IMAGE_SUPER_CLASS));
    }
    if (m_pFile != nullptr) {
        pParam->set_value(0, m_pFile);
    }
    if (pContext->m_pParams->add_exposed_param(GetId(), 0, iGroupId, pParam, true) < 0) {
        // The table did not take it: it stays ours to free.
        delete pParam;
        return false;
    }
    return true;
}

void TsgImage::UpdateForTime(float fTime)
{
    // Controllers run even without a host context; in that case the ticks keep their last value.
    TsgUpdateControllers(this, fTime);
    TsgHostContext* pContext = host_context_top();
    if (pContext == nullptr) {
        return;
    }
    // A time of 2.5 is passed as 2560.0 with a rate of 1024.0. Without a time context the ticks go
    // back to 0.
    m_iTicks = pContext->m_pTimeContext != nullptr
                   ? static_cast<std::int32_t>(pContext->m_pTimeContext->to_ticks(fTime * 1024.0, 1024.0))
                   : 0;
}

std::int32_t TsgImage::QueryWidth() const
{
    if (!IsActive()) {
        return 0;
    }
    ImageImportableI* pPicture = FindImagePicture();
    // An active image without a picture counts as 1 wide, an inactive one as 0; height and bytes
    // per pixel follow the same pattern.
    return pPicture != nullptr ? pPicture->get_data_width() : 1;
}

std::int32_t TsgImage::QueryHeight() const
{
    if (!IsActive()) {
        return 0;
    }
    ImageImportableI* pPicture = FindImagePicture();
    return pPicture != nullptr ? pPicture->get_data_height() : 1;
}

std::int32_t TsgImage::QueryBytesPerPixel() const
{
    if (!IsActive()) {
        return 0;
    }
    ImageImportableI* pPicture = FindImagePicture();
    // Whole bytes only: 24 bits give 3.
    return pPicture != nullptr ? pPicture->get_data_bpp() / 8 : 1;
}

void* TsgImage::QueryData() const
{
    if (!IsActive()) {
        return nullptr;
    }
    ImageImportableI* pPicture = FindImagePicture();
    return pPicture != nullptr ? pPicture->get_data() : nullptr;
}

// Does not look at the picture: an active image reports 2, which FORMAT_LINES shows as RGB888.
std::int32_t TsgImage::QueryFormat() const { return IsActive() ? 2 : 0; }

std::size_t TsgImage::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgImage) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgImage::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgImage::ExpandStringTree, this, &TsgTypeOf<TsgImage>);
    }
    auto pTree = std::make_unique<TsgStringTree>(4, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgImage>.GetName(), GetName()));
    const std::int32_t iFormat = QueryFormat();
    if (iFormat >= 1 && iFormat <= 4) {
        pTree->SetString(1, TsgCopyString(FORMAT_LINES[iFormat]));
    }
    pTree->SetString(2, TsgFormatInt(QueryWidth(), "width ="));
    pTree->SetString(3, TsgFormatInt(QueryHeight(), "height ="));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgImage::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pImage = TsgObject::CastTo<TsgImage>(pObject);
    // The qualified call skips virtual dispatch, so an object of a derived class gets this class's
    // level of the tree.
    return pImage == nullptr ? nullptr : pImage->TsgImage::BuildStringTree(bFull);
}
