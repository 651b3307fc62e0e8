#pragma once
// Loads one scene from its records in every order: each order written as a
// save that met the objects in that order would write it (records in that
// order, each at the address its place gives), so the order decides both
// where a record lies and which addresses are lower.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/tsg_stream.h"

namespace record_orders {

// A stream whose save registers the objects in a given order.
class OrderedSave : public TsgStream {
public:
    explicit OrderedSave(std::vector<TsgObject*> aOrder) : m_aOrder(std::move(aOrder)) {}
    void RegisterTopLevel() override
    {
        for (TsgObject* pObject : m_aOrder) {
            RegisterObject(pObject);
        }
    }

private:
    std::vector<TsgObject*> m_aOrder;
};

inline bool load(TsgStream& stream, const std::vector<std::uint8_t>& aBytes)
{
    return stream.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data());
}

// Saves the scene under pRoot (the one top-level object) in every order of
// its records, at most 8 of them, and loads each: every load must succeed
// and make the same scene. Answers what that scene saves as, empty after a
// failure; the caller checks what the scene kept.
inline std::vector<std::uint8_t> loadInEveryOrder(TsgObject* pRoot, const std::string& sWhat)
{
    std::vector<TsgObject*> aObjects;
    {
        TsgStream stream;
        stream.Insert(pRoot);
        stream.RegisterTopLevel();
        aObjects = stream.GetRegistration();
        stream.ClearRegistration();
    }
    EXPECT_LE(aObjects.size(), 8u) << sWhat << ": too many orders";
    if (aObjects.size() > 8) {
        return {};
    }
    std::vector<std::size_t> aOrder(aObjects.size());
    std::iota(aOrder.begin(), aOrder.end(), std::size_t{0});
    std::vector<std::uint8_t> aFirst;
    do {
        std::vector<TsgObject*> aPlaced;
        std::string sOrder;
        for (const std::size_t i : aOrder) {
            aPlaced.push_back(aObjects[i]);
            sOrder += std::to_string(i) + " ";
        }
        std::vector<std::uint8_t> aBytes;
        {
            OrderedSave save(aPlaced);
            save.Insert(pRoot);
            EXPECT_TRUE(save.SaveToBuffer(aBytes)) << sWhat << ", order " << sOrder;
        }
        std::vector<std::uint8_t> aLoaded;
        {
            TsgStream stream;
            if (!load(stream, aBytes)) {
                ADD_FAILURE() << sWhat << ": the records in order " << sOrder << "do not load";
                return {};
            }
            EXPECT_TRUE(stream.SaveToBuffer(aLoaded)) << sWhat;
        }
        if (aFirst.empty()) {
            aFirst = aLoaded;
        } else if (aLoaded != aFirst) {
            ADD_FAILURE() << sWhat << ": the records in order " << sOrder << "load another scene";
            return {};
        }
    } while (std::next_permutation(aOrder.begin(), aOrder.end()));
    return aFirst;
}

}  // namespace record_orders
