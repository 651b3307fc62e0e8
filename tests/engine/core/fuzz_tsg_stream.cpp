// Fuzz target: loads arbitrary bytes as a scene stream of any class and
// walks what loads: names, heap sizes, host binding, preparation and the
// debug trees.
#include <cstdint>
#include <vector>

#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_smart_data_container.h"
#include "tests/engine/core/stream_fuzz_target.h"
#include "tests/engine/core/tsg_test_objects.h"

class TsgFuzzController;
template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgFuzzController>{&TsgTypeOf<TsgController>, "TsgFuzzController"};
class TsgFuzzController : public TsgController {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<TsgFuzzController>; }
    bool Update(float fTime) override { return mapControllerTime(fTime) > 0.0f; }
};
TSG_REGISTER_STREAM_CLASS(TsgFuzzController)

namespace {

// Visits a scene the ways the player does, bounded for graphs with loops.
void exercise(TsgStream& stream)
{
    stream.GetHeapSize();
    stream.BindToHost(nullptr);
    stream.RegisterTopLevel();
    stream.Prepare();
    stream.ClearRegistration();
    int iNodes = 0;
    for (int i = 0; i < stream.GetObjectCount(); ++i) {
        TsgObject* pObject = stream.GetObjectAt(i);
        pObject->FindByName("n");
        std::vector<TsgObject*> aFound;
        pObject->CollectByName("n", aFound);
        TsgStringTreePtr pTree = pObject->BuildStringTree(true);
        std::vector<TsgStringTree*> aOpen = {pTree.get()};
        while (!aOpen.empty() && iNodes < 2000) {
            TsgStringTree* pNode = aOpen.back();
            aOpen.pop_back();
            for (int c = 0; c < pNode->GetChildCount() && iNodes < 2000; ++c, ++iNodes) {
                pNode->ExpandChild(c);
                if (TsgStringTree* pChild = pNode->GetChild(c)) {
                    pChild->GetString(0);
                    aOpen.push_back(pChild);
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize)
{
    static const stream_fuzz::Target target{"fuzz_tsg_stream", {"ZaqSmartVector3DataContainer"}, 24, exercise, true, nullptr, nullptr};
    return stream_fuzz::run(target, pData, uSize);
}
