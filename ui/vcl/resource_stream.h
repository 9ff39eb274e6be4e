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
    std::string_view View() const { return {data_, size_}; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace brinlo::vcl
