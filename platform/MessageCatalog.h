// A compiled GNU gettext catalog (.mo file) read into memory: the translation of each source text.
// Read by hand so that the language does not depend on the locales a machine has generated, and
// so that Windows reads the same file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

class MessageCatalog {
public:
    // Nothing when `bytes` is not a well-formed catalog (either byte order).
    static std::optional<MessageCatalog> parse(std::string bytes);

    // The translation of `source`, or `source` itself when the catalog has none. A text with a
    // plural form is found by its singular.
    std::string_view find(std::string_view source) const;

    size_t size() const { return translations_.size(); }

private:
    std::shared_ptr<const std::string> bytes_;  // the views below point into it, wherever a copy goes
    std::unordered_map<std::string_view, std::string_view> translations_;
};

}  // namespace platform
