// The pipeline objects' COM plumbing: the platform's reference-counted base,
// the public ComPtr for the references they hold, BSTR getters.
#pragma once

#include "com/bstr.h"
#include "com/com_object.h"

#include <win/com.h>
#include <win/comptr.h>

namespace winplat::xps {

using detail::QueryAs;
using detail::RefCounted;
using detail::ReturnBstr;

}  // namespace winplat::xps
