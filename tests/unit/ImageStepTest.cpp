/*
 * Checks which of three image steps a dpi value selects and, on Windows, that the ids computed for
 * those steps name the right PNG resources in the built Snipora.exe. A fixture opens the program
 * once for the whole suite, and its lookup turns an id into a picture's size, raw bytes and one
 * sampled pixel. The tests go through buttons, looks and steps, compute each id with the functions
 * from ImageIds.h and compare what the lookup finds with tables of expected sizes and plate
 * colours. Comparing raw bytes then tells whether two looks share one picture, which size and
 * pixel alone can't show. On other platforms only the dpi test is built.
 */
#include <gtest/gtest.h>

#include "snipora/res/ImageIds.h"

#ifdef _WIN32
#include <windows.h>

#include <shlwapi.h>

#include <string>
#include <vector>

#include "framework/GdiplusSession.h"
#endif

namespace {

// Tries both sides of each bound: 96 is still step 0 and 97 already step 1, 120 is still step 1
// and 121 already step 2. A dpi between two steps thus takes the larger one, and the ends are
// open: 72 stays at step 0 and 192 at step 2.
TEST(ImageStep, FollowsTheHorizontalDpiBuckets) {
    struct Case {
        int dpi, step;
    };
    for (const Case& c : {Case{72, 0}, Case{96, 0}, Case{97, 1}, Case{120, 1}, Case{121, 2}, Case{144, 2},
                          Case{192, 2}}) {
        EXPECT_EQ(ImageStep(c.dpi), c.step) << c.dpi << " dpi";
    }
}

#ifdef _WIN32

// The ids the picking functions compute, looked up in the built Snipora.exe: each must name a
// PNG of the size its image has at that step, and each look must be the picture of that look.
// The resource script is generated from ImageIds.h by a script of its own, so an id computed
// wrongly here (stride, slot, a step's Edge ids) names a missing, wrongly sized or wrong picture.
class SniporaImages : public testing::Test {
protected:
    // Callers must test found before the size or the corner, which keep their zero defaults when
    // the lookup or the decoding fails. The bytes may be filled even then, as they are copied
    // before decoding.
    struct Png {
        bool found = false;
        int width = 0, height = 0;
        std::string bytes;
        Gdiplus::ARGB corner = 0;  // the pixel at (2, 2): inside the plate of every plated look
    };

    // Runs once before the suite's first test. GDI+ has to be up before any lookup, since Find
    // decodes with it. If an ASSERT fails here, module_ stays null and Find reports each picture
    // as not found.
    static void SetUpTestSuite() {
        gdiplus_ = new GdiplusSession;
        ASSERT_TRUE(gdiplus_->ok());
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring program(path);
        // The path is relative to the test program's own folder, not to the current directory: a
        // test in X\tests opens X\tests\..\bin\Snipora.exe. The + 1 keeps the separator.
        program = program.substr(0, program.find_last_of(L"\\/") + 1) + L"..\\bin\\Snipora.exe";
        // Mapped as data, the program's resources can be read while none of its code runs.
        module_ = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "cannot open the built Snipora.exe";
    }
    static void TearDownTestSuite() {
        // The handle is null when the setup stopped early, so it is tested before the call;
        // deleting a null session does nothing.
        if (module_)
            FreeLibrary(module_);
        module_ = nullptr;
        delete gdiplus_;
        gdiplus_ = nullptr;
    }

    // Each call depends on the one before, and the nulls are passed down the chain, so a missing
    // module, a missing id or a failed load all end in the one test of bytes.
    static Png Find(int id) {
        Png png;
        HRSRC found = module_ ? FindResourceW(module_, MAKEINTRESOURCEW(id), L"PNG") : nullptr;
        HGLOBAL loaded = found ? LoadResource(module_, found) : nullptr;
        const auto* bytes = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
        if (!bytes)
            return png;
        const DWORD size = SizeofResource(module_, found);
        // The undecoded file is kept so that two looks can be compared exactly, whatever GDI+
        // makes of them.
        png.bytes.assign(reinterpret_cast<const char*>(bytes), size);
        IStream* stream = SHCreateMemStream(bytes, size);
        if (!stream)
            return png;
        {
            // The inner block ends the bitmap's life before the stream is released, because GDI+
            // may read from the stream for as long as the bitmap exists.
            Gdiplus::Bitmap bitmap(stream);
            Gdiplus::Color corner;
            // GetPixel fails outside the picture, so a PNG smaller than 3x3 also counts as not
            // found.
            if (bitmap.GetLastStatus() == Gdiplus::Ok && bitmap.GetPixel(2, 2, &corner) == Gdiplus::Ok) {
                png.found = true;
                png.width = static_cast<int>(bitmap.GetWidth());
                png.height = static_cast<int>(bitmap.GetHeight());
                png.corner = corner.GetValue();
            }
        }
        stream->Release();
        return png;
    }

    // Static because the suite's setup and teardown are static and all tests of the fixture share
    // one session and one module.
    static inline GdiplusSession* gdiplus_ = nullptr;
    static inline HMODULE module_ = nullptr;
};

struct Size {
    int width, height;
};

// The plates of images.py's looks, at (2, 2).
constexpr Gdiplus::ARGB kNoPlate = 0x00000000;     // transparent: toolbar looks at rest, greyed, list
// The top byte is alpha: the value is opaque, which sets the Edge toggle's resting look apart from
// the transparent one of the other buttons.
constexpr Gdiplus::ARGB kFramePlate = 0xFFFBFBFB;  // the Edge toggle at rest
constexpr Gdiplus::ARGB kPressedPlate = 0xFFBAD6F3;
constexpr Gdiplus::ARGB kHoverPlate = 0xFFE0EEFC;

std::string Describe(const char* name, int step, const char* look) {
    return std::string(name) + " at step " + std::to_string(step) + ", " + look;
}

TEST_F(SniporaImages, EveryLookOfEveryButtonIsItsOwnPictureAtItsStepsSize) {
    // Each table is indexed by step, 0 to 2, for 100, 125 and 150 %. Here 211 x 1.25 = 263.75
    // gives 264 and 211 x 1.5 = 316.5 gives 317.
    constexpr Size kWide[] = {{211, 38}, {264, 48}, {317, 57}};
    constexpr Size kNarrow[] = {{40, 38}, {50, 48}, {60, 57}};
    constexpr Size kSquare[] = {{28, 28}, {35, 35}, {42, 42}};
    constexpr Size kBrush[] = {{57, 23}, {71, 29}, {86, 35}};
    // The sizes are written out because they don't all follow from scaling: 65 x 1.25 is 81.25,
    // yet this picture is 80 wide at step 1.
    constexpr Size kBackNarrow[] = {{65, 38}, {80, 48}, {97, 57}};
    constexpr Size kUndo[] = {{28, 23}, {35, 29}, {42, 35}};
    struct Button {
        const char* name;
        int image;
        const Size* sizes;
        bool greyedLook;  // slot 3 holds a picture of its own
    };
    const Button buttons[] = {
        {"Back wide", IDP_BACK_WIDE, kWide, true},       {"Back narrow", IDP_BACK_NARROW, kBackNarrow, true},
        {"Save wide", IDP_SAVE_WIDE, kWide, false},      {"Save narrow", IDP_SAVE_NARROW, kNarrow, false},
        {"Copy wide", IDP_COPY_WIDE, kWide, false},      {"Copy narrow", IDP_COPY_NARROW, kNarrow, false},
        {"Send wide", IDP_SEND_WIDE, kWide, false},      {"Send narrow", IDP_SEND_NARROW, kNarrow, false},
        {"Zoom in", IDP_ZOOM_IN, kSquare, false},        {"Zoom out", IDP_ZOOM_OUT, kSquare, false},
        {"Settings", IDP_SETTINGS, kSquare, false},      {"Add area", IDP_ADD_AREA, kBrush, false},
        {"Remove area", IDP_REMOVE_AREA, kBrush, false}, {"Undo", IDP_UNDO, kUndo, true},
    };
    for (const Button& b : buttons) {
        for (int step = 0; step < 3; ++step) {
            const ButtonImageIds ids = ButtonImages(b.image, step);
            struct Look {
                const char* name;
                int id;
                Gdiplus::ARGB plate;
            };
            // Disabled and focused are expected without a plate, like normal. The corner thus
            // catches a mix-up with pressed or hover, but not one among these three; the byte
            // comparisons after the loop deal with those.
            std::vector<Look> looks = {{"normal", ids.normal, kNoPlate},
                                       {"pressed", ids.pressed, kPressedPlate},
                                       {"hover", ids.hover, kHoverPlate},
                                       {"disabled", ids.disabled, kNoPlate},
                                       {"focused", ids.focused, kNoPlate}};
            // Slot 3 of the others is some other image's id.
            if (b.greyedLook)
                looks.push_back({"greyed", ImageId(b.image, step, IDP_SLOT_DISABLED), kNoPlate});
            for (const Look& l : looks) {
                const std::string where = Describe(b.name, step, l.name) + ", id " + std::to_string(l.id);
                const Png png = Find(l.id);
                // Stops the test, because the size and corner of a picture that wasn't found would
                // only add misleading failures.
                ASSERT_TRUE(png.found) << where << ": no PNG resource";
                EXPECT_EQ(png.width, b.sizes[step].width) << where;
                EXPECT_EQ(png.height, b.sizes[step].height) << where;
                EXPECT_EQ(png.corner, l.plate) << where << ": another look's picture";
            }
            const std::string normal = Find(ids.normal).bytes;
            // Focus has no picture of its own: its id must lead to exactly the bytes of the normal
            // look.
            EXPECT_EQ(Find(ids.focused).bytes, normal) << Describe(b.name, step, "focused");
            if (b.greyedLook) {
                // Greyed and normal have the same size and a transparent corner, so only their
                // bytes can show that slot 3 isn't the normal picture again.
                EXPECT_NE(Find(ImageId(b.image, step, IDP_SLOT_DISABLED)).bytes, normal)
                    << Describe(b.name, step, "greyed");
            }
            // Undo alone shows its greyed picture when disabled; Back's belongs to its second image set.
            const bool ownDisabledPicture = Find(ids.disabled).bytes != normal;
            // Comparing two booleans checks both directions: Undo's disabled picture must differ
            // from its normal one, and every other button's must be the same as its normal one.
            EXPECT_EQ(ownDisabledPicture, b.image == IDP_UNDO) << Describe(b.name, step, "disabled");
        }
    }
}

TEST_F(SniporaImages, EdgeToggleOfEachDpiHasThatDpisPictures) {
    struct Case {
        int dpi;
        Size size;  // 260x38 at 100 %, its height rounded up at 150 %
    };
    for (const Case& c : {Case{96, {260, 38}}, Case{120, {325, 48}}, Case{144, {390, 58}}}) {
        const int dpi = c.dpi;
        const int step = ImageStep(dpi);
        const ButtonImageIds ids = EdgeButtonImages(step);
        const struct {
            const char* look;
            int id;
            Gdiplus::ARGB plate;
        } looks[] = {{"normal", ids.normal, kFramePlate},
                     {"pressed", ids.pressed, kPressedPlate},
                     {"hover", ids.hover, kHoverPlate},
                     {"disabled", ids.disabled, kFramePlate},
                     {"focused", ids.focused, kFramePlate}};
        for (const auto& l : looks) {
            const std::string where = Describe("Edge", step, l.look) + " (" + std::to_string(dpi) + " dpi)";
            const Png png = Find(l.id);
            ASSERT_TRUE(png.found) << where << ": no PNG resource " << l.id;
            EXPECT_EQ(png.width, c.size.width) << where;
            EXPECT_EQ(png.height, c.size.height) << where;
            EXPECT_EQ(png.corner, l.plate) << where << ": another look's picture";
        }
        EXPECT_NE(Find(ids.pressed).bytes, Find(ids.hover).bytes) << dpi;
    }
}

// List pictures have no looks, so slot 0 is the only one asked for at each step.
TEST_F(SniporaImages, ShapeListPicturesOfEachStep) {
    constexpr Size kMarker[] = {{18, 18}, {23, 23}, {27, 27}};
    constexpr Size kEntry[] = {{32, 28}, {40, 35}, {48, 42}};
    for (int step = 0; step < 3; ++step) {
        const Png marker = Find(ImageId(IDP_LIST_MARKER, step, 0));
        ASSERT_TRUE(marker.found) << "marker at step " << step;
        EXPECT_EQ(marker.width, kMarker[step].width) << "marker at step " << step;
        EXPECT_EQ(marker.height, kMarker[step].height) << "marker at step " << step;
        std::string seen[3];
        for (const int entry : {IDP_LIST_RECTANGLE, IDP_LIST_ELLIPSE, IDP_LIST_FREE_FORM}) {
            const Png png = Find(ImageId(entry, step, 0));
            // The array position is the distance from the rectangle's id. The three base ids must
            // therefore be consecutive, with the rectangle first, for it to stay within seen.
            const int index = entry - IDP_LIST_RECTANGLE;
            ASSERT_TRUE(png.found) << "entry " << index << " at step " << step;
            EXPECT_EQ(png.width, kEntry[step].width) << "entry " << index << " at step " << step;
            EXPECT_EQ(png.height, kEntry[step].height) << "entry " << index << " at step " << step;
            seen[index] = png.bytes;
        }
        // All three pairs are needed: the first and last entries could be the same picture while
        // both differ from the middle one.
        EXPECT_NE(seen[0], seen[1]) << step;
        EXPECT_NE(seen[1], seen[2]) << step;
        EXPECT_NE(seen[0], seen[2]) << step;
    }
}

#endif  // _WIN32

}  // namespace
