/*
 * Expands one class list twice to give the listed engine classes their run-time type records: the
 * first pass declares the class names, the second defines a constexpr record for each, linked to
 * its base's record. The links form chains that end at the root's null base, which
 * TsgTypeRecord::IsDerivedFrom walks; from TsgClodMesh it goes to TsgTriMesh, TsgGeometry,
 * TsgSpatial and TsgObject. The declaring pass must come first, because a record names its class
 * as a template argument. No class definition is needed for either pass.
 */
#pragma once

#include "engine/core/tsg_type_record.h"

// The engine's class tree below the root TsgObject, every class after its
// base: X(class, base) once per class. Records are constant-initialised, so
// they exist before any code runs.
#define TSG_ENGINE_CLASS_TREE(X)                                 \
    X(TsgBezierPatch, TsgObject)                                 \
    X(TsgCamera, TsgObject)                                      \
    X(TsgController, TsgObject)                                  \
    X(TsgEffectState, TsgObject)                                 \
    X(TsgIKGoal, TsgObject)                                      \
    X(TsgIKJoint, TsgObject)                                     \
    X(TsgImage, TsgObject)                                       \
    X(TsgLight, TsgObject)                                       \
    X(TsgPixelShader, TsgObject)                                 \
    X(TsgPortal, TsgObject)                                      \
    X(TsgRenderState, TsgObject)                                 \
    X(TsgRenderer, TsgObject)                                    \
    X(TsgScreenPolygon, TsgObject)                               \
    X(TsgShader, TsgObject)                                      \
    X(TsgShaderConst, TsgObject)                                 \
    X(TsgShaderConstants, TsgObject)                             \
    X(TsgSmartDataContainer, TsgObject)                          \
    X(TsgSpatial, TsgObject)                                     \
    X(TsgTexture, TsgObject)                                     \
    X(TsgVertexShader, TsgObject)                                \
    X(TsgGeometry, TsgSpatial)                                   \
    X(TsgNode, TsgSpatial)                                       \
    X(TsgBezierMesh, TsgGeometry)                                \
    X(TsgParticles, TsgGeometry)                                 \
    X(TsgPolyline, TsgGeometry)                                  \
    X(TsgPolypoint, TsgGeometry)                                 \
    X(TsgTriMesh, TsgGeometry)                                   \
    X(TsgClodMesh, TsgTriMesh)                                   \
    X(TsgTerrainPage, TsgTriMesh)                                \
    X(TsgBillboardNode, TsgNode)                                 \
    X(TsgBspNode, TsgNode)                                       \
    X(TsgBumpMap, TsgNode)                                       \
    X(TsgCameraNode, TsgNode)                                    \
    X(TsgCameraTargetNode, TsgNode)                              \
    X(TsgGlossMap, TsgNode)                                      \
    X(TsgLightNode, TsgNode)                                     \
    X(TsgLightTargetNode, TsgNode)                               \
    X(TsgPlanarReflection, TsgNode)                              \
    X(TsgPlanarShadow, TsgNode)                                  \
    X(TsgSwitchNode, TsgNode)                                    \
    X(TsgBspTree, TsgBspNode)                                    \
    X(TsgConvexRegion, TsgBspNode)                               \
    X(TsgConvexRegionManager, TsgBspNode)                        \
    X(TsgDlodNode, TsgSwitchNode)                                \
    X(TsgBezierCylinder, TsgBezierPatch)                         \
    X(TsgBezierRectangle, TsgBezierPatch)                        \
    X(TsgBezierTriangle, TsgBezierPatch)                         \
    X(TsgBezierCylinder2, TsgBezierCylinder)                     \
    X(TsgBezierCylinder3, TsgBezierCylinder)                     \
    X(TsgBezierRectangle2, TsgBezierRectangle)                   \
    X(TsgBezierRectangle3, TsgBezierRectangle)                   \
    X(TsgBezierTriangle2, TsgBezierTriangle)                     \
    X(TsgBezierTriangle3, TsgBezierTriangle)                     \
    X(TsgOpenGLCamera, TsgCamera)                                \
    X(TsgIKController, TsgController)                            \
    X(TsgKeyframeController, TsgController)                      \
    X(TsgKiroController, TsgController)                          \
    X(TsgParticleController, TsgController)                      \
    X(TsgPointController, TsgController)                         \
    X(TsgSkinController, TsgController)                          \
    X(TsgColorRGBKiroController, TsgKiroController)              \
    X(TsgEulerKiroController, TsgKiroController)                 \
    X(TsgFloatKiroController, TsgKiroController)                 \
    X(TsgIVector3KiroController, TsgKiroController)              \
    X(TsgIntKiroController, TsgKiroController)                   \
    X(TsgMorphKiroController, TsgKiroController)                 \
    X(TsgQuaternionKiroController, TsgKiroController)            \
    X(TsgVector2KiroController, TsgKiroController)               \
    X(TsgVector3KiroController, TsgKiroController)               \
    X(TsgEffectBillboard, TsgEffectState)                        \
    X(TsgEffectBillboardWithTrail, TsgEffectState)               \
    X(TsgEffectMetaballs, TsgEffectState)                        \
    X(TsgEffectModel, TsgEffectState)                            \
    X(TsgEffectSpikes, TsgEffectState)                           \
    X(TsgEffectStream, TsgEffectState)                           \
    X(TsgEffectTCBCurveField, TsgEffectState)                    \
    X(TsgEffectTCBCurveMorph, TsgEffectState)                    \
    X(TsgEffectTexDisplacement, TsgEffectState)                  \
    X(TsgEffectTexTransformer, TsgEffectState)                   \
    X(TsgAmbientLight, TsgLight)                                 \
    X(TsgDirectionalLight, TsgLight)                             \
    X(TsgPointLight, TsgLight)                                   \
    X(TsgSpotLight, TsgPointLight)                               \
    X(TsgAlphaState, TsgRenderState)                             \
    X(TsgBlendingState, TsgRenderState)                          \
    X(TsgCgFXState, TsgRenderState)                              \
    X(TsgCullState, TsgRenderState)                              \
    X(TsgDitherState, TsgRenderState)                            \
    X(TsgFogState, TsgRenderState)                               \
    X(TsgLightState, TsgRenderState)                             \
    X(TsgMaterialState, TsgRenderState)                          \
    X(TsgPolygonOffsetState, TsgRenderState)                     \
    X(TsgShadeState, TsgRenderState)                             \
    X(TsgTextureState, TsgRenderState)                           \
    X(TsgVertexColorState, TsgRenderState)                       \
    X(TsgWireframeState, TsgRenderState)                         \
    X(TsgZBufferState, TsgRenderState)                           \
    X(TsgOpenGLRenderer, TsgRenderer)                            \
    X(TsgKiroOGLRenderer, TsgOpenGLRenderer)                     \
    X(TsgSmartColorRGBDataContainer, TsgSmartDataContainer)      \
    X(TsgSmartIntDataContainer, TsgSmartDataContainer)           \
    X(TsgSmartVector2fDataContainer, TsgSmartDataContainer)      \
    X(TsgSmartVector3fDataContainer, TsgSmartDataContainer)

// Number of engine classes, the root included.
inline constexpr int TSG_ENGINE_CLASS_COUNT = 104;

// The list holds only classes below the root, so the root needs a declaration of its own: it
// appears there as a base but never as a first argument, and the pass below would not introduce
// its name.
class TsgObject;
// The macro takes Base, though it uses only Class, because the list hands both arguments to
// whatever macro it is given. The semicolon is part of the macro because the list puts no
// separator between its entries.
#define TSG_DECLARE_CLASS(Class, Base) class Class;
// These declarations leave the types incomplete, which is enough for a TsgTypeOf argument: a
// record stores no object of the class and never asks for its size. C++ allows such a declaration
// to be repeated, so this pass does not clash with an earlier one of the same class.
TSG_ENGINE_CLASS_TREE(TSG_DECLARE_CLASS)
#undef TSG_DECLARE_CLASS

template <>
inline constexpr TsgTypeRecord TsgTypeOf<TsgObject>{nullptr, "TsgObject"};

// Each expansion is a full specialization of TsgTypeOf. X(TsgTriMesh, TsgGeometry) yields a record
// with the address of the TsgGeometry record and the name "TsgTriMesh", which #Class makes from
// the spelling in the list; renaming an entry therefore also changes the class's stream name. The
// record keeps only a pointer to that text, which is valid because a string literal lives as long
// as the program. inline lets several sources include these definitions and still share one object
// per class, as comparison by address needs.
#define TSG_DEFINE_RECORD(Class, Base) \
    template <>                        \
    inline constexpr TsgTypeRecord TsgTypeOf<Class>{&TsgTypeOf<Base>, #Class};
// List order matters in this pass. A record takes the address of its base's record, and C++ wants
// an explicit specialization declared before the first use that would instantiate it, so a base
// must stand above its derived classes: TsgNode, then TsgSwitchNode, then TsgDlodNode. A new class
// needs one entry below its base and TSG_ENGINE_CLASS_COUNT raised by one, since that count is a
// written number and not derived from the list: 103 entries plus the root make 104.
TSG_ENGINE_CLASS_TREE(TSG_DEFINE_RECORD)
#undef TSG_DEFINE_RECORD
