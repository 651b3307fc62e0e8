#pragma once
// Save -> load -> save of one object graph: the bytes written equal the
// streamed sizes, and the loaded graph saves to the same bytes.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_smart_pointer.h"
#include "engine/core/tsg_stream.h"

// The loaded copy of pObject (none when a step failed).
inline TsgSmartPointer<TsgObject> roundTrip(TsgObject* pObject)
{
    TsgSmartPointer<TsgObject> spKeep = pObject;
    TsgStream saver;
    saver.Insert(pObject);
    std::vector<std::uint8_t> aFirst;
    EXPECT_TRUE(saver.SaveToBuffer(aFirst));
    EXPECT_EQ(aFirst.size(), saver.GetStreamedSize() + TsgStream::TOP_LEVEL_MARKER_SIZE);

    TsgStream loader;
    if (!loader.LoadFromBuffer(0, static_cast<std::int32_t>(aFirst.size()), aFirst.data()) ||
        loader.GetObjectCount() != 1) {
        ADD_FAILURE() << "the saved bytes do not load";
        return {};
    }
    TsgSmartPointer<TsgObject> spLoaded = loader.GetObjectAt(0);
    EXPECT_STREQ(spLoaded->getTypeRecord()->GetName(), pObject->getTypeRecord()->GetName());
    std::vector<std::uint8_t> aSecond;
    EXPECT_TRUE(loader.SaveToBuffer(aSecond));
    EXPECT_EQ(aFirst, aSecond);
    return spLoaded;
}

// The same for an object alone: its own streamed size is what it writes.
inline std::size_t savedSize(TsgObject* pObject)
{
    TsgSmartPointer<TsgObject> spKeep = pObject;
    TsgStream saver;
    saver.Insert(pObject);
    std::vector<std::uint8_t> aBytes;
    EXPECT_TRUE(saver.SaveToBuffer(aBytes));
    return aBytes.size() - TsgStream::TOP_LEVEL_MARKER_SIZE;
}
