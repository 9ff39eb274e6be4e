// Every text the Linux tool can show has its English entry in
// linux/po/en.po, with the same placeholders, and the catalogue holds no
// text that is gone. The texts are read from the texts files themselves,
// so a text added there without English fails here, naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "linux/cli/message_catalogue.h"
#include "linux/cli/translation.h"
#include "tests/support/scratch_files.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;

// One text as read from a texts file: the file it came from, relative to the source folder, the
// constant's name, and its value with the literal escapes turned into characters. The value is the
// key the English catalogue is searched by.
struct NamedText {
    std::string file;
    std::string name;
    std::string text;
};

// Reads `inline constexpr std::string_view kName = "..." "...";` the way
// the texts files write them: plain literals with simple escapes,
// comments anywhere between. Anything else fails the test, so no text is
// skipped unseen.
class TextsFileReader {
public:
    TextsFileReader(std::string file, std::string source)
        : file_(std::move(file)), source_(std::move(source)) {}

    // pos_ is shared with Literals and Literal, so after one value is read the next search for the
    // declaration starts at that value's ';', not at the top. The name ends at the first space or
    // '='; for example `kHelp = "a" "b";` yields the name kHelp and the text ab.
    std::vector<NamedText> Read() {
        constexpr std::string_view kDeclaration = "inline constexpr std::string_view ";
        std::vector<NamedText> texts;
        for (pos_ = source_.find(kDeclaration); pos_ != std::string::npos;
             pos_ = source_.find(kDeclaration, pos_)) {
            pos_ += kDeclaration.size();
            const std::size_t name_end = source_.find_first_of(" =", pos_);
            NamedText text{file_, source_.substr(pos_, name_end - pos_), {}};
            // Moves one past the '=', so Literals starts on whitespace or on the first quote.
            pos_ = source_.find('=', name_end) + 1;
            text.text = Literals(text.name);
            texts.push_back(std::move(text));
        }
        return texts;
    }

private:
    // The concatenated literals up to the ';'.
    std::string Literals(const std::string& name) {
        std::string text;
        while (pos_ < source_.size()) {
            const char c = source_[pos_];
            if (c == ';') return text;
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (source_.compare(pos_, 2, "//") == 0) {
                // At the end of a source with no final newline, find gives npos, which ends the
                // loop and reports the declaration as having no end.
                pos_ = source_.find('\n', pos_);
            } else if (c == '"') {
                text += Literal(name);
            } else {
                ADD_FAILURE() << file_ << ": " << name << " is not written as plain string "
                              << "literals; this test cannot read it";
                return text;
            }
        }
        ADD_FAILURE() << file_ << ": " << name << " has no end";
        return text;
    }

    // Called with pos_ on the opening quote; returns with pos_ one past the closing quote. Only
    // \n, \t, \\, \" and \' are understood; for example the source a\tb gives a, a tab and b. An
    // unknown escape is reported and its character left out.
    std::string Literal(const std::string& name) {
        std::string text;
        for (++pos_; pos_ < source_.size() && source_[pos_] != '"'; ++pos_) {
            if (source_[pos_] != '\\') {
                text += source_[pos_];
                continue;
            }
            const char escaped = source_[++pos_];
            switch (escaped) {
                case 'n':
                    text += '\n';
                    break;
                case 't':
                    text += '\t';
                    break;
                case '\\':
                case '"':
                case '\'':
                    text += escaped;
                    break;
                default:
                    ADD_FAILURE() << file_ << ": " << name << " uses the escape \\" << escaped
                                  << ", which this test does not read";
            }
        }
        ++pos_;
        return text;
    }

    std::string file_;
    std::string source_;
    std::size_t pos_ = 0;
};

// Reads the six texts files from the folder named by BRINLO_SOURCE_DIR and joins their texts in
// the order listed. A texts file that is not in this list is not checked at all.
std::vector<NamedText> TextsOfTheTool() {
    std::vector<NamedText> texts;
    for (const char* file : {"core/texts.h", "core/boot_chain_texts.h", "fat/fat_texts.h",
                             "linux/linux_texts.h", "linux/boot/efi_texts.h",
                             "linux/boot/menu_module_texts.h"}) {
        TextsFileReader reader(file, test::ReadAll(fs::path(BRINLO_SOURCE_DIR) / file));
        const auto read = reader.Read();
        texts.insert(texts.end(), read.begin(), read.end());
    }
    return texts;
}

// Each {...} span, braces included, goes into a multiset, so a placeholder used twice must be used
// twice in the English as well: "{a} of {a}" gives {a} and {a}. An unclosed '{' ends the scan.
std::multiset<std::string> Placeholders(std::string_view text) {
    std::multiset<std::string> names;
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open);
        if (close == std::string_view::npos) break;
        names.insert(std::string(text.substr(open, close - open + 1)));
    }
    return names;
}

// The entry to add to en.po, with its English still to write.
std::string PoEntry(const NamedText& text) {
    // Backslash and quote get a backslash and a newline becomes \n, the reverse of what Literal
    // does, so the printed msgid is ready to paste; a tab stays a raw character. For example a"b
    // is written as a\"b.
    std::string quoted;
    for (const char c : text.text) {
        if (c == '\\' || c == '"') quoted += '\\';
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    std::ostringstream entry;
    entry << "#. " << text.name << " (" << text.file << ")\nmsgid \"" << quoted
          << "\"\nmsgstr \"\"\n";
    return entry.str();
}

class CatalogueCoverageTest : public ::testing::Test {
protected:
    // A fatal ASSERT here keeps the test body from running, so no test runs against a catalogue
    // that failed to load.
    void SetUp() override {
        auto loaded =
            MessageCatalogue::Load(CatalogueFile(BRINLO_BUILD_LOCALE_DIR, Language::kEnglish));
        ASSERT_TRUE(loaded) << loaded.error();
        catalogue_ = std::move(*loaded);
        texts_ = TextsOfTheTool();
    }
    MessageCatalogue catalogue_;
    std::vector<NamedText> texts_;
};

TEST_F(CatalogueCoverageTest, ReadsTheTextsFiles) {
    // A reader that found nothing would pass everything below.
    EXPECT_GT(texts_.size(), 50u);
    const auto help = std::ranges::find(texts_, std::string("kHelp"), &NamedText::name);
    ASSERT_NE(help, texts_.end());
    // The texts are written in Chinese; the English comes only from en.po.
    EXPECT_TRUE(help->text.starts_with("用法：brinlo-usb [选项] TARGET\n\n"));
}

TEST_F(CatalogueCoverageTest, EveryTextHasItsEnglishWithTheSamePlaceholders) {
    // Every missing entry is gathered into one message, ready to paste into en.po, instead of one
    // failure per text.
    std::string missing;
    for (const NamedText& text : texts_) {
        const auto english = catalogue_.Find(text.text);
        if (!english) {
            missing += '\n';
            missing += PoEntry(text);
            continue;
        }
        EXPECT_EQ(Placeholders(*english), Placeholders(text.text))
            << text.name << " (" << text.file << ")";
    }
    EXPECT_TRUE(missing.empty()) << "Texts without English; add them to linux/po/en.po:\n"
                                 << missing;
}

TEST_F(CatalogueCoverageTest, TheCatalogueHoldsOnlyTextsThatExist) {
    // The views point into texts_, which lives as long as this test.
    std::set<std::string_view> known;
    for (const NamedText& text : texts_) known.insert(text.text);
    for (const std::string_view original : catalogue_.Originals()) {
        EXPECT_TRUE(known.contains(original))
            << "linux/po/en.po translates a text that is in no texts file:\n"
            << original;
    }
}

}  // namespace
}  // namespace brinlo::linux_port
