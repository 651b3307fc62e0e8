// The four shader slots of a geometry take their own class only, whether
// filled by the setters or by the constructors: a vertex shader, a pixel
// shader, a constant set; anything else leaves the slot as it was.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

#include "engine/geometry/tsg_geometry.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_shader.h"
#include "engine/render/tsg_shader_constants.h"
#include "tests/engine/geometry/geometry_test_helpers.h"

namespace {

// The base constructor with every slot, as a class of the engine calls it.
class SlotGeometry : public TsgGeometry {
public:
    SlotGeometry(TsgObject* pVertexShader, TsgObject* pPixelShader, TsgObject* pVertexConstants,
                 TsgObject* pPixelConstants)
        : TsgGeometry(3, newPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, pVertexShader, pPixelShader, pVertexConstants, pPixelConstants)
    {
    }
};

enum Kind { VERTEX_SHADER, PIXEL_SHADER, CONSTANTS, OTHER, KINDS };
const char* const asKindNames[KINDS] = {"vertex shader", "pixel shader", "constant set", "mesh"};

struct Objects {
    std::array<TsgSmartPointer<TsgObject>, KINDS> m_asp{new TsgVertexShader, new TsgPixelShader,
                                                       new TsgShaderConstants, oneTriangle()};
    TsgObject* operator[](int iKind) const { return m_asp[static_cast<std::size_t>(iKind)].Get(); }
};

// The slots in the order of the constructor's arguments, with the kind
// each one takes.
constexpr std::array<Kind, 4> aSlotKinds = {VERTEX_SHADER, PIXEL_SHADER, CONSTANTS, CONSTANTS};
const char* const asSlotNames[4] = {"vertex shader slot", "pixel shader slot", "vertex constants slot",
                                    "pixel constants slot"};

TsgObject* slot(const TsgGeometry& geometry, int iSlot)
{
    switch (iSlot) {
    case 0: return geometry.GetVertexShader();
    case 1: return geometry.GetPixelShader();
    case 2: return geometry.GetVertexShaderConstants();
    default: return geometry.GetPixelShaderConstants();
    }
}

bool set(TsgGeometry& geometry, int iSlot, TsgObject* p)
{
    switch (iSlot) {
    case 0: return geometry.SetVertexShader(p);
    case 1: return geometry.SetPixelShader(p);
    case 2: return geometry.SetVertexShaderConstants(p);
    default: return geometry.SetPixelShaderConstants(p);
    }
}

TEST(TsgGeometryShaderSlots, EachSetterTakesItsClassAndLeavesTheSlotOtherwise)
{
    const Objects objects;
    for (int iSlot = 0; iSlot < 4; ++iSlot) {
        for (int iKind = 0; iKind < KINDS; ++iKind) {
            const std::string sCase = std::string(asKindNames[iKind]) + " into the " + asSlotNames[iSlot];
            TsgSmartPointer<TsgTriMesh> spMesh = oneTriangle();
            // A slot already holding its own kind keeps it on a refusal.
            TsgObject* pBefore = objects[aSlotKinds[static_cast<std::size_t>(iSlot)]];
            ASSERT_TRUE(set(*spMesh, iSlot, pBefore)) << sCase;
            const bool bTakes = iKind == aSlotKinds[static_cast<std::size_t>(iSlot)];
            EXPECT_EQ(set(*spMesh, iSlot, objects[iKind]), bTakes) << sCase;
            EXPECT_EQ(slot(*spMesh, iSlot), bTakes ? objects[iKind] : pBefore) << sCase;
            EXPECT_TRUE(set(*spMesh, iSlot, nullptr)) << sCase;
            EXPECT_EQ(slot(*spMesh, iSlot), nullptr) << sCase;
        }
    }
}

// Every slot given every kind through the constructors: the mesh's (the
// two shaders) and the base's (all four).
TEST(TsgGeometryShaderSlots, ConstructorsTakeTheSetterClassesOnly)
{
    const Objects objects;
    for (int iKind = 0; iKind < KINDS; ++iKind) {
        for (int iOffset = 0; iOffset < KINDS; ++iOffset) {
            // Each slot gets another kind as the offset turns.
            std::array<int, 4> aiGiven{};
            for (std::size_t u = 0; u < aiGiven.size(); ++u) {
                aiGiven[u] = (iKind + iOffset * static_cast<int>(u)) % KINDS;
            }
            TsgSmartPointer<TsgGeometry> spBase =
                new SlotGeometry(objects[aiGiven[0]], objects[aiGiven[1]], objects[aiGiven[2]], objects[aiGiven[3]]);
            TsgSmartPointer<TsgTriMesh> spMesh =
                new TsgTriMesh(3, newPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr, nullptr, nullptr, 1,
                               newInts({0, 1, 2}), nullptr, nullptr, nullptr, nullptr, objects[aiGiven[0]],
                               objects[aiGiven[1]], nullptr);
            for (int iSlot = 0; iSlot < 4; ++iSlot) {
                const int iGiven = aiGiven[static_cast<std::size_t>(iSlot)];
                const std::string sCase = std::string(asKindNames[iGiven]) + " given for the " + asSlotNames[iSlot];
                TsgObject* pExpected = iGiven == aSlotKinds[static_cast<std::size_t>(iSlot)] ? objects[iGiven] : nullptr;
                EXPECT_EQ(slot(*spBase, iSlot), pExpected) << sCase << " (base)";
                if (iSlot < 2) {
                    EXPECT_EQ(slot(*spMesh, iSlot), pExpected) << sCase << " (mesh)";
                }
            }
        }
    }
}

}  // namespace
