/*
 * Builds small nodes out of named test leaves, runs one operation or pass on them, and checks
 * slots, parent links, reference counts and bounds afterwards. A node is seen as a row of slots in
 * which a child keeps its index until it is taken out, so emptied slots stay as gaps and later
 * attaches fill them. The tests on picking, passes and name search then show the order in which a
 * call at the root reaches those slots. The last test repeats attach, detach and set in random
 * order and compares the node with a plain vector after every step.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <vector>

#include "engine/scene/tsg_node.h"
#include "scene_test_objects.h"

namespace {

// The slots of a node as the names of their children ("-" for empty).
std::vector<std::string> slots(const TsgNode& node)
{
    std::vector<std::string> aSlots;
    for (std::int32_t i = 0; i < node.GetQuantity(); ++i) {
        TsgSmartPointer<TsgSpatial> spChild = node.GetChild(i);
        aSlots.push_back(spChild ? nameOf(spChild.Get()) : "-");
    }
    return aSlots;
}

TEST(TsgNodeChildren, OperationTable)
{
    // One row of the table: the node's size and growth, the slots filled beforehand, the
    // operation, and the result and slots expected after it. The new leaf takes the next unused
    // letter, so with slots 0 and 2 filled by A and B it is C, and attaching it to gap 1 gives A,
    // C, B.
    struct Case {
        const char* m_sName;
        std::int32_t m_iQuantity;
        std::int32_t m_iGrowBy;
        std::vector<int> m_aFilled;  // slots holding "A", "B", ... before the operation
        std::function<std::int32_t(TsgNode&, TsgSpatial*)> m_operation;
        std::int32_t m_iResult;
        std::vector<std::string> m_aSlots;
    };
    auto attach = [](TsgNode& node, TsgSpatial* p) { return node.AttachChild(p); };
    // SetChild returns the child it displaced, so this turns it into 1 for a displaced child and 0
    // for none, to fit the integer result that AttachChild gives as a slot index.
    auto setAt = [](std::int32_t i) {
        return [i](TsgNode& node, TsgSpatial* p) { return node.SetChild(i, p) ? 1 : 0; };
    };
    // Growth differs by call. Attaching to a full node of 3 with grow-by 2 gives 5 slots, and a
    // grow-by of 0 still adds one. Setting slot 7 of a 3-slot node gives exactly 8 slots, with the
    // gap left empty.
    const Case aCases[] = {
        {"attach fills the first gap", 3, 1, {0, 2}, attach, 1, {"A", "C", "B"}},
        {"attach to a full node grows it", 3, 2, {0, 1, 2}, attach, 3, {"A", "B", "C", "D", "-"}},
        {"attach with grow-by 0 still grows", 1, 0, {0}, attach, 1, {"A", "B"}},
        {"attach to an empty node", 0, 4, {}, attach, 0, {"A", "-", "-", "-"}},
        {"set beyond the end", 3, 1, {0}, setAt(7), 0, {"A", "-", "-", "-", "-", "-", "-", "B"}},
        {"set beyond the end with grow-by 0", 2, 0, {}, setAt(4), 0, {"-", "-", "-", "-", "A"}},
        {"set over a child hands it back", 2, 1, {0, 1}, setAt(1), 1, {"A", "C"}},
    };
    for (const Case& c : aCases) {
        TsgSmartPointer<TsgNode> spNode = new TsgNode(c.m_iQuantity, c.m_iGrowBy);
        char cName = 'A';
        for (int iSlot : c.m_aFilled) {
            const char sName[2] = {cName++, 0};
            // The leaf comes back as a plain pointer, so from here the node's slot is what keeps
            // it alive.
            spNode->SetChild(iSlot, makeLeaf(sName));
        }
        const char sName[2] = {cName, 0};
        // The test's own hold keeps the leaf alive whatever the operation does, so its parent can
        // be read afterwards.
        TsgSmartPointer<TsgSceneTestLeaf> spNew = makeLeaf(sName);
        EXPECT_EQ(c.m_operation(*spNode, spNew.Get()), c.m_iResult) << c.m_sName;
        EXPECT_EQ(slots(*spNode), c.m_aSlots) << c.m_sName;
        EXPECT_EQ(spNew->GetParent(), spNode.Get()) << c.m_sName;
        // The used count must equal the number of filled slots, not the quantity: A, B, C, D and
        // one gap make 4 used out of 5.
        int iUsed = 0;
        for (const std::string& s : c.m_aSlots) {
            iUsed += s != "-" ? 1 : 0;
        }
        EXPECT_EQ(spNode->GetUsed(), iUsed) << c.m_sName;
    }
}

TEST(TsgNodeChildren, DetachAndParentLinks)
{
    TsgSmartPointer<TsgNode> spNode = new TsgNode(3, 1);
    TsgSmartPointer<TsgSceneTestLeaf> spA = makeLeaf("A");
    TsgSmartPointer<TsgSceneTestLeaf> spB = makeLeaf("B");
    TsgSmartPointer<TsgSceneTestLeaf> spStranger = makeLeaf("stranger");
    spNode->AttachChild(spA.Get());
    spNode->AttachChild(spB.Get());
    // A child that is not in the node, or null, gives -1, which no slot index can be.
    EXPECT_EQ(spNode->DetachChild(spStranger.Get()), -1);
    EXPECT_EQ(spNode->DetachChild(nullptr), -1);
    EXPECT_EQ(spNode->GetUsed(), 2) << "a stranger leaves used alone";

    EXPECT_EQ(spNode->DetachChild(spA.Get()), 0);
    EXPECT_EQ(spA->GetParent(), nullptr);
    EXPECT_EQ(spNode->GetUsed(), 1);
    // Only spA still counts, so the detach has dropped the slot's reference as well as the parent
    // link.
    EXPECT_EQ(spA->GetReferenceCount(), 1) << "the node let go";
    EXPECT_EQ(spNode->DetachChild(spA.Get()), -1);

    EXPECT_FALSE(spNode->DetachChildAt(0)) << "empty slot";
    EXPECT_FALSE(spNode->DetachChildAt(3)) << "beyond the end";
    EXPECT_FALSE(spNode->DetachChildAt(-1));
    EXPECT_FALSE(spNode->GetChild(-1));
    // B is still in slot 1 after A left slot 0: a detach does not move the later children down.
    TsgSmartPointer<TsgSpatial> spOut = spNode->DetachChildAt(1);
    EXPECT_EQ(spOut.Get(), spB.Get());
    EXPECT_EQ(spB->GetParent(), nullptr);
    EXPECT_EQ(spNode->GetUsed(), 0);

    // SetChild over a child takes the old one's parent away.
    spNode->SetChild(2, spA.Get());
    // The displaced child is returned in a smart pointer, so a caller that needs it has a hold on
    // it even when the slot was its last one.
    TsgSmartPointer<TsgSpatial> spPrevious = spNode->SetChild(2, spB.Get());
    EXPECT_EQ(spPrevious.Get(), spA.Get());
    EXPECT_EQ(spA->GetParent(), nullptr);
    EXPECT_EQ(spB->GetParent(), spNode.Get());
    // Setting null is a way to empty a slot: it returns the old child and lowers the used count,
    // here from 1 to 0.
    EXPECT_EQ(spNode->SetChild(2, nullptr).Get(), spB.Get());
    EXPECT_EQ(spNode->GetUsed(), 0);
    EXPECT_EQ(spNode->AttachChild(nullptr), -1);
}

TEST(TsgNodeChildren, DestroyedNodeReleasesItsChildren)
{
    TsgSmartPointer<TsgSceneTestLeaf> spKept = makeLeaf("kept");
    {
        TsgSmartPointer<TsgNode> spNode = new TsgNode;
        spNode->AttachChild(spKept.Get());
        // One reference is spKept and the other is the node's slot.
        EXPECT_EQ(spKept->GetReferenceCount(), 2);
    }
    // The parent link is not a counted reference, so a dying node has to clear it in children that
    // outlive it, or they would point at freed memory.
    EXPECT_EQ(spKept->GetParent(), nullptr);
    EXPECT_EQ(spKept->GetReferenceCount(), 1);
}

TEST(TsgNodeChildren, BoundsFromTheChildren)
{
    TsgSmartPointer<TsgNode> spNode = new TsgNode(3, 1);
    spNode->SetWorldBound({{1, 2, 3}, 4});
    spNode->RefreshWorldBound();
    EXPECT_EQ(spNode->GetWorldBound().m_fRadius, 4.0f) << "no children: unchanged";

    TsgSceneTestLeaf* pOnly = makeLeaf("only");
    pOnly->SetWorldBound({{5, 0, 0}, 2});
    // Slot 0 stays empty, so the refresh also has to pass over a gap before it finds the only
    // child.
    spNode->SetChild(1, pOnly);
    spNode->RefreshWorldBound();
    // The node's earlier bound, centre (1, 2, 3) and radius 4, must not be merged in: the children
    // alone decide the new one.
    EXPECT_EQ(spNode->GetWorldBound().m_vCenter.x, 5.0f) << "one child: exactly its bound";
    EXPECT_EQ(spNode->GetWorldBound().m_fRadius, 2.0f);

    TsgSceneTestLeaf* pOther = makeLeaf("other");
    pOther->SetWorldBound({{-5, 0, 0}, 2});
    spNode->SetChild(2, pOther);
    spNode->RefreshWorldBound();
    // The two spheres reach from -7 to 7 along x, so the smallest sphere around both has its
    // centre at 0 and radius 7.
    EXPECT_FLOAT_EQ(spNode->GetWorldBound().m_vCenter.x, 0.0f);
    EXPECT_FLOAT_EQ(spNode->GetWorldBound().m_fRadius, 7.0f);
}

TEST(TsgNodeChildren, PickDescendsOnlyThroughHitBounds)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode(2, 1);
    TsgSceneTestLeaf* pNear = makeLeaf("near");
    pNear->SetLocalTranslate({0, 0, 5});
    TsgSceneTestLeaf* pAside = makeLeaf("aside");
    pAside->SetLocalTranslate({5, 0, 5});
    spRoot->AttachChild(pNear);
    spRoot->AttachChild(pAside);
    // Transforms come first, because the root's bound is built from the world bounds of its
    // children, which follow from their world positions.
    spRoot->UpdateWorldTransform(0.0f);
    spRoot->RefreshWorldBound();

    TsgSpatial::PickArray aResults;
    // The ray starts at z = -10 and runs along +z through x = 0, so it meets the leaf at (0, 0, 5)
    // and passes the one at x = 5.
    spRoot->Pick({0, 0, -10}, {0, 0, 1}, aResults);
    ASSERT_EQ(aResults.size(), 1u);
    EXPECT_EQ(aResults[0]->m_spObject.Get(), pNear);

    // A ray that misses the node's bound never reaches the children, even
    // one whose own (stale) bound it would meet.
    pAside->SetWorldBound({{0, 50, 0}, 1});
    aResults.clear();
    // The root's bound has not been refreshed since the leaf's was changed, so it still lies
    // around y = 0 while this ray runs at y = 50.
    spRoot->Pick({0, 50, -10}, {0, 0, 1}, aResults);
    EXPECT_TRUE(aResults.empty());
}

TEST(TsgNodeChildren, PassesReachChildrenInSlotOrder)
{
    // The log is shared by all tests that use it, so entries from an earlier one have to go first.
    sceneLog().clear();
    TsgSmartPointer<TsgNode> spRoot = new TsgNode(3, 1);
    auto* pInner = new TsgNode;
    spRoot->SetChild(0, pInner);
    pInner->AttachChild(makeLeaf("first"));
    spRoot->SetChild(2, makeLeaf("second"));
    spRoot->UpdatePreprocessControllers(0.0f);
    spRoot->UpdateWorldTransform(0.0f);
    // Each pass finishes the whole tree before the next begins, and the nested leaf under slot 0
    // comes before the leaf in slot 2. Slot 1 is empty and adds nothing.
    const std::vector<std::string> aExpected = {"first pre", "second pre", "first world", "second world"};
    EXPECT_EQ(sceneLog(), aExpected);
}

TEST(TsgNodeChildren, FindByNameIsDepthFirst)
{
    TsgSmartPointer<TsgNode> spRoot = new TsgNode(2, 1);
    spRoot->SetName("root");
    auto* pInner = new TsgNode;
    pInner->SetName("inner");
    TsgSceneTestLeaf* pDeep = makeLeaf("twin");
    pInner->AttachChild(pDeep);
    spRoot->AttachChild(pInner);
    TsgSceneTestLeaf* pShallow = makeLeaf("twin");
    spRoot->AttachChild(pShallow);
    EXPECT_EQ(spRoot->FindByName("root"), spRoot.Get());
    // The first twin lies one level deeper but under slot 0, so a search level by level would have
    // returned the other one.
    EXPECT_EQ(spRoot->FindByName("twin"), pDeep);
    EXPECT_EQ(spRoot->FindByName("nobody"), nullptr);
    std::vector<TsgObject*> aFound;
    spRoot->CollectByName("twin", aFound);
    EXPECT_EQ(aFound, (std::vector<TsgObject*>{pDeep, pShallow}));
}

// Random attaches, detaches and sets against a plain model of the slots:
// AttachChild always takes the first empty slot, however the slots emptied.
TEST(TsgNodeChildren, AttachTakesTheFirstEmptySlotAfterAnySequence)
{
    for (unsigned uSeed = 1; uSeed <= 40; ++uSeed) {
        std::mt19937 random(uSeed);
        auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        // Starts with 0 to 3 slots and a grow-by of 0 to 2, so empty nodes and nodes without a set
        // growth are covered too.
        TsgSmartPointer<TsgNode> spNode = new TsgNode(below(4), below(3));
        // These holds keep every leaf alive while it is detached, so the plain pointers in the
        // model stay valid.
        std::vector<TsgSmartPointer<TsgSceneTestLeaf>> aspLeaves;
        for (int i = 0; i < 24; ++i) {
            aspLeaves.emplace_back(makeLeaf(std::to_string(i).c_str()));
        }
        std::vector<TsgSpatial*> aModel(static_cast<std::size_t>(spNode->GetQuantity()), nullptr);
        // Gives the model's size when no slot is empty, which is where a full node puts the child
        // after growing.
        auto firstEmpty = [&aModel] {
            std::size_t u = 0;
            while (u < aModel.size() && aModel[u] != nullptr) {
                ++u;
            }
            return u;
        };
        // The model grows only as far as the slot in use and leaves out the spare slots a grow-by
        // adds. Those are empty, so the first empty slot is the same in both.
        auto place = [&aModel](std::size_t uSlot, TsgSpatial* p) {
            if (uSlot >= aModel.size()) {
                aModel.resize(uSlot + 1, nullptr);
            }
            aModel[uSlot] = p;
        };
        for (int iStep = 0; iStep < 200; ++iStep) {
            TsgSpatial* pLeaf = aspLeaves[static_cast<std::size_t>(below(24))].Get();
            // Reaches up to two slots past the model's last index plus one, so detaching and
            // setting beyond the end are tried as well.
            const int iSlot = below(static_cast<int>(aModel.size()) + 3);
            switch (below(4)) {
            case 0: {
                // A leaf listed already keeps its one slot.
                if (std::find(aModel.begin(), aModel.end(), pLeaf) != aModel.end()) {
                    ASSERT_EQ(spNode->AttachChild(pLeaf), -1) << uSeed << " " << iStep;
                    break;
                }
                const std::size_t uExpected = firstEmpty();
                ASSERT_EQ(spNode->AttachChild(pLeaf), static_cast<std::int32_t>(uExpected)) << uSeed << " " << iStep;
                place(uExpected, pLeaf);
                break;
            }
            case 1:
                spNode->DetachChildAt(iSlot);
                if (static_cast<std::size_t>(iSlot) < aModel.size()) {
                    aModel[static_cast<std::size_t>(iSlot)] = nullptr;
                }
                break;
            case 2: {
                const std::int32_t iAt = spNode->DetachChild(pLeaf);
                if (iAt >= 0) {
                    aModel[static_cast<std::size_t>(iAt)] = nullptr;
                }
                break;
            }
            default: {
                TsgSpatial* pSet = below(3) == 0 ? nullptr : pLeaf;
                spNode->SetChild(iSlot, pSet);
                const auto itListed = std::find(aModel.begin(), aModel.end(), pSet);
                // The null test matters here: searching for a null child finds any empty slot,
                // which would pass for a listed leaf.
                if (pSet != nullptr && itListed != aModel.end()) {
                    break;  // refused, or its own slot again
                }
                // Null set beyond the end leaves the model as it is, while a leaf set there makes
                // it grow.
                if (pSet != nullptr || static_cast<std::size_t>(iSlot) < aModel.size()) {
                    place(static_cast<std::size_t>(iSlot), pSet);
                }
                break;
            }
            }
            for (std::size_t u = 0; u < aModel.size(); ++u) {
                ASSERT_EQ(spNode->GetChild(static_cast<std::int32_t>(u)).Get(), aModel[u]) << uSeed << " " << iStep;
            }
        }
    }
}

}  // namespace
