/*
 * Holds what the light kinds have in common: the colour, attenuation and flag fields, their stream
 * record, their display strings and the geometry for aiming at a target. Derived kinds call Load,
 * Save and GetStreamedSize here first and then append their own data. The placement, aiming and
 * vertex lighting hooks have neutral bodies, so a kind overrides just those it needs.
 */
#include "engine/cameras_lights/tsg_light.h"

#include <cstdio>
#include <cstring>

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_controller_run.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_values.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/math/tsg_math.h"
#include "engine/math/tsg_quaternionf.h"

namespace {

// Indexed by m_iType, so the order has to follow the Type enum.
constexpr const char* TYPE_NAMES[] = {"FREE", "TARGET"};

TsgQuaternionf turn(float fDegrees, const TsgVector3f& vAxis)
{
    TsgQuaternionf q;
    q.FromAxisAngle(fDegrees * TsgMath::DEG_TO_RAD, vAxis);
    return q;
}

}  // namespace

// Each id is tied to the address of a member in this object. The light type and the target data
// are not registered.
TsgLight::TsgLight()
{
    InsertField(1124, &m_kAmbient);
    InsertField(1125, &m_kDiffuse);
    InsertField(1126, &m_kSpecular);
    InsertField(1127, &m_fConstant);
    InsertField(1128, &m_fLinear);
    InsertField(1129, &m_fQuadratic);
    InsertField(1130, &m_fIntensity);
    InsertField(1131, &m_uAttenuate);
    InsertField(1132, &m_uOn);
    InsertField(1133, &m_uSpecularAfterTexture);
}

TsgLight::~TsgLight() = default;

const TsgTypeRecord* TsgLight::getTypeRecord() const { return &TsgTypeOf<TsgLight>; }

// The read order has to mirror Save exactly. The target point is not part of the record, so a
// loaded light keeps its initial one until it is set.
void TsgLight::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgObject::Load(stream, pLink);
    m_kAmbient = TsgReadColorRGB(stream);
    m_kDiffuse = TsgReadColorRGB(stream);
    m_kSpecular = TsgReadColorRGB(stream);
    m_fConstant = stream.ReadF32();
    m_fLinear = stream.ReadF32();
    m_fQuadratic = stream.ReadF32();
    m_fIntensity = stream.ReadF32();
    m_uAttenuate = TsgReadFlag(stream);
    m_uOn = TsgReadFlag(stream);
    m_uSpecularAfterTexture = TsgReadFlag(stream);
    m_iType = stream.ReadI32();
    m_fTargetDistance = stream.ReadF32();
}

void TsgLight::Save(TsgStream& stream) const
{
    TsgObject::Save(stream);
    TsgWriteColorRGB(stream, m_kAmbient);
    TsgWriteColorRGB(stream, m_kDiffuse);
    TsgWriteColorRGB(stream, m_kSpecular);
    stream.WriteF32(m_fConstant);
    stream.WriteF32(m_fLinear);
    stream.WriteF32(m_fQuadratic);
    stream.WriteF32(m_fIntensity);
    // Comparing with zero turns any nonzero byte in a flag into a plain true in the stream.
    stream.WriteBool(m_uAttenuate != 0);
    stream.WriteBool(m_uOn != 0);
    stream.WriteBool(m_uSpecularAfterTexture != 0);
    stream.WriteI32(m_iType);
    stream.WriteF32(m_fTargetDistance);
}

// RECORD_SIZE is the sum of the items in Save: three colours of 12 bytes, four floats, three
// one-byte flags, the type and the target distance, so 36 + 16 + 3 + 4 + 4 = 63. A new item has to
// be added in all three places.
std::size_t TsgLight::GetStreamedSize() const { return TsgObject::GetStreamedSize() + RECORD_SIZE; }

std::size_t TsgLight::GetHeapSize() const
{
    const char* sName = GetName();
    return sizeof(TsgLight) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
}

TsgStringTreePtr TsgLight::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgLight::ExpandStringTree, this, &TsgTypeOf<TsgLight>);
    }
    auto pTree = std::make_unique<TsgStringTree>(10, 0, 1, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgLight>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatListItem(m_iType, TYPE_NAMES, "type ="));
    pTree->SetString(2, TsgFormatBool(m_uOn != 0, "light on ="));
    pTree->SetString(3, TsgFormatFloat("intensity =", m_fIntensity));
    pTree->SetString(4, TsgFormatColorRGB(m_kAmbient, "ambient ="));
    pTree->SetString(5, TsgFormatColorRGB(m_kDiffuse, "diffuse ="));
    pTree->SetString(6, TsgFormatColorRGB(m_kSpecular, "specular ="));
    // Large enough for any finite values: the longest float under %f takes 47 characters, so three
    // of them and 33 characters of text come to 174.
    char sAttenuation[256];
    std::snprintf(sAttenuation, sizeof(sAttenuation), "constant: %f, linear: %f, quadratic: %f",
                  static_cast<double>(m_fConstant), static_cast<double>(m_fLinear), static_cast<double>(m_fQuadratic));
    pTree->SetString(7, TsgFormatString("attenuation =", sAttenuation));
    pTree->SetString(8, TsgFormatBool(m_uAttenuate != 0, "attenuate enabled ="));
    pTree->SetString(9, TsgFormatBool(m_uSpecularAfterTexture != 0, "specular after texture ="));
    pTree->SetChild(0, TsgObject::BuildStringTree(false));
    return pTree;
}

TsgStringTreePtr TsgLight::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pLight = TsgObject::CastTo<TsgLight>(pObject);
    // The qualified call bypasses virtual dispatch. A virtual call on a point light would build
    // the point light's level again, and the base level would never be shown.
    return pLight == nullptr ? nullptr : pLight->TsgLight::BuildStringTree(bFull);
}

void TsgLight::SetTargetFromMatrix(const TsgMatrix4f&) {}
void TsgLight::AimAtTarget() {}
// A kind that does not override this has no target to measure, so the distance is reset to 0.
void TsgLight::UpdateTargetDistance() { m_fTargetDistance = 0.0f; }
void TsgLight::SetFromMatrix(const TsgMatrix4f&) {}

void TsgLight::AddDiffuse(const TsgMatrix3f&, const TsgVector3f&, float, const TsgVector3f*, const TsgVector3f*,
                          std::int32_t, const std::uint8_t*, TsgColorRGB*)
{
}

void TsgLight::AddSpecular(const TsgMatrix3f&, const TsgVector3f&, float, const TsgVector3f*, const TsgVector3f*,
                           std::int32_t, const std::uint8_t*, const TsgVector3f&, TsgColorRGB*)
{
}

void TsgLight::UpdateControllers(float fTime) { TsgRunControllers(this, fTime); }

TsgVector3f TsgLight::AimedDirection(const TsgVector3f& vToTarget, const TsgMatrix4f& m, bool bInheritUp,
                                     std::uint8_t uViewAxis, bool bFlip, float fRollDegrees)
{
    TsgVector3f vUp = bInheritUp ? TsgVector3f(m(0, 2), m(1, 2), m(2, 2)) : TsgVector3f(0.0f, 0.0f, 1.0f);
    TsgVector3f a = TsgVector3f() - vToTarget;
    a.Normalize();
    vUp.Normalize(1e-6f);
    // With a, the unit vector from the target back to the light, c1 and c2 form three
    // perpendicular axes for the turns below. This needs an up vector that is not parallel to the
    // view line, since their cross product would have no direction.
    const TsgVector3f c1 = vUp.UnitCross(a);
    const TsgVector3f c2 = a.UnitCross(c1);

    TsgQuaternionf q(1.0f, 0.0f, 0.0f, 0.0f);
    switch (uViewAxis) {
    case 0:
        q = turn(bFlip ? 90.0f : -90.0f, c2);
        break;
    case 1:
        q = bFlip ? turn(180.0f, c2) * turn(90.0f, c1) : turn(90.0f, c1);
        break;
    // Axis 2 is the view line itself: a vToTarget of (3, 0, 0) stays as it is, and the flip makes
    // it (-3, 0, 0). The quarter turns of axes 0 and 1 put the result at right angles to that
    // line.
    case 2:
        if (bFlip) {
            q = turn(180.0f, c2);
        }
        break;
    default:
        // Not a view axis; the tools never write one.
        break;
    }
    // The roll is applied last, about the view line. It therefore swings the result for axes 0 and
    // 1 but has no effect for axis 2, where the vector lies on the roll axis. Rotations keep
    // length, so the result is as long as vToTarget.
    const TsgQuaternionf qRoll = turn(bFlip ? -fRollDegrees : fRollDegrees, a);
    return qRoll.ToRotationMatrix() * (q.ToRotationMatrix() * vToTarget);
}

// Fills three consecutive slots, so the tree needs at least iFirst + 3 strings: the directional
// light passes 2 and allocates 5.
void TsgLight::SetAimStrings(TsgStringTree& tree, int iFirst, std::uint8_t uViewAxis, std::uint8_t uFlip,
                             std::uint8_t uInherit)
{
    tree.SetString(iFirst, TsgFormatInt(uViewAxis, "view axis ="));
    tree.SetString(iFirst + 1, TsgFormatBool(uFlip != 0, "view flip ="));
    tree.SetString(iFirst + 2, TsgFormatBool(uInherit != 0, "inherit target's up vector="));
}
