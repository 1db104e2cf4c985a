// A stand-in for the maker's job-information library. The job information
// is the text of key JobInfo in the printer's section of the own data file,
// else in section [All printers], with "\n" for a line break and {job},
// {pages} and {application} for the request's job id, pages per sheet and
// printing application. GetPrintingApplication answers key Name of section
// [Application]; it is left out when STANDIN_WITHOUT_APPLICATION is
// defined. A printer whose section says Refuses=1 gets no job information.
#include "standin_data.h"

#include <job_information.h>

#include <win/module.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

std::string JobInfoText(const JobInfoRequest& request) {
  std::string text = standin::ReadText(request.printerName, u"JobInfo", u"All printers");
  ReplaceAll(&text, "\\n", "\n");
  ReplaceAll(&text, "{job}", std::to_string(request.jobId));
  ReplaceAll(&text, "{pages}", std::to_string(request.pagesPerSheet));
  const char* application = static_cast<const char*>(request.printingApplication);
  ReplaceAll(&text, "{application}",
             application ? std::string(application, strnlen(application, kPrintingApplicationSize)) : "");
  return text;
}

}  // namespace

WINPLAT_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) standin::Remember(module);
  return TRUE;
}

#ifndef STANDIN_WITHOUT_APPLICATION
WINPLAT_EXPORT INT WINAPI GetPrintingApplication(DWORD kind, BYTE* buffer, DWORD* size) {
  if (kind != kPrintingApplicationKind || !buffer || !size || *size == 0) return 1;
  std::string name = standin::ReadText("Application", u"Name");
  if (name.empty()) return 1;
  const size_t n = std::min<size_t>(name.size(), *size - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return 0;
}
#endif

WINPLAT_EXPORT INT WINAPI GetJobInfoCmd(DWORD kind, JobInfoRequest* request, BYTE* output, DWORD* size) {
  if (kind != kJobInfoCommandKind || !request || !size || !request->printerName) return 2;
  if (standin::ReadInt(request->printerName, u"Refuses", 0) == 1) return 2;
  const std::string text = JobInfoText(*request);
  if (text.empty()) return 2;
  if (!output) {
    *size = static_cast<DWORD>(text.size());
    return 1;
  }
  if (*size < text.size()) return 2;
  std::memcpy(output, text.data(), text.size());
  *size = static_cast<DWORD>(text.size());
  return 0;
}
