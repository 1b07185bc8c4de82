// The order of the result store: one comparison per column of the result list. The name and
// streams columns compare texts as the user's language does (TextCompare), on a million entries
// too, so they sort by keys made once per entry rather than by decoding texts in every comparison.
#pragma once

#include <memory>
#include <vector>

class TFileObject;  // engine/FileObject.h

// 0 name, 1 date, 2 size, 3 attributes, 4 streams; any other column leaves the order. Nothing is
// moved before everything that may fail has been done: a sort that throws leaves the entries whole.
void sortEntries(std::vector<std::shared_ptr<TFileObject>>& entries, unsigned column, bool ascending);
