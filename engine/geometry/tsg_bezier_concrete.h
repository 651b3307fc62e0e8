/*
 * Defines the body of a concrete patch class once, for degrees that differ only in two numbers.
 * The macro passes Count to the base constructor with the index array, and Degree to the base's
 * Tessellate, which does the actual grid writing. A short string tree stores a pointer to
 * ExpandStringTree, which casts the object back and builds the tree at exactly this class's level.
 * The class-qualified call there bypasses virtual dispatch, so a more derived object still yields
 * this level and not its own. Count has to agree with what Base reads for Degree: a cylinder reads
 * 2 * (Degree + 1) indices.
 */
#pragma once

#include <memory>

#include "engine/core/tsg_string_tree.h"

// A forward declaration is enough because the macro body only hands the pointer on and never looks
// into the mesh.
class TsgTriMesh;

// The members every concrete patch class defines alike: constructors, type
// record, its one-line description level, and tessellation through its
// family's writer with the class's degree.
#define TSG_BEZIER_CONCRETE(Class, Base, Degree, Count)                                                \
    Class::Class() = default;                                                                                  \
    Class::Class(std::int32_t* aiIndex) : Base(Degree, Count, aiIndex) {}                                      \
    const TsgTypeRecord* Class::getTypeRecord() const { return &TsgTypeOf<Class>; }                           \
    TsgStringTreePtr Class::BuildStringTree(bool bFull)                                                        \
    {                                                                                                          \
        if (!bFull) {                                                                                          \
            return std::make_unique<TsgStringTree>(&Class::ExpandStringTree, this, &TsgTypeOf<Class>);        \
        }                                                                                                      \
        return TsgBuildPatchLevelTree(this, &TsgTypeOf<Class>, &Base::ExpandStringTree, &TsgTypeOf<Base>);    \
    }                                                                                                          \
    TsgStringTreePtr Class::ExpandStringTree(TsgObject* pObject, bool bFull)                                   \
    {                                                                                                          \
        auto* p = TsgObject::CastTo<Class>(pObject);                                                           \
        return p == nullptr ? nullptr : p->Class::BuildStringTree(bFull);                                      \
    }                                                                                                          \
    void Class::tessellatePatch(std::int32_t iLevel, const TsgVector3f* aCtrlPos, const TsgColorRGB* aCtrlColor, \
                                const TsgVector2f* aCtrlTex, TsgTriMesh* pOutput, std::int32_t& iVertexStart,  \
                                std::int32_t& iTriangleStart)                                                  \
    {                                                                                                          \
        Tessellate(Degree, iLevel, aCtrlPos, aCtrlColor, aCtrlTex, pOutput, iVertexStart, iTriangleStart);     \
    }
