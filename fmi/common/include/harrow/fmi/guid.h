#ifndef HARROW_FMI_GUID_H
#define HARROW_FMI_GUID_H

// The guid of an FMU's description, derived from the rest of the description: the same from
// build to build, changed exactly when the description changes. Shared by the models' glue and
// the panel's, which both compute it when instantiated as their description writers do.

#include <string>

namespace harrow::fmi {

// "{8-4-4-4-12}" hexadecimal digits of a 128-bit FNV-1a hash of `text`.
std::string guid_of(const std::string& text);

}  // namespace harrow::fmi

#endif
