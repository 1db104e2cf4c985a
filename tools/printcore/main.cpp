// printcore: plays the print core on a machine root. It installs the driver
// package, adds printers and shows what the spooler knows about them.
#include "commands.h"
#include "devmode_commands.h"
#include "plugin.h"
#include "printer_setup.h"
#include "properties_command.h"

#include <command_line.h>

#include <cstdio>

namespace {

void Help(FILE* out) {
  std::fputs(
      "usage: printcore [--machine-root DIR] COMMAND [ARGS]\n"
      "\n"
      "Plays the print core on a machine root (default: BRNT_MACHINE_ROOT, or\n"
      "brnt-machine in the user's data folder).\n"
      "\n"
      "commands:\n"
      "  install-driver [DIR]   install the driver package in DIR (default: the\n"
      "                         sample package), taking built modules from the\n"
      "                         folder of this program\n"
      "  add-printer NAME [--driver D] [--port P] [--network]\n"
      "              [--comment C] [--location L]\n"
      "                         add a printer (default driver: the sample's)\n"
      "  printers               list printers: name, driver, port, local/network\n"
      "  printer NAME           show a printer's settings\n"
      "  driver NAME            show a printer's driver and its files\n"
      "  printer-data NAME      list a printer's data values with their types\n"
      "  forms [NAME]           list the forms: position, name, size in\n"
      "                         micrometres, builtin/user\n"
      "  plugin-info NAME       load the printer's config module, make its\n"
      "                         plug-in object and show what GetInfo answers\n"
      "  devmode-size NAME      the size of the plug-in's private DEVMODE part\n"
      "  devmode-defaults NAME  the plug-in's default DEVMODE: public fields and\n"
      "                         the private part's fields by name\n"
      "  devmode-validate NAME FILE [--out FILE]\n"
      "                         merge and validate a DEVMODE read from FILE (the\n"
      "                         public part, then the private part) and show it\n"
      "  device-caps NAME CAP...\n"
      "                         the core's own answer and the plug-in's for each\n"
      "                         capability (DC_BINS, bins, or a number)\n"
      "  installer-options [FILE]  put the installer's option file (default:\n"
      "                         the sample's ZEMOPT.DAT) into the Windows folder\n"
      "  init-printer NAME      PrinterEvent(PRINTER_EVENT_INITIALIZE) through\n"
      "                         the plug-in, then the printer data and the\n"
      "                         shared INI sections it wrote\n"
      "  detect-options NAME    run the plug-in's ConfigDeviceOptionExp and\n"
      "                         NotifyDrvInstToPrinter for the printer\n"
      "  ticket-provider NAME   make the plug-in's PrintTicket provider, bind it\n"
      "                         to the printer and show what it answers\n"
      "  ticket-provider NAME --capabilities [--into FILE]\n"
      "                         the PrintCapabilities document the provider\n"
      "                         completes (FILE: the core's part to complete)\n"
      "  ticket-provider NAME --ticket [DEVMODE-FILE] [--into FILE]\n"
      "                         the job ticket the provider writes for the\n"
      "                         printer's default DEVMODE, or for the DEVMODE\n"
      "                         of the file merged as devmode-validate does\n"
      "  properties NAME [--device] [--script FILE] [--snapshot DIR]\n"
      "                         show the plug-in's document (or device) property\n"
      "                         sheet off-screen, run the script's input in it,\n"
      "                         write snapshots as PNG, and store the DEVMODE on\n"
      "                         OK or Apply, printing what changed; help and web\n"
      "                         pages it would open are printed, not opened\n"
      "\n"
      "The plug-in is only ever loaded, as the print core loads it; what it\n"
      "computes inside itself (model data, its folders and languages) is\n"
      "shown by plugininspect.\n"
      "\n"
      "Exit status: 0 done, 1 failed, 2 wrong usage.\n",
      out);
  std::fputs(printcore::PropertiesScriptHelp(), out);
}

}  // namespace

int main(int argc, char** argv) {
  const printhost::Command commands[] = {
      {"install-driver", printcore::InstallDriver},
      {"add-printer", printcore::AddPrinter},
      {"printers", printcore::ListPrinters},
      {"printer", printcore::ShowPrinter},
      {"driver", printcore::ShowDriver},
      {"printer-data", printcore::ShowPrinterData},
      {"forms", printcore::ListForms},
      {"plugin-info", printcore::PluginInfo},
      {"devmode-size", printcore::DevModeSize},
      {"devmode-defaults", printcore::DevModeDefaults},
      {"devmode-validate", printcore::DevModeValidate},
      {"device-caps", printcore::DeviceCaps},
      {"installer-options", printcore::InstallerOptions},
      {"init-printer", printcore::InitPrinter},
      {"detect-options", printcore::DetectOptions},
      {"ticket-provider", printcore::TicketProvider},
      {"properties", printcore::Properties},
  };
  return printhost::RunCommandLine("printcore", argc, argv, Help, commands);
}
