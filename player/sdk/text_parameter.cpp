/*
 * Keeps one string as a parameter's value and stores it in its own chunk after the base chunk. The
 * text is the same at every time: the time given to set_value only travels on with the parent's
 * notification.
 */
#include "player/sdk/text_parameter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t CHUNK_VERSION = 1;
// A stored text can be as long as the string format allows.
constexpr size_t STORED_TEXT_CAPACITY = 65536;

}  // namespace

TextParameterC::TextParameterC(DocObjectI* source) : DocKindC(source) {}

TextParameterC* TextParameterC::create(ParamGroupI* parent, const char* name, const char* text, int id,
                                       int style)
{
    // The default constructor leaves the flags at FLAG_DEFAULT, so the parameter is not marked
    // animatable.
    auto* param = new TextParameterC();
    param->m_pParent = parent;
    param->m_sName = name ? name : "";
    param->m_iId = id;
    param->m_iStyle = style;
    param->m_sText = text ? text : "";
    return param;
}

TextParameterC* TextParameterC::create() { return new TextParameterC(); }

DocObjectI* TextParameterC::create_from(DocObjectI* source) { return new TextParameterC(source); }

void TextParameterC::take_from(const TextParameterC& other, bool copying)
{
    if (!take_base(other, copying))
        return;
    m_sText = other.m_sText;
}

int TextParameterC::save(ChunkWriterI* writer)
{
    ChunkFieldWriterC out(writer);
    out.note(save_base(writer, false));
    writer->begin_chunk(CHUNK_VALUE, CHUNK_VERSION);
    out.string(m_sText, TEXT_MAX_LENGTH);
    writer->end_chunk();
    return out.result();
}

int TextParameterC::load(ChunkFileReaderC* reader)
{
    return load_chunks(reader, false, [&](uint32_t id, uint32_t version) {
        if (id != CHUNK_VALUE || version != CHUNK_VERSION)
            return int(CHUNK_OK);
        ChunkFieldReaderC in(reader);
        // This limit is far above the 1024 characters that save writes, so a longer stored text is
        // not held to save's limit.
        in.string(m_sText, STORED_TEXT_CAPACITY);
        return in.result();
    });
}

int TextParameterC::set_value(int time, const char* text)
{
    m_sText = text ? text : "";
    return notify_parent(time);
}

const char* TextParameterC::get_value(int, char* buffer, int buffer_size) const
{
    if (buffer && buffer_size > 0) {
        // With buffer_size 5 and the text "player", four characters are copied and the zero goes
        // to buffer[4]. A size of 0 must not get here, as the subtraction would wrap to a huge
        // length.
        const size_t length = std::min(m_sText.size(), static_cast<size_t>(buffer_size) - 1);
        std::memcpy(buffer, m_sText.data(), length);
        buffer[length] = '\0';
    }
    // Points into m_sText, so it holds only until the text changes or the parameter is destroyed.
    return m_sText.c_str();
}
