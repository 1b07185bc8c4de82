// The order of the result list's name and stream columns: case-insensitive and friendly to the
// user's language, so that "a", "Ä" and "b" sort in that order. Letters are compared by their
// base letter first (accents and case ignored), then by accent; two texts that still tie are
// ordered by their bytes, so the order is total and a sort is stable in its result.
#pragma once

#include <string>
#include <string_view>

// Negative, 0 or positive, like strcmp. Texts are UTF-8; bytes that are not valid UTF-8 compare
// by their value after every character.
int CompareTextIgnoreCase(std::string_view a, std::string_view b);

// Appends to `key` a key whose byte order is the first level of CompareTextIgnoreCase (letters by
// their base letter, case and accents ignored): where two keys differ, their order is the order
// of the texts. Equal keys leave the texts to CompareTextIgnoreCase. Sorting many texts by keys
// made once is much faster than decoding both texts in every comparison.
void AppendPrimarySortKey(std::string_view s, std::string& key);

// The text with every letter in lower case (UTF-8; invalid bytes stay as they are). File masks
// and names are compared this way when case does not count.
std::string LowerCaseText(std::string_view s);
