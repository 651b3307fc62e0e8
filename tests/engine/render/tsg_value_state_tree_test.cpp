/*
 * Checks the text trees that render states build to describe themselves. The first line of a full
 * tree is the class name with the object's name, and lines for the state's own fields follow where
 * it prints them. The part inherited from TsgRenderState hangs below as a lazy child that is only
 * built when its parent expands it. The tests compare the lines of default states, give fields
 * values that have no printed name, and then follow the lazy nodes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_cgfx_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_dither_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_polygon_offset_state.h"
#include "engine/render/tsg_shade_state.h"
#include "engine/render/tsg_vertex_color_state.h"
#include "engine/render/tsg_wireframe_state.h"
#include "engine/render/tsg_zbuffer_state.h"

namespace {

// Every string of a full tree, none as "-".
std::vector<std::string> linesOf(TsgObject* pObject)
{
    // True asks for the full tree; with false the state returns only a lazy node, as a later test
    // shows.
    TsgStringTreePtr pTree = pObject->BuildStringTree(true);
    std::vector<std::string> aLines;
    for (int i = 0; i < pTree->GetStringCount(); ++i) {
        const char* s = pTree->GetString(i);
        // A line may be a null pointer, and building a std::string from null is undefined, so a
        // dash stands in. It also keeps the following lines at their own index.
        aLines.emplace_back(s != nullptr ? s : "-");
    }
    return aLines;
}

using Lines = std::vector<std::string>;

TEST(TsgValueStateTree, DefaultTreesOfEveryState)
{
    // The smart pointer keeps each state alive while the table is copied and read. The rows are
    // const, but the states they point to can still be named in the loop.
    struct Case {
        TsgSmartPointer<TsgRenderState> spState;
        Lines aLines;
    };
    // Each list holds the header first and then the lines in tree order. The <s> appears because
    // the loop names the state before building its tree. TsgAlphaState has two null lines, at
    // indices 2 and 3, even with default values.
    const std::vector<Case> aCases = {
        {new TsgAlphaState,
         {"TsgAlphaState <s>", "test = false", "-", "-", "test func = ALWAYS", "test ref = 0.000000"}},
        {new TsgBlendingState,
         {"TsgBlendingState <s>", "enabled = false", "equation = ADD", "src func = ONE", "src alpha func = ONE",
          "dst func = ZERO", "dst alpha func = ZERO", "color = (r: 0.000000, g: 0.000000, b: 0.000000)",
          "alpha = 0.000000"}},
        {new TsgCullState, {"TsgCullState <s>", "enabled = true", "front face = CCW", "cull face = BACK"}},
        {new TsgPolygonOffsetState,
         {"TsgPolygonOffsetState <s>", "fill enabled = false", "line enabled = false", "point enabled = false",
          "scale = -1.000000", "bias = -2.000000"}},
        {new TsgZBufferState, {"TsgZBufferState <s>", "enabled = false", "write = false", "compare func = ALWAYS"}},
        {new TsgDitherState, {"TsgDitherState <s>", "enabled = false"}},
        {new TsgShadeState, {"TsgShadeState <s>", "mode = SMOOTH"}},
        {new TsgWireframeState, {"TsgWireframeState <s>", "enabled = false"}},
        {new TsgFogState,
         {"TsgFogState <s>", "enabled = false", "start = 0.000000", "end = 1.000000", "density = 1.000000",
          "color = (r: 0.000000, g: 0.000000, b: 0.000000)", "density func = LINEAR", "apply func = VERTEX"}},
        {new TsgMaterialState,
         {"TsgMaterialState <s>", "emissive = (r: 0.000000, g: 0.000000, b: 0.000000)",
          "ambient = (r: 0.200000, g: 0.200000, b: 0.200000)", "diffuse = (r: 0.800000, g: 0.800000, b: 0.800000)",
          "specular = (r: 0.000000, g: 0.000000, b: 0.000000)", "shininess = 1.000000", "alpha = 1.000000"}},
        {new TsgVertexColorState,
         {"TsgVertexColorState <s>", "enabled = false", "mode = AMBIENT_AND_DIFFUSE", "face = FRONT_AND_BACK"}},
    };
    for (const Case& c : aCases) {
        c.spState->SetName("s");
        EXPECT_EQ(linesOf(c.spState.Get()), c.aLines);
        // A second tree is needed because linesOf hands back only the strings, not the nodes.
        TsgStringTreePtr pTree = c.spState->BuildStringTree(true);
        ASSERT_EQ(pTree->GetChildCount(), 1) << c.aLines[0];
        TsgStringTree* pBase = pTree->GetChild(0);
        // Before expansion the child only refers to the state it will describe, so the state has
        // to outlive the tree.
        ASSERT_TRUE(pBase->IsLazy()) << c.aLines[0];
        EXPECT_EQ(pBase->GetObject(), c.spState.Get());
        ASSERT_TRUE(pTree->ExpandChild(0));
        // Fetched again after the expansion, so that the checks look at the node now in the slot
        // and not at the earlier pointer.
        pBase = pTree->GetChild(0);
        ASSERT_EQ(pBase->GetStringCount(), 1);
        EXPECT_STREQ(pBase->GetString(0), "TsgRenderState <s>");
        ASSERT_EQ(pBase->GetChildCount(), 1);
        // The base node has its own unexpanded child for the TsgObject part, so each expansion
        // opens one level: state, then TsgRenderState, then TsgObject.
        EXPECT_EQ(pBase->GetChild(0)->GetBuilder(), &TsgObject::ExpandStringTree);
    }
}

TEST(TsgValueStateTree, ValuesOutsideTheirListsLeaveTheirLinesEmpty)
{
    // The setters take values outside the named ones without correcting them; it is the tree that
    // leaves such a line null. The other lines must keep their index and text.
    TsgSmartPointer<TsgBlendingState> spBlend = new TsgBlendingState;
    spBlend->SetSrcFactor(TsgBlendingState::SRC_ALPHA_SATURATE);
    spBlend->SetDstFactor(TsgBlendingState::SRC_ALPHA_SATURATE);  // a source factor only
    spBlend->SetSrcAlphaFactor(-1);
    spBlend->SetDstAlphaFactor(TsgBlendingState::ONE_MINUS_SRC_ALPHA);
    spBlend->SetEquation(TsgBlendingState::REVERSE_SUBTRACT);
    const Lines aBlend = linesOf(spBlend.Get());
    EXPECT_EQ(aBlend[2], "equation = REVERSE SUBTRACT");
    EXPECT_EQ(aBlend[3], "src func = SRC_ALPHA_SATURATE");
    EXPECT_EQ(aBlend[4], "-");
    EXPECT_EQ(aBlend[5], "-");
    EXPECT_EQ(aBlend[6], "dst alpha func = ONE_MINUS_SRC_ALPHA");

    TsgSmartPointer<TsgCullState> spCull = new TsgCullState;
    spCull->SetFrontFace(2);
    spCull->SetCullFace(TsgCullState::FRONT);
    // The state was never named, so the header has no angle brackets. The extra parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(linesOf(spCull.Get()), (Lines{"TsgCullState", "enabled = true", "-", "cull face = FRONT"}));

    TsgSmartPointer<TsgAlphaState> spAlpha = new TsgAlphaState;
    spAlpha->SetTestFunction(8);
    spAlpha->SetTestEnabled(true);
    spAlpha->SetReference(0.5f);
    EXPECT_EQ(linesOf(spAlpha.Get()), (Lines{"TsgAlphaState", "test = true", "-", "-", "-", "test ref = 0.500000"}));

    TsgSmartPointer<TsgFogState> spFog = new TsgFogState;
    spFog->SetDensityFunction(3);
    spFog->SetApplyFunction(TsgFogState::PIXEL);
    const Lines aFog = linesOf(spFog.Get());
    EXPECT_EQ(aFog[6], "-");
    EXPECT_EQ(aFog[7], "apply func = PIXEL");

    TsgSmartPointer<TsgVertexColorState> spVertex = new TsgVertexColorState;
    // The default mode, 4, prints as AMBIENT_AND_DIFFUSE; 5 has no name, so only the mode line is
    // lost.
    spVertex->SetMode(5);
    spVertex->SetFace(TsgVertexColorState::BACK);
    EXPECT_EQ(linesOf(spVertex.Get()), (Lines{"TsgVertexColorState", "enabled = false", "-", "face = BACK"}));
}

TEST(TsgValueStateTree, ShortFormIsALazyNodeThatBuildsTheFullOne)
{
    TsgSmartPointer<TsgZBufferState> spZ = new TsgZBufferState;
    spZ->SetName("depth");
    spZ->SetCompareFunction(TsgZBufferState::LEQUAL);
    // A lazy node is expanded through its parent's ExpandChild, so the short form needs a holder
    // with a child slot.
    auto pHolder = std::make_unique<TsgStringTree>(1, 0, 1, 0);
    pHolder->SetChild(0, spZ->BuildStringTree(false));
    ASSERT_TRUE(pHolder->GetChild(0)->IsLazy());
    EXPECT_EQ(pHolder->GetChild(0)->GetObject(), spZ.Get());
    ASSERT_TRUE(pHolder->ExpandChild(0));
    TsgStringTree* pFull = pHolder->GetChild(0);
    // The four lines are the header, enabled, write and compare function, the same full form that
    // BuildStringTree(true) gives.
    ASSERT_EQ(pFull->GetStringCount(), 4);
    EXPECT_STREQ(pFull->GetString(0), "TsgZBufferState <depth>");
    EXPECT_STREQ(pFull->GetString(3), "compare func = LEQUAL");
}

TEST(TsgValueStateTree, CgFXStateShowsItsHeaderOverTheRenderStatePart)
{
    TsgSmartPointer<TsgCgFXState> spState = new TsgCgFXState;
    spState->SetName("glow.fx");
    // The class adds no field lines of its own, so the header is the whole list.
    EXPECT_EQ(linesOf(spState.Get()), Lines{"TsgCgFXState <glow.fx>"});
    TsgStringTreePtr pTree = spState->BuildStringTree(true);
    ASSERT_EQ(pTree->GetChildCount(), 1);
    // The child is still unexpanded; its builder shows that it will describe the TsgRenderState
    // part.
    EXPECT_EQ(pTree->GetChild(0)->GetBuilder(), &TsgRenderState::ExpandStringTree);
    // A new state has -1 in each automatic slot, no binders and no effect file. Naming it
    // "glow.fx" does not give it a file.
    for (int i = 0; i < TsgCgFXState::AUTOMATIC_SLOT_COUNT; ++i) {
        EXPECT_EQ(spState->GetAutomaticSlot(i), -1);
    }
    EXPECT_EQ(spState->GetBinderCount(), 0u);
    EXPECT_EQ(spState->GetEffectFile(), nullptr);
}

}  // namespace
