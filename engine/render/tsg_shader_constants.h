#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/tsg_shader_const.h"

TSG_TYPE_RECORD(TsgShaderConstants, TsgObject);

// The ordered constants that a program declares. Every float of the list is
// a parameter: ID FIRST_PARAM_ID + 16 x index + k is float k of the constant
// at that index, so controllers on the list animate stored values.
class TsgShaderConstants : public TsgObject {
public:
    static constexpr std::uint32_t FIRST_PARAM_ID = 20480;

    TsgShaderConstants();
    // Shares the other list's constants.
    TsgShaderConstants(const TsgShaderConstants& other);
    TsgShaderConstants& operator=(const TsgShaderConstants&) = delete;
    ~TsgShaderConstants() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    // Float k of constant i; none for IDs outside the list or past the
    // constant's stored values.
    TsgExtraData FindExtraData(std::uint32_t uKey) override;

    std::size_t GetCount() const { return m_aspConstants.size(); }
    // The constant at the index; none outside the list.
    TsgSmartPointer<TsgShaderConst> GetConstant(std::size_t uIndex) const;
    // The first constant, in list order, with that own name; none for none.
    TsgSmartPointer<TsgShaderConst> FindConstant(const char* sName) const;
    TsgShaderConst* AddConstant(const char* sName, std::int32_t iRegister, std::int32_t iSize, std::int32_t iType,
                                std::int32_t iTypeOption);
    // The same with 4 x size values copied in.
    TsgShaderConst* AddConstant(const char* sName, std::int32_t iRegister, std::int32_t iSize, std::int32_t iType,
                                std::int32_t iTypeOption, const float* afValues);
    TsgShaderConst* AddConstant(const char* sName, std::int32_t iRegister, std::int32_t iSize, std::int32_t iType,
                                std::int32_t iTypeOption, const double* adValues);
    // Releases every constant; the count stays.
    void ReleaseAll();
    // Runs the list's own controllers in chain order.
    bool UpdateControllers(float fTime);

    // The constants block of a shader file.
    void WriteFile(TsgBinaryOutput& output) const;
    // Replaces the constants by those of the block; false (and the list
    // left empty) when the block is malformed.
    bool ReadFile(TsgBinaryInput& input);

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    std::vector<TsgHeldPointer<TsgShaderConst>> m_aspConstants;
};

TSG_REGISTER_STREAM_CLASS(TsgShaderConstants)
