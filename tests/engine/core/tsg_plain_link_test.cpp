// Plain links: what they read once their object ends, and what a load keeps
// alive for them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_plain_pointer.h"
#include "engine/core/tsg_stream.h"
#include "tsg_test_objects.h"

namespace {

TEST(TsgPlainPointer, EveryLinkReadsNoneOnceItsObjectEnds)
{
    TsgSmartPointer<TsgObject> spA = new TsgTestText;
    TsgSmartPointer<TsgObject> spB = new TsgTestText;
    TsgPlainPointer<TsgObject> pFirst = spA.Get();
    TsgPlainPointer<TsgObject> pCopy = pFirst;
    TsgPlainPointer<TsgObject> pMoved = spB.Get();
    pMoved = spA.Get();
    std::vector<TsgPlainPointer<TsgObject>> aMany;
    for (int i = 0; i < 100; ++i) {
        aMany.emplace_back(i % 2 == 0 ? spA.Get() : spB.Get());  // grows: every link moves
    }
    {
        // Links that end first leave the object's list whole.
        TsgPlainPointer<TsgObject> pGone = spA.Get();
        std::vector<TsgPlainPointer<TsgObject>> aGone(10, spA.Get());
    }
    aMany.erase(aMany.begin(), aMany.begin() + 10);
    spA.Reset();
    EXPECT_EQ(pFirst.Get(), nullptr);
    EXPECT_EQ(pCopy.Get(), nullptr);
    EXPECT_EQ(pMoved.Get(), nullptr);
    for (std::size_t i = 0; i < aMany.size(); ++i) {
        EXPECT_EQ(aMany[i].Get(), i % 2 == 0 ? nullptr : spB.Get()) << i;
    }
    spB.Reset();
    for (const auto& p : aMany) {
        EXPECT_EQ(p.Get(), nullptr);
    }
}

TsgTestHolder* holder(const char* sName)
{
    auto* p = new TsgTestHolder;
    p->SetName(sName);
    return p;
}

TsgTestHolder* back_of(TsgObject* p) { return static_cast<TsgTestHolder*>(static_cast<TsgTestHolder*>(p)->m_pBack.Get()); }
TsgTestHolder* child_of(TsgObject* p) { return static_cast<TsgTestHolder*>(static_cast<TsgTestHolder*>(p)->m_spChild.Get()); }

// The name at the end of a path of links from p ('c' the counted child,
// 'b' the plain back link), or none where a link reads none.
const char* name_along(TsgObject* p, const char* sPath)
{
    for (const char* c = sPath; p != nullptr && *c != '\0'; ++c) {
        p = *c == 'c' ? static_cast<TsgObject*>(child_of(p)) : static_cast<TsgObject*>(back_of(p));
    }
    return p != nullptr ? p->GetName() : nullptr;
}

TEST(TsgPlainLinks, ALoadedSceneKeepsWhatPlainLinksReachUntilItIsReleased)
{
    // Shapes of counted (child) and plain (back) links, saved through the
    // stream. After the load, top-level object 0 is kept with the scene the
    // load made (taken over from the stream) or alone; a walk from it
    // follows the path and names what it finds. Alone, a plain link keeps
    // nothing: what only plain links reach went with the stream. Either
    // way the release gives back every object.
    struct Case {
        const char* sName;
        std::function<std::vector<TsgObject*>(std::vector<TsgSmartPointer<TsgObject>>&)> build;
        const char* sPath;
        const char* sWithScene;
        const char* sAlone;
    };
    const Case aCases[] = {
        {"plain chain", [](auto& aKeep) {
             aKeep = {holder("a"), holder("b"), holder("c")};
             static_cast<TsgTestHolder*>(aKeep[0].Get())->m_pBack = aKeep[1].Get();
             static_cast<TsgTestHolder*>(aKeep[1].Get())->m_pBack = aKeep[2].Get();
             return std::vector<TsgObject*>{aKeep[0].Get()};
         },
         "bb", "c", nullptr},
        {"plain links both ways", [](auto& aKeep) {
             aKeep = {holder("a"), holder("b")};
             static_cast<TsgTestHolder*>(aKeep[0].Get())->m_pBack = aKeep[1].Get();
             static_cast<TsgTestHolder*>(aKeep[1].Get())->m_pBack = aKeep[0].Get();
             return std::vector<TsgObject*>{aKeep[0].Get()};
         },
         "bb", "a", nullptr},
        {"plain link to the second record", [](auto& aKeep) {
             aKeep = {holder("a"), holder("x")};
             static_cast<TsgTestHolder*>(aKeep[0].Get())->m_pBack = aKeep[1].Get();
             return std::vector<TsgObject*>{aKeep[0].Get(), aKeep[1].Get()};
         },
         "b", "x", nullptr},
        {"plain link to what holds the root", [](auto& aKeep) {
             aKeep = {holder("a"), holder("x")};
             static_cast<TsgTestHolder*>(aKeep[0].Get())->m_pBack = aKeep[1].Get();
             static_cast<TsgTestHolder*>(aKeep[1].Get())->m_spChild = aKeep[0].Get();
             return std::vector<TsgObject*>{aKeep[0].Get()};
         },
         "bc", "a", nullptr},
        {"back link to its holder", [](auto& aKeep) {
             aKeep = {holder("a"), holder("b")};
             static_cast<TsgTestHolder*>(aKeep[0].Get())->m_spChild = aKeep[1].Get();
             static_cast<TsgTestHolder*>(aKeep[1].Get())->m_pBack = aKeep[0].Get();
             return std::vector<TsgObject*>{aKeep[0].Get()};
         },
         "cb", "a", "a"},
    };
    for (const Case& c : aCases) {
        std::vector<std::uint8_t> aBytes;
        {
            std::vector<TsgSmartPointer<TsgObject>> aKeep;
            TsgStream stream;
            for (TsgObject* p : c.build(aKeep)) {
                stream.Insert(p);
            }
            ASSERT_TRUE(stream.SaveToBuffer(aBytes)) << c.sName;
            // The shapes hold their own loops: let go of them by hand.
            for (auto& sp : aKeep) {
                static_cast<TsgTestHolder*>(sp.Get())->m_spChild.Reset();
            }
        }
        for (const bool bWithScene : {true, false}) {
            const int iLive = TsgObject::GetLiveCount();
            {
                TsgSmartPointer<TsgObject> spRoot;
                TsgLoadedScene aScene;
                {
                    TsgStream loaded;
                    ASSERT_TRUE(loaded.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data()))
                        << c.sName;
                    spRoot = loaded.GetObjectAt(0);
                    if (bWithScene) {
                        aScene = loaded.TakeLoaded();
                    }
                }
                const char* sExpected = bWithScene ? c.sWithScene : c.sAlone;
                const char* sFound = name_along(spRoot.Get(), c.sPath);
                if (sExpected != nullptr) {
                    EXPECT_STREQ(sFound, sExpected) << c.sName << (bWithScene ? ", with the scene" : ", alone");
                } else {
                    EXPECT_EQ(sFound, nullptr) << c.sName << (bWithScene ? ", with the scene" : ", alone");
                }
            }
            EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << c.sName << ": released with the root";
        }
    }
}

}  // namespace
