/*
 * Checks the syslinux configuration reader against config files held in memory. Each case puts
 * texts on a DriveFiles drive, and ReadBootConfig reads them through its reader from a chosen
 * starting path. The test compares the UI module and the directive that chose it, the boot
 * entries, the files read, the missing includes, the PATH list and the working directory. Further
 * tables check the names tried when loading a module or a plain file, how drive paths resolve
 * against a folder, and the folder and extension helpers.
 */
#include "core/syslinux_config.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/drive_path.h"
#include "tests/core/drive_files.h"

namespace brinlo {

// Prints a BootEntry as {label, kind, file, [initrd;...]} so gtest can show which entry differs
// when entry lists are compared.
void PrintTo(const BootEntry& e, std::ostream* os) {
    *os << "{" << e.label << ", " << e.kind << ", " << e.file << ", [";
    for (const std::string& initrd : e.initrds) *os << initrd << ";";
    *os << "]}";
}

namespace {

using test::DriveFiles;

// The defaults describe a plain /syslinux.cfg, read once from the root with nothing missing, so
// each case states only what it changes.
struct ConfigCase {
    std::string name{};
    std::map<std::string, std::string> files{};
    std::string ui_module{};
    // ui_source is "UI" or "DEFAULT", whichever directive set ui_module, and it is empty along
    // with it. A UI line outranks DEFAULT wherever it stands, and the last UI wins. DEFAULT yields
    // a module when its name ends in .c32 or names a label booting one by COM32, but not for a
    // bare name with no label.
    std::string ui_source{};
    // Entries are BootEntry{label, kind, file, initrds}, and a label with no boot directive keeps
    // kind "" with its own name as file. MENU DISABLE drops a label even when it has a KERNEL.
    // MENU GOTO, QUIT or EXIT drop a label that boots nothing else, so "top", with both EXIT and
    // KERNEL, stays. MENU HIDE and MENU SEPARATOR keep a label.
    std::vector<BootEntry> entries{};
    // Every config file opened, in order and with repeats, so a loop shows up as a run of reads.
    std::vector<std::string> files_read{"/syslinux.cfg"};
    // Resolved paths that were asked for and not found, including the starting config itself and a
    // CONFIG target. For example, "INCLUDE gone.cfg" from the root appears as "/gone.cfg".
    std::vector<std::string> missing_includes{};
    // PATH entries in the order written. One line may hold several, split on ':' with spaces
    // trimmed and any trailing slash kept, and an empty PATH adds none: "path /a:/b/ : c" then
    // "PATH d" give /a, /b/, c, d.
    std::vector<std::string> search_path{};
    // Either the folder of the starting config, such as "/isolinux" for /isolinux/isolinux.cfg, or
    // the folder named by a CONFIG label's APPEND. A CONFIG without an APPEND keeps the folder it
    // had before.
    std::string working_directory = "/";
    std::string config_path = "/syslinux.cfg";
};

// Names the case in gtest output instead of printing its file map.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ReadBootConfigTest : public testing::TestWithParam<ConfigCase> {};

TEST_P(ReadBootConfigTest, ReadsWhatTheLoaderReads) {
    const ConfigCase& c = GetParam();
    DriveFiles drive;
    // Puts each file on the in-memory drive; a name absent here reads as missing.
    for (const auto& [path, text] : c.files) drive.Put(path, text);
    const BootConfig config = ReadBootConfig(c.config_path, drive.Reader());
    // Directives match in any case, as whole words after leading blanks, and CRLF line ends are
    // accepted. A line starting with # is skipped, a UTF-8 byte order mark hides the first
    // directive, and text between TEXT HELP and ENDTEXT holds no directives.
    EXPECT_EQ(config.ui_module, c.ui_module);
    // Initrds come from initrd= in APPEND or on the KERNEL line, and from INITRD, with the APPEND
    // ones first whatever the line order; lists split on commas. Only a whole initrd= key in lower
    // case counts, so noinitrd=, myinitrd= and INITRD= add none. An APPEND before any LABEL
    // applies to labels without their own, "APPEND -" clears it, and a KERNEL or INITRD before any
    // label is ignored.
    EXPECT_EQ(config.ui_source, c.ui_source);
    // An INCLUDE's lines join the file where the INCLUDE stands. So a KERNEL inside it lands on
    // the label open at that point, and included labels come before the including file's later
    // ones. INCLUDE and MENU INCLUDE resolve against the working directory, not the including
    // file's folder, and a title after MENU INCLUDE is ignored.
    EXPECT_EQ(config.entries, c.entries);
    // An INCLUDE, MENU INCLUDE or CONFIG loop stops after 16 reads, and each pass adds its labels
    // again.
    EXPECT_EQ(config.files_read, c.files_read);
    EXPECT_EQ(config.missing_includes, c.missing_includes);
    EXPECT_EQ(config.search_path, c.search_path);
    // A CONFIG reached through DEFAULT with no UI set replaces everything read so far except PATH,
    // which is why /lib survives. Behind a UI, a CONFIG stays an entry and its file is not read,
    // and it also stays an entry when its target is missing. A CONFIG before any label is ignored.
    EXPECT_EQ(config.working_directory, c.working_directory);
}

// The expected files_read for a self-include or self-CONFIG loop: the same path 16 times.
std::vector<std::string> Repeated(const std::string& path, std::size_t times) {
    return std::vector<std::string>(times, path);
}

// The expected reads for two files that include each other: they alternate, starting with a, and
// stop at 16 in all.
std::vector<std::string> Alternating(const std::string& a, const std::string& b,
                                     std::size_t times) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < times; ++i) out.push_back(i % 2 == 0 ? a : b);
    return out;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Configs, ReadBootConfigTest,
    testing::Values(
        ConfigCase{
            .name = "MenuByDefault",
            .files = {{"/syslinux.cfg",
                       "DEFAULT menu.c32\nPROMPT 0\nTIMEOUT 100\n"
                       "LABEL linux\n  KERNEL /vmlinuz\n  APPEND initrd=/initrd.gz quiet\n"}},
            .ui_module = "menu.c32", .ui_source = "DEFAULT",
            .entries = {{"linux", "KERNEL", "/vmlinuz", {"/initrd.gz"}}}},
        ConfigCase{
            .name = "DirectivesInAnyCase",
            .files = {{"/syslinux.cfg",
                       "  ui VesaMenu.c32\n\tlAbEl One\n\tkErNeL vmlinuz\n\tInItRd a.gz\n"
                       "LABEL two\n Linux bzImage\n"}},
            .ui_module = "VesaMenu.c32", .ui_source = "UI",
            .entries = {{"One", "KERNEL", "vmlinuz", {"a.gz"}}, {"two", "LINUX", "bzImage", {}}}},
        ConfigCase{
            .name = "DosLineEnds",
            .files = {{"/syslinux.cfg", "UI menu.c32\r\nLABEL a\r\nKERNEL k\r\nINITRD i\r\n"}},
            .ui_module = "menu.c32", .ui_source = "UI",
            .entries = {{"a", "KERNEL", "k", {"i"}}}},
        ConfigCase{
            // Saved by an editor that marks UTF-8: the loader does not
            // know the first directive then.
            .name = "ByteOrderMarkHidesTheFirstLine",
            .files = {{"/syslinux.cfg", "\xef\xbb\xbfUI menu.c32\nLABEL a\n"}},
            .entries = {{"a", "", "a", {}}}},
        ConfigCase{
            .name = "Comments",
            .files = {{"/syslinux.cfg",
                       "# UI vesamenu.c32\n#INCLUDE other.cfg\n  # LABEL hidden\nUI menu.c32\n"
                       "LABEL a\n  # KERNEL nope\n  LINUX k # not a comment after a word\n"}},
            .ui_module = "menu.c32", .ui_source = "UI",
            .entries = {{"a", "LINUX", "k", {}}}},
        ConfigCase{
            .name = "KeywordsAreWholeWords",
            .files = {{"/syslinux.cfg",
                       "UIX menu.c32\nDEFAULTS menu.c32\nLABELS x\nLABEL a\nKERNELS b\n"}},
            .entries = {{"a", "", "a", {}}}},
        ConfigCase{
            .name = "UiOutranksDefaultWhereverItStands",
            .files = {{"/syslinux.cfg", "UI menu.c32\nDEFAULT vesamenu.c32\n"}},
            .ui_module = "menu.c32", .ui_source = "UI"},
        ConfigCase{
            .name = "TheLastUiWins",
            .files = {{"/syslinux.cfg", "DEFAULT hdt.c32\nUI a.c32 x\nUI vesamenu.c32 /x.cfg\n"}},
            .ui_module = "vesamenu.c32", .ui_source = "UI"},
        ConfigCase{
            .name = "DefaultKernelStartsNoMenu",
            .files = {{"/syslinux.cfg", "DEFAULT linux\nLABEL linux\n KERNEL vmlinuz\n"}},
            .entries = {{"linux", "KERNEL", "vmlinuz", {}}}},
        ConfigCase{
            .name = "DefaultNamingAMenuLabel",
            .files = {{"/syslinux.cfg", "DEFAULT menu\nLABEL menu\n COM32 vesamenu.c32\n"}},
            .ui_module = "vesamenu.c32", .ui_source = "DEFAULT",
            .entries = {{"menu", "COM32", "vesamenu.c32", {}}}},
        ConfigCase{
            .name = "DefaultWithoutSuffixIsNoMenu",
            .files = {{"/syslinux.cfg", "DEFAULT menu\n"}}},
        ConfigCase{
            .name = "NoConfigAtAll",
            .files = {},
            .files_read = {}, .missing_includes = {"/syslinux.cfg"}},
        ConfigCase{
            .name = "IncludeFromTheWorkingDirectory",
            .files = {{"/isolinux/isolinux.cfg", "INCLUDE menu/boot.cfg\nLABEL b\nKERNEL b\n"},
                      {"/isolinux/menu/boot.cfg", "UI menu.c32\nINCLUDE more.cfg\nLABEL a\nKERNEL a\n"},
                      // Relative to the working directory, not to menu/.
                      {"/isolinux/more.cfg", "PATH lib\n"}},
            .ui_module = "menu.c32", .ui_source = "UI",
            .entries = {{"a", "KERNEL", "a", {}}, {"b", "KERNEL", "b", {}}},
            .files_read = {"/isolinux/isolinux.cfg", "/isolinux/menu/boot.cfg", "/isolinux/more.cfg"},
            .search_path = {"lib"},
            .working_directory = "/isolinux",
            .config_path = "/isolinux/isolinux.cfg"},
        ConfigCase{
            .name = "IncludesInsertedWhereTheyStand",
            .files = {{"/syslinux.cfg", "LABEL a\nINCLUDE /k.cfg\nAPPEND initrd=x\n"},
                      {"/k.cfg", "KERNEL from-include\n"}},
            .entries = {{"a", "KERNEL", "from-include", {"x"}}},
            .files_read = {"/syslinux.cfg", "/k.cfg"}},
        ConfigCase{
            .name = "MenuIncludeWithAndWithoutTitle",
            .files = {{"/syslinux.cfg",
                       "UI menu.c32\nMENU INCLUDE /a.cfg\nmenu include \\b.cfg Tools\nLABEL c\nKERNEL c\n"},
                      {"/a.cfg", "LABEL a\nKERNEL a\n"}, {"/b.cfg", "LABEL b\nKERNEL b\n"}},
            .ui_module = "menu.c32", .ui_source = "UI",
            .entries = {{"a", "KERNEL", "a", {}}, {"b", "KERNEL", "b", {}}, {"c", "KERNEL", "c", {}}},
            .files_read = {"/syslinux.cfg", "/a.cfg", "/b.cfg"}},
        ConfigCase{
            .name = "MissingIncludes",
            .files = {{"/syslinux.cfg", "INCLUDE gone.cfg\nMENU INCLUDE /menu/gone.cfg\nUI menu.c32\n"}},
            .ui_module = "menu.c32", .ui_source = "UI",
            .missing_includes = {"/gone.cfg", "/menu/gone.cfg"}},
        ConfigCase{
            .name = "IncludeLoopEnds",
            .files = {{"/syslinux.cfg", "INCLUDE syslinux.cfg\nLABEL a\nKERNEL a\n"}},
            .entries = std::vector<BootEntry>(16, BootEntry{"a", "KERNEL", "a", {}}),
            .files_read = Repeated("/syslinux.cfg", 16)},
        ConfigCase{
            .name = "MutualIncludeLoopEnds",
            .files = {{"/syslinux.cfg", "INCLUDE b.cfg\n"}, {"/b.cfg", "MENU INCLUDE syslinux.cfg\n"}},
            .files_read = Alternating("/syslinux.cfg", "/b.cfg", 16)},
        ConfigCase{
            .name = "OnePath",
            .files = {{"/syslinux.cfg", "PATH /boot/syslinux/lib\n"}},
            .search_path = {"/boot/syslinux/lib"}},
        ConfigCase{
            .name = "SeveralPaths",
            .files = {{"/syslinux.cfg", "path /a:/b/ : c\nPATH d\nPATH\n"}},
            .search_path = {"/a", "/b/", "c", "d"}},
        ConfigCase{
            .name = "InitrdLists",
            .files = {{"/syslinux.cfg",
                       "LABEL a\n KERNEL k\n APPEND root=/dev/ram initrd=/i1.gz,/i2.gz quiet\n"
                       "LABEL b\n LINUX k\n INITRD /x.gz,y.gz\n APPEND initrd=z.gz\n"
                       "LABEL c\n KERNEL k initrd=/k.gz\n"
                       "LABEL d\n KERNEL k\n APPEND noinitrd=1 myinitrd=2 INITRD=3\n"}},
            .entries = {{"a", "KERNEL", "k", {"/i1.gz", "/i2.gz"}},
                        {"b", "LINUX", "k", {"z.gz", "/x.gz", "y.gz"}},
                        {"c", "KERNEL", "k", {"/k.gz"}},
                        {"d", "KERNEL", "k", {}}}},
        ConfigCase{
            .name = "GlobalAppendUnlessTheLabelHasItsOwn",
            .files = {{"/syslinux.cfg",
                       "APPEND initrd=/initrd.gz\nKERNEL /ignored\nINITRD /ignored.gz\n"
                       "LABEL a\n KERNEL k\nLABEL b\n KERNEL k\n APPEND quiet\n"
                       "LABEL c\n KERNEL k\n APPEND -\n"}},
            .entries = {{"a", "KERNEL", "k", {"/initrd.gz"}}, {"b", "KERNEL", "k", {}},
                        {"c", "KERNEL", "k", {}}}},
        ConfigCase{
            .name = "LabelsThatBootNothingAreLeftOut",
            .files = {{"/syslinux.cfg",
                       "UI menu.c32\nLABEL plain\nMENU SEPARATOR\nLABEL off\n KERNEL k\n MENU DISABLE\n"
                       "MENU BEGIN tools\n LABEL back\n  MENU EXIT\n LABEL hdt\n  COM32 hdt\n"
                       "  MENU HIDE\nMENU END\nLABEL up\n MENU GOTO tools\nLABEL bye\n MENU QUIT\n"
                       "LABEL top\n MENU EXIT\n KERNEL t\nLABEL disk\n LOCALBOOT 0x80\n"}},
            .ui_module = "menu.c32", .ui_source = "UI",
            .entries = {{"plain", "", "plain", {}}, {"hdt", "COM32", "hdt", {}},
                        {"top", "KERNEL", "t", {}}, {"disk", "LOCALBOOT", "0x80", {}}}},
        ConfigCase{
            .name = "HelpTextHoldsNoDirectives",
            .files = {{"/syslinux.cfg",
                       "LABEL a\n KERNEL k\n TEXT HELP\n  KERNEL other\n  UI vesamenu.c32\n"
                       " ENDTEXT\n APPEND initrd=i\n"}},
            .entries = {{"a", "KERNEL", "k", {"i"}}}},
        ConfigCase{
            .name = "ConfigReplacesTheRest",
            .files = {{"/syslinux.cfg",
                       "PATH /lib\nDEFAULT loadconfig\nLABEL loadconfig\n CONFIG /isolinux/isolinux.cfg\n"
                       " APPEND /isolinux/\nLABEL old\n KERNEL old\n"},
                      {"/isolinux/isolinux.cfg", "UI menu.c32\nLABEL new\n KERNEL vmlinuz\n"}},
            .ui_module = "menu.c32", .ui_source = "UI",
            .entries = {{"new", "KERNEL", "vmlinuz", {}}},
            .files_read = {"/syslinux.cfg", "/isolinux/isolinux.cfg"},
            .search_path = {"/lib"},
            .working_directory = "/isolinux"},
        ConfigCase{
            .name = "ConfigWithoutFolderKeepsTheWorkingDirectory",
            .files = {{"/syslinux.cfg", "DEFAULT go\nLABEL go\n config isolinux/isolinux.cfg\n"},
                      {"/isolinux/isolinux.cfg", "DEFAULT vesamenu.c32\n"}},
            .ui_module = "vesamenu.c32", .ui_source = "DEFAULT",
            .files_read = {"/syslinux.cfg", "/isolinux/isolinux.cfg"}},
        ConfigCase{
            .name = "ConfigBehindAMenuIsAnEntry",
            .files = {{"/syslinux.cfg", "UI menu.c32\nDEFAULT go\nLABEL go\n CONFIG other.cfg\n"},
                      {"/other.cfg", "UI vesamenu.c32\n"}},
            .ui_module = "menu.c32", .ui_source = "UI",
            .entries = {{"go", "CONFIG", "other.cfg", {}}}},
        ConfigCase{
            .name = "MissingConfigStaysAnEntry",
            .files = {{"/syslinux.cfg", "DEFAULT go\nLABEL go\n CONFIG /gone.cfg\n"}},
            .entries = {{"go", "CONFIG", "/gone.cfg", {}}},
            .missing_includes = {"/gone.cfg"}},
        ConfigCase{
            .name = "ConfigLoopEnds",
            .files = {{"/syslinux.cfg", "DEFAULT again\nLABEL again\n CONFIG /syslinux.cfg\n"}},
            .entries = {{"again", "CONFIG", "/syslinux.cfg", {}}},
            .files_read = Repeated("/syslinux.cfg", 16)},
        ConfigCase{
            .name = "TopLevelConfigIsIgnored",
            .files = {{"/syslinux.cfg", "CONFIG /other.cfg\nUI menu.c32\n"},
                      {"/other.cfg", "UI vesamenu.c32\n"}},
            .ui_module = "menu.c32", .ui_source = "UI"}),
    [](const testing::TestParamInfo<ConfigCase>& p) { return p.param.name; });
// clang-format on

struct CandidateCase {
    // name is the name asked for; modules and files are the expected ModuleCandidates and
    // FileCandidates lists, in the order they are tried.
    std::string name;
    std::vector<std::string> search_path;
    std::string working_directory;
    std::vector<std::string> modules;
    std::vector<std::string> files;
};

void PrintTo(const CandidateCase& c, std::ostream* os) { *os << "[" << c.name << "]"; }

class CandidatesTest : public testing::TestWithParam<CandidateCase> {};

TEST_P(CandidatesTest, FollowTheLoadersSearchOrder) {
    const CandidateCase& c = GetParam();
    BootConfig config;
    config.search_path = c.search_path;
    config.working_directory = c.working_directory;
    // A module name gains .c32 when it lacks it but keeps its case. It is tried in the working
    // directory first, then under each PATH entry from the last written back, with relative
    // entries resolved against the working directory. With /a then /b/, the order is /libutil.c32,
    // /b/libutil.c32, /a/libutil.c32. A name with folders is still tried under each entry,
    // duplicates such as "/" and "." in the root collapse to one, and an empty name gives none.
    EXPECT_EQ(ModuleCandidates(c.name, config), c.modules);
    // A plain file is tried once, resolved against the working directory, with no suffix added.
    EXPECT_EQ(FileCandidates(c.name, config), c.files);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Names, CandidatesTest,
    testing::Values(
        CandidateCase{"menu.c32", {}, "/", {"/menu.c32"}, {"/menu.c32"}},
        CandidateCase{"menu", {}, "/", {"/menu.c32"}, {"/menu"}},
        CandidateCase{"MENU.C32", {}, "/", {"/MENU.C32"}, {"/MENU.C32"}},
        CandidateCase{"menu.c32", {}, "/isolinux", {"/isolinux/menu.c32"}, {"/isolinux/menu.c32"}},
        // The entry written last is searched first.
        CandidateCase{"libutil.c32", {"/a", "/b/"}, "/",
                      {"/libutil.c32", "/b/libutil.c32", "/a/libutil.c32"}, {"/libutil.c32"}},
        CandidateCase{"libutil.c32", {"lib", "/boot//syslinux"}, "/isolinux",
                      {"/isolinux/libutil.c32", "/boot/syslinux/libutil.c32",
                       "/isolinux/lib/libutil.c32"},
                      {"/isolinux/libutil.c32"}},
        CandidateCase{"/isolinux/menu.c32", {"/x"}, "/",
                      {"/isolinux/menu.c32", "/x/isolinux/menu.c32"}, {"/isolinux/menu.c32"}},
        CandidateCase{"\\isolinux\\vmlinuz", {}, "/", {"/isolinux/vmlinuz.c32"}, {"/isolinux/vmlinuz"}},
        CandidateCase{"../menu.c32", {}, "/isolinux", {"/menu.c32"}, {"/menu.c32"}},
        CandidateCase{"menu.c32", {"/", "."}, "/", {"/menu.c32"}, {"/menu.c32"}},
        CandidateCase{"", {"/a"}, "/", {}, {}}));
// clang-format on

struct PathCase {
    // folder is where name is resolved from, and resolved is the normalized absolute path
    // expected.
    std::string folder;
    std::string name;
    std::string resolved;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.folder << " + " << c.name; }

class ResolveDrivePathTest : public testing::TestWithParam<PathCase> {};

// In the table, an absolute name ignores the folder and backslashes become slashes. Doubled
// slashes and . parts drop out, .. climbs but stops at the root, and a trailing slash is removed.
// An empty name gives the folder itself, normalized, so "//x//" becomes "/x".
TEST_P(ResolveDrivePathTest, ResolvesLikeTheLoader) {
    EXPECT_EQ(ResolveDrivePath(GetParam().folder, GetParam().name), GetParam().resolved);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveDrivePathTest,
    testing::Values(PathCase{"/", "a", "/a"}, PathCase{"/", "/a/", "/a"},
                    PathCase{"/x", "a/b", "/x/a/b"}, PathCase{"/x", "/a", "/a"},
                    PathCase{"/x/", "\\a\\b", "/a/b"}, PathCase{"/x", "a//b", "/x/a/b"},
                    PathCase{"/x/y", "../a", "/x/a"}, PathCase{"/", "../../a", "/a"},
                    PathCase{"/x", "./a/.", "/x/a"}, PathCase{"/", "", "/"},
                    PathCase{"//x//", "", "/x"}));
// clang-format on

TEST(DrivePathTest, FolderAndExtension) {
    // DriveFolder gives the containing folder with a leading slash and no trailing one, returns
    // the root as "/", and reads backslashes as separators.
    EXPECT_EQ(DriveFolder("/syslinux.cfg"), "/");
    EXPECT_EQ(DriveFolder("/isolinux/isolinux.cfg"), "/isolinux");
    EXPECT_EQ(DriveFolder("isolinux\\a\\b.cfg"), "/isolinux/a");
    // HasExtension ignores case and looks only at the last path part; "c32" lacks the dot, so it
    // does not match.
    EXPECT_TRUE(HasExtension("/a/MENU.C32", ".c32"));
    EXPECT_TRUE(HasExtension("menu.c32", ".C32"));
    EXPECT_FALSE(HasExtension("/a.c32/menu", ".c32"));
    EXPECT_FALSE(HasExtension("c32", ".c32"));
    EXPECT_TRUE(HasExtension("pxelinux.0", ".0"));
}

}  // namespace
}  // namespace brinlo
