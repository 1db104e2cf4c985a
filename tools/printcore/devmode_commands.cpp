#include "devmode_commands.h"

#include "devmode_fields.h"
#include "plugin_session.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace printcore {
namespace {

using printhost::HostDevmode;

int PartSize(PluginSession& session, DWORD* size) {
  std::string error = printhost::PluginPartSize(session.plugin(), session.printer(), session.module(), size);
  return error.empty() ? 0 : PluginFail(error);
}

int FillDefaults(PluginSession& session, HostDevmode* dm) {
  std::string error = printhost::FillPluginDefaults(session.plugin(), session.printer(), session.module(), dm);
  return error.empty() ? 0 : PluginFail(error);
}

void PrintDevmode(HostDevmode& dm) {
  std::printf("public:\n%s", PublicFieldsText(*dm.pub()).c_str());
  std::printf("private (%u bytes):\n%s", dm.partSize(), PrivateFieldsText(dm.part(), dm.partSize()).c_str());
}

bool ReadFileBytes(const std::string& path, std::vector<BYTE>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int DevModeDefaults(const Args& args) {
  if (args.size() != 1) return PluginUsage("devmode-defaults takes one printer name");
  PluginSession session;
  if (int rc = session.Open(args[0])) return rc;
  DWORD size = 0;
  if (int rc = PartSize(session, &size)) return rc;
  HostDevmode dm(size);
  if (int rc = FillDefaults(session, &dm)) return rc;
  PrintDevmode(dm);
  return 0;
}

int ReadMergedDevmode(PluginSession& session, const std::string& path, FILE* report,
                      std::unique_ptr<HostDevmode>* merged, HRESULT* mergeResult) {
  std::vector<BYTE> file;
  if (!ReadFileBytes(path, &file)) return PluginFail("cannot read " + path);
  // The public part's fixed head must be there; everything it claims
  // beyond the file is cut to what the file holds.
  constexpr size_t kHead = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (file.size() < kHead) return PluginFail(path + " is too short to be a DEVMODE");
  std::vector<DWORD> inStorage(file.size() / sizeof(DWORD) + 1, 0);
  auto* in = reinterpret_cast<DEVMODEW*>(inStorage.data());
  std::memcpy(in, file.data(), file.size());
  size_t publicBytes = std::min<size_t>(in->dmSize, file.size());
  if (publicBytes < kHead) return PluginFail(path + ": its dmSize is too small for a DEVMODE");
  in->dmDriverExtra = static_cast<WORD>(std::min<size_t>(in->dmDriverExtra, file.size() - publicBytes));
  in->dmSize = static_cast<WORD>(publicBytes);
  std::fprintf(report, "read: %zu bytes, dmSize %u, dmDriverExtra %u\n", file.size(), in->dmSize, in->dmDriverExtra);

  DWORD size = 0;
  if (int rc = PartSize(session, &size)) return rc;
  *merged = std::make_unique<HostDevmode>(size);
  HostDevmode& out = **merged;
  if (int rc = FillDefaults(session, &out)) return rc;
  std::memcpy(out.pub(), in, std::min<size_t>(publicBytes, sizeof(DEVMODEW)));
  out.pub()->dmSize = sizeof(DEVMODEW);
  out.pub()->dmDriverExtra = static_cast<WORD>(size);

  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = session.printer();
  param.hModule = session.module();
  param.pPublicDMIn = in;
  param.pPublicDMOut = out.pub();
  // This host's plug-in part is the first thing in the driver-extra area.
  param.pOEMDMIn = in->dmDriverExtra >= sizeof(OEM_DMEXTRAHEADER) ? reinterpret_cast<BYTE*>(in) + publicBytes : nullptr;
  param.pOEMDMOut = out.part();
  param.cbBufSize = size;
  *mergeResult = session.plugin()->DevMode(OEMDM_MERGE, &param);
  std::fprintf(report, "merge: %s\n",
               SUCCEEDED(*mergeResult) ? "done" : ("failed, " + HResultText(*mergeResult)).c_str());
  return 0;
}

int DevModeValidate(const Args& args) {
  std::string outPath;
  Args rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--out") {
      if (i + 1 >= args.size()) return PluginUsage("--out needs a file");
      outPath = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() != 2) return PluginUsage("devmode-validate takes a printer name and a DEVMODE file");
  PluginSession session;
  if (int rc = session.Open(rest[0])) return rc;
  std::unique_ptr<HostDevmode> out;
  HRESULT hr = E_FAIL;
  if (int rc = ReadMergedDevmode(session, rest[1], stdout, &out, &hr)) return rc;
  PrintDevmode(*out);
  if (!outPath.empty()) {
    std::ofstream o(outPath, std::ios::binary);
    o.write(reinterpret_cast<const char*>(out->pub()), static_cast<std::streamsize>(out->bytes()));
    if (!o) return PluginFail("cannot write " + outPath);
  }
  return SUCCEEDED(hr) ? 0 : 1;
}

}  // namespace printcore
