#pragma once

#include <exception>

#include <QString>

#include "core/error.h"

namespace velmora {

// The text of `error` in the language of the application's messages, made from its
// kinds and values; a designed text stays as it is.
QString ErrorMessage(const Error &error);

// The same for anything thrown: an Error by its kinds, anything else by its own words.
QString ErrorMessage(const std::exception &error);

} // namespace velmora
