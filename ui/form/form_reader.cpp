/*
 * Parses a window description by recursive descent over a string_view: ReadTop demands the word
 * object, ReadObject reads a "name: Class" header and then loops over settings, nested objects and
 * 'end', and ReadProperty reads '=' and hands the value to ReadValue, which picks its kind from
 * the first character. Position and line number live in pos_ and line_; Next advances both, and
 * every error is thrown through Fail with the current line. The keywords object and end compare
 * without case; other names stay as written.
 */
#include "ui/form/form_reader.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace brinlo::form {

namespace {

// Deeper than any real window; keeps hostile input from exhausting the stack.
constexpr int kMaxDepth = 32;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A dot counts inside a word, so Font.Height reads as one name, but a word must start with a
// letter or underscore.
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '.'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// ASCII-only case folding, used for the keywords, so END and End also close an object.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Encodes one code point; U+4E2D, for example, becomes the three bytes E4 B8 AD. Callers pass at
// most one UTF-16 unit or a value built from a surrogate pair.
void AppendUtf8(std::string& out, char32_t c) {
    auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80) {
        put(u);
    } else if (u < 0x800) {
        put(0xC0 | u >> 6);
        put(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        put(0xE0 | u >> 12);
        put(0x80 | (u >> 6 & 0x3F));
        put(0x80 | (u & 0x3F));
    } else {
        put(0xF0 | u >> 18);
        put(0x80 | (u >> 12 & 0x3F));
        put(0x80 | (u >> 6 & 0x3F));
        put(0x80 | (u & 0x3F));
    }
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {
        // A UTF-8 byte-order mark is skipped so the first word can be object.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    FormObject ReadTop() {
        SkipSpace();
        if (!SameWord(Word(), "object")) Fail("expected 'object' at the start");
        FormObject top = ReadObject(0);
        SkipSpace();
        if (!AtEnd()) Fail("text after the final 'end'");
        return top;
    }

private:
    [[noreturn]] void Fail(const std::string& message) const { throw FormError(line_, message); }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // At the end Peek gives '\0', which no test accepts, so callers fall into their error branch.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    char Next() {
        // Only a '\n' counts a line, so CRLF and LF endings number alike; every call in this class
        // follows a Peek or AtEnd check that has shown a character.
        const char c = text_[pos_++];
        if (c == '\n') ++line_;
        return c;
    }

    void SkipSpace() {
        while (!AtEnd() && (IsBlank(Peek()) || Peek() == '\r' || Peek() == '\n')) Next();
    }

    // Each setting and object header stands on a line of its own.
    void EndOfLine(const std::string& after) {
        while (!AtEnd() && IsBlank(Peek())) Next();
        // Trailing blanks and the end of file are allowed; anything else fails, so "Left = 8 9"
        // fails after the value of Left.
        if (!AtEnd() && Peek() != '\r' && Peek() != '\n')
            Fail("expected end of line after " + after);
    }

    std::string Describe(char c) const {
        if (AtEnd()) return "end of file";
        if (c == '\n' || c == '\r') return "end of line";
        const auto byte = static_cast<unsigned char>(c);
        // Printable ASCII is quoted as a character, anything else is shown in hex, such as "byte
        // 0xE4".
        if (byte >= 0x20 && byte < 0x7F) return std::string("character '") + c + "'";
        static constexpr char kHex[] = "0123456789ABCDEF";
        return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
    }
    [[noreturn]] void Unexpected(const std::string& where) const {
        Fail("unexpected " + Describe(Peek()) + " " + where);
    }

    // A name, possibly dotted; empty when none starts here.
    std::string Word() {
        std::string word;
        if (!IsLetter(Peek())) return word;
        while (!AtEnd() && IsWordChar(Peek())) word.push_back(Next());
        return word;
    }

    FormObject ReadObject(int depth) {
        // The top object is depth 0, so an object at depth 33, the 34th in a chain, fails.
        if (depth > kMaxDepth) Fail("objects nested too deeply");
        FormObject object;
        object.line = line_;
        while (!AtEnd() && IsBlank(Peek())) Next();
        object.name = Word();
        if (object.name.empty()) Unexpected("where an object name belongs");
        while (!AtEnd() && IsBlank(Peek())) Next();
        if (Peek() != ':') Unexpected("after object " + object.name + " (expected ':')");
        Next();
        while (!AtEnd() && IsBlank(Peek())) Next();
        object.class_name = Word();
        if (object.class_name.empty()) Unexpected("where the class of " + object.name + " belongs");
        EndOfLine("object " + object.name + ": " + object.class_name);

        for (;;) {
            SkipSpace();
            if (AtEnd()) {
                Fail("missing 'end' of object " + object.name + " begun on line " +
                     std::to_string(object.line));
            }
            const std::string word = Word();
            if (word.empty()) Unexpected("where a setting, an object or 'end' belongs");
            if (SameWord(word, "end")) {
                EndOfLine("'end'");
                return object;
            }
            if (SameWord(word, "object")) {
                object.children.push_back(ReadObject(depth + 1));
                continue;
            }
            // Settings and children are kept in separate lists, so their order relative to each
            // other is not recorded.
            object.properties.push_back(ReadProperty(word));
        }
    }

    Property ReadProperty(std::string name) {
        Property property;
        property.line = line_;
        property.name = std::move(name);
        while (!AtEnd() && IsBlank(Peek())) Next();
        if (Peek() != '=') Unexpected("after " + property.name + " (expected '=')");
        Next();
        SkipSpace();
        property.value = ReadValue(property.name);
        // Picture data is checked as soon as it is read, so a bad picture is reported with its
        // line; an empty text from CheckPicture means no problem was found.
        if (property.name == "Picture.Data" || property.name.ends_with(".Picture.Data")) {
            const Bytes* blob = std::get_if<Bytes>(&property.value);
            if (!blob) throw FormError(property.line, property.name + " must be binary data");
            const std::string problem = CheckPicture(*blob);
            if (!problem.empty()) throw FormError(property.line, property.name + ": " + problem);
        }
        EndOfLine("the value of " + property.name);
        return property;
    }

    Value ReadValue(const std::string& name) {
        const char c = Peek();
        if (IsDigit(c) || c == '-' || c == '+' || c == '$') return ReadNumber();
        if (c == '\'' || c == '#') return ReadText();
        if (c == '[') return ReadSet();
        if (c == '{') return ReadBinary();
        if (IsLetter(c)) return Identifier{Word()};
        Unexpected("in the value of " + name);
    }

    std::int64_t ReadNumber() {
        std::string token;
        // Letters are gathered too, so 12abc fails as one bad number rather than leaving abc
        // behind for EndOfLine.
        while (!AtEnd() &&
               (IsWordChar(Peek()) || Peek() == '-' || Peek() == '+' || Peek() == '$')) {
            token.push_back(Next());
        }
        std::string_view digits = token;
        const bool negative = digits.starts_with('-');
        if (negative || digits.starts_with('+')) digits.remove_prefix(1);
        int base = 10;
        if (digits.starts_with('$')) {
            base = 16;
            digits.remove_prefix(1);
        }
        std::uint64_t magnitude = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
        // A negative value may reach 2^63 in magnitude, one more than a positive one.
        const std::uint64_t limit =
            negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
            magnitude > limit) {
            Fail("bad number '" + token + "'");
        }
        // -9223372036854775808 has a magnitude equal to the limit; it maps to INT64_MIN directly,
        // since negating 2^63 as int64 would overflow.
        if (negative) return magnitude == limit ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
        return static_cast<std::int64_t>(magnitude);
    }

    // Quoted pieces are taken as UTF-8; #NNN pieces are UTF-16 units, so a
    // character beyond the first plane comes as a surrogate pair.
    std::string ReadText() {
        std::string text;
        char32_t high = 0;  // a high surrogate waiting for its partner
        auto unpaired = [&] { Fail("unpaired surrogate in text"); };
        for (;;) {
            if (Peek() == '\'') {
                if (high) unpaired();
                Next();
                for (;;) {
                    // A quoted piece cannot run past the end of its line.
                    if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail("unterminated string");
                    const char c = Next();
                    // Bytes inside quotes are copied as they are, and a doubled quote stands for
                    // one: 'it''s' gives it's.
                    if (c != '\'') {
                        text.push_back(c);
                    } else if (Peek() == '\'') {
                        text.push_back(Next());
                    } else {
                        break;
                    }
                }
            } else if (Peek() == '#') {
                Next();
                const char32_t unit = ReadCharCode();
                // A high surrogate waits for the next # piece: #$D83D#$DE00 gives 0x10000 + (0x3D
                // << 10) + 0x200 = 0x1F600, encoded as four bytes.
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (high) unpaired();
                    high = unit;
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    if (!high) unpaired();
                    AppendUtf8(text, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                    high = 0;
                } else {
                    if (high) unpaired();
                    AppendUtf8(text, unit);
                }
            } else {
                // Between pieces on different lines stands a '+'.
                const std::size_t mark = pos_;
                const int mark_line = line_;
                SkipSpace();
                // No '+' follows: position and line are restored, so the line break stays for
                // EndOfLine and a later error keeps the right line number.
                if (Peek() != '+') {
                    pos_ = mark;
                    line_ = mark_line;
                    break;
                }
                Next();
                SkipSpace();
                // A '+' must be followed by another quoted or # piece; a trailing one fails.
                if (Peek() != '\'' && Peek() != '#') Unexpected("after '+' (expected more text)");
            }
        }
        if (high) unpaired();
        return text;
    }

    char32_t ReadCharCode() {
        std::string token;
        while (!AtEnd() && (IsWordChar(Peek()) || Peek() == '$')) token.push_back(Next());
        std::string_view digits = token;
        int base = 10;
        if (digits.starts_with('$')) {
            base = 16;
            digits.remove_prefix(1);
        }
        std::uint32_t code = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), code, base);
        // A code above 0xFFFF is not one UTF-16 unit, and the surrogate handling expects units.
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
            code > 0xFFFF) {
            Fail("bad character code '#" + token + "'");
        }
        return code;
    }

    NameSet ReadSet() {
        NameSet set;
        Next();  // '['
        SkipSpace();
        // An empty set [] is allowed, but a trailing comma as in [a,] fails because no name
        // follows it.
        if (Peek() == ']') {
            Next();
            return set;
        }
        for (;;) {
            SkipSpace();
            std::string name = Word();
            if (name.empty()) Unexpected("in a set (expected a name)");
            set.names.push_back(std::move(name));
            SkipSpace();
            if (Peek() == ']') {
                Next();
                return set;
            }
            if (Peek() != ',') Unexpected("in a set (expected ',' or ']')");
            Next();
        }
    }

    Bytes ReadBinary() {
        Bytes bytes;
        // Kept so that a missing '}' is reported where the data began, not at the end of the file.
        const int first_line = line_;
        Next();            // '{'
        int pending = -1;  // the high half of a byte in progress
        for (;;) {
            // Spaces and line breaks may fall anywhere, even between the two digits of a byte.
            SkipSpace();
            if (AtEnd()) throw FormError(first_line, "binary data without its closing '}'");
            const char c = Peek();
            if (c == '}') break;
            const int digit = HexDigit(c);
            if (digit < 0) Fail("bad hex: unexpected " + Describe(c) + " in binary data");
            Next();
            if (pending < 0) {
                pending = digit;
            } else {
                // The first digit is the high half: 4A gives 0x4A.
                bytes.push_back(static_cast<std::uint8_t>(pending << 4 | digit));
                pending = -1;
            }
        }
        if (pending >= 0) Fail("bad hex: odd number of digits in binary data");
        Next();  // '}'
        return bytes;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

}  // namespace

// Each call uses its own Reader; the tree holds its own copies of every string, so it outlives the
// description.
FormObject ReadForm(std::string_view description) { return Reader(description).ReadTop(); }

}  // namespace brinlo::form
