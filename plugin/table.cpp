#include "plugin/input.h"
#include "settings/dialog.h"

namespace {

// Fixed at build time; the host keeps the pointer while the module is loaded.
PluginTable table = {
    kPluginFlagVideo,
    "Vesk HDR Reader",
    "HDR File (*.hdr)\0*.hdr\0",  // one description/pattern pair; the literal adds the last NUL
    nullptr,
    InputNoop,
    InputNoop,
    InputOpen,
    InputClose,
    InputInfoGet,
    InputReadVideo,
    nullptr,
    nullptr,
    InputConfig,
    {},
};

}  // namespace

int InputNoop() noexcept {
    return 1;
}

PluginTable* GetInputPluginTable() {
    return &table;
}
