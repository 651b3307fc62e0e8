// A pass holds what it visits: controllers and effects that, while a pass
// runs them, take themselves or other links off their chain, detach their
// node, a sibling or the parent, drop the root's last outside hold or
// attach children. Each shape runs two frames; every link still on its
// chain when its turn comes runs once a frame, one taken off before its
// turn does not, nothing freed is read (the sanitizer build checks) and
// nothing is left alive after the scene is let go.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/tsg_node.h"
#include "scene_test_objects.h"

namespace {

class RelinkController;
class RelinkEffect;
}  // namespace
template <>
inline constexpr TsgTypeRecord TsgTypeOf<RelinkController>{&TsgTypeOf<TsgController>, "RelinkController"};
template <>
inline constexpr TsgTypeRecord TsgTypeOf<RelinkEffect>{&TsgTypeOf<TsgEffectState>, "RelinkEffect"};
namespace {

// Runs per link name in the frame under way.
std::map<std::string, int>& runs()
{
    static std::map<std::string, int> s_aRuns;
    return s_aRuns;
}

// Counts its runs by name and acts once, on its first run. The action is
// taken out before it runs: the controller may be gone when it returns.
class RelinkController : public TsgController {
public:
    RelinkController(const char* sName, std::function<void(RelinkController*)> act = {}) : m_act(std::move(act))
    {
        SetName(sName);
    }
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<RelinkController>; }
    bool Update(float) override
    {
        ++runs()[GetName()];
        auto act = std::move(m_act);
        m_act = {};
        if (act) {
            act(this);
        }
        return true;
    }

private:
    std::function<void(RelinkController*)> m_act;
};

class RelinkEffect : public TsgEffectState {
public:
    RelinkEffect(const char* sName, std::function<void(RelinkEffect*)> onUpdate,
                 std::function<void(RelinkEffect*)> onDraw = {})
        : m_onUpdate(std::move(onUpdate)), m_onDraw(std::move(onDraw))
    {
        SetName(sName);
    }
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<RelinkEffect>; }
    std::int32_t GetEffectType() const override { return MODEL; }
    bool UpdateForTime(float) override { return Run(" time", m_onUpdate); }
    bool drawEffect(TsgRenderer*) override { return Run(" draw", m_onDraw); }

private:
    bool Run(const char* sWhat, std::function<void(RelinkEffect*)>& slot)
    {
        ++runs()[std::string(GetName()) + sWhat];
        auto act = std::move(slot);
        slot = {};
        if (act) {
            act(this);
        }
        return true;
    }
    std::function<void(RelinkEffect*)> m_onUpdate;
    std::function<void(RelinkEffect*)> m_onDraw;
};

// root holds n then s; n holds the leaf l. The test's only outside hold is
// spRoot; the links are held by their chains alone.
struct Scene {
    Scene()
    {
        spRoot = new TsgNode;
        pN = new TsgNode;
        pN->SetName("n");
        pS = new TsgNode;
        pS->SetName("s");
        pL = new TsgSceneTestLeaf;
        pL->SetName("l");
        spRoot->AttachChild(pN);
        spRoot->AttachChild(pS);
        pN->AttachChild(pL);
        pS->AttachController(new RelinkController("s1"));
    }
    // Three controllers c1..c3 on the spatial, the action on the one named.
    void Controllers(TsgSpatial* pOn, const char* sActing, std::function<void(RelinkController*)> act)
    {
        for (const char* s : {"c1", "c2", "c3"}) {
            pOn->AttachController(new RelinkController(s, std::string(s) == sActing ? act : nullptr));
        }
    }
    void Effects(const char* sActing, std::function<void(RelinkEffect*)> onUpdate,
                 std::function<void(RelinkEffect*)> onDraw)
    {
        for (const char* s : {"e1", "e2", "e3"}) {
            const bool bActs = std::string(s) == sActing;
            pL->AttachEffect(new RelinkEffect(s, bActs ? onUpdate : nullptr, bActs ? onDraw : nullptr));
        }
    }
    // An update pass from the root, then the leaf's effects drawn, if the
    // scene is still there.
    void Frame()
    {
        if (!spRoot) {
            return;
        }
        TsgSmartPointer<TsgSpatial> spLeaf = pL.Get();  // the draw below is not a pass of the walk
        spRoot->UpdateSubtree(0.5f, false);
        if (spLeaf && spLeaf->GetParent() != nullptr) {
            spLeaf->DrawEffects(nullptr);
        }
    }

    TsgSmartPointer<TsgNode> spRoot;
    TsgNode* pN;
    TsgNode* pS;
    // Plain: the leaf goes with its node in some shapes.
    TsgPlainPointer<TsgSceneTestLeaf> pL;
};

// The runs of the links named, in order, as "name=count" words.
std::string counts(const std::vector<std::string>& aNames)
{
    std::string s;
    for (const std::string& sName : aNames) {
        s += (s.empty() ? "" : " ") + sName + "=" + std::to_string(runs()[sName]);
    }
    return s;
}

const std::vector<std::string> CONTROLLERS = {"c1", "c2", "c3", "s1"};
const std::vector<std::string> EFFECTS = {"e1 time", "e2 time", "e3 time", "e1 draw", "e2 draw", "e3 draw"};

struct Case {
    const char* sName;
    std::function<void(Scene&)> build;
    const std::vector<std::string>& aNames;
    // The runs of the first frame (the actions run there) and the second.
    const char* sFirst;
    const char* sSecond;
};

TsgController* controllerNamed(TsgObject* pOn, const char* sName)
{
    for (TsgController* p = pOn->GetFirstController(); p != nullptr; p = p->GetNext()) {
        if (std::string(p->GetName()) == sName) {
            return p;
        }
    }
    return nullptr;
}

void detachNamed(TsgObject* pOn, std::initializer_list<const char*> asNames)
{
    for (const char* s : asNames) {
        pOn->DetachController(controllerNamed(pOn, s));
    }
}

const Case CASES[] = {
    {"the first takes itself off",
     [](Scene& s) { s.Controllers(s.pN, "c1", [](RelinkController* p) { p->GetObject()->DetachController(p); }); },
     CONTROLLERS, "c1=1 c2=1 c3=1 s1=1", "c1=0 c2=1 c3=1 s1=1"},
    {"the middle one takes itself off",
     [](Scene& s) { s.Controllers(s.pN, "c2", [](RelinkController* p) { p->GetObject()->DetachController(p); }); },
     CONTROLLERS, "c1=1 c2=1 c3=1 s1=1", "c1=1 c2=0 c3=1 s1=1"},
    {"the last takes itself off",
     [](Scene& s) { s.Controllers(s.pN, "c3", [](RelinkController* p) { p->GetObject()->DetachController(p); }); },
     CONTROLLERS, "c1=1 c2=1 c3=1 s1=1", "c1=1 c2=1 c3=0 s1=1"},
    {"one takes the next off",
     [](Scene& s) { s.Controllers(s.pN, "c1", [](RelinkController* p) { p->GetObject()->DetachController(p->GetNext()); }); },
     CONTROLLERS, "c1=1 c2=0 c3=1 s1=1", "c1=1 c2=0 c3=1 s1=1"},
    {"one takes itself and the next off",
     [](Scene& s) {
         s.Controllers(s.pN, "c1", [](RelinkController* p) { detachNamed(p->GetObject(), {"c1", "c2"}); });
     },
     CONTROLLERS, "c1=1 c2=0 c3=1 s1=1", "c1=0 c2=0 c3=1 s1=1"},
    {"the first takes every link off",
     [](Scene& s) {
         s.Controllers(s.pN, "c1", [](RelinkController* p) { detachNamed(p->GetObject(), {"c1", "c2", "c3"}); });
     },
     CONTROLLERS, "c1=1 c2=0 c3=0 s1=1", "c1=0 c2=0 c3=0 s1=1"},
    {"the middle one takes every link off, last first",
     [](Scene& s) {
         s.Controllers(s.pN, "c2", [](RelinkController* p) { detachNamed(p->GetObject(), {"c3", "c2", "c1"}); });
     },
     CONTROLLERS, "c1=1 c2=1 c3=0 s1=1", "c1=0 c2=0 c3=0 s1=1"},
    {"one leads on to a new link in place of the rest",
     [](Scene& s) {
         s.Controllers(s.pN, "c1", [](RelinkController* p) { p->SetNext(new RelinkController("c4")); });
     },
     {"c1", "c2", "c3", "c4"}, "c1=1 c2=0 c3=0 c4=1", "c1=1 c2=0 c3=0 c4=1"},
    {"the last appends a link",
     [](Scene& s) {
         s.Controllers(s.pN, "c3", [](RelinkController* p) { p->GetObject()->AttachController(new RelinkController("c4")); });
     },
     {"c1", "c2", "c3", "c4"}, "c1=1 c2=1 c3=1 c4=1", "c1=1 c2=1 c3=1 c4=1"},
    {"the last takes itself off and appends a link",
     [](Scene& s) {
         s.Controllers(s.pN, "c3", [](RelinkController* p) {
             TsgObject* pOwner = p->GetObject();
             pOwner->DetachController(p);
             pOwner->AttachController(new RelinkController("c4"));
         });
     },
     {"c1", "c2", "c3", "c4"}, "c1=1 c2=1 c3=1 c4=1", "c1=1 c2=1 c3=0 c4=1"},
    {"an effect takes itself off in its update",
     [](Scene& s) {
         s.Effects("e2", [](RelinkEffect* p) { p->GetTarget()->DetachEffect(p); }, nullptr);
     },
     EFFECTS, "e1 time=1 e2 time=1 e3 time=1 e1 draw=1 e2 draw=0 e3 draw=1",
     "e1 time=1 e2 time=0 e3 time=1 e1 draw=1 e2 draw=0 e3 draw=1"},
    {"an effect takes itself off in its draw",
     [](Scene& s) {
         s.Effects("e1", nullptr, [](RelinkEffect* p) { p->GetTarget()->DetachEffect(p); });
     },
     EFFECTS, "e1 time=1 e2 time=1 e3 time=1 e1 draw=1 e2 draw=1 e3 draw=1",
     "e1 time=0 e2 time=1 e3 time=1 e1 draw=0 e2 draw=1 e3 draw=1"},
    {"an effect takes the last effect off in its draw",
     [](Scene& s) {
         s.Effects("e2", nullptr, [](RelinkEffect* p) { p->GetTarget()->DetachEffect(p->GetNext()); });
     },
     EFFECTS, "e1 time=1 e2 time=1 e3 time=1 e1 draw=1 e2 draw=1 e3 draw=0",
     "e1 time=1 e2 time=1 e3 time=0 e1 draw=1 e2 draw=1 e3 draw=0"},
    {"a controller detaches its node",
     [](Scene& s) {
         s.Controllers(s.pN, "c2", [](RelinkController* p) {
             auto* pNode = static_cast<TsgNode*>(p->GetObject());
             pNode->GetParent()->DetachChild(pNode);
         });
     },
     CONTROLLERS, "c1=1 c2=1 c3=1 s1=1", "c1=0 c2=0 c3=0 s1=1"},
    {"a controller detaches a sibling not run yet",
     [](Scene& s) {
         TsgNode* pSibling = s.pS;
         s.Controllers(s.pN, "c1", [pSibling](RelinkController* p) {
             static_cast<TsgNode*>(p->GetObject())->GetParent()->DetachChild(pSibling);
         });
     },
     CONTROLLERS, "c1=1 c2=1 c3=1 s1=0", "c1=1 c2=1 c3=1 s1=0"},
    {"a leaf's controller detaches the parent",
     [](Scene& s) {
         s.Controllers(s.pL.Get(), "c1", [](RelinkController* p) {
             TsgNode* pParent = static_cast<TsgSpatial*>(p->GetObject())->GetParent();
             pParent->GetParent()->DetachChild(pParent);
         });
     },
     CONTROLLERS, "c1=1 c2=1 c3=1 s1=1", "c1=0 c2=0 c3=0 s1=1"},
    {"a controller drops the root's last outside hold",
     [](Scene& s) {
         TsgSmartPointer<TsgNode>* pspRoot = &s.spRoot;
         s.Controllers(s.pN, "c2", [pspRoot](RelinkController*) { pspRoot->Reset(); });
     },
     CONTROLLERS, "c1=1 c2=1 c3=1 s1=1", "c1=0 c2=0 c3=0 s1=0"},
    {"a controller of the root drops the root's last outside hold",
     [](Scene& s) {
         TsgSmartPointer<TsgNode>* pspRoot = &s.spRoot;
         s.Controllers(s.spRoot.Get(), "c1", [pspRoot](RelinkController*) { pspRoot->Reset(); });
     },
     CONTROLLERS, "c1=1 c2=1 c3=1 s1=1", "c1=0 c2=0 c3=0 s1=0"},
};

TEST(TsgRelinkingPasses, EveryShapeRunsWhatIsOnItsChainWhenItsTurnComes)
{
    const int iLiveBefore = TsgObject::GetLiveCount();
    for (const Case& c : CASES) {
        {
            Scene scene;
            c.build(scene);
            runs().clear();
            scene.Frame();
            EXPECT_EQ(counts(c.aNames), c.sFirst) << c.sName << ", first frame";
            runs().clear();
            scene.Frame();
            EXPECT_EQ(counts(c.aNames), c.sSecond) << c.sName << ", second frame";
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLiveBefore) << c.sName << ": all let go";
    }
}

TEST(TsgRelinkingPasses, ChildrenAttachedDuringAPassRunInIt)
{
    const int iLiveBefore = TsgObject::GetLiveCount();
    {
        Scene scene;
        TsgNode* pN = scene.pN;
        pN->AttachController(new RelinkController("c1", [pN](RelinkController*) {
            for (int i = 0; i < 1000; ++i) {
                auto* pChild = new TsgSceneTestLeaf;
                pChild->AttachController(new RelinkController("child"));
                pN->AttachChild(pChild);
            }
        }));
        for (int iFrame = 0; iFrame < 2; ++iFrame) {
            runs().clear();
            scene.Frame();
            EXPECT_EQ(counts({"c1", "child", "s1"}), "c1=1 child=1000 s1=1") << "frame " << iFrame;
        }
        EXPECT_EQ(pN->GetUsed(), 1001);
    }
    EXPECT_EQ(TsgObject::GetLiveCount(), iLiveBefore);
}

}  // namespace
