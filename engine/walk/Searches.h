// Byte-pattern search (Boyer-Moore-Horspool, one shift table by byte value), with or without
// regard to case, over a memory block (TBaseSearch) or a whole file mapped read-only
// (TFileSearch). The walker's content test uses it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/FileMapping.h"

class TBaseSearch {
public:
    TBaseSearch();
    virtual ~TBaseSearch() = default;

    bool GetCaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value);
    const std::string& GetPattern() const { return pattern_; }
    void SetPattern(const std::string& value);

    virtual void SetBuffer(const unsigned char* data, uint64_t length);
    // Offset of the first match, or -1.
    int64_t FindFirst();
    // Offset of the next match after the last one found (matches do not overlap), or -1.
    int64_t FindNext();

protected:
    void Reset();

private:
    void BuildTables();
    unsigned char key(unsigned char b) const { return caseSensitive_ ? b : lowerMap_[b]; }

    bool caseSensitive_ = false;
    std::string pattern_;
    const unsigned char* cursor_ = nullptr;  // lines up with the pattern's last byte
    const unsigned char* bufEnd_ = nullptr;
    bool tablesBuilt_ = false;
    uint64_t lastShift_ = 0;
    std::array<uint64_t, 256> skip_{};
    std::array<unsigned char, 256> lowerMap_{};
    const unsigned char* bufStart_ = nullptr;
    uint64_t bufLen_ = 0;
};

class TFileSearch : public TBaseSearch {
public:
    ~TFileSearch() override { CloseFile(); }

    const std::string& GetFilename() const { return filename_; }
    // Maps the file as the buffer; a file that is missing, empty, not a regular file or cannot
    // be mapped leaves no buffer, so every search gives -1.
    void SetFilename(const std::string& value);
    void SetFile(const platform::ObjectRef& file, const std::string& name);
    void CloseFile();

private:
    platform::FileMapping mapping_;
    std::string filename_;
};
