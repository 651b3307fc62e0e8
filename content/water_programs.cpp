#include "content/water_programs.h"

#include <array>
#include <cstdint>

#include "content/scene_helpers.h"
#include "engine/animation/tsg_float_kiro_controller.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_shader.h"
#include "engine/render/tsg_shader_const.h"
#include "engine/render/tsg_shader_constants.h"

namespace {

// The position through the view and projection; the model position goes
// on as the fragment's texture coordinate for the bands, the depth in
// front of the eye as the second.
const char* const WATER_VERTEX_PROGRAM =
    "!!ARBvp1.0\n"
    "DP4 result.position.x, state.matrix.mvp.row[0], vertex.position;\n"
    "DP4 result.position.y, state.matrix.mvp.row[1], vertex.position;\n"
    "DP4 result.position.z, state.matrix.mvp.row[2], vertex.position;\n"
    "DP4 result.position.w, state.matrix.mvp.row[3], vertex.position;\n"
    "MOV result.texcoord[0], vertex.position;\n"
    "DP4 result.texcoord[1].x, state.matrix.modelview.row[2], vertex.position;\n"
    "END\n";
// The tint over long swells 1.25 units apart along the depth, rising and
// falling smoothly a little either side of 0.85 of it: no edge between
// them. From 20 units off they fade to their mean, gone by 45, where they
// would crowd under two pixels and beat into rings. Far off the water
// fades into the sky over the horizon, local[1], by the square of its
// depth over local[1].w: whole where the water ends in the rows under the
// horizon.
const char* const WATER_FRAGMENT_PROGRAM =
    "!!ARBfp1.0\n"
    "PARAM tint = program.local[0];\n"
    "PARAM horizon = program.local[1];\n"
    "TEMP band, near, kept, colour;\n"
    "MUL band.x, fragment.texcoord[0].z, 5.0265;\n"
    "SIN band.x, band.x;\n"
    "MUL band.x, band.x, 0.06;\n"
    "MAD_SAT near.x, fragment.texcoord[1].x, 0.04, 1.8;\n"
    "MAD band.x, band.x, near.x, 0.85;\n"
    "MUL colour, tint, band.x;\n"
    "RCP kept.y, horizon.w;\n"
    "MUL kept.x, fragment.texcoord[1].x, kept.y;\n"
    "MUL kept.x, kept.x, kept.x;\n"
    "MUL kept.x, kept.x, -1.442695;\n"
    "EX2 kept.x, kept.x;\n"
    "LRP result.color.xyz, kept.x, colour, horizon;\n"
    "MOV result.color.w, colour.w;\n"
    "END\n";

}  // namespace

void show::water_programs(TsgTriMesh* water, const char* name, float from, float to, float seconds,
                          const TsgColorRGB& horizon, float haze)
{
    std::array<std::int32_t, 8> no_coords{};
    no_coords.fill(-1);
    auto* vertex = named(new TsgVertexShader(nullptr, 0, -1, -1, no_coords), "water.vp");
    vertex->SetProgram(0, WATER_VERTEX_PROGRAM, TsgShader::VERTEX_PROGRAM_LEVEL);
    auto* fragment = named(new TsgPixelShader(nullptr), "water.fp");
    fragment->SetProgram(0, WATER_FRAGMENT_PROGRAM, TsgShader::FRAGMENT_PROGRAM_LEVEL);
    auto* constants = named(new TsgShaderConstants, name);
    const float tint[4] = {0.08f, 0.2f, from, 1.0f};
    constants->AddConstant("tint", 0, 1, TsgShaderConst::USER, 0, tint);
    const float sky[4] = {horizon.r, horizon.g, horizon.b, haze};
    constants->AddConstant("horizon", 1, 1, TsgShaderConst::USER, 0, sky);
    // The tint's blue, float 2 of constant 0.
    kiro_track<TsgFloatKiroController>(constants, "Deepening", TsgShaderConstants::FIRST_PARAM_ID + 2,
                                       TsgKiroValueShape::Scalar, {{0.0f, {from}}, {seconds, {to}}});
    water->SetVertexShader(vertex);
    water->SetVertexShaderConstants(new TsgShaderConstants);
    water->SetPixelShader(fragment);
    water->SetPixelShaderConstants(constants);
}
