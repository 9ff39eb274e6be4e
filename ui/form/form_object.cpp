/*
 * Name look-ups over a parsed object: Find and Child scan in order and return the first exact
 * match or nullptr, and the typed helpers add a variant check on top through ValueOf. The pointers
 * point into the object's vectors, so they stay valid only while the object is unchanged.
 */
#include "ui/form/form_object.h"

namespace brinlo::form {

const Property* FormObject::Find(std::string_view property_name) const {
    for (const Property& property : properties) {
        if (property.name == property_name) return &property;
    }
    return nullptr;
}

const FormObject* FormObject::Child(std::string_view object_name) const {
    for (const FormObject& child : children) {
        if (child.name == object_name) return &child;
    }
    return nullptr;
}

namespace {

template <typename T>
const T* ValueOf(const FormObject& object, std::string_view property_name) {
    const Property* property = object.Find(property_name);
    // A setting of another kind gives nullptr just as an absent one does, and a later setting of
    // the same name is never seen.
    return property ? std::get_if<T>(&property->value) : nullptr;
}

}  // namespace

const std::int64_t* IntegerOf(const FormObject& object, std::string_view property_name) {
    return ValueOf<std::int64_t>(object, property_name);
}
const std::string* TextOf(const FormObject& object, std::string_view property_name) {
    return ValueOf<std::string>(object, property_name);
}
const Identifier* IdentifierOf(const FormObject& object, std::string_view property_name) {
    return ValueOf<Identifier>(object, property_name);
}
const NameSet* SetOf(const FormObject& object, std::string_view property_name) {
    return ValueOf<NameSet>(object, property_name);
}
const Bytes* BytesOf(const FormObject& object, std::string_view property_name) {
    return ValueOf<Bytes>(object, property_name);
}

}  // namespace brinlo::form
