/*
 * Checks how a file list finds, adds, copies, edits, replaces and removes its files. Fake images
 * go in as importables, and their destructor log shows when the list lets go of them. With a
 * RecordingUndoC attached, changes appear as pairs of object and code, 2 for something added and 1
 * for something taken out. Attaching it also changes ownership: a removed file stays alive for the
 * recorder, while without one it is released at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/document/file_list.h"
#include "player/sdk/file_handle.h"
#include "tests/player/document/document_fakes.h"
#include "tests/player/document/recording_undo.h"

namespace {

using Events = std::vector<std::pair<DocObjectI*, int>>;

TEST(FileList, FindFileComparesTheLastPartWithoutCase)
{
    FileListC list;
    list.add_folder("logo.png", 0);  // a folder holds no file
    FileHandleC* logo = list.add_importable(new FakeImageC("C:\\Show\\Pictures\\logo.png"), 0);
    list.add_importable(new FakeImageC("other/LOGO.png"), 0);  // a later match loses
    FileHandleC* scene = list.add_importable(new FakeImageC("data/scenes/ship.krt"), 0);
    struct Case {
        const char* path;
        FileHandleC* found;
    };
    // Only the part after the last slash or backslash counts: "D:\\elsewhere\\Logo.PNG" is reduced
    // to "Logo.PNG" and matches logo.png. "pictures/" leaves an empty part, which finds nothing,
    // and "ship" fails because the extension belongs to the name.
    const Case cases[] = {
        {"Logo.PNG", logo},
        {"D:\\elsewhere\\Logo.PNG", logo},
        {"x/y/LOGO.png", logo},
        {"mixed\\and/logo.png", logo},
        {"SHIP.KRT", scene},
        {"ship", nullptr},
        {"logo.png.bak", nullptr},
        {"pictures\\", nullptr},
        {"pictures/", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.find_file(c.path), c.found) << (c.path ? c.path : "(null)");
}

TEST(FileList, GetFileOutsideTheListIsNull)
{
    FileListC list;
    FileHandleC* first = list.add_importable(new FakeImageC("a.png"), 0);
    FileHandleC* folder = list.add_folder("Pictures", 7);
    EXPECT_EQ(list.get_file_count(), 2);
    EXPECT_EQ(list.get_file(0), first);
    EXPECT_EQ(list.get_file(1), folder);
    // Index 2 equals the count, so it is the first one past the end.
    EXPECT_EQ(list.get_file(2), nullptr);
    EXPECT_EQ(list.get_file(-1), nullptr);
    EXPECT_TRUE(folder->is_folder());
    EXPECT_EQ(folder->get_importable(), nullptr);
    EXPECT_EQ(folder->get_parent(), 7u);
    EXPECT_STREQ(folder->get_name(), "Pictures");
    EXPECT_EQ(first->get_flags(), 0);
    EXPECT_EQ(first->get_file_id(), -1);
    EXPECT_EQ(first->get_save_index(), -1);
}

TEST(FileList, EqualsNeedsTheSameClassAndExactName)
{
    FakeImageC a("pics/logo.png");
    FakeImageC same("pics/logo.png");
    FakeImageC upper("pics/Logo.png");
    // Same name as a, so only the class id can make the comparison fail.
    FakeImageC other_class("pics/logo.png", -1, ClassIdC(0x99, 1));
    EXPECT_TRUE(a.equals(&same));
    EXPECT_FALSE(a.equals(&upper));
    EXPECT_FALSE(a.equals(&other_class));
    EXPECT_FALSE(a.equals(nullptr));

    FileListC list;
    list.add_folder("x", 0);
    FileHandleC* handle = list.add_importable(new FakeImageC("pics/logo.png"), 0);
    // The search goes by equals, not by address: same was never added, yet it finds the handle.
    // The folder at index 0 has no importable and is passed over.
    EXPECT_EQ(list.find_importable(&same), handle);
    EXPECT_EQ(list.find_importable(&upper), nullptr);
}

TEST(FileList, ReleasesEachImportableWithItsHandleInListOrder)
{
    fake_log().clear();
    {
        FileListC list;
        list.add_importable(new FakeImageC("one"), 0);
        list.add_folder("folder", 0);
        list.add_importable(new FakeImageC("two"), 0);
        // A snapshot shares the files and releases none of them.
        DataObjectI::release(list.clone());
        EXPECT_TRUE(fake_log().empty());
    }
    // Read after the inner scope has closed, since destroying the list is what releases the
    // images. The folder adds no entry.
    EXPECT_EQ(fake_log(), (std::vector<std::string>{"image one", "image two"}));
}

TEST(FileList, CopyHoldsItsOwnDuplicates)
{
    fake_log().clear();
    // Declared outside the inner scope so that it outlives the source list; the checks at the end
    // would otherwise not show that it holds its own files.
    FileListC copy;
    copy.add_importable(new FakeImageC("dropped"), 0);
    {
        FileListC list;
        list.add_importable(new FakeImageC("kept"), 0)->set_file_id(12);
        list.add_folder("folder", 0);
        copy.copy(&list);
        // The copy gave up its earlier content, while "kept" is absent because the source still
        // holds it.
        EXPECT_EQ(fake_log(), (std::vector<std::string>{"image dropped"}));
        EXPECT_NE(copy.get_file(0), list.get_file(0));
        EXPECT_NE(copy.get_file(0)->get_importable(), list.get_file(0)->get_importable());
    }
    ASSERT_EQ(copy.get_file_count(), 2);
    EXPECT_STREQ(copy.get_file(0)->get_importable()->get_file_name(), "kept");
    // Copying a whole list keeps the file id, whereas FileHandleC::copy on its own leaves it at
    // -1.
    EXPECT_EQ(copy.get_file(0)->get_file_id(), 12);
    EXPECT_TRUE(copy.get_file(1)->is_folder());
}

TEST(FileList, EditingWithoutUndoRecorderDoesNothing)
{
    FileListC list;
    auto* image = new FakeImageC("a.png");
    list.add_importable(image, 0);
    // Returns true although the properties were never shown, so the result alone does not tell
    // whether anything ran.
    EXPECT_TRUE(list.edit_importable(0, nullptr, nullptr, nullptr));
    EXPECT_TRUE(image->m_aShown.empty());
    list.replace_importable(0, nullptr);
    list.replace_importable_data(0, "b.png", nullptr);
    EXPECT_EQ(list.get_file(0)->get_importable(), image);
    EXPECT_STREQ(image->get_file_name(), "a.png");
}

TEST(FileList, EditImportableRunsThePropertiesUnderUndo)
{
    FileListC list;
    RecordingUndoC undo;
    auto* image = new FakeImageC("a.png");
    list.add_importable(image, 0);
    list.add_folder("folder", 0);
    // Attached after the files were added, so the recorder sees only the edit.
    list.set_undo(&undo);
    image->m_bShowResult = false;
    int host = 0;
    // The false comes from the image's own show_properties and is passed through; a snapshot is
    // taken even so.
    EXPECT_FALSE(list.edit_importable(0, nullptr, nullptr, &host));
    ASSERT_EQ(image->m_aShown.size(), 1u);
    EXPECT_EQ(image->m_aShown[0].host_files, &host);
    EXPECT_EQ(undo.m_aSnapshots.size(), 1u);
    // The image has no recorder left once the call is over.
    EXPECT_EQ(image->get_undo(), nullptr);
    // A folder has nothing to edit and gives false, while index 2 lies outside the list and gives
    // true.
    EXPECT_FALSE(list.edit_importable(1, nullptr, nullptr, nullptr));
    EXPECT_TRUE(list.edit_importable(2, nullptr, nullptr, nullptr));
}

TEST(FileList, ReplaceImportableHandsTheOldOneToTheRecorder)
{
    class HostC : public ImportHostI {
    public:
        void on_importable_replaced(ImportableI* importable, int code) override
        {
            m_pImportable = importable;
            m_iCode = code;
        }
        ImportableI* m_pImportable = nullptr;
        int m_iCode = 0;
    } host;

    FileListC list;
    RecordingUndoC undo;
    auto* old = new FakeImageC("a.png", 900);
    old->m_iPayload = 5;
    FileHandleC* handle = list.add_importable(old, 0);
    list.set_undo(&undo);
    list.replace_importable(0, &host);
    auto* replacement = dynamic_cast<FakeImageC*>(handle->get_importable());
    ASSERT_NE(replacement, nullptr);
    EXPECT_NE(replacement, old);
    // create alone would give payload 0, so the 5 shows that the old image's data was copied into
    // the replacement.
    EXPECT_EQ(replacement->m_iPayload, 5);
    EXPECT_STREQ(replacement->get_file_name(), "a.png");
    EXPECT_EQ(host.m_pImportable, replacement);
    EXPECT_EQ(host.m_iCode, 1);
    // old can still be compared here because the recorder took it over instead of the list
    // releasing it.
    EXPECT_EQ(undo.m_aEvents, (Events{{old, 1}, {replacement, 2}}));

    list.replace_importable_data(0, "b.png", nullptr);
    auto* fresh = dynamic_cast<FakeImageC*>(handle->get_importable());
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh->get_file_name(), "b.png");
    // Replacing the data starts from an image without the old content and imports the new name, so
    // the payload is back at 0.
    EXPECT_EQ(fresh->m_iPayload, 0);
    // The recorder is declared after the list and is destroyed first, so the list must drop its
    // pointer before the scope ends.
    list.set_undo(nullptr);
}

TEST(FileList, AddAndRemoveReportToTheRecorder)
{
    fake_log().clear();
    FileListC list;
    RecordingUndoC undo;
    list.set_undo(&undo);
    auto* image = new FakeImageC("a.png");
    FileHandleC* handle = list.add_importable(image, 0);
    FileHandleC* folder = list.add_folder("f", 0);
    // An image reports twice, first the importable and then its handle; a folder has only the
    // handle to report.
    EXPECT_EQ(undo.m_aEvents, (Events{{image, 2}, {handle, 2}, {folder, 2}}));
    undo.m_aEvents.clear();
    list.remove_file(handle);
    EXPECT_EQ(undo.m_aEvents, (Events{{image, 1}, {handle, 1}}));
    EXPECT_EQ(list.get_file(0), folder);
    EXPECT_TRUE(fake_log().empty());

    // Without a recorder the removed file is released.
    list.set_undo(nullptr);
    list.add_importable(new FakeImageC("b.png"), 0);
    // The folder moved to index 0 when the first file went, so b.png sits at index 1.
    list.remove_file_at(1);
    EXPECT_EQ(fake_log(), (std::vector<std::string>{"image b.png"}));
    // An index outside the list is ignored, and the folder remains as the one file.
    list.remove_file_at(5);
    EXPECT_EQ(list.get_file_count(), 1);
}

TEST(FileHandle, CopyTakesTheEntryButNotItsPlaceInTheDocument)
{
    FakeImageC image("a.png");
    FileHandleC handle;
    handle.set_importable(&image);
    handle.add_ref();
    handle.add_ref();
    handle.set_parent(3);
    handle.set_flags(0x11);
    handle.set_name("name");
    handle.set_save_index(4);
    handle.set_file_id(9);
    FileHandleC copy;
    copy.copy(&handle);
    EXPECT_EQ(copy.get_importable(), &image);
    // The two add_ref calls are copied as a count of 2, although the copy itself was never
    // referenced.
    EXPECT_EQ(copy.get_ref_count(), 2);
    EXPECT_EQ(copy.get_parent(), 3u);
    EXPECT_EQ(copy.get_flags(), 0x11);
    EXPECT_STREQ(copy.get_name(), "name");
    EXPECT_EQ(copy.get_save_index(), -1);
    EXPECT_EQ(copy.get_file_id(), -1);
    // Toggling flips each given bit: 0x11 with 0x3 clears bit 0 and sets bit 1, giving 0x12.
    handle.toggle_flags(0x3);
    EXPECT_EQ(handle.get_flags(), 0x12);
    handle.reset_ref();
    EXPECT_EQ(handle.get_ref_count(), 0);
}

}  // namespace
