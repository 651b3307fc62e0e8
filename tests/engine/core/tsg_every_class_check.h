#pragma once
// Checks, for every class the stream factory knows in this program, that a
// loaded object's streamed size is exactly what its save writes and that a
// saved record loads back to the same bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/tsg_object.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_stream_factory.h"
#include "tests/engine/core/tsg_stream_bytes.h"

// Number of classes that made objects.
inline int checkEveryStreamableClass()
{
    int iChecked = 0;
    for (const auto& entry : streamFactoryMap()) {
        const std::string& sName = entry.first;
        // A record of the class with its fields all zero, then a stray zero
        // length that ends the load: the complete top-level object stays.
        StreamBytes record;
        record.TopLevel().Object(sName, 1, "named", 77);
        std::vector<std::uint8_t> aZeros(4096, 0);
        record.Raw(aZeros.data(), aZeros.size());
        TsgStream loader;
        loader.LoadFromBuffer(0, record.size(), record.data());
        if (loader.GetObjectCount() == 0) {
            continue;  // abstract: its creator makes nothing
        }
        ++iChecked;
        TsgObject* pObject = loader.GetObjectAt(0);
        EXPECT_STREQ(pObject->getTypeRecord()->GetName(), sName.c_str());

        TsgStream saver;
        saver.Insert(pObject);
        std::vector<std::uint8_t> aFirst;
        EXPECT_TRUE(saver.SaveToBuffer(aFirst)) << sName;
        EXPECT_EQ(aFirst.size(), pObject->GetStreamedSize() + TsgStream::TOP_LEVEL_MARKER_SIZE) << sName;
        EXPECT_EQ(saver.GetStreamedSize(), pObject->GetStreamedSize()) << sName;

        TsgStream again;
        EXPECT_TRUE(again.LoadFromBuffer(0, static_cast<std::int32_t>(aFirst.size()), aFirst.data())) << sName;
        std::vector<std::uint8_t> aSecond;
        EXPECT_TRUE(again.SaveToBuffer(aSecond)) << sName;
        EXPECT_EQ(aFirst, aSecond) << sName;
    }
    return iChecked;
}
