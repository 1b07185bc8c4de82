/*
 * Finds non-overlapping occurrences of a byte pattern in a buffer with Boyer-Moore-Horspool, where
 * the cursor stands at the pattern's last byte and jumps by a 256-entry shift table. The table is
 * rebuilt lazily after the pattern or case mode changes, and TFileSearch supplies the buffer from
 * a mapped file. FindFirst places the cursor, so FindNext on a fresh buffer finds nothing.
 */
#include "engine/walk/Searches.h"

#include <cctype>

TBaseSearch::TBaseSearch()
{
    for (int b = 0; b < 256; ++b)
        lowerMap_[static_cast<size_t>(b)] = static_cast<unsigned char>(std::tolower(b));
}

void TBaseSearch::SetCaseSensitive(bool value)
{
    if (value == caseSensitive_)
        return;
    caseSensitive_ = value;
    // Only a real change invalidates the table; FindNext rebuilds it on demand.
    tablesBuilt_ = false;
}

void TBaseSearch::SetPattern(const std::string& value)
{
    if (value == pattern_)
        return;
    pattern_ = value;
    tablesBuilt_ = false;
}

void TBaseSearch::Reset()
{
    bufStart_ = cursor_ = bufEnd_ = nullptr;
    bufLen_ = 0;
}

void TBaseSearch::SetBuffer(const unsigned char* data, uint64_t length)
{
    Reset();
    if (!data || length == 0)
        return;
    bufStart_ = data;
    bufLen_ = length;
    bufEnd_ = data + length;
}

void TBaseSearch::BuildTables()
{
    const uint64_t patLen = pattern_.size();
    if (patLen == 0)
        return;
    skip_.fill(patLen);
    const auto* pat = reinterpret_cast<const unsigned char*>(pattern_.data());
    // Each byte but the last shifts by its distance from the pattern's end, with the rightmost
    // occurrence winning: "abca" gives a→3, b→2, c→1.
    for (uint64_t j = 0; j + 1 < patLen; ++j)
        skip_[key(pat[j])] = patLen - 1 - j;
    const unsigned char last = key(pat[patLen - 1]);
    lastShift_ = skip_[last];
    // A zero shift tells FindNext to compare here, and the last byte's old shift (3 for "abca") is
    // used after a failed compare.
    skip_[last] = 0;
    tablesBuilt_ = true;
}

int64_t TBaseSearch::FindFirst()
{
    cursor_ = bufStart_ ? bufStart_ + (pattern_.empty() ? 0 : pattern_.size() - 1) : nullptr;
    return FindNext();
}

int64_t TBaseSearch::FindNext()
{
    if (!tablesBuilt_)
        BuildTables();
    const uint64_t patLen = pattern_.size();
    // The cursor may stand past the end after a match; compare by distance, not by pointer.
    if (patLen == 0 || patLen > bufLen_ || !cursor_
        || static_cast<uint64_t>(cursor_ - bufStart_) >= bufLen_) {
        cursor_ = bufEnd_;
        return -1;
    }
    const auto* pat = reinterpret_cast<const unsigned char*>(pattern_.data());
    while (static_cast<uint64_t>(cursor_ - bufStart_) < bufLen_) {
        const uint64_t s = skip_[key(*cursor_)];
        if (s != 0) {
            // A shift this large leaves no room for a whole pattern before the end.
            if (s >= bufLen_ - static_cast<uint64_t>(cursor_ - bufStart_))
                break;
            cursor_ += s;
            continue;
        }
        const unsigned char* start = cursor_ - (patLen - 1);
        uint64_t k = 0;
        // The last byte already matched through its zero shift, so only the first patLen-1 bytes
        // are compared.
        while (k + 1 < patLen && key(start[k]) == key(pat[k]))
            ++k;
        if (k + 1 == patLen) {
            const auto offset = static_cast<int64_t>(start - bufStart_);
            const uint64_t left = bufLen_ - static_cast<uint64_t>(cursor_ - bufStart_);
            // Advancing a full pattern length keeps matches from overlapping.
            cursor_ = patLen >= left ? bufEnd_ : cursor_ + patLen;
            return offset;
        }
        if (lastShift_ >= bufLen_ - static_cast<uint64_t>(cursor_ - bufStart_))
            break;
        cursor_ += lastShift_;
    }
    cursor_ = bufEnd_;
    return -1;
}

void TFileSearch::SetFilename(const std::string& value)
{
    CloseFile();
    if (value.empty())
        return;
    SetFile(platform::ObjectRef(value), value);
}

void TFileSearch::SetFile(const platform::ObjectRef& file, const std::string& name)
{
    // Closing first means a failed mapping leaves no buffer and an empty name.
    CloseFile();
    if (!mapping_.open(file))
        return;
    SetBuffer(mapping_.data(), mapping_.size());
    filename_ = name;
}

void TFileSearch::CloseFile()
{
    Reset();
    mapping_.close();
    filename_.clear();
}
