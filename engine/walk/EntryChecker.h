// What a walk asks about each entry besides listing it (the store's stream query): the question
// is put apart from the walk's order, so that it can be answered ahead of the entry's event and on
// another thread (WalkAhead).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/FileSystem.h"

// What the check of one entry leaves for the entry's event.
class TCheckedEntry {
public:
    virtual ~TCheckedEntry() = default;
};

// Examines entries apart from the walk's order. Each thread of a walk has its own checker.
class TEntryChecker {
public:
    virtual ~TEntryChecker() = default;
    // Path: the listed folder's path, ending in the separator. Null when there is nothing to keep.
    virtual std::unique_ptr<TCheckedEntry> Check(const std::string& Path,
                                                 const platform::DirEntry& Entry) = 0;
};
using tNewChecker = std::function<std::unique_ptr<TEntryChecker>()>;
