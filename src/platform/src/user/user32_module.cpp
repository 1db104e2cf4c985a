// "user32.dll" by name: what programs look up at run time because older
// systems lacked it.
#include <win/module.h>
#include <win/user.h>

namespace {

const winplat::BuiltinExport kUser32[] = {
    {"TrackMouseEvent", winplat::ExportOf(&TrackMouseEvent)},
};
const bool kUser32Registered = (winplat::RegisterBuiltinModule(u"user32.dll", kUser32), true);

}  // namespace
