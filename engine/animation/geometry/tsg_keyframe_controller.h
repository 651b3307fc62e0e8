#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/tsg_controller.h"
#include "engine/math/tsg_quaternionf.h"
#include "engine/math/tsg_vector3f.h"

TSG_TYPE_RECORD(TsgKeyframeController, TsgController);

// Drives the local translate, rotate and uniform scale of one spatial from
// three key channels. The channels keep their own key times, or all three
// share one time array.
class TsgKeyframeController : public TsgController {
public:
    TsgKeyframeController();
    ~TsgKeyframeController() override;

    const TsgTypeRecord* getTypeRecord() const override;
    // A negative channel quantity or keys that cannot be in the stream fail
    // the load.
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // Writes only into a spatial; any other object is left alone.
    bool Update(float fTime) override;

    // Separate times: each channel gets its own times, one per key (the
    // shorter of the two arrays decides the key count).
    void SetTranslateKeys(std::vector<float> afTimes, std::vector<TsgVector3f> aKeys);
    void SetRotateKeys(std::vector<float> afTimes, std::vector<TsgQuaternionf> aKeys);
    void SetScaleKeys(std::vector<float> afTimes, std::vector<float> afKeys);
    // One time array for all channels; each channel then needs that many keys.
    void SetSharedTimes(std::vector<float> afTimes);
    void SetSharedQuantity(std::int32_t iQuantity);

    std::int32_t GetTranslateQuantity() const { return m_iTranslateQuantity; }
    std::int32_t GetRotateQuantity() const { return m_iRotateQuantity; }
    std::int32_t GetScaleQuantity() const { return m_iScaleQuantity; }
    std::int32_t GetSharedQuantity() const { return m_iSharedQuantity; }
    const std::vector<float>& GetSharedTimes() const { return m_afSharedTimes; }
    const std::vector<TsgVector3f>& GetTranslateKeys() const { return m_aTranslateKeys; }
    const std::vector<TsgQuaternionf>& GetRotateKeys() const { return m_aRotateKeys; }
    const std::vector<float>& GetScaleKeys() const { return m_afScaleKeys; }

    // The pair of keys around fTime and the fraction between them, searched
    // from the cached index, which it updates. Needs n >= 1 times.
    static void FindKeys(const float* afTimes, std::int32_t n, std::int32_t& iLast, float fTime, std::int32_t& i0,
                         std::int32_t& i1, float& u);

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    // Whether a channel holds a usable key set of the quantity.
    bool HasShared() const;
    const std::vector<float>& TranslateTimes() const { return HasShared() ? m_afSharedTimes : m_afTranslateTimes; }
    const std::vector<float>& RotateTimes() const { return HasShared() ? m_afSharedTimes : m_afRotateTimes; }
    const std::vector<float>& ScaleTimes() const { return HasShared() ? m_afSharedTimes : m_afScaleTimes; }

    std::int32_t m_iTranslateQuantity = 0;
    std::vector<float> m_afTranslateTimes;
    std::vector<TsgVector3f> m_aTranslateKeys;
    std::int32_t m_iTranslateLast = 0;
    std::int32_t m_iRotateQuantity = 0;
    std::vector<float> m_afRotateTimes;
    std::vector<TsgQuaternionf> m_aRotateKeys;
    std::int32_t m_iRotateLast = 0;
    std::int32_t m_iScaleQuantity = 0;
    std::vector<float> m_afScaleTimes;
    std::vector<float> m_afScaleKeys;
    std::int32_t m_iScaleLast = 0;
    std::int32_t m_iSharedQuantity = 0;
    std::vector<float> m_afSharedTimes;
    std::int32_t m_iSharedLast = 0;
};

TSG_REGISTER_STREAM_CLASS(TsgKeyframeController)
