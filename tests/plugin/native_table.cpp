/*
 * Hands the tests the plug-in's table by dereferencing the pointer its entries return.
 */
#include "plugin/input.h"
#include "tests/plugin/support.h"

const PluginTable& Table() {
    return *GetInputPluginTable();
}
