/*
 * Stands in for an effect with parameters and passes, so a test can fill it, hand it to code
 * through the importable and read back what was called. Fetching, setting, begin, pass and end
 * each append a line to one shared log, in call order; the count and description queries leave no
 * trace there. The public members choose the pass count and which calls fail.
 */
#pragma once
// A recording CgFX effect and the importable that hands it out: the CgFX
// runtime itself is not part of this product.
#include <cstring>
#include <string>
#include <vector>

#include "player/sdk/cgfx_effect.h"

class RecordingCgFXEffect : public CgFXEffectI {
public:
    struct Parameter {
        CgFXParameterDesc m_kDesc;
        std::vector<unsigned char> m_aValue;
    };

    // A parameter whose value bytes are 0, 1, 2, ...
    void Add(const char* sName, std::uint32_t uIndex, const char* sSemantic, std::uint32_t uBaseType,
             std::uint32_t d0, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3, std::uint32_t uBytes)
    {
        // The index is stored as given and need not match the position in the list. Four value
        // bytes are 0, 1, 2, 3; past 255 they start again at 0.
        Parameter p{{sName, uIndex, sSemantic, uBaseType, {d0, d1, d2, d3}, uBytes, 0}, {}};
        for (std::uint32_t i = 0; i < uBytes; ++i) {
            p.m_aValue.push_back(static_cast<unsigned char>(i));
        }
        m_aParameters.push_back(p);
    }

    std::int32_t get_parameter_count(std::uint32_t* pCount) override
    {
        *pCount = static_cast<std::uint32_t>(m_aParameters.size());
        return m_bCountFails ? -1 : 0;
    }
    std::int32_t get_parameter_desc(std::uint32_t uNumber, CgFXParameterDesc* pDesc) override
    {
        // Descriptions are looked up by position, whereas get_value goes by the stored index. On
        // failure the caller's description is left untouched.
        if (uNumber >= m_aParameters.size() || uNumber == m_uUnreadable) {
            return -1;
        }
        *pDesc = m_aParameters[uNumber].m_kDesc;
        return 0;
    }
    std::int32_t get_value(std::uint32_t uIndex, void* pDestination, std::uint32_t uBytes) override
    {
        m_aLog.push_back("get " + std::to_string(uIndex) + " " + std::to_string(uBytes));
        for (const Parameter& p : m_aParameters) {
            if (p.m_kDesc.index == uIndex) {
                // Copies no more than the parameter has: asking for 16 bytes of a 4-byte value
                // logs 16 but writes 4. An unknown index writes nothing and still returns 0.
                std::memcpy(pDestination, p.m_aValue.data(), std::min<std::size_t>(uBytes, p.m_aValue.size()));
            }
        }
        return 0;
    }
    std::int32_t set_value(std::uint32_t uIndex, const void* pSource, std::uint32_t uBytes) override
    {
        m_aLog.push_back("set " + std::to_string(uIndex) + " " + std::to_string(uBytes));
        // The bytes are copied because the caller's buffer may not last. The parameter's own value
        // stays as Add made it, and entry n here belongs to the nth "set" line.
        m_aSetValues.emplace_back(static_cast<const unsigned char*>(pSource),
                                  static_cast<const unsigned char*>(pSource) + uBytes);
        return 0;
    }
    std::int32_t begin(std::uint32_t* pPasses, std::uint32_t uFlags) override
    {
        m_aLog.push_back("begin " + std::to_string(uFlags));
        // A negative result leaves the pass count unwritten, though the call is still logged.
        if (m_iBeginResult >= 0) {
            *pPasses = m_uPasses;
        }
        return m_iBeginResult;
    }
    std::int32_t pass(std::uint32_t uPass) override
    {
        m_aLog.push_back("pass " + std::to_string(uPass));
        return 0;
    }
    std::int32_t end() override
    {
        m_aLog.push_back("end");
        return 0;
    }

    std::vector<Parameter> m_aParameters;
    std::vector<std::string> m_aLog;
    std::vector<std::vector<unsigned char>> m_aSetValues;
    std::uint32_t m_uPasses = 1;
    std::int32_t m_iBeginResult = 0;
    bool m_bCountFails = false;
    // The default is a number no list here reaches, so every description is readable until a test
    // picks one.
    std::uint32_t m_uUnreadable = ~0u;
};

class FakeCgFXImportable : public CgFXImportableI {
public:
    explicit FakeCgFXImportable(CgFXEffectI* pEffect) : m_pEffect(pEffect) {}
    CgFXEffectI* get_effect() override { return m_pEffect; }
    SuperClassIdC get_super_class_id() override { return SuperClassIdC(CGFX_SUPER_CLASS); }
    DataObjectI* create() override { return nullptr; }
    DocObjectI* create_from(DocObjectI*) override { return nullptr; }
    void copy(const DocObjectI*) override {}
    void restore(const DocObjectI*) override {}
    int save(ChunkWriterI*) override { return 0; }
    int load(ChunkFileReaderC*) override { return 0; }
    const char* get_file_name() override { return "fake.fx"; }
    void initialize(int, DeviceRegistryC*, TickClockC*) override {}
    ClassIdC get_class_id() override { return ClassIdC(0x1234, 0x5678); }
    const char* get_class_name() override { return "fake effect"; }
    const char* get_info() override { return ""; }
    void update(int, DeviceRegistryC*, TickClockC*) override {}
    int get_duration(TickClockC*) override { return 0; }
    float get_start_time(TickClockC*) override { return 0; }
    float get_end_time(TickClockC*) override { return 0; }
    ClassIdC get_default_effect() override { return {}; }

    // Not owned: nothing here deletes the effect, so it must outlive its use through get_effect.
    CgFXEffectI* m_pEffect;
};
