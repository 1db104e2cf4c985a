// Text between the command line (UTF-8) and the platform (UTF-16), and
// HRESULTs as people read them.
#pragma once

#include <win/types.h>

#include <string>

namespace xpspipeline {

std::u16string Widen(const std::string& text);
std::string Narrow(const std::u16string& text);
// "0x80070032 (not supported)": every code with words, the known ones with
// their meaning and any other with what its parts say.
std::string DescribeHresult(HRESULT hr);
// The description on the calling thread's COM error object, which is
// cleared; empty when there is none.
std::string TakeErrorDescription();

}  // namespace xpspipeline
