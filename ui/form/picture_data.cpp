#include "ui/form/picture_data.h"

#include <cstddef>

#include "ui/form/form_error.h"

namespace brinlo::form {

namespace {

// Letters and underscore are allowed anywhere, digits only after the first character, so "T1"
// passes and "1T" does not.
bool IsNameChar(std::uint8_t c, bool first) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return letter || (!first && c >= '0' && c <= '9');
}

[[noreturn]] void Refuse(const std::string& why) {
    throw FormError(0, "truncated picture: " + why);
}

}  // namespace

PictureData DecodePicture(std::span<const std::uint8_t> blob) {
    if (blob.empty()) Refuse("no class name");
    // The length is one byte, so a class name has at most 255 characters.
    const std::size_t name_size = blob[0];
    if (name_size == 0) throw FormError(0, "bad picture: empty class name");
    if (blob.size() < 1 + name_size) {
        Refuse("the class name needs " + std::to_string(name_size) + " bytes, " +
               std::to_string(blob.size() - 1) + " follow");
    }
    PictureData picture;
    for (std::size_t i = 0; i < name_size; ++i) {
        const std::uint8_t c = blob[1 + i];
        if (!IsNameChar(c, i == 0)) throw FormError(0, "bad picture: the class name is not a name");
        picture.class_name.push_back(static_cast<char>(c));
    }

    std::span<const std::uint8_t> rest = blob.subspan(1 + name_size);
    if (rest.size() < 4) Refuse("no room for the byte count of " + picture.class_name);
    // Little-endian: the bytes 10 00 00 00 give a count of 16.
    const std::uint32_t count = std::uint32_t{rest[0]} | std::uint32_t{rest[1]} << 8 |
                                std::uint32_t{rest[2]} << 16 | std::uint32_t{rest[3]} << 24;
    rest = rest.subspan(4);
    if (count > rest.size()) {
        Refuse(picture.class_name + " says " + std::to_string(count) + " bytes, " +
               std::to_string(rest.size()) + " follow");
    }
    // The count must cover the rest exactly; trailing bytes are refused rather than ignored.
    if (count < rest.size()) {
        throw FormError(0, "bad picture: " + std::to_string(rest.size() - count) +
                               " stray byte(s) after the " + picture.class_name + " data");
    }
    // Here rest holds exactly count bytes.
    picture.bytes.assign(rest.begin(), rest.end());
    return picture;
}

std::string CheckPicture(std::span<const std::uint8_t> blob) {
    try {
        // The decoded picture is dropped; only whether the parse throws matters.
        DecodePicture(blob);
        return {};
    } catch (const FormError& error) {
        // The reason string is the one DecodePicture would have thrown.
        return error.what();
    }
}

}  // namespace brinlo::form
