// The tree a window description reads into: objects with their ordered
// settings and their child objects, as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brinlo::form {

// A bare name such as clBtnFace, True or Button1Click.
struct Identifier {
    std::string name;
    bool operator==(const Identifier&) const = default;
};

// A set such as [biSystemMenu, biMinimize]; the names stay in written order.
struct NameSet {
    std::vector<std::string> names;
    bool operator==(const NameSet&) const = default;
};

using Bytes = std::vector<std::uint8_t>;

// Integer, text (UTF-8), identifier, set or binary data.
using Value = std::variant<std::int64_t, std::string, Identifier, NameSet, Bytes>;

struct Property {
    std::string name;  // dotted for nested settings, e.g. "Font.Height"
    Value value;
    int line = 0;
};

struct FormObject {
    std::string name;        // "Form1"
    std::string class_name;  // "TForm1"
    int line = 0;
    std::vector<Property> properties;
    std::vector<FormObject> children;

    // The first property of that name, or nullptr.
    const Property* Find(std::string_view property_name) const;
    // The first child object of that name, or nullptr.
    const FormObject* Child(std::string_view object_name) const;
};

// Typed look-ups: nullptr when the property is absent or of another kind.
const std::int64_t* IntegerOf(const FormObject& object, std::string_view property_name);
const std::string* TextOf(const FormObject& object, std::string_view property_name);
const Identifier* IdentifierOf(const FormObject& object, std::string_view property_name);
const NameSet* SetOf(const FormObject& object, std::string_view property_name);
const Bytes* BytesOf(const FormObject& object, std::string_view property_name);

}  // namespace brinlo::form
