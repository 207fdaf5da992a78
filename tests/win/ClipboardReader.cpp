// Reads the clipboard the way another program would and writes what it found into a folder:
// formats.txt (one line per format in enumeration order: its number and name), and the data of
// "PNG" (png.bin), CF_DIBV5 (dibv5.bin), "GIF" (gif.bin) and CF_BITMAP as a 32-bit top-down
// pixel dump with a width/height prefix (bitmap.bin), and the clipboard owner's window handle
// in decimal (owner.txt). Exit code 0 when the clipboard opened.
//
// "--hold <ms> <folder>" instead keeps the clipboard open for that long, as a slow program
// would, writing held.txt into the folder once it holds it.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void WriteBytes(const std::wstring& path, const void* data, size_t size) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f)
        return;
    fwrite(data, 1, size, f);
    fclose(f);
}

void DumpGlobal(UINT format, const std::wstring& path) {
    HANDLE data = GetClipboardData(format);
    if (!data)
        return;
    const void* bytes = GlobalLock(data);
    if (!bytes)
        return;
    WriteBytes(path, bytes, GlobalSize(data));
    GlobalUnlock(data);
}

void DumpBitmap(const std::wstring& path) {
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info))
        return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = info.bmWidth;
    bi.bmiHeader.biHeight = -info.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned> pixels(2 + static_cast<size_t>(info.bmWidth) * info.bmHeight);
    pixels[0] = info.bmWidth;
    pixels[1] = info.bmHeight;
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, info.bmHeight, pixels.data() + 2, &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    WriteBytes(path, pixels.data(), pixels.size() * sizeof(unsigned));
}

int Hold(DWORD ms, const std::wstring& folder) {
    bool opened = false;
    for (int i = 0; i < 50 && !(opened = OpenClipboard(nullptr)); ++i)
        Sleep(20);
    if (!opened)
        return 1;
    WriteBytes(folder + L"held.txt", "held", 4);
    Sleep(ms);
    CloseClipboard();
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"--hold")
        return Hold(static_cast<DWORD>(_wtoi(argv[2])), std::wstring(argv[3]) + L"\\");
    if (argc < 2)
        return 2;
    const std::wstring folder = std::wstring(argv[1]) + L"\\";
    bool opened = false;
    for (int i = 0; i < 50 && !(opened = OpenClipboard(nullptr)); ++i)
        Sleep(20);
    if (!opened)
        return 1;
    std::wstring list;
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format)) {
        wchar_t name[128] = {};
        if (!GetClipboardFormatNameW(format, name, 128))
            name[0] = 0;
        list += std::to_wstring(format) + L" " + name + L"\n";
    }
    const std::string narrow(list.begin(), list.end());
    WriteBytes(folder + L"formats.txt", narrow.data(), narrow.size());
    DumpGlobal(RegisterClipboardFormatW(L"PNG"), folder + L"png.bin");
    DumpGlobal(RegisterClipboardFormatW(L"GIF"), folder + L"gif.bin");
    DumpGlobal(CF_DIBV5, folder + L"dibv5.bin");
    DumpBitmap(folder + L"bitmap.bin");
    const std::string owner = std::to_string(reinterpret_cast<uintptr_t>(GetClipboardOwner()));
    WriteBytes(folder + L"owner.txt", owner.data(), owner.size());
    CloseClipboard();
    return 0;
}
