/*
 * Builds the message, putting "line N: " before it only when N is positive, and keeps N for
 * line().
 */
#include "ui/form/form_error.h"

namespace brinlo::form {

namespace {

std::string WithLine(int line, const std::string& message) {
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

}  // namespace

FormError::FormError(int line, const std::string& message)
    : std::runtime_error(WithLine(line, message)), line_(line) {}

}  // namespace brinlo::form
