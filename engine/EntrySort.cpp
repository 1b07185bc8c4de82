#include "engine/EntrySort.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/DateValue.h"
#include "engine/FileObject.h"
#include "engine/TextCompare.h"
#include "platform/Memory.h"

namespace {

// Many texts in one buffer: a million small strings of their own would cost more to allocate
// than to sort.
class TextArena {
public:
    TextArena(size_t count, size_t bytes)
    {
        // Reserved at once: growing by doubling would copy and touch fresh pages twice over.
        platform::reserveLarge(ends_, count);
        platform::reserveLarge(bytes_, bytes);
    }
    std::string& buffer() { return bytes_; }
    void endText() { ends_.push_back(bytes_.size()); }
    std::string_view operator[](size_t i) const
    {
        const size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }

private:
    std::string bytes_;
    std::vector<size_t> ends_;
};

// Up to 16 bytes of a key from `from` on, packed so that comparing the two numbers compares those
// bytes; a shorter key is padded with 0, which no key byte is.
std::pair<uint64_t, uint64_t> keyHead(std::string_view key, size_t from)
{
    uint64_t part[2] = {0, 0};
    for (size_t i = 0; i < 16 && from + i < key.size(); ++i)
        part[i / 8] |= uint64_t{static_cast<unsigned char>(key[from + i])} << (56 - 8 * (i % 8));
    return {part[0], part[1]};
}

// The name and streams columns compare texts in the user's language, which costs decoding both
// texts in every comparison: each entry's key is made once instead (AppendPrimarySortKey), and
// only entries whose keys tie are compared in full. The order is exactly the full comparison's.
// The bytes that follow what every key shares (the scanned folder, mostly) lie beside the entry's
// index, so most comparisons never leave that array.
void sortByText(std::vector<std::shared_ptr<TFileObject>>& items, bool ascending, bool byStreams)
{
    const size_t count = items.size();
    // Each text is behind two pointers (the entry, then its text), which cost more to follow than
    // the rest of the sort: they are followed once, a few entries ahead of their use, so that the
    // memory fetches several at a time.
    constexpr size_t Ahead = 16;
    std::vector<std::string_view> texts;
    platform::reserveLarge(texts, count);
    texts.resize(count);
    TextArena joined(byStreams ? count : 0, byStreams ? count * 24 : 0);  // a stream's raw name or two
    size_t textBytes = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i + Ahead < count)
            __builtin_prefetch(items[i + Ahead].get());
        if (byStreams) {
            for (const TStreamRecord& stream : items[i]->Streams)
                joined.buffer() += stream.RawName;
            joined.endText();
        } else {
            texts[i] = items[i]->FileName;
            textBytes += texts[i].size();
        }
    }
    if (byStreams) {
        for (size_t i = 0; i < count; ++i)
            texts[i] = joined[i];
        textBytes = joined.buffer().size();
    }
    TextArena keys(count, textBytes);  // a key is as long as its text where the text is ASCII
    for (size_t i = 0; i < count; ++i) {
        if (i + Ahead < count)
            __builtin_prefetch(texts[i + Ahead].data());
        AppendPrimarySortKey(texts[i], keys.buffer());
        keys.endText();
    }
    size_t shared = count ? keys[0].size() : 0;
    for (size_t i = 1; i < count && shared > 0; ++i) {
        const std::string_view first = keys[0].substr(0, shared), key = keys[i];
        shared = static_cast<size_t>(std::mismatch(first.begin(), first.end(), key.begin(), key.end()).first
                                     - first.begin());
    }

    struct Keyed {
        std::pair<uint64_t, uint64_t> head;
        size_t index;  // in items
    };
    std::vector<Keyed> order;
    platform::reserveLarge(order, count);
    for (size_t i = 0; i < count; ++i)
        order.push_back({keyHead(keys[i], shared), i});
    std::sort(order.begin(), order.end(), [&](const Keyed& a, const Keyed& b) {
        int r = a.head < b.head ? -1 : a.head > b.head ? 1 : 0;
        if (r == 0)
            r = keys[a.index].compare(keys[b.index]);
        if (r == 0)
            r = CompareTextIgnoreCase(texts[a.index], texts[b.index]);
        return ascending ? r < 0 : r > 0;
    });
    // Nothing is moved before everything that may fail has been done: the store stays whole. The
    // entries move along the cycles of the new order, in place.
    constexpr size_t Placed = ~size_t{0};
    for (size_t start = 0; start < count; ++start) {
        if (order[start].index == Placed)
            continue;
        std::shared_ptr<TFileObject> first = std::move(items[start]);
        size_t at = start;
        while (order[at].index != start) {
            const size_t from = std::exchange(order[at].index, Placed);
            items[at] = std::move(items[from]);
            at = from;
        }
        order[at].index = Placed;
        items[at] = std::move(first);
    }
}

}  // namespace

void sortEntries(std::vector<std::shared_ptr<TFileObject>>& entries, unsigned column, bool ascending)
{
    auto threeWay = [](auto a, auto b) { return a < b ? -1 : a > b ? 1 : 0; };
    auto sortWith = [&](auto compare) {
        std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
            const int r = compare(*a, *b);
            return ascending ? r < 0 : r > 0;
        });
    };
    switch (column) {
        case 0:
            return sortByText(entries, ascending, false);
        case 1:
            // A date that is not known is no number: it sorts before every known date.
            return sortWith([&](const TFileObject& a, const TFileObject& b) {
                const bool knownA = IsKnownDate(a.Date), knownB = IsKnownDate(b.Date);
                return knownA && knownB ? threeWay(DateInTimeOrder(a.Date), DateInTimeOrder(b.Date))
                                        : threeWay(knownA, knownB);
            });
        case 2:
            return sortWith(
                [&](const TFileObject& a, const TFileObject& b) { return threeWay(a.Size, b.Size); });
        case 3:
            return sortWith([&](const TFileObject& a, const TFileObject& b) {
                return threeWay(a.Attributes, b.Attributes);
            });
        case 4:
            return sortByText(entries, ascending, true);
        default:
            return;
    }
}
