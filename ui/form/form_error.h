// What a broken window description or picture is reported as.
#pragma once

#include <stdexcept>
#include <string>

namespace brinlo::form {

class FormError : public std::runtime_error {
public:
    // line 0 means the error is not tied to a line (a picture checked alone).
    FormError(int line, const std::string& message);
    int line() const { return line_; }

private:
    int line_;
};

}  // namespace brinlo::form
