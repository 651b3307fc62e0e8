// The sea's grid: the square alone as the harbour has always been cut, and
// the same square ringed out to the horizon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/sea_grid.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/core/tsg_smart_pointer.h"
#include "engine/geometry/tsg_tri_mesh.h"

namespace {

struct GridS {
    TsgSmartPointer<TsgTriMesh> mesh;
    int side = 0;  // vertices along a row

    const TsgVector3f& at(int r, int c) const
    {
        return mesh->GetVertexContainer()->GetArray()[static_cast<std::size_t>(r * side + c)];
    }
    const TsgVector2f& texel(int r, int c) const
    {
        return mesh->GetTextureContainer(0)->GetArray()[static_cast<std::size_t>(r * side + c)];
    }
};

GridS grid(float reach, int rings)
{
    GridS g;
    g.mesh = rings == 0 ? show::sea_grid("Sea", {1, -0.1f, -4}, 14.0f, 40, {1, 1, 1}, "sea.png")
                        : show::sea_grid("Sea", {1, -0.1f, -4}, 14.0f, 40, {1, 1, 1}, "sea.png", reach, rings);
    g.side = 41 + 2 * rings;
    return g;
}

TEST(SeaGrid, TheSquareAloneWearsThePictureOnceAcross)
{
    const GridS g = grid(0.0f, 0);
    ASSERT_EQ(g.mesh->GetVertexQuantity(), 41 * 41);
    EXPECT_EQ(g.mesh->GetTriangleQuantity(), 2 * 40 * 40);
    const struct {
        int r, c;
        float x, z, u, v;
    } corners[] = {{0, 0, -13, -18, 0, 0}, {0, 40, 15, -18, 1, 0}, {40, 0, -13, 10, 0, 1}, {20, 20, 1, -4, 0.5f, 0.5f}};
    for (const auto& k : corners) {
        EXPECT_NEAR(g.at(k.r, k.c).x, k.x, 1e-4f) << k.r << "," << k.c;
        EXPECT_NEAR(g.at(k.r, k.c).z, k.z, 1e-4f) << k.r << "," << k.c;
        EXPECT_NEAR(g.texel(k.r, k.c).x, k.u, 1e-5f) << k.r << "," << k.c;
        EXPECT_NEAR(g.texel(k.r, k.c).y, k.v, 1e-5f) << k.r << "," << k.c;
    }
}

// The rings reach out to the horizon, growing outwards; the picture runs on
// into them without turning back and never reaches its border.
TEST(SeaGrid, TheRingsRunOnToTheReachWithoutASeam)
{
    const GridS g = grid(300.0f, 6);
    ASSERT_EQ(g.mesh->GetVertexQuantity(), g.side * g.side);
    EXPECT_NEAR(g.at(0, 0).x, 1 - 300.0f, 1e-3f);
    EXPECT_NEAR(g.at(g.side - 1, g.side - 1).z, -4 + 300.0f, 1e-3f);
    // The square's own corner, six rings in, where the fine cells start.
    EXPECT_NEAR(g.at(6, 6).x, -13, 1e-4f);
    const int mid = g.side / 2;
    float cell = 0.0f;
    float texel = -1.0f;
    for (int c = 0; c < g.side; ++c) {
        EXPECT_GE(g.texel(mid, c).x, texel) << "column " << c;
        texel = g.texel(mid, c).x;
        EXPECT_GE(texel, 0.05f - 1e-6f);
        EXPECT_LE(texel, 0.95f + 1e-6f);
        if (c > mid) {
            const float width = g.at(mid, c).x - g.at(mid, c - 1).x;
            EXPECT_GE(width, cell - 1e-4f) << "column " << c;
            cell = width;
        }
    }
}

}  // namespace
