/*
 * Turns the BIOS loader's configuration into one text for the EFI loader. WriteEfiConfig writes a
 * header and a PATH line, then a Writer copies the top file line by line, reading each INCLUDE
 * through the DriveReader and expanding it in place by recursion. Each line is matched against the
 * known directives and rewritten: file names are made absolute, modules are reduced to bare
 * recorded names, and BIOS PATH lines are commented out. The Writer also keeps the current line's
 * indentation and whether the label being copied runs a menu module.
 */
#include "core/efi_config.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/config_words.h"
#include "core/drive_path.h"

namespace brinlo {
namespace {

using namespace config_words;

// The loader's own limit for nested INCLUDEs.
constexpr int kMaxNesting = 16;

// Directives whose one argument is a file the loader opens.
constexpr std::array<std::string_view, 15> kFileDirectives{
    "display", "font", "kbdmap", "f1", "f2",  "f3",  "f4",  "f5",
    "f6",      "f7",   "f8",     "f9", "f10", "f11", "f12",
};
constexpr std::array<std::string_view, 9> kKernelDirectives{
    "kernel", "linux", "boot", "bss", "pxe", "fdimage", "comboot", "com32", "config",
};

// A module's name without its folder, with ".c32".
std::string BareModule(std::string_view name) {
    // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, keeping the whole name.
    // "/boot/menu.C32" gives "menu.C32", which gets no second extension because the test ignores
    // case.
    std::string bare(name.substr(std::min(name.size(), name.find_last_of("/\\") + 1)));
    if (!HasExtension(bare, ".c32")) bare += ".c32";
    return bare;
}

class Writer {
public:
    Writer(const BootConfig& config, const DriveReader& read, EfiConfig& out)
        : folder_(config.working_directory), read_(read), out_(out) {}

    void Copy(const std::string& path, int depth) {
        const std::optional<std::string> text = read_(path);
        if (!text) {
            // An unreadable file, the top one included, is recorded and contributes no lines;
            // copying carries on with the caller's next line.
            out_.missing_includes.push_back(path);
            return;
        }
        const std::vector<std::string> lines = SplitLines(*text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = SkipBlanks(lines[i]);
            if (After(line, "text")) {
                // Help text runs to ENDTEXT and is copied as it stands.
                indent_.clear();
                // With the indent cleared, the TEXT line and every help line up to and including
                // ENDTEXT go out byte for byte; without ENDTEXT the block runs to the file's end.
                Emit(lines[i]);
                while (++i < lines.size()) {
                    Emit(lines[i]);
                    if (After(SkipBlanks(lines[i]), "endtext")) break;
                }
                continue;
            }
            // The blanks that SkipBlanks dropped are kept so that rewritten lines keep their
            // original indentation.
            indent_ = std::string_view(lines[i]).substr(0, lines[i].size() - line.size());
            Line(line, depth);
        }
    }

private:
    void Emit(std::string_view line) {
        out_.text.append(indent_);
        out_.text.append(line);
        out_.text += '\n';
    }

    std::string Absolute(std::string_view name) const { return ResolveDrivePath(folder_, name); }

    // The module's EFI build beside the loader, by its bare name.
    std::string Module(std::string_view name) {
        std::string bare = BareModule(name);
        // Names are deduplicated by exact bytes and kept in the order first met, so two spellings
        // that differ only in case are listed twice.
        if (std::find(out_.modules.begin(), out_.modules.end(), bare) == out_.modules.end()) {
            out_.modules.push_back(bare);
        }
        return bare;
    }

    std::string AbsoluteList(std::string_view value) {
        std::vector<std::string> pieces;
        // For "a.img,b.img" in folder "/boot" this gives "/boot/a.img,/boot/b.img".
        AppendPieces(value, ',', pieces);
        std::string out;
        for (const std::string& piece : pieces) {
            if (!out.empty()) out += ',';
            out += Absolute(piece);
        }
        return out;
    }

    // The words of a command line, each as `rewrite` gives it back.
    template <typename Rewrite>
    static std::string EachWord(std::string_view text, Rewrite rewrite) {
        std::string out;
        std::string rest(text);
        // Words are rejoined with single blanks, whatever spacing separated them; the loop ends at
        // the first empty word SplitWord returns.
        while (true) {
            auto [word, after] = SplitWord(rest);
            if (word.empty()) return out;
            if (!out.empty()) out += ' ';
            out += rewrite(word);
            rest = std::move(after);
        }
    }

    // A command line with its initrd= names made absolute.
    std::string CommandLine(std::string_view text) {
        return EachWord(text, [&](const std::string& word) {
            return word.starts_with("initrd=") ? "initrd=" + AbsoluteList(word.substr(7)) : word;
        });
    }

    // The menu modules read each argument as a configuration file ("~"
    // being the loader's own), from the working folder, which for the EFI
    // loader is /EFI/BOOT: named from the BIOS loader's folder instead.
    std::string MenuArguments(std::string_view text) {
        return EachWord(text, [&](const std::string& word) {
            // With folder "/isolinux", "boot.cfg" becomes "/isolinux/boot.cfg", while "~" and
            // option words such as "x=y" are kept.
            return word == "~" || word.find('=') != std::string::npos ? word : Absolute(word);
        });
    }

    static bool IsMenuModule(std::string_view file) {
        const std::string bare = BareModule(file);
        const auto named = [&](std::string_view want) {
            return bare.size() == want.size() &&
                   std::equal(bare.begin(), bare.end(), want.begin(),
                              [](char a, char b) { return Lower(a) == b; });
        };
        return named("menu.c32") || named("vesamenu.c32");
    }

    void Include(std::string_view name, int depth) {
        // The top file is copied at depth 1, so files at depth 16 have their INCLUDEs dropped
        // silently, with no entry among the missing ones. Every include resolves against the
        // working directory, not the folder of the file that names it.
        if (name.empty() || depth >= kMaxNesting) return;
        Copy(ResolveDrivePath(folder_, name), depth + 1);
    }

    void Line(std::string_view line, int depth) {
        if (const auto include = After(line, "include")) return Include(FirstWord(*include), depth);
        if (const auto menu = After(line, "menu")) return MenuLine(line, SkipBlanks(*menu), depth);
        // The BIOS PATH line survives only as a comment, leaving the module PATH written at the
        // top as the one in force.
        if (After(line, "path")) return Emit("# " + std::string(line));
        if (const auto ui = After(line, "ui")) {
            auto [module, options] = SplitWord(*ui);
            return Emit(Joined("UI", Module(module), options));
        }
        if (const auto start = After(line, "default")) {
            auto [name, options] = SplitWord(*start);
            // Only a .c32 default names a module; a default naming a label is emitted unchanged.
            if (HasExtension(name, ".c32")) return Emit(Joined("DEFAULT", Module(name), options));
            return Emit(line);
        }
        if (const auto initrd = After(line, "initrd")) {
            // Only the first word is kept; anything after it on the INITRD line is not emitted.
            return Emit("INITRD " + AbsoluteList(FirstWord(*initrd)));
        }
        // A new label starts as not running a menu module, and the line then goes on through the
        // remaining checks.
        if (After(line, "label")) menu_label_ = false;
        if (const auto append = After(line, "append")) {
            const std::string value(TrimEnd(SkipBlanks(*append)));
            if (value == "-") return Emit("APPEND -");
            return Emit("APPEND " + (menu_label_ ? MenuArguments(value) : CommandLine(value)));
        }
        for (const std::string_view kind : kKernelDirectives) {
            const auto rest = After(line, kind);
            if (!rest) continue;
            auto [file, options] = SplitWord(*rest);
            // COM32 always loads a module; other directives do too when the file ends in .c32, and
            // then the file is named bare rather than made absolute.
            const bool module = kind == "com32" || HasExtension(file, ".c32");
            const std::string name = module ? Module(file) : Absolute(file);
            // Set by the label's kernel line and read by later APPEND lines until the next LABEL.
            menu_label_ = module && IsMenuModule(file);
            return Emit(Joined(Upper(kind), name,
                               menu_label_ ? MenuArguments(options) : CommandLine(options)));
        }
        for (const std::string_view directive : kFileDirectives) {
            const auto rest = After(line, directive);
            if (!rest) continue;
            auto [file, options] = SplitWord(*rest);
            return Emit(Joined(Upper(directive), Absolute(file), options));
        }
        Emit(line);
    }

    void MenuLine(std::string_view line, std::string_view menu, int depth) {
        if (const auto include = After(menu, "include")) {
            auto [file, tag] = SplitWord(*include);
            // A tagged include is a submenu of its own.
            if (!tag.empty()) Emit("MENU BEGIN " + tag);
            Include(file, depth);
            if (!tag.empty()) Emit("MENU END");
            return;
        }
        if (const auto background = After(menu, "background")) {
            const std::string file = FirstWord(*background);
            // A colour, not a picture, needs no path.
            if (!file.empty() && !file.starts_with('#')) {
                return Emit("MENU BACKGROUND " + Absolute(file));
            }
        }
        Emit(line);
    }

    static std::string Joined(std::string_view directive, std::string_view name,
                              std::string_view rest) {
        std::string out(directive);
        for (const std::string_view part : {name, rest}) {
            // Empty parts are skipped, so "UI menu.c32" gets no trailing blank when there are no
            // options.
            if (part.empty()) continue;
            out += ' ';
            out.append(part);
        }
        return out;
    }

    std::string folder_;
    std::string indent_;       // the line's own, kept
    bool menu_label_ = false;  // the label being copied runs a menu module
    const DriveReader& read_;
    EfiConfig& out_;
};

}  // namespace

EfiConfig WriteEfiConfig(const BootConfig& config, const DriveReader& read,
                         const std::string& module_folder) {
    EfiConfig out;
    out.text = "# For the EFI loader: names resolved as the BIOS loader resolves them.\n";
    // For module_folder "/EFI/BOOT/x64" this writes "PATH /EFI/BOOT/x64/".
    out.text += "PATH " + module_folder + "/\n";
    Writer(config, read, out).Copy(config.config_file, 1);
    return out;
}

}  // namespace brinlo
