#pragma once
#include "player/sdk/doc_object.h"

// Copy and restore of a kind that takes another object of its own kind in
// one function, `Kind::take_from(const Kind& other, bool copying)`, where
// doc_ownership::how decides what it takes: other objects are ignored. The
// kind names this class a friend when take_from is private.
//
// It sits between the kind and `Base` and adds no operation and no field, so
// the operations stay at their positions and no object grows.
template <typename Kind, typename Base>
class DocKindC : public Base {
public:
    using Base::Base;

    void copy(const DocObjectI* other) override
    {
        if (const auto* same = dynamic_cast<const Kind*>(other))
            static_cast<Kind*>(this)->take_from(*same, true);
    }
    void restore(const DocObjectI* other) override
    {
        if (const auto* same = dynamic_cast<const Kind*>(other))
            static_cast<Kind*>(this)->take_from(*same, false);
    }
};
