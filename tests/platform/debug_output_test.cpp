#include "platform/debug_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void collect(const char* text, void* user)
{
    static_cast<std::vector<std::string>*>(user)->push_back(text);
}

TEST(DebugOutput, GoesToStandardErrorAndToTheHook)
{
    std::vector<std::string> seen;
    dusk_set_debug_output_hook(collect, &seen);
    testing::internal::CaptureStderr();
    OutputDebugStringA("first\n");
    OutputDebugStringA(nullptr);
    OutputDebugStringA("second");
    std::string err = testing::internal::GetCapturedStderr();
    dusk_set_debug_output_hook(nullptr, nullptr);
    OutputDebugStringA("after\n");

    EXPECT_EQ(err, "first\nsecond");
    EXPECT_EQ(seen, (std::vector<std::string>{"first\n", "second"}));
}

}  // namespace
