/*
 * Exercises the ambient, point, directional and spot lights through their common base and their
 * own parts. It covers stored records, placement and aiming by matrices, diffuse and specular
 * terms per vertex, debug trees and the fields reached by number. Helpers fill and check the base
 * fields the same way for each kind, so a record test adds only what that kind stores itself. The
 * vertex tests hand world-space lights and a mesh transform to the light and expect colours worked
 * out in model space, where the eye is given too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/cameras_lights/tsg_ambient_light.h"
#include "engine/cameras_lights/tsg_directional_light.h"
#include "engine/cameras_lights/tsg_point_light.h"
#include "engine/cameras_lights/tsg_spot_light.h"
#include "engine/core/tsg_stream.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

void expectVector(const TsgVector3f& v, float x, float y, float z, const char* sWhat)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << sWhat;
    EXPECT_NEAR(v.y, y, 1e-5f) << sWhat;
    EXPECT_NEAR(v.z, z, 1e-5f) << sWhat;
}

// The matrix is filled row by row, so the translation stands in the last column.
TsgMatrix4f translation(float x, float y, float z)
{
    return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

// Must stay in step with expectBase, which checks the same values after a load. The nine colour
// components all differ, so exchanged components or colours show up.
void fillBase(TsgLight& light)
{
    light.SetName("lamp");
    light.SetAmbient({0.1f, 0.2f, 0.3f});
    light.SetDiffuse({0.4f, 0.5f, 0.6f});
    light.SetSpecular({0.7f, 0.8f, 0.9f});
    light.SetAttenuation(2.0f, 0.5f, 0.25f);
    light.SetIntensity(3.0f);
    light.SetAttenuateEnabled(true);
    light.SetOn(false);
    light.SetSpecularAfterTexture(false);
    light.SetType(TsgLight::TARGET);
}

void expectBase(const TsgLight& light)
{
    EXPECT_STREQ(light.GetName(), "lamp");
    EXPECT_EQ(light.GetAmbient(), TsgColorRGB(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(light.GetDiffuse(), TsgColorRGB(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(light.GetSpecular(), TsgColorRGB(0.7f, 0.8f, 0.9f));
    EXPECT_EQ(light.GetConstantAttenuation(), 2.0f);
    EXPECT_EQ(light.GetLinearAttenuation(), 0.5f);
    EXPECT_EQ(light.GetQuadraticAttenuation(), 0.25f);
    EXPECT_EQ(light.GetIntensity(), 3.0f);
    EXPECT_TRUE(light.IsAttenuateEnabled());
    EXPECT_FALSE(light.IsOn());
    EXPECT_FALSE(light.IsSpecularAfterTexture());
    EXPECT_EQ(light.GetType(), TsgLight::TARGET);
}

template <class L>
L* loadedCopy(TsgSmartPointer<TsgObject>& spLoaded, L* pLight)
{
    spLoaded = roundTrip(pLight);
    return TsgObject::CastTo<L>(spLoaded.Get());
}

TEST(TsgLights, RecordsOfEveryKind)
{
    const std::size_t uObject = 4 + 21;  // the name "lamp" and the object part
    TsgSmartPointer<TsgObject> spLoaded;

    TsgSmartPointer<TsgAmbientLight> spAmbient = new TsgAmbientLight;
    fillBase(*spAmbient);
    // The size is the type name's length, the object part and the light's own bytes. The base
    // light takes 63: 13 floats for colours, attenuation and intensity, 3 flag bytes, the 4-byte
    // type and the 4-byte target distance.
    EXPECT_EQ(spAmbient->GetStreamedSize(), 15 + uObject + 63);
    TsgAmbientLight* pAmbient = loadedCopy(spLoaded, spAmbient.Get());
    ASSERT_NE(pAmbient, nullptr);
    expectBase(*pAmbient);
    EXPECT_EQ(pAmbient->GetKind(), TsgLight::AMBIENT);

    TsgSmartPointer<TsgPointLight> spPoint = new TsgPointLight;
    fillBase(*spPoint);
    spPoint->SetLocation({1, 2, 3});
    // The location adds 12 bytes to the 63 of the base.
    EXPECT_EQ(spPoint->GetStreamedSize(), 13 + uObject + 75);
    TsgPointLight* pPoint = loadedCopy(spLoaded, spPoint.Get());
    ASSERT_NE(pPoint, nullptr);
    expectBase(*pPoint);
    expectVector(pPoint->GetLocation(), 1, 2, 3, "point location");

    TsgSmartPointer<TsgDirectionalLight> spDirectional = new TsgDirectionalLight;
    fillBase(*spDirectional);
    spDirectional->SetLocation({4, 5, 6});
    spDirectional->SetDirection({0, -1, 0});
    spDirectional->SetViewAxis(1);
    spDirectional->SetViewFlip(true);
    spDirectional->SetInheritTargetUp(true);
    spDirectional->SetRoll(15.0f);
    // A direction and three one-byte settings add 15 to the 63 of the base. Location and roll are
    // set above only to show that they come back as zero.
    EXPECT_EQ(spDirectional->GetStreamedSize(), 19 + uObject + 78);
    TsgDirectionalLight* pDirectional = loadedCopy(spLoaded, spDirectional.Get());
    ASSERT_NE(pDirectional, nullptr);
    expectBase(*pDirectional);
    expectVector(pDirectional->GetDirection(), 0, -1, 0, "direction");
    expectVector(pDirectional->GetLocation(), 0, 0, 0, "the location is not stored");
    EXPECT_EQ(pDirectional->GetRoll(), 0.0f) << "nor the roll";
    EXPECT_EQ(pDirectional->GetViewAxis(), 1);
    EXPECT_TRUE(pDirectional->GetViewFlip());
    EXPECT_TRUE(pDirectional->GetInheritTargetUp());

    TsgSmartPointer<TsgSpotLight> spSpot = new TsgSpotLight;
    fillBase(*spSpot);
    spSpot->SetLocation({7, 8, 9});
    spSpot->SetDirection({1, 0, 0});
    spSpot->SetAngle(30.0f);
    spSpot->SetExponent(0.5f);
    spSpot->SetViewAxis(0);
    spSpot->SetRoll(10.0f);
    // On top of the 75 bytes of a point light come the direction, the angle, the exponent and
    // three one-byte settings: 12 + 4 + 4 + 3 = 23.
    EXPECT_EQ(spSpot->GetStreamedSize(), 12 + uObject + 98);
    TsgSpotLight* pSpot = loadedCopy(spLoaded, spSpot.Get());
    ASSERT_NE(pSpot, nullptr);
    expectBase(*pSpot);
    expectVector(pSpot->GetLocation(), 7, 8, 9, "spot location");
    expectVector(pSpot->GetDirection(), 1, 0, 0, "spot direction");
    EXPECT_EQ(pSpot->GetAngle(), 30.0f);
    EXPECT_EQ(pSpot->GetExponent(), 0.5f);
    EXPECT_EQ(pSpot->GetViewAxis(), 0);
    EXPECT_EQ(pSpot->GetRoll(), 0.0f);
    EXPECT_TRUE(TsgObject::IsDerived(pSpot, &TsgTypeOf<TsgPointLight>));
}

TEST(TsgLights, StoredFlagsOfTwoReadAsOne)
{
    StreamBytes bytes;
    bytes.TopLevel().Object("TsgPointLight", 1);
    // The thirteen floats are three colours, three attenuation factors and the intensity. The
    // three flags follow, then the type, the target distance and the location.
    for (int i = 0; i < 13; ++i) {
        bytes.F32(0.5f);
    }
    bytes.U8(2).U8(0).U8(255).I32(1).F32(4.0f).F32(1).F32(2).F32(3);
    TsgStream stream;
    ASSERT_TRUE(stream.LoadFromBuffer(0, bytes.size(), bytes.data()));
    auto* pLight = TsgObject::CastTo<TsgPointLight>(stream.GetObjectAt(0));
    ASSERT_NE(pLight, nullptr);
    EXPECT_TRUE(pLight->IsAttenuateEnabled());
    EXPECT_FALSE(pLight->IsOn());
    EXPECT_TRUE(pLight->IsSpecularAfterTexture());
    EXPECT_EQ(pLight->GetTargetDistance(), 4.0f);
    // Written back as 0 or 1.
    TsgStream saver;
    saver.Insert(pLight);
    std::vector<std::uint8_t> aBytes;
    ASSERT_TRUE(saver.SaveToBuffer(aBytes));
    // Counting from the end of the buffer avoids the header's length: 12 bytes of location, 8 of
    // type and target distance, then the 3 flags. The first and third, loaded from 2 and 255, must
    // both be written as 1.
    const std::size_t uFlags = aBytes.size() - 12 - 8 - 3;
    EXPECT_EQ(aBytes[uFlags], 1);
    EXPECT_EQ(aBytes[uFlags + 2], 1);
}

TEST(TsgLights, PlacementByTheNodeMatrix)
{
    TsgSmartPointer<TsgSpotLight> spSpot = new TsgSpotLight;
    // A FREE light shines along the negated z column of the matrix, hence (0, 0, -1) for the
    // identity.
    spSpot->SetFromMatrix(TsgMatrix4f::Identity());
    expectVector(spSpot->GetDirection(), 0, 0, -1, "free spot under the identity");
    spSpot->SetFromMatrix(translation(1, 2, 3));
    expectVector(spSpot->GetLocation(), 1, 2, 3, "spot location");

    TsgSmartPointer<TsgPointLight> spPoint = new TsgPointLight;
    spPoint->SetFromMatrix(translation(4, 5, 6));
    expectVector(spPoint->GetLocation(), 4, 5, 6, "point location");
    // The distance is 0 although the light is away from the origin.
    spPoint->UpdateTargetDistance();
    EXPECT_EQ(spPoint->GetTargetDistance(), 0.0f);

    // A TARGET light placed by its node aims at the last target.
    TsgSmartPointer<TsgDirectionalLight> spDirectional = new TsgDirectionalLight;
    spDirectional->SetType(TsgLight::TARGET);
    // The target has to be known before the matrix is applied, because placing the light also aims
    // it: (0, 0, 10) - (0, 0, 4) = (0, 0, 6), left at full length.
    spDirectional->SetTargetPoint({0, 0, 10});
    spDirectional->SetFromMatrix(translation(0, 0, 4));
    expectVector(spDirectional->GetDirection(), 0, 0, 6, "aimed");
    spDirectional->UpdateTargetDistance();
    EXPECT_FLOAT_EQ(spDirectional->GetTargetDistance(), 6.0f);
}

TEST(TsgLights, AimingByViewAxisFlipAndRoll)
{
    struct Case {
        const char* m_sName;
        std::uint8_t m_uAxis;
        bool m_bFlip;
        float m_fRoll;
        TsgVector3f m_vExpected;
    };
    // From the origin to (0, 10, 0) with up +z: a = -y, c1 = +x, c2 = +z.
    const Case aCases[] = {
        {"axis 2 looks at the target", 2, false, 0.0f, {0, 10, 0}},
        {"the roll turns about the view line", 2, false, 40.0f, {0, 10, 0}},
        {"axis 2 flipped looks away", 2, true, 0.0f, {0, -10, 0}},
        {"axis 0", 0, false, 0.0f, {10, 0, 0}},
        {"axis 0 flipped", 0, true, 0.0f, {-10, 0, 0}},
        {"axis 1", 1, false, 0.0f, {0, 0, 10}},
    };
    for (const Case& c : aCases) {
        TsgSmartPointer<TsgDirectionalLight> spLight = new TsgDirectionalLight;
        spLight->SetType(TsgLight::TARGET);
        spLight->SetViewAxis(c.m_uAxis);
        spLight->SetViewFlip(c.m_bFlip);
        spLight->SetRoll(c.m_fRoll);
        // Axis, flip and roll are set first because this call does the aiming with the values it
        // finds.
        spLight->SetTargetFromMatrix(translation(0, 10, 0));
        expectVector(spLight->GetTargetPoint(), 0, 10, 0, c.m_sName);
        expectVector(spLight->GetDirection(), c.m_vExpected.x, c.m_vExpected.y, c.m_vExpected.z, c.m_sName);
    }

    // With the inherited up vector the turn axes come from the target's matrix.
    TsgSmartPointer<TsgSpotLight> spSpot = new TsgSpotLight;
    spSpot->SetType(TsgLight::TARGET);
    spSpot->SetViewAxis(0);
    spSpot->SetInheritTargetUp(true);
    // Column 2 is +x: c1 = x cross -y = -z, c2 = -y cross -z = +x.
    const TsgMatrix4f m(0, 0, 1, 0, 0, 1, 0, 10, -1, 0, 0, 0, 0, 0, 0, 1);
    spSpot->SetTargetFromMatrix(m);
    // Axis 0 follows c1, so the result is 10 x (0, 0, -1). With +z as up it would have been (10,
    // 0, 0), as in the table.
    expectVector(spSpot->GetDirection(), 0, 0, -10, "inherited up");

    // A FREE light only records the target.
    TsgSmartPointer<TsgSpotLight> spFree = new TsgSpotLight;
    spFree->SetTargetFromMatrix(translation(0, 10, 0));
    expectVector(spFree->GetTargetPoint(), 0, 10, 0, "free target");
    expectVector(spFree->GetDirection(), 0, 0, -1, "free direction");
}

// One call covers three outcomes: vertex 0 faces +z, vertex 1 faces -z, and vertex 2 faces +z but
// is not enabled. The colours start out black, so a vertex that gets no light still equals a
// default colour.
struct Mesh {
    TsgVector3f m_aPositions[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    TsgVector3f m_aNormals[3] = {{0, 0, 1}, {0, 0, -1}, {0, 0, 1}};
    std::uint8_t m_aEnabled[3] = {1, 1, 0};
    TsgColorRGB m_aColors[3];
};

TEST(TsgLights, PointLightVertexTerms)
{
    TsgSmartPointer<TsgPointLight> spLight = new TsgPointLight;
    spLight->SetDiffuse({1.0f, 0.5f, 0.0f});
    spLight->SetSpecular({0.0f, 1.0f, 0.0f});
    spLight->SetIntensity(2.0f);
    // World light at (10, 0, 8) over a mesh moved by (10, 0, 0) and scaled
    // by 2: in model space the light is at (0, 0, 4), above vertex 0.
    spLight->SetLocation({10, 0, 8});
    Mesh mesh;
    mesh.m_aPositions[0] = {3, 0, 0};
    spLight->AddDiffuse(TsgMatrix3f::Identity(), {10, 0, 0}, 2.0f, mesh.m_aPositions, mesh.m_aNormals, 3,
                        mesh.m_aEnabled, mesh.m_aColors);
    // d = (-3, 0, 4), n.d = 4, |d| = 5.
    EXPECT_FLOAT_EQ(mesh.m_aColors[0].r, 0.8f * 2.0f);
    EXPECT_FLOAT_EQ(mesh.m_aColors[0].g, 0.8f);
    EXPECT_EQ(mesh.m_aColors[1], TsgColorRGB()) << "normal facing away";
    EXPECT_EQ(mesh.m_aColors[2], TsgColorRGB()) << "vertex not enabled";

    // Eye straight above vertex 0: R = 2 (n.d) n - d = (3, 0, 4), V = (-3, 0, 4).
    Mesh shiny;
    shiny.m_aPositions[0] = {3, 0, 0};
    spLight->AddSpecular(TsgMatrix3f::Identity(), {10, 0, 0}, 2.0f, shiny.m_aPositions, shiny.m_aNormals, 3,
                         shiny.m_aEnabled, {0, 0, 4}, shiny.m_aColors);
    // R . V = -9 + 16 = 7 and both vectors have length 5, so the cosine is 7 / 25, times the
    // intensity 2. Only green appears, as in the specular colour.
    EXPECT_FLOAT_EQ(shiny.m_aColors[0].g, (7.0f / 25.0f) * 2.0f);
    EXPECT_EQ(shiny.m_aColors[0].r, 0.0f);
}

TEST(TsgLights, DirectionalLightVertexTerms)
{
    TsgSmartPointer<TsgDirectionalLight> spLight = new TsgDirectionalLight;
    spLight->SetDiffuse({1.0f, 1.0f, 1.0f});
    spLight->SetSpecular({1.0f, 1.0f, 1.0f});
    spLight->SetIntensity(0.5f);
    // Shining down -z in the world; the mesh is turned 180 degrees about x,
    // so in model space the light shines along +z.
    spLight->SetDirection({0, 0, -2});
    // Turns y and z around, which takes the world direction (0, 0, -2) to (0, 0, 2) in the mesh's
    // space.
    const TsgMatrix3f mTurn(1, 0, 0, 0, -1, 0, 0, 0, -1);
    Mesh mesh;
    spLight->AddDiffuse(mTurn, {}, 1.0f, mesh.m_aPositions, mesh.m_aNormals, 3, mesh.m_aEnabled, mesh.m_aColors);
    EXPECT_EQ(mesh.m_aColors[0], TsgColorRGB()) << "lit from behind";
    // The direction's length of 2 goes into the result: 2 x 0.5 = 1, where a unit direction would
    // give 0.5.
    EXPECT_FLOAT_EQ(mesh.m_aColors[1].r, 1.0f) << "-(Dm . n) x intensity, Dm not normalised";
    EXPECT_EQ(mesh.m_aColors[2], TsgColorRGB());

    Mesh shiny;
    // Dm = (0, 0, 2), n = (0, 0, -1): R = (0, 0, -2); eye at (0, 0, -3).
    spLight->AddSpecular(mTurn, {}, 1.0f, shiny.m_aPositions, shiny.m_aNormals, 3, shiny.m_aEnabled, {0, 0, -3},
                         shiny.m_aColors);
    // The term is (R . V)^2 / |V|^2 = 6^2 / 3^2 = 4, times the intensity 0.5, so R is not
    // normalised. The point light above uses the plain cosine instead, and the two formulas are
    // not interchangeable.
    EXPECT_FLOAT_EQ(shiny.m_aColors[1].b, (36.0f / 9.0f) * 0.5f);
    EXPECT_EQ(shiny.m_aColors[2], TsgColorRGB()) << "vertex not enabled";
    Mesh dull;
    // With the eye on the other side R . V is -6. The sign has to be tested before squaring, or
    // this vertex would be as bright as the one above.
    spLight->AddSpecular(mTurn, {}, 1.0f, dull.m_aPositions, dull.m_aNormals, 3, dull.m_aEnabled, {0, 0, 3},
                         dull.m_aColors);
    EXPECT_EQ(dull.m_aColors[1], TsgColorRGB()) << "reflection away from the eye";
}

TEST(TsgLights, AmbientAndSpotAddNoVertexTerms)
{
    TsgSmartPointer<TsgAmbientLight> spAmbient = new TsgAmbientLight;
    TsgSmartPointer<TsgSpotLight> spSpot = new TsgSpotLight;
    // The calls go through the base type, as for a mixed list of lights. The casts give both list
    // elements one type.
    for (TsgLight* pLight : {static_cast<TsgLight*>(spAmbient.Get()), static_cast<TsgLight*>(spSpot.Get())}) {
        pLight->SetDiffuse({1, 1, 1});
        pLight->SetSpecular({1, 1, 1});
        Mesh mesh;
        mesh.m_aNormals[0] = {0, 0, 1};
        // Moving the mesh by -5 puts a light at the world origin 5 units in front of vertex 0,
        // which faces it. The spot light derives from the point light, so terms inherited from
        // there would show up here.
        pLight->AddDiffuse(TsgMatrix3f::Identity(), {0, 0, -5}, 1.0f, mesh.m_aPositions, mesh.m_aNormals, 3,
                           mesh.m_aEnabled, mesh.m_aColors);
        pLight->AddSpecular(TsgMatrix3f::Identity(), {0, 0, -5}, 1.0f, mesh.m_aPositions, mesh.m_aNormals, 3,
                            mesh.m_aEnabled, {0, 0, 5}, mesh.m_aColors);
        EXPECT_EQ(mesh.m_aColors[0], TsgColorRGB()) << pLight->GetKind();
    }
}

TEST(TsgLights, DebugTrees)
{
    // The two counts are the strings of the light's own tree node, first as a FREE light and then
    // as a TARGET one. Aiming details add three strings to the directional and spot lights and
    // none to the other two.
    struct Case {
        TsgSmartPointer<TsgLight> m_spLight;
        int m_iFree;
        int m_iTarget;
    };
    Case aCases[] = {{new TsgAmbientLight, 1, 1},
                     {new TsgPointLight, 2, 2},
                     {new TsgDirectionalLight, 2, 5},
                     {new TsgSpotLight, 4, 7}};
    for (Case& c : aCases) {
        TsgStringTreePtr pTree = c.m_spLight->BuildStringTree(true);
        EXPECT_EQ(pTree->GetStringCount(), c.m_iFree) << c.m_spLight->GetKind();
        ASSERT_EQ(pTree->GetChildCount(), 1);
        // A child is expanded before it is fetched, at each level on the way down.
        ASSERT_TRUE(pTree->ExpandChild(0));
        TsgStringTree* pBase = pTree->GetChild(0);
        // The spot light's tree has the point light's node between its own and the base's, so the
        // base strings are one level deeper.
        if (c.m_spLight->GetKind() == TsgLight::SPOT) {
            ASSERT_TRUE(pBase->ExpandChild(0));
            pBase = pBase->GetChild(0);
        }
        ASSERT_EQ(pBase->GetStringCount(), 10);
        EXPECT_STREQ(pBase->GetString(1), "type = FREE");
        EXPECT_STREQ(pBase->GetString(7), "attenuation = constant: 1.000000, linear: 0.000000, quadratic: 0.000000");
        c.m_spLight->SetType(TsgLight::TARGET);
        // The tree is built anew, since the string count depends on the type at the time of
        // building.
        EXPECT_EQ(c.m_spLight->BuildStringTree(true)->GetStringCount(), c.m_iTarget);
    }
}

TEST(TsgLights, ParameterFields)
{
    // Values are written through the field pointers and read back through the getters, which ties
    // each number to its member. The template argument has to match the member's type, so the on
    // flag is reached as a byte.
    TsgSmartPointer<TsgSpotLight> spSpot = new TsgSpotLight;
    *spSpot->FindField<TsgColorRGB>(1125) = {0.25f, 0.5f, 0.75f};
    *spSpot->FindField<float>(1130) = 4.0f;
    *spSpot->FindField<std::uint8_t>(1132) = 0;
    *spSpot->FindField<float>(1775) = 12.0f;
    *spSpot->FindField<float>(1776) = 0.5f;
    *spSpot->FindField<float>(1774) = 33.0f;
    EXPECT_EQ(spSpot->GetDiffuse(), TsgColorRGB(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(spSpot->GetIntensity(), 4.0f);
    EXPECT_FALSE(spSpot->IsOn());
    EXPECT_EQ(spSpot->GetAngle(), 12.0f);
    EXPECT_EQ(spSpot->GetExponent(), 0.5f);
    EXPECT_EQ(spSpot->GetRoll(), 33.0f);
    TsgSmartPointer<TsgDirectionalLight> spDirectional = new TsgDirectionalLight;
    // The roll has a different number in each class: 1724 in the directional light, 1774 in the
    // spot light.
    ASSERT_NE(spDirectional->FindField<float>(1724), nullptr);
    *spDirectional->FindField<float>(1724) = 5.0f;
    EXPECT_EQ(spDirectional->GetRoll(), 5.0f);
}

}  // namespace
