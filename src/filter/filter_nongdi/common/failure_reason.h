// Why a filter failed, in words, beside the HRESULT it returns: kept on the
// thread's COM error object, where the pipeline that runs the filter on
// this thread reads it when the failure reaches it.
#pragma once

#include <win/xpsparts.h>

#include <string>

// Makes `reason` (UTF-8) the thread's failure reason, in place of any
// before it.
void SetFailureReason(const std::string& reason);
// The thread's failure reason, left in place; empty when there is none.
std::string PeekFailureReason();
// Names the page a failure came from in front of the thread's reason, or
// as the reason when there is none yet.
void AddFailedPage(int pageNumber, IFixedPage* page);
// Forgets the thread's reason (a failure that was handled).
void ClearFailureReason();
