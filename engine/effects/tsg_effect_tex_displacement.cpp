/*
 * Turns an image into a grid of coloured boxes, with alpha as height and red, green and blue as
 * colour. drawEffect finds the image on the target mesh and opens an untextured, coloured geometry
 * scope. Emit then samples one pixel per cell and leaves the faces to EmitBox. If no usable image
 * is found the grid is still drawn, from a constant grey pixel.
 */
#include "engine/effects/tsg_effect_tex_displacement.h"

#include <algorithm>

#include "engine/render/tsg_effect_geometry.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_image.h"
#include "engine/render/tsg_texture.h"
#include "engine/render/tsg_texture_state.h"

TsgEffectTexDisplacement::TsgEffectTexDisplacement() { RegisterFields(); }

TsgEffectTexDisplacement::~TsgEffectTexDisplacement() = default;

std::span<const TsgEffectField<TsgEffectTexDisplacement>> TsgEffectTexDisplacement::Fields()
{
    using S = TsgEffectTexDisplacement;
    static const TsgEffectField<S> FIELDS[] = {
        {&S::m_fWidth, 10240},        {&S::m_fHeight, 10241},      {&S::m_iCellsX, 10242},
        {&S::m_iCellsY, 10243},       {&S::m_fHeightOffset, 10244}, {&S::m_fHeightScale, 10245},
        {&S::m_kColorScale, 10246},   {&S::m_bKeyEnabled, 10247},  {&S::m_kKeyColor, 10248},
        {&S::m_iSideMode, 10249},
    };
    return FIELDS;
}

TsgEffectTexDisplacement::Image TsgEffectTexDisplacement::FindImage() const
{
    // Starts without data and is returned that way from each early exit; Emit takes that as no
    // image.
    Image image;
    auto* pMesh = GetTarget<TsgTriMesh>();
    if (pMesh == nullptr) {
        return image;
    }
    TsgSmartPointer<TsgRenderState> spState = pMesh->GetRenderState(TsgRenderState::TEXTURE);
    auto* pTextures = TsgObject::CastTo<TsgTextureState>(spState.Get());
    TsgTexture* pTexture = pTextures != nullptr ? pTextures->GetTexture(0) : nullptr;
    TsgImage* pImage = pTexture != nullptr ? pTexture->GetImage() : nullptr;
    // Emit steps through the data 4 bytes at a time, so any other pixel size would be misread.
    if (pImage == nullptr || pImage->QueryBytesPerPixel() != 4) {
        return image;
    }
    // A borrowed pointer: it is valid only as long as the image keeps its data, so the result is
    // meant for immediate use.
    image.m_pData = static_cast<const std::uint8_t*>(pImage->QueryData());
    image.m_iWidth = pImage->QueryWidth();
    image.m_iHeight = pImage->QueryHeight();
    return image;
}

// The box has its corner at (x, y), extends w by d, and spans from the plane z = 0 to the signed
// height h. A raised or sunken box has five faces, with the side on the plane left open.
void TsgEffectTexDisplacement::EmitBox(TsgEffectSink& sink, float x, float y, float w, float d, float h,
                                       const TsgColorRGB& c) const
{
    const float x1 = x + w;
    const float y1 = y + d;
    // Colour is sent only with a cell's first face; the others reuse it, so the coloured face has
    // to come first.
    auto quad = [&](const TsgVector3f& n, const TsgVector3f (&p)[4], bool bColor) {
        sink.Normal(n);
        if (bColor) {
            sink.Color(c.r, c.g, c.b, 1.0f);
        }
        for (const TsgVector3f& v : p) {
            sink.Vertex(v);
        }
    };
    if (h > 0.0f) {
        // Mode 2 leaves out raised cells and mode 1 sunken ones; other values draw both. Flat
        // cells are drawn in every mode.
        if (m_iSideMode == 2) {
            return;
        }
        quad({0, 0, 1}, {{x, y, h}, {x1, y, h}, {x1, y1, h}, {x, y1, h}}, true);
        quad({0, -1, 0}, {{x, y, h}, {x, y, 0}, {x1, y, 0}, {x1, y, h}}, false);
        quad({0, 1, 0}, {{x1, y1, h}, {x1, y1, 0}, {x, y1, 0}, {x, y1, h}}, false);
        quad({-1, 0, 0}, {{x, y1, h}, {x, y1, 0}, {x, y, 0}, {x, y, h}}, false);
        quad({1, 0, 0}, {{x1, y, h}, {x1, y, 0}, {x1, y1, 0}, {x1, y1, h}}, false);
    } else if (h < 0.0f) {
        if (m_iSideMode == 1) {
            return;
        }
        // With h negative, the corner order used for raised boxes would wind the faces inward, so
        // it is reversed here to agree with the normals.
        quad({0, 0, -1}, {{x, y, h}, {x, y1, h}, {x1, y1, h}, {x1, y, h}}, true);
        quad({0, -1, 0}, {{x, y, h}, {x1, y, h}, {x1, y, 0}, {x, y, 0}}, false);
        quad({0, 1, 0}, {{x1, y1, h}, {x, y1, h}, {x, y1, 0}, {x1, y1, 0}}, false);
        quad({-1, 0, 0}, {{x, y1, h}, {x, y, h}, {x, y, 0}, {x, y1, 0}}, false);
        quad({1, 0, 0}, {{x1, y, h}, {x1, y1, h}, {x1, y1, 0}, {x1, y, 0}}, false);
    } else {
        // Height 0, and also a NaN height, ends here: two opposite quads on the plane, so the cell
        // has a front face from either side.
        quad({0, 0, 1}, {{x, y, 0}, {x1, y, 0}, {x1, y1, 0}, {x, y1, 0}}, true);
        quad({0, 0, -1}, {{x, y, 0}, {x, y1, 0}, {x1, y1, 0}, {x1, y, 0}}, false);
    }
}

bool TsgEffectTexDisplacement::Emit(const Image& image, TsgEffectSink& sink) const
{
    const std::int32_t nx = m_iCellsX;
    const std::int32_t ny = m_iCellsY;
    // The product is taken in 64 bits because two large 32-bit counts could overflow. A grid of
    // 1024 by 1024 just fits the limit.
    if (nx < 1 || ny < 1 || static_cast<std::int64_t>(nx) * ny > MAX_CELLS) {
        return false;
    }
    const bool bImage = image.m_pData != nullptr && image.m_iWidth > 0 && image.m_iHeight > 0;
    const std::int32_t W = bImage ? image.m_iWidth : 0;
    const std::int32_t H = bImage ? image.m_iHeight : 0;
    const float cw = m_fWidth / static_cast<float>(nx);
    const float ch = m_fHeight / static_cast<float>(ny);
    // Pixels per cell: a 256 wide image over 64 cells gives 4, so cell 3 reads column 12. One
    // pixel is picked, with no averaging.
    const float su = static_cast<float>(W) / static_cast<float>(nx);
    const float sv = static_cast<float>(H) / static_cast<float>(ny);
    const float fInv255 = 1.0f / 255.0f;
    // Stands in for every pixel when there is no image; with the default scale and offset its
    // alpha gives a height of about 5.02.
    static const std::uint8_t GREY[4] = {128, 128, 128, 128};
    sink.Begin(TsgEffectSink::QUADS);
    for (std::int32_t j = 0; j < ny; ++j) {
        for (std::int32_t i = 0; i < nx; ++i) {
            const std::uint8_t* p = GREY;
            if (bImage) {
                // Single-precision products can reach the side itself.
                const std::int64_t iColumn = std::min<std::int64_t>(static_cast<std::int64_t>(static_cast<float>(i) * su), W - 1);
                // Without this clamp a product rounded up to H would read one row past the image.
                const std::int64_t iRow = std::min<std::int64_t>(static_cast<std::int64_t>(static_cast<float>(j) * sv), H - 1);
                p = image.m_pData + 4 * (iRow * W + iColumn);
            }
            // With the default scale 10 and offset 0, alpha 255 gives height 10 and alpha 0 a flat
            // cell. A negative scale or offset can sink cells below the plane.
            const float h = static_cast<float>(p[3]) * fInv255 * m_fHeightScale + m_fHeightOffset;
            // The key is compared exactly, against the pixel before m_kColorScale is applied. A
            // key component between two byte steps, such as 0.5 (127 gives about 0.498, 128 about
            // 0.502), never matches.
            if (m_bKeyEnabled && static_cast<float>(p[0]) * fInv255 == m_kKeyColor.r &&
                static_cast<float>(p[1]) * fInv255 == m_kKeyColor.g &&
                static_cast<float>(p[2]) * fInv255 == m_kKeyColor.b) {
                continue;
            }
            const TsgColorRGB colour{static_cast<float>(p[0]) * m_kColorScale.r * fInv255,
                                     static_cast<float>(p[1]) * m_kColorScale.g * fInv255,
                                     static_cast<float>(p[2]) * m_kColorScale.b * fInv255};
            // Integer halving centres an even grid: 64 cells of width 1 span -32 to 32. An odd
            // grid sits half a cell off, so 5 cells span -2 to 3.
            const float x = static_cast<float>(i - nx / 2) * cw;
            const float y = static_cast<float>(j - ny / 2) * ch;
            EmitBox(sink, x, y, cw, ch, h, colour);
        }
    }
    sink.End();
    return true;
}

bool TsgEffectTexDisplacement::drawEffect(TsgRenderer* pRenderer)
{
    // Checked before the target, so an empty grid gives false even without a mesh, while a missing
    // mesh or renderer gives true.
    if (m_iCellsX < 1 || m_iCellsY < 1) {
        return false;
    }
    if (GetTarget<TsgTriMesh>() == nullptr || pRenderer == nullptr) {
        return true;
    }
    const Image image = FindImage();
    TsgEffectLook look;
    look.m_bColourMaterial = true;
    // The boxes carry their own vertex colours and no texture coordinates, so texturing is turned
    // off for the draw.
    look.m_bUntextured = true;
    TsgEffectGeometryScope geometry(*pRenderer, look);
    return Emit(image, geometry.Sink());
}
