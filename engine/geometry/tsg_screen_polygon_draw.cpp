/*
 * Prepares the polygon's mesh before the renderer draws the polygon; one without a mesh still
 * reaches the renderer.
 */
#include "engine/geometry/tsg_screen_polygon.h"
#include "engine/render/tsg_renderer.h"

void TsgDrawScreenPolygonMesh(TsgRenderer* pRenderer, TsgScreenPolygon* pPolygon)
{
    if (pRenderer == nullptr || pPolygon == nullptr) {
        return;
    }
    TsgTriMesh* pMesh = pPolygon->GetMesh();
    if (pMesh != nullptr) {
        pMesh->PrepareDraw(pRenderer);
    }
    pRenderer->DrawScreenPolygon(pPolygon);
}
