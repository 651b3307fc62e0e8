#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_smart_pointer.h"
#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_image.h"

TSG_TYPE_RECORD(TsgTexture, TsgObject);

// How one texture unit samples and combines its picture: wrap and filter
// modes, mipmapping, the environment mode or the combiner set-up, sphere
// mapping, blend and border colours, and the image that names the picture.
class TsgTexture : public TsgObject {
public:
    enum Correction : std::int32_t { AFFINE = 0, PERSPECTIVE = 1 };
    enum ApplyMode : std::int32_t { REPLACE = 0, DECAL = 1, MODULATE = 2, BLEND = 3, ADD = 4, COMBINE = 5 };
    enum UvMode : std::int32_t {
        CLAMP_S_CLAMP_T = 0,
        CLAMP_S_WRAP_T = 1,
        WRAP_S_CLAMP_T = 2,
        WRAP_S_WRAP_T = 3,
        CLAMP_BORDER_S_CLAMP_BORDER_T = 4
    };
    enum Filter : std::int32_t { FILTER_NEAREST = 0, FILTER_LINEAR = 1 };
    enum Mipmap : std::int32_t {
        MIPMAP_NONE = 0,
        MIPMAP_NEAREST = 1,
        MIPMAP_LINEAR = 2,
        NEAREST_NEAREST = 3,
        NEAREST_LINEAR = 4,
        LINEAR_NEAREST = 5,
        LINEAR_LINEAR = 6
    };
    enum Envmap : std::int32_t { ENVMAP_NONE = 0, ENVMAP_IGNORE = 1, ENVMAP_SPHERE = 2 };
    enum CombineFunction : std::int32_t {
        COMBINE_REPLACE = 0,
        COMBINE_MODULATE = 1,
        COMBINE_ADD = 2,
        COMBINE_ADD_SIGNED = 3,
        COMBINE_SUBTRACT = 4,
        COMBINE_INTERPOLATE = 5,
        COMBINE_DOT3_RGB = 6,
        COMBINE_DOT3_RGBA = 7
    };
    enum CombineSource : std::int32_t { SRC_TEXTURE = 0, SRC_PRIMARY_COLOR = 1, SRC_CONSTANT = 2, SRC_PREVIOUS = 3 };
    enum CombineOperand : std::int32_t {
        OP_SRC_COLOR = 0,
        OP_ONE_MINUS_SRC_COLOR = 1,
        OP_SRC_ALPHA = 2,
        OP_ONE_MINUS_SRC_ALPHA = 3
    };
    enum CombineScale : std::int32_t { SCALE_ONE = 0, SCALE_TWO = 1, SCALE_FOUR = 2 };

    static constexpr std::uint32_t FIRST_PARAM_ID = 1674;
    // Bytes after the TsgObject record: all items, and those of streams
    // older than 1.03.
    static constexpr std::size_t RECORD_SIZE = 120;
    static constexpr std::size_t OLD_RECORD_SIZE = 40;

    TsgTexture();
    ~TsgTexture() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    int BindToHost(TsgHostContext* pContext) override { return ExposeToHost(pContext); }
    TsgObject* FindByName(const char* sName) override;
    void CollectNamed(const char* sName, std::vector<TsgObject*>& aFound) override;

    // Controllers in chain order, then the image's time.
    virtual void UpdateForTime(float fTime);
    // Adds the image's "Image" parameter to the host's group of this
    // texture's name ("?" unnamed); always 0.
    int ExposeToHost(TsgHostContext* pContext);

    TsgImage* GetImage() const { return m_spImage.Get(); }
    // Refused (nothing changed) for an image that would close a loop of
    // counted links.
    void SetImage(TsgImage* pImage);

    std::int32_t m_iCorrection = PERSPECTIVE;
    std::int32_t m_iApplyMode = REPLACE;
    TsgColorRGB m_kBlendColor;
    std::int32_t m_iUvMode = CLAMP_S_CLAMP_T;
    std::int32_t m_iFilter = FILTER_NEAREST;
    std::int32_t m_iMipmap = MIPMAP_NONE;
    std::int32_t m_iEnvmap = ENVMAP_NONE;
    float m_fPriority = 1.0f;
    // An OpenGL texture object owned by the description; never streamed.
    std::uint32_t m_uGLName = 0;
    TsgColorRGB m_kBorderColor;
    std::int32_t m_iCombineFuncRGB = COMBINE_REPLACE;
    std::int32_t m_iCombineFuncAlpha = COMBINE_REPLACE;
    std::int32_t m_aiCombineSrcRGB[3] = {};
    std::int32_t m_aiCombineSrcAlpha[3] = {};
    std::int32_t m_aiCombineOpRGB[3] = {};
    std::int32_t m_aiCombineOpAlpha[3] = {};
    std::int32_t m_iCombineScaleRGB = SCALE_ONE;
    std::int32_t m_iCombineScaleAlpha = SCALE_ONE;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    // The 16 combiner fields in record order.
    std::int32_t* CombineField(int i);
    const std::int32_t* CombineField(int i) const { return const_cast<TsgTexture*>(this)->CombineField(i); }

    TsgHeldPointer<TsgImage> m_spImage{this};
};

TSG_REGISTER_STREAM_CLASS(TsgTexture)
