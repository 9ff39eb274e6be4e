#include "core/syslinux_config.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/config_words.h"
#include "core/drive_path.h"

namespace brinlo {
namespace {

using namespace config_words;

// The loader's own limit for nested INCLUDEs, used for CONFIG chains too.
constexpr int kMaxNesting = 16;

bool EndsWithC32(std::string_view name) { return HasExtension(name, ".c32"); }

// A number as the loader's atoi reads it: blanks, a sign, then digits up
// to the first other character; 0 where there are none.
long long LeadingNumber(std::string_view text) {
    text = SkipBlanks(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > 1'000'000'000'000LL) break;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Every initrd=a,b option on a command line, the names in order.
void AppendInitrdOptions(std::string_view command_line, std::vector<std::string>& out) {
    constexpr std::string_view kOption = "initrd=";
    std::string rest(command_line);
    while (true) {
        auto [word, after] = SplitWord(rest);
        if (word.empty()) return;
        // Lower case only: that is what the kernel loader looks for.
        if (word.starts_with(kOption)) {
            AppendPieces(std::string_view(word).substr(kOption.size()), ',', out);
        }
        rest = std::move(after);
    }
}

// A LABEL being read, until the next LABEL, MENU BEGIN/END/SEPARATOR or
// the end of the configuration.
struct PendingLabel {
    std::string label;
    std::string config_file;  // where its LABEL line is
    std::string kind;
    std::string file;
    std::string kernel_options;  // the rest of the KERNEL/LINUX/... line
    std::optional<std::string> append;
    std::optional<std::string> initrd;
    bool bootable = true;
};

class ConfigReader {
public:
    ConfigReader(const DriveReader& read, BootConfig& out) : read_(read), out_(out) {}

    void ReadMain(const std::string& config_path) {
        std::string path = ResolveDrivePath("/", config_path);
        out_.working_directory = DriveFolder(path);
        for (int chain = 0;; ++chain) {
            ResetForNewConfig();
            out_.config_file = path;
            ReadFile(path, 1);
            Record();
            const std::optional<std::string> next = ChooseStart();
            if (!next || chain + 1 >= kMaxNesting) break;
            path = *next;
        }
    }

private:
    void ResetForNewConfig() {
        // The core keeps its PATH list when a new config is loaded, so
        // search_path stays.
        out_.entries.clear();
        out_.entry_files.clear();
        entry_options_.clear();
        out_.ui_module.clear();
        out_.ui_source.clear();
        out_.default_command.clear();
        out_.default_file.clear();
        out_.on_timeout.clear();
        out_.on_timeout_file.clear();
        out_.timeout = 0;
        out_.total_timeout = 0;
        out_.prompt = false;
        out_.menu_default.clear();
        pending_.reset();
        global_append_.reset();
        start_command_.clear();
        start_level_ = 0;
        menu_depth_ = 0;
    }

    void ReadFile(const std::string& path, int depth) {
        const std::optional<std::string> text = read_(path);
        if (!text) {
            Missing(path);
            return;
        }
        const std::string outer = std::exchange(reading_, path);
        out_.files_read.push_back(path);
        const std::vector<std::string> lines = SplitLines(*text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = SkipBlanks(lines[i]);
            if (After(line, "text")) {
                // Help text runs to ENDTEXT and holds no directives.
                while (++i < lines.size() && !After(SkipBlanks(lines[i]), "endtext")) {
                }
                continue;
            }
            Directive(line, depth);
        }
        reading_ = outer;
    }

    void Missing(const std::string& path) {
        out_.missing_includes.push_back(path);
        out_.missing_include_sources.push_back(reading_);
    }

    void Include(std::string_view name, int depth) {
        if (name.empty() || depth >= kMaxNesting) return;
        ReadFile(ResolveDrivePath(out_.working_directory, name), depth + 1);
    }

    void Directive(std::string_view line, int depth) {
        if (const auto menu = After(line, "menu")) {
            MenuDirective(SkipBlanks(*menu), depth);
        } else if (const auto include = After(line, "include")) {
            Include(FirstWord(*include), depth);
        } else if (const auto append = After(line, "append")) {
            std::string value(TrimEnd(SkipBlanks(*append)));
            (pending_ ? pending_->append : global_append_) = std::move(value);
        } else if (const auto initrd = After(line, "initrd")) {
            // Outside a label the loader ignores INITRD.
            if (pending_) pending_->initrd = std::string(TrimEnd(SkipBlanks(*initrd)));
        } else if (const auto label = After(line, "label")) {
            Record();
            pending_ = PendingLabel{};
            pending_->label = FirstWord(*label);
            pending_->file = pending_->label;
            pending_->config_file = reading_;
        } else if (const auto startup = After(line, "default")) {
            out_.default_command = std::string(TrimEnd(SkipBlanks(*startup)));
            out_.default_file = reading_;
            if (start_level_ < 2) {
                start_level_ = 1;
                start_command_ = std::string(TrimEnd(SkipBlanks(*startup)));
            }
        } else if (const auto ui = After(line, "ui")) {
            start_level_ = 2;
            start_command_ = std::string(TrimEnd(SkipBlanks(*ui)));
        } else if (const auto path = After(line, "path")) {
            AppendPieces(*path, ':', out_.search_path);
        } else if (const auto prompt = After(line, "prompt")) {
            out_.prompt = LeadingNumber(*prompt) != 0;
        } else if (!TimeoutDirective(line)) {
            KernelDirective(line);
        }
    }

    // TIMEOUT, TOTALTIMEOUT and ONTIMEOUT. TOTALTIMEOUT holds for every
    // menu; a submenu's TIMEOUT and ONTIMEOUT are its own.
    bool TimeoutDirective(std::string_view line) {
        const auto timeout = After(line, "timeout");
        const auto total = After(line, "totaltimeout");
        const auto on_timeout = After(line, "ontimeout");
        if (!timeout && !total && !on_timeout) return false;
        if (total) {
            out_.total_timeout = LeadingNumber(*total);
        } else if (menu_depth_ > 0) {
            return true;
        } else if (timeout) {
            out_.timeout = LeadingNumber(*timeout);
        } else {
            out_.on_timeout = std::string(TrimEnd(SkipBlanks(*on_timeout)));
            out_.on_timeout_file = reading_;
        }
        return true;
    }

    void KernelDirective(std::string_view line) {
        static constexpr std::string_view kKinds[] = {
            "localboot", "kernel",  "linux",   "boot",  "bss",
            "pxe",       "fdimage", "comboot", "com32", "config",
        };
        for (const std::string_view kind : kKinds) {
            const auto rest = After(line, kind);
            if (!rest) continue;
            // Only a label can have a kernel; the loader drops it elsewhere.
            if (pending_) {
                auto [file, options] = SplitWord(*rest);
                pending_->kind = Upper(kind);
                pending_->file = std::move(file);
                pending_->kernel_options = std::move(options);
            }
            return;
        }
    }

    void MenuDirective(std::string_view line, int depth) {
        if (const auto include = After(line, "include")) {
            auto [file, tag] = SplitWord(*include);
            // With a tag the included file becomes a submenu of its own.
            if (!tag.empty()) {
                Record();
                ++menu_depth_;
            }
            Include(file, depth);
            if (!tag.empty()) {
                Record();
                --menu_depth_;
            }
        } else if (After(line, "begin")) {
            Record();
            ++menu_depth_;
        } else if (After(line, "end")) {
            Record();
            if (menu_depth_ > 0) --menu_depth_;
        } else if (After(line, "separator")) {
            Record();
        } else if (After(line, "disable") || After(line, "disabled") || After(line, "goto") ||
                   After(line, "quit")) {
            if (pending_) pending_->bootable = false;
        } else if (After(line, "default")) {
            if (pending_) out_.menu_default = pending_->label;
        } else if (After(line, "exit")) {
            // MENU EXIT only acts inside a submenu.
            if (pending_ && menu_depth_ > 0) pending_->bootable = false;
        }
    }

    // Ends the pending label, as the loader does before anything that
    // starts a new entry or menu.
    void Record() {
        if (!pending_) return;
        PendingLabel label = std::move(*pending_);
        pending_.reset();
        if (!label.bootable) return;
        BootEntry entry{label.label, label.kind, label.file, {}};
        // The command line the label runs: its kernel line, then its own
        // APPEND or else the global one, where "-" stands for nothing.
        std::string options = label.kernel_options;
        const std::optional<std::string>& append = label.append ? label.append : global_append_;
        if (append && *append != "-") options += " " + *append;
        AppendInitrdOptions(options, entry.initrds);
        if (label.initrd) AppendPieces(FirstWord(*label.initrd), ',', entry.initrds);
        entry_options_.push_back(std::move(options));
        out_.entries.push_back(std::move(entry));
        out_.entry_files.push_back(std::move(label.config_file));
    }

    // Sets the menu the config starts; when it boots straight into a CONFIG
    // label instead, returns the configuration file that replaces it.
    std::optional<std::string> ChooseStart() {
        const std::string word = FirstWord(start_command_);
        if (word.empty()) return std::nullopt;
        if (start_level_ == 2) {
            out_.ui_module = word;
            out_.ui_source = "UI";
            return std::nullopt;
        }
        const auto entry = std::find_if(out_.entries.begin(), out_.entries.end(),
                                        [&](const BootEntry& e) { return e.label == word; });
        if (entry == out_.entries.end()) {
            if (EndsWithC32(word)) SetDefaultModule(word);
            return std::nullopt;
        }
        if (entry->kind == "COM32" || EndsWithC32(entry->file)) {
            SetDefaultModule(entry->file);
            return std::nullopt;
        }
        if (entry->kind != "CONFIG" || entry->file.empty()) return std::nullopt;
        const std::string next = ResolveDrivePath(out_.working_directory, entry->file);
        if (!read_(next)) {
            // Left in place: the entry then shows as a file that is missing.
            const std::string outer = std::exchange(reading_, out_.config_file);
            Missing(next);
            reading_ = outer;
            return std::nullopt;
        }
        // Whatever follows the file name on its command line is the folder
        // the loader changes to before reading the new config.
        const auto index = static_cast<std::size_t>(entry - out_.entries.begin());
        if (const std::string folder = FirstWord(entry_options_[index]); !folder.empty()) {
            out_.working_directory = ResolveDrivePath(out_.working_directory, folder);
        }
        return next;
    }

    void SetDefaultModule(const std::string& module) {
        out_.ui_module = module;
        out_.ui_source = "DEFAULT";
    }

    const DriveReader& read_;
    BootConfig& out_;
    std::string reading_;  // the configuration file being read; empty at the top
    std::optional<PendingLabel> pending_;
    std::optional<std::string> global_append_;
    std::vector<std::string> entry_options_;  // each entry's command line after the file
    std::string start_command_;
    int start_level_ = 0;  // 0 none, 1 DEFAULT, 2 UI: a UI outranks any DEFAULT
    int menu_depth_ = 0;
};

}  // namespace

BootConfig ReadBootConfig(const std::string& config_path, const DriveReader& read) {
    BootConfig config;
    ConfigReader(read, config).ReadMain(config_path);
    return config;
}

std::vector<std::string> ModuleCandidates(const std::string& name, const BootConfig& config) {
    if (name.empty()) return {};
    const std::string module = EndsWithC32(name) ? name : name + ".c32";
    std::vector<std::string> candidates{ResolveDrivePath(config.working_directory, module)};
    for (auto entry = config.search_path.rbegin(); entry != config.search_path.rend(); ++entry) {
        // The loader joins entry and name with a '/', so an absolute name
        // is looked for under each entry as well.
        const std::string folder = ResolveDrivePath(config.working_directory, *entry);
        const std::string candidate = ResolveDrivePath("/", folder + "/" + module);
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
            candidates.push_back(candidate);
        }
    }
    return candidates;
}

std::vector<std::string> FileCandidates(const std::string& name, const BootConfig& config) {
    if (name.empty()) return {};
    return {ResolveDrivePath(config.working_directory, name)};
}

}  // namespace brinlo
