// A compiled gettext catalogue (.mo, as msgfmt writes it): the original
// texts and their translations.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brinlo::linux_port {

class MessageCatalogue {
public:
    // Reads the whole file; the error says what is wrong with it.
    static std::expected<MessageCatalogue, std::string> Load(const std::filesystem::path& file);
    static std::expected<MessageCatalogue, std::string> Parse(std::string_view bytes);

    // The translation of `original`; none for a text the catalogue does not
    // translate (absent, or with an empty translation, as gettext treats it).
    std::optional<std::string_view> Find(std::string_view original) const;

    // Every original text but the header entry, in order.
    std::vector<std::string_view> Originals() const;

private:
    std::map<std::string, std::string, std::less<>> translations_;
};

}  // namespace brinlo::linux_port
