// Reflections each holding the next as the subtree they draw: every draw
// of one is a walk inside the one above, so past the nesting bound the
// draw goes no deeper, says so once on the debug output, and a chain of
// any length neither overflows the stack nor draws past the bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/cameras_lights/tsg_camera.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/scene/tsg_hierarchy_walk.h"
#include "platform/debug_output.h"
#include "tests/engine/render/fake_renderer.h"
#include "tests/engine/scene/scene_test_objects.h"

namespace {

class CountingRenderer : public FakeRenderer {
public:
    void DrawPlanarReflection(TsgPlanarReflection* p) override
    {
        ++m_iReflections;
        TsgSpatial::DrawIfVisible(this, p->GetSubtree());
    }
    int m_iReflections = 0;
};

void collectLine(const char* sText, void* pUser) { static_cast<std::vector<std::string>*>(pUser)->push_back(sText); }

int nestingLines(const std::vector<std::string>& aLines)
{
    int i = 0;
    for (const std::string& s : aLines) {
        i += s.find("nested 128 deep") != std::string::npos ? 1 : 0;
    }
    return i;
}

TEST(TsgNestingBound, AChainOfReflectionsDrawsToTheBoundAndSaysSoOncePerDraw)
{
    constexpr int BOUND = TsgHierarchyWalk::MAX_NESTED;
    struct Row {
        int m_iLength;
        int m_iReflections;  // drawn per draw
        int m_iLeafDraws;    // per draw
        int m_iLines;        // per draw
    };
    const Row aRows[] = {
        {1, 1, 1, 0},
        {BOUND - 1, BOUND - 1, 1, 0},
        {BOUND, BOUND, 0, 1},
        {BOUND + 1, BOUND, 0, 1},
        {100000, BOUND, 0, 1},
    };
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    for (const Row& row : aRows) {
        SCOPED_TRACE("a chain of " + std::to_string(row.m_iLength));
        TsgSmartPointer<TsgSpatial> spTop = makeLeaf("leaf");
        for (int i = 0; i < row.m_iLength; ++i) {
            spTop = new TsgPlanarReflection(spTop.Get(), nullptr, 0.5f);
        }
        std::vector<std::string> aLines;
        dusk_set_debug_output_hook(collectLine, &aLines);
        for (int iDraw = 1; iDraw <= 2; ++iDraw) {
            CountingRenderer renderer;
            renderer.m_pCamera = spCamera.Get();
            sceneLog().clear();
            TsgSpatial::DrawIfVisible(&renderer, spTop.Get());
            EXPECT_EQ(renderer.m_iReflections, row.m_iReflections) << "draw " << iDraw;
            EXPECT_EQ(static_cast<int>(std::count(sceneLog().begin(), sceneLog().end(), "leaf draw")),
                      row.m_iLeafDraws)
                << "draw " << iDraw;
            EXPECT_EQ(nestingLines(aLines), iDraw * row.m_iLines) << "draw " << iDraw;
        }
        dusk_set_debug_output_hook(nullptr, nullptr);
    }
}

TEST(TsgNestingBound, ThreeChainsPastTheBoundInOneDrawSaySoOnce)
{
    constexpr int BOUND = TsgHierarchyWalk::MAX_NESTED;
    TsgSmartPointer<TsgCamera> spCamera = new TsgCamera;
    TsgSmartPointer<TsgNode> spRoot = new TsgNode;
    for (int iChain = 0; iChain < 3; ++iChain) {
        TsgSmartPointer<TsgSpatial> spTop = makeLeaf("leaf");
        for (int i = 0; i < 2 * BOUND; ++i) {
            spTop = new TsgPlanarReflection(spTop.Get(), nullptr, 0.5f);
        }
        spRoot->AttachChild(spTop.Get());
    }
    std::vector<std::string> aLines;
    dusk_set_debug_output_hook(collectLine, &aLines);
    CountingRenderer renderer;
    renderer.m_pCamera = spCamera.Get();
    TsgSpatial::DrawIfVisible(&renderer, spRoot.Get());
    dusk_set_debug_output_hook(nullptr, nullptr);
    // Each chain's top is drawn inside the root's walk, the rest each in a
    // walk of its own.
    EXPECT_EQ(renderer.m_iReflections, 3 * BOUND);
    EXPECT_EQ(nestingLines(aLines), 1);
}

}  // namespace
