/*
 * Checks how the simple render states are written to a stream, read back and reached by parameter
 * ID. One table row per state class holds the expected type code, the place of its fields and the
 * bytes of a default object, and the table-driven tests loop over those rows. A state is created,
 * changed through its parameter ID if the test needs it, saved alone, and the tail of the stream
 * is compared with the expected bytes. Two tests feed hand-built records to the loader instead, to
 * cover odd and short input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_factory.h"
#include "engine/math/tsg_color_rgb.h"
#include "engine/render/tsg_alpha_state.h"
#include "engine/render/tsg_blending_state.h"
#include "engine/render/tsg_cull_state.h"
#include "engine/render/tsg_dither_state.h"
#include "engine/render/tsg_fog_state.h"
#include "engine/render/tsg_material_state.h"
#include "engine/render/tsg_polygon_offset_state.h"
#include "engine/render/tsg_shade_state.h"
#include "engine/render/tsg_vertex_color_state.h"
#include "engine/render/tsg_wireframe_state.h"
#include "engine/render/tsg_zbuffer_state.h"
#include "tests/engine/core/tsg_every_class_check.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

// Selects the type setField asks FindField for, and with it the width in the record: 1 byte for
// Bool, 4 for Int and Float, 12 for Color.
enum class Kind { Bool, Int, Float, Color };

// Where a field sits in the record after the TsgObject part.
struct FieldAt {
    std::uint32_t uParamId;
    Kind eKind;
    // Counted in bytes from the state's first own field, with no padding: an Int that follows a
    // leading Bool is at 1, not 4.
    int iOffset;
};

// What one class is expected to be and to write. The name serves both as the expected run-time
// type name and as the key for the stream factory lookup.
struct StateCase {
    const char* sName;
    // Returns a new object that nobody holds yet; the tests put it into a TsgSmartPointer at once.
    std::function<TsgRenderState*()> create;
    std::int32_t iCode;
    std::vector<FieldAt> aFields;
    std::vector<std::uint8_t> aDefaultRecord;  // the fields of a default state
};

// Appends a colour as three floats, 12 bytes. The builder is passed by value and returned, so
// calls nest and the innermost colour is written first, as the four colours of TsgMaterialState
// show.
StreamBytes rgb(StreamBytes b, float r, float g, float bl) { return b.F32(r).F32(g).F32(bl); }

std::vector<StateCase> cases()
{
    using B = StreamBytes;
    // Offsets and default bytes describe the same layout and must change together. For
    // TsgAlphaState the Bool takes byte 0, the Int bytes 1 to 4 and the Float bytes 5 to 8, so the
    // default record has 9 bytes. Fields are listed in record order, which need not be ID order:
    // in TsgBlendingState 1827 comes before 1825.
    return {
        {"TsgAlphaState",
         [] { return new TsgAlphaState; },
         0,
         {{1177, Kind::Bool, 0}, {1178, Kind::Int, 1}, {1179, Kind::Float, 5}},
         B().U8(0).I32(7).F32(0.0f).bytes()},
        {"TsgBlendingState",
         [] { return new TsgBlendingState; },
         1,
         {{1824, Kind::Bool, 0},
          {1827, Kind::Int, 1},
          {1825, Kind::Int, 5},
          {1826, Kind::Int, 9},
          {1829, Kind::Int, 13},
          {1830, Kind::Int, 17},
          {1828, Kind::Color, 21},
          {1831, Kind::Float, 33}},
         rgb(B().U8(0).I32(0).I32(1).I32(0).I32(1).I32(0), 0, 0, 0).F32(0.0f).bytes()},
        {"TsgDitherState", [] { return new TsgDitherState; }, 2, {{1324, Kind::Bool, 0}}, B().U8(0).bytes()},
        {"TsgCullState",
         [] { return new TsgCullState; },
         3,
         {{1274, Kind::Bool, 0}, {1275, Kind::Int, 1}, {1276, Kind::Int, 5}},
         B().U8(1).I32(0).I32(1).bytes()},
        {"TsgFogState",
         [] { return new TsgFogState; },
         4,
         {{1374, Kind::Bool, 0},
          {1375, Kind::Float, 1},
          {1376, Kind::Float, 5},
          {1377, Kind::Float, 9},
          {1378, Kind::Color, 13},
          {1379, Kind::Int, 25},
          {1380, Kind::Int, 29}},
         rgb(B().U8(0).F32(0.0f).F32(1.0f).F32(1.0f), 0, 0, 0).I32(0).I32(0).bytes()},
        {"TsgMaterialState",
         [] { return new TsgMaterialState; },
         6,
         {{1077, Kind::Color, 0},
          {1075, Kind::Color, 12},
          {1074, Kind::Color, 24},
          {1076, Kind::Color, 36},
          {1078, Kind::Float, 48},
          {1079, Kind::Float, 52}},
         rgb(rgb(rgb(rgb(B(), 0, 0, 0), 0.2f, 0.2f, 0.2f), 0.8f, 0.8f, 0.8f), 0, 0, 0).F32(1.0f).F32(1.0f).bytes()},
        {"TsgPolygonOffsetState",
         [] { return new TsgPolygonOffsetState; },
         7,
         {{1424, Kind::Bool, 0},
          {1425, Kind::Bool, 1},
          {1426, Kind::Bool, 2},
          {1427, Kind::Float, 3},
          {1428, Kind::Float, 7}},
         B().U8(0).U8(0).U8(0).F32(-1.0f).F32(-2.0f).bytes()},
        {"TsgShadeState", [] { return new TsgShadeState; }, 8, {{1474, Kind::Int, 0}}, B().I32(1).bytes()},
        {"TsgVertexColorState",
         [] { return new TsgVertexColorState; },
         10,
         {{1526, Kind::Bool, 0}, {1524, Kind::Int, 1}, {1525, Kind::Int, 5}},
         B().U8(0).I32(4).I32(2).bytes()},
        {"TsgWireframeState", [] { return new TsgWireframeState; }, 11, {{1574, Kind::Bool, 0}}, B().U8(0).bytes()},
        {"TsgZBufferState",
         [] { return new TsgZBufferState; },
         12,
         {{1624, Kind::Bool, 0}, {1625, Kind::Bool, 1}, {1626, Kind::Int, 2}},
         B().U8(0).U8(0).I32(7).bytes()},
    };
}

// Saves one object alone, so that its own fields end the stream. The check is an EXPECT because an
// ASSERT cannot be used in a function that returns a value; after a failure the caller still gets
// whatever is in the buffer.
std::vector<std::uint8_t> save(TsgObject* pObject)
{
    TsgStream stream;
    stream.Insert(pObject);
    std::vector<std::uint8_t> aBytes;
    EXPECT_TRUE(stream.SaveToBuffer(aBytes));
    return aBytes;
}

// The bytes of the state's own fields: the end of a one-object stream.
std::vector<std::uint8_t> fieldBytes(const std::vector<std::uint8_t>& aStream, std::size_t uSize)
{
    // A stream shorter than the wanted tail gives an empty vector, so the caller's comparison
    // fails instead of the iterator moving before the start.
    return aStream.size() >= uSize ? std::vector<std::uint8_t>(aStream.end() - static_cast<long>(uSize), aStream.end())
                                   : std::vector<std::uint8_t>{};
}

// Writes a distinct value into the field through its parameter ID, as a
// Kiro controller would, and appends the bytes the record must carry.
void setField(TsgObject* pState, const FieldAt& field, int iSeed, std::vector<std::uint8_t>& aExpected)
{
    // The new value must differ from the default, or a field that was never written would go
    // unnoticed. Each case replaces aExpected as a whole. A failed ASSERT leaves only this helper:
    // aExpected stays empty and the caller goes on, with the test already marked as failed.
    switch (field.eKind) {
        case Kind::Bool: {
            bool* p = pState->FindField<bool>(field.uParamId);
            ASSERT_NE(p, nullptr) << field.uParamId;
            *p = !*p;
            aExpected = StreamBytes().U8(*p ? 1 : 0).bytes();
            break;
        }
        // 100 and up is far from the small defaults in the table, and the seed tells neighbouring
        // Ints apart: field 1 gets 101, field 2 gets 102. These numbers also have to survive
        // loading, so the round trip relies on the loader not rejecting them.
        case Kind::Int: {
            auto* p = pState->FindField<std::int32_t>(field.uParamId);
            ASSERT_NE(p, nullptr) << field.uParamId;
            *p = 100 + iSeed;
            aExpected = StreamBytes().I32(*p).bytes();
            break;
        }
        // A half is never equal to the whole-number defaults of the Float fields and is exact in
        // binary, so no rounding enters the comparison.
        case Kind::Float: {
            auto* p = pState->FindField<float>(field.uParamId);
            ASSERT_NE(p, nullptr) << field.uParamId;
            *p = 0.5f + static_cast<float>(iSeed);
            aExpected = StreamBytes().F32(*p).bytes();
            break;
        }
        // The three components differ, so a swapped or missing one shows. The fog colour is field
        // 4 and gets 4.25, 4.5 and 4.75.
        case Kind::Color: {
            auto* p = pState->FindField<TsgColorRGB>(field.uParamId);
            ASSERT_NE(p, nullptr) << field.uParamId;
            *p = TsgColorRGB(0.25f + iSeed, 0.5f + iSeed, 0.75f + iSeed);
            aExpected = StreamBytes().F32(p->r).F32(p->g).F32(p->b).bytes();
            break;
        }
    }
}

TEST(TsgValueStateRecords, DefaultsSaveTheirTablesAndSizesMatchTheBytes)
{
    for (const StateCase& c : cases()) {
        TsgSmartPointer<TsgRenderState> spState = c.create();
        spState->SetName("state");
        EXPECT_STREQ(spState->getTypeRecord()->GetName(), c.sName);
        // Compares addresses of type records, so TsgRenderState has to be the direct base and not
        // just some ancestor.
        EXPECT_EQ(spState->getTypeRecord()->GetBase(), &TsgTypeOf<TsgRenderState>) << c.sName;
        EXPECT_EQ(spState->GetStateType(), c.iCode) << c.sName;
        const std::vector<std::uint8_t> aBytes = save(spState.Get());
        // GetStreamedSize counts the object alone; the marker in front of a top-level object is
        // added here.
        EXPECT_EQ(aBytes.size(), spState->GetStreamedSize() + TsgStream::TOP_LEVEL_MARKER_SIZE) << c.sName;
        // For TsgAlphaState this is 13 + 5 + 21 + 9 = 48, where 13 is the length of the class name
        // and 9 the size of its default record.
        EXPECT_EQ(spState->GetStreamedSize(), std::strlen(c.sName) + 5 + 21 + c.aDefaultRecord.size()) << c.sName;
        EXPECT_EQ(fieldBytes(aBytes, c.aDefaultRecord.size()), c.aDefaultRecord) << c.sName;
        // A colour counts as one entry here, though it is stored as three floats.
        EXPECT_EQ(spState->GetExtraDataCount(), c.aFields.size()) << c.sName;
    }
}

TEST(TsgValueStateRecords, EveryFieldTravelsAtItsPlaceUnderItsParameterId)
{
    for (const StateCase& c : cases()) {
        for (std::size_t f = 0; f < c.aFields.size(); ++f) {
            // A fresh state for each field keeps the others at their defaults, so a value that
            // lands in the wrong place changes bytes that should have stayed as they were.
            TsgSmartPointer<TsgRenderState> spState = c.create();
            std::vector<std::uint8_t> aValue;
            setField(spState.Get(), c.aFields[f], static_cast<int>(f), aValue);
            // Patches the new bytes over the default record without changing its length. For field
            // 1 of TsgAlphaState the four bytes of 101 replace those of 7 at offset 1.
            std::vector<std::uint8_t> aRecord = c.aDefaultRecord;
            std::copy(aValue.begin(), aValue.end(), aRecord.begin() + c.aFields[f].iOffset);

            const std::vector<std::uint8_t> aBytes = save(spState.Get());
            EXPECT_EQ(fieldBytes(aBytes, aRecord.size()), aRecord) << c.sName << " field " << f;

            TsgStream loader;
            ASSERT_TRUE(loader.LoadFromBuffer(0, static_cast<std::int32_t>(aBytes.size()), aBytes.data())) << c.sName;
            ASSERT_EQ(loader.GetObjectCount(), 1);
            TsgObject* pLoaded = loader.GetObjectAt(0);
            EXPECT_STREQ(pLoaded->getTypeRecord()->GetName(), c.sName);
            // Compares whole streams, so the part before the state's own fields has to survive the
            // round trip too. The loader is still in scope while its object is saved again.
            EXPECT_EQ(save(pLoaded), aBytes) << c.sName << " field " << f;
        }
    }
}

TEST(TsgValueStateRecords, ABoolByteOtherThanOneLoadsTrueAndSavesAsOne)
{
    // The record carries 2 for the enabled byte, 0 for write and 3 for the compare function. The
    // first must read as true and be saved as 1, so this input does not come back byte for byte.
    StreamBytes record;
    record.TopLevel().Object("TsgZBufferState", 0x1000, "z").U8(2).U8(0).I32(3);
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, record.size(), record.data()));
    auto* pState = TsgObject::CastTo<TsgZBufferState>(loader.GetObjectAt(0));
    ASSERT_NE(pState, nullptr);
    EXPECT_TRUE(pState->IsEnabled());
    EXPECT_FALSE(pState->IsWrite());
    EXPECT_EQ(pState->GetCompareFunction(), TsgZBufferState::LEQUAL);
    EXPECT_EQ(fieldBytes(save(pState), 6), StreamBytes().U8(1).U8(0).I32(3).bytes());
}

TEST(TsgValueStateRecords, ATruncatedRecordFailsTheLoad)
{
    // A fog record needs 33 bytes of own fields, and this one stops after 1 + 4 + 4 = 9, just
    // before the third float. The load must fail and leave no half-read object in the stream.
    StreamBytes record;
    record.TopLevel().Object("TsgFogState", 0x1000, "fog").U8(1).F32(2.0f).F32(3.0f);
    TsgStream loader;
    EXPECT_FALSE(loader.LoadFromBuffer(0, record.size(), record.data()));
    EXPECT_EQ(loader.GetObjectCount(), 0);
}

TEST(TsgValueStateRecords, ColourParameterWritesAllThreeComponents)
{
    TsgSmartPointer<TsgFogState> spFog = new TsgFogState;
    // FindField points into the live state, so a write through the pointer shows in the getter
    // without any setter call.
    auto* pColour = spFog->FindField<TsgColorRGB>(1378);
    ASSERT_NE(pColour, nullptr);
    *pColour = TsgColorRGB(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(spFog->GetColor(), TsgColorRGB(0.1f, 0.2f, 0.3f));
    // A colour ID does not answer a float request, nor a float ID a colour.
    EXPECT_EQ(spFog->FindField<float>(1378), nullptr);
    EXPECT_EQ(spFog->FindField<TsgColorRGB>(1377), nullptr);
    TsgSmartPointer<TsgAlphaState> spAlpha = new TsgAlphaState;
    *spAlpha->FindField<float>(1179) = 0.75f;
    EXPECT_EQ(spAlpha->GetReference(), 0.75f);
}

TEST(TsgValueStateRecords, StreamedSizeIsWhatSaveWritesForEveryClassHere)
{
    // The table supplies eleven class names and the two lookups below add the light and CgFX
    // states, which makes the thirteen in the final count. That count is a lower bound, so further
    // registered classes do not break it.
    for (const StateCase& c : cases()) {
        EXPECT_NE(findStreamFactory(c.sName), nullptr) << c.sName;
    }
    EXPECT_NE(findStreamFactory("TsgLightState"), nullptr);
    EXPECT_NE(findStreamFactory("TsgCgFXState"), nullptr);
    // Those thirteen, the test classes of this binary and the core's own.
    EXPECT_GE(checkEveryStreamableClass(), 13 + 3 + 4);
}

}  // namespace
