// The renderer's screen-polygon entry, kept with the class it reads.
#include "engine/geometry/tsg_screen_polygon.h"
#include "engine/render/tsg_renderer.h"

void TsgRenderer::DrawScreenPolygonMesh(TsgScreenPolygon* pPolygon)
{
    if (pPolygon == nullptr) {
        return;
    }
    TsgTriMesh* pMesh = pPolygon->GetMesh();
    if (pMesh != nullptr) {
        pMesh->PrepareDraw(this);
    }
    DrawScreenPolygon(pPolygon);
}
