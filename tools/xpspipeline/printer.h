// The printer a job goes to: its spooler handle, its driver's folder and
// the driver's filter pipeline configuration.
#pragma once

#include <win/types.h>

#include <string>

namespace xpspipeline {

// An open printer that closes itself.
class Printer {
 public:
  Printer() = default;
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Opens the printer through the spooler and reads its driver's files.
  bool Open(const std::string& name, std::string* error);

  HANDLE handle() const { return handle_; }
  const std::u16string& name() const { return name_; }
  // The driver's pipeline configuration: its Windows path and host path.
  // Found among the driver's dependent files as the one whose name ends in
  // "-pipelineconfig.xml".
  bool FindPipelineConfig(std::u16string* windowsPath, std::string* hostPath, std::string* error) const;
  // The Windows path of a file in the driver's folder.
  std::u16string DriverFile(const std::u16string& fileName) const { return driverFolder_ + fileName; }
  // Creates a job for the document in the spooler; its id, or 0.
  DWORD CreateJob(const std::string& document, std::string* error) const;
  // Ends the job in the spooler: printed, or deleted when it failed.
  void EndJob(DWORD id, bool printed) const;

 private:
  HANDLE handle_ = nullptr;
  std::u16string name_;
  std::u16string driverName_;
  std::u16string driverFolder_;    // with its trailing backslash
  std::u16string dependentFiles_;  // each file, then a zero
};

}  // namespace xpspipeline
