#include "app/plugins.h"

namespace varnoth {

// Interim: the plug-ins' commands and page scripts are added with the access rules.
shell::Plugin global_shortcut_plugin() { return {"global-shortcut", "", nullptr}; }
shell::Plugin opener_plugin() { return {"opener", "", nullptr}; }

} // namespace varnoth
