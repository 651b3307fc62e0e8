#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/render/tsg_shader_constants.h"

TSG_TYPE_RECORD(TsgShader, TsgObject);

// A vertex or fragment program in assembly text: two source slots with the
// renderer level each needs, two words the renderer keeps for itself (the
// first holds its program name, 0 = not compiled) and the constants the
// program declares. Only slot 0 is ever compiled.
class TsgShader : public TsgObject {
public:
    static constexpr int SLOT_COUNT = 2;
    // Above every renderer level: a version never set is never bound.
    static constexpr std::int32_t UNSET_VERSION = 11;
    static constexpr std::int32_t VERTEX_PROGRAM_LEVEL = 9;
    static constexpr std::int32_t FRAGMENT_PROGRAM_LEVEL = 10;

    ~TsgShader() override;

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;

    // 0 here, 1 for a vertex shader, 2 for a pixel shader.
    virtual std::int32_t GetShaderType() const { return 0; }
    // Writes the shader file; failures are not reported.
    virtual void SaveFile(const char* sPath) = 0;
    // The body of a shader file.
    virtual void Write(TsgBinaryOutput& output) const;
    // Replaces sources, versions and constants by those of the input; false
    // when the input is malformed (the shader is then left empty).
    virtual bool Read(TsgBinaryInput& input);

    // Slots outside 0..1 are ignored.
    void SetProgram(int iSlot, const char* sSource, std::int32_t iVersion);
    const char* GetProgram(int iSlot) const;
    std::int32_t GetVersion(int iSlot) const;
    TsgSmartPointer<TsgShaderConstants> GetConstants() const { return m_spConstants; }
    std::uint32_t GetRendererData(int iWord) const { return m_auRendererData.at(static_cast<std::size_t>(iWord)); }
    void SetRendererData(int iWord, std::uint32_t uValue) { m_auRendererData.at(static_cast<std::size_t>(iWord)) = uValue; }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

protected:
    explicit TsgShader(TsgShaderConstants* pConstants);
    void ClearPrograms();

private:
    std::array<std::unique_ptr<char[]>, SLOT_COUNT> m_asSources;
    std::array<std::int32_t, SLOT_COUNT> m_aiVersions{UNSET_VERSION, UNSET_VERSION};
    std::array<std::uint32_t, 2> m_auRendererData{0, 0};
    TsgHeldPointer<TsgShaderConstants> m_spConstants{this};
};

TSG_REGISTER_ABSTRACT_STREAM_CLASS(TsgShader)

TSG_TYPE_RECORD(TsgVertexShader, TsgObject);

// The program's register hints for the vertex arrays: vertex, normal,
// colour and texture coordinates 0 to 7 (-1 = not used). The renderer reads
// the texture-coordinate hints 0 to 3.
class TsgVertexShader : public TsgShader {
public:
    static constexpr int HINT_COUNT = 11;
    enum Hint { VERTEX = 0, NORMAL = 1, COLOR = 2, TEXCOORD0 = 3 };

    // No constants; the hints stay -1 until Load or Read fills them.
    TsgVertexShader();
    TsgVertexShader(TsgShaderConstants* pConstants, std::int32_t iVertex, std::int32_t iNormal, std::int32_t iColor,
                    const std::array<std::int32_t, 8>& aiTexCoords);

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    std::int32_t GetShaderType() const override { return 1; }
    void SaveFile(const char* sPath) override;
    void Write(TsgBinaryOutput& output) const override;
    bool Read(TsgBinaryInput& input) override;

    std::int32_t GetHint(int iHint) const { return m_aiHints.at(static_cast<std::size_t>(iHint)); }
    std::int32_t GetTexCoordHint(int iUnit) const { return GetHint(TEXCOORD0 + iUnit); }

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);

private:
    std::array<std::int32_t, HINT_COUNT> m_aiHints;
};

TSG_REGISTER_STREAM_CLASS(TsgVertexShader)

TSG_TYPE_RECORD(TsgPixelShader, TsgObject);

class TsgPixelShader : public TsgShader {
public:
    TsgPixelShader();
    explicit TsgPixelShader(TsgShaderConstants* pConstants);

    const TsgTypeRecord* getTypeRecord() const override;
    void Load(TsgStream& stream, TsgStreamLink* pLink) override;
    void ResolveLinks(TsgStream& stream, TsgStreamLink* pLink) override;
    bool CollectForSave(TsgStream& stream) override;
    void Save(TsgStream& stream) const override;
    TsgStringTreePtr BuildStringTree(bool bFull) override;
    std::size_t GetHeapSize() const override;
    std::size_t GetStreamedSize() const override;
    std::int32_t GetShaderType() const override { return 2; }
    void SaveFile(const char* sPath) override;

    static TsgStringTreePtr ExpandStringTree(TsgObject* pObject, bool bFull);
};

TSG_REGISTER_STREAM_CLASS(TsgPixelShader)

// A new shader read from a shader file; none when the file cannot be opened
// or does not hold a whole shader of that kind.
TsgVertexShader* loadVertexShaderFile(const char* sPath);
TsgPixelShader* loadPixelShaderFile(const char* sPath);
