/*
 * Builds the text handed to the clip app: the page information first, then the argument around it.
 */
#include "appvoke/logic/ClipArgument.h"

namespace appvoke {

std::wstring PageInformation(const std::optional<BrowserPage>& page) {
    if (!page)
        return kDefaultPageInformation;
    std::wstring info;
    for (long v : {page->left, page->top, page->width, page->height}) {
        info += std::to_wstring(v);
        info += L';';
    }
    // A rejected address leaves the four numbers standing, as in "0;0;800;600;".
    if (page->address.size() <= kMaxAddressChars && page->address.substr(0, 4) == L"http")
        info += page->address;
    return info;
}

std::wstring ClipArgument(std::wstring_view information, std::wstring_view picture) {
    // The default information "0;0;0;0;null;" gives 13 here; a reader takes that many characters
    // and treats the rest as the picture.
    const std::wstring length = std::to_wstring(information.size());
    std::wstring argument;
    argument.reserve(std::size(kClipTag) + length.size() + information.size() + picture.size() + 2);
    argument.append(kClipTag).append(L";").append(length).append(L";").append(information).append(picture);
    return argument;
}

}  // namespace appvoke
