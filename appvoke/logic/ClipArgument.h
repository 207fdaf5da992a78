#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The activation argument of the Orvo Clip store app:
//
//   tag ";" length ";" page-information picture
//
// The tag is fixed; the length counts the characters of the page information (decimal, no
// leading zeros) and is the only thing that separates it, semicolons and an arbitrary address
// included, from the picture (standard Base64 of the capture file, empty without one).
namespace appvoke {

inline constexpr wchar_t kClipTag[] = L"B60EED08-342E-461D-8520-C4A76A327254";
inline constexpr wchar_t kDefaultPageInformation[] = L"0;0;0;0;null;";
inline constexpr wchar_t kPaperArgument[] = L"StylusButton.Orvo.Paper";

// The longest page address passed on: the most a browser address bar takes (2083 characters).
// A longer address is left out as one that does not begin with "http" is: the information
// still carries the page's rectangle, and nothing has to hold or pass an address of unbounded
// size that a page (or a process posing as the browser) hands over.
inline constexpr size_t kMaxAddressChars = 2083;

// The largest capture file whose Base64 text goes into the argument: 48 MiB gives 64 Mi
// characters, far above any screen's PNG (a 7680 x 4320 screen of noise is about 100 MB
// unpacked; real screens pack to a few MB) and well inside what a 32-bit process can build
// (the file, its text and the argument come to about seven times the file). A larger file
// gives the empty picture, as a missing one does.
inline constexpr uint64_t kMaxPictureBytes = 48ull << 20;

// The browser content window found in front, in screen pixels, and the address its document
// reported.
struct BrowserPage {
    long left = 0;
    long top = 0;
    long width = 0;
    long height = 0;
    std::wstring_view address;
};

// "left;top;width;height;" followed by the address when it begins with "http" (so "https"
// too, letter case as written) and fits kMaxAddressChars. Without a page: the default
// information "0;0;0;0;null;".
std::wstring PageInformation(const std::optional<BrowserPage>& page);

// The whole argument for `information` and the Base64 text `picture`.
std::wstring ClipArgument(std::wstring_view information, std::wstring_view picture);

// Whether a capture file of `bytes` bytes goes into the argument.
inline bool PictureFits(uint64_t bytes) {
    return bytes <= kMaxPictureBytes;
}

}  // namespace appvoke
