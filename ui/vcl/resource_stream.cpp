#include "ui/vcl/resource_stream.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace brinlo::vcl {

TResourceStream::TResourceStream(const char* name, const char* type) {
    HRSRC info = FindResourceA(nullptr, name, type);
    HGLOBAL loaded = info != nullptr ? LoadResource(nullptr, info) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) throw std::runtime_error(std::string("resource not found: ") + name);
    data_ = static_cast<const char*>(data);
    size_ = SizeofResource(nullptr, info);
}

}  // namespace brinlo::vcl
