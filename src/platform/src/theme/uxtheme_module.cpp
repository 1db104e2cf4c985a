// "UxTheme.dll" by name: programs that still run where visual styles do not
// exist load it and look its drawing entries up instead of linking them.
#include <win/module.h>
#include <win/uxtheme.h>

namespace {

const winplat::BuiltinExport kUxTheme[] = {
    {"OpenThemeData", winplat::ExportOf(&OpenThemeData)},
    {"CloseThemeData", winplat::ExportOf(&CloseThemeData)},
    {"DrawThemeBackground", winplat::ExportOf(&DrawThemeBackground)},
    {"GetThemeBackgroundContentRect", winplat::ExportOf(&GetThemeBackgroundContentRect)},
    {"DrawThemeText", winplat::ExportOf(&DrawThemeText)},
    {"DrawThemeEdge", winplat::ExportOf(&DrawThemeEdge)},
    {"IsThemeActive", winplat::ExportOf(&IsThemeActive)},
    {"IsAppThemed", winplat::ExportOf(&IsAppThemed)},
};
const bool kUxThemeRegistered = (winplat::RegisterBuiltinModule(u"UxTheme.dll", kUxTheme), true);

}  // namespace
