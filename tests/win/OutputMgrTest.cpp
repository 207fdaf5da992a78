// The clip's outputs with the real GDI+ encoders, files and clipboard: what a user or another
// program finds after Save and Copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <shlobj.h>

#include "TestSupport.h"
#include "common/ObserveApp.h"
#include "common/TempClipFiles.h"
#include "framework/GdiplusSession.h"
#include "snipora/editor/ClipboardOffer.h"
#include "snipora/editor/OutputMgr.h"
#include "snipora/logic/GifEncoder.h"
#include "snipora/logic/PngEncoder.h"
#include "tests/unit/GifEncoderCases.h"
#include "tests/unit/PngEncoderCases.h"

namespace {

// The clip lies strictly inside the 200 × 150 bitmap, 20 pixels from its left edge and 10 from its
// top, so code that forgets the clip's offset reads the wrong pixels. RECT's right and bottom are
// exclusive: 120 - 20 by 90 - 10 gives the 8000 pixels that the tests count.
constexpr int kW = 200, kH = 150;
const RECT kClip{20, 10, 120, 90};  // 100 × 80

// The composed clip of an ellipse: the screen's pixels inside the ellipse inscribed in kClip,
// transparent white (0x00FFFFFF) everywhere else, as the clip manager leaves its result.
uint32_t ScreenPixel(int x, int y) {
    // Opaque, with a colour that changes from each pixel to the next, so that a picture shifted by
    // one row or column is noticed. For (70, 50): red 490 & 0xFF = 0xEA, green 250 = 0xFA, blue
    // 120 = 0x78, together 0xFFEAFA78.
    return 0xFF000000u | static_cast<uint32_t>(x * 7 & 0xFF) << 16 | static_cast<uint32_t>(y * 5 & 0xFF) << 8 |
           static_cast<uint32_t>((x + y) & 0xFF);
}
bool InEllipse(int x, int y) {
    // With kClip the centre is (70, 50) and the radii are 50 and 40. The added 0.5 tests the
    // middle of the pixel, which keeps the shape symmetrical. The clip's corner (20, 10) gives
    // 0.99² + 0.9875², about 1.96, and so is outside.
    const double cx = (kClip.left + kClip.right) / 2.0, cy = (kClip.top + kClip.bottom) / 2.0;
    const double rx = (kClip.right - kClip.left) / 2.0, ry = (kClip.bottom - kClip.top) / 2.0;
    const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}
// Translates to screen coordinates before asking for the colour: (50, 40) in the clip is the
// ellipse's centre (70, 50) and gives 0xFFEAFA78, while (0, 0) is a corner and gives 0x00FFFFFF.
uint32_t Expected(int x, int y) {  // clip coordinates
    const int sx = x + kClip.left, sy = y + kClip.top;
    return InEllipse(sx, sy) ? ScreenPixel(sx, sy) : 0x00FFFFFFu;
}

std::unique_ptr<Gdiplus::Bitmap> MakeComposedEllipse() {
    // The format must be ARGB without premultiplication: a premultiplied pixel of alpha 0 has no
    // colour left, and the white that the tests expect under the transparency would be lost.
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(kW, kH, PixelFormat32bppARGB);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, kW, kH);
    bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data);
    for (int y = 0; y < kH; ++y) {
        // Rows are found through Stride, the distance in bytes that GDI+ reports for the locked
        // block, not through the width.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
        for (int x = 0; x < kW; ++x) {
            const bool inside =
                x >= kClip.left && x < kClip.right && y >= kClip.top && y < kClip.bottom && InEllipse(x, y);
            row[x] = inside ? ScreenPixel(x, y) : 0x00FFFFFFu;
        }
    }
    bitmap->UnlockBits(&data);
    return bitmap;
}

// Decodes a file to tightly packed ARGB, pixel (x, y) at index y * w + x. If the file can't be
// opened as an image the result is empty and the outputs keep their values, so callers start with
// w and h at 0 and check them or the size before they index.
std::vector<uint32_t> ReadPixels(const std::wstring& path, int* w, int* h, Gdiplus::PixelFormat* format = nullptr) {
    Gdiplus::Bitmap file(path.c_str());
    if (file.GetLastStatus() != Gdiplus::Ok)
        return {};
    *w = static_cast<int>(file.GetWidth());
    *h = static_cast<int>(file.GetHeight());
    // The format stored in the file, which the pixels no longer tell: the lock below asks for
    // 32-bit ARGB whatever the file holds, so a 24-bit JPEG arrives with alpha 255.
    if (format)
        *format = file.GetPixelFormat();
    // The cast comes before the multiplication, so the product is formed in size_t and not in int.
    std::vector<uint32_t> pixels(static_cast<size_t>(*w) * *h);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, *w, *h);
    file.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data);
    // Copied row by row because the locked block's stride need not equal w * 4, while the vector
    // has no gaps between rows.
    for (int y = 0; y < *h; ++y)
        memcpy(&pixels[static_cast<size_t>(y) * *w], static_cast<BYTE*>(data.Scan0) + y * data.Stride, *w * 4);
    file.UnlockBits(&data);
    return pixels;
}

std::wstring UnixPath(const std::wstring& windowsPath) {
    using Fn = char*(CDECL*)(LPCWSTR);
    // Looked up at run time because this export exists in Wine's kernel32 and not in that of
    // Windows; linking to it would keep the program from starting there.
    auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!fn)
        return {};
    char* unix = fn(windowsPath.c_str());
    if (!unix)
        return {};
    // Copied first because the buffer belongs to the caller and comes from the process heap, to
    // which it is returned with HeapFree.
    std::string narrow(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    // Widens byte by byte, which suits ASCII paths; a multi-byte UTF-8 character would become
    // several wide ones.
    return std::wstring(narrow.begin(), narrow.end());
}

// ImageMagick's "format width height" of a file (what `identify` reports), written by its
// `info:` coder so that no shell is needed.
std::string Identify(const std::wstring& path, const std::wstring& folder) {
    // The old result is deleted before the converter runs, otherwise the poll below would accept
    // the answer for an earlier picture at once.
    const std::wstring out = folder + L"identify.txt";
    DeleteFileW(out.c_str());
    // Wine does not wait for a Unix program it started: the result is polled for.
    testsupport::RunUnix(L"/usr/bin/convert " + UnixPath(path) + L" -format \"%m %w %h\" info:" + UnixPath(out));
    std::string result;
    // Stops at the first non-empty read. After 10 seconds without one the string stays empty, and
    // the caller's comparison fails.
    testsupport::WaitFor([&] { return !(result = testsupport::ReadFileBytes(out)).empty(); }, 10000);
    return result;
}

// Lists the names of the files directly in the folder, without paths and in the order the system
// returns them. The folder must end in a backslash, since the wildcard is appended as it is. A
// folder that is missing gives an empty list.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Skips subfolders, and with them the "." and ".." entries, which also carry the directory
        // attribute.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// An empty folder of its own under the temporary folder (the tests create no subfolders).
std::wstring MakeFolder(const wchar_t* name) {
    // The returned path ends in a backslash, which the tests rely on when they append file names.
    // CreateDirectoryW fails when an earlier test has already made the folder; that is expected,
    // and the loop then empties it.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const std::wstring& file : FilesIn(folder)) {
        // DeleteFileW refuses a read-only file, so the attribute is cleared first. Tests that
        // compare the whole list of files need a folder without leftovers.
        SetFileAttributesW((folder + file).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW((folder + file).c_str());
    }
    return folder;
}

// Gives each test a new composed ellipse as the source and an emptied folder. The output manager
// gets a plain pointer to the bitmap, so source_ has to stay alive for as long as output_ works
// with it.
class OutputMgrTest : public testsupport::GdiplusSuite {
protected:
    void SetUp() override {
        source_ = MakeComposedEllipse();
        output_.SetSource(source_.get(), kClip);
        folder_ = MakeFolder(L"snip_output_test");
    }
    // The order matters: releasing the prepared state after the bitmap is gone would unlock a
    // deleted object.
    void TearDown() override {
        output_.DropPrepared();  // it may hold the source locked
        source_.reset();
    }

    // Runs the clipboard reader on this test's folder; its formats.txt, one line per format.
    std::vector<std::string> ReadClipboard() {
        // Removes the results of an earlier reader run, so that a format missing this time can't
        // be mistaken for one found last time.
        for (const wchar_t* f : {L"formats.txt", L"png.bin", L"gif.bin", L"dibv5.bin", L"bitmap.bin", L"owner.txt"})
            DeleteFileW((folder_ + f).c_str());
        // The trailing backslash is cut off because the folder is passed in quotes: in a command
        // line, a backslash before the closing quote makes that quote part of the argument.
        const std::wstring folder = folder_.substr(0, folder_.size() - 1);
        // The clipboard's owner is a window of this thread: its messages are handled meanwhile,
        // as the editor's are (the formats are made when the reader asks for them).
        testsupport::Child reader;
        EXPECT_TRUE(
            testsupport::Start(reader, testsupport::TestFolder() + L"clipboard_reader.exe", L"\"" + folder + L"\""));
        // Polls with Wait(0) inside WaitFor instead of blocking on the reader. The reader waits
        // for this thread's window to supply a format, so a blocking wait here would leave the two
        // waiting for each other until the timeout.
        EXPECT_TRUE(testsupport::WaitFor([&] { return reader.Wait(0) != STILL_ACTIVE; }, 20000));
        EXPECT_EQ(reader.Wait(0), 0u);
        // A line is the format's number, a space and its name. Standard formats have no name, so
        // CF_DIBV5 appears as "17 " with the space at the end.
        std::istringstream formats(testsupport::ReadFileBytes(folder_ + L"formats.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(formats, line);)
            lines.push_back(line);
        return lines;
    }

    std::unique_ptr<Gdiplus::Bitmap> source_;
    COutputMgr output_;
    std::wstring folder_;
};

TEST_F(OutputMgrTest, EncodersAreFoundByTheirExactMimeType) {
    CLSID clsid{};
    for (const wchar_t* mime : {L"image/png", L"image/jpeg", L"image/gif"})
        EXPECT_GE(COutputMgr::FindEncoderClsid(mime, &clsid), 0) << mime;
    // The match covers the whole string and its case: neither a different spelling of the subtype
    // nor a mere beginning of it may select an encoder.
    EXPECT_EQ(COutputMgr::FindEncoderClsid(L"image/PNG", &clsid), -1);
    EXPECT_EQ(COutputMgr::FindEncoderClsid(L"image/pn", &clsid), -1);
}

TEST_F(OutputMgrTest, PngKeepsTheClipExactlyAndTransparentOutsideTheShape) {
    const auto report = output_.WriteFile({folder_ + L"clip.PNG", savetarget::Format::Png});
    ASSERT_EQ(report.outcome, COutputMgr::SaveOutcome::Saved) << std::string(report.error.begin(), report.error.end());
    int w = 0, h = 0;
    const auto pixels = ReadPixels(folder_ + L"clip.PNG", &w, &h);
    ASSERT_EQ(w, 100);
    ASSERT_EQ(h, 80);
    // Differences are counted and checked once, so a broken encoder gives one failure and not
    // thousands. The comparison includes the colour beneath transparent pixels, not just their
    // alpha.
    int mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mismatches += pixels[y * w + x] != Expected(x, y);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(pixels[0] >> 24, 0u) << "corner outside the ellipse is transparent";
    // Index 40 * 100 + 50 is the middle of the ellipse, which must be fully opaque.
    EXPECT_EQ(pixels[40 * w + 50] >> 24, 255u);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(FilesIn(folder_), std::vector<std::wstring>{L"clip.PNG"});
}

TEST_F(OutputMgrTest, JpegIsWhiteOutsideTheShape) {
    const auto report = output_.WriteFile({folder_ + L"clip.JPG", savetarget::Format::Jpeg});
    ASSERT_EQ(report.outcome, COutputMgr::SaveOutcome::Saved);
    int w = 0, h = 0;
    Gdiplus::PixelFormat format = 0;
    const auto pixels = ReadPixels(folder_ + L"clip.JPG", &w, &h, &format);
    ASSERT_EQ(w, 100);
    ASSERT_EQ(h, 80);
    EXPECT_EQ(format, PixelFormat24bppRGB);
    // The four corners lie outside the ellipse. JPEG is lossy, so near-white is accepted: at least
    // 240 of 255 in each channel.
    for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 79}, {99, 79}}) {
        const uint32_t p = pixels[y * w + x];
        EXPECT_GE(p >> 16 & 0xFF, 240u) << x << "," << y;
        EXPECT_GE(p >> 8 & 0xFF, 240u);
        EXPECT_GE(p & 0xFF, 240u);
    }
    // A JPEG stream starts with the bytes FF D8, which shows that the content matches the
    // extension.
    EXPECT_EQ(std::string(testsupport::ReadFileBytes(folder_ + L"clip.JPG"), 0, 2), "\xFF\xD8");
}

TEST_F(OutputMgrTest, AnUnknownExtensionIsSavedWithTheFiltersExtension) {
    // The second argument is the filter's index in the save dialog, here the one for JPEG. Its
    // extension is appended to the typed name and doesn't replace ".bmp", so a file the user may
    // already have under that name isn't touched.
    const auto target = savetarget::Resolve(folder_ + L"clip.bmp", 2);
    const auto report = output_.WriteFile(target);
    ASSERT_EQ(report.outcome, COutputMgr::SaveOutcome::Saved);
    EXPECT_EQ(report.path, folder_ + L"clip.bmp.JPG");
    EXPECT_FALSE(testsupport::FileExists(folder_ + L"clip.bmp"));
    EXPECT_EQ(testsupport::ReadFileBytes(report.path).substr(0, 2), "\xFF\xD8");
}

TEST_F(OutputMgrTest, FailuresAreReportedAndLeaveTheUsersFileWhole) {
    // A folder that does not exist.
    auto report = output_.WriteFile({folder_ + L"missing\\clip.PNG", savetarget::Format::Png});
    EXPECT_EQ(report.outcome, COutputMgr::SaveOutcome::Failed);
    EXPECT_FALSE(report.error.empty());

    // A target that another program holds open without sharing: the rename is refused, the
    // old content stays and no temporary file is left behind.
    const std::wstring target = folder_ + L"held.PNG";
    { std::ofstream(std::string(target.begin(), target.end()), std::ios::binary) << "old content"; }
    // Share mode 0 refuses any other open of the file, including the access needed to replace it,
    // for as long as this handle exists.
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    report = output_.WriteFile({target, savetarget::Format::Png});
    // Closed before the checks, because the exclusive handle would also keep this test from
    // reading the file's content below.
    CloseHandle(held);
    EXPECT_EQ(report.outcome, COutputMgr::SaveOutcome::Failed);
    EXPECT_FALSE(report.error.empty());
    EXPECT_EQ(testsupport::ReadFileBytes(target), "old content");
    EXPECT_EQ(FilesIn(folder_), std::vector<std::wstring>{L"held.PNG"});

    // An empty clip.
    output_.SetSource(source_.get(), RECT{50, 50, 50, 90});
    // The rectangle runs from 50 to 50, so its width is 0 although its height is 40. Such a clip
    // must fail without leaving a file under the target name.
    report = output_.WriteFile({folder_ + L"empty.PNG", savetarget::Format::Png});
    EXPECT_EQ(report.outcome, COutputMgr::SaveOutcome::Failed);
    EXPECT_FALSE(testsupport::FileExists(folder_ + L"empty.PNG"));
}

TEST_F(OutputMgrTest, SavingOverAnExistingFileReplacesItWhole) {
    // The old content is 100,000 bytes, more than the clip's 32,000 bytes of raw pixels, so the
    // new file is the shorter one and has to take the old one's place entirely.
    const std::wstring target = folder_ + L"clip.PNG";
    { std::ofstream(std::string(target.begin(), target.end()), std::ios::binary) << std::string(100000, 'x'); }
    ASSERT_EQ(output_.WriteFile({target, savetarget::Format::Png}).outcome, COutputMgr::SaveOutcome::Saved);
    int w = 0, h = 0;
    EXPECT_EQ(ReadPixels(target, &w, &h).size(), 8000u);
    EXPECT_EQ(FilesIn(folder_), std::vector<std::wstring>{L"clip.PNG"});
}

TEST_F(OutputMgrTest, CopyPutsFourFormatsInOrderThatAnotherProgramReads) {
    // Both files are deleted first, so that the comparisons further down see what this copy wrote
    // and not what an earlier test left.
    const std::wstring png = COutputMgr::TempFilePath(L"Cut.png");
    const std::wstring gifPath = COutputMgr::TempFilePath(L"Cut.gif");
    DeleteFileW(png.c_str());
    DeleteFileW(gifPath.c_str());
    ASSERT_TRUE(output_.CopyToClipboard());

    // Under Wine the clipboard's contents go with the process that put them there: the reader
    // runs while this process lives.
    const std::vector<std::string> lines = ReadClipboard();
    // More than four lines are allowed, since the system adds formats that it can synthesise from
    // the ones offered. The first four must be the program's own, in its order.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(testsupport::ReadFileBytes(folder_ + L"owner.txt"),
              std::to_string(reinterpret_cast<uintptr_t>(CClipboardOffer::Window())))
        << "the clipboard is owned by the offer's window";
    // "PNG" and "GIF" are registered formats whose numbers are assigned at run time, so their
    // names are compared; CF_BITMAP and CF_DIBV5 have fixed numbers and no name.
    EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1), "PNG");
    EXPECT_EQ(lines[1], std::to_string(CF_BITMAP) + " ");
    EXPECT_EQ(lines[2], std::to_string(CF_DIBV5) + " ");
    EXPECT_EQ(lines[3].substr(lines[3].find(' ') + 1), "GIF");

    EXPECT_EQ(testsupport::ReadFileBytes(folder_ + L"png.bin").substr(0, 8), "\x89PNG\r\n\x1a\n");
    const std::string pngFile = testsupport::ReadFileBytes(png);
    // Compared over the file's length alone, because a global memory block may be larger than the
    // data put into it.
    EXPECT_EQ(testsupport::ReadFileBytes(folder_ + L"png.bin").substr(0, pngFile.size()), pngFile);
    const std::string gifFile = testsupport::ReadFileBytes(gifPath);
    EXPECT_EQ(testsupport::ReadFileBytes(folder_ + L"gif.bin").substr(0, gifFile.size()), gifFile);
    EXPECT_EQ(Identify(gifPath, folder_), "GIF 100 80");

    // CF_DIBV5: our block with alpha (not one synthesised from the bitmap without it).
    const std::string dib = testsupport::ReadFileBytes(folder_ + L"dibv5.bin");
    // A BITMAPV5HEADER takes 124 bytes and the pixels follow it directly: 124 + 100 * 80 * 4 =
    // 32,124 bytes. The lambdas below read at fixed offsets, so the size has to be asserted first.
    ASSERT_GE(dib.size(), 124u + 100u * 80u * 4u);
    auto u32 = [&](size_t offset) { return *reinterpret_cast<const uint32_t*>(dib.data() + offset); };
    // Offset 52 of the header is the alpha mask. A block without it would tell the receiving
    // program that there is no transparency.
    EXPECT_EQ(u32(52), 0xFF000000u);
    // Offset 8 is the height; a positive value means that the bottom row is stored first.
    EXPECT_EQ(static_cast<int32_t>(u32(8)), 80);
    // Bottom-up: the clip's row y is stored at row 79 - y.
    auto dibPixel = [&](int x, int y) { return u32(124 + ((79 - y) * 100 + x) * 4); };
    // For the centre (50, 40) the row is 79 - 40 = 39 and the offset 124 + (39 * 100 + 50) * 4 =
    // 15,924. The pixel (10, 60) lies inside the ellipse but far from the middle, so an
    // upside-down picture would show a clearly different colour there.
    EXPECT_EQ(dibPixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(dibPixel(50, 40), Expected(50, 40));
    EXPECT_EQ(dibPixel(10, 60), Expected(10, 60));

    // CF_BITMAP: white outside the shape, the clip inside.
    const std::string bitmap = testsupport::ReadFileBytes(folder_ + L"bitmap.bin");
    // The reader's bitmap file has 8 bytes before the pixels, the first four being the width. The
    // rows run from the top, unlike those of the DIB above.
    ASSERT_GE(bitmap.size(), 8u + 100u * 80u * 4u);
    auto bmp = [&](int x, int y) {
        // The top byte is masked off because CF_BITMAP carries no agreed alpha; red, green and
        // blue are what count here.
        return *reinterpret_cast<const uint32_t*>(bitmap.data() + 8 + (y * 100 + x) * 4) & 0xFFFFFF;
    };
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(bitmap.data()), 100u);
    EXPECT_EQ(bmp(0, 0), 0xFFFFFFu);
    EXPECT_EQ(bmp(50, 40), Expected(50, 40) & 0xFFFFFF);
}

TEST_F(OutputMgrTest, WhatIsPastedIsTheClipAsItWasWhenCopied) {
    // The formats are made when asked for, from a copy: a change to the clip after Copy (a
    // brush stroke) does not reach them.
    ASSERT_TRUE(output_.CopyToClipboard());
    {
        Gdiplus::BitmapData data{};
        Gdiplus::Rect all(0, 0, static_cast<INT>(source_->GetWidth()), static_cast<INT>(source_->GetHeight()));
        // This also shows that Copy doesn't keep the source locked: GDI+ would refuse a second
        // lock.
        ASSERT_EQ(source_->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data), Gdiplus::Ok);
        for (UINT y = 0; y < data.Height; ++y)
            std::memset(static_cast<BYTE*>(data.Scan0) + y * data.Stride, 0x5A, data.Width * 4);
        source_->UnlockBits(&data);
    }
    // The list itself isn't needed. The call makes the other program ask for the formats, which
    // only now are made, after the source was overwritten.
    ReadClipboard();
    const std::string dib = testsupport::ReadFileBytes(folder_ + L"dibv5.bin");
    ASSERT_GE(dib.size(), 124u + 100u * 80u * 4u);
    auto dibPixel = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(dib.data() + 124 + ((79 - y) * 100 + x) * 4);
    };
    EXPECT_EQ(dibPixel(50, 40), Expected(50, 40));
    int w = 0, h = 0;
    const auto pixels = ReadPixels(COutputMgr::TempFilePath(L"Cut.png"), &w, &h);
    ASSERT_EQ(pixels.size(), 8000u);
    // The clip's centre as it was at the time of the copy, 0xFFEAFA78; had the changed source been
    // used, it would read 0x5A5A5A5A.
    EXPECT_EQ(pixels[40 * 100 + 50], Expected(50, 40));
}

// Declared here because the next test uses it before its definition.
std::vector<std::string> FormatNames(const std::vector<std::string>& lines);

TEST_F(OutputMgrTest, TheClipStaysOnTheClipboardAfterAHaltedProcess) {
    // A copy that nobody pasted yet is handed over before the halted process ends.
    const std::wstring instance = L"SnipCopyTest" + std::to_wstring(GetCurrentProcessId());
    // The name contains this process's id, and the child is started with the same one, so the
    // signal reaches that child and not other programs that observe shutdown events.
    CObserveApp signaller(instance.c_str());
    ASSERT_NE(signaller.UserShutdownEvent(), nullptr);
    const std::wstring folder = folder_.substr(0, folder_.size() - 1);
    testsupport::Child child;
    ASSERT_TRUE(testsupport::Start(child, testsupport::TestFolder() + L"save_halt_child.exe",
                                   L"\"" + folder + L"\" " + instance + L" --copy"));
    // The marker file tells that the child has copied; a halt sent earlier could end it with
    // nothing on the clipboard.
    ASSERT_TRUE(testsupport::WaitFor([&] { return testsupport::FileExists(folder_ + L"copied.txt"); }, 30000));
    SetEvent(signaller.UserShutdownEvent());
    EXPECT_EQ(child.Wait(30000), 0u);
    ResetEvent(signaller.UserShutdownEvent());

    // The child has exited by now, so what the reader finds can't be made on request any more and
    // must have been handed over in full.
    const std::vector<std::string> names = FormatNames(ReadClipboard());
    for (const char* format : {"PNG", "GIF"})
        EXPECT_NE(std::find(names.begin(), names.end(), format), names.end()) << format;
    EXPECT_NE(std::find(names.begin(), names.end(), std::to_string(CF_DIBV5)), names.end());
    EXPECT_EQ(testsupport::ReadFileBytes(folder_ + L"png.bin").substr(0, 8), "\x89PNG\r\n\x1a\n");
    const std::string dib = testsupport::ReadFileBytes(folder_ + L"dibv5.bin");
    // The child's clip is at least 320 × 200, larger than this fixture's, so the data can't come
    // from an earlier copy of the ellipse: 124 + 256,000 bytes against 32,124.
    EXPECT_GE(dib.size(), 124u + 320u * 200u * 4u);
    EXPECT_EQ(testsupport::ReadFileBytes(folder_ + L"png.bin")
                  .substr(0, testsupport::ReadFileBytes(COutputMgr::TempFilePath(L"Cut.png")).size()),
              testsupport::ReadFileBytes(COutputMgr::TempFilePath(L"Cut.png")));
}

TEST_F(OutputMgrTest, GifOfAPhotoLikeClipIsValidAndClose) {
    // More than 256 colours: the palette is built, not copied.
    ASSERT_TRUE(output_.PreparePngImage());
    const std::wstring path = folder_ + L"clip.gif";
    ASSERT_TRUE(output_.SaveGifFile(path));
    EXPECT_EQ(Identify(path, folder_), "GIF 100 80");
    int w = 0, h = 0;
    const auto pixels = ReadPixels(path, &w, &h);
    ASSERT_EQ(pixels.size(), 8000u);
    long total = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Transparent pixels are expected as opaque white, the others as they are.
            const uint32_t want = Expected(x, y) >> 24 ? Expected(x, y) : 0xFFFFFFFFu;
            // Goes through blue, green and red and leaves alpha out. The values are cast to int
            // because an unsigned difference would wrap around when the decoded channel is the
            // darker one.
            for (int s : {0, 8, 16})
                total += std::abs(static_cast<int>(pixels[y * w + x] >> s & 0xFF) - static_cast<int>(want >> s & 0xFF));
        }
    // The mean error per channel: 8000 pixels with 3 channels make 24,000 samples, so the sum must
    // stay below 192,000.
    EXPECT_LT(total / (8000.0 * 3), 8.0);
}

TEST_F(OutputMgrTest, TempPngIsTheClip) {
    // Called on the class with the bitmap and the rectangle as arguments, so it doesn't depend on
    // SetSource or on a prepared image.
    const std::wstring path = COutputMgr::SaveTempPng(source_.get(), kClip);
    ASSERT_EQ(path, COutputMgr::TempFilePath(L"Cut.png"));
    int w = 0, h = 0;
    const auto pixels = ReadPixels(path, &w, &h);
    ASSERT_EQ(pixels.size(), 8000u);
    EXPECT_EQ(pixels[40 * 100 + 50], Expected(50, 40));
}

// The clipboard's formats as the reader lists them: each line's name, or its number when it has
// no name.
std::vector<std::string> FormatNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        // "17 " has nothing after the space and becomes "17". A line without any space is kept
        // whole, since npos + 1 wraps to 0.
        const std::string name = line.substr(line.find(' ') + 1);
        names.push_back(name.empty() ? line.substr(0, line.find(' ')) : name);
    }
    return names;
}

void PutText(const wchar_t* text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The terminating null is included, as CF_UNICODETEXT requires: "what the user had" has 17
    // characters and takes 36 bytes.
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(GlobalLock(block), text, bytes);
    GlobalUnlock(block);
    // Once this succeeds the system owns the block, so it isn't freed here.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)))
        result = path;
    // Called on failure as well: the function asks its caller to free the pointer either way, and
    // freeing null does nothing.
    CoTaskMemFree(path);
    return result;
}

TEST_F(OutputMgrTest, TheGifEncodersFilesDecodeWithGdiplusToEveryPixel) {
    int n = 0;
    for (const auto& c : gifcases::All()) {
        const std::vector<uint8_t> file = gif::Encode(c.image);
        ASSERT_FALSE(file.empty()) << c.name;
        const std::wstring path = folder_ + L"case" + std::to_wstring(n++) + L".gif";
        // The unnamed stream is destroyed at the end of the statement, which closes the file
        // before ReadPixels opens it.
        std::ofstream(std::string(path.begin(), path.end()), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        int w = 0, h = 0;
        const auto pixels = ReadPixels(path, &w, &h);
        ASSERT_EQ(w, c.image.width) << c.name;
        ASSERT_EQ(h, c.image.height) << c.name;
        size_t mismatches = 0, first = 0;
        // The palette's entries are compared with alpha set, as GDI+ returns opaque pixels. The
        // counter is raised only for a pixel that differs, and its old value of 0 marks the first
        // one, whose index goes into the message.
        for (size_t i = 0; i < pixels.size(); ++i)
            if (pixels[i] != (c.image.palette[c.image.indices[i]] | 0xFF000000u) && mismatches++ == 0)
                first = i;
        EXPECT_EQ(mismatches, 0u) << c.name << ": first at pixel " << first;
    }
}

TEST_F(OutputMgrTest, ThePngEncodersFilesDecodeWithGdiplusToEveryPixelAndAlpha) {
    int n = 0;
    for (const auto& c : pngcases::All()) {
        // The stride is passed in bytes, four for each pixel. It is separate from the width, so a
        // case may have unused pixels at the end of its rows; c.at picks the expected pixel
        // accordingly.
        const std::vector<uint8_t> file =
            png::Encode(reinterpret_cast<const uint8_t*>(c.pixels.data()), c.width, c.height, c.stridePixels * 4);
        ASSERT_FALSE(file.empty()) << c.name;
        const std::wstring path = folder_ + L"case" + std::to_wstring(n++) + L".png";
        std::ofstream(std::string(path.begin(), path.end()), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        int w = 0, h = 0;
        const auto pixels = ReadPixels(path, &w, &h);
        ASSERT_EQ(w, c.width) << c.name;
        ASSERT_EQ(h, c.height) << c.name;
        size_t mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mismatches += pixels[static_cast<size_t>(y) * w + x] != c.at(x, y);
        EXPECT_EQ(mismatches, 0u) << c.name;
    }
}

TEST_F(OutputMgrTest, ABusyClipboardIsWaitedForBrieflyThenReportedAsFailure) {
    // Another program holds the clipboard open: for a moment (a viewer reading it), or for
    // longer than Copy waits. Copy succeeds in the first case; in the second it reports
    // failure and the clipboard keeps what it had.
    struct Case {
        DWORD holdMs;
        bool copied;
    };
    // 250 ms must fit into the time that Copy keeps trying, and 3000 ms must exceed it. Changing
    // Copy's patience beyond either bound makes this test fail.
    for (const Case& c : {Case{250, true}, Case{3000, false}}) {
        PutText(L"what the user had");
        DeleteFileW((folder_ + L"held.txt").c_str());
        testsupport::Child holder;
        const std::wstring folder = folder_.substr(0, folder_.size() - 1);
        ASSERT_TRUE(testsupport::Start(holder, testsupport::TestFolder() + L"clipboard_reader.exe",
                                       L"--hold " + std::to_wstring(c.holdMs) + L" \"" + folder + L"\""));
        // Copy may start only when the holder has the clipboard open; otherwise it could get there
        // first and succeed in both cases.
        ASSERT_TRUE(testsupport::WaitFor([&] { return testsupport::FileExists(folder_ + L"held.txt"); }, 10000));
        EXPECT_EQ(output_.CopyToClipboard(), c.copied) << "held for " << c.holdMs << " ms";
        // The holder must be gone before the clipboard is read, or the reader would meet the same
        // busy clipboard.
        EXPECT_EQ(holder.Wait(10000), 0u);
        const std::vector<std::string> names = FormatNames(ReadClipboard());
        const bool hasClip = std::find(names.begin(), names.end(), "PNG") != names.end();
        const bool hasText = std::find(names.begin(), names.end(), std::to_string(CF_UNICODETEXT)) != names.end();
        // Exactly one of the two may be there: a successful copy empties the clipboard and so
        // removes the text, and a failed one must not have emptied it.
        EXPECT_EQ(hasClip, c.copied) << "held for " << c.holdMs << " ms";
        EXPECT_EQ(hasText, !c.copied) << "held for " << c.holdMs << " ms";
    }
}

TEST_F(OutputMgrTest, CopyWritesItsFilesWhereTheUninstallStepDeletesThem) {
    // The deleters look in "Temp" below the local application-data folder; under Wine %TEMP% is
    // another folder, where nothing of Copy's may end up.
    const std::wstring localTemp = KnownFolder(FOLDERID_LocalAppData) + L"\\Temp\\";
    wchar_t temp[MAX_PATH] = {};
    ExpandEnvironmentStringsW(L"%TEMP%\\", temp, MAX_PATH);
    // Cleared in both places, so that a file found later was written by this copy, and a missing
    // one wasn't merely left over.
    for (const wchar_t* name : {L"Cut.png", L"Cut.gif"}) {
        DeleteFileW((localTemp + name).c_str());
        DeleteFileW((std::wstring(temp) + name).c_str());
    }
    ASSERT_TRUE(output_.CopyToClipboard());
    EXPECT_EQ(COutputMgr::TempFilePath(L"Cut.png"), localTemp + L"Cut.png");
    ReadClipboard();
    EXPECT_EQ(testsupport::ReadFileBytes(localTemp + L"Cut.png"), testsupport::ReadFileBytes(folder_ + L"png.bin"));
    EXPECT_EQ(testsupport::ReadFileBytes(localTemp + L"Cut.gif"), testsupport::ReadFileBytes(folder_ + L"gif.bin"));
    // Where %TEMP% is the local Temp folder itself, the files belong there and the check would
    // contradict the ones above. The comparison ignores case, as Windows paths do.
    if (_wcsicmp(temp, localTemp.c_str()) != 0) {
        EXPECT_FALSE(testsupport::FileExists(std::wstring(temp) + L"Cut.png"));
        EXPECT_FALSE(testsupport::FileExists(std::wstring(temp) + L"Cut.gif"));
    }
    DeleteTempClipFiles();
    EXPECT_FALSE(testsupport::FileExists(localTemp + L"Cut.png"));
    EXPECT_FALSE(testsupport::FileExists(localTemp + L"Cut.gif"));

    // The note app's copy goes to the same place.
    EXPECT_EQ(COutputMgr::SaveTempPng(source_.get(), kClip), localTemp + L"Cut.png");
    DeleteTempClipFiles();
    EXPECT_FALSE(testsupport::FileExists(localTemp + L"Cut.png"));
}

// What the file functions of this test program were asked to do, in order. The save code is
// linked into this program, so its calls go through this program's import table, where the
// test puts recorders in front of the real functions.
std::vector<std::wstring> g_fileCalls;
// The functions that the import table pointed at before. The recorders pass their calls on to
// them, so saving still works while it is watched.
decltype(&FlushFileBuffers) g_realFlush = nullptr;
decltype(&MoveFileExW) g_realMove = nullptr;

// A path without a separator is returned whole, since npos + 1 wraps to 0.
std::wstring NameOf(const std::wstring& path) {
    return path.substr(path.find_last_of(L"\\/") + 1);
}

// A flush gets just a handle, so the file's name is recovered from it; that lets the test match
// the flush with the source name of the later move.
BOOL WINAPI RecordFlush(HANDLE file) {
    wchar_t path[MAX_PATH] = {};
    GetFinalPathNameByHandleW(file, path, MAX_PATH, 0);
    g_fileCalls.push_back(L"flush " + NameOf(path));
    return g_realFlush(file);
}

BOOL WINAPI RecordMove(const wchar_t* from, const wchar_t* to, DWORD flags) {
    g_fileCalls.push_back(L"move " + NameOf(from) + L" " + NameOf(to));
    return g_realMove(from, to, flags);
}

// Points this program's import of kernel32's `name` at `replacement`; returns the function it
// pointed at before, null when there is no such import.
void* PatchImport(const char* name, void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The addresses in the image are offsets from its base. The list of imported modules ends with
    // an entry whose Name is 0.
    for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name; ++dll) {
        // OriginalFirstThunk is needed because it still refers to the names; the loader has
        // overwritten the FirstThunk entries with the functions' addresses.
        if (_stricmp(reinterpret_cast<const char*>(base + dll->Name), "kernel32.dll") != 0 || !dll->OriginalFirstThunk)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
        // Both arrays run in parallel: the entry that names a function has the same index as the
        // slot that holds its address.
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // A function imported by number has no name to compare, and its entry must not be read
            // as an offset.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0)
                continue;
            // The loader may leave the import table read-only, and writing to it would then crash,
            // so the slot is made writable for the change and gets its former protection back.
            DWORD protection = 0;
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &protection);
            void* previous = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection, &protection);
            return previous;
        }
    }
    return nullptr;
}

TEST_F(OutputMgrTest, ASavedFileIsFlushedToTheDiskBeforeItTakesTheUsersName) {
    // Without the flush, a power loss soon after the rename can leave the user's name on an
    // empty or partial file (the rename reaches the disk before the data).
    g_realFlush = reinterpret_cast<decltype(&FlushFileBuffers)>(
        PatchImport("FlushFileBuffers", reinterpret_cast<void*>(&RecordFlush)));
    g_realMove =
        reinterpret_cast<decltype(&MoveFileExW)>(PatchImport("MoveFileExW", reinterpret_cast<void*>(&RecordMove)));
    ASSERT_NE(g_realMove, nullptr) << "the save code no longer renames through MoveFileExW";
    if (!g_realFlush)
        g_realFlush = &FlushFileBuffers;  // not imported: the save never flushes
    for (const auto& [name, format] :
         {std::pair{L"flushed.PNG", savetarget::Format::Png}, std::pair{L"flushed.JPG", savetarget::Format::Jpeg}}) {
        g_fileCalls.clear();
        const auto report = output_.WriteFile({folder_ + name, format});
        EXPECT_EQ(report.outcome, COutputMgr::SaveOutcome::Saved);
        ASSERT_FALSE(g_fileCalls.empty());
        // The last call must be the rename to the user's name. As nothing follows it in the list,
        // a flush found anywhere in the list came before it.
        const std::wstring move = g_fileCalls.back();
        ASSERT_EQ(move.substr(move.rfind(L' ') + 1), name);
        // Cuts out the source name: "move " has 5 characters, so "move a.tmp flushed.PNG", whose
        // last space is at 10, gives the 5 characters "a.tmp". This relies on names without
        // spaces.
        const std::wstring temp = move.substr(5, move.rfind(L' ') - 5);
        const auto flush = std::find(g_fileCalls.begin(), g_fileCalls.end(), L"flush " + temp);
        EXPECT_NE(flush, g_fileCalls.end())
            << "the temporary file " << std::string(temp.begin(), temp.end()) << " was renamed without a flush";
    }
    // Puts the real functions back, so that the tests that run later in this program don't go
    // through the recorders.
    PatchImport("FlushFileBuffers", reinterpret_cast<void*>(g_realFlush));
    PatchImport("MoveFileExW", reinterpret_cast<void*>(g_realMove));
}

TEST_F(OutputMgrTest, AStrayTemporaryFileOfOursIsRemovedByTheNextSaveAndNothingElseIs) {
    // What a save cut short leaves behind, beside files that only look like it.
    struct Entry {
        const wchar_t* name;
        bool old;      // last written two minutes ago
        bool removed;  // by the next save into the folder
        bool directory = false;
        bool readOnly = false;
    };
    // A name qualifies only if it matches exactly, including case: the prefix, eight hexadecimal
    // digits, a hyphen, eight more and ".tmp". The entries that stay each break one condition: one
    // digit too few, a G among the digits, something before or after, different case, too recent,
    // a folder, or read-only.
    const Entry entries[] = {
        {L"~Snipora-save-00001234-00000001.tmp", true, true},
        {L"~Snipora-save-00001234-00000002.tmp", false, false},  // a save may still be writing it
        {L"~Snipora-save-0000123-00000003.tmp", true, false},
        {L"~snipora-save-00001234-00000004.tmp", true, false},
        {L"~Snipora-save-00001234-00000005.tmp.bak", true, false},
        {L"~Snipora-save-0000123G-00000006.tmp", true, false},
        {L"~Snipora-save-00001234-00000007.TMP", true, false},
        {L"x~Snipora-save-00001234-00000008.tmp", true, false},
        {L"snp1A2B.tmp", true, false},
        {L"Cut.png", true, false},
        {L"~Snipora-save-00001234-00000009.tmp", true, false, true},
        {L"~Snipora-save-00001234-0000000A.tmp", true, false, false, true},
    };
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // The two 32-bit halves are joined to subtract, so that a borrow from the low half reaches the
    // high one.
    ULARGE_INTEGER twoMinutesAgo{};
    twoMinutesAgo.LowPart = now.dwLowDateTime;
    twoMinutesAgo.HighPart = now.dwHighDateTime;
    // FILETIME counts units of 100 nanoseconds, 10,000,000 to the second, so 120 seconds are
    // 1,200,000,000 units.
    twoMinutesAgo.QuadPart -= 120ull * 10000000ull;
    const FILETIME old{twoMinutesAgo.LowPart, twoMinutesAgo.HighPart};
    for (const Entry& e : entries) {
        const std::wstring path = folder_ + e.name;
        if (e.directory) {
            ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
            continue;
        }
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(f, "partial", 7, &written, nullptr);
        // Set after the write, which would itself move the last-write time to now and make the
        // file look recent.
        if (e.old)
            SetFileTime(f, &old, &old, &old);
        CloseHandle(f);
        if (e.readOnly)
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    }
    ASSERT_EQ(output_.WriteFile({folder_ + L"clip.PNG", savetarget::Format::Png}).outcome,
              COutputMgr::SaveOutcome::Saved);
    for (const Entry& e : entries)
        EXPECT_EQ(testsupport::FileExists(folder_ + e.name), !e.removed)
            << std::string(e.name, e.name + wcslen(e.name));
    // MakeFolder deletes files but no folders, so this one is removed here; left in place, it
    // would make CreateDirectoryW fail in the next run.
    RemoveDirectoryW((folder_ + L"~Snipora-save-00001234-00000009.tmp").c_str());
    SetFileAttributesW((folder_ + L"~Snipora-save-00001234-0000000A.tmp").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(OutputMgrTest, AHaltDuringASaveLetsTheSaveFinishAndStartsNoOther) {
    // A program that saves one full-screen clip after another observes the shutdown events of
    // an instance name of its own; the halt comes while it is writing its second file.
    const std::wstring instance = L"SnipOutputTest" + std::to_wstring(GetCurrentProcessId());
    CObserveApp signaller(instance.c_str());
    ASSERT_NE(signaller.UserShutdownEvent(), nullptr);
    const std::wstring folder = folder_.substr(0, folder_.size() - 1);
    testsupport::Child child;
    ASSERT_TRUE(testsupport::Start(child, testsupport::TestFolder() + L"save_halt_child.exe",
                                   L"\"" + folder + L"\" " + instance));
    // The halt is sent once the second save has its temporary file: between two saves it would
    // find no save under way (and rightly start none).
    const auto secondUnderWay = [&] {
        // The first file finished and the second not yet under its name: together with a temporary
        // file this means that the second save is being written.
        if (!testsupport::FileExists(folder_ + L"clip-1.PNG") || testsupport::FileExists(folder_ + L"clip-2.PNG"))
            return false;
        for (const std::wstring& name : FilesIn(folder_))
            if (name.rfind(L"~Snipora-save-", 0) == 0)
                return true;
        return false;
    };
    ASSERT_TRUE(testsupport::WaitFor(secondUnderWay, 30000));
    SetEvent(signaller.UserShutdownEvent());
    EXPECT_EQ(child.Wait(30000), 0u);
    ResetEvent(signaller.UserShutdownEvent());

    int w = 0, h = 0;
    // The size is that of a fully decodable 1920 × 1080 picture, so a truncated file that merely
    // has the right name wouldn't be enough.
    EXPECT_EQ(ReadPixels(folder_ + L"clip-2.PNG", &w, &h).size(), 1920u * 1080u) << "the save under way finished";
    EXPECT_FALSE(testsupport::FileExists(folder_ + L"clip-3.PNG")) << "no save started after the halt";
    for (const std::wstring& name : FilesIn(folder_))
        EXPECT_EQ(name.rfind(L"~Snipora-save-", 0), std::wstring::npos) << "temporary file left behind";
}

}  // namespace
