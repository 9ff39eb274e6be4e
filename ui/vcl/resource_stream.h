// A read-only view of a resource of the program's own module. Module
// resources live as long as the module, so there is nothing to release.
#pragma once

#include <string_view>

namespace brinlo::vcl {

class TResourceStream {
public:
    // `type` may be a name or a MAKEINTRESOURCE number. Throws
    // std::runtime_error when the module has no such resource.
    TResourceStream(const char* name, const char* type);
    std::string_view View() const { return view_; }

private:
    std::string_view view_;
};

}  // namespace brinlo::vcl
