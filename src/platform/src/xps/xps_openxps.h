// OpenXPS read as XPS: what the print pipeline hands filters that take
// XPS is the XPS package an OpenXPS package converts to.
#pragma once

#include <cstdint>
#include <vector>

namespace winplat::xps {

// Mark-up (a page or a resource dictionary, UTF-8 with or without its byte
// order mark) with every namespace declaration of the OpenXPS page and
// resource-dictionary-key namespaces turned into the XPS ones; nothing
// else changes. True when something was turned.
bool ConvertOpenXpsMarkup(std::vector<uint8_t>* markup);

}  // namespace winplat::xps
