/*
 * Builds small trees of text lines and checks their printed layout, how their slots grow and who
 * owns what is replaced, and the text that each formatting function makes. Printing is checked
 * through a temporary stream, saving through real files that are read back and removed. Trees own
 * their children and strings through unique pointers, so raw pointers kept by the tests are valid
 * only while the owner lives. One test uses a very deep chain to show that neither printing nor
 * release depends on the call stack.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/tsg_string_tree.h"

namespace {

// Prints into a temporary file and reads it back from the start. The file is removed when it is
// closed.
std::string printed(const TsgStringTree& tree, int iDepth, int iIndent)
{
    std::FILE* pFile = std::tmpfile();
    // An ASSERT cannot be used here, as it returns without a value and this function returns a
    // string; hence the check and the early return.
    EXPECT_NE(pFile, nullptr);
    if (pFile == nullptr) {
        return {};
    }
    tree.Print(pFile, iDepth, iIndent);
    std::rewind(pFile);
    std::string sOut;
    // c is an int so that EOF stays distinct from a byte of value 255.
    for (int c = std::fgetc(pFile); c != EOF; c = std::fgetc(pFile)) {
        sOut.push_back(static_cast<char>(c));
    }
    std::fclose(pFile);
    return sOut;
}

// Makes a node with one string slot, which holds the header, and no child slots. Later strings and
// children make it grow.
TsgStringTreePtr node(const char* sHeader)
{
    auto tree = std::make_unique<TsgStringTree>(1, 0, 0, 0);
    tree->SetString(0, TsgCopyString(sHeader));
    return tree;
}

// A file that cannot be opened gives an empty string, so a failed save shows up as a text
// mismatch.
std::string readFile(const std::string& sPath)
{
    std::ifstream in(sPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(TsgStringTreePrint, Layouts)
{
    // A header line is depth times indent spaces, then the depth and a colon padded to four
    // columns, so "0:" gets two spaces after it and "10:" gets one. Further strings start four
    // columns in from their node: at depth 1 with indent 3 that is 7 spaces.
    const struct {
        const char* sName;
        std::function<TsgStringTreePtr()> build;
        int iDepth;
        int iIndent;
        const char* sExpected;
    } aCases[] = {
        {"no strings", [] { return std::make_unique<TsgStringTree>(0, 0, 0, 0); }, 0, 2, "0:  <no header>\n"},
        {"root with two children",
         [] {
             auto root = node("scene.ksg");
             root->SetChild(0, node("TsgNode <left>"));
             root->SetChild(1, node("TsgNode <right>"));
             return root;
         },
         0, 2, "0:  scene.ksg\n  1:  TsgNode <left>\n  1:  TsgNode <right>\n"},
        {"depth 10 indent 1", [] { return node("H"); }, 10, 1, "          10: H\n"},
        {"lines and grandchildren",
         [] {
             auto root = node("TsgNode <n>");
             root->SetString(1, TsgFormatInt(1, "a"));
             root->SetString(2, TsgFormatBool(false, "b"));
             auto child = node("TsgSpatial <n>");
             child->SetString(1, TsgCopyString("c"));
             child->SetChild(0, node("TsgObject <n>"));
             root->SetChild(0, std::move(child));
             return root;
         },
         0, 3,
         "0:  TsgNode <n>\n    a 1\n    b false\n   1:  TsgSpatial <n>\n       c\n      2:  TsgObject <n>\n"},
        {"unset entries and children are left out",
         [] {
             auto root = std::make_unique<TsgStringTree>(4, 0, 3, 0);
             root->SetString(0, TsgCopyString("H"));
             root->SetString(2, TsgCopyString("two"));
             root->SetChild(1, node("C"));
             return root;
         },
         0, 1, "0:  H\n    two\n 1:  C\n"},
        {"header slot allotted but unset", [] { return std::make_unique<TsgStringTree>(2, 0, 0, 0); }, 1, 1,
         " 1:  <no header>\n"},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.sName);
        // The tree that build returns is a temporary, which lives until the whole comparison is
        // done.
        EXPECT_EQ(printed(*c.build(), c.iDepth, c.iIndent), c.sExpected);
    }
}

TEST(TsgStringTreeEntries, SetStringGrowsByTheGrowthAndHandsBackThePrevious)
{
    TsgStringTree plain(2, 0, 0, 0);
    // With no growth the array becomes just long enough for the index: 5 needs 6 entries.
    EXPECT_EQ(plain.SetString(5, TsgCopyString("five")), nullptr);
    EXPECT_EQ(plain.GetStringCount(), 6);

    TsgStringTree grown(2, 3, 0, 0);
    grown.SetString(5, TsgCopyString("five"));
    // The new size is the index plus the growth, 5 + 3 = 8, and not the old size plus the growth.
    EXPECT_EQ(grown.GetStringCount(), 8);
    // The slots skipped by the growth must be empty, so setting them hands back nothing.
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(grown.SetString(i, nullptr), nullptr) << i;
    }
    // Inside the array nothing grows.
    grown.SetString(7, TsgCopyString("seven"));
    EXPECT_EQ(grown.GetStringCount(), 8);
    TsgText previous = grown.SetString(5, TsgCopyString("again"));
    ASSERT_NE(previous, nullptr);
    EXPECT_STREQ(previous.get(), "five");

    // A negative index stores nothing and returns the text just passed in, so the caller still
    // owns it.
    TsgText handedBack = grown.SetString(-1, TsgCopyString("kept"));
    ASSERT_NE(handedBack, nullptr);
    EXPECT_STREQ(handedBack.get(), "kept");
    EXPECT_EQ(grown.GetStringCount(), 8);
}

TEST(TsgStringTreeEntries, SetChildSetsAndClearsParents)
{
    TsgStringTree root(1, 0, 0, 2);
    TsgStringTreePtr first = node("first");
    // Kept because first is empty after the move. The node itself stays at the same address.
    TsgStringTree* pFirst = first.get();
    EXPECT_EQ(root.SetChild(1, std::move(first)), nullptr);
    // Children grow by the same rule as strings: index 1 plus growth 2 gives 3 slots.
    EXPECT_EQ(root.GetChildCount(), 3);
    EXPECT_EQ(pFirst->GetParent(), &root);
    EXPECT_EQ(root.GetChild(1), pFirst);
    EXPECT_EQ(root.GetChild(0), nullptr);
    EXPECT_EQ(root.GetChild(3), nullptr);
    EXPECT_EQ(root.GetChild(-1), nullptr);

    TsgStringTreePtr previous = root.SetChild(1, node("second"));
    ASSERT_EQ(previous.get(), pFirst);
    // The replaced child goes back to the caller and must not keep pointing to a parent that no
    // longer owns it.
    EXPECT_EQ(previous->GetParent(), nullptr);
    EXPECT_EQ(root.GetChild(1)->GetParent(), &root);
    // A full node is not expandable.
    EXPECT_FALSE(root.ExpandChild(1));
    EXPECT_FALSE(root.ExpandChild(7));
}

TEST(TsgStringTreeSave, WritesThePrintAndReportsFailures)
{
    auto root = node("scene.ksg");
    root->SetString(1, TsgFormatFloat("Time", 1.5f));
    root->SetChild(0, node("TsgNode <a>"));
    const std::string sPath = testing::TempDir() + "tsg_string_tree_save.txt";
    ASSERT_TRUE(root->Save(sPath.c_str(), 2));
    EXPECT_EQ(readFile(sPath), "0:  scene.ksg\n    Time 1.500000\n  1:  TsgNode <a>\n");
    std::remove(sPath.c_str());

    EXPECT_FALSE(root->Save((testing::TempDir() + "no-such-dir/x/tree.txt").c_str(), 2));
    EXPECT_FALSE(root->Save(nullptr, 2));
    // The device accepts the open and fails the write at the flush.
    EXPECT_FALSE(root->Save("/dev/full", 2));
}

// A chain of nodes deeper than any stack prints in order and is let go.
TEST(TsgStringTreeSave, ADeepChainPrintsAndIsReleased)
{
    // One nested call per node would mean 200000 levels, enough to overflow a usual stack, so both
    // printing and release have to work without recursion.
    constexpr int DEPTH = 200000;
    auto root = node("0");
    TsgStringTree* pFoot = root.get();
    for (int i = 1; i < DEPTH; ++i) {
        pFoot->SetChild(1, node(std::to_string(i).c_str()));  // slot 0 left empty
        pFoot = pFoot->GetChild(1);
    }
    pFoot->SetChild(0, node("last"));
    const std::string sPath = testing::TempDir() + "tsg_string_tree_deep.txt";
    // The indent is 0 because even one space per level would add about 20 billion spaces in total.
    ASSERT_TRUE(root->Save(sPath.c_str(), 0));
    const std::string sText = readFile(sPath);
    std::remove(sPath.c_str());
    // Two lines of 6 characters and the first 4 of the third make up the 16.
    EXPECT_EQ(sText.substr(0, 16), "0:  0\n1:  1\n2:  ");
    const std::string sTail = std::to_string(DEPTH) + ": last\n";
    ASSERT_GE(sText.size(), sTail.size());
    EXPECT_EQ(sText.substr(sText.size() - sTail.size()), sTail);
    // DEPTH nodes are numbered 0 to 199999, and the "last" node at depth 200000 adds one more
    // line.
    EXPECT_EQ(std::count(sText.begin(), sText.end(), '\n'), DEPTH + 1);
    root.reset();
}

TEST(TsgStringFormat, Texts)
{
    // An index of 0 to 2 prints its name. Any other, such as 3 or -1, prints as the number itself.
    static const char* const aRepeat[] = {"CLAMP", "WRAP", "CYCLE"};
    // The nearest float to 9.0005 lies slightly below it, so three decimals give 9.000 and not
    // 9.001. The values are given row by row but printed by column, so c0 is 1, 4, 7.
    const TsgMatrix3f m(1, 2, 3, 4, 5, 6, 7, 8, 9.0005f);
    // The label's place differs between functions: the integer and bool ones take the value first,
    // the char, string, float and double ones the label first. The largest finite value of a type
    // prints as INFINITY just as infinity does, but FLT_MAX passed as a double is an ordinary
    // number and prints in full.
    const struct {
        TsgText text;
        const char* sExpected;
    } aCases[] = {
        {TsgFormatTypeName("TsgNode", nullptr), "TsgNode"},
        {TsgFormatTypeName("TsgNode", "root"), "TsgNode <root>"},
        {TsgCopyString("Controllers"), "Controllers"},
        {TsgFormatInt(-3, "Count"), "Count -3"},
        {TsgFormatUInt(4000000000u, "Limit"), "Limit 4000000000"},
        {TsgFormatLong(-70000L, "L"), "L -70000"},
        {TsgFormatULong(70000UL, "UL"), "UL 70000"},
        {TsgFormatUShort(65535, "US"), "US 65535"},
        {TsgFormatShort(-32768, "S"), "S -32768"},
        {TsgFormatUByte(255, "B"), "B 255"},
        {TsgFormatChar("Key", 'q'), "Key q"},
        {TsgFormatBool(true, "Active"), "Active true"},
        {TsgFormatBool(false, "Active"), "Active false"},
        {TsgFormatString("Name", "abc"), "Name abc"},
        {TsgFormatString("Name", nullptr), "Name (null)"},
        {TsgFormatListItem(1, aRepeat, "Repeat"), "Repeat WRAP"},
        {TsgFormatListItem(3, aRepeat, "Repeat"), "Repeat 3"},
        {TsgFormatListItem(-1, aRepeat, "Repeat"), "Repeat -1"},
        {TsgFormatFloatText(FLT_MAX), "INFINITY"},
        {TsgFormatFloatText(-FLT_MAX), "-INFINITY"},
        {TsgFormatFloatText(HUGE_VALF), "INFINITY"},
        {TsgFormatFloatText(1.5f), "1.500000"},
        {TsgFormatDoubleText(DBL_MAX), "INFINITY"},
        {TsgFormatDoubleText(-DBL_MAX), "-INFINITY"},
        {TsgFormatDoubleText(static_cast<double>(FLT_MAX)), "340282346638528859811704183484516925440.000000"},
        {TsgFormatFloat("Phase", 0.25f), "Phase 0.250000"},
        {TsgFormatDouble("D", -2.0), "D -2.000000"},
        {TsgFormatVector2f({0.5f, -1}, "UV"), "UV (x: 0.500000, y: -1.000000)"},
        {TsgFormatVector3f({1, FLT_MAX, -FLT_MAX}, "P"), "P (x: 1.000000, y: INFINITY, z: -INFINITY)"},
        {TsgFormatSphere({1, 2, 3}, 4, "Bound"), "Bound (x: 1.000000, y: 2.000000, z: 3.000000, r: 4.000000)"},
        {TsgFormatQuaternion({1, 0.5f, -0.25f, 0.12345f}, "Q"), "Q (w: 1.000, x: 0.500, y: -0.250, z: 0.123)"},
        {TsgFormatColorRGB({1, 0.5f, 0}, "C"), "C (r: 1.000000, g: 0.500000, b: 0.000000)"},
        {TsgFormatMatrix3(m, "R"), "R [c0:(1.000,4.000,7.000),c1:(2.000,5.000,8.000),c2:(3.000,6.000,9.000)"},
    };
    for (const auto& c : aCases) {
        ASSERT_NE(c.text, nullptr) << c.sExpected;
        EXPECT_STREQ(c.text.get(), c.sExpected);
    }

    // No fixed buffer: the widest double text arrives whole.
    const TsgText wide = TsgFormatDouble("D", 1e300);
    // "D " takes 2 characters, 1e300 has 301 digits before the point, and ".000000" takes 7, which
    // makes 310.
    EXPECT_EQ(std::strlen(wide.get()), 2u + 301u + 7u);
    EXPECT_EQ(std::strncmp(wide.get(), "D 1", 3), 0);
    EXPECT_STREQ(wide.get() + 2 + 301, ".000000");

    const int iValue = 0;
    const TsgText pointer = TsgFormatPointer(&iValue, "P");
    // The address differs from run to run, so only the label and the "0x" are compared.
    EXPECT_EQ(std::strncmp(pointer.get(), "P 0x", 4), 0);
}
