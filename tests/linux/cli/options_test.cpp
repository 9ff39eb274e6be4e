// The command line, sizes and their display.
#include "linux/cli/options.h"

#include <gtest/gtest.h>

#include "core/byte_units.h"

namespace brinlo::linux_port {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(OptionsTest, AcceptsEveryOptionInBothForms) {
    struct Case {
        std::vector<std::string_view> args;
        std::string source;
        std::string target;
        std::optional<std::uint64_t> image;
        bool mbr;
        bool yes;
    };
    // Both "--opt value" and "--opt=value" are taken, as is -y. Without --source the source is
    // ".", and after -- a name starting with '-' is a target. Sizes are binary, so 2G is 2048 MiB.
    const Case cases[] = {
        {{"disk.img"}, ".", "disk.img", std::nullopt, false, false},
        {{"--source", "/srv/brinlo", "--yes", "/dev/sdb1", "--mbr"},
         "/srv/brinlo",
         "/dev/sdb1",
         std::nullopt,
         true,
         true},
        {{"--source=tree", "-y", "--create-image", "512M", "new.img"},
         "tree",
         "new.img",
         512 * kMiB,
         false,
         true},
        {{"--create-image=2G", "--", "-odd-name.img"},
         ".",
         "-odd-name.img",
         2048 * kMiB,
         false,
         false},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseOptions(c.args);
        ASSERT_TRUE(parsed) << parsed.error();
        // Options no case sets keep their defaults.
        EXPECT_FALSE(parsed->follow_links);
        EXPECT_EQ(parsed->source, c.source);
        EXPECT_EQ(parsed->target, c.target);
        EXPECT_EQ(parsed->create_image_bytes, c.image);
        EXPECT_EQ(parsed->mbr, c.mbr);
        EXPECT_EQ(parsed->yes, c.yes);
        EXPECT_FALSE(parsed->help);
    }
}

// Every drive boots under UEFI too unless --no-efi says BIOS only.
TEST(OptionsTest, NoEfiLeavesUefiOut) {
    const auto plain = ParseOptions({"disk.img"});
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->efi);
    // --no-efi takes no value, so disk.img after it is still the target.
    const auto bios_only = ParseOptions({"--no-efi", "disk.img"});
    ASSERT_TRUE(bios_only);
    EXPECT_FALSE(bios_only->efi);
    EXPECT_EQ(bios_only->target, "disk.img");
}

TEST(OptionsTest, FollowLinksIsAFlag) {
    const auto parsed = ParseOptions({"--follow-links", "a.img"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_TRUE(parsed->follow_links);
}

// Several targets are one run, in the order given; the first is `target`.
TEST(OptionsTest, SeveralTargetsAreKeptInOrder) {
    // Options may sit between targets; -- ends option parsing, so -c.img is the third target.
    const auto parsed = ParseOptions({"a.img", "--yes", "b.img", "--", "-c.img"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->targets, (std::vector<std::string>{"a.img", "b.img", "-c.img"}));
    EXPECT_EQ(parsed->target, "a.img");
}

TEST(OptionsTest, HelpNeedsNoTarget) {
    // Help is taken alone and also with a target present.
    for (const auto& args : {std::vector<std::string_view>{"--help"}, {"-h", "x.img"}}) {
        const auto parsed = ParseOptions(args);
        ASSERT_TRUE(parsed);
        EXPECT_TRUE(parsed->help);
    }
}

TEST(OptionsTest, ListTakesJsonAndNoTarget) {
    struct Case {
        std::vector<std::string_view> args;
        bool json;
        std::string error;  // a fragment; empty when the line is taken
    };
    // --list refuses a target, and --json is accepted only together with --list, in either order.
    const Case cases[] = {
        {{"--list"}, false, ""},
        {{"--json", "--list"}, true, ""},
        {{"--list", "/dev/sdb"}, false, "不接受 TARGET：/dev/sdb"},
        {{"--json"}, false, "--json 只和 --list 一起使用"},
        {{"--json", "a.img"}, false, "--json 只和 --list 一起使用"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseOptions(c.args);
        if (!c.error.empty()) {
            ASSERT_FALSE(parsed) << c.error;
            EXPECT_NE(parsed.error().find(c.error), std::string::npos) << parsed.error();
            continue;
        }
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_TRUE(parsed->list);
        EXPECT_EQ(parsed->json, c.json);
    }
}

TEST(OptionsTest, MistakesAreNamed) {
    struct Case {
        std::vector<std::string_view> args;
        std::string fragment;
    };
    // An empty line lacks a target, and an unknown option is quoted whole, "=1" on a flag
    // included. --format with --create-image is refused, as is --force without --format. --mbr is
    // refused with --create-image or --format, whose error says the SYSLINUX MBR is written
    // anyway.
    const Case cases[] = {
        {{}, "缺少 TARGET"},
        {{"--forse", "a.img"}, "未知选项：--forse"},
        {{"--yes=1", "a.img"}, "未知选项：--yes=1"},
        {{"a.img", "--source"}, "选项 --source 需要一个值"},
        {{"--create-image", "lots", "a.img"}, "无法识别的大小：lots"},
        {{"--format", "--create-image", "1G", "a.img"}, "不能同时使用"},
        {{"--force", "a.img"}, "--force 只和 --format 一起使用"},
        {{"--mbr", "--create-image", "1G", "a.img"}, "本来就写入 SYSLINUX 的 MBR"},
        {{"--mbr", "--format", "/dev/sdb"}, "本来就写入 SYSLINUX 的 MBR"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseOptions(c.args);
        ASSERT_FALSE(parsed) << c.fragment;
        EXPECT_NE(parsed.error().find(c.fragment), std::string::npos) << parsed.error();
    }
}

TEST(ByteUnitsTest, ParsesSizesAsPeopleWriteThem) {
    // 512M and 512MiB are the same, 1g is 1024 MiB and a bare number is bytes. Zero, empty, a
    // suffix alone and an unknown or doubled suffix are refused. So is anything past 2^64 − 1:
    // twenty nines exceed it, and 17179869184G is 2^34 · 2^30 = 2^64 bytes.
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"512M", 512 * kMiB},
        {"512MiB", 512 * kMiB},
        {"1g", 1024 * kMiB},
        {"64K", 65536},
        {"1000", 1000},
        {"2T", 2ULL << 40},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"M", std::nullopt},
        {"5X", std::nullopt},
        {"5MM", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"17179869184G", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseSize(text), expected) << text;
}

TEST(ByteUnitsTest, FormatsWithBinaryUnits) {
    // Below 1024 a size prints as whole bytes; from 1024 it takes one decimal in the largest
    // binary unit, as 1536 / 1024 = 1.5 KiB.
    EXPECT_EQ(FormatBytes(0), "0 B");
    EXPECT_EQ(FormatBytes(1023), "1023 B");
    EXPECT_EQ(FormatBytes(1536), "1.5 KiB");
    EXPECT_EQ(FormatBytes(64 * kMiB), "64.0 MiB");
    EXPECT_EQ(FormatBytes(3ULL << 30), "3.0 GiB");
}

}  // namespace
}  // namespace brinlo::linux_port

namespace brinlo::linux_port {
namespace {

// --try alone boots the target as it is; with an option that only a write
// takes it boots it after the write; one target, and never with --list.
TEST(OptionsTest, TryAloneOrAfterAWrite) {
    struct Case {
        std::vector<std::string_view> args;
        bool trial_only;
    };
    // --try alone or with --yes only tries the target. --source, --create-image, --format or
    // --no-efi each mean a write, so the trial follows it.
    const Case cases[] = {
        {{"--try", "disk.img"}, true},
        {{"disk.img", "--try", "--yes"}, true},
        {{"--source", "tree", "--try", "disk.img"}, false},
        {{"--try", "--create-image", "64M", "new.img"}, false},
        {{"--try", "--format", "/dev/sdb"}, false},
        {{"--try", "--no-efi", "disk.img"}, false},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseOptions(c.args);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_TRUE(parsed->trial);
        // The last argument names a failing case.
        EXPECT_EQ(parsed->trial_only, c.trial_only) << c.args.back();
    }
    // Without --try there is no trial. --try is refused with two targets, with --list and in the
    // "=value" form.
    EXPECT_FALSE(ParseOptions({"disk.img"})->trial);
    EXPECT_FALSE(ParseOptions({"--try", "a.img", "b.img"}));
    EXPECT_FALSE(ParseOptions({"--try", "--list"}));
    EXPECT_FALSE(ParseOptions({"--try=yes", "a.img"}));
}

}  // namespace
}  // namespace brinlo::linux_port
