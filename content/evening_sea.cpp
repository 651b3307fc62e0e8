#include "content/evening_sea.h"

#include "content/harbour_pictures.h"
#include "content/harbour_show.h"
#include "content/scene_helpers.h"
#include "content/sea_grid.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/tsg_material_state.h"
#include "engine/scene/tsg_node.h"

TsgNode* show::evening_sea(const char* name, const EveningSeaS& sea, TsgTriMesh** mesh)
{
    // The water lies in the tide's frame, scaled: the swell, its picture
    // and its cells grow together, so a wider water keeps the harbour's
    // look. The renderer normalises the scaled normals.
    const float in = 1.0f / sea.scale;
    TsgTriMesh* water = swell_grid(name, sea.centre * in, sea.half * in, sea.cells, sea.colour, SEA_PICTURE,
                                   sea.reach * in, sea.rings, HARBOUR_WATER_TILE, harbour_swell);
    water->SetRenderState(material(sea.colour, sea.glow));
    auto* tide = named(new TsgNode, "Tide");
    tide->SetLocalScale({sea.scale, sea.scale, sea.scale});
    tide->SetLocalTranslate(sea.from);
    follow_track(tide, "Rolling In", {{0.0f, sea.from}, {sea.seconds, sea.to}});
    tide->AttachChild(water);
    if (mesh)
        *mesh = water;
    return tide;
}
