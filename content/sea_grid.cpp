#include "content/sea_grid.h"

#include "content/krt_show.h"
#include "engine/core/tsg_smart_data_containers.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/render/opengl/tsg_effect_model.h"
#include "engine/render/tsg_material_state.h"

TsgTriMesh* show::sea_grid(const char* name, const TsgVector3f& centre, float half, int cells,
                           const TsgColorRGB& colour, const char* picture)
{
    const int side = cells + 1;
    auto* vertices = new TsgSmartVector3fDataContainer(side * side);
    auto* normals = new TsgSmartVector3fDataContainer(side * side);
    auto* texels = new TsgSmartVector2fDataContainer(side * side);
    auto* indices = new TsgSmartIntDataContainer(6 * cells * cells);
    const float step = 2.0f * half / static_cast<float>(cells);
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            const int i = c + side * r;
            vertices->GetArray()[i] = TsgVector3f(centre.x - half + step * static_cast<float>(c), centre.y,
                                                  centre.z - half + step * static_cast<float>(r));
            normals->GetArray()[i] = TsgVector3f(0, 1, 0);
            texels->GetArray()[i] = TsgVector2f(static_cast<float>(c) / static_cast<float>(cells),
                                                static_cast<float>(r) / static_cast<float>(cells));
        }
    }
    // Counter-clockwise seen from above.
    int k = 0;
    for (int r = 0; r < cells; ++r) {
        for (int c = 0; c < cells; ++c) {
            const int i = c + side * r;
            for (int corner : {i, i + side + 1, i + 1, i, i + side, i + side + 1})
                indices->GetArray()[k++] = corner;
        }
    }
    auto* mesh = new TsgTriMesh(side * side, vertices, normals, nullptr, texels, 2 * cells * cells, indices, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    mesh->AttachEffect(new TsgEffectModel);
    mesh->SetRenderState(material(colour));
    named(mesh, name);
    wear_picture(mesh, picture);
    return mesh;
}
