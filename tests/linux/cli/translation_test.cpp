// The language the tool picks from the locale, and the compiled catalogues
// it reads, made here by the real msgfmt.
#include "linux/cli/translation.h"

#include <gtest/gtest.h>

#include "core/texts.h"
#include "core/translation.h"
#include "linux/linux_texts.h"
#include "linux/cli/message_catalogue.h"
#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

using test::ReadAll;
using test::RunTool;
using test::TempDir;
using test::WriteAll;

// Each LocaleVariables is filled by position as LC_ALL, LC_MESSAGES, LANG, LANGUAGE, as the case
// notes bear out. The first non-empty of the first three picks the locale. Unless that locale is C
// or POSIX, LANGUAGE is then searched for its first entry the tool speaks: "fr:en_GB:zh" gives
// English through en_GB, and "fr:de" falls back to the zh_CN locale. Only the code zh counts as
// Chinese, so "zho" gives English.
TEST(TranslationTest, PicksTheLanguageAsGettextReadsTheLocale) {
    struct Case {
        LocaleVariables locale;
        Language expected;
    };
    const Language zh = Language::kChinese;
    const Language en = Language::kEnglish;
    const Case cases[] = {
        {{"", "", "zh_CN.UTF-8", ""}, zh},
        {{"", "", "zh_TW.Big5", ""}, zh},
        {{"", "", "zh", ""}, zh},
        {{"", "zh_CN.UTF-8", "en_US.UTF-8", ""}, zh},   // LC_MESSAGES before LANG
        {{"C", "zh_CN.UTF-8", "zh_CN.UTF-8", ""}, en},  // LC_ALL before both
        {{"zh_CN.UTF-8", "", "C", ""}, zh},
        {{"", "", "en_GB.UTF-8", ""}, en},
        {{"", "", "de_DE.UTF-8", ""}, en},
        {{"", "", "zho", ""}, en},  // not the code zh
        {{"", "", "", ""}, en},     // nothing set: C
        {{"", "", "C.UTF-8", ""}, en},
        {{"", "", "POSIX", "zh_CN"}, en},           // LANGUAGE ignored under POSIX
        {{"", "", "C", "zh_CN:en"}, en},            // and under C
        {{"", "", "en_US.UTF-8", "zh_CN:en"}, zh},  // its first language we speak
        {{"", "", "zh_CN.UTF-8", "fr:en_GB:zh"}, en},
        {{"", "", "zh_CN.UTF-8", "fr:de"}, zh},  // none we speak: the locale
    };
    for (const Case& c : cases) {
        // The failure message prints all four variables, since the case alone does not show which
        // one decided.
        EXPECT_EQ(MessageLanguage(c.locale), c.expected)
            << "LC_ALL=" << c.locale.lc_all << " LC_MESSAGES=" << c.locale.lc_messages
            << " LANG=" << c.locale.lang << " LANGUAGE=" << c.locale.language;
    }
}

// Each test gets its own TempDir, so the .po and .mo files it compiles are gone when the test
// ends.
class CatalogueTest : public ::testing::Test {
protected:
    // Compiles `entries` (the body of a .po file) with msgfmt.
    std::filesystem::path Compile(const std::string& entries, const std::string& options = "") {
        // The names are fixed, so a second Compile in one test overwrites the file an earlier call
        // returned.
        const auto po = dir_ / "test.po";
        const auto mo = dir_ / "test.mo";
        // The header entry with the empty msgid declares UTF-8, which the Chinese msgids below
        // need.
        WriteAll(po,
                 "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" + entries);
        // The command goes through sh so that `options` can be empty or hold a flag. The paths are
        // single-quoted in case the temporary folder's name holds spaces.
        RunTool(
            {"sh", "-c", "msgfmt " + options + " -o '" + mo.string() + "' '" + po.string() + "'"});
        return mo;
    }
    TempDir dir_;
};

// msgfmt leaves out entries with an empty msgstr and fuzzy ones, so both must come back as
// nullopt. "已取" is a prefix of a real msgid and must not match it.
TEST_F(CatalogueTest, FindsWhatIsTranslatedAndNothingElse) {
    const std::string entries =
        "msgid \"已取消\"\nmsgstr \"Cancelled\"\n\n"
        "msgid \"第一行\\n第二行 {step}\"\nmsgstr \"line one\\nline {step}\"\n\n"
        "msgid \"未译\"\nmsgstr \"\"\n\n"
        "#, fuzzy\nmsgid \"存疑\"\nmsgstr \"doubtful\"\n";
    // The same entries are compiled in the default, big-endian and little-endian byte orders, and
    // Load must read all three alike.
    for (const std::string options : {"", "--endianness=big", "--endianness=little"}) {
        const auto catalogue = MessageCatalogue::Load(Compile(entries, options));
        ASSERT_TRUE(catalogue) << catalogue.error();
        EXPECT_EQ(catalogue->Find("已取消"), "Cancelled") << options;
        EXPECT_EQ(catalogue->Find("第一行\n第二行 {step}"), "line one\nline {step}");
        EXPECT_EQ(catalogue->Find("未译"), std::nullopt);
        EXPECT_EQ(catalogue->Find("存疑"), std::nullopt);
        EXPECT_EQ(catalogue->Find("已取"), std::nullopt);
        // The header's empty msgid is not listed. The two originals come in the byte order of
        // their UTF-8, which is how msgfmt sorts a catalogue's originals.
        EXPECT_EQ(catalogue->Originals(),
                  (std::vector<std::string_view>{"已取消", "第一行\n第二行 {step}"}));
    }
}

TEST_F(CatalogueTest, RefusesWhatIsNotACatalogue) {
    const auto good = ReadAll(Compile("msgid \"甲\"\nmsgstr \"A\"\n"));
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string bad_table = good;
    // The byte is set in a copy of a valid catalogue, so this field is the only thing wrong with
    // it.
    bad_table[12] = '\x7f';  // the originals' table far past the end
    const Case cases[] = {
        {"empty", ""},
        {"text", "msgid \"甲\"\nmsgstr \"A\"\n"},
        {"cut_short", good.substr(0, 16)},
        {"cut_in_the_strings", good.substr(0, good.size() - 4)},
        {"table_out_of_bounds", bad_table},
    };
    for (const Case& c : cases) {
        // Parse works on bytes in memory, and each case must be refused rather than read out of
        // bounds.
        EXPECT_FALSE(MessageCatalogue::Parse(c.bytes)) << c.name;
    }
    // A file that is not there fails Load.
    EXPECT_FALSE(MessageCatalogue::Load(dir_ / "absent.mo"));
}

class SpeakLanguageTest : public ::testing::Test {
protected:
    // The translator behind Tr is process-wide, so it is reset after each test. Without that, a
    // catalogue spoken here would carry over into later tests.
    ~SpeakLanguageTest() override { SetTranslator({}); }
};

TEST_F(SpeakLanguageTest, EnglishComesFromTheBuiltCatalogueChineseIsTheTextItself) {
    ASSERT_TRUE(SpeakLanguage(Language::kEnglish, BRINLO_BUILD_LOCALE_DIR));
    EXPECT_EQ(Tr(texts::kDeclined), "Cancelled; nothing was written.");
    EXPECT_EQ(Tr(brinlo::texts::kErrorCaption), "Failed");
    // A text the catalogue lacks comes back unchanged.
    EXPECT_EQ(Tr("不在目录中的文字"), "不在目录中的文字");

    ASSERT_TRUE(SpeakLanguage(Language::kChinese, BRINLO_BUILD_LOCALE_DIR));
    // Chinese needs no catalogue, because the texts are the Chinese originals themselves.
    EXPECT_EQ(Tr(texts::kDeclined), texts::kDeclined);
}

TEST_F(SpeakLanguageTest, WithoutItsCatalogueTheToolStaysChinese) {
    TempDir empty;
    // The empty folder holds no catalogue, so the switch fails and Tr still returns the originals.
    const auto spoken = SpeakLanguage(Language::kEnglish, empty.path());
    EXPECT_FALSE(spoken);
    EXPECT_EQ(Tr(texts::kDeclined), texts::kDeclined);
}

// The tool in the build folder finds its catalogue: the English runs of
// cli_test.cpp show it.
TEST(TranslationTest, CataloguesLieWhereGettextWouldLookForThem) {
    // The path is built as folder, language code, LC_MESSAGES, then the text domain brinlo-usb
    // with .mo.
    EXPECT_EQ(CatalogueFile("/usr/share/locale", Language::kEnglish),
              "/usr/share/locale/en/LC_MESSAGES/brinlo-usb.mo");
}

}  // namespace
}  // namespace brinlo::linux_port
