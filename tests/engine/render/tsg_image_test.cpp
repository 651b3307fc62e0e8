/*
 * Checks an image's two links to the outside: the static map from names to images and the host
 * context that supplies its picture. A picture is reached through a file parameter stored under
 * the image's id in the context's table, and the context counts as current while a
 * TsgHostContextScope exists. A test therefore exposes the image first, opens the scope and then
 * binds or queries. Where a link is missing, fixed fallback values are expected.
 */
#include "engine/render/tsg_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/tsg_host_context.h"
#include "engine/core/tsg_stream.h"
#include "engine/core/tsg_string_tree.h"
#include "image_host_fakes.h"
#include "player/sdk/file_handle.h"
#include "player/sdk/file_parameter.h"
#include "player/sdk/tick_clock.h"
#include "tests/engine/core/tsg_round_trip.h"
#include "tests/engine/core/tsg_stream_bytes.h"

namespace {

// A file list holding one named file.
class OneFileList : public HostFileListI {
public:
    FileHandleC* find_file(const char* sName, const ClassIdC&, const SuperClassIdC& superClassId) override
    {
        m_aAsked.emplace_back(sName);
        m_uSuperClass = superClassId.get_value();
        // Compares the text, not the pointers, and gives null for any other name.
        return m_sName == sName ? m_pFile : nullptr;
    }
    std::string m_sName;
    FileHandleC* m_pFile = nullptr;
    std::vector<std::string> m_aAsked;
    std::uint32_t m_uSuperClass = 0;
};

// The image's "Image" parameter in a fake table, linked to a file whose
// importable is the picture.
struct HostWithPicture {
    explicit HostWithPicture(ImportableI* pPicture)
    {
        file.set_name("pic.png");
        file.set_importable(pPicture);
        // The context keeps the address of the sibling member, so this object must not be copied
        // or moved once built.
        context.m_pParams = &params;
    }
    void Expose(TsgImage& image)
    {
        FileParameterC* pParam = FileParameterC::create(nullptr, "Image", SuperClassIdC(0), ClassIdC(0, 0), 0, 8, true);
        pParam->set_value(0, &file);
        // The entry is filed under this image's id, so another image would not find the picture.
        params.add_exposed_param(image.GetId(), 0, 1, pParam, true);
    }
    FileHandleC file;
    FakeTrackProvider params;
    TsgHostContext context{TsgHostContext::KIND_FRAME};
};

std::vector<std::string> treeStrings(TsgImage& image)
{
    TsgStringTreePtr pTree = image.BuildStringTree(true);
    std::vector<std::string> aOut;
    for (int i = 0; i < pTree->GetStringCount(); ++i) {
        // A string in the tree may be null, and building a std::string from null is undefined, so
        // it becomes an empty one.
        aOut.emplace_back(pTree->GetString(i) != nullptr ? pTree->GetString(i) : "");
    }
    EXPECT_EQ(pTree->GetChildCount(), 1);
    return aOut;
}

TEST(TsgImage, NameMapFollowsNamingRenamingAndDestruction)
{
    {
        TsgSmartPointer<TsgImage> spFirst = new TsgImage("map_a.png");
        TsgSmartPointer<TsgImage> spSecond = new TsgImage("map_a.png");
        EXPECT_EQ(TsgImage::FindImage("map_a.png"), spFirst.Get()) << "an existing entry stays";
        // Erasing the old entry does not move it on to the second image, although that one still
        // bears the name "map_a.png".
        spFirst->SetName("map_b.png");
        EXPECT_EQ(TsgImage::FindImage("map_a.png"), nullptr);
        EXPECT_EQ(TsgImage::FindImage("map_b.png"), spFirst.Get());
        EXPECT_STREQ(spFirst->GetName(), "map_b.png");
        // The argument points into the image's own name, so releasing the old text before copying
        // the new would read freed memory.
        spFirst->SetName(spFirst->GetName());
        EXPECT_EQ(TsgImage::FindImage("map_b.png"), spFirst.Get()) << "its own name text changes nothing";
        spFirst->SetName(nullptr);
        EXPECT_EQ(TsgImage::FindImage("map_b.png"), nullptr);
        EXPECT_STREQ(spFirst->GetName(), "map_b.png") << "a null name only erases the entry";
        // This image had no entry so far because the first one owned its name. Renaming it creates
        // one, whose removal is checked after the block.
        spSecond->SetName("map_c.png");
        EXPECT_EQ(TsgImage::FindImage("map_c.png"), spSecond.Get());
    }
    EXPECT_EQ(TsgImage::FindImage("map_c.png"), nullptr) << "destruction erases the entry";
    EXPECT_EQ(TsgImage::FindImage(nullptr), nullptr);
}

TEST(TsgImage, LoadedImagesKeepTheirFlagAndStayOutOfTheNameMap)
{
    StreamBytes b;
    // The last argument is the active flag, 0 for the first image and 1 for the second.
    b.TopLevel().Object("TsgImage", 1, "loaded_off.png", 7, 0, 0).TopLevel().Object("TsgImage", 2, "loaded_on.png", 8, 0, 1);
    TsgStream loader;
    ASSERT_TRUE(loader.LoadFromBuffer(0, b.size(), b.data()));
    auto* pOff = TsgObject::CastTo<TsgImage>(loader.GetObjectAt(0));
    ASSERT_NE(pOff, nullptr);
    EXPECT_FALSE(pOff->IsActive());
    EXPECT_EQ(TsgImage::FindImage("loaded_off.png"), nullptr);
    // The value 7 is neither 0 nor 1, so it shows whether a call has written to the output. A bind
    // that gives no texture must leave it alone.
    std::uint8_t uUploaded = 7;
    EXPECT_EQ(pOff->BindHostTexture(nullptr, &uUploaded), TsgImage::INACTIVE);
    EXPECT_EQ(uUploaded, 7);
    // An inactive image shows no type and a size of 0 x 0, unlike an active one without a picture,
    // which shows 1 x 1.
    EXPECT_EQ(treeStrings(*pOff), (std::vector<std::string>{"TsgImage <loaded_off.png>", "", "width = 0", "height = 0"}));

    TsgSmartPointer<TsgImage> spNew = new TsgImage("fresh.png");
    EXPECT_TRUE(spNew->IsActive());
    TsgSmartPointer<TsgObject> spLoaded = roundTrip(spNew.Get());
    EXPECT_TRUE(TsgObject::CastTo<TsgImage>(spLoaded.Get())->IsActive());
    // The image adds no bytes of its own, so the flag has to travel inside the base record.
    EXPECT_EQ(spNew->GetStreamedSize(), spNew->TsgObject::GetStreamedSize());
}

TEST(TsgImage, WithoutAPictureBindReportsTwoAndTheTreeShowsOne)
{
    TsgSmartPointer<TsgImage> spImage = new TsgImage;
    std::uint8_t uUploaded = 7;
    EXPECT_EQ(spImage->BindHostTexture(nullptr, &uUploaded), TsgImage::NO_PICTURE) << "no host context";
    FakeTrackProvider params;
    TsgHostContext context(TsgHostContext::KIND_FRAME);
    context.m_pParams = &params;
    // From here to the end of the test the context is current, which moves the failure from a
    // missing context to a missing parameter.
    TsgHostContextScope scope(context);
    EXPECT_EQ(spImage->BindHostTexture(nullptr, &uUploaded), TsgImage::NO_PICTURE) << "no parameter";
    EXPECT_EQ(uUploaded, 7);
    EXPECT_EQ(treeStrings(*spImage), (std::vector<std::string>{"TsgImage", "type = RGB888", "width = 1", "height = 1"}));
    EXPECT_EQ(spImage->QueryData(), nullptr);
    // The fallback is 1 even though the tree names the type RGB888.
    EXPECT_EQ(spImage->QueryBytesPerPixel(), 1);
}

TEST(TsgImage, OwnImporterIsUpdatedAndBoundAndReportsTheFirstUpload)
{
    // A picture of 64 x 32 with 24 bits per pixel, hence the 3 bytes per pixel further down.
    FakeGLPicture picture(ClassIdC(0x66600003, 1), 64, 32, 24);
    HostWithPicture host(&picture);
    TsgSmartPointer<TsgImage> spImage = new TsgImage;
    host.Expose(*spImage);
    TsgHostContextScope scope(host.context);
    spImage->SetTicks(300);
    std::uint8_t uUploaded = 7;
    EXPECT_EQ(spImage->BindHostTexture(nullptr, &uUploaded), TsgImage::BOUND);
    // The output is 1 for the bind that uploads the picture and 0 for a repeated one.
    EXPECT_EQ(uUploaded, 1);
    EXPECT_EQ(spImage->BindHostTexture(nullptr, &uUploaded), TsgImage::BOUND);
    EXPECT_EQ(uUploaded, 0);
    EXPECT_EQ(picture.m_iBinds, 2);
    // Each bind first updates the picture to the image's ticks, also when nothing is uploaded
    // again.
    EXPECT_EQ(picture.m_aUpdates, (std::vector<int>{300, 300}));
    EXPECT_TRUE(picture.m_aBindFlags.empty());
    EXPECT_EQ(spImage->GetFile(), &host.file);

    EXPECT_EQ(treeStrings(*spImage), (std::vector<std::string>{"TsgImage", "type = RGB888", "width = 64", "height = 32"}));
    EXPECT_EQ(spImage->QueryBytesPerPixel(), 3);
    EXPECT_EQ(spImage->QueryData(), picture.m_aPixels);
}

TEST(TsgImage, AnImportableOfAnotherSuperClassIsNoPicture)
{
    // In the demo group's class-ID range, like the scene importer, and able
    // to bind, but not of the image family.
    class SceneLikeC : public FakeGLPicture {
    public:
        using FakeGLPicture::FakeGLPicture;
        // Just the super class differs from what the image accepts, so a refusal must come from
        // this value and not from the class ID or the ability to bind.
        SuperClassIdC get_super_class_id() override { return SuperClassIdC(0x2000000); }
    };
    SceneLikeC importable(ClassIdC(0x66600009, 0x10), 64, 32, 24);
    HostWithPicture host(&importable);
    TsgSmartPointer<TsgImage> spImage = new TsgImage;
    host.Expose(*spImage);
    TsgHostContextScope scope(host.context);
    std::uint8_t uUploaded = 7;
    EXPECT_EQ(spImage->BindHostTexture(nullptr, &uUploaded), TsgImage::NO_PICTURE);
    EXPECT_EQ(importable.m_iBinds, 0);
    EXPECT_TRUE(importable.m_aUpdates.empty());
    // The fallback width, not the 64 of the refused importable.
    EXPECT_EQ(spImage->QueryWidth(), 1);
}

TEST(TsgImage, UpdateTurnsSecondsIntoPlayerTicks)
{
    TsgSmartPointer<TsgImage> spImage = new TsgImage;
    spImage->SetTicks(55);
    spImage->UpdateForTime(2.5f);
    // No context and a context without a clock differ: here the old value stays, while the last
    // case below sets the ticks to 0.
    EXPECT_EQ(spImage->GetTicks(), 55) << "no host: the ticks stay";

    TickClockC clock(60, 3, 2);
    TsgHostContext context(nullptr, &clock, nullptr);
    {
        TsgHostContextScope scope(context);
        spImage->UpdateForTime(2.5f);
        ASSERT_EQ(clock.get_ticks_per_second(), 768.0);
        // 2.5 seconds at 768 ticks per second are 1920 ticks.
        EXPECT_EQ(spImage->GetTicks(), 1920);
    }
    TsgHostContext noClock(TsgHostContext::KIND_FRAME);
    TsgHostContextScope scope(noClock);
    spImage->UpdateForTime(2.5f);
    EXPECT_EQ(spImage->GetTicks(), 0);
}

TEST(TsgImage, CreateHostParameterRecordsAFileParameterWithTheFoundFile)
{
    FakePicture picture(ClassIdC(0, 12), 8, 8, 32);
    FileHandleC file;
    file.set_importable(&picture);
    OneFileList files;
    files.m_sName = "wall.png";
    files.m_pFile = &file;
    FakeTrackProvider params;
    TsgHostContext context(&files, nullptr);
    TsgSmartPointer<TsgImage> spImage = new TsgImage("wall.png");
    EXPECT_FALSE(spImage->CreateHostParameter(&context, 3)) << "no table";
    context.m_pParams = &params;
    ASSERT_TRUE(spImage->CreateHostParameter(&context, 3));
    EXPECT_EQ(files.m_uSuperClass, 0x2000001u);
    // The table is keyed by the image's id and an index, here 0.
    const FakeTrackProvider::Key key{spImage->GetId(), 0};
    auto* pParam = static_cast<FileParameterC*>(params.m_aParams[key].get());
    ASSERT_NE(pParam, nullptr);
    EXPECT_EQ(pParam->get_type(), ParameterI::TYPE_FILE);
    EXPECT_STREQ(pParam->get_name(), "Image");
    EXPECT_EQ(pParam->get_style(), 8);
    EXPECT_NE(pParam->get_flags() & ParameterI::FLAG_ANIMATABLE, 0);
    EXPECT_EQ(pParam->get_super_class_filter().get_value(), 0x2000001u);
    EXPECT_EQ(pParam->get_file(0), &file);
    // The second argument of CreateHostParameter is passed on as the parameter's group.
    EXPECT_EQ(params.m_aGroups[key], 3);

    // A file that cannot be found still gives a parameter, without a value.
    TsgSmartPointer<TsgImage> spMissing = new TsgImage("gone.png");
    ASSERT_TRUE(spMissing->CreateHostParameter(&context, 3));
    EXPECT_EQ(static_cast<FileParameterC*>(params.m_aParams[{spMissing->GetId(), 0}].get())->get_file(0), nullptr);

    // The context still has its file list and table, so the flag alone causes the refusal.
    spMissing->SetActive(false);
    EXPECT_FALSE(spMissing->CreateHostParameter(&context, 3));
    // Makes the table turn the parameter down, and the image has to pass that result on to its
    // caller.
    params.m_bRefuse = true;
    EXPECT_FALSE(spImage->CreateHostParameter(&context, 99)) << "a refused parameter is not reported as recorded";
}

}  // namespace
