/*
 * Plays translation, rotation and scale keys into the local transform of the controlled spatial.
 * The keys run either on one shared list of times or on a list of times per channel, and a
 * positive shared quantity selects the first form in updating, streaming and printing alike.
 * Update maps the time, finds the two keys around it starting from the position found last, and
 * blends them. The quantities are stored apart from the arrays and may differ from their lengths,
 * so Update cuts them down to what is there and Save pads with zeros. Setters that replace times
 * also reset the remembered position.
 */
#include "engine/animation/geometry/tsg_keyframe_controller.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/scene/tsg_spatial.h"

namespace {

// Keys usable by an update: never more than either array holds.
std::int32_t usable(std::int32_t iQuantity, std::size_t uTimes, std::size_t uKeys)
{
    // Five keys claimed with 4 times and 3 values present give 3. The sign is tested first because
    // a negative quantity cast to an unsigned size would become huge and win over it.
    const std::size_t uMin = std::min(uTimes, uKeys);
    return iQuantity <= 0 ? 0 : static_cast<std::int32_t>(std::min(static_cast<std::size_t>(iQuantity), uMin));
}

std::string indexLabel(std::size_t i)
{
    // Room enough for the longest int, its colon and the terminator.
    char ac[24];
    std::snprintf(ac, sizeof(ac), "%d:", static_cast<int>(i));
    return ac;
}

TsgStringTreePtr floatList(const char* sTitle, const std::vector<float>& af)
{
    // Row 0 holds the title, so entry i goes to row i + 1 and the tree needs one row more than the
    // list has entries. The two list builders below follow the same layout.
    auto pTree = std::make_unique<TsgStringTree>(static_cast<int>(af.size()) + 1, 0, 0, 0);
    pTree->SetString(0, TsgCopyString(sTitle));
    for (std::size_t i = 0; i < af.size(); ++i) {
        pTree->SetString(static_cast<int>(i) + 1, TsgFormatFloat(indexLabel(i).c_str(), af[i]));
    }
    return pTree;
}

TsgStringTreePtr vectorList(const char* sTitle, const std::vector<TsgVector3f>& a)
{
    auto pTree = std::make_unique<TsgStringTree>(static_cast<int>(a.size()) + 1, 0, 0, 0);
    pTree->SetString(0, TsgCopyString(sTitle));
    for (std::size_t i = 0; i < a.size(); ++i) {
        pTree->SetString(static_cast<int>(i) + 1, TsgFormatVector3f(a[i], indexLabel(i).c_str()));
    }
    return pTree;
}

TsgStringTreePtr quaternionList(const char* sTitle, const std::vector<TsgQuaternionf>& a)
{
    auto pTree = std::make_unique<TsgStringTree>(static_cast<int>(a.size()) + 1, 0, 0, 0);
    pTree->SetString(0, TsgCopyString(sTitle));
    for (std::size_t i = 0; i < a.size(); ++i) {
        pTree->SetString(static_cast<int>(i) + 1, TsgFormatQuaternion(a[i], indexLabel(i).c_str()));
    }
    return pTree;
}

void readFloats(TsgStream& stream, std::vector<float>& af, std::int32_t n)
{
    // The conversion needs n not to be negative; Load calls these readers only with a positive
    // count.
    af.resize(static_cast<std::size_t>(n));
    for (float& f : af) {
        f = stream.ReadF32();
    }
}

void readVectors(TsgStream& stream, std::vector<TsgVector3f>& a, std::int32_t n)
{
    a.resize(static_cast<std::size_t>(n));
    for (TsgVector3f& v : a) {
        v.x = stream.ReadF32();
        v.y = stream.ReadF32();
        v.z = stream.ReadF32();
    }
}

void readQuaternions(TsgStream& stream, std::vector<TsgQuaternionf>& a, std::int32_t n)
{
    a.resize(static_cast<std::size_t>(n));
    for (TsgQuaternionf& q : a) {
        // The scalar part comes first in the stream, as writeQuaternions puts it.
        q.w = stream.ReadF32();
        q.x = stream.ReadF32();
        q.y = stream.ReadF32();
        q.z = stream.ReadF32();
    }
}

// Exactly n entries, zeros where the array is short.
void writeFloats(TsgStream& stream, const std::vector<float>& af, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) {
        // The count has already been written and GetStreamedSize is computed from it, so the
        // record must hold n entries. A quantity of 3 with two times writes the third as 0.
        stream.WriteF32(static_cast<std::size_t>(i) < af.size() ? af[static_cast<std::size_t>(i)] : 0.0f);
    }
}

void writeVectors(TsgStream& stream, const std::vector<TsgVector3f>& a, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) {
        const TsgVector3f v = static_cast<std::size_t>(i) < a.size() ? a[static_cast<std::size_t>(i)] : TsgVector3f{};
        stream.WriteF32(v.x);
        stream.WriteF32(v.y);
        stream.WriteF32(v.z);
    }
}

void writeQuaternions(TsgStream& stream, const std::vector<TsgQuaternionf>& a, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) {
        const TsgQuaternionf q =
            static_cast<std::size_t>(i) < a.size() ? a[static_cast<std::size_t>(i)] : TsgQuaternionf{};
        stream.WriteF32(q.w);
        stream.WriteF32(q.x);
        stream.WriteF32(q.y);
        stream.WriteF32(q.z);
    }
}

// A negative quantity counts as 0; cast directly it would turn into a huge size and spoil the sums
// below.
std::size_t positive(std::int32_t i) { return i > 0 ? static_cast<std::size_t>(i) : 0; }

}  // namespace

TsgKeyframeController::TsgKeyframeController() = default;

TsgKeyframeController::~TsgKeyframeController() = default;

const TsgTypeRecord* TsgKeyframeController::getTypeRecord() const { return &TsgTypeOf<TsgKeyframeController>; }

// The quantity alone decides, not whether the shared times hold anything.
bool TsgKeyframeController::HasShared() const { return m_iSharedQuantity > 0; }

void TsgKeyframeController::SetTranslateKeys(std::vector<float> afTimes, std::vector<TsgVector3f> aKeys)
{
    // Measured before the moves, which take the contents away. The shorter list wins, so 5 times
    // with 4 keys make 4 usable pairs.
    m_iTranslateQuantity = static_cast<std::int32_t>(std::min(afTimes.size(), aKeys.size()));
    m_afTranslateTimes = std::move(afTimes);
    m_aTranslateKeys = std::move(aKeys);
    // The old position belongs to the old times and says nothing about the new ones.
    m_iTranslateLast = 0;
}

void TsgKeyframeController::SetRotateKeys(std::vector<float> afTimes, std::vector<TsgQuaternionf> aKeys)
{
    m_iRotateQuantity = static_cast<std::int32_t>(std::min(afTimes.size(), aKeys.size()));
    m_afRotateTimes = std::move(afTimes);
    m_aRotateKeys = std::move(aKeys);
    m_iRotateLast = 0;
}

void TsgKeyframeController::SetScaleKeys(std::vector<float> afTimes, std::vector<float> afKeys)
{
    m_iScaleQuantity = static_cast<std::int32_t>(std::min(afTimes.size(), afKeys.size()));
    m_afScaleTimes = std::move(afTimes);
    m_afScaleKeys = std::move(afKeys);
    m_iScaleLast = 0;
}

// The times per channel are dropped, but no quantity changes here. SetSharedQuantity has to be
// called with a positive count for the shared form to take effect.
void TsgKeyframeController::SetSharedTimes(std::vector<float> afTimes)
{
    m_afSharedTimes = std::move(afTimes);
    m_afTranslateTimes.clear();
    m_afRotateTimes.clear();
    m_afScaleTimes.clear();
    m_iSharedLast = 0;
}

void TsgKeyframeController::SetSharedQuantity(std::int32_t iQuantity)
{
    // The channels get the same quantity, so each is expected to have one key per shared time.
    // Zero or less leaves the shared form and also leaves no channel with keys to play.
    m_iTranslateQuantity = m_iRotateQuantity = m_iScaleQuantity = m_iSharedQuantity = iQuantity;
}

// Needs n of at least 1 and ascending times. Yields the keys on either side of fTime and the
// fraction u between them; i0 == i1 with u = 0 means that one key is held. iLast is only a
// starting point for the search: as time usually moves little between updates, the walk from it is
// short in either direction.
void TsgKeyframeController::FindKeys(const float* afTimes, std::int32_t n, std::int32_t& iLast, float fTime,
                                     std::int32_t& i0, std::int32_t& i1, float& u)
{
    u = 0.0f;
    // Times before the first key or after the last one hold that end key; nothing is extrapolated.
    if (fTime <= afTimes[0]) {
        i0 = i1 = iLast = 0;
        return;
    }
    if (fTime >= afTimes[n - 1]) {
        i0 = i1 = iLast = n - 1;
        return;
    }
    // The position may come from a longer list, or from a larger quantity, than the one in use
    // now.
    iLast = std::clamp(iLast, 0, n - 1);
    if (fTime > afTimes[iLast]) {
        // The index bound matters only for unsorted or NaN times.
        std::int32_t j = iLast + 1;
        // With times 0, 10, 20, 30, iLast = 0 and fTime = 25, j walks from 1 to 3. That gives i0 =
        // 2, i1 = 3 and u = 5 / 10 = 0.5.
        while (j < n - 1 && !(fTime < afTimes[j])) {
            ++j;
        }
        i1 = j;
        i0 = j - 1;
        iLast = i0;
    } else if (fTime < afTimes[iLast]) {
        std::int32_t j = iLast - 1;
        // With the same times, iLast = 3 and fTime = 12, j walks from 2 down to 1. That gives i0 =
        // 1, i1 = 2 and u = 0.2.
        while (j > 0 && !(fTime > afTimes[j])) {
            --j;
        }
        i0 = j;
        i1 = j + 1;
        iLast = i1;
    } else {
        // Exactly on a key. A NaN time also ends here, since every comparison with it fails, and
        // holds the key found last.
        i0 = i1 = iLast;
        return;
    }
    const float fSpan = afTimes[i1] - afTimes[i0];
    // Two keys at one time have no span to divide by; the lower one is taken.
    u = fSpan != 0.0f ? (fTime - afTimes[i0]) / fSpan : 0.0f;
}

// Returns false on every path, whether or not something was written to the spatial.
bool TsgKeyframeController::Update(float fTime)
{
    if (!m_bActive) {
        return false;
    }
    TsgSpatial* pSpatial = TsgObject::CastTo<TsgSpatial>(m_pObject);
    if (pSpatial == nullptr) {
        return false;
    }
    const float t = mapControllerTime(fTime);

    // These bounds are taken before any search or indexing, since the stored quantities may exceed
    // the arrays.
    const std::int32_t nT = usable(m_iTranslateQuantity, TranslateTimes().size(), m_aTranslateKeys.size());
    const std::int32_t nR = usable(m_iRotateQuantity, RotateTimes().size(), m_aRotateKeys.size());
    const std::int32_t nS = usable(m_iScaleQuantity, ScaleTimes().size(), m_afScaleKeys.size());

    // Slot 0 is translation, 1 rotation and 2 scale, in each of the three arrays.
    std::int32_t aI0[3] = {};
    std::int32_t aI1[3] = {};
    float aU[3] = {};
    if (HasShared()) {
        // There is no second array to compare with here, so the times are passed for both lengths.
        const std::int32_t n = usable(m_iSharedQuantity, m_afSharedTimes.size(), m_afSharedTimes.size());
        if (n >= 1) {
            FindKeys(m_afSharedTimes.data(), n, m_iSharedLast, t, aI0[0], aI1[0], aU[0]);
        }
        // One search serves the three channels, which keeps them on the same pair of keys and the
        // same fraction.
        for (int c = 1; c < 3; ++c) {
            aI0[c] = aI0[0];
            aI1[c] = aI1[0];
            aU[c] = aU[0];
        }
        // A channel shorter than the shared times must not be indexed past.
        const std::int32_t aN[3] = {nT, nR, nS};
        for (int c = 0; c < 3; ++c) {
            // With 2 scale keys and i1 = 3, both indexes become 1 and the channel holds its last
            // key. An empty channel gets -1 here, which is never used because the blends below
            // require at least one key.
            if (aI1[c] >= aN[c]) {
                aI0[c] = aI1[c] = aN[c] - 1;
                aU[c] = 0.0f;
            }
        }
    } else {
        if (nT >= 1) {
            FindKeys(m_afTranslateTimes.data(), nT, m_iTranslateLast, t, aI0[0], aI1[0], aU[0]);
        }
        if (nR >= 1) {
            FindKeys(m_afRotateTimes.data(), nR, m_iRotateLast, t, aI0[1], aI1[1], aU[1]);
        }
        if (nS >= 1) {
            FindKeys(m_afScaleTimes.data(), nS, m_iScaleLast, t, aI0[2], aI1[2], aU[2]);
        }
    }

    // A channel without keys leaves that part of the local transform as it was.
    if (nT >= 1) {
        const TsgVector3f& a = m_aTranslateKeys[static_cast<std::size_t>(aI0[0])];
        const TsgVector3f& b = m_aTranslateKeys[static_cast<std::size_t>(aI1[0])];
        // Linear between the two keys: from 2 to 6 with u = 0.25 gives 3.
        pSpatial->SetLocalTranslate(a + (b - a) * aU[0]);
    }
    if (nR >= 1) {
        TsgQuaternionf q;
        q.Slerp(m_aRotateKeys[static_cast<std::size_t>(aI0[1])], m_aRotateKeys[static_cast<std::size_t>(aI1[1])],
                aU[1]);
        // Through the matrix, which leaves a unit quaternion of the rotation.
        TsgQuaternionf qOut;
        qOut.FromRotationMatrix(q.ToRotationMatrix());
        pSpatial->SetLocalRotate(qOut);
    }
    if (nS >= 1) {
        const float a = m_afScaleKeys[static_cast<std::size_t>(aI0[2])];
        const float b = m_afScaleKeys[static_cast<std::size_t>(aI1[2])];
        const float s = a + (b - a) * aU[2];
        // Keys hold one number per entry, so the scale is uniform over the axes.
        pSpatial->SetLocalScale({s, s, s});
    }
    return false;
}

void TsgKeyframeController::Load(TsgStream& stream, TsgStreamLink* pLink)
{
    TsgController::Load(stream, pLink);
    // Emptied first, so that an early return below leaves a controller without keys instead of a
    // mixture with earlier ones.
    m_iTranslateQuantity = m_iRotateQuantity = m_iScaleQuantity = m_iSharedQuantity = 0;
    m_afTranslateTimes.clear();
    m_afRotateTimes.clear();
    m_afScaleTimes.clear();
    m_afSharedTimes.clear();
    m_aTranslateKeys.clear();
    m_aRotateKeys.clear();
    m_afScaleKeys.clear();
    m_iTranslateLast = m_iRotateLast = m_iScaleLast = m_iSharedLast = 0;

    const bool bShared = stream.ReadU8() != 0;
    if (bShared) {
        const std::int32_t n = stream.ReadI32();
        // A count of zero or less is taken as no keys and raises no error here; the shared
        // quantity stays 0.
        if (n <= 0 || stream.HasError()) {
            return;
        }
        // One shared key takes 4 bytes of time, 12 of translation, 16 of rotation and 4 of scale,
        // 36 together. The check comes before the arrays are sized, so a damaged count cannot ask
        // for a huge allocation, and the 64-bit product cannot overflow for any 32-bit n.
        if (static_cast<std::int64_t>(n) * 36 > stream.GetBytesLeft()) {
            stream.SetError();
            return;
        }
        readFloats(stream, m_afSharedTimes, n);
        readVectors(stream, m_aTranslateKeys, n);
        readQuaternions(stream, m_aRotateKeys, n);
        readFloats(stream, m_afScaleKeys, n);
        // Set once the arrays are filled; this is also what makes HasShared true for the loaded
        // controller.
        SetSharedQuantity(n);
        return;
    }
    // 4 bytes of time and 12 of translation per key. Rotation below takes 4 + 16 = 20 and scale 4
    // + 4 = 8. The three lists follow each other, each with its own count in front.
    m_iTranslateQuantity = stream.ReadCount(16);
    if (m_iTranslateQuantity > 0) {
        readFloats(stream, m_afTranslateTimes, m_iTranslateQuantity);
        readVectors(stream, m_aTranslateKeys, m_iTranslateQuantity);
    }
    m_iRotateQuantity = stream.ReadCount(20);
    if (m_iRotateQuantity > 0) {
        readFloats(stream, m_afRotateTimes, m_iRotateQuantity);
        readQuaternions(stream, m_aRotateKeys, m_iRotateQuantity);
    }
    m_iScaleQuantity = stream.ReadCount(8);
    if (m_iScaleQuantity > 0) {
        readFloats(stream, m_afScaleTimes, m_iScaleQuantity);
        readFloats(stream, m_afScaleKeys, m_iScaleQuantity);
    }
}

void TsgKeyframeController::Save(TsgStream& stream) const
{
    TsgController::Save(stream);
    if (HasShared()) {
        const std::int32_t n = m_iSharedQuantity;
        // The leading byte tells Load which of the two layouts follows.
        stream.WriteU8(1);
        stream.WriteI32(n);
        writeFloats(stream, m_afSharedTimes, n);
        writeVectors(stream, m_aTranslateKeys, n);
        writeQuaternions(stream, m_aRotateKeys, n);
        writeFloats(stream, m_afScaleKeys, n);
        return;
    }
    stream.WriteU8(0);
    // A negative quantity is written as 0, which matches what GetStreamedSize counts for it.
    const std::int32_t nT = std::max(m_iTranslateQuantity, 0);
    stream.WriteI32(nT);
    writeFloats(stream, m_afTranslateTimes, nT);
    writeVectors(stream, m_aTranslateKeys, nT);
    const std::int32_t nR = std::max(m_iRotateQuantity, 0);
    stream.WriteI32(nR);
    writeFloats(stream, m_afRotateTimes, nR);
    writeQuaternions(stream, m_aRotateKeys, nR);
    const std::int32_t nS = std::max(m_iScaleQuantity, 0);
    stream.WriteI32(nS);
    writeFloats(stream, m_afScaleTimes, nS);
    writeFloats(stream, m_afScaleKeys, nS);
}

std::size_t TsgKeyframeController::GetStreamedSize() const
{
    if (HasShared()) {
        // The flag byte, one count and 36 bytes per key: 10 shared keys add 365 bytes to the base
        // size.
        return TsgController::GetStreamedSize() + 1 + 4 + 36 * positive(m_iSharedQuantity);
    }
    // The flag byte and a count of 4 bytes for each channel, even an empty one. Two translation
    // keys, one rotation key and no scale keys add 1 + 4 + 32 + 4 + 20 + 4 = 65 bytes.
    return TsgController::GetStreamedSize() + 1 + 4 + 16 * positive(m_iTranslateQuantity) + 4 +
           20 * positive(m_iRotateQuantity) + 4 + 8 * positive(m_iScaleQuantity);
}

std::size_t TsgKeyframeController::GetHeapSize() const
{
    const char* sName = GetName();
    std::size_t uSize = sizeof(TsgKeyframeController) + (sName != nullptr ? std::strlen(sName) + 1 : 0);
    // The key memory is reckoned from the quantities, not from the lengths or capacities of the
    // vectors, so it is an estimate when these differ.
    if (HasShared()) {
        return uSize + 36 * positive(m_iSharedQuantity);
    }
    return uSize + 16 * positive(m_iTranslateQuantity) + 20 * positive(m_iRotateQuantity) +
           8 * positive(m_iScaleQuantity);
}

TsgStringTreePtr TsgKeyframeController::BuildStringTree(bool bFull)
{
    if (!bFull) {
        // The short form only hands over this object and the function that can build the full tree
        // from it.
        return std::make_unique<TsgStringTree>(&TsgKeyframeController::ExpandStringTree, this,
                                               &TsgTypeOf<TsgKeyframeController>);
    }
    const char* sType = TsgTypeOf<TsgKeyframeController>.GetName();
    if (HasShared()) {
        // The quantity is printed as stored, while the lists below show their arrays whole, so the
        // two can disagree.
        auto pTree = std::make_unique<TsgStringTree>(2, 0, 5, 0);
        pTree->SetString(0, TsgFormatTypeName(sType, GetName()));
        pTree->SetString(1, TsgFormatInt(m_iSharedQuantity, "quantity ="));
        pTree->SetChild(0, TsgController::BuildStringTree(false));
        pTree->SetChild(1, floatList("times", m_afSharedTimes));
        pTree->SetChild(2, vectorList("translate keys", m_aTranslateKeys));
        pTree->SetChild(3, quaternionList("rotate keys", m_aRotateKeys));
        pTree->SetChild(4, floatList("scale keys", m_afScaleKeys));
        return pTree;
    }
    // Four strings and seven children: the base class, then times and keys for each of the three
    // channels.
    auto pTree = std::make_unique<TsgStringTree>(4, 0, 7, 0);
    pTree->SetString(0, TsgFormatTypeName(sType, GetName()));
    pTree->SetString(1, TsgFormatInt(m_iTranslateQuantity, "translate quantity ="));
    pTree->SetString(2, TsgFormatInt(m_iRotateQuantity, "rotate quantity ="));
    pTree->SetString(3, TsgFormatInt(m_iScaleQuantity, "scale quantity ="));
    pTree->SetChild(0, TsgController::BuildStringTree(false));
    pTree->SetChild(1, floatList("translate times", m_afTranslateTimes));
    pTree->SetChild(2, vectorList("translate keys", m_aTranslateKeys));
    pTree->SetChild(3, floatList("rotate times", m_afRotateTimes));
    pTree->SetChild(4, quaternionList("rotate keys", m_aRotateKeys));
    pTree->SetChild(5, floatList("scale times", m_afScaleTimes));
    pTree->SetChild(6, floatList("scale keys", m_afScaleKeys));
    return pTree;
}

TsgStringTreePtr TsgKeyframeController::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    auto* pController = TsgObject::CastTo<TsgKeyframeController>(pObject);
    // An object of another type gives no tree. The qualified call keeps to this class's own tree
    // even when the object is of a derived one.
    return pController == nullptr ? nullptr : pController->TsgKeyframeController::BuildStringTree(bFull);
}
