/*
 * Looks up a resource of the program's module and keeps a view of its bytes; a failed lookup
 * becomes std::runtime_error carrying the lookup's message.
 */
#include "ui/vcl/resource_stream.h"

#include <stdexcept>

#include "win32/module_resource.h"

namespace brinlo::vcl {

TResourceStream::TResourceStream(const char* name, const char* type) {
    const auto resource = win32::ModuleResource(type, name);
    if (!resource) throw std::runtime_error(resource.error());
    view_ = *resource;
}

}  // namespace brinlo::vcl
