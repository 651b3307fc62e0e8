/*
 * Sends texts through OutputDebugStringA under several values of DUSK_DEBUG_OUTPUT and compares
 * what the hook and standard error receive. A guard object sets the variable for one case and
 * restores it afterwards, so the cases do not affect each other.
 */
#include "platform/debug_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

void collect(const char* text, void* user)
{
    // The user pointer is the one given with the hook; the text is copied, so it need not outlive
    // the call.
    static_cast<std::vector<std::string>*>(user)->push_back(text);
}

// Sets DUSK_DEBUG_OUTPUT (or unsets it) for its lifetime.
class DebugOutputVariable {
public:
    explicit DebugOutputVariable(const char* value)
    {
        // Kept as a copy, because setenv may invalidate what getenv returned. An empty optional
        // means the variable was unset, which differs from set to an empty string.
        if (const char* before = std::getenv(NAME))
            m_oBefore = before;
        set(value);
    }
    ~DebugOutputVariable() { set(m_oBefore ? m_oBefore->c_str() : nullptr); }
    DebugOutputVariable(const DebugOutputVariable&) = delete;
    DebugOutputVariable& operator=(const DebugOutputVariable&) = delete;

private:
    static constexpr const char* NAME = "DUSK_DEBUG_OUTPUT";
    static void set(const char* value)
    {
        if (value)
            setenv(NAME, value, 1);
        else
            unsetenv(NAME);
    }
    std::optional<std::string> m_oBefore;
};

// The hook sees every text; the terminal only when the variable asks for it.
TEST(DebugOutput, GoesToTheHookAndToStandardErrorOnlyWhenAsked)
{
    const struct {
        const char* value;
        bool printed;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"yes", false}, {"1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? std::string("DUSK_DEBUG_OUTPUT=") + c.value : "DUSK_DEBUG_OUTPUT unset");
        // The cases share one process, so the last one prints only if the value is not remembered
        // from an earlier case.
        const DebugOutputVariable variable(c.value);
        std::vector<std::string> seen;
        dusk_set_debug_output_hook(collect, &seen);
        testing::internal::CaptureStderr();
        OutputDebugStringA("first\n");
        // Null is accepted and appears in neither expected result.
        OutputDebugStringA(nullptr);
        OutputDebugStringA("second");
        // Removed while the vector it points to is still alive. The text after it shows that
        // printing does not depend on a hook.
        dusk_set_debug_output_hook(nullptr, nullptr);
        OutputDebugStringA("after\n");
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(err, c.printed ? "first\nsecondafter\n" : "");
        EXPECT_EQ(seen, (std::vector<std::string>{"first\n", "second"}));
    }
}

}  // namespace
