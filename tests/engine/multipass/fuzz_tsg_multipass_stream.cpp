// Fuzz target: arbitrary bytes as a scene stream of the multi-pass nodes and
// the objects they link, then what a frame asks of them without GL: bounds,
// light vectors, the debug trees and the name searches. The shared frame
// checks the load, save and reload; the sanitizers catch every read outside
// the data.
#include <cstdint>
#include <vector>

#include "engine/core/tsg_directional_light.h"
#include "engine/core/tsg_point_light.h"
#include "engine/core/tsg_spot_light.h"
#include "engine/core/tsg_stream.h"
#include "engine/geometry/tsg_tri_mesh.h"
#include "engine/multipass/tsg_bump_map.h"
#include "engine/multipass/tsg_gloss_map.h"
#include "engine/multipass/tsg_planar_reflection.h"
#include "engine/multipass/tsg_planar_shadow.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_texture_state.h"
#include "engine/scene/tsg_node.h"
#include "tests/engine/core/stream_fuzz_target.h"

namespace {

void exercise(TsgStream& stream)
{
    std::vector<TsgObject*> aFound;
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        TsgObject* pObject = stream.GetObjectAt(i);
        pObject->BuildStringTree(true);
        pObject->GetHeapSize();
        pObject->FindByName("n");
        pObject->CollectByName("n", aFound);
        if (auto* pSpatial = TsgObject::CastTo<TsgSpatial>(pObject)) {
            pSpatial->UpdateFromRoot(0.5f);
        }
        if (auto* pBump = TsgObject::CastTo<TsgBumpMap>(pObject)) {
            for (int j = 0; j < stream.GetObjectCount(); ++j) {
                if (auto* pMesh = TsgObject::CastTo<TsgTriMesh>(stream.GetObjectAt(j))) {
                    pBump->ComputeLightVectors(pMesh);
                }
            }
            if (auto* pMesh = TsgObject::CastTo<TsgTriMesh>(pBump->GetChild())) {
                pBump->ComputeLightVectors(pMesh);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize)
{
    // The longest record of these classes is the triangle mesh's.
    static const stream_fuzz::Target target{"fuzz_tsg_multipass_stream", {}, 80, exercise, false};
    return stream_fuzz::run(target, pData, uSize);
}
