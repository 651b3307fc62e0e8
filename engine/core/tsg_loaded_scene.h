#pragma once

#include <utility>
#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_smart_pointer.h"

// A loaded scene's hold on one object its load made: it keeps the object
// alive as a counted link does, yet links nothing to it, so a geometry
// asking whether others share its data does not count the scene as one.
class TsgSceneHold {
public:
    explicit TsgSceneHold(TsgObject* pObject) : m_spObject(pObject)
    {
        if (pObject != nullptr) {
            ++pObject->m_iSceneHolds;
        }
    }
    TsgSceneHold(TsgSceneHold&& other) noexcept = default;
    TsgSceneHold& operator=(TsgSceneHold&& other) noexcept
    {
        if (this != &other) {
            Let();
            m_spObject = std::move(other.m_spObject);
        }
        return *this;
    }
    TsgSceneHold(const TsgSceneHold&) = delete;
    TsgSceneHold& operator=(const TsgSceneHold&) = delete;
    ~TsgSceneHold() { Let(); }

    TsgObject* Get() const { return m_spObject.Get(); }

private:
    void Let()
    {
        if (m_spObject) {
            --m_spObject->m_iSceneHolds;
            m_spObject.Reset();
        }
    }

    TsgSmartPointer<TsgObject> m_spObject;
};

// Every object one load made, held until the scene is let go.
using TsgLoadedScene = std::vector<TsgSceneHold>;
