#include "snipora/logic/SpareBuffers.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace edge {

namespace {

// Kept storage, most recently given last. Both element types share one byte budget.
struct Stock {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<std::vector<uint32_t>> words;
    size_t kept = 0;
};

Stock& TheStock() {
    static Stock* stock = new Stock;  // never destroyed: usable until the process ends
    return *stock;
}

template <typename T>
size_t BytesOf(const std::vector<T>& v) {
    return v.capacity() * sizeof(T);
}

// Drops the oldest kept buffers until `more` bytes fit under the limit. Caller holds the lock.
// Returns the storage to free outside the lock.
void MakeRoom(Stock& s, size_t more, std::vector<std::vector<uint8_t>>& freeBytes,
              std::vector<std::vector<uint32_t>>& freeWords) {
    while (s.kept + more > SpareBuffers::kKeptBytes && (!s.bytes.empty() || !s.words.empty())) {
        // Each list is oldest first; of the two oldest, the larger goes.
        if (!s.bytes.empty() && (s.words.empty() || BytesOf(s.bytes.front()) >= BytesOf(s.words.front()))) {
            s.kept -= BytesOf(s.bytes.front());
            freeBytes.push_back(std::move(s.bytes.front()));
            s.bytes.erase(s.bytes.begin());
        } else {
            s.kept -= BytesOf(s.words.front());
            freeWords.push_back(std::move(s.words.front()));
            s.words.erase(s.words.begin());
        }
    }
}

template <typename T>
std::vector<std::vector<T>>& ListOf(Stock& s);
template <>
std::vector<std::vector<uint8_t>>& ListOf<uint8_t>(Stock& s) {
    return s.bytes;
}
template <>
std::vector<std::vector<uint32_t>>& ListOf<uint32_t>(Stock& s) {
    return s.words;
}

template <typename T>
std::vector<T> Take(size_t size) {
    Stock& s = TheStock();
    std::vector<T> taken;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        auto& list = ListOf<T>(s);
        // The smallest kept buffer that holds `size`, the most recent of equals.
        size_t best = list.size();
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].capacity() >= size &&
                (best == list.size() || list[i].capacity() <= list[best].capacity()))
                best = i;
        }
        if (best != list.size()) {
            s.kept -= BytesOf(list[best]);
            taken = std::move(list[best]);
            list.erase(list.begin() + static_cast<ptrdiff_t>(best));
        }
    }
    taken.resize(size);  // within the capacity when kept: no allocation
    return taken;
}

template <typename T>
void GiveBack(std::vector<T>& buffer) noexcept {
    std::vector<T> given = std::move(buffer);
    buffer = std::vector<T>();
    const size_t bytes = BytesOf(given);
    if (bytes == 0 || bytes > SpareBuffers::kKeptBytes)
        return;  // freed here
    Stock& s = TheStock();
    std::vector<std::vector<uint8_t>> freeBytes;
    std::vector<std::vector<uint32_t>> freeWords;
    try {
        std::lock_guard<std::mutex> hold(s.lock);
        auto& list = ListOf<T>(s);
        MakeRoom(s, bytes, freeBytes, freeWords);
        list.push_back(std::move(given));  // may throw: the buffer is then freed below
        s.kept += bytes;
    } catch (...) {
    }
}

}  // namespace

std::vector<uint8_t> SpareBuffers::TakeBytes(size_t size) {
    return Take<uint8_t>(size);
}

std::vector<uint32_t> SpareBuffers::TakeWords(size_t size) {
    return Take<uint32_t>(size);
}

void SpareBuffers::Give(std::vector<uint8_t>& buffer) noexcept {
    GiveBack(buffer);
}

void SpareBuffers::Give(std::vector<uint32_t>& buffer) noexcept {
    GiveBack(buffer);
}

size_t SpareBuffers::Release() noexcept {
    Stock& s = TheStock();
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<std::vector<uint32_t>> words;
    size_t kept;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        bytes.swap(s.bytes);
        words.swap(s.words);
        kept = s.kept;
        s.kept = 0;
    }
    return kept;
}

size_t SpareBuffers::KeptBytes() noexcept {
    Stock& s = TheStock();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.kept;
}

}  // namespace edge
