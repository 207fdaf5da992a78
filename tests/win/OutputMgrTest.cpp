// The clip's outputs with the real GDI+ encoders, files and clipboard: what a user or another
// program finds after Save and Copy.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "framework/GdiplusSession.h"
#include "snipora/editor/OutputMgr.h"

namespace {

constexpr int kW = 200, kH = 150;
const RECT kClip{20, 10, 120, 90};  // 100 × 80

// The composed clip of an ellipse: the screen's pixels inside the ellipse inscribed in kClip,
// transparent white (0x00FFFFFF) everywhere else, as the clip manager leaves its result.
uint32_t ScreenPixel(int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(x * 7 & 0xFF) << 16 | static_cast<uint32_t>(y * 5 & 0xFF) << 8 |
           static_cast<uint32_t>((x + y) & 0xFF);
}
bool InEllipse(int x, int y) {
    const double cx = (kClip.left + kClip.right) / 2.0, cy = (kClip.top + kClip.bottom) / 2.0;
    const double rx = (kClip.right - kClip.left) / 2.0, ry = (kClip.bottom - kClip.top) / 2.0;
    const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}
uint32_t Expected(int x, int y) {  // clip coordinates
    const int sx = x + kClip.left, sy = y + kClip.top;
    return InEllipse(sx, sy) ? ScreenPixel(sx, sy) : 0x00FFFFFFu;
}

std::unique_ptr<Gdiplus::Bitmap> MakeComposedEllipse() {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(kW, kH, PixelFormat32bppARGB);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, kW, kH);
    bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data);
    for (int y = 0; y < kH; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
        for (int x = 0; x < kW; ++x) {
            const bool inside = x >= kClip.left && x < kClip.right && y >= kClip.top && y < kClip.bottom &&
                                InEllipse(x, y);
            row[x] = inside ? ScreenPixel(x, y) : 0x00FFFFFFu;
        }
    }
    bitmap->UnlockBits(&data);
    return bitmap;
}

std::vector<uint32_t> ReadPixels(const std::wstring& path, int* w, int* h, Gdiplus::PixelFormat* format = nullptr) {
    Gdiplus::Bitmap file(path.c_str());
    if (file.GetLastStatus() != Gdiplus::Ok)
        return {};
    *w = static_cast<int>(file.GetWidth());
    *h = static_cast<int>(file.GetHeight());
    if (format)
        *format = file.GetPixelFormat();
    std::vector<uint32_t> pixels(static_cast<size_t>(*w) * *h);
    Gdiplus::BitmapData data{};
    Gdiplus::Rect all(0, 0, *w, *h);
    file.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data);
    for (int y = 0; y < *h; ++y)
        memcpy(&pixels[static_cast<size_t>(y) * *w], static_cast<BYTE*>(data.Scan0) + y * data.Stride, *w * 4);
    file.UnlockBits(&data);
    return pixels;
}

std::wstring UnixPath(const std::wstring& windowsPath) {
    using Fn = char*(CDECL*)(LPCWSTR);
    auto fn = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!fn)
        return {};
    char* unix = fn(windowsPath.c_str());
    if (!unix)
        return {};
    std::string narrow(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return std::wstring(narrow.begin(), narrow.end());
}

// ImageMagick's "format width height" of a file (what `identify` reports), written by its
// `info:` coder so that no shell is needed.
std::string Identify(const std::wstring& path, const std::wstring& folder) {
    const std::wstring out = folder + L"identify.txt";
    DeleteFileW(out.c_str());
    // Wine does not wait for a Unix program it started: the result is polled for.
    testsupport::RunUnix(L"/usr/bin/convert " + UnixPath(path) + L" -format \"%m %w %h\" info:" + UnixPath(out));
    std::string result;
    testsupport::WaitFor([&] { return !(result = testsupport::ReadFileBytes(out)).empty(); }, 10000);
    return result;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// An empty folder of its own under the temporary folder (the tests create no subfolders).
std::wstring MakeFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + name + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const std::wstring& file : FilesIn(folder)) {
        SetFileAttributesW((folder + file).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW((folder + file).c_str());
    }
    return folder;
}

class OutputMgrTest : public testing::Test {
protected:
    static void SetUpTestSuite() { gdiplus_ = new GdiplusSession(); }
    static void TearDownTestSuite() {
        delete gdiplus_;
        gdiplus_ = nullptr;
    }
    void SetUp() override {
        source_ = MakeComposedEllipse();
        output_.SetSource(source_.get(), kClip);
        folder_ = MakeFolder(L"snip_output_test");
    }
    void TearDown() override { source_.reset(); }

    static GdiplusSession* gdiplus_;
    std::unique_ptr<Gdiplus::Bitmap> source_;
    COutputMgr output_;
    std::wstring folder_;
};
GdiplusSession* OutputMgrTest::gdiplus_ = nullptr;

TEST_F(OutputMgrTest, EncodersAreFoundByTheirExactMimeType) {
    CLSID clsid{};
    for (const wchar_t* mime : {L"image/png", L"image/jpeg", L"image/gif"})
        EXPECT_GE(COutputMgr::FindEncoderClsid(mime, &clsid), 0) << mime;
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
    int mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mismatches += pixels[y * w + x] != Expected(x, y);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(pixels[0] >> 24, 0u) << "corner outside the ellipse is transparent";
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
    for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 79}, {99, 79}}) {
        const uint32_t p = pixels[y * w + x];
        EXPECT_GE(p >> 16 & 0xFF, 240u) << x << "," << y;
        EXPECT_GE(p >> 8 & 0xFF, 240u);
        EXPECT_GE(p & 0xFF, 240u);
    }
    EXPECT_EQ(std::string(testsupport::ReadFileBytes(folder_ + L"clip.JPG"), 0, 2), "\xFF\xD8");
}

TEST_F(OutputMgrTest, AnUnknownExtensionIsSavedWithTheFiltersExtension) {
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
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    report = output_.WriteFile({target, savetarget::Format::Png});
    CloseHandle(held);
    EXPECT_EQ(report.outcome, COutputMgr::SaveOutcome::Failed);
    EXPECT_FALSE(report.error.empty());
    EXPECT_EQ(testsupport::ReadFileBytes(target), "old content");
    EXPECT_EQ(FilesIn(folder_), std::vector<std::wstring>{L"held.PNG"});

    // An empty clip.
    output_.SetSource(source_.get(), RECT{50, 50, 50, 90});
    report = output_.WriteFile({folder_ + L"empty.PNG", savetarget::Format::Png});
    EXPECT_EQ(report.outcome, COutputMgr::SaveOutcome::Failed);
    EXPECT_FALSE(testsupport::FileExists(folder_ + L"empty.PNG"));
}

TEST_F(OutputMgrTest, SavingOverAnExistingFileReplacesItWhole) {
    const std::wstring target = folder_ + L"clip.PNG";
    { std::ofstream(std::string(target.begin(), target.end()), std::ios::binary) << std::string(100000, 'x'); }
    ASSERT_EQ(output_.WriteFile({target, savetarget::Format::Png}).outcome, COutputMgr::SaveOutcome::Saved);
    int w = 0, h = 0;
    EXPECT_EQ(ReadPixels(target, &w, &h).size(), 8000u);
    EXPECT_EQ(FilesIn(folder_), std::vector<std::wstring>{L"clip.PNG"});
}

TEST_F(OutputMgrTest, CopyPutsFourFormatsInOrderThatAnotherProgramReads) {
    const std::wstring png = COutputMgr::TempFilePath(L"Cut.png");
    const std::wstring gifPath = COutputMgr::TempFilePath(L"Cut.gif");
    DeleteFileW(png.c_str());
    DeleteFileW(gifPath.c_str());
    ASSERT_TRUE(output_.CopyToClipboard());

    // Under Wine the clipboard's contents go with the process that put them there: the reader
    // runs while this process lives.
    const std::wstring folder = folder_.substr(0, folder_.size() - 1);
    ASSERT_EQ(testsupport::RunAndWait(testsupport::TestFolder() + L"clipboard_reader.exe", L"\"" + folder + L"\""), 0u);

    std::istringstream formats(testsupport::ReadFileBytes(folder_ + L"formats.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(formats, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1), "PNG");
    EXPECT_EQ(lines[1], std::to_string(CF_BITMAP) + " ");
    EXPECT_EQ(lines[2], std::to_string(CF_DIBV5) + " ");
    EXPECT_EQ(lines[3].substr(lines[3].find(' ') + 1), "GIF");

    EXPECT_EQ(testsupport::ReadFileBytes(folder_ + L"png.bin").substr(0, 8), "\x89PNG\r\n\x1a\n");
    const std::string pngFile = testsupport::ReadFileBytes(png);
    EXPECT_EQ(testsupport::ReadFileBytes(folder_ + L"png.bin").substr(0, pngFile.size()), pngFile);
    const std::string gifFile = testsupport::ReadFileBytes(gifPath);
    EXPECT_EQ(testsupport::ReadFileBytes(folder_ + L"gif.bin").substr(0, gifFile.size()), gifFile);
    EXPECT_EQ(Identify(gifPath, folder_), "GIF 100 80");

    // CF_DIBV5: our block with alpha (not one synthesised from the bitmap without it).
    const std::string dib = testsupport::ReadFileBytes(folder_ + L"dibv5.bin");
    ASSERT_GE(dib.size(), 124u + 100u * 80u * 4u);
    auto u32 = [&](size_t offset) { return *reinterpret_cast<const uint32_t*>(dib.data() + offset); };
    EXPECT_EQ(u32(52), 0xFF000000u);
    EXPECT_EQ(static_cast<int32_t>(u32(8)), 80);
    // Bottom-up: the clip's row y is stored at row 79 - y.
    auto dibPixel = [&](int x, int y) { return u32(124 + ((79 - y) * 100 + x) * 4); };
    EXPECT_EQ(dibPixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(dibPixel(50, 40), Expected(50, 40));
    EXPECT_EQ(dibPixel(10, 60), Expected(10, 60));

    // CF_BITMAP: white outside the shape, the clip inside.
    const std::string bitmap = testsupport::ReadFileBytes(folder_ + L"bitmap.bin");
    ASSERT_GE(bitmap.size(), 8u + 100u * 80u * 4u);
    auto bmp = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(bitmap.data() + 8 + (y * 100 + x) * 4) & 0xFFFFFF;
    };
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(bitmap.data()), 100u);
    EXPECT_EQ(bmp(0, 0), 0xFFFFFFu);
    EXPECT_EQ(bmp(50, 40), Expected(50, 40) & 0xFFFFFF);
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
            const uint32_t want = Expected(x, y) >> 24 ? Expected(x, y) : 0xFFFFFFFFu;
            for (int s : {0, 8, 16})
                total += std::abs(static_cast<int>(pixels[y * w + x] >> s & 0xFF) - static_cast<int>(want >> s & 0xFF));
        }
    EXPECT_LT(total / (8000.0 * 3), 8.0);
}

TEST_F(OutputMgrTest, TempPngIsTheClip) {
    const std::wstring path = COutputMgr::SaveTempPng(source_.get(), kClip);
    ASSERT_EQ(path, COutputMgr::TempFilePath(L"Cut.png"));
    int w = 0, h = 0;
    const auto pixels = ReadPixels(path, &w, &h);
    ASSERT_EQ(pixels.size(), 8000u);
    EXPECT_EQ(pixels[40 * 100 + 50], Expected(50, 40));
}

}  // namespace
