// The name searches from a link of a chain: the link, what it acts on, then
// on along the chain, in that order; each object searched once, on any
// graph the fields can make, at any length.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/tsg_node.h"
#include "tests/engine/animation/tsg_test_controller.h"
#include "tests/engine/scene/ends_in_child.h"
#include "tests/engine/scene/raw_links.h"

namespace {

// Builds small graphs of nodes, controllers and effects, runs CollectByName and FindByName from a
// chosen start object, and compares the results with a fixed list of letters. Each row of CASES
// supplies a builder that fills one shared letter table through m(), so the first test clears the
// table before it builds. It then searches, undoes any raw link, and checks that the live count is
// back where it was. The second test searches a single chain of 150000 links.
class NamesTestEffect;
}
// The specialization has to stand in the namespace of its template, hence the break in the unnamed
// namespace and the forward declaration above. It must also come before getTypeRecord() first uses
// it.
template <>
inline constexpr TsgTypeRecord TsgTypeOf<NamesTestEffect>{&TsgTypeOf<TsgEffectState>, "NamesTestEffect"};
namespace {

class NamesTestEffect : public TsgEffectState {
public:
    const TsgTypeRecord* getTypeRecord() const override { return &TsgTypeOf<NamesTestEffect>; }
    std::int32_t GetEffectType() const override { return MODEL; }
};

// Every object is named by a letter that is its own and a word ("m") that
// several share; the search for "m" lists them in the search's order.
struct Graph {
    // Holds the root node, from which the rest of the graph hangs; its release ends the row's
    // graph.
    TsgSmartPointer<TsgObject> spHolder;
    // Not counted: valid only while spHolder keeps the graph.
    TsgObject* pStart = nullptr;
    // Empty unless the builder closed a chain with a raw link.
    std::function<void()> undoRaw;
};

struct NameCase {
    const char* sName;
    std::function<Graph()> build;
    // Compared element by element, so a wrong order or an object met twice fails.
    std::vector<std::string> aCollected;  // of "m", by the letters set below
    const char* sFound;                   // first "m"
};

// Each object gets the name "m" and keeps its letter in a table, so the
// lists read as letters.
std::vector<std::pair<TsgObject*, std::string>>& letters()
{
    // Plain pointers, so the table keeps nothing alive. Its entries dangle once a graph is
    // released, and a new object may reuse an old address, which letterOf would match to the old
    // letter.
    static std::vector<std::pair<TsgObject*, std::string>> s_aLetters;
    return s_aLetters;
}
// Returns p in its own type, so a call can be nested in an attach. An object made without m()
// stays unnamed and belongs in no expected list.
template <class T>
T* m(T* p, const char* sLetter)
{
    p->SetName("m");
    letters().emplace_back(p, sLetter);
    return p;
}
std::string letterOf(const TsgObject* p)
{
    for (const auto& [pObject, sLetter] : letters()) {
        if (pObject == p) {
            return sLetter;
        }
    }
    // Null ends here too, so a FindByName that finds nothing fails as "?" against the expected
    // letter.
    return "?";
}
std::vector<std::string> lettersOf(const std::vector<TsgObject*>& a)
{
    std::vector<std::string> aLetters;
    for (const TsgObject* p : a) {
        aLetters.push_back(letterOf(p));
    }
    return aLetters;
}

const NameCase CASES[] = {
    {"a chain of three on a node with a child: the node's subtree once, for the first",
     [] {
         auto* pNode = m(new TsgNode, "N");
         pNode->AttachChild(m(new TsgNode, "K"));
         auto* pFirst = m(new TsgTestController, "1");
         EXPECT_TRUE(pNode->AttachController(pFirst));
         EXPECT_TRUE(pNode->AttachController(m(new TsgTestController, "2")));
         EXPECT_TRUE(pNode->AttachController(m(new TsgTestController, "3")));
         // From 1 the search takes its object N with child K, then 2, whose object N has been met
         // already, then 3.
         return Graph{pNode, pFirst, {}};
     },
     {"1", "N", "K", "2", "3"},
     "1"},
    {"from the middle of the chain: the link, its object, the rest",
     [] {
         auto* pNode = m(new TsgNode, "N");
         EXPECT_TRUE(pNode->AttachController(new TsgTestController));
         auto* pSecond = m(new TsgTestController, "2");
         EXPECT_TRUE(pNode->AttachController(pSecond));
         EXPECT_TRUE(pNode->AttachController(m(new TsgTestController, "3")));
         return Graph{pNode, pSecond, {}};
     },
     {"2", "N", "3"},
     "2"},
    {"an unnamed first link finds its object",
     [] {
         auto* pNode = m(new TsgNode, "N");
         auto* pFirst = new TsgTestController;
         EXPECT_TRUE(pNode->AttachController(pFirst));
         EXPECT_TRUE(pNode->AttachController(m(new TsgTestController, "2")));
         return Graph{pNode, pFirst, {}};
     },
     {"N", "2"},
     "N"},
    {"a controller of a controller: the inner chain's object and chain, then the outer chain",
     [] {
         auto* pNode = m(new TsgNode, "N");
         auto* pOuter = m(new TsgTestController, "O");
         EXPECT_TRUE(pNode->AttachController(pOuter));
         EXPECT_TRUE(pNode->AttachController(m(new TsgTestController, "P")));
         auto* pInner = m(new TsgTestController, "I");
         EXPECT_TRUE(pOuter->AttachController(pInner));
         EXPECT_TRUE(pOuter->AttachController(m(new TsgTestController, "J")));
         return Graph{pNode, pInner, {}};
     },
     {"I", "O", "N", "P", "J"},
     "I"},
    {"a controller of an effect: the effect, its spatial, its later effects",
     [] {
         auto* pNode = m(new TsgNode, "S");
         auto* pEffect = m(new NamesTestEffect, "E");
         EXPECT_TRUE(pNode->AttachEffect(pEffect));
         EXPECT_TRUE(pNode->AttachEffect(m(new NamesTestEffect, "F")));
         auto* pController = new TsgTestController;
         EXPECT_TRUE(pEffect->AttachController(pController));
         return Graph{pNode, pController, {}};
     },
     {"E", "S", "F"},
     "E"},
    {"a later controller whose object is the first: the search ends there",
     [] {
         auto* pNode = m(new TsgNode, "N");
         auto* pFirst = m(new TsgTestController, "1");
         auto* pSecond = m(new TsgTestController, "2");
         EXPECT_TRUE(pNode->AttachController(pFirst));
         EXPECT_TRUE(pNode->AttachController(pSecond));
         // The search goes 1, N, 2; the object of 2 is now 1, already met, so that branch adds
         // nothing and 3 follows.
         pSecond->SetObject(pFirst);
         EXPECT_TRUE(pNode->AttachController(m(new TsgTestController, "3")));
         return Graph{pNode, pFirst, {}};
     },
     {"1", "N", "2", "3"},
     "1"},
    {"an effect whose target is a controller of its own",
     [] {
         auto* pNode = m(new TsgNode, "S");
         auto* pEffect = m(new NamesTestEffect, "E");
         EXPECT_TRUE(pNode->AttachEffect(pEffect));
         EXPECT_TRUE(pNode->AttachEffect(m(new NamesTestEffect, "F")));
         auto* pController = m(new TsgTestController, "C");
         EXPECT_TRUE(pEffect->AttachController(pController));
         // E now leads to C instead of S. S is still reached, but only as the target of F, which
         // is why it comes last.
         pEffect->SetTarget(pController);
         return Graph{pNode, pEffect, {}};
     },
     {"E", "C", "F", "S"},
     "E"},
    {"a chain that comes round past the calls",
     [] {
         auto* pNode = m(new TsgNode, "N");
         auto* pFirst = m(new TsgTestController, "1");
         auto* pLast = m(new TsgTestController, "2");
         EXPECT_TRUE(pNode->AttachController(pFirst));
         EXPECT_TRUE(pNode->AttachController(pLast));
         // Closes the ring 1, 2, 1. From 2 the search takes N, then 1, whose next link is the
         // start again.
         raw_links::setNext(pLast, pFirst);
         return Graph{pNode, pLast, [pLast] { raw_links::setNext(pLast, static_cast<TsgController*>(nullptr)); }};
     },
     {"2", "N", "1"},
     "2"},
    {"a cleared owner: the link, then the rest of the chain and its object",
     [] {
         auto* pNode = m(new TsgNode, "N");
         auto* pFirst = m(new TsgTestController, "1");
         EXPECT_TRUE(pNode->AttachController(pFirst));
         EXPECT_TRUE(pNode->AttachController(m(new TsgTestController, "2")));
         // With no object to follow, 1 leads straight to 2, and N is reached through 2.
         pFirst->SetObject(nullptr);
         return Graph{pNode, pFirst, {}};
     },
     {"1", "2", "N"},
     "1"},
};

TEST(TsgChainNames, SearchesKeepTheOrderAndMeetEachObjectOnce)
{
    for (const NameCase& c : CASES) {
        // Taken before the build and compared after the inner block has destroyed the Graph, so an
        // object left alive shows.
        const int iLive = TsgObject::GetLiveCount();
        {
            letters().clear();
            Graph graph = c.build();
            expectEndsInChild(c.sName, [&] {
                std::vector<TsgObject*> aFound;
                graph.pStart->CollectByName("m", aFound);
                EXPECT_EQ(lettersOf(aFound), c.aCollected) << c.sName;
                EXPECT_EQ(letterOf(graph.pStart->FindByName("m")), c.sFound) << c.sName;
                // A name nobody has gives no early stop: the search must exhaust the graph, the
                // closed ring included, and still end.
                EXPECT_EQ(graph.pStart->FindByName("none"), nullptr) << c.sName;
            });
            if (graph.undoRaw) {
                // Must run while the graph is still held, so the chain is open again before its
                // release.
                graph.undoRaw();
            }
        }
        EXPECT_EQ(TsgObject::GetLiveCount(), iLive) << c.sName << ": all released";
    }
}

TEST(TsgChainNames, ALongChainIsSearchedWithoutTheStack)
{
    TsgSmartPointer<TsgNode> spNode = new TsgNode;
    // Linked past the calls, each in a step, then attached whole.
    auto* pFirst = new TsgTestController;
    TsgController* pLast = pFirst;
    // Starts at 1 because pFirst is already the first link, which makes 150000 in all.
    for (int i = 1; i < 150000; ++i) {
        auto* p = new TsgTestController;
        raw_links::setNext(pLast, p);
        pLast = p;
    }
    // Only the far end has the name, so both searches must pass every link; one nested call per
    // link would go 150000 deep.
    pLast->SetName("last");
    ASSERT_TRUE(spNode->AttachController(pFirst));
    EXPECT_EQ(pFirst->FindByName("last"), pLast);
    std::vector<TsgObject*> aFound;
    pFirst->CollectByName("last", aFound);
    EXPECT_EQ(aFound, std::vector<TsgObject*>{pLast});
}

}  // namespace
