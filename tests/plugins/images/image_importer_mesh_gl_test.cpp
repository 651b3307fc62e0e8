// A PNG importer's picture as the texture of a scene's mesh: the image
// reference finds it through the exposed "Image" parameter and binds it.
#include "tests/engine/render/opengl/mesh_scene_fixture.h"

#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/render/tsg_light_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_texture_state.h"
#include "plugins/images/png_importer.h"
#include "tests/plugins/images/picture_files.h"

namespace {

// File rows from the top: blue, white over red, green.
constexpr int TEXELS[2][2][3] = {{{0, 0, 255}, {255, 255, 255}}, {{255, 0, 0}, {0, 255, 0}}};

// Adds nothing to the mesh fixture; it gives these tests a suite name of their own.
class PictureOnAMeshGL : public MeshSceneGL {};

TEST_F(PictureOnAMeshGL, ThePngTexelsLieOnTheSquareAndUploadOnce)
{
    PngImporterC importer;
    const auto file = picture_files::png_file(2, 2, PNG_COLOR_TYPE_RGB,
                                              [](int x, int y, int c) { return TEXELS[y][x][c]; });
    ASSERT_TRUE(importer.set_file("texels.png", file));
    // The importer is a local of this test while m_file belongs to the fixture and outlives it, so
    // the pointer is cleared again at the end.
    m_file.set_importable(&importer);

    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    TsgSmartPointer<TsgTriMesh> spSquare = Square(-3.0f);
    spRoot->AttachChild(spSquare.Get());
    // With emissive, ambient and specular black and both diffuse colours white, the light adds no
    // tint of its own, and MODULATE multiplies it by the texel. The pixels can then be compared
    // with the file's colours.
    auto* pMaterial = new TsgMaterialState;
    pMaterial->SetEmissive({0, 0, 0});
    pMaterial->SetAmbient({0, 0, 0});
    pMaterial->SetSpecular({0, 0, 0});
    pMaterial->SetDiffuse({1, 1, 1});
    spRoot->SetRenderState(pMaterial);
    auto* pLight = new TsgDirectionalLight;
    pLight->SetDirection({0, 0, -1});
    pLight->SetDiffuse({1, 1, 1});
    pLight->SetAmbient({0, 0, 0});
    pLight->SetSpecular({0, 0, 0});
    pLight->SetIntensity(1.0f);
    pLight->SetOn(true);
    auto* pLights = new TsgLightState;
    pLights->AttachLight(pLight);
    spRoot->SetRenderState(pLights);
    auto* pTexture = new TsgTexture;
    pTexture->m_iApplyMode = TsgTexture::MODULATE;
    // Linear filtering would blend the four texels across the square; nearest keeps each quarter
    // one flat colour.
    pTexture->m_iFilter = TsgTexture::FILTER_NEAREST;
    TsgSmartPointer<TsgImage> spImage = new TsgImage("texels.png");
    pTexture->SetImage(spImage.Get());
    auto* pTextures = new TsgTextureState;
    pTextures->SetTexture(0, pTexture);
    spRoot->SetRenderState(pTextures);
    Expose(spImage.Get());

    DrawFrame(spRoot.Get());
    ASSERT_NE(importer.get_texture(), 0u) << "the draw uploaded the picture";
    // The square spans pixels 11 to 53; texture (0, 0) is its lower left.
    for (int b = 0; b < 2; ++b)
        for (int a = 0; a < 2; ++a) {
            // b counts from the bottom and the file's rows from the top, so b 0 reads TEXELS[1],
            // red and green. Pixels 21 and 43 lie near the middle of each half of the span 11 to
            // 53.
            const int* want = TEXELS[1 - b][a];
            EXPECT_TRUE(Near(Pixel(a ? 43 : 21, b ? 43 : 21), {want[0], want[1], want[2]})) << a << ", " << b;
        }
    EXPECT_TRUE(Near(Pixel(2, 2), {0, 0, 0})) << "the background stays";

    // The draw has already uploaded, so a direct bind must report 0 and keep the texture name; the
    // 7 shows that the flag was really written.
    const unsigned int texture = importer.get_texture();
    std::uint8_t uploaded = 7;
    EXPECT_EQ(spImage->BindHostTexture(m_spRenderer.Get(), &uploaded), TsgImage::BOUND);
    EXPECT_EQ(uploaded, 0) << "already uploaded";
    EXPECT_EQ(importer.get_texture(), texture);
    m_file.set_importable(nullptr);
}

}  // namespace
