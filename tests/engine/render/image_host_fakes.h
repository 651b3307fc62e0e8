/*
 * Gives image code a host to talk to without a player: a table that finds exposed parameters by
 * object id and parameter id, and pictures of fixed size that log what is done to them. A
 * parameter handed to add_exposed_param belongs to the table and comes back from
 * find_exposed_track under the same key. FakePictureT takes the picture interface as its base, so
 * that one set of answers serves both kinds; the GL kind adds the texture calls.
 */
#pragma once
// Host-side stand-ins for the image tests: the exposed-parameter table and
// pictures that count their updates and binds.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/tsg_track_provider.h"
#include "player/sdk/gl_image_importable.h"
#include "player/sdk/parameter.h"

class FakeTrackProvider : public TsgTrackProviderI {
public:
    // The table keeps ownership of the result. An unknown key gives null and adds no entry, which
    // operator[] would do.
    ParameterI* find_exposed_track(std::uint32_t uObjectId, std::int32_t iParamId) override
    {
        auto it = m_aParams.find({uObjectId, iParamId});
        return it != m_aParams.end() ? it->second.get() : nullptr;
    }
    // The name is stored before the size is read, so the first call answers 41 and the second 42.
    // A name asked for twice gets a new number each time.
    std::int32_t group_for_name(const char* sName) override
    {
        m_aGroupNames.emplace_back(sName != nullptr ? sName : "(null)");
        return 40 + static_cast<std::int32_t>(m_aGroupNames.size());
    }
    std::int32_t group_for_id(std::int32_t iGroupId, const char*) override { return iGroupId; }
    std::int32_t add_exposed_param(std::uint32_t uObjectId, std::int32_t iParamId, std::int32_t iGroupId,
                                   ParameterI* pParam, bool) override
    {
        // A refusal stores nothing and does not release pParam, which stays with the caller.
        if (m_bRefuse) {
            return -1;
        }
        m_aGroups[{uObjectId, iParamId}] = iGroupId;
        // From here the table owns pParam. A parameter already under this key is released, so a
        // second add replaces the first.
        m_aParams[{uObjectId, iParamId}].reset(pParam);
        return 0;
    }

    using Key = std::pair<std::uint32_t, std::int32_t>;
    // Parameters are given back through release, not delete.
    struct ParamDeleter {
        void operator()(ParameterI* p) const { p->release(); }
    };
    std::map<Key, std::unique_ptr<ParameterI, ParamDeleter>> m_aParams;
    std::map<Key, std::int32_t> m_aGroups;
    std::vector<std::string> m_aGroupNames;
    bool m_bRefuse = false;
};

// A picture of fixed size; binds count, updates record their local time.
template <class Base>
class FakePictureT : public Base {
public:
    FakePictureT(ClassIdC classId, int iWidth, int iHeight, int iBpp)
        : m_classId(classId), m_iWidth(iWidth), m_iHeight(iHeight), m_iBpp(iBpp)
    {
    }
    DataObjectI* create() override { return nullptr; }
    DocObjectI* create_from(DocObjectI*) override { return nullptr; }
    void copy(const DocObjectI*) override {}
    void restore(const DocObjectI*) override {}
    int save(ChunkWriterI*) override { return 0; }
    int load(ChunkFileReaderC*) override { return 0; }
    const char* get_file_name() override { return "fake.png"; }
    void initialize(int, DeviceRegistryC*, TickClockC*) override {}
    ClassIdC get_class_id() override { return m_classId; }
    const char* get_class_name() override { return "fake picture"; }
    const char* get_info() override { return ""; }
    void update(int iLocalTime, DeviceRegistryC*, TickClockC*) override { m_aUpdates.push_back(iLocalTime); }
    int get_duration(TickClockC*) override { return 0; }
    float get_start_time(TickClockC*) override { return 0; }
    float get_end_time(TickClockC*) override { return 0; }
    ClassIdC get_default_effect() override { return {}; }
    float get_width() override { return static_cast<float>(m_iWidth); }
    float get_height() override { return static_cast<float>(m_iHeight); }
    int get_data_width() override { return m_iWidth; }
    int get_data_height() override { return m_iHeight; }
    // Bytes per row without padding: 2 wide at 24 bits gives 2 * 24 / 8 = 6.
    int get_data_pitch() override { return m_iWidth * m_iBpp / 8; }
    int get_data_bpp() override { return m_iBpp; }
    void* get_data() override { return m_aPixels; }
    void bind_texture(GraphicsDriverC*, int iFlags) override { m_aBindFlags.push_back(iFlags); }

    ClassIdC m_classId;
    int m_iWidth, m_iHeight, m_iBpp;
    // Sixteen zero bytes whatever the stated size, so pitch times height must not pass 16 where
    // the pixels are read: 2 x 2 at 32 bits just fits.
    unsigned char m_aPixels[16] = {};
    std::vector<int> m_aUpdates;
    std::vector<int> m_aBindFlags;
};

using FakePicture = FakePictureT<ImageImportableI>;

// A picture that owns its texture: the first bind uploads.
class FakeGLPicture : public FakePictureT<GLImageImportableI> {
public:
    using FakePictureT::FakePictureT;
    // Calls no GL: the returned name is a fixed 5. pUploaded is written unconditionally and must
    // not be null.
    unsigned int bind(GraphicsDriverC*, unsigned char* pUploaded) override
    {
        *pUploaded = m_bUploaded ? 0 : 1;
        m_bUploaded = true;
        ++m_iBinds;
        return 5;
    }
    // The next bind reports an upload again, while m_iBinds keeps rising.
    void delete_texture() override { m_bUploaded = false; }
    bool m_bUploaded = false;
    int m_iBinds = 0;
};
