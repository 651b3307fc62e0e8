#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/tsg_object.h"

class TsgBinaryInput;
class TsgBinaryOutput;

TSG_TYPE_RECORD(TsgShaderConst, TsgObject);

// One parameter of a vertex or fragment program: a run of 4-float
// program-local registers, the values stored for them and what fills them.
class TsgShaderConst : public TsgObject {
public:
    // What fills the registers; the engine-value types lie between CAMERA_LOCATION
    // and LIGHT_ATTENUATION.
    enum Type : std::int32_t {
        CAMERA_LOCATION = 0,
        CONSTANT = 3,
        MODELVIEW_PROJECTION = 4,
        LIGHT_ATTENUATION = 21,
        NOT_UPLOADED = 22,
        USER = 23,
    };

    TsgShaderConst();
    TsgShaderConst(const char* sName, std::int32_t iRegister, std::int32_t iSize, std::int32_t iType,
                   std::int32_t iTypeOption);
    TsgShaderConst(const TsgShaderConst& other);
    TsgShaderConst& operator=(const TsgShaderConst& other);
    ~TsgShaderConst() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    // The record of the constant inside a shader file; false when the input
    // is short or its size does not fit in it.
    bool ReadFileRecord(TsgBinaryInput& input);
    void WriteFileRecord(TsgBinaryOutput& output) const;

    const char* GetConstName() const { return m_sConstName.get(); }
    std::int32_t GetRegister() const { return m_iRegister; }
    std::int32_t GetSize() const { return m_iSize; }
    std::int32_t GetType() const { return m_iType; }
    std::int32_t GetTypeOption() const { return m_iTypeOption; }
    // 4 x size floats, register by register; none for size 0.
    float* GetData() { return m_afData.get(); }
    const float* GetData() const { return m_afData.get(); }
    std::size_t GetFloatCount() const { return m_iSize > 0 ? 4 * static_cast<std::size_t>(m_iSize) : 0; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    void Allocate(std::int32_t iSize);

    std::int32_t m_iRegister = 0;
    std::unique_ptr<float[]> m_afData;
    std::int32_t m_iSize = 0;
    std::int32_t m_iType = USER;
    std::int32_t m_iTypeOption = 0;
    std::unique_ptr<char[]> m_sConstName;
};

TSG_REGISTER_STREAM_CLASS(TsgShaderConst)
