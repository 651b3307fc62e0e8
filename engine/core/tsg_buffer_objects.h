#pragma once

#include <cstddef>
#include <cstdint>

// The graphics library's buffer objects as the data containers use them.
// They come to a container from whoever draws it, the way the renderer
// comes to a draw (TsgRenderer::GetBufferObjects); with none, or ones the
// context does not offer, every array is drawn from memory.
class TsgBufferObjects {
public:
    enum Target : std::int32_t { ARRAY = 0, ELEMENT_ARRAY = 1 };

    virtual bool Offered() const = 0;
    // A new buffer of the target holding the bytes, with no buffer of the
    // target bound after; uHandle is its name (0 when none could be had),
    // the answer whether its store holds all the bytes.
    virtual bool Create(Target eTarget, const void* pData, std::size_t uBytes, bool bStatic,
                        std::uint32_t& uHandle) = 0;
    virtual void Delete(std::uint32_t uHandle) = 0;
    // 0 binds none.
    virtual void Bind(Target eTarget, std::uint32_t uHandle) = 0;
    // The bound buffer's store made again from the bytes, for streaming.
    virtual void Refill(Target eTarget, const void* pData, std::size_t uBytes) = 0;

protected:
    // Buffer objects live as long as the program: never deleted through
    // this base.
    ~TsgBufferObjects() = default;
};
