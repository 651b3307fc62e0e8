#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/tsg_object.h"

class FileHandleC;
class ImageImportableI;
class ImportableI;
class TsgHostContext;
class TsgRenderer;

TSG_TYPE_RECORD(TsgImage, TsgObject);

// Names a picture of the host player's document (the object name is the
// image file's name); it holds no pixels. The picture is found at draw time
// through the host's "Image" parameter for this image. The TsgObject flag
// byte is the active flag.
class TsgImage : public TsgObject {
public:
    enum BindResult : std::int32_t { BOUND = 0, INACTIVE = 1, NO_PICTURE = 2 };
    static constexpr std::uint32_t IMAGE_SUPER_CLASS = 0x2000001;
    // Class IDs whose first word lies here belong to importers that own a
    // GL texture (GLImageImportableI).
    static constexpr std::uint32_t OWN_IMPORTER_FIRST = 0x66600001;
    static constexpr std::uint32_t OWN_IMPORTER_LAST = 0x6660007F;

    TsgImage();
    // Named images are entered in the name map (an existing entry stays).
    explicit TsgImage(const char* sName);
    ~TsgImage() override;

    const TsgTypeRecord* getTypeRecord() const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    int ResolveHostFiles(TsgHostContext* pContext) override { return FindHostFile(pContext); }

    // 0 bound, 1 inactive, 2 no context, file or importable. The out byte is
    // 1 when the picture had to be uploaded or drawn. The renderer that
    // binds it keeps its matrices around a picture that draws.
    virtual std::int32_t BindHostTexture(TsgRenderer* pRenderer, std::uint8_t* pUploaded);
    // Adds the "Image" file parameter to the host's table under the group.
    virtual bool CreateHostParameter(TsgHostContext* pContext, std::int32_t iGroupId);
    // Controllers, then the player ticks of the time under the current host.
    virtual void UpdateForTime(float fTime);

    // Renames the image and its name-map entry; a null name only erases it.
    void SetName(const char* sName);
    static TsgImage* FindImage(const char* sName);
    int FindHostFile(TsgHostContext* pContext);

    bool IsActive() const { return GetFlag() != 0; }
    void SetActive(bool bActive) { SetFlag(bActive ? 1 : 0); }
    std::int32_t GetTicks() const { return m_iTicks; }
    void SetTicks(std::int32_t iTicks) { m_iTicks = iTicks; }
    FileHandleC* GetFile() const { return m_pFile; }

    std::int32_t QueryWidth() const;
    std::int32_t QueryHeight() const;
    std::int32_t QueryBytesPerPixel() const;
    void* QueryData() const;
    std::int32_t QueryFormat() const;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    // The file and importable of the host parameter at the current ticks.
    bool FindPicture(FileHandleC*& pFile, ImportableI*& pImportable, int& iLocalTime) const;
    ImageImportableI* FindImagePicture() const;

    std::int32_t m_iTicks = 0;
    FileHandleC* m_pFile = nullptr;  // in the player's file list, not owned
};

TSG_REGISTER_STREAM_CLASS(TsgImage)
